#include "CodePageText.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace
{

std::optional<std::wstring> ToWide(UINT nCodePage, const std::string& str)
{
    if (str.size() > INT_MAX)
        return std::nullopt;
    const int cb = static_cast<int>(str.size());
    const int cch =
        MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, str.data(), cb, nullptr, 0);
    if (cch <= 0)
        return std::nullopt;
    std::wstring strWide(static_cast<size_t>(cch), L'\0');
    if (MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, str.data(), cb, strWide.data(), cch) !=
        cch)
        return std::nullopt;
    return strWide;
}

std::optional<std::string> FromWide(UINT nCodePage, const std::wstring& strWide)
{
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
        return std::nullopt;
    return str;
}

std::optional<std::string> Convert(UINT nFrom, UINT nTo, const std::string& str)
{
    // The calls take no empty text.
    if (str.empty())
        return std::string();
    const std::optional<std::wstring> strWide = ToWide(nFrom, str);
    if (!strWide)
        return std::nullopt;
    return FromWide(nTo, *strWide);
}

} // namespace

bool IsUtf8(const std::string& str)
{
    return str.empty() || ToWide(CP_UTF8, str).has_value();
}

std::optional<std::string> Utf8ToSystem(const std::string& strUtf8)
{
    return Convert(CP_UTF8, CP_ACP, strUtf8);
}

std::optional<std::string> SystemToUtf8(const std::string& strSystem)
{
    return Convert(CP_ACP, CP_UTF8, strSystem);
}
