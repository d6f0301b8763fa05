#include "support/TmuxSession.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto kWaitLimit = std::chrono::seconds(10);
// How long one tmux command may take: a guard against a hang, not a speed goal.
constexpr auto kCommandLimit = std::chrono::seconds(30);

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
int RunProgram(const std::vector<std::string>& args, std::string* pOut)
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
    // A tmux command that never comes back fails the test instead of holding up the suite.
    const auto deadline = Clock::now() + kCommandLimit;
    bool bTimedOut = false;
    for (;;)
    {
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd = {afd[0], POLLIN, 0};
        const int nReady = poll(&pfd, 1, static_cast<int>(std::max<long long>(nLeft, 0)));
        if (nReady == 0)
        {
            bTimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (nReady < 0 && errno == EINTR)
            continue;
        const ssize_t n = read(afd[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        strOut.append(buf, size_t(n));
    }
    close(afd[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (bTimedOut)
    {
        ADD_FAILURE() << args.back() << ": tmux gave no answer in time";
        return -1;
    }
    if (pOut != nullptr)
        *pOut = strOut;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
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

} // namespace

bool WaitUntil(const std::function<bool()>& fnDone)
{
    auto deadline = Clock::now() + kWaitLimit;
    for (;;)
    {
        if (fnDone())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Not to spin against tmux.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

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

std::string CTmuxSession::FindTmux()
{
    return FindTool("tmux");
}

CTmuxSession::~CTmuxSession()
{
    if (m_bServer)
        Tmux({"kill-server"});
}

bool CTmuxSession::Start(const std::string& strRoot, int nCols, int nRows)
{
    m_strTmux = FindTmux();
    if (m_strTmux.empty())
        return false;
    static std::atomic<int> s_nSession = 0;
    m_strSocket = "corvane-" + std::to_string(getpid()) + "-" + std::to_string(++s_nSession);
    m_nCols = nCols;
    m_nRows = nRows;
    // The server's socket lives in the test's own directory, and the shell it runs knows
    // nothing of the terminal the tests may run in.
    setenv("TMUX_TMPDIR", strRoot.c_str(), 1);
    unsetenv("TMUX");
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", std::to_string(nCols),
              "-y", std::to_string(nRows), "exec env PS1='corvane$ ' sh"}) != 0)
        return false;
    m_bServer = true;
    if (Tmux({"set-option", "-g", "status", "off"}) != 0 ||
        Tmux({"set-option", "-g", "mouse", "on"}) != 0)
        return false;
    return WaitForScreen("corvane$");
}

int CTmuxSession::Tmux(std::vector<std::string> args, std::string* pOut) const
{
    args.insert(args.begin(), {m_strTmux, "-L", m_strSocket});
    return RunProgram(args, pOut);
}

std::string CTmuxSession::Screen() const
{
    std::string str;
    Tmux({"capture-pane", "-p", "-t", "main"}, &str);
    return str;
}

std::vector<std::string> CTmuxSession::Lines(bool bEscapes) const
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

std::string CTmuxSession::Format(const std::string& strFormat) const
{
    std::string str;
    Tmux({"display-message", "-p", "-t", "main", strFormat}, &str);
    while (!str.empty() && str.back() == '\n')
        str.pop_back();
    return str;
}

void CTmuxSession::Type(const std::string& strText) const
{
    Tmux({"send-keys", "-t", "main", "-l", strText});
}

void CTmuxSession::Press(const std::string& strKey) const
{
    Tmux({"send-keys", "-t", "main", strKey});
}

bool CTmuxSession::WaitForScreen(const std::string& strText) const
{
    return WaitUntil([&] { return Screen().find(strText) != std::string::npos; });
}

pid_t CTmuxSession::ProgramPid() const
{
    std::string strShell = Format("#{pane_pid}");
    std::string strChildren =
        ReadFileBytes("/proc/" + strShell + "/task/" + strShell + "/children");
    return pid_t(atoi(strChildren.c_str()));
}

void CTmuxSession::ExpectTerminalGivenBack(const std::string& strScratchDir) const
{
    ASSERT_TRUE(WaitUntil([&] { return ProgramPid() == 0; })) << "the program did not end";
    std::string strStty = strScratchDir + "/stty.txt";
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
        EXPECT_NE(std::find(words.begin(), words.end(), pszFlag), words.end())
            << pszFlag << " is off";
    EXPECT_EQ(Format("#{alternate_on} #{cursor_flag}"), "0 1")
        << "the alternate screen is still on or the cursor hidden";
}

CAttachedClient::CAttachedClient(const CTmuxSession& session)
{
    winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(session.Cols());
    ws.ws_row = static_cast<unsigned short>(session.Rows());
    m_pid = forkpty(&m_fdMaster, nullptr, nullptr, &ws);
    if (m_pid == 0)
    {
        setenv("TERM", "xterm-256color", 1);
        execl(session.TmuxPath().c_str(), "tmux", "-L", session.Socket().c_str(), "attach-session",
              "-t", "main", (char*)nullptr);
        _exit(127);
    }
    if (m_pid > 0)
    {
        // The tmux commands the test runs later need not hold the client's terminal.
        fcntl(m_fdMaster, F_SETFD, FD_CLOEXEC);
        m_reader = std::thread([this] { Drain(); });
    }
}

CAttachedClient::~CAttachedClient()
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

void CAttachedClient::Click(int x, int y)
{
    std::string strPos = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    Write("\033[<0;" + strPos + "M");
    Write("\033[<0;" + strPos + "m");
}

void CAttachedClient::Wheel(int x, int y, bool bDown)
{
    Write(std::string("\033[<") + (bDown ? "65;" : "64;") + std::to_string(x + 1) + ";" +
          std::to_string(y + 1) + "M");
}

void CAttachedClient::Write(const std::string& bytes)
{
    ssize_t n = write(m_fdMaster, bytes.data(), bytes.size());
    EXPECT_EQ(n, ssize_t(bytes.size()));
}

void CAttachedClient::Drain()
{
    char buf[4096];
    while (!m_bStop)
    {
        pollfd pfd = {m_fdMaster, POLLIN, 0};
        if (poll(&pfd, 1, 20) > 0 && read(m_fdMaster, buf, sizeof(buf)) <= 0)
            return;
    }
}
