// Reaching a station's server: the host logs in itself (libcurl) and lists the starting
// directory, or hands the station to a command of the user's through its environment.
#pragma once

#include "CommandLine.h"
#include "StationModule.h"

#include <optional>
#include <string>

constexpr int kDefaultConnectTimeout = 15;
constexpr int kMaxConnectTimeout = 86400;

// The longest line of a listing the host takes; a longer one ends it.
constexpr size_t kMaxListingLine = 64 * 1024;

enum class ETlsPolicy
{
    // TLS whenever the server offers it; clear text, with a warning, when it does not.
    Auto,
    // No user name goes to a server that offers no TLS.
    Require,
};

struct CConnectOptions
{
    // Run through /bin/sh -c instead of connecting, when given.
    std::optional<std::string> m_strExec;
    // Seconds the server may stay silent before the host gives up.
    int m_nTimeout = kDefaultConnectTimeout;
    // --cacert: the certificates to trust instead of the system's (then CURL_CA_BUNDLE, then
    // SSL_CERT_FILE and SSL_CERT_DIR, as the curl tool takes them).
    std::string m_strCaCert;
    ETlsPolicy m_eTls = ETlsPolicy::Auto;
    // --trust alone: show the server's key and stop before the user name is sent.
    bool m_bShowKey = false;
    // --trust SHA256:...: pin that key for the station's address and port, then connect.
    std::string m_strPinKey;
};

// One station as the export gives it out. The password lives in a buffer of its own that the
// export writes into and the destructor wipes, so it is never copied into a string that could
// leave it behind in freed memory.
class CStationDetails
{
public:
    CStationDetails() = default;
    ~CStationDetails();
    CStationDetails(const CStationDetails&) = delete;
    CStationDetails& operator=(const CStationDetails&) = delete;

    std::string m_strName;
    std::string m_strAddress;
    int m_nPort = 0;
    // "anonymous" for an anonymous station, whose password is then empty.
    std::string m_strUser;
    char m_szPassword[FTPINFO_FIELD_BUFFER] = {};
};

// The value of --timeout: whole seconds from 1 to kMaxConnectTimeout.
std::optional<int> ParseConnectTimeout(const std::string& strText);

// Takes --exec, --timeout, --cacert, --tls and --trust from the command line into options;
// without --exec, --cacert, --tls and --trust a CORVANE_EXEC that is not empty is the command.
// Empty when they are good, else the problem, for a usage message.
std::string GetConnectOptions(const CCommandLine& cmd, CConnectOptions& options);

// "cannot connect to NAME: REASON" on standard error; kExitFailed.
int CannotConnect(const CStationDetails& details, const std::string& strReason);
// The first letter of a system error text lowered, so it reads as part of the sentence.
std::string LowerFirst(std::string str);

// Reads the station of exactly that name through RetriveFTPInfoFromName. False with the
// message for the user in strError when there is no such station or it cannot be read.
bool ReadStationDetails(const CStationModule& module, const std::string& strName,
                        CStationDetails& details, std::string& strError);

// Connects to the station, or runs the options' command, and returns the host's exit status:
// 0 once the server's listing is out, 1 when the station cannot be reached (the reason is on
// standard error), or the command's own status (128 + the signal that killed it).
int ConnectToStation(const CStationDetails& details, const CConnectOptions& options);

// Reads the station, then connects as above; 1 with the message when it cannot be read.
int ConnectToStation(const CStationModule& module, const std::string& strName,
                     const CConnectOptions& options);
