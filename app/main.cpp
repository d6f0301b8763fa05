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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

// What the listing gathers before it writes.
constexpr size_t kOutputBlock = 64 * 1024;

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
    // Most names are plain and stand as they are: they go out together, a block at a time,
    // and only the others are escaped and converted one by one.
    std::string strOut;
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
    {
        const CString& strName = arrNames[i];
        const std::string_view svName(strName, static_cast<size_t>(strName.GetLength()));
        if (IsPlainText(svName))
            strOut.append(svName).append(1, '\n');
        else
            strOut += SystemToTerminal(EscapeText(ToStd(strName)) + "\n");
        if (strOut.size() >= kOutputBlock)
        {
            WriteBytes(stdout, strOut);
            strOut.clear();
        }
    }
    WriteBytes(stdout, strOut);
    return kExitOk;
}

namespace
{

struct CShown
{
    std::string m_strName;
    bool m_bFound = false;
    FTPSTATIONRECORD m_record = {};
    std::string m_strIP, m_strUser, m_strPassword, m_strMemo;
};

BOOL TakeShown(const FTPSTATIONRECORD* pRecord, LPARAM lParam)
{
    CShown& shown = *reinterpret_cast<CShown*>(lParam);
    shown.m_bFound = true;
    shown.m_record = *pRecord;
    shown.m_strIP.assign(pRecord->lpszIP, pRecord->cchIP);
    shown.m_strUser.assign(pRecord->lpszUserName, pRecord->cchUserName);
    shown.m_strPassword.assign(pRecord->lpszPassword, pRecord->cchPassword);
    shown.m_strMemo.assign(pRecord->lpszMemo, pRecord->cchMemo);
    return FALSE;
}

} // namespace

int ShowStation(const CStationModule& module, const CCommandLine& cmd)
{
    CShown shown;
    shown.m_strName = cmd.m_arrArguments.front();
    const bool bPassword = cmd.Has("password");
    // Without --password no password is opened.
    const DWORD dwError = module.m_pfnFindFTPStationRecord(
        shown.m_strName.c_str(), bPassword ? FTPRECORD_WITH_PASSWORDS : 0, TakeShown,
        reinterpret_cast<LPARAM>(&shown));
    if (dwError == ERROR_NOT_FOUND || (dwError == ERROR_SUCCESS && !shown.m_bFound))
        return NoSuchStation(shown.m_strName);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("read", dwError);
    const bool bAnonymous = shown.m_record.bAnonymous != FALSE;
    if (bPassword && !bAnonymous && shown.m_record.dwPasswordState == FTPPASSWORD_OTHER_KEY)
        return Fail("cannot show the password of '" + EscapeText(shown.m_strName) +
                    "': " + SealedWithOtherKeyReason());

    // An anonymous station logs in as "anonymous" with no password, whatever it keeps.
    Write(stdout, "address: " + EscapeText(shown.m_strIP) + "\n");
    Write(stdout, "port: " + std::to_string(shown.m_record.nPort) + "\n");
    Write(stdout, "user: " + EscapeText(bAnonymous ? "anonymous" : shown.m_strUser) + "\n");
    if (bPassword)
        Write(stdout, "password: " + EscapeText(bAnonymous ? "" : shown.m_strPassword) + "\n");
    Write(stdout, std::string("anonymous: ") + (bAnonymous ? "yes" : "no") + "\n");
    Write(stdout, "memo: " + EscapeText(shown.m_strMemo) + "\n");
    WipePassword(shown.m_strPassword);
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

// What add and edit judge alike: an anonymous station takes no account, a port is 1 to 65535,
// and every text given is one the host can hand back whole. strName is the name to give the
// station, empty when none is given.
std::string CheckStationOptions(const CCommandLine& cmd, const std::string& strName)
{
    if (cmd.Has("anonymous") && (cmd.Has("user") || cmd.Has("password-stdin")))
        return std::string("--anonymous takes no ") +
               (cmd.Has("user") ? "--user" : "--password-stdin");
    if (cmd.Has("port") && !ParsePort(cmd.Value("port")))
        return "the port must be a decimal number from 1 to 65535";
    for (const std::string& strProblem :
         {strName.empty() ? std::string() : CheckStationName(strName),
          CheckStationAddress(cmd.Value("ip")), CheckStationUser(cmd.Value("user")),
          CheckStationMemo(cmd.Value("memo"))})
        if (!strProblem.empty())
            return strProblem;
    return std::string();
}

// The password add or edit was given, checked, into strPassword; the exit status when it
// cannot be had.
std::optional<int> TakePassword(const CCommandLine& cmd, std::string& strPassword)
{
    std::string strProblem;
    std::optional<std::string> password = GetPassword(cmd, strProblem);
    if (!password)
        return Fail(strProblem);
    strPassword = std::move(*password);
    strProblem = CheckStationPassword(strPassword);
    if (strProblem.empty())
        return std::nullopt;
    WipePassword(strPassword);
    return Fail(strProblem);
}

int NameTaken(const std::string& strTaken)
{
    return Fail("a station named '" + EscapeText(strTaken) + "' already exists");
}

// The arguments of add that can be judged without the module.
std::string CheckAddArguments(const CCommandLine& cmd)
{
    if (!cmd.Has("ip"))
        return "add needs --ip ADDR";
    return CheckStationOptions(cmd, cmd.m_arrArguments.front());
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
        return NameTaken(strTaken);

    std::string strPassword;
    if (!bAnonymous)
        if (const std::optional<int> nExit = TakePassword(cmd, strPassword))
            return *nExit;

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
        return NameTaken(*szTaken != '\0' ? szTaken : strName);
    return StationFileFailed("update", dwError != ERROR_SUCCESS ? dwError : change.dwError);
}

// The arguments of edit that can be judged without the module.
std::string CheckEditArguments(const CCommandLine& cmd)
{
    static const char* const kChanges[] = {"name", "ip",        "port",         "user",
                                           "memo", "anonymous", "no-anonymous", "password-stdin"};
    if (std::none_of(std::begin(kChanges), std::end(kChanges),
                     [&](const char* pszOption) { return cmd.Has(pszOption); }))
        return "edit needs at least one field to change";
    if (cmd.Has("anonymous") && cmd.Has("no-anonymous"))
        return "--anonymous and --no-anonymous exclude each other";
    if (cmd.Has("name") && cmd.Value("name").empty())
        return "the new name must not be empty";
    if (cmd.Has("ip") && cmd.Value("ip").empty())
        return "the address must not be empty";
    return CheckStationOptions(cmd, cmd.Value("name"));
}

int EditStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    const std::string strNewName = cmd.Value("name");
    const std::string strIP = cmd.Value("ip");
    const std::string strUser = cmd.Value("user");
    const std::string strMemo = cmd.Value("memo");

    std::string strPassword;
    if (cmd.Has("password-stdin"))
        if (const std::optional<int> nExit = TakePassword(cmd, strPassword))
            return *nExit;

    FTPSTATIONCHANGE change = {};
    char szTaken[kMaxFieldBytes + 32] = {0};
    change.cbSize = sizeof change;
    change.dwAction = FTPCHANGE_EDIT;
    change.lpszName = strName.c_str();
    change.lpszNewName = strNewName.c_str();
    change.lpszIP = strIP.c_str();
    change.lpszUserName = strUser.c_str();
    change.lpszPassword = strPassword.c_str();
    change.lpszMemo = strMemo.c_str();
    change.lpszResultName = szTaken;
    change.cchResultName = sizeof szTaken;
    const struct
    {
        const char* pszOption;
        DWORD dwField;
    } kFields[] = {{"name", FTPFIELD_NAME},           {"ip", FTPFIELD_IP},
                   {"port", FTPFIELD_PORT},           {"user", FTPFIELD_USERNAME},
                   {"memo", FTPFIELD_MEMO},           {"password-stdin", FTPFIELD_PASSWORD},
                   {"anonymous", FTPFIELD_ANONYMOUS}, {"no-anonymous", FTPFIELD_ANONYMOUS}};
    for (const auto& field : kFields)
        if (cmd.Has(field.pszOption))
            change.dwFlags |= field.dwField;
    if (cmd.Has("port"))
        change.nPort = *ParsePort(cmd.Value("port"));
    // Giving an account ends anonymous login, as typing one in the manager does.
    change.bAnonymous = cmd.Has("anonymous") ? TRUE : FALSE;
    if (cmd.Has("user") || cmd.Has("password-stdin"))
        change.dwFlags |= FTPFIELD_ANONYMOUS;

    const DWORD dwError = module.m_pfnApplyFTPStationChanges(0, &change, 1);
    WipePassword(strPassword);
    if (change.dwOutcome == FTPOUTCOME_FAILED && change.dwError == ERROR_NOT_FOUND)
        return NoSuchStation(strName);
    if (change.dwOutcome == FTPOUTCOME_SKIPPED)
        return NameTaken(szTaken);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed(change.dwOutcome == FTPOUTCOME_NOT_TRIED ? "read" : "update",
                                 dwError);
    return kExitOk;
}

int DeleteStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    // Looked up first among the names, without the lock: a name that is not stored writes
    // nothing, not even the lock file. A file that cannot be read is left to the delete to
    // report.
    CStringArray arrNames;
    if (module.Names(arrNames) == ERROR_SUCCESS &&
        std::none_of(arrNames.GetData(), arrNames.GetData() + arrNames.GetSize(),
                     [&](const CString& str) { return ToStd(str) == strName; }))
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
