// The system multi-byte code page and the conversions between it and wide characters. Wide
// characters are wchar_t, 32 bits here: one code point each. The double-byte code pages go
// through the C library's iconv, one character at a time, so that a bad character costs one
// replacement and never desynchronises the rest.
#include "codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{

constexpr char32_t kReplacement = 0xFFFD;

constexpr DWORD kMbFlagsDbcs =
    MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kWcFlagsDbcs =
    WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

int DbcsIndex(UINT nCodePage)
{
    switch (nCodePage)
    {
    case 932:
        return 0;
    case 936:
        return 1;
    case 949:
        return 2;
    case 950:
        return 3;
    default:
        return -1;
    }
}

// The names glibc knows each double-byte page by, the Microsoft flavour first.
const char* const kIconvNames[4][2] = {
    {"CP932", "WINDOWS-31J"}, {"CP936", "GBK"}, {"CP949", "UHC"}, {"CP950", "BIG5"}};

// iconv descriptors are not safe to share between threads; each thread opens its own once.
class CIconvCache
{
public:
    CIconvCache()
    {
        for (auto& row : m_arrHandles)
            for (iconv_t& h : row)
                h = reinterpret_cast<iconv_t>(-1);
    }
    ~CIconvCache()
    {
        for (auto& row : m_arrHandles)
            for (iconv_t h : row)
                if (h != reinterpret_cast<iconv_t>(-1))
                    iconv_close(h);
    }
    CIconvCache(const CIconvCache&) = delete;
    CIconvCache& operator=(const CIconvCache&) = delete;

    // bToWide: from the page to wchar_t; otherwise the other way.
    iconv_t Get(UINT nCodePage, bool bToWide)
    {
        const int nPage = DbcsIndex(nCodePage);
        if (nPage < 0)
            return reinterpret_cast<iconv_t>(-1);
        iconv_t& h = m_arrHandles[nPage][bToWide ? 0 : 1];
        for (size_t i = 0; h == reinterpret_cast<iconv_t>(-1) && i < 2; ++i)
        {
            const char* pszPage = kIconvNames[nPage][i];
            h = bToWide ? iconv_open("WCHAR_T", pszPage) : iconv_open(pszPage, "WCHAR_T");
        }
        return h;
    }

private:
    iconv_t m_arrHandles[4][2];
};

thread_local CIconvCache t_iconv;

// Converts one character; the number of bytes written to pOut, or -1 when it has no mapping.
long ConvertOne(iconv_t h, const void* pIn, size_t nIn, void* pOut, size_t nOut)
{
    if (h == reinterpret_cast<iconv_t>(-1))
        return -1;
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    char* pInBytes = const_cast<char*>(static_cast<const char*>(pIn));
    char* pOutBytes = static_cast<char*>(pOut);
    size_t nInLeft = nIn;
    size_t nOutLeft = nOut;
    if (iconv(h, &pInBytes, &nInLeft, &pOutBytes, &nOutLeft) == static_cast<size_t>(-1) ||
        nInLeft != 0)
        return -1;
    return static_cast<long>(nOut - nOutLeft);
}

bool IsTrailByte(UINT nCodePage, unsigned char c)
{
    switch (nCodePage)
    {
    case 932:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
    case 936:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
    case 949:
        return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
    case 950:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
    default:
        return false;
    }
}

int EncodeUtf8(char32_t ch, unsigned char* p)
{
    if (ch < 0x80)
    {
        p[0] = static_cast<unsigned char>(ch);
        return 1;
    }
    if (ch < 0x800)
    {
        p[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000)
    {
        p[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 3;
    }
    p[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
    p[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
    p[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return 4;
}

// Counts what a conversion produces and writes it while it fits; a size query has no buffer.
template <typename T> class COutput
{
public:
    COutput(T* pBuffer, int nCapacity) : m_pBuffer(pBuffer), m_nCapacity(nCapacity) {}

    void Put(T c)
    {
        if (m_pBuffer != nullptr && m_nCount < m_nCapacity)
            m_pBuffer[m_nCount] = c;
        ++m_nCount;
    }
    void Put(const T* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Put(p[i]);
    }

    // The result of the call: the count, or 0 with the last error set.
    int Finish() const
    {
        if (m_nCount > INT_MAX || (m_pBuffer != nullptr && m_nCount > m_nCapacity))
        {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(m_nCount);
    }

private:
    T* m_pBuffer;
    int64_t m_nCapacity;
    int64_t m_nCount = 0;
};

int Fail(DWORD dwError)
{
    SetLastError(dwError);
    return 0;
}

bool IsSurrogate(char32_t ch)
{
    return ch >= 0xD800 && ch <= 0xDFFF;
}

// The next code point of wide input. A high surrogate followed by a low one stands for the
// pair it encodes, so text widened from UTF-16 unit by unit converts too. False for a lone
// surrogate or a value past U+10FFFF.
bool NextWide(const wchar_t* p, size_t n, size_t& i, char32_t& ch)
{
    ch = static_cast<char32_t>(static_cast<uint32_t>(p[i++]));
    if (ch >= 0xD800 && ch <= 0xDBFF && i < n)
    {
        const char32_t chLow = static_cast<char32_t>(static_cast<uint32_t>(p[i]));
        if (chLow >= 0xDC00 && chLow <= 0xDFFF)
        {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (chLow - 0xDC00);
            ++i;
        }
    }
    return ch <= 0x10FFFF && !IsSurrogate(ch);
}

} // namespace

namespace detail
{

UINT ResolveCodePage(UINT nCodePage)
{
    if (nCodePage == CP_ACP)
        return GetACP();
    if (nCodePage == CP_UTF8 || DbcsIndex(nCodePage) >= 0)
        return nCodePage;
    return 0;
}

bool IsDoubleByteCodePage(UINT nCodePage)
{
    return DbcsIndex(nCodePage) >= 0;
}

bool IsLeadByte(UINT nCodePage, unsigned char c)
{
    switch (nCodePage)
    {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}

size_t DecodeUtf8(const unsigned char* p, size_t nMax, char32_t* pchCode)
{
    if (nMax == 0)
        return 0;
    const unsigned char c = p[0];
    if (c < 0x80)
    {
        *pchCode = c;
        return 1;
    }
    size_t nLength;
    char32_t ch;
    unsigned char nMin = 0x80;
    unsigned char nMaxSecond = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
    {
        nLength = 2;
        ch = c & 0x1F;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        nLength = 3;
        ch = c & 0x0F;
        if (c == 0xE0)
            nMin = 0xA0; // overlong
        else if (c == 0xED)
            nMaxSecond = 0x9F; // surrogates
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        nLength = 4;
        ch = c & 0x07;
        if (c == 0xF0)
            nMin = 0x90; // overlong
        else if (c == 0xF4)
            nMaxSecond = 0x8F; // past U+10FFFF
    }
    else
        return 0;
    if (nMax < nLength)
        return 0;
    for (size_t i = 1; i < nLength; ++i)
    {
        const unsigned char cNext = p[i];
        const unsigned char nLow = i == 1 ? nMin : 0x80;
        const unsigned char nHigh = i == 1 ? nMaxSecond : 0xBF;
        if (cNext < nLow || cNext > nHigh)
            return 0;
        ch = (ch << 6) | (cNext & 0x3F);
    }
    *pchCode = ch;
    return nLength;
}

} // namespace detail

extern "C" UINT GetACP(void)
{
    // Looked at on every call, so a change of the setting takes effect at once; it is short.
    static const struct
    {
        const char* m_pszName;
        UINT m_nCodePage;
    } s_arrPages[] = {{"932", 932}, {"936", 936}, {"949", 949}, {"950", 950}};
    const char* pszSetting = getenv("WIN32_ACP");
    if (pszSetting != nullptr)
    {
        for (const auto& page : s_arrPages)
            if (strcmp(pszSetting, page.m_pszName) == 0)
                return page.m_nCodePage;
    }
    return CP_UTF8;
}

extern "C" BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar)
{
    const UINT nCodePage = detail::ResolveCodePage(CodePage);
    if (nCodePage == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return detail::IsLeadByte(nCodePage, TestChar) ? TRUE : FALSE;
}

extern "C" BOOL IsDBCSLeadByte(BYTE TestChar)
{
    return detail::IsLeadByte(GetACP(), TestChar) ? TRUE : FALSE;
}

extern "C" LPSTR CharNextA(LPCSTR lpsz)
{
    if (lpsz == nullptr || *lpsz == '\0')
        return const_cast<LPSTR>(lpsz);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(lpsz);
    // ASCII is one byte in every code page there is, and none of them leads with it: the
    // setting need not be looked at.
    if (p[0] < 0x80)
        return const_cast<LPSTR>(lpsz + 1);
    const UINT nCodePage = GetACP();
    size_t nLength = 1;
    if (nCodePage == CP_UTF8)
    {
        char32_t ch;
        nLength = detail::DecodeUtf8(p, SIZE_MAX, &ch);
        if (nLength == 0)
            nLength = 1;
    }
    else if (detail::IsLeadByte(nCodePage, p[0]) && p[1] != '\0')
        nLength = 2;
    return const_cast<LPSTR>(lpsz + nLength);
}

extern "C" LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent)
{
    if (lpszStart == nullptr || lpszCurrent == nullptr || lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    LPCSTR p = lpszStart;
    for (;;)
    {
        LPCSTR pNext = CharNextA(p);
        if (pNext == p || pNext >= lpszCurrent)
            return const_cast<LPSTR>(p);
        p = pNext;
    }
}

extern "C" int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                   int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar)
{
    // ASCII text without flags reads the same in every code page there is: the system's
    // need not be looked up for it. Anything else, errors included, takes the full way.
    if (CodePage == CP_ACP && dwFlags == 0 && lpMultiByteStr != nullptr && cbMultiByte > 0 &&
        (cchWideChar == 0 || (cchWideChar > 0 && lpWideCharStr != nullptr)))
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
        const size_t n = static_cast<size_t>(cbMultiByte);
        size_t i = 0;
        while (i < n && p[i] < 0x80)
            ++i;
        if (i == n)
        {
            if (cchWideChar == 0)
                return cbMultiByte;
            // What fits is written, as the full way does.
            const size_t nFits = std::min(n, static_cast<size_t>(cchWideChar));
            for (i = 0; i < nFits; ++i)
                lpWideCharStr[i] = static_cast<wchar_t>(p[i]);
            return nFits < n ? Fail(ERROR_INSUFFICIENT_BUFFER) : cbMultiByte;
        }
    }
    const UINT nCodePage = detail::ResolveCodePage(CodePage);
    if (nCodePage == 0 || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    if (nCodePage == CP_UTF8
            ? (dwFlags & ~DWORD{MB_ERR_INVALID_CHARS}) != 0
            : (dwFlags & ~kMbFlagsDbcs) != 0 ||
                  (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE))
        return Fail(ERROR_INVALID_FLAGS);
    const bool bStrict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const size_t n =
        cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    COutput<wchar_t> out(cchWideChar > 0 ? lpWideCharStr : nullptr, cchWideChar);
    for (size_t i = 0; i < n;)
    {
        char32_t ch = p[i];
        size_t nLength = 1;
        bool bBad = false;
        if (ch >= 0x80 && nCodePage == CP_UTF8)
        {
            nLength = detail::DecodeUtf8(p + i, n - i, &ch);
            // Each byte that starts no well-formed sequence is one bad character.
            bBad = nLength == 0;
            if (bBad)
                nLength = 1;
        }
        else if (ch >= 0x80)
        {
            nLength = detail::IsLeadByte(nCodePage, p[i]) && i + 1 < n ? 2 : 1;
            wchar_t szWide[2];
            bBad = ConvertOne(t_iconv.Get(nCodePage, true), p + i, nLength, szWide,
                              sizeof szWide) != static_cast<long>(sizeof(wchar_t));
            if (!bBad)
                ch = static_cast<char32_t>(szWide[0]);
            // A byte that cannot trail is not swallowed by the bad lead before it.
            else if (nLength == 2 && !IsTrailByte(nCodePage, p[i + 1]))
                nLength = 1;
        }
        if (bBad)
        {
            if (bStrict)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            ch = kReplacement;
        }
        out.Put(static_cast<wchar_t>(ch));
        i += nLength;
    }
    return out.Finish();
}

extern "C" int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                   int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                   LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    const UINT nCodePage = detail::ResolveCodePage(CodePage);
    if (nCodePage == 0 || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    const bool bUtf8 = nCodePage == CP_UTF8;
    // UTF-8 has no default character: what cannot be encoded becomes U+FFFD.
    if (bUtf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    if (bUtf8 ? (dwFlags & ~DWORD{WC_ERR_INVALID_CHARS}) != 0 : (dwFlags & ~kWcFlagsDbcs) != 0)
        return Fail(ERROR_INVALID_FLAGS);

    char szDefault[2] = {'?', '\0'};
    size_t nDefault = 1;
    if (lpDefaultChar != nullptr && lpDefaultChar[0] != '\0')
    {
        szDefault[0] = lpDefaultChar[0];
        if (detail::IsLeadByte(nCodePage, static_cast<unsigned char>(lpDefaultChar[0])) &&
            lpDefaultChar[1] != '\0')
        {
            szDefault[1] = lpDefaultChar[1];
            nDefault = 2;
        }
    }
    bool bUsedDefault = false;

    const size_t n =
        cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    COutput<char> out(cbMultiByte > 0 ? lpMultiByteStr : nullptr, cbMultiByte);
    for (size_t i = 0; i < n;)
    {
        char32_t ch;
        const bool bValid = NextWide(lpWideCharStr, n, i, ch);
        if (bValid && ch < 0x80)
        {
            out.Put(static_cast<char>(ch));
            continue;
        }
        if (bUtf8)
        {
            if (!bValid && (dwFlags & WC_ERR_INVALID_CHARS) != 0)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            unsigned char szBytes[4];
            const int nBytes = EncodeUtf8(bValid ? ch : kReplacement, szBytes);
            out.Put(reinterpret_cast<const char*>(szBytes), static_cast<size_t>(nBytes));
            continue;
        }
        char szBytes[8];
        long nBytes = -1;
        if (bValid)
        {
            const wchar_t chWide = static_cast<wchar_t>(ch);
            nBytes = ConvertOne(t_iconv.Get(nCodePage, false), &chWide, sizeof chWide, szBytes,
                                sizeof szBytes);
            // No best fit: only a character that comes back as itself counts as mapped.
            if (nBytes > 0 && (dwFlags & WC_NO_BEST_FIT_CHARS) != 0)
            {
                wchar_t szBack[2];
                if (ConvertOne(t_iconv.Get(nCodePage, true), szBytes, static_cast<size_t>(nBytes),
                               szBack, sizeof szBack) != static_cast<long>(sizeof(wchar_t)) ||
                    szBack[0] != chWide)
                    nBytes = -1;
            }
        }
        if (nBytes <= 0)
        {
            bUsedDefault = true;
            out.Put(szDefault, nDefault);
        }
        else
            out.Put(szBytes, static_cast<size_t>(nBytes));
    }
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = bUsedDefault ? TRUE : FALSE;
    return out.Finish();
}
