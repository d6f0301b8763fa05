#include "Connect.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"
#include "TrustedKeys.h"

#include "ftp/FtpListing.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

constexpr const char kShell[] = "/bin/sh";

// The variables a command run with --exec finds the station in.
constexpr const char* kStationVariables[] = {"CORVANE_STATION", "CORVANE_ADDRESS", "CORVANE_PORT",
                                             "CORVANE_USER", "CORVANE_PASSWORD"};
// The default command; kept from the command's own environment, so that a command that runs
// connect again does not run itself.
constexpr const char kExecVariable[] = "CORVANE_EXEC";

bool IsPortUsable(int nPort)
{
    return nPort >= 1 && nPort <= 65535;
}

std::string PortProblem(int nPort)
{
    return "the stored port " + std::to_string(nPort) + " is not from 1 to 65535";
}

// Ignores the keyboard's interrupt and quit while the command runs, as system() does: they
// reach the command, which decides, and the host then reports the command's status.
class CWaitingForChild
{
public:
    CWaitingForChild()
    {
        struct sigaction saIgnore = {};
        saIgnore.sa_handler = SIG_IGN;
        sigemptyset(&saIgnore.sa_mask);
        sigaction(SIGINT, &saIgnore, &m_saInterrupt);
        sigaction(SIGQUIT, &saIgnore, &m_saQuit);
    }
    ~CWaitingForChild() { RestoreSignals(); }
    CWaitingForChild(const CWaitingForChild&) = delete;
    CWaitingForChild& operator=(const CWaitingForChild&) = delete;

    // Also the child's first act, so the command starts with the host's own dispositions.
    void RestoreSignals() const
    {
        sigaction(SIGINT, &m_saInterrupt, nullptr);
        sigaction(SIGQUIT, &m_saQuit, nullptr);
    }

private:
    struct sigaction m_saInterrupt = {};
    struct sigaction m_saQuit = {};
};

bool IsVariable(std::string_view svEntry, std::string_view svName)
{
    return svEntry.size() > svName.size() && svEntry.starts_with(svName) &&
           svEntry[svName.size()] == '=';
}

bool IsStationVariable(const char* pszEntry)
{
    if (IsVariable(pszEntry, kExecVariable))
        return true;
    for (const char* pszName : kStationVariables)
        if (IsVariable(pszEntry, pszName))
            return true;
    return false;
}

int RunStationCommand(const CStationDetails& details, const std::string& strCommand)
{
    // The environment is built here and handed to execve, so the password passes through no
    // setenv copy; its one entry is sized up front and wiped once the child has it.
    std::vector<std::string> arrEntries;
    for (char** ppEntry = environ; *ppEntry != nullptr; ++ppEntry)
        if (!IsStationVariable(*ppEntry))
            arrEntries.emplace_back(*ppEntry);
    arrEntries.push_back(std::string(kStationVariables[0]) + "=" + details.m_strName);
    arrEntries.push_back(std::string(kStationVariables[1]) + "=" + details.m_strAddress);
    arrEntries.push_back(std::string(kStationVariables[2]) + "=" + std::to_string(details.m_nPort));
    arrEntries.push_back(std::string(kStationVariables[3]) + "=" + details.m_strUser);
    std::string strPasswordEntry;
    strPasswordEntry.reserve(strlen(kStationVariables[4]) + 1 + strlen(details.m_szPassword));
    strPasswordEntry.append(kStationVariables[4]).append("=").append(details.m_szPassword);

    std::vector<char*> arrEnv;
    for (std::string& strEntry : arrEntries)
        arrEnv.push_back(strEntry.data());
    arrEnv.push_back(strPasswordEntry.data());
    arrEnv.push_back(nullptr);

    std::string strShell = kShell;
    std::string strFlag = "-c";
    std::string strScript = strCommand;
    char* argv[] = {strShell.data(), strFlag.data(), strScript.data(), nullptr};

    // What the host has written must not be written again by the child's copy of the buffers.
    fflush(nullptr);
    int nStatus = 0;
    {
        const CWaitingForChild waiting;
        const pid_t pid = fork();
        if (pid == 0)
        {
            waiting.RestoreSignals();
            execve(kShell, argv, arrEnv.data());
            constexpr char kMessage[] = "corvane-host: cannot run /bin/sh\n";
            [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
            _exit(127);
        }
        const int nForkErrno = errno;
        WipePassword(strPasswordEntry);
        if (pid < 0)
            return CannotConnect(details,
                                 "cannot start the command: " + LowerFirst(strerror(nForkErrno)));
        while (waitpid(pid, &nStatus, 0) < 0)
        {
            if (errno != EINTR)
                return CannotConnect(details, "lost the command: " + LowerFirst(strerror(errno)));
        }
    }
    if (WIFSIGNALED(nStatus))
        return 128 + WTERMSIG(nStatus);
    return WEXITSTATUS(nStatus);
}

// Loads the FTP part, found beside the host's other libraries as the module is, and lists
// through it.
int ListWithFtpLibrary(const CStationDetails& details, const CConnectOptions& options)
{
    // Kept loaded: the process ends soon after, and libcurl's TLS libraries are not made to be
    // unloaded.
    const HMODULE hLibrary = LoadLibraryA(kFtpLibrary);
    const auto pfnList =
        hLibrary == nullptr
            ? nullptr
            : reinterpret_cast<PFN_LISTSTARTINGDIRECTORY>(
                  reinterpret_cast<void (*)()>(GetProcAddress(hLibrary, kFtpListingEntry)));
    if (pfnList == nullptr)
        return CannotConnect(details, std::string("the host's FTP library ") + kFtpLibrary +
                                          " cannot be loaded (system error " +
                                          std::to_string(GetLastError()) + ")");
    return pfnList(details, options);
}

} // namespace

int CannotConnect(const CStationDetails& details, const std::string& strReason)
{
    return Fail("cannot connect to " + EscapeText(details.m_strName) + ": " + strReason);
}

std::string LowerFirst(std::string str)
{
    if (!str.empty() && str[0] >= 'A' && str[0] <= 'Z')
        str[0] = static_cast<char>(str[0] - 'A' + 'a');
    return str;
}

CStationDetails::~CStationDetails()
{
    explicit_bzero(m_szPassword, sizeof m_szPassword);
}

std::optional<int> ParseConnectTimeout(const std::string& strText)
{
    if (strText.empty())
        return std::nullopt;
    int nSeconds = 0;
    for (const char c : strText)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        nSeconds = nSeconds * 10 + (c - '0');
        if (nSeconds > kMaxConnectTimeout)
            return std::nullopt;
    }
    if (nSeconds < 1)
        return std::nullopt;
    return nSeconds;
}

std::string GetConnectOptions(const CCommandLine& cmd, CConnectOptions& options)
{
    if (cmd.Has("timeout"))
    {
        const std::optional<int> timeout = ParseConnectTimeout(cmd.Value("timeout"));
        if (!timeout)
            return "the timeout must be a whole number of seconds from 1 to " +
                   std::to_string(kMaxConnectTimeout);
        options.m_nTimeout = *timeout;
    }
    if (cmd.Has("exec"))
    {
        if (cmd.Value("exec").empty())
            return "--exec needs a command";
        options.m_strExec = cmd.Value("exec");
        // The command makes its own connection: these would not reach it.
        for (const char* pszOption : {"cacert", "tls", "trust"})
            if (cmd.Has(pszOption))
                return std::string("--") + pszOption + " does not go with --exec";
    }
    if (cmd.Has("cacert"))
    {
        if (cmd.Value("cacert").empty())
            return "--cacert needs a file";
        options.m_strCaCert = cmd.Value("cacert");
    }
    if (cmd.Has("tls"))
    {
        const std::string strTls = cmd.Value("tls");
        if (strTls == "auto")
            options.m_eTls = ETlsPolicy::Auto;
        else if (strTls == "require")
            options.m_eTls = ETlsPolicy::Require;
        else
            return "--tls takes auto or require";
    }
    if (cmd.Has("trust"))
    {
        const std::string strKey = cmd.Value("trust");
        if (strKey.empty())
            options.m_bShowKey = true;
        else if (IsKeyFingerprint(strKey))
            options.m_strPinKey = strKey;
        else
            return "--trust takes nothing or a key as SHA256: and 44 characters of base64";
    }
    // Without --exec the environment's command is the default, unless an option of the host's
    // own connection asks for that one.
    const char* pszDefault = getenv(kExecVariable);
    if (pszDefault != nullptr && *pszDefault != '\0' && !cmd.Has("exec") && !cmd.Has("cacert") &&
        !cmd.Has("tls") && !cmd.Has("trust"))
        options.m_strExec = pszDefault;
    return std::string();
}

bool ReadStationDetails(const CStationModule& module, const std::string& strName,
                        CStationDetails& details, std::string& strError)
{
    char szIP[FTPINFO_FIELD_BUFFER] = {0};
    char szUser[FTPINFO_FIELD_BUFFER] = {0};
    int nPort = 0;
    module.m_pfnRetriveFTPInfoFromName(strName.c_str(), szIP, &nPort, szUser, details.m_szPassword);
    const DWORD dwError = GetLastError();
    if (dwError != ERROR_SUCCESS)
    {
        explicit_bzero(details.m_szPassword, sizeof details.m_szPassword);
        // A password that cannot be opened stops the connection before it starts: the
        // server would only deny the empty one.
        if (dwError == ERROR_DECRYPTION_FAILED)
            strError =
                "cannot connect to " + EscapeText(strName) + ": " + SealedWithOtherKeyReason();
        else
            strError = dwError == ERROR_NOT_FOUND ? "no station named '" + EscapeText(strName) + "'"
                                                  : DescribeStationFileFailure("read", dwError);
        return false;
    }
    details.m_strName = strName;
    details.m_strAddress = szIP;
    details.m_nPort = nPort;
    details.m_strUser = szUser;
    return true;
}

int ConnectToStation(const CStationDetails& details, const CConnectOptions& options)
{
    if (!IsPortUsable(details.m_nPort))
        return CannotConnect(details, PortProblem(details.m_nPort));
    if (options.m_strExec)
        return RunStationCommand(details, *options.m_strExec);
    return ListWithFtpLibrary(details, options);
}

int ConnectToStation(const CStationModule& module, const std::string& strName,
                     const CConnectOptions& options)
{
    CStationDetails details;
    std::string strError;
    if (!ReadStationDetails(module, strName, details, strError))
        return Fail(strError);
    return ConnectToStation(details, options);
}
