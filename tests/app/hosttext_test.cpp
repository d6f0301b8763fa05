// What the host writes of text from a file or a server: nothing in it can steer the terminal,
// in any system code page, and a path's errors read as words.
#include "HostText.h"

#include "platform/win32/kernel/codepage_setting.h"
#include "support/ArchiveBytes.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

TEST(HostText, ControlsAndDirectionMarksAreEscapedAsDecoded)
{
    struct Case
    {
        const char* pszCodePage; // null: UTF-8
        std::string strIn;
        std::string strOut;
    };
    const Case cases[] = {
        {nullptr, "a\x1b[1m\tb\\", "a\\x1b[1m\\tb\\\\"},
        // C1 controls: a CSI, a next line.
        {nullptr,
         "a\xc2\x9b"
         "31m",
         "a\\u009b31m"},
        {nullptr, "\xc2\x85", "\\u0085"},
        {nullptr, "\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
        // Overrides and isolates, at both ends of their ranges.
        {nullptr,
         "\xe2\x80\xaa"
         "x\xe2\x80\xae",
         "\\u202ax\\u202e"},
        {nullptr,
         "\xe2\x81\xa6"
         "x\xe2\x81\xa9",
         "\\u2066x\\u2069"},
        // Their neighbours are text.
        {nullptr, "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0"},
        {nullptr, "caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        // Shift-JIS: a trail byte is part of its character, neither a backslash nor a C1 byte.
        {"932", "\x81\x5c", "\x81\x5c"},
        {"932", "\x83\x9b\\", "\x83\x9b\\\\"},
        {"932", "\x1b\x83\x9b", "\\x1b\x83\x9b"},
        // A lead byte at the end stands alone.
        {"932", "a\x83", "a\x83"},
    };
    for (const Case& c : cases)
    {
        const CCodePageSetting setting(c.pszCodePage);
        EXPECT_EQ(EscapeText(c.strIn), c.strOut) << (c.pszCodePage ? c.pszCodePage : "utf-8");
        EXPECT_EQ(HasControlCharacters(c.strIn), c.strIn.find('\\') == std::string::npos
                                                     ? c.strOut != c.strIn
                                                     : c.strOut.size() > c.strIn.size() + 1)
            << c.strOut;
    }
}

TEST(HostText, PlainTextIsPrintableAsciiWithoutABackslashAtEveryPlace)
{
    // Every byte value at every place of a text long enough to be read a word at a time, with
    // a tail after the words.
    for (int nByte = 0; nByte < 256; ++nByte)
    {
        const bool bPlain = nByte >= 0x20 && nByte <= 0x7E && nByte != '\\';
        for (size_t nAt = 0; nAt < 19; ++nAt)
        {
            std::string str(19, 'a');
            str[nAt] = static_cast<char>(nByte);
            EXPECT_EQ(IsPlainText(str), bPlain) << "byte " << nByte << " at " << nAt;
        }
    }
    EXPECT_TRUE(IsPlainText(""));
    EXPECT_TRUE(IsPlainText(" ~~~~~~~~~~~~~~ ~"));
}

TEST(HostText, APathThatLoopsIsSaidInWords)
{
    CTempHome home;
    std::filesystem::create_directories(home.ZarvoDir());
    std::filesystem::create_symlink("ftpstation.dat", home.StationFile());
    const RunResult r = RunHost({"list"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "corvane-host: cannot read the station file: a symbolic link on its path "
                        "loops, or links to links too many times over\n");
}

TEST(HostText, NamesInTheStationFileAreEscapedInEveryListing)
{
    CTempHome home;
    const std::string strName = "x\xe2\x80\xaey";
    // The host itself stores no such name.
    EXPECT_EQ(RunHost({"add", strName, "--ip", "h"}).nExit, 2);
    CArchiveBytes bytes;
    bytes.Str("").Count(1).Str(strName).NewClass().Record(strName, "h\xc2\x9b", 21, "u", "", "", 0);
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), bytes.Get()));
    RunResult r = RunHost({"list"});
    EXPECT_EQ(r.strOut, "x\\u202ey\n");
    r = RunHost({"show", strName});
    EXPECT_NE(r.strOut.find("address: h\\u009b\n"), std::string::npos) << r.strOut;
}

} // namespace
