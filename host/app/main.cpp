// corvane-host: the host program's command line over the Corvane module's exports.
#include "CommandLine.h"
#include "Connect.h"
#include "Export.h"
#include "HostOutput.h"
#include "HostText.h"
#include "Import.h"
#include "Manage.h"
#include "PasswordInput.h"
#include "StationFields.h"
#include "StationModule.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

constexpr const char kUsage[] =
    "Usage: corvane-host COMMAND [ARGUMENTS]\n"
    "Keeps the FTP stations of the station file.\n"
    "\n"
    "Commands:\n"
    "  manage [--exec CMD] [--timeout S] [TLS OPTIONS]\n"
    "                            open the station manager in the terminal; after Connect\n"
    "                            the host connects to that station as connect does\n"
    "  list                      print the station names, one a line\n"
    "  show NAME [--password]    print the station's address, port, user name, whether\n"
    "                            it is anonymous and its memo; with --password also its\n"
    "                            password\n"
    "  add NAME --ip ADDR [--port N] [--user U] [--memo M] [--password-stdin]\n"
    "                            add a station; the port is 21 unless given (0 to 65535);\n"
    "                            the password is read as one line from standard input\n"
    "                            with --password-stdin, else asked when standard input\n"
    "                            is a terminal, else empty\n"
    "  edit NAME [--name NEW] [--ip ADDR] [--port N] [--user U] [--memo M]\n"
    "       [--anonymous|--no-anonymous] [--password-stdin]\n"
    "                            change the given fields of the station and keep the\n"
    "                            others; a new name taken in any letter case is refused\n"
    "  delete NAME               delete the station\n"
    "  connect NAME [--exec CMD] [--timeout S] [TLS OPTIONS]\n"
    "                            log in to the station's server and list its starting\n"
    "                            directory; with --exec instead run CMD through /bin/sh -c\n"
    "                            with the station in CORVANE_STATION, CORVANE_ADDRESS,\n"
    "                            CORVANE_PORT, CORVANE_USER and CORVANE_PASSWORD and end\n"
    "                            with its status; give up when the server is silent for\n"
    "                            S seconds (15 unless given)\n"
    "  import FORMAT FILE [--dry-run] [--on-conflict skip|rename|replace]\n"
    "                            add the FTP sites of another client's file; FORMAT is\n"
    "                            filezilla, netrc, lftp or winscp; a name taken in any\n"
    "                            letter case is skipped, renamed NAME (2) or replaced;\n"
    "                            --dry-run tells what would happen and writes nothing\n"
    "  export FORMAT FILE [--force] [--with-passwords]\n"
    "                            write every station as filezilla, netrc or lftp into\n"
    "                            FILE (mode 0600, never over a file without --force)\n"
    "                            or to standard output for -; passwords only with\n"
    "                            --with-passwords\n"
    "\n"
    "TLS options of connect and manage:\n"
    "  --tls auto|require        TLS whenever the server offers it (auto), else a warning\n"
    "                            when the password goes in clear text; require: refuse a\n"
    "                            server without TLS before the user name is sent\n"
    "  --cacert FILE             trust the CA or certificate in FILE (the name is still\n"
    "                            checked); else CURL_CA_BUNDLE or SSL_CERT_FILE if set\n"
    "  --trust                   print the server's key (SHA256:...) and stop before the\n"
    "                            user name is sent\n"
    "  --trust SHA256:KEY        pin that key for the station's address and port, then\n"
    "                            connect; a pinned server must always show that key\n"
    "\n"
    "Options may come before or after NAME, as --opt VALUE or --opt=VALUE; -- ends them.\n"
    "  -h, --help                print this help\n";

std::string ToStd(const CString& str)
{
    return std::string(static_cast<LPCSTR>(str), static_cast<size_t>(str.GetLength()));
}

int UsageError(const std::string& strMessage)
{
    Write(stderr, "corvane-host: " + strMessage + "\n\n");
    fputs(kUsage, stderr);
    return kExitUsage;
}

int NoSuchStation(const std::string& strName)
{
    return Fail("no station named '" + EscapeText(strName) + "'");
}

// A port is a plain decimal number: no sign, no blanks, nothing after it.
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
    return nPort;
}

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
    if (std::string_view(pRecord->lpszName, pRecord->cchName) != shown.m_strName)
        return TRUE;
    shown.m_bFound = true;
    shown.m_record = *pRecord;
    shown.m_strIP.assign(pRecord->lpszIP, pRecord->cchIP);
    shown.m_strUser.assign(pRecord->lpszUserName, pRecord->cchUserName);
    shown.m_strPassword.assign(pRecord->lpszPassword, pRecord->cchPassword);
    shown.m_strMemo.assign(pRecord->lpszMemo, pRecord->cchMemo);
    return FALSE;
}

int ShowStation(const CStationModule& module, const CCommandLine& cmd)
{
    CShown shown;
    shown.m_strName = cmd.m_arrArguments.front();
    const bool bPassword = cmd.Has("password");
    // Without --password no password is opened.
    const DWORD dwError = module.m_pfnRetriveFTPStationRecords(
        bPassword ? FTPRECORD_WITH_PASSWORDS : 0, TakeShown, reinterpret_cast<LPARAM>(&shown));
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("read", dwError);
    if (!shown.m_bFound)
        return NoSuchStation(shown.m_strName);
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

std::optional<std::string> GetPassword(const CCommandLine& cmd)
{
    if (cmd.Has("password-stdin"))
        return ReadPasswordLine();
    if (isatty(STDIN_FILENO))
        return AskPassword("Password: ");
    return std::string();
}

// The arguments of add that can be judged without the module.
std::string CheckAddArguments(const CCommandLine& cmd)
{
    if (!cmd.Has("ip"))
        return "add needs --ip ADDR";
    if (!ParsePort(cmd.Value("port", "21")))
        return "the port must be a decimal number from 0 to 65535";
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

    // Before a password is asked for at the terminal, typing it would be in vain; otherwise
    // the add itself says so, and the file is read once.
    std::string strTaken;
    const bool bAsks = !cmd.Has("password-stdin") && isatty(STDIN_FILENO);
    if (bAsks && module.FindNameIgnoringCase(strName, strTaken))
        return Fail("a station named '" + EscapeText(strTaken) + "' already exists");

    std::optional<std::string> password = GetPassword(cmd);
    if (!password)
        return Fail(cmd.Has("password-stdin")
                        ? "cannot read the password from standard input (closed, not readable, "
                          "or a line over 4 KiB)"
                        : "cannot read the password");
    std::string strPassword = std::move(*password);
    const std::string strProblem = CheckStationPassword(strPassword);
    if (!strProblem.empty())
    {
        WipePassword(strPassword);
        return Fail(strProblem);
    }

    const bool bAdded =
        module.m_pfnAddNewFTPStation(strName.c_str(), strIP.c_str(), nPort, strUser.c_str(),
                                     strPassword.c_str(), strMemo.c_str());
    const DWORD dwError = GetLastError();
    WipePassword(strPassword);
    if (bAdded)
        return kExitOk;
    // Another process may have just added the name.
    if (dwError == ERROR_ALREADY_EXISTS)
    {
        if (!module.FindNameIgnoringCase(strName, strTaken))
            strTaken = strName;
        return Fail("a station named '" + EscapeText(strTaken) + "' already exists");
    }
    return StationFileFailed("update", dwError);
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
    if (cmd.Has("anonymous") && (cmd.Has("user") || cmd.Has("password-stdin")))
        return "an anonymous station takes no user name or password";
    if (cmd.Has("port"))
    {
        const std::optional<int> port = ParsePort(cmd.Value("port"));
        if (!port || *port < 1)
            return "the port must be a decimal number from 1 to 65535";
    }
    if (cmd.Has("name") && cmd.Value("name").empty())
        return "the new name must not be empty";
    if (cmd.Has("ip") && cmd.Value("ip").empty())
        return "the address must not be empty";
    for (const std::string& strProblem :
         {cmd.Has("name") ? CheckStationName(cmd.Value("name")) : std::string(),
          CheckStationAddress(cmd.Value("ip")), CheckStationUser(cmd.Value("user")),
          CheckStationMemo(cmd.Value("memo"))})
        if (!strProblem.empty())
            return strProblem;
    return std::string();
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
    {
        std::optional<std::string> password = ReadPasswordLine();
        if (!password)
            return Fail("cannot read the password from standard input (closed, not readable, "
                        "or a line over 4 KiB)");
        strPassword = std::move(*password);
        const std::string strProblem = CheckStationPassword(strPassword);
        if (!strProblem.empty())
        {
            WipePassword(strPassword);
            return Fail(strProblem);
        }
    }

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
        return Fail("a station named '" + EscapeText(szTaken) + "' already exists");
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed(change.dwOutcome == FTPOUTCOME_NOT_TRIED ? "read" : "update",
                                 dwError);
    return kExitOk;
}

int DeleteStation(const CStationModule& module, const CCommandLine& cmd)
{
    const std::string& strName = cmd.m_arrArguments.front();
    module.m_pfnDeleteFTPStation(strName.c_str());
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_NOT_FOUND)
        return NoSuchStation(strName);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("update", dwError);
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

struct Command
{
    const char* pszName;
    size_t nArguments;
    std::set<std::string> setOptions;
    // Judges the arguments before the module is loaded; empty when they are good.
    std::function<std::string(const CCommandLine&)> pfnCheck;
    std::function<int(const CStationModule&, const CCommandLine&)> pfnRun;
};

const Command kCommands[] = {
    {"manage",
     0,
     {"exec", "timeout", "cacert", "tls", "trust"},
     CheckConnectArguments,
     ManageStations},
    {"list", 0, {}, nullptr, ListStations},
    {"show", 1, {"password"}, nullptr, ShowStation},
    {"add", 1, {"ip", "port", "user", "memo", "password-stdin"}, CheckAddArguments, AddStation},
    {"edit",
     1,
     {"name", "ip", "port", "user", "memo", "anonymous", "no-anonymous", "password-stdin"},
     CheckEditArguments,
     EditStation},
    {"delete", 1, {}, nullptr, DeleteStation},
    {"connect",
     1,
     {"exec", "timeout", "cacert", "tls", "trust"},
     CheckConnectArguments,
     ConnectStation},
    {"import", 2, {"dry-run", "on-conflict"}, CheckImportArguments, ImportStations},
    {"export", 2, {"force", "with-passwords"}, CheckExportArguments, ExportStations},
};

const Command* FindCommand(const std::string& strName)
{
    for (const Command& command : kCommands)
        if (strName == command.pszName)
            return &command;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail, as a full disk does, instead of ending the program
    // halfway through a save.
    signal(SIGXFSZ, SIG_IGN);

    const CCommandLine cmd = ParseCommandLine(argc, argv);
    if (cmd.m_bHelp)
    {
        fputs(kUsage, stdout);
        return fflush(stdout) == 0 ? kExitOk : kExitFailed;
    }
    if (!cmd.m_strError.empty())
        return UsageError(cmd.m_strError);

    const Command* pCommand = FindCommand(cmd.m_strCommand);
    if (pCommand == nullptr)
        return UsageError("unknown command '" + EscapeText(cmd.m_strCommand) + "'");
    // Options first: the value of an option that does not exist is taken for one more argument,
    // and the option is what the user has to hear about.
    for (const auto& [strOption, strValue] : cmd.m_mapOptions)
        if (!pCommand->setOptions.contains(strOption))
            return UsageError("option '--" + strOption + "' does not go with " + pCommand->pszName);
    if (cmd.m_arrArguments.size() != pCommand->nArguments)
        return UsageError(
            pCommand->nArguments == 0   ? std::string(pCommand->pszName) + " takes no arguments"
            : pCommand->nArguments == 1 ? std::string(pCommand->pszName) + " needs exactly one NAME"
                                        : std::string(pCommand->pszName) + " needs FORMAT FILE");
    if (pCommand->pfnCheck)
    {
        const std::string strProblem = pCommand->pfnCheck(cmd);
        if (!strProblem.empty())
            return UsageError(strProblem);
    }

    CStationModule module;
    std::string strError;
    if (!module.Load(strError))
        return Fail(strError);

    int nExit = kExitFailed;
    try
    {
        nExit = pCommand->pfnRun(module, cmd);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("out of memory");
    }
    if (fflush(stdout) != 0 || ferror(stdout))
        return Fail("cannot write the output");
    return nExit;
}
