// The C run-time's multi-byte string routines over the system code page. _mbsicmp runs once
// for every stored name when a station is added, so it allocates nothing and makes its locale
// only once.
#include <mbstring.h>

#include "codepage.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwctype>

namespace
{

// C.UTF-8 comes with the C library itself, so case folding needs no installed locale; should
// it still be missing, only ASCII letters fold.
locale_t FoldLocale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// One UTF-8 character as a number that orders as its lower-case form's bytes: the bytes packed
// from the top, so a byte that starts no character (kept as it is) orders against them as
// bytes do. Zero only at the end of the string.
uint32_t NextUtf8Key(const unsigned char*& p, locale_t loc)
{
    char32_t ch;
    const size_t nLength = detail::DecodeUtf8(p, SIZE_MAX, &ch);
    if (nLength == 0)
        return static_cast<uint32_t>(*p++) << 24;
    p += nLength;
    if (ch < 0x80)
        return static_cast<uint32_t>(LowerAscii(static_cast<unsigned char>(ch))) << 24;
    if (loc != static_cast<locale_t>(0))
    {
        const wint_t chLower = towlower_l(static_cast<wint_t>(ch), loc);
        // Keep what folds into something that is not a character (it never should).
        if (chLower <= 0x10FFFF && !(chLower >= 0xD800 && chLower <= 0xDFFF))
            ch = static_cast<char32_t>(chLower);
    }
    if (ch < 0x80)
        return static_cast<uint32_t>(ch) << 24;
    if (ch < 0x800)
        return (0xC0 | (ch >> 6)) << 24 | (0x80 | (ch & 0x3F)) << 16;
    if (ch < 0x10000)
        return (0xE0 | (ch >> 12)) << 24 | (0x80 | ((ch >> 6) & 0x3F)) << 16 |
               (0x80 | (ch & 0x3F)) << 8;
    return (0xF0 | (ch >> 18)) << 24 | (0x80 | ((ch >> 12) & 0x3F)) << 16 |
           (0x80 | ((ch >> 6) & 0x3F)) << 8 | (0x80 | (ch & 0x3F));
}

// One character of a double-byte page: a lead byte and its trail as one number, left as they
// are; a single byte with ASCII letters folded. Zero only at the end of the string.
unsigned NextDbcsKey(const unsigned char*& p, UINT nCodePage)
{
    const unsigned char c = *p;
    if (c == 0)
        return 0;
    if (detail::IsLeadByte(nCodePage, c) && p[1] != 0)
    {
        const unsigned nKey = static_cast<unsigned>(c) << 8 | p[1];
        p += 2;
        return nKey;
    }
    ++p;
    return LowerAscii(c);
}

int Sign(uint32_t a, uint32_t b)
{
    return a < b ? -1 : 1;
}

} // namespace

extern "C" int _mbsicmp(const unsigned char* string1, const unsigned char* string2)
{
    if (string1 == nullptr || string2 == nullptr)
    {
        errno = EINVAL;
        return _NLSCMPERROR;
    }
    const unsigned char* p = string1;
    const unsigned char* q = string2;
    // Names are mostly ASCII. A byte below 0x80 at a character's start is that ASCII character
    // in every code page, compared as every page compares it: the common start is decided
    // without asking which page is set. Equal ASCII bytes within both strings are passed eight
    // at a time first (names often share a long start).
    const size_t nWithin = *p != *q ? 0
                                    : std::min(std::strlen(reinterpret_cast<const char*>(p)),
                                               std::strlen(reinterpret_cast<const char*>(q)));
    for (size_t n = 0; n + 8 <= nWithin; n += 8, p += 8, q += 8)
    {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, q, sizeof b);
        if (a != b || (a & 0x8080808080808080u) != 0)
            break;
    }
    for (; *p < 0x80 && *q < 0x80; ++p, ++q)
    {
        // Equal bytes need no folding.
        if (*p == *q)
        {
            if (*p == 0)
                return 0;
            continue;
        }
        const unsigned char a = LowerAscii(*p);
        const unsigned char b = LowerAscii(*q);
        if (a != b)
            return Sign(a, b);
        if (a == 0)
            return 0;
    }
    const UINT nCodePage = GetACP();
    if (nCodePage != CP_UTF8)
    {
        for (;;)
        {
            const unsigned a = NextDbcsKey(p, nCodePage);
            const unsigned b = NextDbcsKey(q, nCodePage);
            if (a != b)
                return Sign(a, b);
            if (a == 0)
                return 0;
        }
    }
    const locale_t loc = FoldLocale();
    for (;;)
    {
        // Names are mostly ASCII: compare those bytes without decoding.
        if (*p < 0x80 && *q < 0x80)
        {
            const unsigned char a = LowerAscii(*p++);
            const unsigned char b = LowerAscii(*q++);
            if (a != b)
                return Sign(a, b);
            if (a == 0)
                return 0;
            continue;
        }
        const uint32_t a = NextUtf8Key(p, loc);
        const uint32_t b = NextUtf8Key(q, loc);
        if (a != b)
            return Sign(a, b);
    }
}

extern "C" size_t _mbsicmpkey(unsigned char* buffer, size_t cbBuffer, const unsigned char* string)
{
    if (string == nullptr)
        return 0;
    size_t nLength = 0;
    const auto put = [&](unsigned char c)
    {
        if (nLength < cbBuffer)
            buffer[nLength] = c;
        ++nLength;
    };
    const UINT nCodePage = GetACP();
    if (nCodePage != CP_UTF8)
    {
        // A lead byte followed by a byte always pairs with it, so the key reads back one way.
        for (const unsigned char* p = string; *p != 0;)
        {
            const unsigned nKey = NextDbcsKey(p, nCodePage);
            if (nKey > 0xFF)
                put(static_cast<unsigned char>(nKey >> 8));
            put(static_cast<unsigned char>(nKey));
        }
        return nLength;
    }
    const locale_t loc = FoldLocale();
    for (const unsigned char* p = string; *p != 0;)
    {
        if (*p < 0x80)
        {
            put(LowerAscii(*p++));
            continue;
        }
        char32_t ch;
        if (detail::DecodeUtf8(p, SIZE_MAX, &ch) == 0)
        {
            // 0xFF never occurs in UTF-8: a stray byte cannot read as part of a character.
            put(0xFF);
            put(*p++);
            continue;
        }
        const uint32_t nKey = NextUtf8Key(p, loc);
        for (int nShift = 24; nShift >= 0; nShift -= 8)
            if (const unsigned char c = static_cast<unsigned char>(nKey >> nShift); c != 0)
                put(c);
    }
    return nLength;
}

extern "C" size_t _mbclen(const unsigned char* s)
{
    if (s == nullptr || *s == 0)
        return 1;
    const UINT nCodePage = GetACP();
    if (nCodePage == CP_UTF8)
    {
        char32_t ch;
        const size_t nLength = detail::DecodeUtf8(s, SIZE_MAX, &ch);
        return nLength == 0 ? 1 : nLength;
    }
    return detail::IsLeadByte(nCodePage, *s) && s[1] != 0 ? 2 : 1;
}

extern "C" int _ismbblead(unsigned int c)
{
    if (c > 0xFF)
        return 0;
    const UINT nCodePage = GetACP();
    if (nCodePage == CP_UTF8)
        return c >= 0xC2 && c <= 0xF4;
    return detail::IsLeadByte(nCodePage, static_cast<unsigned char>(c)) ? 1 : 0;
}
