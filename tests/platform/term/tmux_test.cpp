// The sample dialog in a real terminal, driven as a person would: a private tmux server runs a
// shell, the test types the program's command line, reads the screen with capture-pane, types
// keys with send-keys, clicks through a tmux client attached inside a pseudo-terminal of the
// test's own, and checks what the program reports and that the shell gets a sane terminal back.

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto WAIT_LIMIT = std::chrono::seconds(10);
constexpr int COLS = 100;
constexpr int ROWS = 30;

std::string FindTool(const char* pszName)
{
    const char* pszPath = getenv("PATH");
    std::stringstream path(pszPath ? pszPath : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':'))
    {
        std::string candidate = dir + "/" + pszName;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs a program and returns its exit status; its standard output goes to *pOut.
int RunProgram(const std::vector<std::string>& args, std::string* pOut = nullptr)
{
    int afd[2];
    if (pipe2(afd, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(afd[1], 1);
        int fdNull = open("/dev/null", O_RDWR);
        dup2(fdNull, 0);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(afd[1]);
    std::string strOut;
    char buf[4096];
    ssize_t n;
    while ((n = read(afd[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR))
    {
        if (n > 0)
            strOut.append(buf, size_t(n));
    }
    close(afd[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (pOut != nullptr)
        *pOut = strOut;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Polls until the condition holds; false after the wait limit. Each poll waits a little so as
// not to spin against tmux.
bool WaitUntil(const std::function<bool()>& fnDone)
{
    auto deadline = Clock::now() + WAIT_LIMIT;
    for (;;)
    {
        if (fnDone())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> Words(const std::string& str)
{
    std::vector<std::string> words;
    std::stringstream in(str);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool HasWord(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Where text first shows on the screen: column and row from 0, or (-1, -1). Columns count
// characters (the frames are drawn with multi-byte ones); what precedes the text is taken to be
// one column wide.
std::pair<int, int> Locate(const std::string& strScreen, const std::string& strText)
{
    std::stringstream in(strScreen);
    std::string line;
    for (int row = 0; std::getline(in, line); ++row)
    {
        size_t n = line.find(strText);
        if (n == std::string::npos)
            continue;
        int col = 0;
        for (size_t i = 0; i < n; ++i)
        {
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
                ++col;
        }
        return {col, row};
    }
    return {-1, -1};
}

// A tmux client attached to the session from a pseudo-terminal the test owns: what is written
// to its master is what a terminal would send it, mouse reports included.
class CAttachedClient
{
public:
    CAttachedClient(const std::string& strTmux, const std::string& strSocket)
    {
        winsize ws = {};
        ws.ws_col = COLS;
        ws.ws_row = ROWS;
        m_pid = forkpty(&m_fdMaster, nullptr, nullptr, &ws);
        if (m_pid == 0)
        {
            setenv("TERM", "xterm-256color", 1);
            execl(strTmux.c_str(), "tmux", "-L", strSocket.c_str(), "attach-session", "-t", "main",
                  (char*)nullptr);
            _exit(127);
        }
        if (m_pid > 0)
            m_reader = std::thread([this] { Drain(); });
    }

    ~CAttachedClient()
    {
        m_bStop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fdMaster >= 0)
            close(m_fdMaster);
    }

    bool Started() const { return m_pid > 0; }

    // A left click at a cell (from 0) as an xterm reports it in SGR form.
    void Click(int x, int y)
    {
        std::string strPos = std::to_string(x + 1) + ";" + std::to_string(y + 1);
        Write("\033[<0;" + strPos + "M");
        Write("\033[<0;" + strPos + "m");
    }

private:
    void Write(const std::string& bytes)
    {
        ssize_t n = write(m_fdMaster, bytes.data(), bytes.size());
        EXPECT_EQ(n, ssize_t(bytes.size()));
    }

    // The client draws the session on its terminal: someone has to read it.
    void Drain()
    {
        char buf[4096];
        while (!m_bStop)
        {
            pollfd pfd = {m_fdMaster, POLLIN, 0};
            if (poll(&pfd, 1, 20) > 0 && read(m_fdMaster, buf, sizeof(buf)) <= 0)
                return;
        }
    }

    pid_t m_pid = -1;
    int m_fdMaster = -1;
    std::atomic<bool> m_bStop = false;
    std::thread m_reader;
};

class TmuxSampleDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strTmux = FindTool("tmux");
        if (m_strTmux.empty())
            GTEST_SKIP() << "tmux is not installed";
        static std::atomic<int> s_nSession = 0;
        m_strSocket = "corvane-" + std::to_string(getpid()) + "-" + std::to_string(++s_nSession);
        // The server's socket lives in the test's own directory, and the shell it runs knows
        // nothing of the terminal the tests may run in.
        setenv("TMUX_TMPDIR", m_home.Root().c_str(), 1);
        unsetenv("TMUX");
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        ASSERT_EQ(
            Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", std::to_string(COLS),
                  "-y", std::to_string(ROWS), "exec env PS1='corvane$ ' sh"}),
            0);
        m_bServer = true;
        ASSERT_EQ(Tmux({"set-option", "-g", "status", "off"}), 0);
        ASSERT_EQ(Tmux({"set-option", "-g", "mouse", "on"}), 0);
        ASSERT_TRUE(WaitUntil([&] { return Screen().find("corvane$") != std::string::npos; }))
            << Screen();
        m_strResult = m_home.Root() + "/result.txt";
    }

    void TearDown() override
    {
        if (m_bServer)
            Tmux({"kill-server"});
    }

    int Tmux(std::vector<std::string> args, std::string* pOut = nullptr)
    {
        args.insert(args.begin(), {m_strTmux, "-L", m_strSocket});
        return RunProgram(args, pOut);
    }

    std::string Screen()
    {
        std::string str;
        Tmux({"capture-pane", "-p", "-t", "main"}, &str);
        return str;
    }

    std::string Format(const std::string& strFormat)
    {
        std::string str;
        Tmux({"display-message", "-p", "-t", "main", strFormat}, &str);
        while (!str.empty() && str.back() == '\n')
            str.pop_back();
        return str;
    }

    void Type(const std::string& strText) { Tmux({"send-keys", "-t", "main", "-l", strText}); }
    void Press(const std::string& strKey) { Tmux({"send-keys", "-t", "main", strKey}); }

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

    // The pane's lines, with the attributes as escape sequences when bEscapes.
    std::vector<std::string> Lines(bool bEscapes = false)
    {
        std::string str;
        if (bEscapes)
            Tmux({"capture-pane", "-p", "-e", "-t", "main"}, &str);
        else
            str = Screen();
        std::vector<std::string> lines;
        std::stringstream in(str);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    bool WaitForScreen(const std::string& strText)
    {
        return WaitUntil([&] { return Screen().find(strText) != std::string::npos; });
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

    // The program that the pane's shell runs, or 0.
    pid_t ProgramPid()
    {
        std::string strShell = Format("#{pane_pid}");
        std::string strChildren =
            ReadFileBytes("/proc/" + strShell + "/task/" + strShell + "/children");
        return pid_t(atoi(strChildren.c_str()));
    }

    // After the program has gone: the shell's prompt takes a command, and the terminal is
    // back in the mode a shell expects, on the normal screen with a visible cursor.
    void ExpectTerminalGivenBack()
    {
        ASSERT_TRUE(WaitUntil([&] { return ProgramPid() == 0; })) << "the program did not end";
        std::string strStty = m_home.Root() + "/stty.txt";
        Type("stty -a > " + strStty + "; echo stty-done");
        Press("Enter");
        // The command's output, not the command line that echoes it.
        auto fnDone = [&]
        {
            for (const std::string& line : Lines())
            {
                if (line.find("stty-done") != std::string::npos &&
                    line.find("echo") == std::string::npos)
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(WaitUntil(fnDone)) << Screen();
        std::vector<std::string> words = Words(ReadFileBytes(strStty));
        for (const char* pszFlag : {"icanon", "echo", "isig", "icrnl", "ixon"})
            EXPECT_TRUE(HasWord(words, pszFlag)) << pszFlag << " is off";
        EXPECT_EQ(Format("#{alternate_on} #{cursor_flag}"), "0 1")
            << "the alternate screen is still on or the cursor hidden";
    }

    CTempHome m_home;
    std::string m_strTmux;
    std::string m_strSocket;
    std::string m_strResult;
    bool m_bServer = false;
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
    CAttachedClient client(m_strTmux, m_strSocket);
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
