#include "support/FtpServer.h"
#include "support/HostProcess.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Debian's interpreter, which has the server library; another python3 on the PATH may not.
constexpr const char kPython[] = "/usr/bin/python3";

// argv[1] is the root, argv[2] "tls" or "plain"; the account comes through the environment, never
// an argv. The port is the first line of output; the server ends when its standard input does.
constexpr const char kServerScript[] = R"(
import os, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

root, offer_tls = sys.argv[1], sys.argv[2] == "tls"
authorizer = DummyAuthorizer()
authorizer.add_user(os.environ["FTP_TEST_USER"], os.environ["FTP_TEST_PASSWORD"],
                    os.path.join(root, "user"), perm="elr")
authorizer.add_anonymous(os.path.join(root, "anonymous"))

class Handler(TLS_FTPHandler if offer_tls else FTPHandler):
    # No pause after a refused login: the client's reply comes at once.
    auth_failed_timeout = 0

if offer_tls:
    # A certificate of its own, signed by itself: no client trusts it.
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    Handler.certfile = os.path.join(root, "server.pem")
    with open(Handler.certfile, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))

Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)

def end_with_input():
    sys.stdin.read()
    os._exit(0)

threading.Thread(target=end_with_input, daemon=True).start()
server.serve_forever()
)";

void MakeFiles(const std::filesystem::path& dir, const std::vector<std::string>& arrFiles)
{
    std::filesystem::create_directories(dir);
    for (const std::string& strFile : arrFiles)
        std::ofstream(dir / strFile).flush();
}

} // namespace

CFtpServer::CFtpServer(const std::string& strRoot, const std::string& strUser,
                       const std::string& strPassword, const std::vector<std::string>& arrUserFiles,
                       const std::vector<std::string>& arrAnonymousFiles, bool bOfferTls)
{
    MakeFiles(std::filesystem::path(strRoot) / "user", arrUserFiles);
    MakeFiles(std::filesystem::path(strRoot) / "anonymous", arrAnonymousFiles);

    std::vector<std::string> arrEnvEntries;
    for (char** ppEntry = environ; *ppEntry != nullptr; ++ppEntry)
        arrEnvEntries.emplace_back(*ppEntry);
    arrEnvEntries.push_back("FTP_TEST_USER=" + strUser);
    arrEnvEntries.push_back("FTP_TEST_PASSWORD=" + strPassword);
    std::vector<char*> envp;
    for (std::string& strEntry : arrEnvEntries)
        envp.push_back(strEntry.data());
    envp.push_back(nullptr);
    std::string strPython = kPython, strFlag = "-c", strScript = kServerScript;
    std::string strRootArg = strRoot, strMode = bOfferTls ? "tls" : "plain";
    char* argv[] = {strPython.data(),  strFlag.data(), strScript.data(),
                    strRootArg.data(), strMode.data(), nullptr};
    const std::string strLog = strRoot + "/server.log";

    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0)
        throw std::runtime_error("pipe");
    if (pipe(outPipe) != 0)
    {
        close(inPipe[0]);
        close(inPipe[1]);
        throw std::runtime_error("pipe");
    }
    m_pid = fork();
    if (m_pid == 0)
    {
        const int fdLog = open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(fdLog, 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], fdLog})
            close(fd);
        execve(kPython, argv, envp.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    m_fdInput = inPipe[1];
    if (m_pid < 0)
    {
        close(outPipe[0]);
        throw std::runtime_error("fork");
    }

    std::string strLine;
    pollfd fd = {outPipe[0], POLLIN, 0};
    while (strLine.find('\n') == std::string::npos)
    {
        char buffer[64];
        ssize_t n = 0;
        if (poll(&fd, 1, kHangGuardMs) <= 0 || (n = read(outPipe[0], buffer, sizeof buffer)) <= 0)
            break;
        strLine.append(buffer, static_cast<size_t>(n));
    }
    close(outPipe[0]);
    try
    {
        m_nPort = std::stoi(strLine);
    }
    catch (const std::exception&)
    {
    }
    if (m_nPort <= 0)
    {
        Stop();
        std::ifstream log(strLog);
        throw std::runtime_error("the FTP server did not start: " +
                                 std::string(std::istreambuf_iterator<char>(log), {}));
    }
}

CFtpServer::~CFtpServer()
{
    Stop();
}

void CFtpServer::Stop()
{
    if (m_fdInput >= 0)
        close(m_fdInput);
    m_fdInput = -1;
    if (m_pid > 0)
    {
        // Not reaped yet, so the pid is still the server's even when it has ended by itself.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}
