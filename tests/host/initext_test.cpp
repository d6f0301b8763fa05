// The one INI reader, as the string file and the WinSCP import see it: what kind each line is,
// its number, and the names and values without the blanks that are no part of them.
#include "host/common/IniText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every line the reader gives, one per row: "LINE KIND NAME|VALUE" ("LINE other TEXT").
std::string Lines(std::string_view svText)
{
    std::string str;
    ForEachIniLine(svText,
                   [&](const CIniLine& line)
                   {
                       str += std::to_string(line.nLine);
                       switch (line.eKind)
                       {
                       case CIniLine::Section:
                           str += " section " + std::string(line.svName);
                           break;
                       case CIniLine::BadSection:
                           str += " bad " + std::string(line.svName);
                           break;
                       case CIniLine::Value:
                           str += " value " + std::string(line.svName) + "|" +
                                  std::string(line.svValue);
                           break;
                       case CIniLine::Other:
                           str += " other " + std::string(line.svText);
                           break;
                       }
                       str += "\n";
                   });
    return str;
}

TEST(IniText, EachLineIsTakenApartOneWay)
{
    const struct
    {
        const char* pszWhat;
        std::string strText;
        const char* pszLines;
    } cases[] = {
        {"sections, values, comments and blank lines keep their numbers",
         "[A]\n\n; c\n  # c\nk=v\n[B]\n", "1 section A\n5 value k|v\n6 section B\n"},
        {"blanks around names go, those after the value stay", " \t[ A b ]\t\n \tk \t= \t v \n",
         "1 section A b\n2 value k|v \n"},
        {"CR LF, a byte-order mark and no last line feed", "\xEF\xBB\xBF[A]\r\nk=v\r\n\r\nx=y",
         "1 section A\n2 value k|v\n4 value x|y\n"},
        {"the first '=' splits, ';' inside a value is text", "k=a=b ; c\n=v\nk=\n",
         "1 value k|a=b ; c\n2 value |v\n3 value k|\n"},
        {"a header whose ']' does not end the line", "[A\n[A]b\n[\n",
         "1 bad A\n2 bad A]b\n3 bad \n"},
        {"a line that is neither", "just text\n[A]]\n", "1 other just text\n2 section A]\n"},
        {"nothing", "", ""},
        {"only a byte-order mark and blanks", "\xEF\xBB\xBF \r\n\t\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.strText), c.pszLines) << c.pszWhat;
}

TEST(IniText, AWalkStopsWhenAskedTo)
{
    size_t nSeen = 0;
    ForEachIniLine("a=1\nb=2\nc=3\n",
                   [&](const CIniLine& line)
                   {
                       ++nSeen;
                       return line.svName != "b";
                   });
    EXPECT_EQ(nSeen, 2u);
}

} // namespace
