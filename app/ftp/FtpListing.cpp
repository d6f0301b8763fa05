// The part of connect that speaks FTP: a login with libcurl, TLS when the server offers it or
// the user demands it, the server's key shown or pinned, and the starting directory listed.
#include "FtpListing.h"

#include "HostOutput.h"
#include "HostText.h"
#include "TrustedKeys.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace
{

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

using Clock = std::chrono::steady_clock;

// One connection's state, shared with libcurl's callbacks. No callback lets an exception out
// (libcurl is C): each notes what went wrong here and stops the transfer.
struct CTransfer
{
    CTransfer(const CStationDetails& details, const CConnectOptions& options)
        : m_details(details), m_options(options), m_tmLastByte(Clock::now())
    {
    }

    const CStationDetails& m_details;
    const CConnectOptions& m_options;

    // The listing's line not yet ended; never longer than kMaxListingLine.
    std::string m_strLine;
    bool m_bShownConnected = false;
    bool m_bLineTooLong = false;
    bool m_bOutOfMemory = false;
    bool m_bTimedOut = false;
    // Silence is counted from the last byte the server sent, in any step.
    Clock::time_point m_tmLastByte;

    // TLS was started on the control connection.
    bool m_bTls = false;
    bool m_bWarnedClearText = false;
    // The key pinned for the server, when there is one.
    std::optional<std::string> m_strPinnedKey;
    // The fingerprint of the key the server showed, once it has.
    std::string m_strServerKey;
    // The handshake was stopped to show the key (--trust alone).
    bool m_bStoppedToShowKey = false;
    // The server showed a key other than the pinned one.
    bool m_bKeyMismatch = false;
};

void ShowConnected(CTransfer& transfer)
{
    if (transfer.m_bShownConnected)
        return;
    transfer.m_bShownConnected = true;
    Write(stderr, "connected to " + EscapeText(transfer.m_details.m_strName) + " (" +
                      ShownUrl(transfer.m_details) + ")\n");
}

// One line of the listing, as the server ended it with CRLF or LF.
void WriteListingLine(std::string& strLine)
{
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    if (!strLine.empty())
        Write(stdout, EscapeText(strLine) + "\n");
    strLine.clear();
}

// Writes the names out as their lines end: only the line being received is kept.
size_t OnListingData(char* pData, size_t nSize, size_t nCount, void* pContext)
{
    CTransfer& transfer = *static_cast<CTransfer*>(pContext);
    const size_t nBytes = nSize * nCount;
    try
    {
        transfer.m_tmLastByte = Clock::now();
        ShowConnected(transfer);
        const std::string_view svData(pData, nBytes);
        size_t nStart = 0;
        while (nStart < svData.size())
        {
            const size_t nEnd = svData.find('\n', nStart);
            const size_t nPart = (nEnd == std::string_view::npos ? svData.size() : nEnd) - nStart;
            if (transfer.m_strLine.size() + nPart > kMaxListingLine)
            {
                transfer.m_bLineTooLong = true;
                return 0;
            }
            transfer.m_strLine.append(svData.substr(nStart, nPart));
            if (nEnd == std::string_view::npos)
                break;
            WriteListingLine(transfer.m_strLine);
            nStart = nEnd + 1;
        }
    }
    catch (...)
    {
        transfer.m_bOutOfMemory = true;
        return 0;
    }
    return nBytes;
}

// Sees what goes over the connection: any byte from the server restarts the silence, and a
// password about to go out without TLS is told of.
int OnDebug(CURL*, curl_infotype type, char* pData, size_t nSize, void* pContext)
{
    CTransfer& transfer = *static_cast<CTransfer*>(pContext);
    switch (type)
    {
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
    case CURLINFO_SSL_DATA_IN:
        transfer.m_tmLastByte = Clock::now();
        break;
    case CURLINFO_HEADER_OUT:
        if (!transfer.m_bTls && !transfer.m_bWarnedClearText &&
            transfer.m_details.m_szPassword[0] != '\0' &&
            std::string_view(pData, nSize).starts_with("PASS "))
        {
            transfer.m_bWarnedClearText = true;
            try
            {
                Write(stderr, "corvane-host: warning: the password of " +
                                  EscapeText(transfer.m_details.m_strName) +
                                  " goes to the server in clear text, as it offers no TLS "
                                  "(--tls require refuses such a server)\n");
            }
            catch (...)
            {
                fputs("corvane-host: warning: the password goes to the server in clear text\n",
                      stderr);
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

// Ends the transfer once the server has been silent for the timeout.
int OnProgress(void* pContext, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    CTransfer& transfer = *static_cast<CTransfer*>(pContext);
    if (Clock::now() - transfer.m_tmLastByte >= std::chrono::seconds(transfer.m_options.m_nTimeout))
    {
        transfer.m_bTimedOut = true;
        return 1;
    }
    return 0;
}

// Judges the server's certificate in the handshake, before any word of the account is sent:
// its key is noted; a pinned key must be that key and needs no other check; --trust alone
// stops here; otherwise the usual checks of the chain decide.
int OnVerifyCertificate(X509_STORE_CTX* pStore, void* pContext)
{
    CTransfer& transfer = *static_cast<CTransfer*>(pContext);
    try
    {
        X509* pCert = X509_STORE_CTX_get0_cert(pStore);
        unsigned char* pKey = nullptr;
        const int nKey =
            pCert != nullptr ? i2d_X509_PUBKEY(X509_get_X509_PUBKEY(pCert), &pKey) : -1;
        if (nKey > 0)
        {
            transfer.m_strServerKey = KeyFingerprint(pKey, static_cast<size_t>(nKey));
            OPENSSL_free(pKey);
        }
        if (transfer.m_options.m_bShowKey)
        {
            transfer.m_bStoppedToShowKey = true;
            X509_STORE_CTX_set_error(pStore, X509_V_ERR_APPLICATION_VERIFICATION);
            return 0;
        }
        if (transfer.m_strPinnedKey)
        {
            if (transfer.m_strServerKey == *transfer.m_strPinnedKey)
                return 1;
            transfer.m_bKeyMismatch = true;
            X509_STORE_CTX_set_error(pStore, X509_V_ERR_APPLICATION_VERIFICATION);
            return 0;
        }
    }
    catch (...)
    {
        transfer.m_bOutOfMemory = true;
        X509_STORE_CTX_set_error(pStore, X509_V_ERR_OUT_OF_MEM);
        return 0;
    }
    return X509_verify_cert(pStore);
}

CURLcode OnTlsContext(CURL*, void* pSslContext, void* pContext)
{
    CTransfer& transfer = *static_cast<CTransfer*>(pContext);
    transfer.m_bTls = true;
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(pSslContext), OnVerifyCertificate,
                                     pContext);
    return CURLE_OK;
}

// The certificates to trust: --cacert, else the variables the curl tool reads.
void ChooseCertificates(const CConnectOptions& options, std::string& strFile, std::string& strDir)
{
    auto variable = [](const char* pszName)
    {
        const char* pszValue = getenv(pszName);
        return pszValue != nullptr ? std::string(pszValue) : std::string();
    };
    if (!options.m_strCaCert.empty())
        strFile = options.m_strCaCert;
    else if (!variable("CURL_CA_BUNDLE").empty())
        strFile = variable("CURL_CA_BUNDLE");
    else
    {
        strFile = variable("SSL_CERT_FILE");
        strDir = variable("SSL_CERT_DIR");
    }
}

std::string HowToPin(const std::string& strKey)
{
    return "to trust it, connect with --trust " + strKey;
}

int KeyMismatch(const CTransfer& transfer)
{
    const CStationDetails& details = transfer.m_details;
    Write(stderr, "corvane-host: cannot connect to " + EscapeText(details.m_strName) +
                      ": the server's key is not the one pinned for " +
                      EscapeText(details.m_strAddress) + " port " +
                      std::to_string(details.m_nPort) + "; nothing was sent\n" +
                      "corvane-host: pinned:  " + *transfer.m_strPinnedKey + "\n" +
                      "corvane-host: offered: " + transfer.m_strServerKey + "\n" +
                      "corvane-host: if the server's keeper confirms the new key, " +
                      HowToPin(transfer.m_strServerKey) + "\n");
    return kExitFailed;
}

int ShowServerKey(const CTransfer& transfer)
{
    const CStationDetails& details = transfer.m_details;
    Write(stderr, "corvane-host: the server of " + EscapeText(details.m_strName) + " (" +
                      EscapeText(details.m_strAddress) + " port " +
                      std::to_string(details.m_nPort) + ") shows the key " +
                      transfer.m_strServerKey + "; nothing was sent\n" +
                      "corvane-host: check it with the server's keeper; " +
                      HowToPin(transfer.m_strServerKey) + "\n");
    return kExitFailed;
}

// What ended a transfer that failed, in words.
std::string DescribeFailure(const CTransfer& transfer, CURLcode code, CURL* pCurl,
                            const char* pszDetail)
{
    const CStationDetails& details = transfer.m_details;
    if (transfer.m_bOutOfMemory)
        return "out of memory";
    if (transfer.m_bLineTooLong)
        return "the server sent a line longer than " + std::to_string(kMaxListingLine / 1024) +
               " KiB";
    if (transfer.m_bTimedOut)
        return DescribeCurlFailure(CURLE_OPERATION_TIMEDOUT, pCurl, pszDetail, details,
                                   transfer.m_options.m_nTimeout);
    switch (code)
    {
    case CURLE_USE_SSL_FAILED:
        if (transfer.m_options.m_bShowKey)
            return "the server offers no TLS, so it has no key to trust; nothing was sent";
        if (transfer.m_strPinnedKey)
            return "the server offers no TLS, though a key is pinned for it; nothing was sent";
        return "the server offers no TLS and --tls require was given; nothing was sent";
    case CURLE_SSL_CACERT_BADFILE:
        return "the trusted certificates cannot be read (" + EscapeText(pszDetail) + ")";
    case CURLE_PEER_FAILED_VERIFICATION:
        if (!transfer.m_strServerKey.empty())
            return "the server's certificate is not trusted (" + EscapeText(pszDetail) +
                   "); nothing was sent. Trust its issuer with --cacert FILE, or, once the "
                   "server's keeper confirms its key " +
                   transfer.m_strServerKey + ", connect with --trust " + transfer.m_strServerKey;
        break;
    default:
        break;
    }
    return DescribeCurlFailure(code, pCurl, pszDetail, details, transfer.m_options.m_nTimeout);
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

} // namespace

extern "C" int CorvaneListStartingDirectory(const CStationDetails& details,
                                            const CConnectOptions& options)
{
    // FTP sends the account as lines of text: a line break in it would end the command early
    // and send the rest as a command of its own.
    const std::string_view svPassword = details.m_szPassword;
    if (details.m_strUser.find_first_of("\r\n") != std::string::npos ||
        svPassword.find_first_of("\r\n") != std::string_view::npos)
        return CannotConnect(details, "the stored user name or password holds a line break");

    CTransfer transfer(details, options);
    std::string strError;
    if (!options.m_strPinKey.empty())
    {
        if (!StoreTrustedKey(details.m_strAddress, details.m_nPort, options.m_strPinKey, strError))
            return CannotConnect(details, "cannot pin the key: " + strError);
        Write(stderr, "pinned " + options.m_strPinKey + " for " + EscapeText(details.m_strAddress) +
                          " port " + std::to_string(details.m_nPort) + " in " +
                          EscapeText(TrustedKeysPath()) + "\n");
    }
    if (!options.m_bShowKey &&
        !FindTrustedKey(details.m_strAddress, details.m_nPort, transfer.m_strPinnedKey, strError))
        return CannotConnect(details, strError);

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

    // Showing or checking a key needs TLS: without it the account would go out unchecked.
    const bool bNeedTls = options.m_eTls == ETlsPolicy::Require || options.m_bShowKey ||
                          transfer.m_strPinnedKey.has_value();
    std::string strCaFile;
    std::string strCaDir;
    ChooseCertificates(options, strCaFile, strCaDir);

    char szError[CURL_ERROR_SIZE] = {};
    CURL* pCurl = session.m_pCurl;
    const long nSeconds = options.m_nTimeout;
    bool bSet = curl_easy_setopt(pCurl, CURLOPT_CURLU, session.m_pUrl) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_USERNAME, details.m_strUser.c_str()) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_PASSWORD, details.m_szPassword) == CURLE_OK &&
                // TLS whenever the server offers it, or only TLS; a certificate that fails the
                // checks ends the attempt rather than falling back to clear text.
                curl_easy_setopt(pCurl, CURLOPT_USE_SSL,
                                 static_cast<long>(bNeedTls ? CURLUSESSL_ALL : CURLUSESSL_TRY)) ==
                    CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_SSL_CTX_DATA, &transfer) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_DIRLISTONLY, 1L) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                // Silence is what the timeout measures, from the server's last byte in any step:
                // a long listing that keeps coming is not cut off, one that stalls is.
                curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, nSeconds) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, nSeconds) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
                // The debug callback sees every byte; nothing of it is printed.
                curl_easy_setopt(pCurl, CURLOPT_VERBOSE, 1L) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_DEBUGFUNCTION, OnDebug) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_DEBUGDATA, &transfer) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, szError) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, OnListingData) == CURLE_OK &&
                curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (bSet && !strCaFile.empty())
        bSet = curl_easy_setopt(pCurl, CURLOPT_CAINFO, strCaFile.c_str()) == CURLE_OK;
    if (bSet && !strCaDir.empty())
        bSet = curl_easy_setopt(pCurl, CURLOPT_CAPATH, strCaDir.c_str()) == CURLE_OK;
    // A pinned key stands in for the chain and the name: libcurl checks it as well as the
    // handshake does.
    const std::string strCurlPin =
        transfer.m_strPinnedKey ? CurlPin(*transfer.m_strPinnedKey) : std::string();
    if (bSet && transfer.m_strPinnedKey)
        bSet = curl_easy_setopt(pCurl, CURLOPT_PINNEDPUBLICKEY, strCurlPin.c_str()) == CURLE_OK &&
               curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 0L) == CURLE_OK;
    if (!bSet)
        return CannotConnect(details, "the FTP client lacks a needed feature");

    const CURLcode code = curl_easy_perform(pCurl);
    if (transfer.m_bStoppedToShowKey && !transfer.m_strServerKey.empty())
        return ShowServerKey(transfer);
    if (transfer.m_bKeyMismatch ||
        (code == CURLE_SSL_PINNEDPUBKEYNOTMATCH && !transfer.m_strServerKey.empty()))
        return KeyMismatch(transfer);
    if (code != CURLE_OK)
    {
        const std::string strReason = DescribeFailure(transfer, code, pCurl, szError);
        if (transfer.m_bShownConnected)
            return Fail("the listing of " + EscapeText(details.m_strName) +
                        " broke off: " + strReason);
        return CannotConnect(details, strReason);
    }
    try
    {
        ShowConnected(transfer);
        WriteListingLine(transfer.m_strLine);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("the listing of " + EscapeText(details.m_strName) +
                    " broke off: out of memory");
    }
    return kExitOk;
}
