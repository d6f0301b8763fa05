#include "Connect.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"

#include <curl/curl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

int CannotConnect(const CStationDetails& details, const std::string& strReason)
{
    return Fail("cannot connect to " + EscapeText(details.m_strName) + ": " + strReason);
}

bool IsPortUsable(int nPort)
{
    return nPort >= 1 && nPort <= 65535;
}

std::string PortProblem(int nPort)
{
    return "the stored port " + std::to_string(nPort) + " is not from 1 to 65535";
}

// An address with a colon is an IPv6 literal, which a URL writes in brackets.
std::string UrlHost(const std::string& strAddress)
{
    if (strAddress.find(':') != std::string::npos && !strAddress.starts_with('['))
        return "[" + strAddress + "]";
    return strAddress;
}

// The URL as the user reads it: the account without its password, the address as stored.
std::string ShownUrl(const CStationDetails& details)
{
    return "ftp://" + EscapeText(details.m_strUser) + "@" +
           EscapeText(UrlHost(details.m_strAddress)) + ":" + std::to_string(details.m_nPort) + "/";
}

// The first letter of a system error text lowered, so it reads as part of the sentence.
std::string LowerFirst(std::string str)
{
    if (!str.empty() && str[0] >= 'A' && str[0] <= 'Z')
        str[0] = static_cast<char>(str[0] - 'A' + 'a');
    return str;
}

std::string DescribeCurlFailure(CURLcode code, CURL* pCurl, const char* pszDetail,
                                const CStationDetails& details, int nTimeout)
{
    switch (code)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "unknown host '" + EscapeText(details.m_strAddress) + "'";
    case CURLE_COULDNT_CONNECT:
    {
        long nErrno = 0;
        if (curl_easy_getinfo(pCurl, CURLINFO_OS_ERRNO, &nErrno) == CURLE_OK && nErrno != 0)
            return LowerFirst(strerror(static_cast<int>(nErrno)));
        return "the server cannot be reached";
    }
    case CURLE_LOGIN_DENIED:
        return "login denied for user '" + EscapeText(details.m_strUser) + "'";
    case CURLE_OPERATION_TIMEDOUT:
        return "no answer within " + std::to_string(nTimeout) +
               (nTimeout == 1 ? " second" : " seconds");
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's certificate is not trusted (" + EscapeText(pszDetail) + ")";
    default:
        break;
    }
    // libcurl's own words; the detail names the step, the code's text is the fallback.
    return LowerFirst(EscapeText(*pszDetail != '\0' ? pszDetail : curl_easy_strerror(code)));
}

// Collects the listing; the server ends its lines with CRLF or LF.
size_t OnListingData(char* pData, size_t nSize, size_t nCount, void* pContext)
{
    static_cast<std::string*>(pContext)->append(pData, nSize * nCount);
    return nSize * nCount;
}

void WriteListing(const std::string& strListing)
{
    size_t nStart = 0;
    while (nStart < strListing.size())
    {
        size_t nEnd = strListing.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strListing.size();
        std::string strLine = strListing.substr(nStart, nEnd - nStart);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (!strLine.empty())
            Write(stdout, EscapeText(strLine) + "\n");
        nStart = nEnd + 1;
    }
}

class CCurlSession
{
public:
    CCurlSession()
    {
        m_bGlobal = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (m_bGlobal)
        {
            m_pCurl = curl_easy_init();
            m_pUrl = curl_url();
        }
    }
    ~CCurlSession()
    {
        curl_url_cleanup(m_pUrl);
        curl_easy_cleanup(m_pCurl);
        if (m_bGlobal)
            curl_global_cleanup();
    }
    CCurlSession(const CCurlSession&) = delete;
    CCurlSession& operator=(const CCurlSession&) = delete;

    bool m_bGlobal = false;
    CURL* m_pCurl = nullptr;
    CURLU* m_pUrl = nullptr;
};

int ListStartingDirectory(const CStationDetails& details, int nTimeout)
{
    // FTP sends the account as lines of text: a line break in it would end the command early
    // and send the rest as a command of its own.
    const std::string_view svPassword = details.m_szPassword;
    if (details.m_strUser.find_first_of("\r\n") != std::string::npos ||
        svPassword.find_first_of("\r\n") != std::string_view::npos)
        return CannotConnect(details, "the stored user name or password holds a line break");

    CCurlSession session;
    if (session.m_pCurl == nullptr || session.m_pUrl == nullptr)
        return CannotConnect(details, "the FTP client cannot start");

    // The URL is built part by part, so nothing in the stored address can add a path, an
    // account or another scheme to it; the account goes apart and never into the URL.
    const std::string strPort = std::to_string(details.m_nPort);
    if (details.m_strAddress.empty() ||
        curl_url_set(session.m_pUrl, CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(session.m_pUrl, CURLUPART_HOST, UrlHost(details.m_strAddress).c_str(), 0) !=
            CURLUE_OK ||
        curl_url_set(session.m_pUrl, CURLUPART_PORT, strPort.c_str(), 0) != CURLUE_OK ||
        curl_url_set(session.m_pUrl, CURLUPART_PATH, "/", 0) != CURLUE_OK)
        return CannotConnect(details,
                             "'" + EscapeText(details.m_strAddress) + "' is not a host address");

    std::string strListing;
    char szError[CURL_ERROR_SIZE] = {};
    CURL* pCurl = session.m_pCurl;
    const long nSeconds = nTimeout;
    const bool bSet =
        curl_easy_setopt(pCurl, CURLOPT_CURLU, session.m_pUrl) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_USERNAME, details.m_strUser.c_str()) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_PASSWORD, details.m_szPassword) == CURLE_OK &&
        // TLS whenever the server offers it; a certificate that fails libcurl's checks ends
        // the attempt rather than falling back to clear text.
        curl_easy_setopt(pCurl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_DIRLISTONLY, 1L) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        // Silence is what the timeout measures: in connecting, in each reply and in the
        // listing's transfer, so a long listing that keeps coming is not cut off.
        curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, nSeconds) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, nSeconds) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, nSeconds) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, szError) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, OnListingData) == CURLE_OK &&
        curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strListing) == CURLE_OK;
    if (!bSet)
        return CannotConnect(details, "the FTP client lacks a needed feature");

    const CURLcode code = curl_easy_perform(pCurl);
    if (code != CURLE_OK)
        return CannotConnect(details, DescribeCurlFailure(code, pCurl, szError, details, nTimeout));

    Write(stderr,
          "connected to " + EscapeText(details.m_strName) + " (" + ShownUrl(details) + ")\n");
    WriteListing(strListing);
    return kExitOk;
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

} // namespace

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
    }
    else if (const char* pszDefault = getenv(kExecVariable);
             pszDefault != nullptr && *pszDefault != '\0')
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
    return ListStartingDirectory(details, options.m_nTimeout);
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
