// corvane-host: the command line over the Corvane module's exports, dispatched from the
// command table (Commands.cpp).
#include "CommandDocs.h"
#include "CommandLine.h"
#include "Commands.h"
#include "HostOutput.h"
#include "HostText.h"
#include "StationModule.h"
#include "TerminalText.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>

namespace
{

// What the build writes from the table: `corvane-host --generate man|bash|zsh FILE`. Not an
// option of any command, so neither the help nor the page shows it.
constexpr const char kGenerate[] = "--generate";

int PrintText(const std::string& strText)
{
    WriteBytes(stdout, strText);
    return fflush(stdout) == 0 && !ferror(stdout) ? kExitOk : kExitFailed;
}

int Generate(const std::string& strWhat, const char* pszPath)
{
    std::string strText;
    if (strWhat == "man")
        strText = ManPage();
    else if (strWhat == "bash")
        strText = BashCompletion();
    else if (strWhat == "zsh")
        strText = ZshCompletion();
    else
    {
        WriteBytes(stderr, "corvane-host: --generate takes man, bash or zsh\n");
        return kExitUsage;
    }
    FILE* pFile = fopen(pszPath, "we");
    if (pFile == nullptr)
        return Fail(std::string("cannot write ") + pszPath + ": " + strerror(errno));
    WriteBytes(pFile, strText);
    if (fclose(pFile) != 0)
        return Fail(std::string("cannot write ") + pszPath + ": " + strerror(errno));
    return kExitOk;
}

// One line: what is wrong, and which help tells more.
int UsageError(const std::string& strMessage, const CCommand* pCommand)
{
    const std::string strHelp = pCommand != nullptr && pCommand->pfnRun != nullptr
                                    ? std::string("corvane-host help ") + pCommand->pszName
                                    : std::string("corvane-host --help");
    WriteBytes(stderr,
               "corvane-host: " + SystemToTerminal(strMessage) + "; see '" + strHelp + "'\n");
    return kExitUsage;
}

std::string ArgumentCountProblem(const CCommand& command)
{
    std::string strNeeded;
    size_t nRequired = 0;
    for (const CCommandArgument& argument : command.arrArguments)
    {
        if (argument.bOptional)
            continue;
        strNeeded += (strNeeded.empty() ? "" : " ") + std::string(argument.pszName);
        ++nRequired;
    }
    if (command.arrArguments.empty())
        return std::string(command.pszName) + " takes no arguments";
    if (nRequired == 0)
        return std::string(command.pszName) + " takes at most " +
               std::to_string(command.arrArguments.size()) + " argument";
    if (nRequired == 1 && command.arrArguments.size() == 1)
        return std::string(command.pszName) + " needs exactly one " + strNeeded;
    return std::string(command.pszName) + " needs " + strNeeded;
}

// The station text among the words, from the terminal's character set into the system code
// page; false with the problem when one cannot be.
bool ConvertStationText(const CCommand& command, CCommandLine& cmd, std::string& strProblem)
{
    for (size_t i = 0; i < cmd.m_arrArguments.size() && i < command.arrArguments.size(); ++i)
    {
        if (!command.arrArguments[i].bStationText)
            continue;
        std::string strWhat = "the " + std::string(command.arrArguments[i].pszName);
        for (char& c : strWhat)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::optional<std::string> converted =
            TerminalToSystem(cmd.m_arrArguments[i], strWhat.c_str(), strProblem);
        if (!converted)
            return false;
        cmd.m_arrArguments[i] = std::move(*converted);
    }
    for (auto& [strOption, strValue] : cmd.m_mapOptions)
    {
        const CCommandOption* pOption = FindCommandOption(command, strOption);
        if (pOption == nullptr || !pOption->bStationText)
            continue;
        const std::string strWhat = "--" + strOption;
        std::optional<std::string> converted =
            TerminalToSystem(strValue, strWhat.c_str(), strProblem);
        if (!converted)
            return false;
        strValue = std::move(*converted);
    }
    return true;
}

int Help(const CCommandLine& cmd)
{
    if (cmd.m_arrArguments.empty())
        return PrintText(GeneralHelp());
    const CCommand* pCommand = FindCommand(cmd.m_arrArguments.front());
    if (pCommand == nullptr)
        return UsageError("unknown command '" + EscapeText(cmd.m_arrArguments.front()) + "'",
                          nullptr);
    return PrintText(CommandHelp(*pCommand));
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail, as a full disk does, instead of ending the program
    // halfway through a save.
    signal(SIGXFSZ, SIG_IGN);
    // Large blocks (a big file's text, its sites, a batch's changes) go back to the system
    // when they are freed. Left to itself the allocator raises that threshold after the first
    // large free and keeps later ones in the heap, where a block freed in the middle cannot
    // serve the next large one: an import would peak at what it once held, not what it holds.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (argc == 4 && strcmp(argv[1], kGenerate) == 0)
        return Generate(argv[2], argv[3]);
    InitTerminalCharset();

    CCommandLine cmd = ParseCommandLine(argc, argv);
    const CCommand* pCommand = FindCommand(cmd.m_strCommand);
    if (cmd.m_bHelp)
        return PrintText(pCommand != nullptr && pCommand->pfnRun != nullptr ? CommandHelp(*pCommand)
                                                                            : GeneralHelp());
    if (cmd.m_bVersion)
        return PrintText(VersionText() + "\n");
    if (!cmd.m_strError.empty())
        return UsageError(cmd.m_strError, pCommand);
    if (pCommand == nullptr)
        return UsageError("unknown command '" + EscapeText(cmd.m_strCommand) + "'", nullptr);

    // Options first: the value of an option that does not exist is taken for one more argument,
    // and the option is what the user has to hear about.
    for (const auto& [strOption, strValue] : cmd.m_mapOptions)
        if (FindCommandOption(*pCommand, strOption) == nullptr)
            return UsageError("option '--" + strOption + "' does not go with " + pCommand->pszName,
                              pCommand);
    size_t nRequired = 0;
    for (const CCommandArgument& argument : pCommand->arrArguments)
        nRequired += argument.bOptional ? 0 : 1;
    if (cmd.m_arrArguments.size() < nRequired ||
        cmd.m_arrArguments.size() > pCommand->arrArguments.size())
        return UsageError(ArgumentCountProblem(*pCommand), pCommand);
    if (pCommand->pfnRun == nullptr)
        return Help(cmd);

    std::string strProblem;
    if (!ConvertStationText(*pCommand, cmd, strProblem))
        return Fail(strProblem);
    if (pCommand->pfnCheck)
    {
        strProblem = pCommand->pfnCheck(cmd);
        if (!strProblem.empty())
            return UsageError(strProblem, pCommand);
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
