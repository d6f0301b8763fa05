// corvane-host connect against servers that test it: vsftpd with TLS and certificates made here,
// and a small hostile server of the test's own for listings that never end or stall.
#include "support/ArchiveBytes.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr const char kVsftpd[] = "/usr/sbin/vsftpd";
constexpr const char kOpenSsl[] = "/usr/bin/openssl";

// Runs a program to its end with its output to the file; its exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& strOutput = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, strOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& str : args)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0)
        return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// A self-signed certificate and its key, made with openssl as a server's keeper would.
struct CCertificate
{
    std::string m_strCert;
    std::string m_strKey;
};

CCertificate MakeCertificate(const std::string& strDir, const std::string& strName,
                             const std::string& strAltName = "IP:127.0.0.1")
{
    fs::create_directories(strDir);
    CCertificate cert{strDir + "/" + strName + ".pem", strDir + "/" + strName + ".key"};
    EXPECT_EQ(RunProgram({kOpenSsl, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", cert.m_strKey,
                          "-out", cert.m_strCert, "-days", "2", "-subj", "/CN=" + strName,
                          "-addext", "subjectAltName=" + strAltName}),
              0);
    return cert;
}

// The key's fingerprint as openssl computes it: SHA-256 of the DER public key, in base64.
std::string OpenSslFingerprint(const CCertificate& cert)
{
    const std::string strDir = fs::path(cert.m_strCert).parent_path();
    const std::string strDer = strDir + "/pub.der";
    const std::string strDigest = strDir + "/pub.sha256";
    EXPECT_EQ(RunProgram({kOpenSsl, "pkey", "-in", cert.m_strKey, "-pubout", "-outform", "DER",
                          "-out", strDer}),
              0);
    EXPECT_EQ(RunProgram({kOpenSsl, "dgst", "-sha256", "-binary", "-out", strDigest, strDer}), 0);
    EXPECT_EQ(RunProgram({kOpenSsl, "base64", "-A", "-in", strDigest}, strDir + "/pub.b64"), 0);
    return "SHA256:" + ReadFileBytes(strDir + "/pub.b64");
}

// A listening socket on 127.0.0.1 with a port the system picked.
int Listen(int& nPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0)
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
    nPort = ntohs(addr.sin_port);
    return fd;
}

// vsftpd with TLS, anonymous logins only, and its commands logged. The test owns the listening
// socket and hands each connection to a vsftpd of its own (vsftpd's inetd mode): the port is
// known before anyone connects, and a session's log is whole once its process has ended.
class CVsftpd
{
public:
    CVsftpd(const std::string& strDir, const CCertificate& cert, std::vector<std::string> arrFiles)
        : m_strDir(strDir)
    {
        fs::create_directories(strDir + "/served");
        fs::create_directories(strDir + "/empty");
        for (const std::string& strFile : arrFiles)
            WriteFileBytes(strDir + "/served/" + strFile, "");
        UseCertificate(cert);
        // The sessions start from the environment of now: the test sets variables for the
        // host while this thread spawns, and environ must not be read as setenv changes it.
        for (char** ppsz = environ; *ppsz != nullptr; ++ppsz)
            m_arrEnvironment.emplace_back(*ppsz);
        for (std::string& str : m_arrEnvironment)
            m_arrEnvironmentPointers.push_back(str.data());
        m_arrEnvironmentPointers.push_back(nullptr);
        m_fdListen = Listen(m_nPort);
        m_thread = std::thread([this] { Accept(); });
    }
    ~CVsftpd()
    {
        shutdown(m_fdListen, SHUT_RDWR);
        m_thread.join();
        close(m_fdListen);
        for (pid_t pid : m_arrSessions)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    CVsftpd(const CVsftpd&) = delete;
    CVsftpd& operator=(const CVsftpd&) = delete;

    int Port() const { return m_nPort; }

    // The certificate and key of the sessions from now on: the same server with a new key.
    void UseCertificate(const CCertificate& cert)
    {
        const std::string& strDir = m_strDir;
        std::ofstream(strDir + "/vsftpd.conf")
            << "listen=NO\nlisten_ipv6=NO\nbackground=NO\n"
            << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=NO\n"
            << "force_anon_data_ssl=NO\nrequire_ssl_reuse=NO\n"
            << "rsa_cert_file=" << cert.m_strCert << "\nrsa_private_key_file=" << cert.m_strKey
            << "\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
            << "anon_root=" << strDir << "/served\nanon_world_readable_only=NO\n"
            << "run_as_launching_user=YES\nseccomp_sandbox=NO\n"
            // Checked to exist even where nothing is chrooted.
            << "secure_chroot_dir=" << strDir << "/empty\n"
            << "pasv_enable=YES\npasv_address=127.0.0.1\n"
            << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
            << "vsftpd_log_file=" << strDir << "/vsftpd.log\n";
    }

    // The commands the sessions so far received, once they have ended.
    std::string Log()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (pid_t pid : m_arrSessions)
            waitpid(pid, nullptr, 0);
        m_arrSessions.clear();
        return ReadFileBytes(m_strDir + "/vsftpd.log");
    }

private:
    void Accept()
    {
        const std::string strConfig = m_strDir + "/vsftpd.conf";
        for (;;)
        {
            const int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fd, 0);
            posix_spawn_file_actions_adddup2(&actions, fd, 1);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            char* argv[] = {const_cast<char*>(kVsftpd), const_cast<char*>(strConfig.c_str()),
                            nullptr};
            pid_t pid = -1;
            if (posix_spawn(&pid, kVsftpd, &actions, nullptr, argv,
                            m_arrEnvironmentPointers.data()) == 0)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_arrSessions.push_back(pid);
            }
            posix_spawn_file_actions_destroy(&actions);
            close(fd);
        }
    }

    std::string m_strDir;
    std::vector<std::string> m_arrEnvironment;
    std::vector<char*> m_arrEnvironmentPointers;
    int m_fdListen = -1;
    int m_nPort = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<pid_t> m_arrSessions;
};

// Just enough of an FTP server, without TLS, to send the listing a test needs: names, names
// that stall before the end, names without end, or one line without end. It keeps the
// commands it received.
class CHostileServer
{
public:
    enum class EListing
    {
        Names,
        StallAfterNames,
        EndlessNames,
        EndlessLine,
    };

    explicit CHostileServer(EListing eListing, std::vector<std::string> arrNames = {})
        : m_eListing(eListing), m_arrNames(std::move(arrNames))
    {
        if (pipe2(m_fdStop, O_CLOEXEC) != 0)
            ADD_FAILURE() << "pipe";
        m_fdListen = Listen(m_nPort);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CHostileServer()
    {
        [[maybe_unused]] const ssize_t n = write(m_fdStop[1], "x", 1);
        m_thread.join();
        close(m_fdListen);
        close(m_fdStop[0]);
        close(m_fdStop[1]);
    }
    CHostileServer(const CHostileServer&) = delete;
    CHostileServer& operator=(const CHostileServer&) = delete;

    int Port() const { return m_nPort; }
    int Connections() const { return m_nConnections; }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_arrCommands;
    }
    // True once a command starting so was received.
    bool Received(const std::string& strVerb)
    {
        for (const std::string& str : Commands())
            if (str.starts_with(strVerb))
                return true;
        return false;
    }

private:
    // Waits for fd to be ready for events; false once the server is stopped.
    bool Wait(int fd, short nEvents)
    {
        pollfd fds[2] = {{fd, nEvents, 0}, {m_fdStop[0], POLLIN, 0}};
        return poll(fds, 2, -1) > 0 && fds[1].revents == 0;
    }

    bool Send(int fd, const std::string& str)
    {
        size_t nDone = 0;
        while (nDone < str.size())
        {
            if (!Wait(fd, POLLOUT))
                return false;
            const ssize_t n = send(fd, str.data() + nDone, str.size() - nDone, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            nDone += static_cast<size_t>(n);
        }
        return true;
    }

    void Serve()
    {
        while (Wait(m_fdListen, POLLIN))
        {
            const int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ++m_nConnections;
            Session(fd);
            close(fd);
        }
    }

    void Session(int fd)
    {
        if (!Send(fd, "220 hostile\r\n"))
            return;
        std::string strBuffer;
        int fdData = -1;
        for (;;)
        {
            const size_t nEnd = strBuffer.find("\r\n");
            if (nEnd == std::string::npos)
            {
                char buffer[512];
                if (!Wait(fd, POLLIN))
                    break;
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                strBuffer.append(buffer, static_cast<size_t>(n));
                continue;
            }
            const std::string strCommand = strBuffer.substr(0, nEnd);
            strBuffer.erase(0, nEnd + 2);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_arrCommands.push_back(strCommand);
            }
            std::string strReply = "502 not here\r\n";
            if (strCommand.starts_with("USER"))
                strReply = "331 go on\r\n";
            else if (strCommand.starts_with("PASS"))
                strReply = "230 in\r\n";
            else if (strCommand.starts_with("PWD"))
                strReply = "257 \"/\"\r\n";
            else if (strCommand.starts_with("TYPE") || strCommand.starts_with("CWD"))
                strReply = "200 ok\r\n";
            else if (strCommand.starts_with("EPSV"))
            {
                int nDataPort = 0;
                fdData = Listen(nDataPort);
                strReply = "229 passive (|||" + std::to_string(nDataPort) + "|)\r\n";
            }
            else if (strCommand.starts_with("NLST") && fdData >= 0)
            {
                if (!Send(fd, "150 here it comes\r\n") || !Wait(fdData, POLLIN))
                    break;
                const int fdTransfer = accept4(fdData, nullptr, nullptr, SOCK_CLOEXEC);
                close(fdData);
                fdData = -1;
                const bool bEnded = SendListing(fdTransfer);
                close(fdTransfer);
                if (!bEnded)
                    break;
                strReply = "226 done\r\n";
            }
            else if (strCommand.starts_with("QUIT"))
            {
                Send(fd, "221 bye\r\n");
                break;
            }
            if (!Send(fd, strReply))
                break;
        }
        if (fdData >= 0)
            close(fdData);
    }

    // True when the listing came to its end.
    bool SendListing(int fd)
    {
        for (const std::string& strName : m_arrNames)
            if (!Send(fd, strName + "\r\n"))
                return false;
        switch (m_eListing)
        {
        case EListing::Names:
            return true;
        case EListing::StallAfterNames:
            // Silent until the test ends: only the client's timeout can end it.
            Wait(fd, 0);
            return false;
        case EListing::EndlessNames:
        {
            std::string strChunk;
            for (int i = 0; i < 1000; ++i)
                strChunk += "endless-name-" + std::to_string(i) + "\r\n";
            while (Send(fd, strChunk))
            {
            }
            return false;
        }
        case EListing::EndlessLine:
            while (Send(fd, std::string(4096, 'x')))
            {
            }
            return false;
        }
        return false;
    }

    EListing m_eListing;
    std::vector<std::string> m_arrNames;
    int m_fdStop[2] = {-1, -1};
    int m_fdListen = -1;
    int m_nPort = 0;
    std::atomic<int> m_nConnections = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_arrCommands;
};

// Sets a variable for the test's children and takes it away again.
class CEnvironmentVariable
{
public:
    CEnvironmentVariable(const char* pszName, const std::string& strValue) : m_pszName(pszName)
    {
        setenv(pszName, strValue.c_str(), 1);
    }
    ~CEnvironmentVariable() { unsetenv(m_pszName); }
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

private:
    const char* m_pszName;
};

class HostFtps : public ::testing::Test
{
protected:
    // The station file with one station, its password in the clear as an older file has it.
    void Store(const std::string& strName, int nPort, const std::string& strUser = "anonymous",
               const std::string& strPassword = "")
    {
        CArchiveBytes bytes;
        bytes.Str("").Count(1).Str(strName).NewClass().Record(strName, "127.0.0.1", nPort, strUser,
                                                              strPassword, "", 0);
        ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), bytes.Get()));
    }
    std::string KeyFile() const { return m_home.DataDir() + "/win32/dpapi.key"; }
    std::string PinFile() const { return m_home.ZarvoDir() + "/corvane-trusted-keys"; }

    CTempHome m_home;
};

TEST_F(HostFtps, APasswordSealedWithAnotherKeyStopsTheConnectionBeforeItStarts)
{
    CHostileServer server(CHostileServer::EListing::Names, {"file"});
    ASSERT_EQ(RunHost({"add", "Home", "--ip", "127.0.0.1", "--port", std::to_string(server.Port()),
                       "--user", "alice", "--password-stdin"},
                      std::string("secret\n"))
                  .nExit,
              0);
    ASSERT_TRUE(fs::exists(KeyFile()));
    // The station file goes to another machine without its key.
    fs::remove_all(m_home.DataDir());

    const std::string strReason =
        "the password was sealed with another key; looked for it in " + KeyFile();
    for (const std::vector<std::string>& arrArgs :
         {std::vector<std::string>{"connect", "Home"},
          std::vector<std::string>{"connect", "Home", "--exec", "echo ran"}})
    {
        const RunResult r = RunHost(arrArgs);
        EXPECT_EQ(r.nExit, 1) << r.strErr;
        EXPECT_EQ(r.strErr, "corvane-host: cannot connect to Home: " + strReason + "\n");
        EXPECT_EQ(r.strOut, "");
    }
    EXPECT_EQ(server.Connections(), 0);
    // Commands that only read make no key either.
    EXPECT_EQ(RunHost({"list"}).nExit, 0);
    EXPECT_EQ(RunHost({"show", "Home"}).nExit, 0);
    EXPECT_FALSE(fs::exists(KeyFile()));
}

TEST_F(HostFtps, TheCertificateIsTrustedAsGivenAndItsNameStillChecked)
{
    const std::string strDir = m_home.Root() + "/certs";
    const CCertificate cert = MakeCertificate(strDir, "server");
    const CCertificate other = MakeCertificate(strDir, "other");
    const CCertificate misnamed = MakeCertificate(strDir, "misnamed", "DNS:elsewhere.example");
    CVsftpd server(m_home.Root() + "/vsftpd", cert, {"pub.txt"});
    CVsftpd misnamedServer(m_home.Root() + "/vsftpd-misnamed", misnamed, {"pub.txt"});
    struct Case
    {
        const char* pszName;
        int nPort;
        std::vector<std::string> arrOptions;
        const char* pszVariable;
        std::string strVariable;
        bool bConnects;
    };
    const Case cases[] = {
        {"system CAs", server.Port(), {}, nullptr, "", false},
        {"--cacert", server.Port(), {"--cacert", cert.m_strCert}, nullptr, "", true},
        {"CURL_CA_BUNDLE", server.Port(), {}, "CURL_CA_BUNDLE", cert.m_strCert, true},
        {"SSL_CERT_FILE", server.Port(), {}, "SSL_CERT_FILE", cert.m_strCert, true},
        {"--cacert over CURL_CA_BUNDLE",
         server.Port(),
         {"--cacert", other.m_strCert},
         "CURL_CA_BUNDLE",
         cert.m_strCert,
         false},
        {"another certificate", server.Port(), {"--cacert", other.m_strCert}, nullptr, "", false},
        {"the name differs",
         misnamedServer.Port(),
         {"--cacert", misnamed.m_strCert},
         nullptr,
         "",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Store("Secure", c.nPort);
        std::optional<CEnvironmentVariable> variable;
        if (c.pszVariable != nullptr)
            variable.emplace(c.pszVariable, c.strVariable);
        std::vector<std::string> arrArgs = {"connect", "Secure"};
        arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
        const size_t nLogged = server.Log().size();
        const RunResult r = RunHost(arrArgs);
        if (c.bConnects)
        {
            EXPECT_EQ(r.nExit, 0) << r.strErr;
            EXPECT_EQ(r.strOut, "pub.txt\n");
            // Over TLS: no warning of clear text.
            EXPECT_EQ(r.strErr, "connected to Secure (ftp://anonymous@127.0.0.1:" +
                                    std::to_string(c.nPort) + "/)\n");
            // The log the other cases are judged by does show a name sent.
            if (c.nPort == server.Port())
            {
                EXPECT_NE(server.Log().find("\"USER anonymous\"", nLogged), std::string::npos);
            }
        }
        else
        {
            EXPECT_EQ(r.nExit, 1);
            EXPECT_TRUE(r.strErr.starts_with("corvane-host: cannot connect to Secure: the "
                                             "server's certificate is not trusted ("))
                << r.strErr;
            EXPECT_EQ(r.strOut, "");
            EXPECT_EQ(server.Log().find("\"USER ", nLogged), std::string::npos);
        }
    }
}

TEST_F(HostFtps, TrustOnFirstUseShowsPinsAndHoldsTheServersKey)
{
    const std::string strDir = m_home.Root() + "/certs";
    const CCertificate cert = MakeCertificate(strDir + "/first", "server");
    const std::string strKey = OpenSslFingerprint(cert);
    ASSERT_EQ(strKey.size(), 7u + 44u) << strKey;
    CVsftpd server(m_home.Root() + "/vsftpd", cert, {"pub.txt"});
    const std::string strPort = std::to_string(server.Port());
    Store("Secure", server.Port());

    // --trust alone: the key, how to pin it, and no name sent.
    RunResult r = RunHost({"connect", "Secure", "--trust"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "corvane-host: the server of Secure (127.0.0.1 port " + strPort +
                            ") shows the key " + strKey + "; nothing was sent\n" +
                            "corvane-host: check it with the server's keeper; to trust it, "
                            "connect with --trust " +
                            strKey + "\n");
    EXPECT_EQ(r.strOut, "");
    EXPECT_EQ(server.Log().find("\"USER "), std::string::npos);
    EXPECT_FALSE(fs::exists(PinFile()));

    // Pinned, it connects without any CA's word, then and later.
    r = RunHost({"connect", "Secure", "--trust", strKey});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "pub.txt\n");
    EXPECT_EQ(ReadFileBytes(PinFile()), strKey + " " + strPort + " 127.0.0.1\n");
    struct stat st = {};
    ASSERT_EQ(stat(PinFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    r = RunHost({"connect", "Secure"});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "pub.txt\n");

    // The same server with another key: refused before the name, though a CA vouches for it.
    const CCertificate changed = MakeCertificate(strDir + "/second", "server");
    const std::string strNewKey = OpenSslFingerprint(changed);
    ASSERT_NE(strNewKey, strKey);
    server.UseCertificate(changed);
    const size_t nLogged = server.Log().size();
    r = RunHost({"connect", "Secure", "--cacert", changed.m_strCert});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strErr.find("pinned:  " + strKey + "\n"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("offered: " + strNewKey + "\n"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("--trust " + strNewKey + "\n"), std::string::npos) << r.strErr;
    EXPECT_EQ(r.strOut, "");
    EXPECT_EQ(server.Log().find("\"USER ", nLogged), std::string::npos);

    // Pinning the new key replaces the old line.
    r = RunHost({"connect", "Secure", "--trust", strNewKey});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(ReadFileBytes(PinFile()), strNewKey + " " + strPort + " 127.0.0.1\n");
}

TEST_F(HostFtps, ClearTextIsToldOrRefused)
{
    CHostileServer server(CHostileServer::EListing::Names, {"plain.txt"});
    Store("Plain", server.Port(), "alice", "secret");
    RunResult r = RunHost({"connect", "Plain", "--tls", "require"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "corvane-host: cannot connect to Plain: the server offers no TLS and "
                        "--tls require was given; nothing was sent\n");
    EXPECT_FALSE(server.Received("USER"));
    // --trust needs a key to check: a server without TLS is sent nothing either.
    r = RunHost({"connect", "Plain", "--trust"});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_FALSE(server.Received("USER"));

    r = RunHost({"connect", "Plain", "--tls", "auto"});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "plain.txt\n");
    EXPECT_TRUE(r.strErr.starts_with("corvane-host: warning: the password of Plain goes to the "
                                     "server in clear text"))
        << r.strErr;
    EXPECT_TRUE(server.Received("PASS secret"));
}

TEST_F(HostFtps, ListingsEndCleanlyWhateverTheServerSends)
{
    struct Case
    {
        const char* pszName;
        CHostileServer::EListing eListing;
        std::vector<std::string> arrNames;
        std::vector<std::string> arrOptions;
        std::string strOut;
        std::string strReason;
    };
    const Case cases[] = {
        {"a line without end",
         CHostileServer::EListing::EndlessLine,
         {"first"},
         {},
         "first\n",
         "the server sent a line longer than 64 KiB"},
        {"silence after part of it",
         CHostileServer::EListing::StallAfterNames,
         {"one", "two"},
         {"--timeout", "1"},
         "one\ntwo\n",
         "no answer within 1 second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CHostileServer server(c.eListing, c.arrNames);
        Store("Hostile", server.Port());
        std::vector<std::string> arrArgs = {"connect", "Hostile"};
        arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
        const RunResult r = RunHost(arrArgs);
        EXPECT_EQ(r.nExit, 1);
        EXPECT_EQ(r.strOut, c.strOut);
        EXPECT_EQ(
            r.strErr,
            "connected to Hostile (ftp://anonymous@127.0.0.1:" + std::to_string(server.Port()) +
                "/)\n" + "corvane-host: the listing of Hostile broke off: " + c.strReason + "\n");
    }
}

// The host's peak memory, from the system's own count.
long PeakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string strLine; std::getline(status, strLine);)
        if (strLine.starts_with("VmHWM:"))
            return std::stol(strLine.substr(6));
    return -1;
}

TEST_F(HostFtps, AnEndlessListingIsWrittenOutAsItComesInBoundedMemory)
{
    CHostileServer server(CHostileServer::EListing::EndlessNames);
    Store("Endless", server.Port());
    int fdOut[2];
    ASSERT_EQ(pipe(fdOut), 0);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fdOut[1], 1);
        close(fdOut[0]);
        close(fdOut[1]);
        const int fdNull = open("/dev/null", O_RDWR);
        dup2(fdNull, 0);
        dup2(fdNull, 2);
        // Under AddressSanitizer freed memory is held back for a while, which would count as
        // the host's; without that hold the peak is the host's own again.
        const char* pszAsan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(pszAsan != nullptr ? pszAsan : "") + ":quarantine_size_mb=0").c_str(),
               1);
        ExecHost({"connect", "Endless"});
    }
    close(fdOut[1]);
    // Far more than the host may keep: it must have written what it read. Its peak memory
    // once it is under way, and after that much more of the listing, must be about the same.
    constexpr size_t kStarted = 4u << 20;
    constexpr size_t kRead = 68u << 20;
    long nStartPeak = -1;
    size_t nRead = 0;
    std::string strFirst;
    char buffer[65536];
    while (nRead < kRead)
    {
        pollfd fd = {fdOut[0], POLLIN, 0};
        ASSERT_GT(poll(&fd, 1, kHangGuardMs), 0) << "the listing stopped coming";
        const ssize_t n = read(fdOut[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the host ended";
        if (strFirst.size() < 64)
            strFirst.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, 64)));
        nRead += static_cast<size_t>(n);
        if (nStartPeak < 0 && nRead >= kStarted)
            nStartPeak = PeakKilobytes(pid);
    }
    const long nPeak = PeakKilobytes(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fdOut[0]);
    EXPECT_TRUE(strFirst.starts_with("endless-name-0\nendless-name-1\n")) << strFirst;
    EXPECT_GT(nStartPeak, 0);
    EXPECT_LT(nPeak - nStartPeak, static_cast<long>((kRead - kStarted) / 1024 / 8))
        << nStartPeak << " then " << nPeak << " kilobytes at the peak";
}

TEST_F(HostFtps, NamesFromTheServerCannotSteerTheTerminal)
{
    CHostileServer server(CHostileServer::EListing::Names, {"csi\xc2\x9b"
                                                            "31m",
                                                            "rlo\xe2\x80\xae"
                                                            "txt.exe",
                                                            "iso\xe2\x81\xa6"
                                                            "x",
                                                            "nel\xc2\x85"
                                                            "x",
                                                            "caf\xc3\xa9"});
    Store("Names", server.Port());
    const RunResult r = RunHost({"connect", "Names"});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut,
              "csi\\u009b31m\nrlo\\u202etxt.exe\niso\\u2066x\nnel\\u0085x\ncaf\xc3\xa9\n");
}

} // namespace
