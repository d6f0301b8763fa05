// The system code page: its setting, lead bytes, stepping over characters, and the conversions
// to and from wide characters in UTF-8 and the double-byte pages.
#include "codepage_setting.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

std::wstring Widen(LPCSTR psz, int cb, UINT nCodePage, DWORD dwFlags = 0)
{
    const int n = MultiByteToWideChar(nCodePage, dwFlags, psz, cb, nullptr, 0);
    std::wstring str(static_cast<size_t>(n), L'\0');
    if (n > 0)
    {
        EXPECT_EQ(MultiByteToWideChar(nCodePage, dwFlags, psz, cb, str.data(), n), n);
    }
    return str;
}

std::string Narrow(const std::wstring& str, UINT nCodePage, DWORD dwFlags = 0,
                   LPCSTR lpDefault = nullptr, BOOL* pbUsedDefault = nullptr)
{
    const int cch = static_cast<int>(str.size());
    const int n = WideCharToMultiByte(nCodePage, dwFlags, str.data(), cch, nullptr, 0, lpDefault,
                                      pbUsedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
    {
        EXPECT_EQ(WideCharToMultiByte(nCodePage, dwFlags, str.data(), cch, out.data(), n, lpDefault,
                                      pbUsedDefault),
                  n);
    }
    return out;
}

TEST(CodePage, SettingChoosesTheSystemCodePage)
{
    struct
    {
        const char* pszSetting;
        UINT nExpected;
    } arrCases[] = {{nullptr, CP_UTF8}, {"932", 932},   {"936", 936},      {"949", 949},
                    {"950", 950},       {"", CP_UTF8},  {"1252", CP_UTF8}, {"932 ", CP_UTF8},
                    {"65001", CP_UTF8}, {"93", CP_UTF8}};
    // One after another in one process: each change counts at once.
    for (const auto& c : arrCases)
    {
        CCodePageSetting setting(c.pszSetting);
        EXPECT_EQ(GetACP(), c.nExpected) << (c.pszSetting ? c.pszSetting : "(unset)");
    }
}

TEST(CodePage, LeadBytesFollowEachPage)
{
    struct
    {
        UINT nCodePage;
        BYTE c;
        BOOL bLead;
    } arrCases[] = {
        {932, 0x7F, FALSE},     {932, 0x80, FALSE},     {932, 0x81, TRUE},  {932, 0x9F, TRUE},
        {932, 0xA0, FALSE},     {932, 0xB1, FALSE},     {932, 0xDF, FALSE}, {932, 0xE0, TRUE},
        {932, 0xFC, TRUE},      {932, 0xFD, FALSE},     {936, 0x80, FALSE}, {936, 0x81, TRUE},
        {936, 0xFE, TRUE},      {936, 0xFF, FALSE},     {949, 0x81, TRUE},  {949, 0xA0, TRUE},
        {949, 0xFF, FALSE},     {950, 0x81, TRUE},      {950, 0xFE, TRUE},  {950, 0x40, FALSE},
        {CP_UTF8, 0xC3, FALSE}, {CP_UTF8, 0xE3, FALSE},
    };
    for (const auto& c : arrCases)
    {
        EXPECT_EQ(IsDBCSLeadByteEx(c.nCodePage, c.c), c.bLead) << c.nCodePage << " " << +c.c;
        // The same through the system code page.
        CCodePageSetting setting(c.nCodePage == CP_UTF8 ? nullptr
                                                        : std::to_string(c.nCodePage).c_str());
        EXPECT_EQ(IsDBCSLeadByte(c.c), c.bLead) << c.nCodePage << " " << +c.c;
        EXPECT_EQ(IsDBCSLeadByteEx(CP_ACP, c.c), c.bLead) << c.nCodePage << " " << +c.c;
    }
    SetLastError(0);
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, CharNextAndPrevStepOverWholeCharacters)
{
    struct
    {
        const char* pszSetting;
        std::string strText;
        std::vector<int> arrLengths; // of each character in turn
    } arrCases[] = {
        {nullptr, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", {1, 2, 3, 4, 1}},
        // Bytes that start no well-formed sequence go one at a time.
        {nullptr,
         "\xE2\x82"
         "A",
         {1, 1, 1}},
        {nullptr, "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFF", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {nullptr, "\xC3", {1}},
        // In UTF-8 the bytes of a double-byte character are no pair.
        {nullptr, "\x83\x41", {1, 1}},
        {"932", "\x83\x41", {2}},
        {"932",
         "\x82\xA0"
         "A\xB1\x83\x5A",
         {2, 1, 1, 2}},
        // A lead byte before the terminating zero stands alone.
        {"932", "a\x83", {1, 1}},
        {"936",
         "\xC4\xE3"
         "a\x81",
         {2, 1, 1}},
        {"949", "\xC7\xD1\xB1\xDB", {2, 2}},
        {"950", "\xA7\x41", {2}},
    };
    for (const auto& c : arrCases)
    {
        CCodePageSetting setting(c.pszSetting);
        const char* pszStart = c.strText.c_str();
        std::vector<const char*> arrStarts;
        std::vector<int> arrLengths;
        for (const char* p = pszStart; *p != '\0'; p = CharNextA(p))
        {
            arrStarts.push_back(p);
            arrLengths.push_back(static_cast<int>(CharNextA(p) - p));
            if (arrLengths.size() > c.strText.size())
                break;
        }
        EXPECT_EQ(arrLengths, c.arrLengths) << c.strText;
        const char* pszEnd = pszStart + c.strText.size();
        EXPECT_EQ(CharNextA(pszEnd), pszEnd);
        // Backwards through the same boundaries.
        std::vector<const char*> arrBack;
        for (const char* p = pszEnd; p != pszStart; p = CharPrevA(pszStart, p))
        {
            arrBack.insert(arrBack.begin(), CharPrevA(pszStart, p));
            if (arrBack.size() > c.strText.size())
                break;
        }
        EXPECT_EQ(arrBack, arrStarts) << c.strText;
        EXPECT_EQ(CharPrevA(pszStart, pszStart), pszStart);
    }
}

TEST(CodePage, ConversionsRoundTripInEveryPage)
{
    struct
    {
        UINT nCodePage;
        std::string strBytes;
        std::wstring strWide;
    } arrCases[] = {
        {CP_UTF8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"a\u00E9\u20AC\U0001F600"},
        {932,
         "\x82\xA0\x83\x41"
         "A\xB1\\~",
         L"\u3042\u30A2A\uFF71\\~"},
        {936, "\xC4\xE3\xBA\xC3!", L"\u4F60\u597D!"},
        {949, "\xC7\xD1\xB1\xDB", L"\uD55C\uAE00"},
        {950, "\xA7\x41\xA6\x6E", L"\u4F60\u597D"},
        // ASCII alone reads the same whatever the system's page is.
        {CP_UTF8, "plain \\ ~\x7F", L"plain \\ ~\x7F"},
        {932, "plain \\ ~\x7F", L"plain \\ ~\x7F"},
    };
    for (const auto& c : arrCases)
    {
        const std::string strPage = std::to_string(c.nCodePage);
        // Named directly, and as the system code page.
        for (const UINT nCodePage : {c.nCodePage, UINT{CP_ACP}})
        {
            CCodePageSetting setting(c.nCodePage == CP_UTF8 ? nullptr : strPage.c_str());
            const int cb = static_cast<int>(c.strBytes.size());
            const int cch = static_cast<int>(c.strWide.size());
            EXPECT_EQ(Widen(c.strBytes.data(), cb, nCodePage), c.strWide) << strPage;
            EXPECT_EQ(Narrow(c.strWide, nCodePage), c.strBytes) << strPage;

            // -1: up to and with the terminating zero.
            EXPECT_EQ(MultiByteToWideChar(nCodePage, 0, c.strBytes.c_str(), -1, nullptr, 0),
                      cch + 1);
            EXPECT_EQ(WideCharToMultiByte(nCodePage, 0, c.strWide.c_str(), -1, nullptr, 0, nullptr,
                                          nullptr),
                      cb + 1);
            std::wstring strWide(static_cast<size_t>(cch) + 1, L'x');
            EXPECT_EQ(
                MultiByteToWideChar(nCodePage, 0, c.strBytes.c_str(), -1, strWide.data(), cch + 1),
                cch + 1);
            EXPECT_EQ(strWide, c.strWide + L'\0');

            // One short: nothing, and the error.
            std::vector<wchar_t> arrWide(static_cast<size_t>(cch));
            SetLastError(0);
            EXPECT_EQ(
                MultiByteToWideChar(nCodePage, 0, c.strBytes.data(), cb, arrWide.data(), cch - 1),
                0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            std::vector<char> arrBytes(static_cast<size_t>(cb));
            SetLastError(0);
            EXPECT_EQ(WideCharToMultiByte(nCodePage, 0, c.strWide.data(), cch, arrBytes.data(),
                                          cb - 1, nullptr, nullptr),
                      0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        }
    }
}

TEST(CodePage, BadBytesBecomeReplacementsOrFail)
{
    struct
    {
        UINT nCodePage;
        std::string strBytes;
        std::wstring strWide;
    } arrCases[] = {
        {CP_UTF8,
         "a\xFF"
         "b",
         L"a\uFFFDb"},
        {CP_UTF8, "\xE2\x82", L"\uFFFD\uFFFD"},
        {CP_UTF8, "\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong
        {CP_UTF8, "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {932, "a\x82", L"a\uFFFD"},                       // lead byte cut off at the end
        {932, "\x81 ", L"\uFFFD "},                       // a space cannot trail
        {932, "\x85\x40", L"\uFFFD"},                     // a pair with no character
        {950, "\x81\x40", L"\uFFFD"},
    };
    for (const auto& c : arrCases)
    {
        const int cb = static_cast<int>(c.strBytes.size());
        EXPECT_EQ(Widen(c.strBytes.data(), cb, c.nCodePage), c.strWide) << c.strBytes;
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.nCodePage, MB_ERR_INVALID_CHARS, c.strBytes.data(), cb,
                                      nullptr, 0),
                  0)
            << c.strBytes;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(CodePage, UnmappableWideCharactersUseTheDefault)
{
    BOOL bUsed = -1;
    EXPECT_EQ(Narrow(L"a\u00E9\u3042", 932, 0, nullptr, &bUsed), "a?\x82\xA0");
    EXPECT_TRUE(bUsed);
    EXPECT_EQ(Narrow(L"\u00E9", 949, 0, "*", &bUsed), "*");
    EXPECT_TRUE(bUsed);
    EXPECT_EQ(Narrow(L"\u00E9", 932, 0, "\x81\x45", &bUsed), "\x81\x45");
    EXPECT_EQ(Narrow(L"\u3042", 932, 0, nullptr, &bUsed), "\x82\xA0");
    EXPECT_FALSE(bUsed);
    // A lone surrogate or a value past U+10FFFF has no character anywhere.
    const std::wstring strBadWide = {L'a', static_cast<wchar_t>(0xD800),
                                     static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(Narrow(strBadWide, 936, 0, nullptr, &bUsed), "a??");
    EXPECT_TRUE(bUsed);

    // Without best fit only what comes back as itself maps.
    EXPECT_EQ(Narrow(L"\u00A5", 932), "\\");
    EXPECT_EQ(Narrow(L"\u00A5", 932, WC_NO_BEST_FIT_CHARS), "?");

    // UTF-8 has no default: U+FFFD stands in, or the call fails when asked to.
    EXPECT_EQ(Narrow(strBadWide, CP_UTF8), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, strBadWide.data(), 3, nullptr, 0,
                                  nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // A surrogate pair, as text widened from UTF-16 unit by unit, is the character it encodes.
    const std::wstring strPair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(Narrow(strPair, CP_UTF8), "\xF0\x9F\x98\x80");
}

TEST(CodePage, BadArgumentsAreRefused)
{
    wchar_t szWide[8];
    char szBytes[8];
    BOOL bUsed = FALSE;
    struct
    {
        const char* pszWhat;
        std::function<int()> call;
        DWORD dwError;
    } arrCases[] = {
        {"no input length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, szWide, 8); },
         ERROR_INVALID_PARAMETER},
        {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, szWide, 8); },
         ERROR_INVALID_PARAMETER},
        {"no input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, szWide, 8); },
         ERROR_INVALID_PARAMETER},
        {"no output for a size",
         [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(1252, 0, "a", 1, szWide, 8); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 flags",
         [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, szWide, 8); },
         ERROR_INVALID_FLAGS},
        {"wide: no input length",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 0, szBytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide: unknown page",
         [&] { return WideCharToMultiByte(437, 0, L"a", 1, szBytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 takes no default",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, szBytes, 8, nullptr, &bUsed); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8-only flag on a double-byte page",
         [&] {
             return WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, L"a", 1, szBytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
    };
    for (const auto& c : arrCases)
    {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.pszWhat;
        EXPECT_EQ(GetLastError(), c.dwError) << c.pszWhat;
    }
}

} // namespace
