#include "TerminalText.h"

#include "CodePageText.h"

#include <windows.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <string_view>
#include <strings.h>
#include <algorithm>

namespace
{

constexpr const char kUtf8[] = "UTF-8";

std::string g_strCharset = kUtf8;

bool TerminalIsUtf8()
{
    return g_strCharset == kUtf8;
}

bool SystemIsUtf8()
{
    return GetACP() == CP_UTF8;
}

void Wipe(std::string& str)
{
    explicit_bzero(str.data(), str.size());
    str.clear();
}

void Wipe(std::wstring& str)
{
    explicit_bzero(str.data(), str.size() * sizeof(wchar_t));
    str.clear();
}

// The bytes in another character set through iconv; nothing when a byte sequence is not text
// of the first or a character is missing from the second.
std::optional<std::string> Iconv(const char* pszTo, const char* pszFrom, std::string_view svText,
                                 bool bSecret)
{
    iconv_t cd = iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Four bytes a byte suffice between the character sets a terminal speaks.
    std::string strOut(svText.size() * 4 + 8, '\0');
    char* pIn = const_cast<char*>(svText.data());
    size_t nIn = svText.size();
    char* pOut = strOut.data();
    size_t nOut = strOut.size();
    const bool bDone = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) &&
                       iconv(cd, nullptr, nullptr, &pOut, &nOut) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!bDone)
    {
        if (bSecret)
            Wipe(strOut);
        return std::nullopt;
    }
    strOut.resize(strOut.size() - nOut);
    return strOut;
}

// The system code page's bytes in the terminal's character set, whole or not at all.
std::optional<std::string> SystemToTerminalWhole(std::string_view svText)
{
    if (SystemIsUtf8() && TerminalIsUtf8())
    {
        // Only checked: the bytes stand as they are.
        if (IsUtf8(svText))
            return std::string(svText);
        return std::nullopt;
    }
    const std::optional<std::wstring> strWide = CodePageToWide(CP_ACP, svText);
    if (!strWide)
        return std::nullopt;
    std::optional<std::string> strUtf8 = WideToCodePage(CP_UTF8, *strWide, false);
    if (!strUtf8 || TerminalIsUtf8())
        return strUtf8;
    return Iconv(g_strCharset.c_str(), kUtf8, *strUtf8, false);
}

// How many bytes the character at the start of the text claims: its lead byte says.
size_t CharacterLength(std::string_view svText)
{
    const unsigned char c = static_cast<unsigned char>(svText.front());
    size_t nLength = 1;
    if (SystemIsUtf8())
        nLength = c >= 0xC2 && c <= 0xDF   ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 1;
    else if (IsDBCSLeadByteEx(CP_ACP, c))
        nLength = 2;
    return std::min(nLength, svText.size());
}

void AppendEscaped(std::string& strOut, std::string_view svBytes)
{
    for (const char c : svBytes)
    {
        char szEscape[8];
        snprintf(szEscape, sizeof szEscape, "\\x%02x", static_cast<unsigned char>(c));
        strOut += szEscape;
    }
}

} // namespace

void InitTerminalCharset()
{
    // Only asked: the host keeps the C locale for everything else it does.
    const char* pszOld = setlocale(LC_CTYPE, nullptr);
    const std::string strOld = pszOld ? pszOld : "C";
    if (setlocale(LC_CTYPE, "") != nullptr)
    {
        const char* pszCodeset = nl_langinfo(CODESET);
        if (pszCodeset != nullptr && *pszCodeset != '\0' &&
            strcmp(pszCodeset, "ANSI_X3.4-1968") != 0)
            g_strCharset = pszCodeset;
    }
    setlocale(LC_CTYPE, strOld.c_str());
    if (strcasecmp(g_strCharset.c_str(), "UTF8") == 0 ||
        strcasecmp(g_strCharset.c_str(), kUtf8) == 0)
        g_strCharset = kUtf8;
}

const std::string& TerminalCharset()
{
    return g_strCharset;
}

std::optional<std::string> TerminalToSystem(const std::string& strText, const char* pszWhat,
                                            std::string& strProblem, bool bSecret)
{
    if (SystemIsUtf8() && TerminalIsUtf8())
        return strText;
    std::optional<std::string> strUtf8;
    if (TerminalIsUtf8())
        strUtf8 = strText;
    else
        strUtf8 = Iconv(kUtf8, g_strCharset.c_str(), strText, bSecret);
    std::optional<std::wstring> strWide;
    if (strUtf8)
        strWide = CodePageToWide(CP_UTF8, *strUtf8);
    if (strUtf8 && bSecret)
        Wipe(*strUtf8);
    if (!strWide)
    {
        strProblem = std::string(pszWhat) + " is not text of the terminal's character set (" +
                     g_strCharset + ")";
        return std::nullopt;
    }
    std::optional<std::string> strSystem = WideToCodePage(CP_ACP, *strWide, bSecret);
    if (bSecret)
        Wipe(*strWide);
    if (!strSystem)
    {
        strProblem = std::string(pszWhat) + " holds a character that the system code page (" +
                     std::to_string(GetACP()) + ") cannot hold";
        return std::nullopt;
    }
    return strSystem;
}

std::string SystemToTerminal(const std::string& strText)
{
    if (std::optional<std::string> strWhole = SystemToTerminalWhole(strText))
        return std::move(*strWhole);
    // Character by character: what does not convert is shown as the bytes it is.
    std::string strOut;
    std::string_view svRest = strText;
    while (!svRest.empty())
    {
        const size_t nLength = CharacterLength(svRest);
        const std::string_view svChar = svRest.substr(0, nLength);
        if (std::optional<std::string> strChar = SystemToTerminalWhole(svChar))
        {
            strOut += *strChar;
            svRest.remove_prefix(nLength);
        }
        else
        {
            // A character the terminal lacks is shown whole; a lead byte whose trail is
            // missing or wrong stands alone, as the next byte may start a character.
            const size_t nEscaped = CodePageToWide(CP_ACP, svChar) ? nLength : 1;
            AppendEscaped(strOut, svRest.substr(0, nEscaped));
            svRest.remove_prefix(nEscaped);
        }
    }
    return strOut;
}
