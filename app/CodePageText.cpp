#include "CodePageText.h"

#include <climits>
#include <cstring>
#include <vector>

namespace
{

// Well-formed UTF-8 as the conversions take it: no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool IsWellFormedUtf8(std::string_view str)
{
    const auto* p = reinterpret_cast<const unsigned char*>(str.data());
    const auto* pEnd = p + str.size();
    while (p < pEnd)
    {
        if (*p < 0x80)
        {
            ++p;
            continue;
        }
        size_t nTrail = 0;
        unsigned char cMin = 0x80, cMax = 0xBF;
        if (*p >= 0xC2 && *p <= 0xDF)
            nTrail = 1;
        else if (*p >= 0xE0 && *p <= 0xEF)
        {
            nTrail = 2;
            cMin = *p == 0xE0 ? 0xA0 : 0x80;
            cMax = *p == 0xED ? 0x9F : 0xBF;
        }
        else if (*p >= 0xF0 && *p <= 0xF4)
        {
            nTrail = 3;
            cMin = *p == 0xF0 ? 0x90 : 0x80;
            cMax = *p == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;
        if (static_cast<size_t>(pEnd - p) <= nTrail || p[1] < cMin || p[1] > cMax)
            return false;
        for (size_t i = 2; i <= nTrail; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += nTrail + 1;
    }
    return true;
}

std::optional<std::string> Convert(UINT nFrom, UINT nTo, const std::string& str)
{
    // The calls take no empty text.
    if (str.empty())
        return std::string();
    const std::optional<std::wstring> strWide = CodePageToWide(nFrom, str);
    if (!strWide)
        return std::nullopt;
    return WideToCodePage(nTo, *strWide);
}

} // namespace

bool IsUtf8(std::string_view str)
{
    return IsWellFormedUtf8(str);
}

// In a UTF-8 system code page both sides hold the same bytes: checking them is the whole
// conversion, and an export of many stations makes thousands of them.
std::optional<std::string> Utf8ToSystem(const std::string& strUtf8)
{
    if (GetACP() == CP_UTF8)
        return IsWellFormedUtf8(strUtf8) ? std::optional<std::string>(strUtf8) : std::nullopt;
    return Convert(CP_UTF8, CP_ACP, strUtf8);
}

std::optional<std::string> SystemToUtf8(const std::string& strSystem)
{
    if (GetACP() == CP_UTF8)
        return IsWellFormedUtf8(strSystem) ? std::optional<std::string>(strSystem) : std::nullopt;
    return Convert(CP_ACP, CP_UTF8, strSystem);
}

bool SystemToUtf8InPlace(std::string& str)
{
    if (GetACP() == CP_UTF8)
        return IsWellFormedUtf8(str);
    std::optional<std::string> converted = Convert(CP_ACP, CP_UTF8, str);
    if (!converted)
        return false;
    str = std::move(*converted);
    return true;
}

std::optional<std::wstring> CodePageToWide(UINT nCodePage, std::string_view svText)
{
    if (svText.empty())
        return std::wstring();
    if (svText.size() > INT_MAX)
        return std::nullopt;
    const int cb = static_cast<int>(svText.size());
    const int cch =
        MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, svText.data(), cb, nullptr, 0);
    if (cch <= 0)
        return std::nullopt;
    std::wstring strWide(static_cast<size_t>(cch), L'\0');
    if (MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, svText.data(), cb, strWide.data(),
                            cch) != cch)
        return std::nullopt;
    return strWide;
}

std::optional<std::string> WideToCodePage(UINT nCodePage, const std::wstring& strWide, bool bSecret)
{
    if (strWide.empty())
        return std::string();
    if (strWide.size() > INT_MAX)
        return std::nullopt;
    // UTF-8 has no default character, so it reports no use of one; a double-byte page must.
    const bool bUtf8 = nCodePage == CP_UTF8 || (nCodePage == CP_ACP && GetACP() == CP_UTF8);
    const DWORD dwFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int cch = static_cast<int>(strWide.size());
    BOOL bUsedDefault = FALSE;
    const int cb = WideCharToMultiByte(nCodePage, dwFlags, strWide.data(), cch, nullptr, 0, nullptr,
                                       bUtf8 ? nullptr : &bUsedDefault);
    if (cb <= 0 || bUsedDefault)
        return std::nullopt;
    std::string str(static_cast<size_t>(cb), '\0');
    if (WideCharToMultiByte(nCodePage, dwFlags, strWide.data(), cch, str.data(), cb, nullptr,
                            bUtf8 ? nullptr : &bUsedDefault) != cb ||
        bUsedDefault)
    {
        if (bSecret)
            explicit_bzero(str.data(), str.size());
        return std::nullopt;
    }
    return str;
}
