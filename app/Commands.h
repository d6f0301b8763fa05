// The commands of corvane-host, described once: the command line is parsed, checked and
// dispatched from this table, and the help, each command's help, the man page and the shell
// completions are all written from it (the latter two at build time, by the host itself).
//
// A command is one row of kCommands in Commands.cpp: its name, its arguments, its options and
// its texts, the function that judges its words before the module is loaded and the one that
// runs it. An option is one row in its command's list; an option several commands share is a
// constant there.
#pragma once

#include "CommandLine.h"
#include "StationModule.h"

#include <string>
#include <vector>

// What a shell may offer for a word.
enum class ECompletion
{
    None,
    // A station name, from `corvane-host list`.
    Station,
    // A format that can be read (import) or written (export).
    ReadFormat,
    WriteFormat,
    File,
    Command,
    // A command of the user's shell.
    ShellCommand,
    // One of the words in pszWords.
    Words,
};

struct CCommandArgument
{
    const char* pszName; // as help shows it: NAME, FILE
    ECompletion eComplete = ECompletion::None;
    bool bOptional = false;
    // Station text: it reaches the station file, so it comes from the terminal's character set
    // into the system code page.
    bool bStationText = false;
};

struct CCommandOption
{
    const char* pszName; // without the dashes
    // What help calls its value ("ADDR"); null for a flag.
    const char* pszValue;
    const char* pszHelp;
    ECompletion eComplete = ECompletion::None;
    // The values for ECompletion::Words, blank-separated.
    const char* pszWords = nullptr;
    // Shown without brackets in the synopsis; the command's check insists on it.
    bool bRequired = false;
    bool bStationText = false;
    // A flag that may take a value all the same: the next word is its value when it starts
    // with pszValuePrefix; help shows it as pszOptionalValue.
    const char* pszValuePrefix = nullptr;
    const char* pszOptionalValue = nullptr;
};

struct CCommand
{
    const char* pszName;
    std::vector<CCommandArgument> arrArguments;
    std::vector<CCommandOption> arrOptions;
    // One line for the list of commands.
    const char* pszSummary;
    // The command's own help: paragraphs separated by an empty line, each wrapped when shown.
    const char* pszHelp;
    // Judges the words before the module is loaded; empty when they are good. May be null.
    std::string (*pfnCheck)(const CCommandLine& cmd);
    // Runs the command; the exit status. Null for help, which needs no module.
    int (*pfnRun)(const CStationModule& module, const CCommandLine& cmd);
};

// An entry of the man page's FILES, ENVIRONMENT, EXIT STATUS or EXAMPLES.
struct CDocEntry
{
    const char* pszTerm;
    const char* pszText;
};

extern const std::vector<CCommand> kCommands;
// The options of every command: --help and --version.
extern const std::vector<CCommandOption> kGlobalOptions;
extern const std::vector<CDocEntry> kFiles;
extern const std::vector<CDocEntry> kEnvironment;
extern const std::vector<CDocEntry> kExitStatuses;
extern const std::vector<CDocEntry> kExamples;

// The command of that name, or null.
const CCommand* FindCommand(const std::string& strName);
// The option of that name in any command, or among the global ones; null for none. An option
// means the same, with or without a value, wherever it is used.
const CCommandOption* FindAnyOption(const std::string& strName);
// The command's own option of that name, or null.
const CCommandOption* FindCommandOption(const CCommand& command, const std::string& strName);

// The handlers kept in main.cpp.
std::string CheckAddArguments(const CCommandLine& cmd);
std::string CheckConnectArguments(const CCommandLine& cmd);
int ListStations(const CStationModule& module, const CCommandLine& cmd);
int ShowStation(const CStationModule& module, const CCommandLine& cmd);
int AddStation(const CStationModule& module, const CCommandLine& cmd);
std::string CheckEditArguments(const CCommandLine& cmd);
int EditStation(const CStationModule& module, const CCommandLine& cmd);
int DeleteStation(const CStationModule& module, const CCommandLine& cmd);
int ConnectStation(const CStationModule& module, const CCommandLine& cmd);
