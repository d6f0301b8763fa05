// CString: kept lengths, bounds, searching, comparing, formatting and trimming.
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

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
    EXPECT_TRUE(CString("a") < str);

    // A C string argument ends at its first zero.
    EXPECT_EQ(1, CString(static_cast<LPCTSTR>(str)).GetLength());
    EXPECT_EQ(0, CString(static_cast<LPCSTR>(nullptr)).GetLength());
    EXPECT_EQ("xxx", ToStd(CString('x', 3)));
    EXPECT_EQ("ab", ToStd(CString("abc", 2)));
}

TEST(CStringTest, SubstringsClampToTheString)
{
    const CString str("abcdef");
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
    EXPECT_EQ(4, str.Find('b', 2));
    EXPECT_EQ(-1, str.Find('b', 6));
    EXPECT_EQ(-1, str.Find('z'));
    EXPECT_EQ(3, str.Find("abc", 1));
    EXPECT_EQ(0, str.Find(""));
    EXPECT_EQ(-1, str.Find("abcd"));
    EXPECT_EQ(4, str.ReverseFind('b'));
    EXPECT_EQ(2, str.FindOneOf("xc"));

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
        EXPECT_EQ(c.nCompare, (n > 0) - (n < 0));
        const int m = CString(c.a).CompareNoCase(c.b);
        EXPECT_EQ(c.nCompareNoCase, (m > 0) - (m < 0));
    }
}

TEST(CStringTest, FormatTakesAnyLength)
{
    CString str("old");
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
    char* p = str.GetBuffer(10);
    EXPECT_EQ(std::string("abc"), std::string(p, 3)) << "the text is kept";
    std::snprintf(p, 11, "%s", "0123456789");
    str.ReleaseBuffer();
    EXPECT_EQ("0123456789", ToStd(str));

    p = str.GetBuffer(0);
    p[4] = '\0';
    str.ReleaseBuffer();
    EXPECT_EQ("0123", ToStd(str));

    p = str.GetBufferSetLength(6);
    p[4] = '\0';
    p[5] = 'z';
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
    EXPECT_EQ(4, str.Insert(1, '-'));
    EXPECT_EQ("a-bc", ToStd(str));
    str.Insert(99, "!");
    EXPECT_EQ("a-bc!", ToStd(str));
    str.Delete(1, 2);
    EXPECT_EQ("ac!", ToStd(str));
    str += 'x';
    str += "yz";
    EXPECT_EQ("ac!xyz", ToStd(str));
    EXPECT_EQ("<ac!xyz>", ToStd('<' + str + ">"));
}

} // namespace
