// The sample dialog in a real terminal, driven as a person would: a private tmux server runs a
// shell, the test types the program's command line, reads the screen with capture-pane, types
// keys with send-keys, clicks through a tmux client attached inside a pseudo-terminal of the
// test's own, and checks what the program reports and that the shell gets a sane terminal back.

#include "support/TempHome.h"
#include "support/TmuxSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{

constexpr int COLS = 100;
constexpr int ROWS = 30;

class TmuxSampleDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        if (CTmuxSession::FindTmux().empty())
            GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(m_tmux.Start(m_home.Root(), COLS, ROWS)) << m_tmux.Screen();
        m_strResult = m_home.Root() + "/result.txt";
    }

    int Tmux(std::vector<std::string> args, std::string* pOut = nullptr)
    {
        return m_tmux.Tmux(std::move(args), pOut);
    }
    std::string Screen() { return m_tmux.Screen(); }
    std::string Format(const std::string& strFormat) { return m_tmux.Format(strFormat); }
    void Type(const std::string& strText) { m_tmux.Type(strText); }
    void Press(const std::string& strKey) { m_tmux.Press(strKey); }
    std::vector<std::string> Lines(bool bEscapes = false) { return m_tmux.Lines(bEscapes); }
    bool WaitForScreen(const std::string& strText) { return m_tmux.WaitForScreen(strText); }
    pid_t ProgramPid() { return m_tmux.ProgramPid(); }
    void ExpectTerminalGivenBack() { m_tmux.ExpectTerminalGivenBack(m_home.Root()); }

    // Types a test program's command line in the shell and runs it.
    void StartProgram(const std::string& strName, const std::string& strArgs = "")
    {
        std::string strCommand = BuildDir() + "/tests/bin/" + strName;
        if (!strArgs.empty())
            strCommand += " " + strArgs;
        Type(strCommand);
        Press("Enter");
    }

    void StartDialog(const std::string& strOptions = "")
    {
        StartProgram("sampledialog", m_strResult + (strOptions.empty() ? "" : " " + strOptions));
    }

    std::string WaitForResult()
    {
        std::string str;
        WaitUntil(
            [&]
            {
                str = ReadFileBytes(m_strResult);
                return !str.empty() && str.back() == '\n';
            });
        return str;
    }

    CTempHome m_home;
    CTmuxSession m_tmux;
    std::string m_strResult;
};

TEST_F(TmuxSampleDialog, KeysFillTheDialogAndEnterAcceptsIt)
{
    StartDialog();
    ASSERT_TRUE(WaitForScreen("Remember me")) << Screen();
    EXPECT_EQ(Format("#{alternate_on}"), "1");

    // The focus starts in the edit; the text holds a two-byte and a double-width character.
    Type("hé字");
    ASSERT_TRUE(WaitForScreen("hé字")) << Screen();
    Press("Tab");
    Press("Space");
    Press("Enter"); // on the check box: the default button answers
    EXPECT_EQ(WaitForResult(), "result=1 text=hé字 checked=1\n");
    ExpectTerminalGivenBack();
}

TEST_F(TmuxSampleDialog, MouseClicksReachTheDialog)
{
    StartDialog();
    ASSERT_TRUE(WaitForScreen("Remember me")) << Screen();
    CAttachedClient client(m_tmux);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitUntil([&] { return Format("#{session_attached}") == "1"; }));
    ASSERT_TRUE(WaitForScreen("Remember me")) << Screen();

    std::string strScreen = Screen();
    auto [xCheck, yCheck] = Locate(strScreen, "Remember me");
    auto [xOk, yOk] = Locate(strScreen, "OK");
    ASSERT_GE(xCheck, 0) << strScreen;
    ASSERT_GE(xOk, 0) << strScreen;
    client.Click(xCheck, yCheck);
    client.Click(xOk, yOk);
    EXPECT_EQ(WaitForResult(), "result=1 text= checked=1\n");
    ExpectTerminalGivenBack();
}

TEST_F(TmuxSampleDialog, TerminalIsGivenBackAfterSigterm)
{
    StartDialog();
    ASSERT_TRUE(WaitForScreen("Remember me")) << Screen();
    pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return ProgramPid() == 0; }));
    EXPECT_EQ(ReadFileBytes(m_strResult), "") << "the program was not ended by the signal";
    ExpectTerminalGivenBack();
}

TEST_F(TmuxSampleDialog, TooSmallTerminalSaysWhatItNeedsUntilResized)
{
    StartDialog("--min 120x40");
    ASSERT_TRUE(WaitForScreen("Terminal too small: need 120x40, have 100x30")) << Screen();
    EXPECT_EQ(Screen().find("Remember me"), std::string::npos);

    ASSERT_EQ(Tmux({"resize-window", "-t", "main", "-x", "130", "-y", "45"}), 0);
    ASSERT_TRUE(WaitForScreen("Remember me")) << Screen();
    EXPECT_EQ(Screen().find("Terminal too small"), std::string::npos) << Screen();
    Press("M-r"); // Alt+R: the check box's mnemonic
    Press("Escape");
    EXPECT_EQ(WaitForResult(), "result=2 text= checked=1\n");
    ExpectTerminalGivenBack();
}

// The display itself, without the window system: cells and their attributes, wide characters
// at the right edge, the caret, and the whole screen drawn again after a resize.
TEST_F(TmuxSampleDialog, ScreenIsDrawnCellByCell)
{
    StartProgram("screenshow");
    ASSERT_TRUE(WaitForScreen("reverse")) << Screen();
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "plain     bold      reverse   under     dim");
    EXPECT_EQ(lines[1], "é字x");
    EXPECT_EQ(lines[2], std::string(COLS - 4, ' ') + "end");
    EXPECT_EQ(lines[3], std::string(COLS - 2, ' ') + "字");
    std::string strStyled = Lines(true)[0];
    for (const char* psz : {"\033[1mbold", "\033[7mreverse", "\033[4munder", "\033[2mdim"})
        EXPECT_NE(strStyled.find(psz), std::string::npos)
            << "no " << psz + 1 << " in " << strStyled;
    // Attributes stay on their own cells: plain text before, none carried into the next word.
    EXPECT_EQ(strStyled.rfind("plain", 0), 0u) << strStyled;
    size_t nBoldEnd = strStyled.find("bold") + 4;
    EXPECT_NE(strStyled.substr(nBoldEnd, strStyled.find("reverse") - nBoldEnd).find("\033["),
              std::string::npos)
        << "bold runs on: " << strStyled;
    EXPECT_EQ(Format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 5,4");

    Type("h");
    ASSERT_TRUE(WaitUntil([&] { return Format("#{cursor_flag}") == "0"; }));

    ASSERT_EQ(Tmux({"resize-window", "-t", "main", "-x", "120", "-y", "35"}), 0);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::vector<std::string> now = Lines();
            return now.size() > 3 && now[3] == std::string(118, ' ') + "字";
        }))
        << Screen();
    EXPECT_EQ(Lines()[2], std::string(116, ' ') + "end");
    Type("q");
    ExpectTerminalGivenBack();
}

} // namespace
