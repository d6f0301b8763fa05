#include "HostText.h"

#include "res/ErrorWords.h"

#include <dpapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string DescribeStationError(DWORD dwError)
{
    if (dwError == ERROR_DECRYPTION_FAILED)
        return SealedWithOtherKeyReason();
    const CErrorWords* pWords = FindErrorWords(dwError);
    if (pWords != nullptr && pWords->pszHost != nullptr)
        return pWords->pszHost;
    std::string strReason = kOtherErrorWords;
    strReason.replace(strReason.find("{code}"), 6, std::to_string(dwError));
    return strReason;
}

std::string DescribeStationFileFailure(const char* pszDoing, DWORD dwError)
{
    if (dwError == ERROR_DECRYPTION_FAILED)
        return "cannot open the stored password: " + SealedWithOtherKeyReason();
    if (dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION)
        return "the station file is busy: another program kept it locked for too long; try again";
    return std::string("cannot ") + pszDoing +
           " the station file: " + DescribeStationError(dwError);
}

std::string SealedWithOtherKeyReason()
{
    char szPath[4096];
    const DWORD nLength = CryptGetUserKeyFileName(szPath, sizeof szPath);
    const std::string strPath = nLength > 0 && nLength < sizeof szPath
                                    ? std::string(szPath, nLength)
                                    : std::string("win32/dpapi.key in the data directory");
    return "the password was sealed with another key; looked for it in " + EscapeText(strPath);
}

namespace
{

// C1 controls, and the marks that reorder text on a terminal that honours them.
bool IsUnsafeCharacter(char32_t ch)
{
    return (ch >= 0x80 && ch <= 0x9F) || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069);
}

// The length of the character at p in the system code page, and its code point when it is one
// of the unsafe ones above (else 0). The text ends with a zero, as a std::string's does.
size_t NextCharacter(const char* p, char32_t& chUnsafe)
{
    chUnsafe = 0;
    const char* pNext = CharNextA(p);
    const size_t nLength = pNext > p ? static_cast<size_t>(pNext - p) : 1;
    wchar_t szWide[2];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, p, static_cast<int>(nLength), szWide,
                            2) == 1 &&
        IsUnsafeCharacter(static_cast<char32_t>(szWide[0])))
        chUnsafe = static_cast<char32_t>(szWide[0]);
    return nLength;
}

bool IsControlByte(unsigned char uc)
{
    return uc < 0x20 || uc == 0x7F;
}

} // namespace

bool IsPlainText(std::string_view sv)
{
    // Eight bytes at a time: none at or above 0x80, none below 0x20 (adding 0x60 sets no top
    // bit), none at 0x7F (adding 1 sets one), none a backslash (no zero byte after the xor).
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    size_t i = 0;
    for (; i + 8 <= sv.size(); i += 8)
    {
        uint64_t w = 0;
        memcpy(&w, sv.data() + i, 8);
        const uint64_t x = w ^ (kOnes * '\\');
        if ((w & kTops) != 0 || (~(w + kOnes * 0x60) & kTops) != 0 || ((w + kOnes) & kTops) != 0 ||
            ((x - kOnes) & ~x & kTops) != 0)
            return false;
    }
    for (; i < sv.size(); ++i)
        if (sv[i] < 0x20 || sv[i] > 0x7E || sv[i] == '\\')
            return false;
    return true;
}

std::string EscapeText(const std::string& str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (size_t i = 0; i < str.size();)
    {
        const char c = str[i];
        const unsigned char uc = static_cast<unsigned char>(c);
        if (uc >= 0x80)
        {
            char32_t chUnsafe = 0;
            const size_t nLength =
                std::min(NextCharacter(str.c_str() + i, chUnsafe), str.size() - i);
            if (chUnsafe != 0)
            {
                char szEscape[16];
                snprintf(szEscape, sizeof szEscape, "\\u%04x", static_cast<unsigned>(chUnsafe));
                strOut += szEscape;
            }
            else
                strOut.append(str, i, nLength);
            i += nLength;
            continue;
        }
        switch (c)
        {
        case '\\':
            strOut += "\\\\";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (IsControlByte(uc))
            {
                char szEscape[8];
                snprintf(szEscape, sizeof szEscape, "\\x%02x", uc);
                strOut += szEscape;
            }
            else
                strOut += c;
        }
        ++i;
    }
    return strOut;
}

bool HasControlCharacters(const std::string& str)
{
    for (size_t i = 0; i < str.size();)
    {
        const unsigned char uc = static_cast<unsigned char>(str[i]);
        if (uc < 0x80)
        {
            if (IsControlByte(uc))
                return true;
            ++i;
            continue;
        }
        char32_t chUnsafe = 0;
        i += NextCharacter(str.c_str() + i, chUnsafe);
        if (chUnsafe != 0)
            return true;
    }
    return false;
}
