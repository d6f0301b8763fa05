// corvane-host connect: the host logs in to a real FTP server on 127.0.0.1, or hands the station
// to a command through its environment.
#include "support/ArchiveBytes.h"
#include "support/FtpServer.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char kUser[] = "alice";
// Blanks, quotes and a dollar: it must reach the server and the command exactly as stored.
constexpr const char kPassword[] = "Open Sesame'$1";
// A name with an escape sequence in it: it must reach the terminal harmless.
constexpr const char kOddFile[] = "esc\x1b[1mbold";

struct Station
{
    std::string strName;
    std::string strAddress = "127.0.0.1";
    int32_t nPort = 0;
    std::string strUser = kUser;
    std::string strPassword = kPassword;
    int32_t nAnonymous = 0;
};

// A TCP port on 127.0.0.1 that is bound but refuses connections, or, listening, accepts them
// into its backlog and never says a word.
class CLoopbackPort
{
public:
    explicit CLoopbackPort(bool bListen)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof addr;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            (bListen && listen(m_fd, 4) != 0) ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0)
            ADD_FAILURE() << "cannot set up a loopback port";
        m_nPort = ntohs(addr.sin_port);
    }
    ~CLoopbackPort() { close(m_fd); }
    CLoopbackPort(const CLoopbackPort&) = delete;
    CLoopbackPort& operator=(const CLoopbackPort&) = delete;

    int Port() const { return m_nPort; }

private:
    int m_fd = -1;
    int m_nPort = 0;
};

// Sets a variable for the test's children and takes it away again.
class CEnvironmentVariable
{
public:
    CEnvironmentVariable(const char* pszName, const char* pszValue) : m_pszName(pszName)
    {
        setenv(pszName, pszValue, 1);
    }
    ~CEnvironmentVariable() { unsetenv(m_pszName); }
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

private:
    const char* m_pszName;
};

std::string ClearTextWarning(const std::string& strShownName)
{
    return "corvane-host: warning: the password of " + strShownName +
           " goes to the server in clear text, as it offers no TLS (--tls require refuses such "
           "a server)\n";
}

class HostConnect : public ::testing::Test
{
protected:
    // Writes the station file with exactly these stations, passwords in the clear as an older
    // file holds them.
    void Store(const std::vector<Station>& arrStations)
    {
        CArchiveBytes bytes;
        bytes.Str("").Count(static_cast<uint32_t>(arrStations.size()));
        for (size_t i = 0; i < arrStations.size(); ++i)
        {
            const Station& s = arrStations[i];
            bytes.Str(s.strName);
            if (i == 0)
                bytes.NewClass();
            else
                bytes.ClassRef(1);
            bytes.Record(s.strName, s.strAddress, s.nPort, s.strUser, s.strPassword, "",
                         s.nAnonymous);
        }
        ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), bytes.Get()));
    }
    int Port() const { return m_server.Port(); }

    CTempHome m_home;
    CFtpServer m_server{
        m_home.Root() + "/ftp", kUser, kPassword, {"alpha.txt", kOddFile}, {"welcome.txt"}};
};

TEST_F(HostConnect, LogsInAndListsTheStartingDirectory)
{
    struct Case
    {
        Station station;
        std::string strShownName;
        std::string strShownUser;
        std::vector<std::string> arrFiles;
    };
    const std::vector<std::string> arrUserFiles = {"alpha.txt", "esc\\x1b[1mbold"};
    const Case cases[] = {
        {{.strName = "Home", .nPort = Port()}, "Home", kUser, arrUserFiles},
        // The stored account stays unused: an anonymous station logs in as anonymous.
        {{.strName = "Public", .nPort = Port(), .nAnonymous = 1},
         "Public",
         "anonymous",
         {"welcome.txt"}},
        {{.strName = "Tab\tName", .nPort = Port()}, "Tab\\tName", kUser, arrUserFiles},
    };
    for (const Case& c : cases)
    {
        Store({c.station});
        const RunResult r = RunHost({"connect", c.station.strName});
        EXPECT_EQ(r.nExit, 0) << c.station.strName << ": " << r.strErr;
        EXPECT_EQ(SortedLines(r.strOut), c.arrFiles) << c.station.strName;
        // The server offers no TLS: a password that goes in clear text is told of.
        const std::string strWarning = c.station.nAnonymous ? "" : ClearTextWarning(c.strShownName);
        EXPECT_EQ(r.strErr, strWarning + "connected to " + c.strShownName + " (ftp://" +
                                c.strShownUser + "@127.0.0.1:" + std::to_string(Port()) + "/)\n");
        EXPECT_EQ(r.strOut.find(kPassword), std::string::npos);
        EXPECT_EQ(r.strErr.find(kPassword), std::string::npos);
    }
}

TEST_F(HostConnect, FailuresNameTheStationAndTheReason)
{
    const CLoopbackPort refusing(false);
    const CLoopbackPort silent(true);
    struct Case
    {
        Station station;
        std::vector<std::string> arrOptions;
        std::string strReason;
    };
    const Case cases[] = {
        {{.strName = "Wrong", .nPort = Port(), .strPassword = "Not-The-Password"},
         {},
         "login denied for user 'alice'"},
        {{.strName = "Stranger", .nPort = Port(), .strUser = "mallory"},
         {},
         "login denied for user 'mallory'"},
        {{.strName = "Refused", .nPort = refusing.Port()}, {}, "connection refused"},
        {{.strName = "Silent", .nPort = silent.Port()},
         {"--timeout", "1"},
         "no answer within 1 second"},
        {{.strName = "Zero", .nPort = 0}, {}, "the stored port 0 is not from 1 to 65535"},
        {{.strName = "Big", .nPort = 65536}, {}, "the stored port 65536 is not from 1 to 65535"},
        {{.strName = "Negative", .nPort = -21}, {}, "the stored port -21 is not from 1 to 65535"},
        // A port nothing can reach is refused before the command runs, too.
        {{.strName = "ZeroExec", .nPort = 0},
         {"--exec", "echo ran"},
         "the stored port 0 is not from 1 to 65535"},
        {{.strName = "Spaced", .strAddress = "no such/host", .nPort = Port()},
         {},
         "'no such/host' is not a host address"},
        {{.strName = "Blank", .strAddress = "", .nPort = Port()}, {}, "'' is not a host address"},
        {{.strName = "Injected", .nPort = Port(), .strPassword = "pw\r\nDELE alpha.txt"},
         {},
         "the stored user name or password holds a line break"},
    };
    for (const Case& c : cases)
    {
        Store({c.station});
        std::vector<std::string> arrArgs = {"connect", c.station.strName};
        arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
        const RunResult r = RunHost(arrArgs);
        EXPECT_EQ(r.nExit, 1) << c.station.strName;
        // Those refused at login had sent their password, in clear text.
        const std::string strWarning =
            c.strReason.starts_with("login denied") ? ClearTextWarning(c.station.strName) : "";
        EXPECT_EQ(r.strErr, strWarning + "corvane-host: cannot connect to " + c.station.strName +
                                ": " + c.strReason + "\n");
        EXPECT_EQ(r.strOut, "") << c.station.strName;
        EXPECT_EQ(r.strErr.find(c.station.strPassword), std::string::npos);
    }
}

TEST_F(HostConnect, OfferedTlsIsTakenAndItsCertificateChecked)
{
    // The login would work in clear text; TLS is tried first and its failure ends the attempt.
    const CFtpServer secure(m_home.Root() + "/ftps", kUser, kPassword, {"alpha.txt"}, {}, true);
    Store({{.strName = "Secure", .nPort = secure.Port()}});
    const RunResult r = RunHost({"connect", "Secure"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_TRUE(r.strErr.starts_with(
        "corvane-host: cannot connect to Secure: the server's certificate is not trusted ("))
        << r.strErr;
    EXPECT_EQ(r.strOut, "");
}

TEST_F(HostConnect, RefusesAStationThatIsNotThere)
{
    Store({{.strName = "Home", .nPort = Port()}});
    struct Case
    {
        std::string strName;
        std::string strShown;
    };
    const Case cases[] = {{"nobody", "nobody"}, {"home", "home"}, {"line\nbreak", "line\\nbreak"}};
    for (const Case& c : cases)
    {
        for (const std::vector<std::string>& arrOptions :
             {std::vector<std::string>{}, std::vector<std::string>{"--exec", "echo ran"}})
        {
            std::vector<std::string> arrArgs = {"connect", c.strName};
            arrArgs.insert(arrArgs.end(), arrOptions.begin(), arrOptions.end());
            const RunResult r = RunHost(arrArgs);
            EXPECT_EQ(r.nExit, 1) << c.strShown;
            EXPECT_EQ(r.strErr, "corvane-host: no station named '" + c.strShown + "'\n");
            EXPECT_EQ(r.strOut, "") << c.strShown;
        }
    }
}

TEST_F(HostConnect, AStationFileThatCannotBeReadIsSaidSo)
{
    // Not taken for a missing station, and nothing runs.
    std::filesystem::create_directories(m_home.StationFile());
    const RunResult r = RunHost({"connect", "Home", "--exec", "echo ran"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "corvane-host: cannot read the station file: it is not a regular file\n");
    EXPECT_EQ(r.strOut, "");
}

TEST_F(HostConnect, ExecHandsTheStationToTheCommandAndNoArgv)
{
    // A value the host inherits must not win over the station's.
    const CEnvironmentVariable stale("CORVANE_PASSWORD", "stale");
    Store({{.strName = "Home", .nPort = Port()},
           {.strName = "Public", .nPort = Port(), .nAnonymous = 1}});
    // The command shows what it was given, then its own argv as the system holds it.
    const std::string strCommand =
        "printf '%s|' \"$CORVANE_STATION\" \"$CORVANE_ADDRESS\" \"$CORVANE_PORT\" "
        "\"$CORVANE_USER\" \"$CORVANE_PASSWORD\"; echo; tr '\\0' ' ' < /proc/$$/cmdline";
    struct Case
    {
        std::string strName;
        std::string strEnvironment;
    };
    const Case cases[] = {
        {"Home", "Home|127.0.0.1|" + std::to_string(Port()) + "|alice|" + kPassword + "|"},
        {"Public", "Public|127.0.0.1|" + std::to_string(Port()) + "|anonymous||"},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost({"connect", c.strName, "--exec", strCommand});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(r.strErr, "") << "the command connects, the host does not";
        const size_t nEnd = r.strOut.find('\n');
        ASSERT_NE(nEnd, std::string::npos) << r.strOut;
        EXPECT_EQ(r.strOut.substr(0, nEnd), c.strEnvironment);
        const std::string strArgv = r.strOut.substr(nEnd + 1);
        EXPECT_TRUE(strArgv.starts_with("/bin/sh -c printf")) << strArgv;
        EXPECT_EQ(strArgv.find(kPassword), std::string::npos) << strArgv;
    }
}

TEST_F(HostConnect, ExecEndsWithTheCommandsStatus)
{
    Store({{.strName = "Home", .nPort = Port()}});
    struct Case
    {
        const char* pszCommand;
        int nExit;
    };
    const Case cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + 15},
        {"kill -KILL $$", 128 + 9},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost({"connect", "Home", "--exec", c.pszCommand});
        EXPECT_EQ(r.nExit, c.nExit) << c.pszCommand << ": " << r.strErr;
    }
}

TEST_F(HostConnect, OptionsAreCheckedBeforeAnythingRuns)
{
    Store({{.strName = "Home", .nPort = Port()}});
    struct Case
    {
        std::vector<std::string> arrOptions;
        std::string strProblem;
    };
    const std::string strTimeout = "the timeout must be a whole number of seconds from 1 to 86400";
    const Case cases[] = {
        {{"--timeout", "0"}, strTimeout},
        {{"--timeout", "-1"}, strTimeout},
        {{"--timeout", "1.5"}, strTimeout},
        {{"--timeout", "86401"}, strTimeout},
        {{"--timeout", ""}, strTimeout},
        {{"--timeout", "99999999999999999999"}, strTimeout},
        {{"--exec", ""}, "--exec needs a command"},
        {{"--tls", "maybe"}, "--tls takes auto or require"},
        {{"--trust", "SHA256:short"},
         "--trust takes nothing or a key as SHA256: and 44 characters of base64"},
        {{"--trust=sha256:" + std::string(43, 'A') + "="},
         "--trust takes nothing or a key as SHA256: and 44 characters of base64"},
        {{"--cacert", ""}, "--cacert needs a file"},
        {{"--exec", "true", "--trust"}, "--trust does not go with --exec"},
        {{"--port", "21"}, "option '--port' does not go with connect"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arrArgs = {"connect", "Home"};
        arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
        const RunResult r = RunHost(arrArgs);
        EXPECT_EQ(r.nExit, 2) << c.arrOptions.back();
        EXPECT_EQ(r.strErr,
                  "corvane-host: " + c.strProblem + "; see 'corvane-host help connect'\n");
        EXPECT_EQ(r.strOut, "");
    }
    // The bounds themselves are good.
    for (const char* pszTimeout : {"1", "86400"})
    {
        const RunResult r = RunHost({"connect", "Home", "--timeout", pszTimeout});
        EXPECT_EQ(r.nExit, 0) << pszTimeout << ": " << r.strErr;
    }
}

} // namespace
