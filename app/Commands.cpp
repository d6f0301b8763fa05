#include "Commands.h"

#include "Export.h"
#include "Import.h"
#include "Manage.h"

namespace
{

const CCommandArgument kName = {"NAME", ECompletion::Station, false, true};

const CCommandOption kExec = {
    "exec", "CMD",
    "run CMD through /bin/sh -c instead of connecting, with the station in CORVANE_STATION, "
    "CORVANE_ADDRESS, CORVANE_PORT, CORVANE_USER and CORVANE_PASSWORD, and end with its status; "
    "$CORVANE_EXEC is the default unless a TLS option is given",
    ECompletion::ShellCommand};
const CCommandOption kTimeout = {
    "timeout", "S",
    "give up when the server is silent for S seconds while connecting, in a reply or in the "
    "listing (1 to 86400; 15 unless given)"};

const CCommandOption kTls = {"tls", "auto|require",
                             "auto (the default): TLS whenever the server offers it, and a "
                             "warning when the password goes in clear text; require: refuse a "
                             "server without TLS before the user name is sent",
                             ECompletion::Words, "auto require"};
const CCommandOption kCacert = {"cacert", "FILE",
                                "trust the CA or certificate in FILE (the name is still "
                                "checked); else CURL_CA_BUNDLE or SSL_CERT_FILE if set",
                                ECompletion::File};
const CCommandOption kTrust = {
    "trust",
    nullptr,
    "alone: print the server's key (SHA256:...) and stop before the user name is sent; with "
    "SHA256:KEY: pin that key for the station's address and port, then connect (a pinned "
    "server must always show that key)",
    ECompletion::None,
    nullptr,
    false,
    false,
    "SHA256:",
    "SHA256:KEY"};

} // namespace

const std::vector<CCommand> kCommands = {
    {"manage",
     {},
     {kExec, kTimeout, kTls, kCacert, kTrust},
     "open the station manager in the terminal",
     "Opens the station manager in the terminal. After Connect the host connects to that "
     "station as connect does, with the same options.",
     CheckConnectArguments,
     ManageStations},
    {"list",
     {},
     {},
     "print the station names, one a line",
     "Prints the names of the stations, one a line, in the station file's order.",
     nullptr,
     ListStations},
    {"show",
     {kName},
     {{"password", nullptr, "print the station's password as well"}},
     "print a station's address, port, user name, anonymous flag and memo",
     "Prints the station's address, port, user name, whether it is anonymous and its memo, "
     "one a line as \"address: ADDR\"; an anonymous station's user is \"anonymous\".",
     nullptr,
     ShowStation},
    {"add",
     {kName},
     {{"ip", "ADDR", "the server's host name or address", ECompletion::None, nullptr, true, true},
      {"port", "N", "the server's port, 1 to 65535 (21 unless given)"},
      {"user", "U", "the user name", ECompletion::None, nullptr, false, true},
      {"memo", "M", "a note kept with the station", ECompletion::None, nullptr, false, true},
      {"anonymous", nullptr, "log in as anonymous with an empty password; no password is asked"},
      {"password-stdin", nullptr,
       "read the password as one line from standard input (up to 4 KiB)"}},
     "add a station",
     "Adds a station; a name taken in any letter case is refused. The password is read from "
     "standard input with --password-stdin, else asked when standard input is a terminal, "
     "else empty.",
     CheckAddArguments,
     AddStation},
    {"edit",
     {kName},
     {{"name", "NEW", "rename the station; a name taken in any letter case is refused",
       ECompletion::None, nullptr, false, true},
      {"ip", "ADDR", "the server's host name or address", ECompletion::None, nullptr, false, true},
      {"port", "N", "the server's port, 1 to 65535"},
      {"user", "U", "the user name; it ends anonymous login", ECompletion::None, nullptr, false,
       true},
      {"memo", "M", "a note kept with the station", ECompletion::None, nullptr, false, true},
      {"anonymous", nullptr, "log in as anonymous with an empty password"},
      {"no-anonymous", nullptr, "log in with the station's own account again"},
      {"password-stdin", nullptr,
       "read the new password as one line from standard input (up to 4 KiB); it ends "
       "anonymous login"}},
     "change fields of a station",
     "Changes the given fields of the station of exactly that name and keeps the others, in "
     "one transaction.",
     CheckEditArguments,
     EditStation},
    {"delete",
     {kName},
     {},
     "delete a station",
     "Deletes the station of exactly that name. A name that is not stored fails, and the "
     "station file is not written.",
     nullptr,
     DeleteStation},
    {"connect",
     {kName},
     {kExec, kTimeout, kTls, kCacert, kTrust},
     "log in to a station's server and list its starting directory",
     "Logs in to the station's FTP server, with explicit TLS whenever the server offers it, and "
     "lists its starting directory; \"connected to NAME (URL)\" goes to standard error. With "
     "--exec (or $CORVANE_EXEC) runs CMD instead.",
     CheckConnectArguments,
     ConnectStation},
    {"import",
     {{"FORMAT", ECompletion::ReadFormat}, {"FILE", ECompletion::File}},
     {{"dry-run", nullptr, "tell what would happen and write nothing"},
      {"on-conflict", "WHAT",
       "a name taken in any letter case is skipped (skip, the default), renamed NAME (2) "
       "(rename) or replaced (replace)",
       ECompletion::Words, "skip rename replace"}},
     "add the FTP sites of another client's file",
     "Adds the FTP sites of another client's file; FORMAT is filezilla, netrc, lftp or winscp. "
     "A port outside 1 to 65535 is refused.",
     CheckImportArguments,
     ImportStations},
    {"export",
     {{"FORMAT", ECompletion::WriteFormat}, {"FILE", ECompletion::File}},
     {{"force", nullptr, "write over a FILE that exists"},
      {"with-passwords", nullptr, "write the passwords too"}},
     "write every station into another client's file",
     "Writes every station as filezilla, netrc or lftp into FILE (mode 0600, never over a file "
     "without --force), or to standard output for -.",
     CheckExportArguments,
     ExportStations},
    {"help",
     {{"COMMAND", ECompletion::Command, true}},
     {},
     "print the help of every command, or of one",
     "Prints the help of every command, or of COMMAND.",
     nullptr,
     nullptr},
};

const std::vector<CCommandOption> kGlobalOptions = {
    {"help", nullptr, "print the help (of the command when one is given) and end"},
    {"version", nullptr, "print the version and end"},
};

const std::vector<CDocEntry> kFiles = {
    {"$ZARVO_HOME/ftpstation.dat",
     "the station file; the host's directory is $ZARVO_HOME, else $XDG_CONFIG_HOME/zarvo, else "
     "~/.config/zarvo. It is replaced whole at every save, under the lock ftpstation.dat.lock "
     "beside it."},
    {"$XDG_DATA_HOME/win32/dpapi.key",
     "the per-user key that seals the passwords (~/.local/share/win32/dpapi.key unless "
     "XDG_DATA_HOME is set)."},
    {"$ZARVO_HOME/strings.ini",
     "the texts of the manager, when it exists; else share/zarvo/strings.ini of the "
     "installation."},
};

const std::vector<CDocEntry> kEnvironment = {
    {"CORVANE_EXEC",
     "the default of --exec for connect and manage; an --exec given wins, an empty value is no "
     "default, and --tls, --cacert or --trust connect without it. It is not passed on to CMD."},
    {"ZARVO_HOME, XDG_CONFIG_HOME, HOME", "where the host's directory is (see FILES)."},
    {"XDG_DATA_HOME", "where the password key is."},
    {"WIN32_ACP",
     "the station file's code page: UTF-8 unless it names 932 (Shift-JIS), 936, 949 or 950. "
     "The command line converts between it and the terminal's character set (LC_ALL, LC_CTYPE, "
     "LANG); under the C locale the terminal is taken to speak UTF-8."},
    {"TERM", "the terminal the manager draws on."},
};

const std::vector<CDocEntry> kExitStatuses = {
    {"0", "done."},
    {"1", "failed: no such station, a taken name, a station file that cannot be read or written, a "
          "server that cannot be reached; the reason is on standard error."},
    {"2", "a usage error: one line saying what is wrong and which help to read."},
    {"other", "with --exec: CMD's own status, or 128 + the signal that ended it."},
};

const std::vector<CDocEntry> kExamples = {
    {"corvane-host add home --ip ftp.example.org --user alice",
     "adds a station and asks for its password."},
    {"corvane-host add mirror --ip ftp.gnu.org --anonymous", "adds an anonymous station."},
    {"corvane-host import filezilla ~/.config/filezilla/sitemanager.xml --dry-run",
     "tells what an import would add."},
    {"export CORVANE_EXEC='LFTP_PASSWORD=$CORVANE_PASSWORD exec lftp --env-password "
     "-u \"$CORVANE_USER\" -p \"$CORVANE_PORT\" \"$CORVANE_ADDRESS\"'; corvane-host connect home",
     "opens an interactive lftp session on the station every time; lftp takes the password "
     "from LFTP_PASSWORD in its environment, never from a command line."},
};

const CCommand* FindCommand(const std::string& strName)
{
    for (const CCommand& command : kCommands)
        if (strName == command.pszName)
            return &command;
    return nullptr;
}

const CCommandOption* FindCommandOption(const CCommand& command, const std::string& strName)
{
    for (const CCommandOption& option : command.arrOptions)
        if (strName == option.pszName)
            return &option;
    return nullptr;
}

const CCommandOption* FindAnyOption(const std::string& strName)
{
    for (const CCommandOption& option : kGlobalOptions)
        if (strName == option.pszName)
            return &option;
    for (const CCommand& command : kCommands)
        if (const CCommandOption* pOption = FindCommandOption(command, strName))
            return pOption;
    return nullptr;
}
