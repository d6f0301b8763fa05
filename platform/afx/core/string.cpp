// CString over a std::string that keeps the length, so zero bytes inside a string survive.
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{

std::string_view View(LPCTSTR lpsz)
{
    return lpsz == nullptr ? std::string_view() : std::string_view(lpsz);
}

int Sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// Byte-wise, the bytes taken as unsigned, a shorter prefix first.
int CompareBytes(std::string_view a, std::string_view b)
{
    return Sign(a.compare(b));
}

char AsciiUpper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char AsciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Applies f to every single-byte character; the two bytes of a double-byte character are
// stepped over together, as their trail byte may look like an ASCII letter.
template <typename F> void ForEachSingleByte(std::string& str, F f)
{
    for (size_t i = 0; i < str.size(); ++i)
    {
        const BYTE by = static_cast<BYTE>(str[i]);
        if (by >= 0x80 && IsDBCSLeadByte(by) && i + 1 < str.size())
        {
            ++i;
            continue;
        }
        str[i] = f(str[i]);
    }
}

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

size_t Clamp(int n, size_t nMax)
{
    if (n < 0)
        return 0;
    return std::min(static_cast<size_t>(n), nMax);
}

} // namespace

CString::CString(LPCSTR lpsz) : m_str(View(lpsz)) {}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(LPCSTR lpch, int nLength)
    : m_str(lpch != nullptr && nLength > 0 ? std::string(lpch, static_cast<size_t>(nLength))
                                           : std::string())
{
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCSTR lpsz)
{
    m_str = View(lpsz);
    return *this;
}

CString& CString::operator=(const unsigned char* psz)
{
    return *this = reinterpret_cast<LPCSTR>(psz);
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

char CString::GetAt(int nIndex) const
{
    ASSERT(nIndex >= 0 && nIndex < GetLength());
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch)
{
    ASSERT(nIndex >= 0 && nIndex < GetLength());
    m_str[static_cast<size_t>(nIndex)] = ch;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(m_str.c_str()));
    m_str.resize(Clamp(nNewLength, m_str.size()));
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)));
    return m_str.data();
}

CString CString::Left(int nCount) const
{
    const size_t n = Clamp(nCount, m_str.size());
    return CString(m_str.data(), static_cast<int>(n));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    const size_t nStart = Clamp(nFirst, m_str.size());
    const size_t n = Clamp(nCount, m_str.size() - nStart);
    return CString(m_str.data() + nStart, static_cast<int>(n));
}

CString CString::Right(int nCount) const
{
    const size_t n = Clamp(nCount, m_str.size());
    return CString(m_str.data() + m_str.size() - n, static_cast<int>(n));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t n = m_str.find(ch, static_cast<size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const
{
    if (nStart < 0 || nStart > GetLength())
        return -1;
    const size_t n = m_str.find(View(lpszSub), static_cast<size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::ReverseFind(char ch) const
{
    const size_t n = m_str.rfind(ch);
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const
{
    const std::string_view set = View(lpszCharSet);
    if (set.empty())
        return -1;
    const size_t n = m_str.find_first_of(set);
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::Compare(LPCTSTR lpsz) const
{
    return CompareBytes(m_str, View(lpsz));
}

int CString::Compare(const CString& str) const
{
    return CompareBytes(m_str, str.m_str);
}

int CString::CompareNoCase(LPCTSTR lpsz) const
{
    std::string a = m_str;
    std::string b(View(lpsz));
    ForEachSingleByte(a, AsciiLower);
    ForEachSingleByte(b, AsciiLower);
    return CompareBytes(a, b);
}

CString& CString::operator+=(const CString& str)
{
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR lpsz)
{
    m_str += View(lpsz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

void CString::Format(LPCTSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR lpszFormat, va_list argList)
{
    va_list args;
    va_copy(args, argList);
    const int nLength = std::vsnprintf(nullptr, 0, lpszFormat, args);
    va_end(args);
    if (nLength < 0)
    {
        m_str.clear();
        return;
    }
    std::string str(static_cast<size_t>(nLength), '\0');
    va_copy(args, argList);
    std::vsnprintf(str.data(), str.size() + 1, lpszFormat, args);
    va_end(args);
    m_str = std::move(str);
}

void CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_str.size() && IsSpace(m_str[n]))
        ++n;
    m_str.erase(0, n);
}

void CString::TrimLeft(char chTarget)
{
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget)
        ++n;
    m_str.erase(0, n);
}

void CString::TrimLeft(LPCTSTR lpszTargets)
{
    const size_t n = m_str.find_first_not_of(View(lpszTargets));
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
}

void CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
}

void CString::TrimRight(char chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget)
        --n;
    m_str.resize(n);
}

void CString::TrimRight(LPCTSTR lpszTargets)
{
    const size_t n = m_str.find_last_not_of(View(lpszTargets));
    m_str.resize(n == std::string::npos ? 0 : n + 1);
}

void CString::MakeUpper()
{
    ForEachSingleByte(m_str, AsciiUpper);
}

void CString::MakeLower()
{
    ForEachSingleByte(m_str, AsciiLower);
}

void CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
}

int CString::Replace(char chOld, char chNew)
{
    int nCount = 0;
    for (char& ch : m_str)
    {
        if (ch == chOld)
        {
            ch = chNew;
            ++nCount;
        }
    }
    return nCount;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew)
{
    const std::string_view old = View(lpszOld);
    const std::string_view replacement = View(lpszNew);
    if (old.empty())
        return 0;
    std::string str;
    int nCount = 0;
    size_t nFrom = 0;
    for (size_t n = m_str.find(old); n != std::string::npos; n = m_str.find(old, nFrom))
    {
        str.append(m_str, nFrom, n - nFrom);
        str.append(replacement);
        nFrom = n + old.size();
        ++nCount;
    }
    str.append(m_str, nFrom, std::string::npos);
    m_str = std::move(str);
    return nCount;
}

int CString::Remove(char ch)
{
    const size_t nBefore = m_str.size();
    std::erase(m_str, ch);
    return static_cast<int>(nBefore - m_str.size());
}

int CString::Insert(int nIndex, char ch)
{
    m_str.insert(Clamp(nIndex, m_str.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    m_str.insert(Clamp(nIndex, m_str.size()), View(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    const size_t nStart = Clamp(nIndex, m_str.size());
    m_str.erase(nStart, Clamp(nCount, m_str.size() - nStart));
    return GetLength();
}

CString AFXAPI operator+(const CString& string1, const CString& string2)
{
    CString s(string1);
    s += string2;
    return s;
}

CString AFXAPI operator+(const CString& string, LPCTSTR lpsz)
{
    CString s(string);
    s += lpsz;
    return s;
}

CString AFXAPI operator+(LPCTSTR lpsz, const CString& string)
{
    CString s(lpsz);
    s += string;
    return s;
}

CString AFXAPI operator+(const CString& string, char ch)
{
    CString s(string);
    s += ch;
    return s;
}

CString AFXAPI operator+(char ch, const CString& string)
{
    CString s(ch);
    s += string;
    return s;
}

bool AFXAPI operator==(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) == 0;
}
bool AFXAPI operator==(const CString& s1, LPCTSTR s2)
{
    return s1.Compare(s2) == 0;
}
bool AFXAPI operator==(LPCTSTR s1, const CString& s2)
{
    return s2.Compare(s1) == 0;
}
bool AFXAPI operator!=(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) != 0;
}
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2)
{
    return s1.Compare(s2) != 0;
}
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2)
{
    return s2.Compare(s1) != 0;
}
bool AFXAPI operator<(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) < 0;
}
bool AFXAPI operator<(const CString& s1, LPCTSTR s2)
{
    return s1.Compare(s2) < 0;
}
bool AFXAPI operator<(LPCTSTR s1, const CString& s2)
{
    return s2.Compare(s1) > 0;
}
bool AFXAPI operator>(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) > 0;
}
bool AFXAPI operator<=(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) <= 0;
}
bool AFXAPI operator>=(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) >= 0;
}
