// The terminal display on a pseudo-terminal of the test's own: the bytes a terminal sends
// become input events, a resize and a hang-up reach the program, a request to stop ends the
// input, and the terminal is given back after a normal end and after a fatal signal.

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto WAIT_LIMIT = std::chrono::seconds(10);
constexpr int REPORT_FD = 3;

// tests/bin/termevents on the slave side of a pseudo-terminal; its report lines come back
// through a pipe, all it draws is collected from the master side.
class CPtyProgram
{
public:
    CPtyProgram(const std::string& strTerm, const std::string& strMode = "", int cols = 80,
                int rows = 24)
    {
        int afd[2];
        if (pipe2(afd, O_CLOEXEC) != 0)
            return;
        winsize ws = {};
        ws.ws_col = (unsigned short)cols;
        ws.ws_row = (unsigned short)rows;
        std::string strProgram = BuildDir() + "/tests/bin/termevents";
        m_pid = forkpty(&m_fdMaster, nullptr, nullptr, &ws);
        if (m_pid == 0)
        {
            dup2(afd[1], REPORT_FD); // dup2 clears close-on-exec on the copy
            rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            setenv("TERM", strTerm.c_str(), 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            std::string strFd = std::to_string(REPORT_FD);
            if (strMode.empty())
                execl(strProgram.c_str(), "termevents", strFd.c_str(), (char*)nullptr);
            else
                execl(strProgram.c_str(), "termevents", strFd.c_str(), strMode.c_str(),
                      (char*)nullptr);
            _exit(127);
        }
        close(afd[1]);
        m_fdReport = afd[0];
        if (m_pid > 0)
            fcntl(m_fdMaster, F_SETFD, FD_CLOEXEC);
    }

    ~CPtyProgram()
    {
        if (m_pid > 0 && !m_bExited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        CloseMaster();
        if (m_fdReport >= 0)
            close(m_fdReport);
    }

    bool Started() const { return m_pid > 0 && m_fdReport >= 0; }
    pid_t Pid() const { return m_pid; }

    // The next report line; empty when none came in time.
    std::string NextLine()
    {
        auto deadline = Clock::now() + WAIT_LIMIT;
        for (;;)
        {
            size_t nEnd = m_strReport.find('\n');
            if (nEnd != std::string::npos)
            {
                std::string line = m_strReport.substr(0, nEnd);
                m_strReport.erase(0, nEnd + 1);
                return line;
            }
            if (Clock::now() >= deadline || !Pump(deadline))
                return {};
        }
    }

    void Send(const std::string& bytes)
    {
        ssize_t n = write(m_fdMaster, bytes.data(), bytes.size());
        EXPECT_EQ(n, ssize_t(bytes.size()));
    }

    void Resize(int cols, int rows)
    {
        winsize ws = {};
        ws.ws_col = (unsigned short)cols;
        ws.ws_row = (unsigned short)rows;
        ioctl(m_fdMaster, TIOCSWINSZ, &ws);
    }

    // The line discipline's settings, which both sides of the pair share.
    termios Settings() const
    {
        termios t = {};
        tcgetattr(m_fdMaster, &t);
        return t;
    }

    // What the program has written to its terminal so far.
    const std::string& Output() const { return m_strOutput; }

    void CloseMaster()
    {
        if (m_fdMaster >= 0)
            close(m_fdMaster);
        m_fdMaster = -1;
    }

    // Waits for the program to end, reading its terminal meanwhile. False if it did not.
    bool WaitExit(int& nStatus)
    {
        auto deadline = Clock::now() + WAIT_LIMIT;
        while (Clock::now() < deadline)
        {
            pid_t r = waitpid(m_pid, &nStatus, WNOHANG);
            if (r == m_pid)
            {
                m_bExited = true;
                Drain();
                return true;
            }
            Pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
        }
        return false;
    }

private:
    // Reads whatever arrives on the report pipe or the terminal until the deadline; false
    // when neither has anything more to give.
    bool Pump(Clock::time_point deadline)
    {
        pollfd afd[2] = {{m_fdReport, POLLIN, 0}, {m_fdMaster, POLLIN, 0}};
        int nfds = m_fdMaster >= 0 ? 2 : 1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int r = poll(afd, nfds, int(std::max<long long>(0, left.count())));
        if (r < 0)
            return errno == EINTR;
        if (r == 0)
            return true;
        char buf[4096];
        bool bAlive = false;
        if (afd[0].revents & (POLLIN | POLLHUP))
        {
            ssize_t n = read(m_fdReport, buf, sizeof(buf));
            if (n > 0)
            {
                m_strReport.append(buf, size_t(n));
                bAlive = true;
            }
        }
        else
            bAlive = true;
        if (nfds == 2 && (afd[1].revents & POLLIN))
        {
            ssize_t n = read(m_fdMaster, buf, sizeof(buf));
            if (n > 0)
                m_strOutput.append(buf, size_t(n));
        }
        return bAlive;
    }

    void Drain()
    {
        if (m_fdMaster < 0)
            return;
        char buf[4096];
        pollfd pfd = {m_fdMaster, POLLIN, 0};
        while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN))
        {
            ssize_t n = read(m_fdMaster, buf, sizeof(buf));
            if (n <= 0)
                break;
            m_strOutput.append(buf, size_t(n));
        }
    }

    pid_t m_pid = -1;
    int m_fdMaster = -1;
    int m_fdReport = -1;
    bool m_bExited = false;
    std::string m_strReport;
    std::string m_strOutput;
};

bool IsCooked(const termios& t)
{
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_iflag & ICRNL);
}

// The bytes of one key press or mouse report and the event they must give; an empty event
// means nothing is reported (the next row's event must come first).
struct KeyCase
{
    const char* pszBytes;
    const char* pszEvent;
};

const KeyCase KEY_CASES[] = {
    {"\t", "Key 0x09"},
    {"\033[Z", "Key 0x09 +shift"},
    {"\r", "Key 0x0D"},
    {"\n", "Key 0x0D +ctrl"}, // Ctrl+J stands for Ctrl+Enter
    {"\033[13;5u", "Key 0x0D +ctrl"},
    {"\033[27;5;13~", "Key 0x0D +ctrl"},
    {"\x7f", "Key 0x08"},
    {"\b", "Key 0x08"},
    {"\033", "Key 0x1B"}, // alone: after the delay
    {"a", "Char U+0061"}, // and the key after it is no Alt key
    {" ", "Char U+0020"},
    {"\033a", "Char U+0061 +alt"},
    {"\033X", "Char U+0058 +alt"},
    {"\0337", "Char U+0037 +alt"},
    {"\033[97;3u", "Char U+0061 +alt"},
    {"\033[97;5u", "Key 0x41 +ctrl"},
    {"\033\t", "Key 0x09 +alt"},
    {"\x01", "Key 0x41 +ctrl"},
    {"\x03", "Key 0x1B"},       // raw: Ctrl+C is no interrupt but Escape
    {"\x13", "Key 0x53 +ctrl"}, // raw: no flow control
    // Ctrl+Z suspends; this process group has no shell to stop it for (it is orphaned), so it
    // goes on at once and has everything drawn again.
    {"\x1a", "Resize 80x24"},
    {"\xc3\xa9", "Char U+00E9"},
    {"\xe5\xad\x97", "Char U+5B57"},
    {"\033[A", "Key 0x26"},
    {"\033OA", "Key 0x26"},
    {"\033[B", "Key 0x28"},
    {"\033OC", "Key 0x27"},
    {"\033[D", "Key 0x25"},
    {"\033[1;5C", "Key 0x27 +ctrl"},
    {"\033[1;2A", "Key 0x26 +shift"},
    {"\033[1;3D", "Key 0x25 +alt"},
    {"\033[H", "Key 0x24"},
    {"\033OH", "Key 0x24"},
    {"\033[1~", "Key 0x24"},
    {"\033[7~", "Key 0x24"},
    {"\033[F", "Key 0x23"},
    {"\033OF", "Key 0x23"},
    {"\033[4~", "Key 0x23"},
    {"\033[8~", "Key 0x23"},
    {"\033[5~", "Key 0x21"},
    {"\033[6~", "Key 0x22"},
    {"\033[2~", "Key 0x2D"},
    {"\033[3~", "Key 0x2E"},
    {"\033[3;5~", "Key 0x2E +ctrl"},
    {"\033OP", "Key 0x70"},
    {"\033OS", "Key 0x73"},
    {"\033[15~", "Key 0x74"},
    {"\033[24~", "Key 0x7B"},
    {"\033Ok", "Char U+002B"}, // keypad +
    {"\033Om", "Char U+002D"}, // keypad -
    {"\033[<0;5;3M", "MouseDown 4,2 b0"},
    {"\033[<32;6;3M", "MouseMove 5,2 b0"},
    {"\033[<0;6;3m", "MouseUp 5,2 b0"},
    {"\033[<2;1;1M", "MouseDown 0,0 b2"},
    {"\033[<18;120;40M", "MouseDown 119,39 b2 +ctrl"},
    {"\033[<64;5;3M", "MouseWheel 4,2 +1"},
    {"\033[<81;7;4M", "MouseWheel 6,3 -1 +ctrl"},
    {"\033[<66;5;3M", ""}, // the wheel turned sideways
    {"\033[99x", ""},      // a sequence nobody knows
    {"b", "Char U+0062"},
};

class TerminalKeys : public testing::TestWithParam<const char*>
{
};

// Every terminal description gives the same events: the ones that know a sequence through
// curses, the others through our own decoding.
TEST_P(TerminalKeys, BytesBecomeEvents)
{
    CPtyProgram program(GetParam());
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    for (const KeyCase& c : KEY_CASES)
    {
        program.Send(std::string(c.pszBytes, strlen(c.pszBytes)));
        if (*c.pszEvent == '\0')
            continue;
        std::string strBytes;
        for (const char* p = c.pszBytes; *p; ++p)
        {
            char sz[8];
            snprintf(sz, sizeof(sz), isprint((unsigned char)*p) ? "%c" : "\\x%02x",
                     (unsigned char)*p);
            strBytes += sz;
        }
        EXPECT_EQ(program.NextLine(), c.pszEvent) << "bytes " << strBytes;
    }
}

// NUL is a string's end above, so Ctrl+Space is sent on its own.
TEST_P(TerminalKeys, CtrlSpaceIsAKey)
{
    CPtyProgram program(GetParam());
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    program.Send(std::string(1, '\0'));
    EXPECT_EQ(program.NextLine(), "Key 0x20 +ctrl");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, TerminalKeys,
                         testing::Values("xterm-256color", "screen", "tmux-256color", "vt100"),
                         [](const testing::TestParamInfo<const char*>& info)
                         {
                             std::string str = info.param;
                             for (char& c : str)
                                 c = isalnum((unsigned char)c) ? c : '_';
                             return str;
                         });

// A terminal we have no description of, and one that cannot move the cursor, are refused at
// once and left as they were.
TEST(TerminalDisplay, UnusableTerminalIsRefusedAndLeftAlone)
{
    const struct
    {
        const char* pszTerm;
        const char* pszLine;
    } cases[] = {
        {"no-such-terminal",
         "error TERM=no-such-terminal is a terminal type this system does not know"},
        {"dumb", "error TERM=dumb names a terminal that cannot move the cursor"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszTerm);
        CPtyProgram program(c.pszTerm);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.NextLine(), c.pszLine);
        int nStatus = 0;
        ASSERT_TRUE(program.WaitExit(nStatus));
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 2) << "status " << nStatus;
        EXPECT_TRUE(IsCooked(program.Settings()));
        EXPECT_EQ(program.Output(), "");
    }
}

TEST(TerminalDisplay, ResizeIsReportedWithTheNewSize)
{
    CPtyProgram program("xterm-256color", "", 80, 24);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    program.Resize(100, 30);
    EXPECT_EQ(program.NextLine(), "Resize 100x30");
    program.Resize(60, 20);
    EXPECT_EQ(program.NextLine(), "Resize 60x20");
    // Keys still flow after the resizes.
    program.Send("z");
    EXPECT_EQ(program.NextLine(), "Char U+007A");
}

TEST(TerminalDisplay, HangUpEndsTheEvents)
{
    CPtyProgram program("xterm-256color", "nohup");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    program.CloseMaster();
    EXPECT_EQ(program.NextLine(), "end");
    EXPECT_EQ(program.NextLine(), "closed");
    int nStatus = 0;
    ASSERT_TRUE(program.WaitExit(nStatus));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
}

TEST(TerminalDisplay, ClosingGivesTheTerminalBack)
{
    CPtyProgram program("xterm-256color");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    EXPECT_FALSE(IsCooked(program.Settings()));
    size_t nBefore = program.Output().size();
    program.Send("\x11"); // Ctrl+Q: the program closes its display
    EXPECT_EQ(program.NextLine(), "closed");
    int nStatus = 0;
    ASSERT_TRUE(program.WaitExit(nStatus));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
    EXPECT_TRUE(IsCooked(program.Settings()));
    std::string strAfter = program.Output().substr(nBefore);
    EXPECT_NE(strAfter.find("\033[?1006l"), std::string::npos) << "mouse reports left on";
    EXPECT_NE(strAfter.find("\033[?1049l"), std::string::npos) << "alternate screen not left";
    EXPECT_NE(strAfter.find("\033[?25h"), std::string::npos) << "cursor left hidden";
}

// How a signal must leave the program.
enum class SignalEnd
{
    EndsInput,      // the display reports the end of its events; the program closes it, exit 0
    KillsProgram,   // the signal itself ends the program
    ProgramHandler, // the program's own handler runs (it exits with 3)
};

struct SignalCase
{
    const char* pszName;
    int nSignal;
    const char* pszMode;
    // Sent once the first has ended the input, while the display is still open; in the mode
    // "linger" the program then closes its display on SIGUSR1.
    int nSecond;
    SignalEnd eEnd;
};

void PrintTo(const SignalCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

std::string EndLine(int nSignal)
{
    return std::string("end SIG") + sigabbrev_np(nSignal);
}

class TerminalSignals : public testing::TestWithParam<SignalCase>
{
};

TEST_P(TerminalSignals, SignalGivesTheTerminalBack)
{
    const SignalCase& c = GetParam();
    CPtyProgram program("xterm-256color", c.pszMode);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    // Mouse reports are on once the display is: they must be switched off again.
    program.Send("\033[<0;1;1M");
    ASSERT_EQ(program.NextLine(), "MouseDown 0,0 b0");
    ASSERT_FALSE(IsCooked(program.Settings()));
    size_t nBefore = program.Output().size();

    kill(program.Pid(), c.nSignal);
    if (c.nSecond != 0)
    {
        ASSERT_EQ(program.NextLine(), EndLine(c.nSignal));
        kill(program.Pid(), c.nSecond);
        kill(program.Pid(), SIGUSR1);
    }
    int nStatus = 0;
    ASSERT_TRUE(program.WaitExit(nStatus));
    switch (c.eEnd)
    {
    case SignalEnd::EndsInput:
        if (c.nSecond == 0)
        {
            EXPECT_EQ(program.NextLine(), EndLine(c.nSignal));
        }
        EXPECT_EQ(program.NextLine(), "closed");
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
        break;
    case SignalEnd::KillsProgram:
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "status " << nStatus;
        EXPECT_EQ(WTERMSIG(nStatus), c.nSecond != 0 ? c.nSecond : c.nSignal);
        break;
    case SignalEnd::ProgramHandler:
        ASSERT_TRUE(WIFEXITED(nStatus)) << "status " << nStatus;
        EXPECT_EQ(WEXITSTATUS(nStatus), 3);
        EXPECT_EQ(program.NextLine(), "app-handler");
        break;
    }
    EXPECT_TRUE(IsCooked(program.Settings()));
    std::string strAfter = program.Output().substr(nBefore);
    EXPECT_NE(strAfter.find("\033[?1006l"), std::string::npos) << "mouse reports left on";
    EXPECT_NE(strAfter.find("\033[?1049l"), std::string::npos) << "alternate screen not left";
    EXPECT_NE(strAfter.find("\033[?25h"), std::string::npos) << "cursor left hidden";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalSignals,
    testing::Values(
        SignalCase{"Term", SIGTERM, "", 0, SignalEnd::EndsInput},
        SignalCase{"HangUp", SIGHUP, "", 0, SignalEnd::EndsInput},
        SignalCase{"Quit", SIGQUIT, "", 0, SignalEnd::KillsProgram},
        SignalCase{"Abort", SIGABRT, "", 0, SignalEnd::KillsProgram},
        SignalCase{"TermWithTheProgramsHandler", SIGTERM, "chain", 0, SignalEnd::ProgramHandler},
        // A program that does not get out after the end of its input still can be ended.
        SignalCase{"TermTwice", SIGTERM, "linger", SIGTERM, SignalEnd::KillsProgram},
        SignalCase{"HangUpThenTerm", SIGHUP, "linger", SIGTERM, SignalEnd::KillsProgram},
        // A hang-up told twice is still the one hang-up.
        SignalCase{"HangUpTwice", SIGHUP, "linger", SIGHUP, SignalEnd::EndsInput},
        SignalCase{"TermThenHangUp", SIGTERM, "linger", SIGHUP, SignalEnd::EndsInput},
        SignalCase{"TermThenInterrupt", SIGTERM, "linger", SIGINT, SignalEnd::KillsProgram}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.pszName); });

// An interrupt from outside is the Escape key, as Ctrl+C is; the program goes on.
TEST(TerminalDisplay, InterruptIsEscape)
{
    CPtyProgram program("xterm-256color");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    for (int i = 0; i < 2; ++i)
    {
        kill(program.Pid(), SIGINT);
        EXPECT_EQ(program.NextLine(), "Key 0x1B");
    }
    program.Send("z");
    EXPECT_EQ(program.NextLine(), "Char U+007A");
    program.Send("\x11");
    EXPECT_EQ(program.NextLine(), "closed");
    int nStatus = 0;
    ASSERT_TRUE(program.WaitExit(nStatus));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
    EXPECT_TRUE(IsCooked(program.Settings()));
}

// The terminal going away (its hang-up signal, then the end of its input) ends the events; the
// program is not killed and finishes its work.
TEST(TerminalDisplay, TerminalGoneEndsTheEvents)
{
    CPtyProgram program("xterm-256color");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.NextLine(), "ready 80x24");
    program.CloseMaster();
    // Whichever of the two comes first, it is the hang-up.
    EXPECT_EQ(program.NextLine(), "end SIGHUP");
    EXPECT_EQ(program.NextLine(), "closed");
    int nStatus = 0;
    ASSERT_TRUE(program.WaitExit(nStatus));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
}

} // namespace
