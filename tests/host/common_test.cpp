// The host's common library: texts from the string file, the host's file names, file tests.
#include "support/TempHome.h"

#include <ZarvoCommon.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const char kDefault[] = "<the caller's default>";

std::string Load(const char* pszSection, const char* pszKey)
{
    const CString str = LoadStringFromFile(pszSection, pszKey, kDefault);
    return std::string(static_cast<LPCSTR>(str), static_cast<size_t>(str.GetLength()));
}

void WriteOverride(const CTempHome& home, const std::string& strContent)
{
    fs::create_directories(home.ZarvoDir());
    ASSERT_TRUE(WriteFileBytes(home.ZarvoDir() + "/strings.ini", strContent));
}

struct StringCase
{
    const char* pszWhat;
    std::string strFile;
    const char* pszSection;
    const char* pszKey;
    std::optional<std::string> expected; // nothing: the caller's default
};

TEST(LoadStringFromFile, ReadsTheOverrideFileAsAnIniFile)
{
    const StringCase cases[] = {
        {"plain", "[Corvane]\nIDS_OK=Fine\n", "Corvane", "IDS_OK", "Fine"},
        {"blanks around key and '=' go, trailing ones stay", "[Corvane]\n  IDS_OK \t=  Fine \n",
         "Corvane", "IDS_OK", "Fine "},
        {"section and key ignore case", "[CORVANE]\nids_ok=Fine\n", "corvane", "IDS_OK", "Fine"},
        {"comment lines", "[Corvane]\n;IDS_OK=No\n  # IDS_OK=No\nIDS_OK=Yes\n", "Corvane", "IDS_OK",
         "Yes"},
        {"only a commented key", "[Corvane]\n; IDS_OK=No\n", "Corvane", "IDS_OK", std::nullopt},
        {"CRLF lines", "[Corvane]\r\nIDS_OK=Fine\r\n", "Corvane", "IDS_OK", "Fine"},
        {"first match wins", "[Corvane]\nIDS_OK=One\nIDS_OK=Two\n", "Corvane", "IDS_OK", "One"},
        {"key of another section", "[Other]\nIDS_OK=No\n[Corvane]\nIDS_CANCEL=x\n", "Corvane",
         "IDS_OK", std::nullopt},
        {"section given again", "[Corvane]\nA=1\n[Other]\nIDS_OK=No\n[Corvane]\nIDS_OK=Yes\n",
         "Corvane", "IDS_OK", "Yes"},
        {"key before any section", "IDS_OK=No\n[Corvane]\n", "Corvane", "IDS_OK", std::nullopt},
        {"a section that only starts like ours", "[CorvaneX]\nIDS_OK=No\n", "Corvane", "IDS_OK",
         std::nullopt},
        {"a key that only starts like ours", "[Corvane]\nIDS_OKAY=No\n", "Corvane", "IDS_OK",
         std::nullopt},
        {"an empty value is a text", "[Corvane]\nIDS_OK=\n", "Corvane", "IDS_OK", ""},
        {"'=' and ';' inside the value", "[Corvane]\nIDS_OK=a=b ; c\n", "Corvane", "IDS_OK",
         "a=b ; c"},
        {"bytes kept as written", "[Corvane]\nIDS_OK=\xE9t\xE9 \x82\xA0\xE3\x81\x82\n", "Corvane",
         "IDS_OK", "\xE9t\xE9 \x82\xA0\xE3\x81\x82"},
        {"last line without newline", "[Corvane]\nIDS_OK=End", "Corvane", "IDS_OK", "End"},
        {"byte order mark", "\xEF\xBB\xBF[Corvane]\nIDS_OK=Fine\n", "Corvane", "IDS_OK", "Fine"},
        {"blanks inside the brackets", "[ Corvane ]\nIDS_OK=Fine\n", "Corvane", "IDS_OK", "Fine"},
        {"a line without '='", "[Corvane]\nIDS_OK\nIDS_OK=Fine\n", "Corvane", "IDS_OK", "Fine"},
        {"a header without its ']' ends the section", "[Corvane]\n[Other\nIDS_OK=No\n", "Corvane",
         "IDS_OK", std::nullopt},
        {"a header with more after its ']' is none", "[Corvane] x\nIDS_OK=No\n", "Corvane",
         "IDS_OK", std::nullopt},
    };
    for (const StringCase& c : cases)
    {
        CTempHome home;
        WriteOverride(home, c.strFile);
        EXPECT_EQ(Load(c.pszSection, c.pszKey), c.expected.value_or(kDefault)) << c.pszWhat;
    }
}

TEST(LoadStringFromFile, DefaultFileHoldsEveryTextTheModuleShows)
{
    CTempHome home;
    const char* const keys[] = {
        "IDS_MANEGERDIALOG",
        "IDS_ADDFTPADDRESS",
        "IDS_DELETE",
        "IDS_APPLY",
        "IDS_CONNECT",
        "IDS_CLOSE",
        "IDS_FTPINFO",
        "IDS_FTPNAME",
        "IDS_IP",
        "IDS_PORT",
        "IDS_USERNAME",
        "IDS_PASSWORD",
        "IDS_MEMO",
        "IDS_SAVEWARNING",
        "IDS_ERROR_EMPTY",
        "IDS_DELETEWARNING",
        "IDS_DELETEROOT",
        "IDS_NEWFTPSTATION",
        "IDS_STATIONNAME",
        "IDS_OK",
        "IDS_CANCEL",
        "IDS_RENAME",
    };
    for (const char* pszKey : keys)
    {
        const std::string strText = Load("Corvane", pszKey);
        EXPECT_NE(strText, kDefault) << pszKey;
        EXPECT_FALSE(strText.empty()) << pszKey;
    }
    EXPECT_EQ(Load("Corvane", "IDS_NO_SUCH_KEY"), kDefault);
    EXPECT_EQ(Load("NoSuchSection", "IDS_OK"), kDefault);
}

TEST(LoadStringFromFile, OverrideReplacesTheDefaultFileWhole)
{
    CTempHome home;
    const std::string strShipped = Load("Corvane", "IDS_CANCEL");
    ASSERT_NE(strShipped, kDefault);

    WriteOverride(home, "[Corvane]\nIDS_OK=Sure\n");
    EXPECT_EQ(Load("Corvane", "IDS_OK"), "Sure");
    // A key the override lacks is not taken from the default file.
    EXPECT_EQ(Load("Corvane", "IDS_CANCEL"), kDefault);

    // Only a file overrides: a directory of that name does not.
    fs::remove(home.ZarvoDir() + "/strings.ini");
    fs::create_directory(home.ZarvoDir() + "/strings.ini");
    EXPECT_EQ(Load("Corvane", "IDS_CANCEL"), strShipped);
}

TEST(LoadStringFromFile, SeesTheFileAsItIsNow)
{
    CTempHome home;
    WriteOverride(home, "[Corvane]\nIDS_OK=Before\n");
    ASSERT_EQ(Load("Corvane", "IDS_OK"), "Before");
    WriteOverride(home, "[Corvane]\nIDS_OK=After, longer\n");
    EXPECT_EQ(Load("Corvane", "IDS_OK"), "After, longer");
}

TEST(LoadStringFromFile, LooksForTheOverrideWithoutMakingTheHostDirectory)
{
    CTempHome home;
    Load("Corvane", "IDS_OK");
    EXPECT_FALSE(fs::exists(home.ZarvoDir()));
}

// Sets or unsets one of the variables CTempHome restores.
void SetVariable(const char* pszName, const std::optional<std::string>& value)
{
    if (value)
        setenv(pszName, value->c_str(), 1);
    else
        unsetenv(pszName);
}

std::string StationPath(BOOL* pbResult = nullptr)
{
    char szPath[MAX_PATH];
    memset(szPath, 'X', sizeof szPath);
    const BOOL bResult = GetZarvoINIFileName(14, szPath, MAX_PATH);
    if (pbResult != nullptr)
        *pbResult = bResult;
    return std::string(szPath, strnlen(szPath, sizeof szPath));
}

TEST(GetZarvoINIFileName, HostDirectoryComesFromTheEnvironmentInOrder)
{
    struct Case
    {
        const char* pszWhat;
        std::optional<std::string> zarvo, config, home; // relative to the temporary root
        std::string strDir;
    };
    const Case cases[] = {
        {"ZARVO_HOME first", "z", "x", "h", "z"},
        {"ZARVO_HOME's trailing slashes", "z//", "x", "h", "z"},
        {"an empty ZARVO_HOME is unset", "", "x", "h", "x/zarvo"},
        {"then XDG_CONFIG_HOME", std::nullopt, "x", "h", "x/zarvo"},
        {"then HOME", std::nullopt, std::nullopt, "h", "h/.config/zarvo"},
        {"an empty XDG_CONFIG_HOME is unset", std::nullopt, "", "h", "h/.config/zarvo"},
    };
    for (const Case& c : cases)
    {
        CTempHome home;
        const auto under = [&home](const std::optional<std::string>& rel)
        {
            if (!rel || rel->empty())
                return rel;
            return std::optional<std::string>(home.Root() + "/" + *rel);
        };
        SetVariable("ZARVO_HOME", under(c.zarvo));
        SetVariable("XDG_CONFIG_HOME", under(c.config));
        SetVariable("HOME", under(c.home));

        BOOL bResult = FALSE;
        const std::string strPath = StationPath(&bResult);
        const std::string strDir = home.Root() + "/" + c.strDir;
        EXPECT_TRUE(bResult) << c.pszWhat;
        EXPECT_EQ(strPath, strDir + "/ftpstation.dat") << c.pszWhat;
        // Naming the file makes nothing: a reader must leave no trace.
        EXPECT_FALSE(fs::exists(strDir)) << c.pszWhat;
    }
}

TEST(GetZarvoINIFileName, RelativeSettings)
{
    CTempHome home;
    const fs::path cwd = fs::current_path();
    fs::current_path(home.Root());

    // A relative XDG_CONFIG_HOME is not to be used; a relative ZARVO_HOME is taken from here.
    unsetenv("ZARVO_HOME");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(StationPath(), home.Root() + "/.config/zarvo/ftpstation.dat");
    setenv("ZARVO_HOME", "mine", 1);
    EXPECT_EQ(StationPath(), home.Root() + "/mine/ftpstation.dat");

    fs::current_path(cwd);
}

TEST(GetZarvoINIFileName, GivesAWholePathOrAnEmptyOne)
{
    CTempHome home;
    const std::string strPath = StationPath();
    ASSERT_FALSE(strPath.empty());
    const int nNeeded = static_cast<int>(strPath.size()) + 1;

    struct Case
    {
        int nNumber;
        int nSize;
        bool bResult;
    };
    const Case cases[] = {
        {14, nNeeded, true},   {14, nNeeded - 1, false}, {14, 1, false},
        {0, MAX_PATH, false},  {13, MAX_PATH, false},    {15, MAX_PATH, false},
        {-1, MAX_PATH, false},
    };
    for (const Case& c : cases)
    {
        char szBuffer[MAX_PATH + 8];
        memset(szBuffer, 'X', sizeof szBuffer);
        const BOOL bResult = GetZarvoINIFileName(c.nNumber, szBuffer, c.nSize);
        const std::string strCase = std::to_string(c.nNumber) + ", " + std::to_string(c.nSize);
        EXPECT_EQ(bResult != FALSE, c.bResult) << strCase;
        EXPECT_EQ(std::string(szBuffer, strnlen(szBuffer, c.nSize)),
                  c.bResult ? strPath : std::string())
            << strCase;
        // Nothing lands past the size the caller gave.
        for (size_t i = static_cast<size_t>(c.nSize); i < sizeof szBuffer; ++i)
            ASSERT_EQ(szBuffer[i], 'X') << strCase << " at " << i;
    }

    char cUntouched = 'X';
    EXPECT_FALSE(GetZarvoINIFileName(14, &cUntouched, 0));
    EXPECT_EQ(cUntouched, 'X');
    EXPECT_FALSE(GetZarvoINIFileName(14, nullptr, MAX_PATH));
}

TEST(IsFileExist, RegularFilesAndWithFlagOneDirectories)
{
    CTempHome home;
    const std::string strRoot = home.Root();
    ASSERT_TRUE(WriteFileBytes(strRoot + "/file", ""));
    fs::create_directory(strRoot + "/dir");
    fs::create_symlink(strRoot + "/file", strRoot + "/link");
    fs::create_symlink(strRoot + "/missing", strRoot + "/dangling");

    struct Case
    {
        std::string strPath;
        int nFlags;
        bool bExists;
    };
    const Case cases[] = {
        {strRoot + "/file", 0, true},
        {strRoot + "/file", 1, true},
        {strRoot + "/dir", 0, false},
        {strRoot + "/dir", 1, true},
        {strRoot + "/missing", 1, false},
        {strRoot + "/link", 0, true},
        {strRoot + "/dangling", 1, false},
        {strRoot + "/file/below", 1, false},
        {"", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_IsFileExist(c.strPath.c_str(), c.nFlags) != FALSE, c.bExists)
            << c.strPath << ", " << c.nFlags;
    EXPECT_FALSE(_IsFileExist(nullptr, 1));
}

} // namespace
