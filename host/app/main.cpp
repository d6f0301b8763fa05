// corvane-host's commands over the Corvane module's exports; the table of them is in Commands.cpp,
// the program's entry in HostMain.cpp.
#include "CommandLine.h"
#include "Commands.h"
#include "Connect.h"
#include "Export.h"
#include "HostOutput.h"
#include "HostText.h"
#include "Import.h"
#include "Manage.h"
#include "PasswordInput.h"
#include "StationFields.h"
#include "StationModule.h"
#include "TerminalText.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{

std::string ToStd(const CString& str)
{
    return std::string(static_cast<LPCSTR>(str), static_cast<size_t>(str.GetLength()));
}

int NoSuchStation(const std::string& strName)
{
    return Fail("no station named '" + EscapeText(strName) + "'");
}

// A port is a plain decimal number from 1 to 65535: no sign, no blanks, nothing after it.
std::optional<int> ParsePort(const std::string& strText)
{
    if (strText.empty())
        return std::nullopt;
    int nPort = 0;
    for (char c : strText)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        nPort = nPort * 10 + (c - '0');
        if (nPort > 65535)
            return std::nullopt;
    }
    if (nPort < 1)
        return std::nullopt;
    return nPort;
}

} // namespace

int ListStations(const CStationModule& module, const CCommandLine&)
{
    CStringArray arrNames;
    const DWORD dwError = module.Names(arrNames);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("read", dwError);
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
        Write(stdout, EscapeText(ToStd(arrNames[i])) + "\n");
    return kExitOk;
}

int ShowStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    const bool bPassword = cmd.Has("password");
    char szIP[FTPINFO_FIELD_BUFFER] = {0};
    char szUser[FTPINFO_FIELD_BUFFER] = {0};
    char szPassword[FTPINFO_FIELD_BUFFER] = {0};
    int nPort = 0;
    // Without --password no password is asked for, so none is opened.
    module.m_pfnRetriveFTPInfoFromName(strName.c_str(), szIP, &nPort, szUser,
                                       bPassword ? szPassword : nullptr);
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_NOT_FOUND)
        return NoSuchStation(strName);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("read", dwError);

    Write(stdout, "address: " + EscapeText(szIP) + "\n");
    Write(stdout, "port: " + std::to_string(nPort) + "\n");
    Write(stdout, "user: " + EscapeText(szUser) + "\n");
    if (bPassword)
        Write(stdout, "password: " + EscapeText(szPassword) + "\n");
    explicit_bzero(szPassword, sizeof szPassword);
    return kExitOk;
}

namespace
{

// The password in the system code page. Nothing, with the reason in strProblem, when it cannot
// be read or converted.
std::optional<std::string> GetPassword(const CCommandLine& cmd, std::string& strProblem)
{
    std::optional<std::string> password;
    if (cmd.Has("password-stdin"))
        password = ReadPasswordLine();
    else if (isatty(STDIN_FILENO))
        password = AskPassword("Password: ");
    else
        password = std::string();
    if (!password)
    {
        strProblem = cmd.Has("password-stdin")
                         ? "cannot read the password from standard input (closed, not readable, "
                           "or a line over 4 KiB)"
                         : "cannot read the password";
        return std::nullopt;
    }
    std::optional<std::string> converted =
        TerminalToSystem(*password, "the password", strProblem, true);
    WipePassword(*password);
    return converted;
}

} // namespace

// The arguments of add that can be judged without the module.
std::string CheckAddArguments(const CCommandLine& cmd)
{
    if (!cmd.Has("ip"))
        return "add needs --ip ADDR";
    if (!ParsePort(cmd.Value("port", "21")))
        return "the port must be a decimal number from 1 to 65535";
    if (cmd.Has("anonymous") && (cmd.Has("user") || cmd.Has("password-stdin")))
        return std::string("--anonymous takes no ") +
               (cmd.Has("user") ? "--user" : "--password-stdin");
    for (const std::string& strProblem :
         {CheckStationName(cmd.m_arrArguments.front()), CheckStationAddress(cmd.Value("ip")),
          CheckStationUser(cmd.Value("user"))})
        if (!strProblem.empty())
            return strProblem;
    return std::string();
}

int AddStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    const std::string strIP = cmd.Value("ip");
    const std::string strUser = cmd.Value("user");
    const std::string strMemo = cmd.Value("memo");
    const int nPort = *ParsePort(cmd.Value("port", "21"));
    const bool bAnonymous = cmd.Has("anonymous");

    // Before a password is asked for at the terminal, typing it would be in vain; otherwise
    // the add itself says so, and the file is read once.
    std::string strTaken;
    const bool bAsks = !bAnonymous && !cmd.Has("password-stdin") && isatty(STDIN_FILENO);
    if (bAsks && module.FindNameIgnoringCase(strName, strTaken))
        return Fail("a station named '" + EscapeText(strTaken) + "' already exists");

    std::string strPassword;
    if (!bAnonymous)
    {
        std::string strProblem;
        std::optional<std::string> password = GetPassword(cmd, strProblem);
        if (!password)
            return Fail(strProblem);
        strPassword = std::move(*password);
        strProblem = CheckStationPassword(strPassword);
        if (!strProblem.empty())
        {
            WipePassword(strPassword);
            return Fail(strProblem);
        }
    }

    char szTaken[FTPINFO_FIELD_BUFFER] = {0};
    FTPSTATIONCHANGE change = {};
    change.cbSize = sizeof change;
    change.dwAction = FTPCHANGE_ADD;
    change.dwFlags = FTPTAKEN_SKIP;
    change.lpszName = strName.c_str();
    change.lpszIP = strIP.c_str();
    change.nPort = nPort;
    change.lpszUserName = strUser.c_str();
    change.lpszPassword = strPassword.c_str();
    change.lpszMemo = strMemo.c_str();
    change.bAnonymous = bAnonymous ? TRUE : FALSE;
    change.lpszResultName = szTaken;
    change.cchResultName = sizeof szTaken;
    const DWORD dwError = module.m_pfnApplyFTPStationChanges(0, &change, 1);
    WipePassword(strPassword);
    if (change.dwOutcome == FTPOUTCOME_DONE)
        return kExitOk;
    // Another process may have just added the name.
    if (change.dwOutcome == FTPOUTCOME_SKIPPED)
        return Fail("a station named '" + EscapeText(*szTaken != '\0' ? szTaken : strName) +
                    "' already exists");
    return StationFileFailed("update", dwError != ERROR_SUCCESS ? dwError : change.dwError);
}

int DeleteStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    // Looked up first, without the lock: a name that is not stored writes nothing, not even
    // the lock file. A file that cannot be read is left to the delete to report.
    char szIP[FTPINFO_FIELD_BUFFER] = {0};
    char szUser[FTPINFO_FIELD_BUFFER] = {0};
    int nPort = 0;
    module.m_pfnRetriveFTPInfoFromName(strName.c_str(), szIP, &nPort, szUser, nullptr);
    if (GetLastError() == ERROR_NOT_FOUND)
        return NoSuchStation(strName);

    // The batch writes nothing when the station has gone in the meantime.
    FTPSTATIONCHANGE change = {};
    change.cbSize = sizeof change;
    change.dwAction = FTPCHANGE_DELETE;
    change.lpszName = strName.c_str();
    const DWORD dwError = module.m_pfnApplyFTPStationChanges(0, &change, 1);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("update", dwError);
    if (change.dwOutcome == FTPOUTCOME_FAILED && change.dwError == ERROR_NOT_FOUND)
        return NoSuchStation(strName);
    if (change.dwOutcome != FTPOUTCOME_DONE)
        return StationFileFailed("update", change.dwError);
    return kExitOk;
}

std::string CheckConnectArguments(const CCommandLine& cmd)
{
    CConnectOptions options;
    return GetConnectOptions(cmd, options);
}

int ConnectStation(const CStationModule& module, const CCommandLine& cmd)
{
    CConnectOptions options;
    GetConnectOptions(cmd, options);
    return ConnectToStation(module, cmd.m_arrArguments.front(), options);
}
