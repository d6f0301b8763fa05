// The import's progress bar: shown on a terminal only, only once the run has taken a while,
// and taken away again.
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using namespace std::chrono_literals;

// A stream whose text the test reads back, and a clock the test moves.
class ProgressBarTest : public ::testing::Test
{
protected:
    ProgressBarTest() : m_pFile(open_memstream(&m_pszText, &m_nSize)) {}
    ~ProgressBarTest() override
    {
        fclose(m_pFile);
        free(m_pszText);
    }
    std::string Shown()
    {
        fflush(m_pFile);
        return std::string(m_pszText, m_nSize);
    }
    CProgressBar::Clock Clock()
    {
        return [this] { return std::chrono::steady_clock::time_point(m_now); };
    }

    FILE* m_pFile;
    char* m_pszText = nullptr;
    size_t m_nSize = 0;
    std::chrono::steady_clock::duration m_now{};
};

TEST_F(ProgressBarTest, AppearsAfterTheDelayAndIsTakenAwayAtTheEnd)
{
    {
        CProgressBar bar(m_pFile, 4, true, 1s, Clock());
        bar.Update(1);
        m_now = 999ms;
        bar.Update(2);
        EXPECT_EQ(Shown(), "");
        m_now = 1s;
        bar.Update(2);
        bar.Update(2);
        bar.Update(4);
    }
    EXPECT_EQ(Shown(), "\r[" + std::string(15, '#') + std::string(15, ' ') + "] 2/4" + "\r[" +
                           std::string(30, '#') + "] 4/4" + "\r\x1b[K");
}

TEST_F(ProgressBarTest, NothingWhenNotATerminalOrDoneInTime)
{
    for (bool bTerminal : {false, true})
    {
        CProgressBar bar(m_pFile, 2, bTerminal, 1s, Clock());
        bar.Update(1);
        if (!bTerminal)
            m_now = 10s;
        bar.Update(2);
    }
    EXPECT_EQ(Shown(), "");
}

TEST(ProgressBarRender, FillsInProportionAndNeverPastTheEnd)
{
    struct Case
    {
        size_t nDone, nTotal, nFilled;
    };
    for (const Case& c : {Case{0, 1000, 0}, Case{1, 1000, 0}, Case{999, 1000, 29},
                          Case{1000, 1000, 30}, Case{5, 3, 30}, Case{0, 0, 30}})
    {
        const std::string strBar = CProgressBar::Render(c.nDone, c.nTotal);
        EXPECT_EQ(strBar.substr(0, 32),
                  "[" + std::string(c.nFilled, '#') + std::string(30 - c.nFilled, ' ') + "]")
            << c.nDone << "/" << c.nTotal;
        EXPECT_EQ(strBar.substr(32),
                  " " + std::to_string(c.nDone) + "/" + std::to_string(c.nTotal));
    }
}

} // namespace
