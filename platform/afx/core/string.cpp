// CString over storage of its own: short strings inside the object, longer ones in one heap
// block. The length is kept, so zero bytes inside a string survive.
#include <afx.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

// Null counts as empty text, so the functions that go through here accept a null pointer.
std::string_view TextOf(LPCTSTR lpsz)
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

// Changes only a to z, whatever the locale; bytes from 0x80 up pass through untouched.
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
template <typename F> void ForEachSingleByte(char* p, size_t n, F f)
{
    for (size_t i = 0; i < n; ++i)
    {
        const BYTE by = static_cast<BYTE>(p[i]);
        // A lead byte at the very end has no partner and goes to f like a single byte.
        if (by >= 0x80 && IsDBCSLeadByte(by) && i + 1 < n)
        {
            ++i;
            continue;
        }
        p[i] = f(p[i]);
    }
}

bool IsSpace(char ch)
{
    // A fixed set, independent of the locale.
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Brings a caller's index or count into 0 to nMax: with nMax 5, -3 becomes 0 and 9 becomes 5.
size_t Clamp(int n, size_t nMax)
{
    if (n < 0)
        return 0;
    return std::min(static_cast<size_t>(n), nMax);
}

// A CString's length is an int.
constexpr size_t kMaxLength = INT_MAX;

// To be called before a size is narrowed to int or UINT, where a larger one would be cut silently.
UINT CheckedLength(size_t n)
{
    if (n > kMaxLength)
        throw std::length_error("CString longer than INT_MAX");
    return static_cast<UINT>(n);
}

// The capacity for nNeeded characters, grown by half again at least, so that appending a
// character at a time stays linear.
size_t GrownCapacity(size_t nNeeded, size_t nCapacity)
{
    // With capacity 20, a need of 21 gives 30 and a need of 100 gives 100. The growth stops at
    // INT_MAX, and a need beyond that throws.
    return std::max<size_t>(CheckedLength(nNeeded),
                            std::min<size_t>(kMaxLength, nCapacity + nCapacity / 2));
}

} // namespace

// The members must already describe an empty string here, because the assignment may delete
// m_pHeap.
CString::CString(CString&& stringSrc) noexcept
{
    *this = std::move(stringSrc);
}

CString::CString(LPCSTR lpsz)
{
    *this = lpsz;
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(char ch, int nRepeat)
{
    // A count of zero or less leaves the string empty.
    if (nRepeat > 0)
        Resize(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(CString&& stringSrc) noexcept
{
    if (this == &stringSrc)
        return *this;
    if (!stringSrc.IsOnHeap())
    {
        // Any storage has room for an inline text and its terminator.
        const UINT n = stringSrc.Length();
        std::memcpy(Data(), stringSrc.m_achLocal, n);
        SetLength(n);
    }
    else
    {
        Adopt(stringSrc.m_heap.pText, stringSrc.m_heap.nLength, stringSrc.m_heap.nCapacity);
        // Its storage is this one's now: the source is an empty inline string again.
    }
    stringSrc.SetInlineLength(0);
    return *this;
}

CString& CString::operator=(LPCSTR lpsz)
{
    const std::string_view text = TextOf(lpsz);
    SetString(text.data(), static_cast<int>(CheckedLength(text.size())));
    return *this;
}

CString& CString::operator=(const unsigned char* psz)
{
    return *this = reinterpret_cast<LPCSTR>(psz);
}

CString& CString::operator=(char ch)
{
    SetString(&ch, 1);
    return *this;
}

void CString::AssignLonger(const char* p, UINT n)
{
    char* pNew = new char[static_cast<size_t>(n) + 1];
    // Copied before the old storage goes: p may lie in it.
    std::memcpy(pNew, p, n);
    pNew[n] = '\0';
    Adopt(pNew, n, n);
}

void CString::Adopt(char* pHeap, size_t nLength, size_t nCapacity)
{
    if (IsOnHeap())
        delete[] m_heap.pText;
    m_heap.pText = pHeap;
    m_heap.nLength = static_cast<UINT>(nLength);
    m_heap.nCapacity = static_cast<UINT>(nCapacity);
    m_achLocal[kTag] = static_cast<char>(kOnHeap);
}

void CString::Reserve(size_t n)
{
    const UINT nOldCapacity = Capacity();
    if (n <= nOldCapacity)
        return;
    const size_t nCapacity = GrownCapacity(n, nOldCapacity);
    char* pNew = new char[nCapacity + 1];
    const UINT nLength = Length();
    std::memcpy(pNew, Data(), nLength + 1);
    Adopt(pNew, nLength, nCapacity);
}

void CString::Resize(size_t n, char ch)
{
    Reserve(n);
    const UINT nLength = Length();
    if (n > nLength)
        std::memset(Data() + nLength, ch, n - nLength);
    SetLength(static_cast<UINT>(n));
}

void CString::Append(const char* p, size_t n)
{
    if (n == 0)
        return;
    const UINT nLength = Length();
    const size_t nNew = static_cast<size_t>(nLength) + n;
    if (nNew > Capacity())
    {
        // p may lie in this string's storage: the new storage is filled before the old goes.
        const size_t nCapacity = GrownCapacity(nNew, Capacity());
        char* pNew = new char[nCapacity + 1];
        std::memcpy(pNew, Data(), nLength);
        std::memcpy(pNew + nLength, p, n);
        pNew[nNew] = '\0';
        Adopt(pNew, nNew, nCapacity);
        return;
    }
    std::memmove(Data() + nLength, p, n);
    SetLength(static_cast<UINT>(nNew));
}

void CString::Erase(size_t nStart, size_t nCount)
{
    char* p = Data();
    const UINT nLength = Length();
    std::memmove(p + nStart, p + nStart + nCount, nLength - nStart - nCount);
    SetLength(static_cast<UINT>(nLength - nCount));
}

char CString::GetAt(int nIndex) const
{
    ASSERT(nIndex >= 0 && nIndex < GetLength());
    return Data()[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch)
{
    ASSERT(nIndex >= 0 && nIndex < GetLength());
    Data()[static_cast<size_t>(nIndex)] = ch;
}

// Lends the storage for direct writing. A larger request raises the length at once and fills with
// zeros, so ReleaseBuffer is needed afterwards to set the true length. The pointer holds until the
// string next changes its storage.
LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        Resize(static_cast<size_t>(nMinBufLength), '\0');
    return Data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(Data()));
    SetLength(static_cast<UINT>(Clamp(nNewLength, Length())));
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    Resize(static_cast<size_t>(std::max(nNewLength, 0)), '\0');
    return Data();
}

void CString::FreeExtra()
{
    if (!IsOnHeap() || m_heap.nCapacity == m_heap.nLength)
        return;
    const UINT nLength = m_heap.nLength;
    if (nLength <= kLocalLength)
    {
        // The text moves over the pointer it is read through.
        char* pHeap = m_heap.pText;
        std::memcpy(m_achLocal, pHeap, nLength);
        SetInlineLength(nLength);
        delete[] pHeap;
        return;
    }
    AssignLonger(m_heap.pText, nLength);
}

CString CString::Left(int nCount) const
{
    const size_t n = Clamp(nCount, Length());
    return CString(Data(), static_cast<int>(n));
}

CString CString::Mid(int nFirst) const
{
    // The full length is at least what remains, and the other overload cuts it to fit.
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    const size_t nStart = Clamp(nFirst, Length());
    const size_t n = Clamp(nCount, Length() - nStart);
    return CString(Data() + nStart, static_cast<int>(n));
}

CString CString::Right(int nCount) const
{
    const size_t n = Clamp(nCount, Length());
    return CString(Data() + Length() - n, static_cast<int>(n));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t n = View().find(ch, static_cast<size_t>(nStart));
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const
{
    // Unlike the search for a character, a start equal to the length is allowed: an empty lpszSub
    // is found there.
    if (nStart < 0 || nStart > GetLength())
        return -1;
    const size_t n = View().find(TextOf(lpszSub), static_cast<size_t>(nStart));
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

int CString::ReverseFind(char ch) const
{
    const size_t n = View().rfind(ch);
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const
{
    const std::string_view set = TextOf(lpszCharSet);
    if (set.empty())
        return -1;
    const size_t n = View().find_first_of(set);
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

int CString::Compare(LPCTSTR lpsz) const
{
    return CompareBytes(View(), TextOf(lpsz));
}

int CString::Compare(const CString& str) const
{
    return CompareBytes(View(), str.View());
}

int CString::CompareNoCase(LPCTSTR lpsz) const
{
    // Works on copies, so neither text changes. Folding to lower case also settles the order: "_"
    // (0x5F) sorts before the letters, as "a" is 0x61.
    std::string a(View());
    std::string b(TextOf(lpsz));
    ForEachSingleByte(a.data(), a.size(), AsciiLower);
    ForEachSingleByte(b.data(), b.size(), AsciiLower);
    return CompareBytes(a, b);
}

CString& CString::operator+=(const CString& str)
{
    Append(str.Data(), str.Length());
    return *this;
}

CString& CString::operator+=(LPCTSTR lpsz)
{
    const std::string_view text = TextOf(lpsz);
    Append(text.data(), text.size());
    return *this;
}

CString& CString::operator+=(char ch)
{
    Append(&ch, 1);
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
    // The arguments are read twice, once to measure and once to write, and a va_list cannot be
    // reused after the first pass, so each pass gets its own copy.
    va_copy(args, argList);
    const int nLength = std::vsnprintf(nullptr, 0, lpszFormat, args);
    va_end(args);
    // A negative result is a formatting error, which leaves the string empty.
    if (nLength < 0)
    {
        Empty();
        return;
    }
    // Into a string of its own: an argument may be this string's text.
    std::string str(static_cast<size_t>(nLength), '\0');
    va_copy(args, argList);
    // The extra one is for the terminator, which lands on the zero that std::string keeps after
    // its text.
    std::vsnprintf(str.data(), str.size() + 1, lpszFormat, args);
    va_end(args);
    SetString(str.data(), nLength);
}

void CString::TrimLeft()
{
    const char* p = Data();
    size_t n = 0;
    while (n < Length() && IsSpace(p[n]))
        ++n;
    Erase(0, n);
}

void CString::TrimLeft(char chTarget)
{
    const char* p = Data();
    size_t n = 0;
    while (n < Length() && p[n] == chTarget)
        ++n;
    Erase(0, n);
}

void CString::TrimLeft(LPCTSTR lpszTargets)
{
    const size_t n = View().find_first_not_of(TextOf(lpszTargets));
    Erase(0, n == std::string_view::npos ? Length() : n);
}

void CString::TrimRight()
{
    const char* p = Data();
    UINT n = Length();
    while (n > 0 && IsSpace(p[n - 1]))
        --n;
    SetLength(n);
}

void CString::TrimRight(char chTarget)
{
    const char* p = Data();
    UINT n = Length();
    while (n > 0 && p[n - 1] == chTarget)
        --n;
    SetLength(n);
}

void CString::TrimRight(LPCTSTR lpszTargets)
{
    const size_t n = View().find_last_not_of(TextOf(lpszTargets));
    // n is the last character kept: trimming "-" from "ab--" finds index 1, so the length becomes
    // 2.
    SetLength(n == std::string_view::npos ? 0 : static_cast<UINT>(n + 1));
}

void CString::MakeUpper()
{
    ForEachSingleByte(Data(), Length(), AsciiUpper);
}

void CString::MakeLower()
{
    ForEachSingleByte(Data(), Length(), AsciiLower);
}

void CString::MakeReverse()
{
    std::reverse(Data(), Data() + Length());
}

int CString::Replace(char chOld, char chNew)
{
    int nCount = 0;
    char* p = Data();
    for (UINT i = 0; i < Length(); ++i)
    {
        if (p[i] == chOld)
        {
            p[i] = chNew;
            ++nCount;
        }
    }
    return nCount;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew)
{
    const std::string_view old = TextOf(lpszOld);
    // Both views may point into this string, which is why it is changed only after the result has
    // been built.
    const std::string_view replacement = TextOf(lpszNew);
    if (old.empty())
        return 0;
    const std::string_view text = View();
    std::string str;
    int nCount = 0;
    size_t nFrom = 0;
    // The search goes on after each match, so matches do not overlap and inserted text is not
    // searched: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
    for (size_t n = text.find(old); n != std::string_view::npos; n = text.find(old, nFrom))
    {
        str.append(text, nFrom, n - nFrom);
        str.append(replacement);
        nFrom = n + old.size();
        ++nCount;
    }
    // Without a match the string and its storage are left alone.
    if (nCount == 0)
        return 0;
    str.append(text, nFrom, std::string_view::npos);
    SetString(str.data(), static_cast<int>(CheckedLength(str.size())));
    return nCount;
}

int CString::Remove(char ch)
{
    char* p = Data();
    const UINT nKept = static_cast<UINT>(std::remove(p, p + Length(), ch) - p);
    const int nRemoved = static_cast<int>(Length() - nKept);
    SetLength(nKept);
    return nRemoved;
}

int CString::Insert(int nIndex, char ch)
{
    return Insert(nIndex, std::string(1, ch).c_str());
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    // Built aside: psz may lie in this string.
    std::string str(View());
    str.insert(Clamp(nIndex, Length()), TextOf(psz));
    SetString(str.data(), static_cast<int>(CheckedLength(str.size())));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    const size_t nStart = Clamp(nIndex, Length());
    Erase(nStart, Clamp(nCount, Length() - nStart));
    return GetLength();
}

CString AFXAPI operator+(const CString& string1, const CString& string2)
{
    // The operators work on a copy, so neither operand changes.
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
    // A null lpsz gives an empty start, so the result is just the second text.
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
    // Lengths count too, so strings that differ only after a zero byte are unequal.
    return s1.Compare(s2) == 0;
}
bool AFXAPI operator==(const CString& s1, LPCTSTR s2)
{
    // s2 ends at its first zero byte, so a CString with a zero byte inside never equals it.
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
    // The operands are swapped to call Compare on the CString, so the test turns from less to
    // greater.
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
