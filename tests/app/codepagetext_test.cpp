// The host's text conversions between other clients' UTF-8 and the system code page.
#include "CodePageText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

bool PlatformTakesUtf8(const std::string& str)
{
    return str.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, str.data(),
                                              static_cast<int>(str.size()), nullptr, 0) > 0;
}

// The host's own check of UTF-8 must agree with the platform's conversion on every byte
// sequence of up to two bytes and on the edges of the longer forms.
TEST(CodePageText, Utf8IsJudgedAsThePlatformConvertsIt)
{
    std::vector<std::string> arrTexts;
    for (int a = 0; a < 256; ++a)
    {
        arrTexts.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            arrTexts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    for (int a : {0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5})
        for (int b : {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0})
            for (int c : {0x7F, 0x80, 0xBF, 0xC0})
            {
                const std::string str{static_cast<char>(a), static_cast<char>(b),
                                      static_cast<char>(c)};
                arrTexts.push_back(str);
                arrTexts.push_back(str + "\x80");
                arrTexts.push_back(str + "\xBF" + "x");
            }
    arrTexts.push_back(std::string("a\0b", 3));
    for (const std::string& str : arrTexts)
    {
        EXPECT_EQ(IsUtf8(str), PlatformTakesUtf8(str)) << testing::PrintToString(str);
        EXPECT_EQ(SystemToUtf8(str).has_value(), PlatformTakesUtf8(str))
            << testing::PrintToString(str);
    }
    EXPECT_EQ(Utf8ToSystem("caf\xC3\xA9"), std::optional<std::string>("caf\xC3\xA9"));
}

} // namespace
