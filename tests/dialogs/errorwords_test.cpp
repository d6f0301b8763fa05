// The one table of words for error codes: each code once, and the manager's words the same
// whether the string file it ships with has the key or an older one lacks it.
#include "ErrorWords.h"
#include "support/TempHome.h"

#include <ZarvoCommon.h>

#include <gtest/gtest.h>

#include <set>

namespace
{

TEST(ErrorWords, EachCodeHasOneRow)
{
    std::set<DWORD> setCodes;
    for (const CErrorWords& words : kErrorWords)
    {
        EXPECT_TRUE(setCodes.insert(words.dwError).second) << words.dwError;
        // A key without words would show nothing under an older string file.
        EXPECT_EQ(words.pszKey == nullptr, words.pszDialog == nullptr) << words.dwError;
        EXPECT_EQ(FindErrorWords(words.dwError), &words);
    }
    EXPECT_EQ(FindErrorWords(0xDEADu), nullptr);
}

TEST(ErrorWords, TheShippedStringFileSaysWhatTheTableSays)
{
    CTempHome home;
    ASSERT_TRUE(WriteFileBytes(
        home.ZarvoDir() + "/strings.ini",
        ReadFileBytes(std::string(CORVANE_SOURCE_DIR) + "/host/common/strings.ini")));
    for (const CErrorWords& words : kErrorWords)
    {
        if (words.pszKey == nullptr)
            continue;
        SCOPED_TRACE(words.pszKey);
        EXPECT_EQ(std::string(LoadStringFromFile("Corvane", words.pszKey, "")), words.pszDialog);
    }
    EXPECT_EQ(std::string(LoadStringFromFile("Corvane", kOtherErrorKey, "")), kOtherErrorWords);
}

} // namespace
