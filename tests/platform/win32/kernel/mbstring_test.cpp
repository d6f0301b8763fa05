// _mbsicmp, _mbclen and _ismbblead over the system code page.
#include "codepage_setting.h"

#include <mbstring.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

int Compare(const char* a, const char* b)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a),
                    reinterpret_cast<const unsigned char*>(b));
}

std::string Key(const char* a)
{
    const auto* s = reinterpret_cast<const unsigned char*>(a);
    std::string strKey(_mbsicmpkey(nullptr, 0, s), '\0');
    EXPECT_EQ(_mbsicmpkey(reinterpret_cast<unsigned char*>(strKey.data()), strKey.size(), s),
              strKey.size());
    return strKey;
}

// Every case also checks the comparison key: equal keys exactly for the names that compare equal.
TEST(MbString, CompareIgnoresCaseByCharacter)
{
    struct
    {
        const char* pszSetting;
        const char* a;
        const char* b;
        int nSign;
    } arrCases[] = {
        // UTF-8: ASCII letters.
        {nullptr, "Station", "sTATION", 0},
        {nullptr, "", "", 0},
        {nullptr, "", "a", -1},
        {nullptr, "ab", "ABC", -1},
        {nullptr, "abd", "ABC", 1},
        // Letters order by their lower-case form: '_' lies between 'Z' and 'a'.
        {nullptr, "_", "A", -1},
        {nullptr, "[", "a", -1},
        // Long common starts, passed by whole words: what follows them still decides.
        {nullptr, "station-000123", "station-000124", -1},
        {nullptr, "station-0001234X", "station-0001234x", 0},
        {nullptr, "station-", "station-", 0},
        {nullptr, "station-", "station-a", -1},
        {nullptr, "station-\xC3\x89", "station-\xC3\xA9", 0},
        {nullptr, "Station-12345678", "station-12345678", 0},
        // Every letter with a simple lower-case form: É/é, Σ/σ, Д/д.
        {nullptr, "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},
        {nullptr, "\xCE\xA3", "\xCF\x83", 0},
        {nullptr, "\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", 0},
        // Simple mappings only: final sigma is its own letter, sharp s is no "ss".
        {nullptr, "\xCF\x82", "\xCF\x83", -1},
        // The Kelvin sign folds to an ASCII letter; a stray byte never reads as one.
        {nullptr, "\xE2\x84\xAA", "k", 0},
        {nullptr, "\xE0\xA0x", "\xE0\xA0X", 0},
        {nullptr,
         "stra\xC3\x9F"
         "e",
         "STRASSE", 1},
        {nullptr, "\xC3\xA9",
         "\xC3\xA9"
         "a",
         -1},
        // Bytes that form no character compare as bytes, unfolded.
        {nullptr, "a\xFF", "A\xFF", 0},
        {nullptr, "\xC9", "\xE9", -1},
        {nullptr, "\xC3", "\xC3\xA9", -1},
        {nullptr, "\xE9", "\xC3\xA9", 1},
        // In UTF-8 "\x83" is a stray byte, so the letter after it folds.
        {nullptr, "\x83\x41", "\x83\x61", 0},
        // 932: the same bytes are one character whose trail byte must not fold.
        {"932", "\x83\x41", "\x83\x61", -1},
        {"932", "\x83\x5A", "\x83\x7A", -1},
        {"932", "\x83\x41", "\x83\x41", 0},
        {"932", "\x83\x41x", "\x83\x41X", 0},
        {"932", "Abc", "aBC", 0},
        // A lead byte before the end stands alone.
        {"932", "a\x83", "A\x83", 0},
        {"932", "\x83", "\x83\x41", -1},
        // A single byte orders before a double-byte character; half-width kana are single.
        {"932", "z", "\x82\xA0", -1},
        {"932", "\xB1", "\xB1", 0},
        {"932", "abcdefg\x83\x41", "abcdefg\x83\x61", -1},
        {"932", "abcdefgh\x83\x41", "abcdefgh\x83\x61", -1},
        {"932", "abcdefgh\x83\x41x", "ABCDEFGH\x83\x41X", 0},
        {"936", "\xC4\xE3Q", "\xC4\xE3q", 0},
        {"936", "\xC4\x41", "\xC4\x61", -1},
        {"949", "\xB1\x61", "\xB1\x41", 1},
        {"950", "\xA7\x41", "\xA7\x61", -1},
    };
    for (const auto& c : arrCases)
    {
        CCodePageSetting setting(c.pszSetting);
        EXPECT_EQ(Sign(Compare(c.a, c.b)), c.nSign)
            << (c.pszSetting ? c.pszSetting : "UTF-8") << ": " << c.a << " / " << c.b;
        EXPECT_EQ(Sign(Compare(c.b, c.a)), -c.nSign)
            << (c.pszSetting ? c.pszSetting : "UTF-8") << ": " << c.b << " / " << c.a;
        EXPECT_EQ(Key(c.a) == Key(c.b), c.nSign == 0)
            << (c.pszSetting ? c.pszSetting : "UTF-8") << ": " << c.a << " / " << c.b;
    }
}

TEST(MbString, CompareRefusesNull)
{
    errno = 0;
    EXPECT_EQ(_mbsicmp(nullptr, reinterpret_cast<const unsigned char*>("a")), _NLSCMPERROR);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_mbsicmp(reinterpret_cast<const unsigned char*>("a"), nullptr), _NLSCMPERROR);
    EXPECT_EQ(errno, EINVAL);
}

TEST(MbString, CharacterLengthAndLeadBytes)
{
    struct
    {
        const char* pszSetting;
        const char* psz;
        size_t nLength;
        bool bLead;
    } arrCases[] = {
        {nullptr, "a", 1, false},
        {nullptr, "", 1, false},
        {nullptr, "\xC3\xA9", 2, true},
        {nullptr, "\xE2\x82\xAC", 3, true},
        {nullptr, "\xF0\x9F\x98\x80", 4, true},
        {nullptr, "\xC3", 1, true}, // cut off
        {nullptr, "\xFF", 1, false},
        {nullptr, "\x80", 1, false},
        {"932", "\x82\xA0", 2, true},
        {"932", "\x82", 1, true}, // before the end
        {"932", "\xB1", 1, false},
        {"932", "A", 1, false},
        {"950", "\xA7\x41", 2, true},
    };
    for (const auto& c : arrCases)
    {
        CCodePageSetting setting(c.pszSetting);
        const auto* p = reinterpret_cast<const unsigned char*>(c.psz);
        EXPECT_EQ(_mbclen(p), c.nLength) << c.psz;
        EXPECT_EQ(_ismbblead(p[0]) != 0, c.bLead) << c.psz;
    }
    EXPECT_EQ(_ismbblead(0x182), 0);
}

} // namespace
