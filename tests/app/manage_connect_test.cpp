// corvane-host manage to the end, in a real terminal as a person would use it, against a real
// FTP server on 127.0.0.1: Connect in the manager, then the host logs in and lists the server's
// files once the terminal is back (or runs --exec); leaving connects nothing; a request to stop
// or a terminal that goes away keeps what was applied.
#include "support/ArchiveBytes.h"
#include "support/FtpServer.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"
#include "support/TmuxSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr const char kUser[] = "alice";
// Blanks, quotes and a dollar: it must reach the server and the command exactly as stored.
constexpr const char kPassword[] = "Open Sesame'$1";

// Gone, or a zombie nobody has reaped yet: either way it does nothing more.
bool ProcessEnded(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    const std::string strStat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t nParen = strStat.rfind(')');
    return nParen == std::string::npos || strStat.substr(nParen + 2, 1) == "Z";
}

class ManageConnect : public testing::Test
{
protected:
    void SetUp() override
    {
        if (CTmuxSession::FindTmux().empty())
            GTEST_SKIP() << "tmux is not installed";
        WriteStations();
        m_strOut = m_home.Root() + "/out.txt";
        m_strErr = m_home.Root() + "/err.txt";
        ASSERT_TRUE(m_tmux.Start(m_home.Root(), 80, 28)) << m_tmux.Screen();
    }

    int Port() const { return m_server.Port(); }

    // Three stations in this order, Home the current one; passwords in the clear, as an older
    // file holds them.
    void WriteStations()
    {
        CArchiveBytes bytes;
        bytes.Str("Home").Count(3);
        bytes.Str("Home").NewClass().Record("Home", "127.0.0.1", Port(), kUser, kPassword);
        bytes.Str("Public").ClassRef().Record("Public", "127.0.0.1", Port(), kUser, kPassword, "",
                                              1);
        bytes.Str("Wrong").ClassRef().Record("Wrong", "127.0.0.1", Port(), kUser,
                                             "Not-The-Password");
        ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), bytes.Get()));
    }

    // Runs the manager in the pane with its output in files and its status shown after it.
    void StartManager(const std::string& strOptions = "")
    {
        m_tmux.Type(HostPath() + " manage" + strOptions + " > " + m_strOut + " 2> " + m_strErr +
                    "; echo manage-exit=$?");
        m_tmux.Press("Enter");
        ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();
    }

    // The text of the row that holds strLabel, from the label on.
    std::string RowFrom(const std::string& strLabel) const
    {
        for (const std::string& line : m_tmux.Lines())
            if (size_t n = line.find(strLabel); n != std::string::npos)
                return line.substr(n);
        return "";
    }

    // Moves down the tree (which has the focus at the start) to the station.
    void Select(int nDown, const std::string& strName)
    {
        for (int i = 0; i < nDown; ++i)
            m_tmux.Press("Down");
        ASSERT_TRUE(WaitUntil(
            [&] { return RowFrom("Site Name:").find("[" + strName + " ") != std::string::npos; }))
            << m_tmux.Screen();
    }

    // The manager's status as its shell printed it; -1 when it did not end. The command line
    // itself may wrap to a row that starts with "manage-exit=$?".
    int WaitForExit() const
    {
        constexpr std::string_view kPrefix = "manage-exit=";
        int nExit = -1;
        WaitUntil(
            [&]
            {
                for (const std::string& line : m_tmux.Lines())
                {
                    if (line.starts_with(kPrefix) && line.size() > kPrefix.size() &&
                        isdigit(static_cast<unsigned char>(line[kPrefix.size()])))
                    {
                        nExit = atoi(line.c_str() + kPrefix.size());
                        return true;
                    }
                }
                return false;
            });
        return nExit;
    }

    std::string Address(const std::string& strName) const
    {
        const RunResult r = RunHost({"show", strName});
        return r.nExit == 0 ? r.strOut.substr(0, r.strOut.find('\n')) : r.strErr;
    }

    CTempHome m_home;
    CFtpServer m_server{m_home.Root() + "/ftp",
                        kUser,
                        kPassword,
                        {"alpha.txt", "beta.txt"},
                        {"welcome.txt", "readme.txt"}};
    CTmuxSession m_tmux;
    std::string m_strOut;
    std::string m_strErr;
};

TEST_F(ManageConnect, ConnectLogsInAndListsTheServersFiles)
{
    struct Case
    {
        const char* pszName;
        int nDown;
        const char* pszOptions;
        int nExit;
        std::vector<std::string> arrFiles;
        std::string strErr;
    };
    const std::string strPort = std::to_string(Port());
    // The server offers no TLS: a password that goes in clear text is told of.
    auto warning = [](const std::string& strName)
    {
        return "corvane-host: warning: the password of " + strName +
               " goes to the server in clear text, as it offers no TLS (--tls require refuses "
               "such a server)\n";
    };
    const Case cases[] = {
        {"Home",
         0,
         "",
         0,
         {"alpha.txt", "beta.txt"},
         warning("Home") + "connected to Home (ftp://alice@127.0.0.1:" + strPort + "/)\n"},
        {"Home",
         0,
         " --tls require",
         1,
         {},
         "corvane-host: cannot connect to Home: the server offers no TLS and --tls require was "
         "given; nothing was sent\n"},
        // The stored account stays unused: an anonymous station logs in as anonymous.
        {"Public",
         1,
         " --timeout 5",
         0,
         {"readme.txt", "welcome.txt"},
         "connected to Public (ftp://anonymous@127.0.0.1:" + strPort + "/)\n"},
        {"Wrong",
         2,
         "",
         1,
         {},
         warning("Wrong") +
             "corvane-host: cannot connect to Wrong: login denied for user 'alice'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        StartManager(c.pszOptions);
        Select(c.nDown, c.pszName);
        EXPECT_EQ(m_tmux.Screen().find(kPassword), std::string::npos) << m_tmux.Screen();
        m_tmux.Press("M-n"); // Connect
        ASSERT_EQ(WaitForExit(), c.nExit) << m_tmux.Screen();
        EXPECT_EQ(SortedLines(ReadFileBytes(m_strOut)), c.arrFiles);
        EXPECT_EQ(ReadFileBytes(m_strErr), c.strErr);
        m_tmux.ExpectTerminalGivenBack(m_home.Root());
        EXPECT_EQ(m_tmux.Screen().find(kPassword), std::string::npos) << m_tmux.Screen();
        m_tmux.Type("clear");
        m_tmux.Press("Enter");
    }
}

// The station reaches the command through its environment only; the command runs once the
// terminal is back, and its status is the host's.
TEST_F(ManageConnect, ExecRunsTheCommandWithTheStation)
{
    // The station's five and no other CORVANE_ variable; then whether the terminal is
    // back in the mode a shell expects (no line of "-icanon" found: 0).
    StartManager(" --exec 'env | grep -E \"^CORVANE_[A-Z]+=\" | sort; "
                 "stty -a < /dev/tty | grep -c -w -e -icanon; exit 7'");
    m_tmux.Press("M-n");
    ASSERT_EQ(WaitForExit(), 7) << m_tmux.Screen();
    const std::string strPort = std::to_string(Port());
    EXPECT_EQ(ReadFileBytes(m_strOut), "CORVANE_ADDRESS=127.0.0.1\n"
                                       "CORVANE_PASSWORD=" +
                                           std::string(kPassword) +
                                           "\n"
                                           "CORVANE_PORT=" +
                                           strPort +
                                           "\n"
                                           "CORVANE_STATION=Home\n"
                                           "CORVANE_USER=alice\n"
                                           "0\n");
    EXPECT_EQ(ReadFileBytes(m_strErr), "");
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
}

// Leaving connects to nothing and prints nothing; Ctrl+C leaves as Escape does.
TEST_F(ManageConnect, LeavingConnectsNothing)
{
    for (const char* pszKey : {"Escape", "C-c"})
    {
        SCOPED_TRACE(pszKey);
        StartManager(" --exec 'echo ran'");
        m_tmux.Press(pszKey);
        EXPECT_EQ(WaitForExit(), 0) << m_tmux.Screen();
        EXPECT_EQ(ReadFileBytes(m_strOut), "");
        EXPECT_EQ(ReadFileBytes(m_strErr), "");
        m_tmux.ExpectTerminalGivenBack(m_home.Root());
        m_tmux.Type("clear");
        m_tmux.Press("Enter");
    }
}

// Applied, then more typed and not applied, then the manager is stopped from outside or its
// terminal goes away: what was applied is in the file, what was pending is not, and a stop
// request ends the host by that signal with the terminal given back.
TEST_F(ManageConnect, StoppedOrHungUpKeepsWhatWasApplied)
{
    enum class How
    {
        Sigterm,
        PaneKilled,
    };
    for (const How how : {How::Sigterm, How::PaneKilled})
    {
        SCOPED_TRACE(how == How::Sigterm ? "SIGTERM" : "pane killed");
        WriteStations();
        StartManager();
        // The address: past Add, Delete and the site name.
        for (int i = 0; i < 4; ++i)
            m_tmux.Press("Tab");
        m_tmux.Press("End");
        m_tmux.Type(".1");
        m_tmux.Press("M-p"); // Apply
        // Back in the address with the mouse, typing what is never applied.
        CAttachedClient client(m_tmux);
        ASSERT_TRUE(client.Started());
        ASSERT_TRUE(WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; }));
        const auto [x, y] = Locate(m_tmux.Screen(), "127.0.0.1.1");
        ASSERT_GE(x, 0) << m_tmux.Screen();
        client.Click(x, y);
        m_tmux.Press("End");
        m_tmux.Type("9");
        ASSERT_TRUE(m_tmux.WaitForScreen("127.0.0.1.19")) << m_tmux.Screen();

        const pid_t pid = m_tmux.ProgramPid();
        ASSERT_GT(pid, 0);
        if (how == How::Sigterm)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
            EXPECT_EQ(WaitForExit(), 128 + SIGTERM) << m_tmux.Screen();
            m_tmux.ExpectTerminalGivenBack(m_home.Root());
        }
        else
        {
            ASSERT_EQ(m_tmux.Tmux({"respawn-pane", "-k", "-t", "main"}), 0);
            EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }));
        }
        EXPECT_EQ(Address("Home"), "address: 127.0.0.1.1");
        EXPECT_EQ(ReadFileBytes(m_strOut), "");
        m_tmux.Type("clear");
        m_tmux.Press("Enter");
    }
}

TEST(ManageOptions, AreCheckedBeforeTheTerminalIsTaken)
{
    const CTempHome home;
    struct Case
    {
        std::vector<std::string> arrArgs;
        std::string strProblem;
    };
    const Case cases[] = {
        {{"manage", "--timeout", "0"},
         "the timeout must be a whole number of seconds from 1 to 86400"},
        {{"manage", "--exec", ""}, "--exec needs a command"},
        {{"manage", "--port", "21"}, "option '--port' does not go with manage"},
    };
    for (const Case& c : cases)
    {
        // No terminal at all: had it been taken, the message would be another.
        const RunResult r = RunHost(c.arrArgs);
        EXPECT_EQ(r.nExit, 2) << c.strProblem;
        EXPECT_EQ(r.strErr, "corvane-host: " + c.strProblem + "; see 'corvane-host help manage'\n");
        EXPECT_EQ(r.strOut, "");
    }
}

} // namespace
