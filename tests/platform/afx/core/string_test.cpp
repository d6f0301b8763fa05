// CString: kept lengths, bounds, searching, comparing, formatting and trimming.
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// The tests run groups of CString operations and compare the results mostly as std::string, whose
// comparison covers the full length, so text cut at a zero byte does not pass. FromStd and ToStd
// carry the bytes across. Tables hold the clamping and comparing cases, and the storage test
// repeats its operations at several lengths. The explicit 4 below is needed because a plain
// literal would end at its first zero.
const std::string kWithZeros("a\0b\0", 4);

TEST(CStringTest, ZeroBytesInsideAreKept)
{
    const CString str = FromStd(kWithZeros);
    EXPECT_EQ(4, str.GetLength());
    EXPECT_EQ('\0', str[1]);
    EXPECT_EQ(1, str.Find('\0'));
    EXPECT_EQ(kWithZeros + kWithZeros, ToStd(str + str));
    EXPECT_EQ(std::string("b\0", 2), ToStd(str.Mid(2)));
    // Strings that differ only after a zero byte still differ.
    EXPECT_NE(str, FromStd(std::string("a\0c\0", 4)));
    EXPECT_NE(str, CString("a"));
    // The shorter string is a prefix of the longer one, so length decides the order.
    EXPECT_TRUE(CString("a") < str);

    // A C string argument ends at its first zero.
    EXPECT_EQ(1, CString(static_cast<LPCTSTR>(str)).GetLength());
    // The cast picks the pointer overload; a null pointer gives an empty string.
    EXPECT_EQ(0, CString(static_cast<LPCSTR>(nullptr)).GetLength());
    EXPECT_EQ("xxx", ToStd(CString('x', 3)));
    EXPECT_EQ("ab", ToStd(CString("abc", 2)));
}

TEST(CStringTest, SubstringsClampToTheString)
{
    const CString str("abcdef");
    // A start below zero moves to 0 without shortening the count, so Mid(-2, 3) is "abc". Negative
    // counts and starts at or past the end give an empty string.
    const struct
    {
        CString result;
        const char* pszExpected;
    } cases[] = {
        {str.Left(2), "ab"},  {str.Left(-1), ""},        {str.Left(99), "abcdef"},
        {str.Right(2), "ef"}, {str.Right(99), "abcdef"}, {str.Right(-3), ""},
        {str.Mid(4), "ef"},   {str.Mid(-2, 3), "abc"},   {str.Mid(2, 99), "cdef"},
        {str.Mid(6), ""},     {str.Mid(9, 2), ""},       {str.Mid(1, -1), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pszExpected, ToStd(c.result));
}

TEST(CStringTest, FindAndCompare)
{
    const CString str("abcabc");
    EXPECT_EQ(1, str.Find('b'));
    // The search begins at index 2, but the result still counts from the start of the string: 4,
    // not 2. A start equal to the length, as in the next check, simply finds nothing.
    EXPECT_EQ(4, str.Find('b', 2));
    EXPECT_EQ(-1, str.Find('b', 6));
    EXPECT_EQ(-1, str.Find('z'));
    EXPECT_EQ(3, str.Find("abc", 1));
    EXPECT_EQ(0, str.Find(""));
    EXPECT_EQ(-1, str.Find("abcd"));
    EXPECT_EQ(4, str.ReverseFind('b'));
    // The argument is a set of characters; "x" is absent and the first "c" is at 2.
    EXPECT_EQ(2, str.FindOneOf("xc"));

    // The "\x80" row shows that bytes compare as unsigned, or it would sort below "a". "Zeta"
    // comes before "alpha" by byte value, since capitals are lower, but after it when case is
    // ignored.
    const struct
    {
        const char* a;
        const char* b;
        int nCompare;
        int nCompareNoCase;
    } cases[] = {
        {"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0}, {"ab", "abc", -1, -1},    {"b", "abc", 1, 1},
        {"\x80", "a", 1, 1},  {"", "", 0, 0},       {"Zeta", "alpha", -1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int n = CString(c.a).Compare(c.b);
        // The size of the result is not promised, so it is reduced to -1, 0 or 1.
        EXPECT_EQ(c.nCompare, (n > 0) - (n < 0));
        const int m = CString(c.a).CompareNoCase(c.b);
        EXPECT_EQ(c.nCompareNoCase, (m > 0) - (m < 0));
    }
}

TEST(CStringTest, FormatTakesAnyLength)
{
    CString str("old");
    // %05.1f pads with zeros to five characters in all, so 2.5 becomes 002.5.
    str.Format("%s-%d-%05.1f", "port", 21, 2.5);
    EXPECT_EQ("port-21-002.5", ToStd(str));
    const std::string longText(5000, 'q');
    str.Format("<%s>", longText.c_str());
    EXPECT_EQ("<" + longText + ">", ToStd(str));
}

TEST(CStringTest, TrimAndCase)
{
    CString str(" \t\r\nmid dle \n");
    str.TrimLeft();
    EXPECT_EQ("mid dle \n", ToStd(str));
    str.TrimRight();
    EXPECT_EQ("mid dle", ToStd(str));
    // The argument is a set, not a prefix: "m", "i" and "d" go in whatever order they stand, and
    // the space ends the trimming before the second "d".
    str.TrimLeft("dmi");
    EXPECT_EQ(" dle", ToStd(str));
    str.TrimRight('e');
    EXPECT_EQ(" dl", ToStd(str));
    CString blank("   ");
    blank.Trim();
    EXPECT_TRUE(blank.IsEmpty());

    // Only ASCII letters change; the bytes of "é" stay as they are.
    CString mixed("Caf\xC3\xA9 21");
    mixed.MakeUpper();
    EXPECT_EQ("CAF\xC3\xA9 21", ToStd(mixed));
    mixed.MakeLower();
    EXPECT_EQ("caf\xC3\xA9 21", ToStd(mixed));
}

TEST(CStringTest, BufferAccess)
{
    CString str("abc");
    // Room for 10 characters comes with one more byte for the terminator, which is why snprintf
    // may be given 11.
    char* p = str.GetBuffer(10);
    EXPECT_EQ(std::string("abc"), std::string(p, 3)) << "the text is kept";
    std::snprintf(p, 11, "%s", "0123456789");
    // Without a length, ReleaseBuffer measures up to the first zero byte, so the text must be
    // terminated by then.
    str.ReleaseBuffer();
    EXPECT_EQ("0123456789", ToStd(str));

    // Asking for 0 does not shrink the buffer below the current text, so index 4 can still be
    // written.
    p = str.GetBuffer(0);
    p[4] = '\0';
    str.ReleaseBuffer();
    EXPECT_EQ("0123", ToStd(str));

    p = str.GetBufferSetLength(6);
    p[4] = '\0';
    p[5] = 'z';
    // With the length given, the zero at index 4 stays part of the text.
    str.ReleaseBuffer(6);
    EXPECT_EQ(std::string("0123\0z", 6), ToStd(str));
}

TEST(CStringTest, EditingCalls)
{
    CString str("a.b.c");
    EXPECT_EQ(2, str.Replace('.', '/'));
    EXPECT_EQ("a/b/c", ToStd(str));
    EXPECT_EQ(2, str.Replace("/", "::"));
    EXPECT_EQ("a::b::c", ToStd(str));
    EXPECT_EQ(4, str.Remove(':'));
    // Removing four colons left "abc"; Insert returns the new length, 4.
    EXPECT_EQ(4, str.Insert(1, '-'));
    EXPECT_EQ("a-bc", ToStd(str));
    // An index past the end is clamped, so the text is appended.
    str.Insert(99, "!");
    EXPECT_EQ("a-bc!", ToStd(str));
    str.Delete(1, 2);
    EXPECT_EQ("ac!", ToStd(str));
    str += 'x';
    str += "yz";
    EXPECT_EQ("ac!xyz", ToStd(str));
    EXPECT_EQ("<ac!xyz>", ToStd('<' + str + ">"));
}

// Strings of up to 23 bytes live inside the object, longer ones on the heap: every operation
// that moves text must work on either side of that limit and across it, and with its own text
// as the argument. At 23 bytes the terminator shares its byte with what tells the two apart.
TEST(CStringTest, StorageOnBothSidesOfTheInlineLimit)
{
    const std::string kOther = "other text that is long enough for the heap";
    for (const size_t nLength :
         {size_t(0), size_t(1), size_t(22), size_t(23), size_t(24), size_t(40)})
    {
        SCOPED_TRACE(nLength);
        std::string text;
        for (size_t i = 0; i < nLength; ++i)
            text += static_cast<char>('a' + i % 26);
        const CString source = FromStd(text);

        CString copy(source);
        EXPECT_EQ(text, ToStd(copy));
        CString moved(std::move(copy));
        EXPECT_EQ(text, ToStd(moved));
        EXPECT_EQ("", ToStd(copy)) << "a moved-from string is empty";
        copy = "usable again";
        EXPECT_EQ("usable again", ToStd(copy));

        for (const std::string& target : {std::string("x"), kOther})
        {
            SCOPED_TRACE(target);
            CString assigned = FromStd(target);
            assigned = source;
            EXPECT_EQ(text, ToStd(assigned));
            CString moveAssigned = FromStd(target);
            CString from(source);
            moveAssigned = std::move(from);
            EXPECT_EQ(text, ToStd(moveAssigned));
            EXPECT_EQ("", ToStd(from));
        }

        // Its own text as the argument.
        CString doubled(source);
        doubled += doubled;
        EXPECT_EQ(text + text, ToStd(doubled));
        CString tail(source);
        tail.SetString(static_cast<LPCTSTR>(tail) + nLength / 2,
                       static_cast<int>(nLength - nLength / 2));
        EXPECT_EQ(text.substr(nLength / 2), ToStd(tail));
        CString inserted(source);
        inserted.Insert(1, static_cast<LPCTSTR>(inserted));
        EXPECT_EQ(nLength == 0 ? "" : text.substr(0, 1) + text + text.substr(1), ToStd(inserted));
        CString formatted(source);
        formatted.Format("<%s>%s", static_cast<LPCTSTR>(formatted),
                         static_cast<LPCTSTR>(formatted));
        EXPECT_EQ("<" + text + ">" + text, ToStd(formatted));

        // Shortened, then its spare room given back: the text stays.
        CString shortened = FromStd(kOther);
        shortened.SetString(source, source.GetLength());
        shortened.FreeExtra();
        EXPECT_EQ(text, ToStd(shortened));
        shortened += "!";
        EXPECT_EQ(text + "!", ToStd(shortened));
    }

    // Its own text from the second byte on, at every length a short copy handles in pieces.
    for (int n = 1; n <= 40; ++n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('A' + i);
        CString str = FromStd(text);
        str.SetString(static_cast<LPCTSTR>(str) + 1, n - 1);
        EXPECT_EQ(text.substr(1), ToStd(str)) << n;
    }

    // Growing a byte at a time keeps every byte.
    CString grown;
    std::string expected;
    for (int i = 0; i < 1000; ++i)
    {
        grown += static_cast<char>('0' + i % 10);
        expected += static_cast<char>('0' + i % 10);
        ASSERT_EQ(static_cast<int>(expected.size()), grown.GetLength());
        ASSERT_EQ('\0', static_cast<LPCTSTR>(grown)[grown.GetLength()]);
    }
    EXPECT_EQ(expected, ToStd(grown));

    // A buffer filled to each length around the limit, its end found by the terminator.
    for (int n = 20; n <= 26; ++n)
    {
        CString filled;
        char* p = filled.GetBuffer(n);
        std::memset(p, 'q', static_cast<size_t>(n));
        p[n] = '\0';
        filled.ReleaseBuffer();
        EXPECT_EQ(std::string(static_cast<size_t>(n), 'q'), ToStd(filled));
        filled.Delete(0, 3);
        EXPECT_EQ(std::string(static_cast<size_t>(n - 3), 'q'), ToStd(filled));
    }
}

} // namespace
