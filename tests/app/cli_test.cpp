// corvane-host's command line, run as a child process in a private home.
#include "support/ArchiveBytes.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include "CorvaneVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class HostCli : public ::testing::Test
{
protected:
    // Adds a station and insists that it worked.
    void Add(const std::vector<std::string>& args, const std::string& strPassword = "")
    {
        // The flag first: args may end the options with "--".
        std::vector<std::string> all = {"add", "--password-stdin"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = RunHost(all, strPassword + "\n");
        ASSERT_EQ(r.nExit, 0) << r.strErr;
    }
    std::string List()
    {
        const RunResult r = RunHost({"list"});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        return r.strOut;
    }

    CTempHome m_home;
};

TEST_F(HostCli, AddListShowDeleteRoundTrip)
{
    Add({"Home", "--ip", "10.0.0.1", "--port", "2121", "--user", "alice", "--memo", "m"}, "pw");
    // Options before the name, in both spellings; no password asked without a terminal.
    ASSERT_EQ(RunHost({"add", "--ip=files.example", "--user=bob", "Work"}).nExit, 0);
    Add({"--ip", "h", "--port=1", "--", "-dash"});
    Add({"Top", "--ip", "h", "--port", "65535"});

    EXPECT_EQ(List(), "Home\nWork\n-dash\nTop\n");

    struct Case
    {
        std::vector<std::string> args;
        std::string strOut;
    };
    const Case cases[] = {
        {{"show", "Home"}, "address: 10.0.0.1\nport: 2121\nuser: alice\nanonymous: no\nmemo: m\n"},
        {{"show", "Work"}, "address: files.example\nport: 21\nuser: bob\nanonymous: no\nmemo: \n"},
        {{"show", "--", "-dash"}, "address: h\nport: 1\nuser: \nanonymous: no\nmemo: \n"},
        {{"show", "Top"}, "address: h\nport: 65535\nuser: \nanonymous: no\nmemo: \n"},
        {{"show", "--password", "Work"},
         "address: files.example\nport: 21\nuser: bob\npassword: \nanonymous: no\nmemo: \n"},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost(c.args);
        EXPECT_EQ(r.nExit, 0) << c.args[1] << ": " << r.strErr;
        EXPECT_EQ(r.strOut, c.strOut) << c.args[1];
    }

    const RunResult deleted = RunHost({"delete", "Home"});
    EXPECT_EQ(deleted.nExit, 0) << deleted.strErr;
    EXPECT_EQ(List(), "Work\n-dash\nTop\n");
    EXPECT_EQ(RunHost({"show", "Home"}).nExit, 1);
}

TEST_F(HostCli, NamesAreMatchedExactlyAndMissingOnesRefused)
{
    Add({"Home", "--ip", "h"});
    for (const char* pszCommand : {"show", "delete"})
    {
        for (const char* pszName : {"nobody", "home", "Home "})
        {
            const RunResult r = RunHost({pszCommand, pszName});
            EXPECT_EQ(r.nExit, 1) << pszCommand << " " << pszName;
            EXPECT_EQ(r.strErr, std::string("corvane-host: no station named '") + pszName + "'\n");
            EXPECT_EQ(r.strOut, "");
        }
    }
    EXPECT_EQ(List(), "Home\n");
}

TEST_F(HostCli, RefusesANameTakenIgnoringCase)
{
    Add({"Home", "--ip", "h"});
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    for (const char* pszName : {"Home", "HOME", "hOmE"})
    {
        const RunResult r = RunHost({"add", pszName, "--ip", "other", "--password-stdin"}, "x\n");
        EXPECT_EQ(r.nExit, 1) << pszName;
        EXPECT_EQ(r.strErr, "corvane-host: a station named 'Home' already exists\n") << pszName;
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
}

TEST_F(HostCli, PasswordFromStandardInputIsStoredSealedAndShownOnlyOnRequest)
{
    struct Case
    {
        std::string strInput;
        std::string strPassword;
    };
    const Case cases[] = {
        {"Plain-Secret-1\n", "Plain-Secret-1"},
        {"Crlf-Secret-2\r\n", "Crlf-Secret-2"},
        {"NoEol-Secret-3", "NoEol-Secret-3"},
        {"First-Line-4\nSecond-Line\n", "First-Line-4"},
        {" Spaced Secret 5 \n", " Spaced Secret 5 "},
        {"", ""},
    };
    int nStation = 0;
    for (const Case& c : cases)
    {
        const std::string strName = "S" + std::to_string(nStation++);
        const RunResult added =
            RunHost({"add", strName, "--ip", "h", "--password-stdin"}, c.strInput);
        ASSERT_EQ(added.nExit, 0) << added.strErr;

        const RunResult plain = RunHost({"show", strName});
        EXPECT_EQ(plain.strOut, "address: h\nport: 21\nuser: \nanonymous: no\nmemo: \n")
            << c.strInput;
        const RunResult revealed = RunHost({"show", strName, "--password"});
        EXPECT_EQ(revealed.strOut, "address: h\nport: 21\nuser: \npassword: " + c.strPassword +
                                       "\nanonymous: no\nmemo: \n")
            << c.strInput;

        if (!c.strPassword.empty())
        {
            for (const std::string& strOutput :
                 {added.strOut, added.strErr, plain.strErr, ReadFileBytes(m_home.StationFile())})
                EXPECT_EQ(strOutput.find(c.strPassword), std::string::npos) << c.strInput;
        }
    }
}

TEST_F(HostCli, RefusesPasswordsAndFieldsTheModuleCannotGiveBackWhole)
{
    const std::string strLongest(256, 'a');
    Add({"Longest", "--ip", strLongest, "--user", strLongest}, strLongest);
    const RunResult shown = RunHost({"show", "Longest", "--password"});
    EXPECT_EQ(shown.strOut, "address: " + strLongest + "\nport: 21\nuser: " + strLongest +
                                "\npassword: " + strLongest + "\nanonymous: no\nmemo: \n");

    const std::string strTooLong(257, 'a');
    EXPECT_EQ(RunHost({"add", "A", "--ip", strTooLong}).nExit, 2);
    EXPECT_EQ(RunHost({"add", "B", "--ip", "h", "--user", strTooLong}).nExit, 2);
    EXPECT_EQ(RunHost({"add", "C", "--ip", "h", "--password-stdin"}, strTooLong + "\n").nExit, 1);
    EXPECT_EQ(
        RunHost({"add", "D", "--ip", "h", "--password-stdin"}, std::string("a\0b\n", 4)).nExit, 1);
    EXPECT_EQ(List(), "Longest\n");
}

TEST_F(HostCli, BadArgumentsAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"manage", "extra"},
        {"list", "extra"},
        {"show"},
        {"show", "a", "b"},
        {"delete"},
        {"add", "X"},
        {"add", "X", "--ip"},
        {"add", "X", "--ip", "h", "--port", ""},
        {"add", "X", "--ip", "h", "--port", "abc"},
        {"add", "X", "--ip", "h", "--port", "-1"},
        {"add", "X", "--ip", "h", "--port", "+21"},
        {"add", "X", "--ip", "h", "--port", "21 "},
        {"add", "X", "--ip", "h", "--port", "0x15"},
        {"add", "X", "--ip", "h", "--port", "65536"},
        {"add", "X", "--ip", "h", "--port", "0"},
        {"add", "X", "--ip", "h", "--port", "00"},
        {"add", "X", "--ip", "h", "--anonymous", "--user", "u"},
        {"add", "X", "--ip", "h", "--anonymous", "--password-stdin"},
        // The memo as the manager takes it: up to 256 bytes, lines and tabs but no escape.
        {"add", "X", "--ip", "h", "--memo", std::string(257, 'm')},
        {"add", "X", "--ip", "h", "--memo", "a\x1b[2Jb"},
        {"help", "add", "extra"},
        {"help", "bogus"},
        {"add", "X", "--ip", "h", "--port=99999999999999999999"},
        {"add", "X", "--ip", "h", "--ip", "g"},
        {"add", "X", "--ip", "h", "--password"},
        {"add", "X", "--ip", "h", "--password=Hunter2-Value"},
        {"add", "X", "--ip", "h", "--passwd=Hunter2-Value"},
        {"add", "X", "--ip", "h", "-pHunter2-Value"},
        {"show", "X", "--password-stdin"},
        {"list", "--ip", "h"},
        {"list", "--bogus"},
    };
    for (const std::vector<std::string>& args : cases)
    {
        std::string strArgs;
        for (const std::string& strArg : args)
            strArgs += "[" + strArg + "] ";
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 2) << strArgs;
        EXPECT_EQ(r.strOut, "") << strArgs;
        // One line: what is wrong, and where to read more.
        EXPECT_EQ(r.strErr.rfind("corvane-host: ", 0), 0u) << strArgs << r.strErr;
        EXPECT_EQ(std::count(r.strErr.begin(), r.strErr.end(), '\n'), 1) << strArgs << r.strErr;
        const std::string strHelp =
            args.empty() || args[0] == "bogus" || args[0] == "help" ? "--help" : "help " + args[0];
        EXPECT_TRUE(r.strErr.ends_with("; see 'corvane-host " + strHelp + "'\n"))
            << strArgs << r.strErr;
        // A value typed in the wrong place is never repeated back.
        EXPECT_EQ(r.strErr.find("Hunter2"), std::string::npos) << strArgs;
    }
    EXPECT_FALSE(fs::exists(m_home.StationFile()));

    // An option that does not exist is named, even where its value looks like one more NAME.
    const RunResult r = RunHost({"add", "X", "--ip", "h", "--password", "Hunter2-Value"});
    EXPECT_EQ(r.nExit, 2);
    EXPECT_NE(r.strErr.find("option '--password' does not go with add"), std::string::npos)
        << r.strErr;
    EXPECT_EQ(r.strErr.find("Hunter2"), std::string::npos) << r.strErr;
}

TEST_F(HostCli, HelpGoesToStandardOutput)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"add", "--help"}, {"--bogus", "--help"}})
    {
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 0) << args.back();
        EXPECT_EQ(r.strOut.rfind("Usage: corvane-host", 0), 0u) << args.back();
        EXPECT_EQ(r.strErr, "") << args.back();
    }
}

TEST_F(HostCli, EachCommandHasItsOwnHelp)
{
    const std::string strGeneral = RunHost({"--help"}).strOut;
    for (const char* pszCommand :
         {"manage", "list", "show", "add", "delete", "connect", "import", "export"})
    {
        const RunResult byWord = RunHost({"help", pszCommand});
        const RunResult byOption = RunHost({pszCommand, "--help"});
        EXPECT_EQ(byWord.nExit, 0) << pszCommand;
        EXPECT_EQ(byWord.strOut.rfind(std::string("Usage: corvane-host ") + pszCommand, 0), 0u)
            << byWord.strOut;
        EXPECT_EQ(byOption.strOut, byWord.strOut) << pszCommand;
        EXPECT_NE(byWord.strOut, strGeneral) << pszCommand;
        // The general help names it.
        EXPECT_NE(strGeneral.find(std::string("\n  ") + pszCommand), std::string::npos);
    }
    // A command's help lists its options, and only its own.
    const std::string strAdd = RunHost({"help", "add"}).strOut;
    for (const char* pszOption : {"--ip ADDR", "--port N", "--anonymous", "--password-stdin"})
        EXPECT_NE(strAdd.find(pszOption), std::string::npos) << pszOption;
    EXPECT_EQ(strAdd.find("--exec"), std::string::npos);
    EXPECT_EQ(RunHost({"help"}).strOut, strGeneral);
}

TEST_F(HostCli, VersionIsTheProjects)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"list", "--version"}})
    {
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 0);
        EXPECT_EQ(r.strOut, "corvane-host " CORVANE_VERSION "\n");
        EXPECT_EQ(r.strErr, "");
    }
    EXPECT_FALSE(fs::exists(m_home.ZarvoDir()));
}

TEST_F(HostCli, DeletingAStationThatIsNotStoredWritesNothing)
{
    // Not even the host's directory or the lock.
    EXPECT_EQ(RunHost({"delete", "nobody"}).nExit, 1);
    EXPECT_FALSE(fs::exists(m_home.ZarvoDir()));

    Add({"Home", "--ip", "h"});
    fs::remove(m_home.StationFile() + ".lock");
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    const auto timeBefore = fs::last_write_time(m_home.StationFile());
    const RunResult r = RunHost({"delete", "home"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "corvane-host: no station named 'home'\n");
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
    EXPECT_EQ(fs::last_write_time(m_home.StationFile()), timeBefore);
    EXPECT_FALSE(fs::exists(m_home.StationFile() + ".lock"));
    EXPECT_EQ(RunHost({"delete", "Home"}).nExit, 0);
    EXPECT_EQ(List(), "");
}

TEST_F(HostCli, StoresTheBytesGivenAndShowsWhatIsNoTextEscaped)
{
    // Not UTF-8: with the terminal and the code page both UTF-8 the bytes are stored as they
    // are, and printed as escapes, so the terminal gets no broken text.
    const std::string strName = "\xE9t\xE9";
    const std::string strIP = "h\xC3\xA9.example";
    const std::string strUser = "\xFF\x81@";
    Add({strName, "--ip", strIP, "--user", strUser});
    EXPECT_EQ(List(), "\\xe9t\\xe9\n");
    EXPECT_EQ(RunHost({"show", strName}).strOut,
              "address: " + strIP + "\nport: 21\nuser: \\xff\\x81@\nanonymous: no\nmemo: \n");
    EXPECT_NE(ReadFileBytes(m_home.StationFile()).find(strUser), std::string::npos);
}

TEST_F(HostCli, AStationFileThatCannotBeReadIsNeverReportedAsEmpty)
{
    struct Case
    {
        const char* pszWhat;
        std::function<void(const std::string&)> make;
        const char* pszReason;
    };
    const Case cases[] = {
        // Neither can be read nor replaced, even by root.
        {"a directory", [](const std::string& p) { fs::create_directories(p); },
         "it is not a regular file"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file"},
    };
    for (const Case& c : cases)
    {
        CTempHome home;
        fs::create_directories(home.ZarvoDir());
        c.make(home.StationFile());
        const std::string strRead =
            std::string("corvane-host: cannot read the station file: ") + c.pszReason + "\n";
        const std::string strUpdate =
            std::string("corvane-host: cannot update the station file: ") + c.pszReason + "\n";
        const std::pair<std::vector<std::string>, std::string> runs[] = {
            {{"list"}, strRead},
            {{"show", "Home"}, strRead},
            {{"delete", "Home"}, strUpdate},
            {{"add", "Home", "--ip", "h"}, strUpdate},
        };
        for (const auto& [args, strErr] : runs)
        {
            const RunResult r = RunHost(args);
            EXPECT_EQ(r.nExit, 1) << c.pszWhat << " " << args[0];
            EXPECT_EQ(r.strErr, strErr) << c.pszWhat << " " << args[0];
            EXPECT_EQ(r.strOut, "") << c.pszWhat << " " << args[0];
        }
        EXPECT_FALSE(fs::is_regular_file(home.StationFile())) << c.pszWhat;
    }
}

TEST_F(HostCli, ReadersCreateNothing)
{
    // Not even the host's directory or the lock file.
    EXPECT_EQ(RunHost({"list"}).nExit, 0);
    EXPECT_EQ(RunHost({"show", "x"}).nExit, 1);
    EXPECT_FALSE(fs::exists(m_home.ZarvoDir()));
    Add({"Home", "--ip", "h"});
    fs::remove(m_home.StationFile() + ".lock");
    EXPECT_EQ(List(), "Home\n");
    EXPECT_EQ(RunHost({"show", "Home"}).nExit, 0);
    EXPECT_FALSE(fs::exists(m_home.StationFile() + ".lock"));
}

TEST_F(HostCli, ControlCharactersAreRefusedWhenAddedAndEscapedWhenShown)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a\nb", "--ip", "h"},
                                                 {"a", "--ip", "h\x1b[2J"},
                                                 {"a", "--ip", "h", "--user", "u\r"},
                                                 {"a\x7f", "--ip", "h"}})
    {
        std::vector<std::string> all = {"add"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = RunHost(all);
        EXPECT_EQ(r.nExit, 2) << args[0] << args[2];
        EXPECT_NE(r.strErr.find("control characters"), std::string::npos) << r.strErr;
    }
    EXPECT_EQ(List(), "");

    // A file from anyone may hold them all the same: they come out escaped, so a name cannot
    // forge another line of output or reach the terminal as a command.
    fs::create_directories(m_home.ZarvoDir());
    ASSERT_TRUE(WriteFileBytes(m_home.StationFile(),
                               CArchiveBytes()
                                   .Str("")
                                   .Count(1)
                                   .Str("evil\npassword: x")
                                   .NewClass()
                                   .Record("evil\npassword: x", "h\x1b]0;t\x07", 21, "u\\")
                                   .Get()));
    EXPECT_EQ(List(), "evil\\npassword: x\n");
    const RunResult r = RunHost({"show", "evil\npassword: x"});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "address: h\\x1b]0;t\\x07\nport: 21\nuser: u\\\\\nanonymous: no\nmemo: \n");
    EXPECT_EQ(RunHost({"delete", "evil\rx"}).strErr, "corvane-host: no station named 'evil\\rx'\n");
}

TEST_F(HostCli, AStationIsShownWhateverItsFieldsHold)
{
    // An address starting with 0x01 and the smallest port once read as "not found".
    fs::create_directories(m_home.ZarvoDir());
    ASSERT_TRUE(WriteFileBytes(
        m_home.StationFile(),
        CArchiveBytes().Str("").Count(1).Str("s").NewClass().Record("s", "\x01", INT32_MIN).Get()));
    const RunResult r = RunHost({"show", "s"});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "address: \\x01\nport: -2147483648\nuser: \nanonymous: no\nmemo: \n");
}

TEST_F(HostCli, APasswordThatCannotBeReadIsRefused)
{
    const std::string strDir = m_home.Root() + "/dir";
    fs::create_directories(strDir);
    struct Case
    {
        const char* pszWhat;
        std::optional<std::string> text;
        const char* pszStdinFile;
    };
    const Case cases[] = {
        {"a directory", std::nullopt, strDir.c_str()},
        {"closed", std::nullopt, kClosedStdin},
        {"a line over 4 KiB", std::string(5000, 'p') + "\n", nullptr},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost({"add", "Home", "--ip", "h", "--password-stdin"}, c.text,
                                    nullptr, c.pszStdinFile);
        EXPECT_EQ(r.nExit, 1) << c.pszWhat;
        EXPECT_NE(r.strErr.find("cannot read the password"), std::string::npos) << r.strErr;
    }
    EXPECT_EQ(List(), "");
}

TEST_F(HostCli, FailsWhenItsOutputCannotBeWritten)
{
    Add({"Home", "--ip", "h"});
    const RunResult r = RunHost({"list"}, std::nullopt, "/dev/full");
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strErr.find("cannot write"), std::string::npos) << r.strErr;
}

TEST_F(HostCli, SaysWhenTheModuleCannotBeUsed)
{
    struct Case
    {
        const char* pszStandIn;
        const char* pszMessage;
    };
    const Case cases[] = {
        {"librefusingcorvane.so", "corvane-host: cannot load the module libCorvane.so"},
        {"libpartialcorvane.so",
         "corvane-host: the module libCorvane.so lacks the export 'RetriveFTPInfoFromName'\n"},
    };
    const char* pszSaved = getenv("LD_LIBRARY_PATH");
    const std::optional<std::string> saved =
        pszSaved ? std::optional<std::string>(pszSaved) : std::nullopt;
    for (const Case& c : cases)
    {
        // The library path comes before the program's own: the stand-in is found first.
        const std::string strDir = m_home.Root() + "/" + c.pszStandIn;
        fs::create_directory(strDir);
        fs::create_symlink(BuildDir() + "/tests/lib/" + c.pszStandIn, strDir + "/libCorvane.so");
        setenv("LD_LIBRARY_PATH", strDir.c_str(), 1);
        const RunResult r = RunHost({"list"});
        if (saved)
            setenv("LD_LIBRARY_PATH", saved->c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        EXPECT_EQ(r.nExit, 1) << c.pszStandIn;
        EXPECT_EQ(r.strErr.rfind(c.pszMessage, 0), 0u) << r.strErr;
        EXPECT_EQ(r.strOut, "") << c.pszStandIn;
    }
}

// The host with its standard streams on a pseudo-terminal that the test holds both ends of.
class CHostOnTerminal
{
public:
    explicit CHostOnTerminal(const std::vector<std::string>& args)
    {
        if (openpty(&m_fdMaster, &m_fdSlave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        m_pid = fork();
        if (m_pid == 0)
        {
            setsid();
            ioctl(m_fdSlave, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                dup2(m_fdSlave, fd);
            close(m_fdSlave);
            close(m_fdMaster);
            ExecHost(args);
        }
    }
    ~CHostOnTerminal()
    {
        if (m_pid > 0 && !m_bReaped)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_fdMaster);
        close(m_fdSlave);
    }

    // Reads what the host shows until it contains strText.
    bool WaitFor(const std::string& strText)
    {
        while (m_strShown.find(strText) == std::string::npos)
            if (!ReadSome())
                return false;
        return true;
    }
    void Type(const std::string& strKeys)
    {
        ASSERT_EQ(write(m_fdMaster, strKeys.data(), strKeys.size()),
                  static_cast<ssize_t>(strKeys.size()));
    }
    bool Echoes() const
    {
        termios term;
        EXPECT_EQ(tcgetattr(m_fdSlave, &term), 0);
        return (term.c_lflag & ECHO) != 0;
    }
    // Waits for the host to end and takes the rest of what it showed; the status as waitpid
    // gives it.
    int Wait()
    {
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_bReaped = true;
        const int nFlags = fcntl(m_fdMaster, F_GETFL);
        fcntl(m_fdMaster, F_SETFL, nFlags | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(m_fdMaster, buffer, sizeof buffer)) > 0;)
            m_strShown.append(buffer, static_cast<size_t>(n));
        return nStatus;
    }
    const std::string& Shown() const { return m_strShown; }

private:
    bool ReadSome()
    {
        pollfd fd = {m_fdMaster, POLLIN, 0};
        if (poll(&fd, 1, kHangGuardMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_fdMaster, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_strShown.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fdMaster = -1;
    int m_fdSlave = -1;
    pid_t m_pid = -1;
    bool m_bReaped = false;
    std::string m_strShown;
};

TEST_F(HostCli, AsksForThePasswordWithoutEchoOnATerminal)
{
    CHostOnTerminal host({"add", "Home", "--ip", "h"});
    ASSERT_TRUE(host.WaitFor("Password: ")) << host.Shown();
    EXPECT_FALSE(host.Echoes());
    host.Type("Typed-Secret-9\n");
    const int nStatus = host.Wait();
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << host.Shown();
    EXPECT_EQ(host.Shown().find("Typed-Secret-9"), std::string::npos) << host.Shown();
    EXPECT_TRUE(host.Echoes());

    EXPECT_EQ(RunHost({"show", "Home", "--password"}).strOut,
              "address: h\nport: 21\nuser: \npassword: Typed-Secret-9\nanonymous: no\nmemo: \n");
}

TEST_F(HostCli, InterruptedPasswordPromptGivesTheTerminalBack)
{
    CHostOnTerminal host({"add", "Home", "--ip", "h"});
    ASSERT_TRUE(host.WaitFor("Password: ")) << host.Shown();
    ASSERT_FALSE(host.Echoes());
    host.Type("Half-Typed\x03");
    const int nStatus = host.Wait();
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGINT) << nStatus;
    EXPECT_TRUE(host.Echoes());
    EXPECT_EQ(List(), "");
}

TEST_F(HostCli, AnAnonymousStationKeepsNoAccount)
{
    const RunResult added =
        RunHost({"add", "Mirror", "--ip", "ftp.example", "--anonymous", "--memo", "m"});
    ASSERT_EQ(added.nExit, 0) << added.strErr;
    // Nothing is asked for at a terminal either.
    {
        CHostOnTerminal host({"add", "Other", "--ip", "h", "--anonymous"});
        const int nStatus = host.Wait();
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << host.Shown();
        EXPECT_EQ(host.Shown().find("Password"), std::string::npos) << host.Shown();
    }
    for (const auto& [pszName, pszMemo] : {std::pair{"Mirror", "m"}, std::pair{"Other", ""}})
    {
        const RunResult r = RunHost({"show", pszName, "--password"});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(r.strOut.substr(r.strOut.find("port:")),
                  std::string("port: 21\nuser: anonymous\npassword: \nanonymous: yes\nmemo: ") +
                      pszMemo + "\n")
            << pszName;
    }
    const RunResult taken = RunHost({"add", "mirror", "--ip", "h", "--anonymous"});
    EXPECT_EQ(taken.nExit, 1);
    EXPECT_EQ(taken.strErr, "corvane-host: a station named 'Mirror' already exists\n");
}

// An environment variable set, or unset, for the scope of a test; put back afterwards.
class CScopedVariable
{
public:
    CScopedVariable(const char* pszName, const std::optional<std::string>& value)
        : m_strName(pszName)
    {
        if (const char* pszOld = getenv(pszName))
            m_saved = pszOld;
        Set(value);
    }
    ~CScopedVariable() { Set(m_saved); }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_strName.c_str(), value->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

    std::string m_strName;
    std::optional<std::string> m_saved;
};

TEST_F(HostCli, CorvaneExecIsTheDefaultCommandAndNotPassedOn)
{
    // Port 1 on the loopback: nothing listens, so a real connection is refused at once.
    Add({"Home", "--ip", "127.0.0.1", "--port", "1"});
    struct Case
    {
        const char* pszWhat;
        std::optional<std::string> exec;
        std::vector<std::string> arrOptions;
        int nExit;
        std::string strOut;
    };
    const std::string strShow = "printf '%s|%s\\n' \"$CORVANE_STATION\" \"${CORVANE_EXEC-unset}\"";
    // A command that runs connect again meets no default: without one it would run itself
    // for ever.
    const std::string strAgain = "echo outer; exec '" + HostPath() + "' connect Home";
    const Case cases[] = {
        {"the default", strShow, {}, 0, "Home|unset\n"},
        {"an --exec given wins", strShow, {"--exec", "echo given"}, 0, "given\n"},
        {"an empty value is none", "", {}, 1, ""},
        {"a TLS option asks for the host's own connection", strShow, {"--tls", "auto"}, 1, ""},
        {"no default", std::nullopt, {}, 1, ""},
        {"connect from the command", strAgain, {}, 1, "outer\n"},
    };
    for (const Case& c : cases)
    {
        const CScopedVariable exec("CORVANE_EXEC", c.exec);
        std::vector<std::string> arrArgs = {"connect", "Home"};
        arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
        const RunResult r = RunHost(arrArgs);
        EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << ": " << r.strErr;
        EXPECT_EQ(r.strOut, c.strOut) << c.pszWhat;
        if (c.nExit == 1)
        {
            EXPECT_TRUE(r.strErr.starts_with("corvane-host: cannot connect to Home: "))
                << c.pszWhat << ": " << r.strErr;
        }
    }
}

// The station file in Shift-JIS (WIN32_ACP=932) and a terminal that speaks UTF-8.
class HostCliShiftJis : public HostCli
{
protected:
    CScopedVariable m_codePage{"WIN32_ACP", "932"};
    CScopedVariable m_locale{"LC_ALL", "C.UTF-8"};
};

TEST_F(HostCliShiftJis, StationsAreListedShownAndAddedInTheTerminalsCharacterSet)
{
    // 日本サイト, and ソフト, whose first character ends in the byte of a backslash; a name
    // with a byte that is no Shift-JIS.
    const std::string strNihon = "\x93\xfa\x96\x7b\x83\x54\x83\x43\x83\x67";
    const std::string strSoft = "\x83\x5c\x83\x74\x83\x67";
    fs::create_directories(m_home.ZarvoDir());
    ASSERT_TRUE(
        WriteFileBytes(m_home.StationFile(), CArchiveBytes()
                                                 .Str("")
                                                 .Count(3)
                                                 .Str(strNihon)
                                                 .NewClass()
                                                 .Record(strNihon, "ftp.example", 21, strSoft)
                                                 .Str(strSoft)
                                                 .ClassRef()
                                                 .Record(strSoft, "h", 2121)
                                                 .Str("bad\xff")
                                                 .ClassRef()
                                                 .Record("bad\xff", "h", 21)
                                                 .Get()));
    EXPECT_EQ(List(), "日本サイト\nソフト\nbad\\xff\n");
    {
        // The C locale, as cron runs, is taken as UTF-8.
        const CScopedVariable locale("LC_ALL", "C");
        EXPECT_EQ(List(), "日本サイト\nソフト\nbad\\xff\n");
    }
    const RunResult shown = RunHost({"show", "日本サイト"});
    EXPECT_EQ(shown.nExit, 0) << shown.strErr;
    EXPECT_EQ(shown.strOut,
              "address: ftp.example\nport: 21\nuser: ソフト\nanonymous: no\nmemo: \n");
    EXPECT_EQ(RunHost({"show", "ソフト"}).nExit, 0);
    const RunResult missing = RunHost({"delete", "ソフトx"});
    EXPECT_EQ(missing.strErr, "corvane-host: no station named 'ソフトx'\n");

    // Added from the terminal's UTF-8, stored in Shift-JIS: 新しい, user and password パス.
    Add({"新しい", "--ip", "h", "--user", "パス"}, "パス");
    const std::string strFile = ReadFileBytes(m_home.StationFile());
    EXPECT_NE(strFile.find("\x90\x56\x82\xb5\x82\xa2"), std::string::npos);
    EXPECT_EQ(strFile.find("新しい"), std::string::npos);
    EXPECT_EQ(List(), "日本サイト\nソフト\nbad\\xff\n新しい\n");
    EXPECT_EQ(RunHost({"show", "新しい", "--password"}).strOut,
              "address: h\nport: 21\nuser: パス\npassword: パス\nanonymous: no\nmemo: \n");

    // What Shift-JIS cannot hold is refused, never stored as other bytes.
    struct Case
    {
        std::vector<std::string> args;
        std::optional<std::string> password;
        std::string strErr;
    };
    const Case cases[] = {
        {{"add", "한국", "--ip", "h"},
         std::nullopt,
         "corvane-host: the name holds a character that the system code page (932) cannot hold\n"},
        {{"add", "x", "--ip", "h", "--user", "€"},
         std::nullopt,
         "corvane-host: --user holds a character that the system code page (932) cannot hold\n"},
        {{"add", "y", "--ip", "h", "--password-stdin"},
         "한국\n",
         "corvane-host: the password holds a character that the system code page (932) cannot "
         "hold\n"},
        {{"add", "\xff", "--ip", "h"},
         std::nullopt,
         "corvane-host: the name is not text of the terminal's character set (UTF-8)\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost(c.args, c.password);
        EXPECT_EQ(r.nExit, 1) << c.args[1];
        EXPECT_EQ(r.strErr, c.strErr);
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strFile);
}

} // namespace

namespace
{

// edit changes what it is given and keeps the rest; each step sees the ones before it.
TEST_F(HostCli, EditChangesTheGivenFieldsAndKeepsTheRest)
{
    Add({"site", "--ip", "h", "--port", "990", "--user", "joe", "--memo", "m"}, "pw");
    Add({"other", "--ip", "o"});
    struct Step
    {
        std::vector<std::string> args;
        std::optional<std::string> stdinText;
        int nExit;
        std::string strErr;
        // show --password of the station named by args[1] afterwards ("" to skip).
        std::string strShown;
    };
    const Step steps[] = {
        {{"edit", "site", "--port", "2121", "--memo", "two\nlines"},
         std::nullopt,
         0,
         "",
         "address: h\nport: 2121\nuser: joe\npassword: pw\nanonymous: no\nmemo: two\\nlines\n"},
        {{"edit", "site", "--name", "OTHER"},
         std::nullopt,
         1,
         "corvane-host: a station named 'other' already exists\n",
         ""},
        {{"edit", "site", "--name", "SITE", "--ip", "new.example"}, std::nullopt, 0, "", ""},
        {{"edit", "site", "--port", "21"},
         std::nullopt,
         1,
         "corvane-host: no station named 'site'\n",
         ""},
        {{"edit", "SITE", "--anonymous"},
         std::nullopt,
         0,
         "",
         "address: new.example\nport: 2121\nuser: anonymous\npassword: \nanonymous: yes\nmemo: "
         "two\\nlines\n"},
        // An account given ends anonymous login.
        {{"edit", "SITE", "--user", "bob", "--password-stdin"},
         "new secret\n",
         0,
         "",
         "address: new.example\nport: 2121\nuser: bob\npassword: new secret\nanonymous: no\nmemo: "
         "two\\nlines\n"},
    };
    for (const Step& step : steps)
    {
        const RunResult r = RunHost(step.args, step.stdinText);
        EXPECT_EQ(r.nExit, step.nExit) << step.args[2] << ": " << r.strErr;
        EXPECT_EQ(r.strErr, step.strErr) << step.args[2];
        if (!step.strShown.empty())
        {
            // The name the station has by then.
            EXPECT_EQ(RunHost({"show", "--password", step.args[1]}).strOut, step.strShown)
                << step.args[2];
        }
    }
    EXPECT_EQ(List(), "other\nSITE\n");

    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"edit", "SITE"},
                                                 {"edit", "SITE", "--port", "0"},
                                                 {"edit", "SITE", "--anonymous", "--no-anonymous"},
                                                 {"edit", "SITE", "--anonymous", "--user", "u"},
                                                 {"edit", "SITE", "--name", ""},
                                                 {"edit", "SITE", "--ip", "a\nb"}})
    {
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 2) << args[2] << ": " << r.strErr;
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
}

} // namespace
