#include "CommandDocs.h"

#include "CorvaneVersion.h"
#include "formats/SiteFormats.h"

#include <string_view>

namespace
{

constexpr size_t kWidth = 80;
// Where the descriptions start in the lists of commands and options.
constexpr size_t kColumn = 28;

constexpr const char kProgram[] = "corvane-host";

// The text cut into lines of at most kWidth columns (a longer word stands alone), every line
// after the first indented by nIndent; the first starts nFirst columns in.
std::string Wrap(std::string_view svText, size_t nIndent, size_t nFirst)
{
    std::string strOut;
    size_t nColumn = nFirst;
    bool bLineEmpty = true;
    while (!svText.empty())
    {
        const size_t nSpace = svText.find(' ');
        const std::string_view svWord = svText.substr(0, nSpace);
        svText.remove_prefix(nSpace == std::string_view::npos ? svText.size() : nSpace + 1);
        if (svWord.empty())
            continue;
        if (!bLineEmpty && nColumn + 1 + svWord.size() > kWidth)
        {
            strOut += "\n" + std::string(nIndent, ' ');
            nColumn = nIndent;
            bLineEmpty = true;
        }
        if (!bLineEmpty)
        {
            strOut += ' ';
            ++nColumn;
        }
        strOut += svWord;
        nColumn += svWord.size();
        bLineEmpty = false;
    }
    return strOut;
}

// "  TERM                      text", the text wrapped in its column; a term too wide for
// the column has the text on the next line.
std::string ListEntry(const std::string& strTerm, const char* pszText)
{
    std::string strOut = "  " + strTerm;
    if (strTerm.size() + 2 + 2 > kColumn)
        strOut += "\n" + std::string(kColumn, ' ');
    else
        strOut += std::string(kColumn - 2 - strTerm.size(), ' ');
    return strOut + Wrap(pszText, kColumn, kColumn) + "\n";
}

std::string OptionTerm(const CCommandOption& option)
{
    std::string str = std::string("--") + option.pszName;
    if (option.pszValue != nullptr)
        str += std::string(" ") + option.pszValue;
    else if (option.pszOptionalValue != nullptr)
        str += std::string(" [") + option.pszOptionalValue + "]";
    return str;
}

std::string ArgumentTerm(const CCommandArgument& argument)
{
    return argument.bOptional ? std::string("[") + argument.pszName + "]" : argument.pszName;
}

// Paragraphs of a help text: separated by an empty line.
std::vector<std::string_view> Paragraphs(std::string_view svText)
{
    std::vector<std::string_view> arr;
    for (;;)
    {
        const size_t nBreak = svText.find("\n\n");
        arr.push_back(svText.substr(0, nBreak));
        if (nBreak == std::string_view::npos)
            return arr;
        svText.remove_prefix(nBreak + 2);
    }
}

// The names of the formats, blank-separated.
std::string FormatWords(bool bWritable)
{
    std::string str = SiteFormatNames(bWritable);
    std::string strOut;
    for (const char c : str)
        if (c != ',')
            strOut += c;
    return strOut;
}

std::string CommandWords()
{
    std::string str;
    for (const CCommand& command : kCommands)
        str += (str.empty() ? "" : " ") + std::string(command.pszName);
    return str;
}

std::vector<CCommandOption> OptionsWithGlobal(const CCommand& command)
{
    std::vector<CCommandOption> arr = command.arrOptions;
    arr.push_back(kGlobalOptions.front()); // --help
    return arr;
}

// roff: a backslash and a minus written as such, a line never starting as a request.
std::string Roff(std::string_view svText)
{
    std::string strOut;
    bool bLineStart = true;
    for (const char c : svText)
    {
        if (bLineStart && (c == '.' || c == '\''))
            strOut += "\\&";
        if (c == '\\')
            strOut += "\\e";
        else if (c == '-')
            strOut += "\\-";
        else
            strOut += c;
        bLineStart = c == '\n';
    }
    return strOut;
}

std::string RoffSynopsis(const CCommand& command)
{
    std::string str = ".B " + std::string(kProgram) + " " + command.pszName;
    for (const CCommandArgument& argument : command.arrArguments)
        str += argument.bOptional ? "\n[\\fI" + std::string(argument.pszName) + "\\fR]"
                                  : "\n.I " + std::string(argument.pszName);
    for (const CCommandOption& option : command.arrOptions)
    {
        std::string strOption = "\\fB\\-\\-" + Roff(option.pszName) + "\\fR";
        if (option.pszValue != nullptr)
            strOption += " \\fI" + Roff(option.pszValue) + "\\fR";
        else if (option.pszOptionalValue != nullptr)
            strOption += " [\\fI" + Roff(option.pszOptionalValue) + "\\fR]";
        str += "\n" + (option.bRequired ? strOption : "[" + strOption + "]");
    }
    return str + "\n";
}

std::string RoffEntries(const std::vector<CDocEntry>& arrEntries, bool bBoldTerm)
{
    std::string str;
    for (const CDocEntry& entry : arrEntries)
        str += ".TP\n" + std::string(bBoldTerm ? ".B " : "") + Roff(entry.pszTerm) + "\n" +
               Roff(entry.pszText) + "\n";
    return str;
}

std::string RoffOption(const CCommandOption& option)
{
    std::string str = ".TP\n.B \\-\\-" + Roff(option.pszName);
    if (option.pszValue != nullptr)
        str += " \\fI" + Roff(option.pszValue) + "\\fR";
    else if (option.pszOptionalValue != nullptr)
        str += " [\\fI" + Roff(option.pszOptionalValue) + "\\fR]";
    return str + "\n" + Roff(option.pszHelp) + "\n";
}

// A word of a shell script in single quotes.
std::string ShellQuoted(std::string_view sv)
{
    std::string str = "'";
    for (const char c : sv)
        str += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return str + "'";
}

// The first clause of a help text, for a completion's one-line description.
std::string Brief(std::string_view svText)
{
    const size_t nEnd = svText.find_first_of(";(");
    std::string str(svText.substr(0, nEnd));
    while (!str.empty() && str.back() == ' ')
        str.pop_back();
    return str;
}

// Text inside one argument of zsh's _arguments: its brackets and colons are syntax.
std::string ZshEscaped(std::string_view sv)
{
    std::string str;
    for (const char c : sv)
    {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            str += '\\';
        str += c;
    }
    return str;
}

std::string ZshAction(ECompletion eComplete, const char* pszWords)
{
    switch (eComplete)
    {
    case ECompletion::Station:
        return "_corvane_host_stations";
    case ECompletion::ReadFormat:
        return "(" + FormatWords(false) + ")";
    case ECompletion::WriteFormat:
        return "(" + FormatWords(true) + ")";
    case ECompletion::File:
        return "_files";
    case ECompletion::Command:
        return "(" + CommandWords() + ")";
    case ECompletion::ShellCommand:
        return "_command_names -e";
    case ECompletion::Words:
        return std::string("(") + pszWords + ")";
    case ECompletion::None:
        break;
    }
    return " ";
}

// The body of a bash case branch that fills COMPREPLY for the kind.
std::string BashAction(ECompletion eComplete, const char* pszWords)
{
    switch (eComplete)
    {
    case ECompletion::Station:
        return "_corvane_host_stations";
    case ECompletion::ReadFormat:
        return "_corvane_host_words " + ShellQuoted(FormatWords(false));
    case ECompletion::WriteFormat:
        return "_corvane_host_words " + ShellQuoted(FormatWords(true));
    case ECompletion::File:
        return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case ECompletion::Command:
        return "_corvane_host_words " + ShellQuoted(CommandWords());
    case ECompletion::ShellCommand:
        return "COMPREPLY=($(compgen -c -- \"$cur\"))";
    case ECompletion::Words:
        return "_corvane_host_words " + ShellQuoted(pszWords);
    case ECompletion::None:
        break;
    }
    return ":";
}

} // namespace

std::string VersionText()
{
    return std::string(kProgram) + " " + CORVANE_VERSION;
}

std::string CommandSynopsis(const CCommand& command)
{
    std::string str = command.pszName;
    for (const CCommandArgument& argument : command.arrArguments)
        str += " " + ArgumentTerm(argument);
    for (const CCommandOption& option : command.arrOptions)
        str += option.bRequired ? " " + OptionTerm(option) : " [" + OptionTerm(option) + "]";
    return str;
}

std::string GeneralHelp()
{
    std::string str = "Usage: corvane-host COMMAND [ARGUMENTS]\n"
                      "Keeps the FTP stations of the station file.\n\nCommands:\n";
    for (const CCommand& command : kCommands)
    {
        std::string strTerm = command.pszName;
        for (const CCommandArgument& argument : command.arrArguments)
            strTerm += " " + ArgumentTerm(argument);
        str += ListEntry(strTerm, command.pszSummary);
    }
    str += "\nOptions may come before or after NAME, as --opt VALUE or --opt=VALUE; -- ends "
           "them.\n";
    str += ListEntry("-h, --help", "print this help, or with a command its own");
    str += ListEntry("--version", kGlobalOptions.back().pszHelp);
    str += "\nSee 'corvane-host help COMMAND' for a command's options, and corvane-host(1).\n";
    return str;
}

std::string CommandHelp(const CCommand& command)
{
    std::string str =
        "Usage: " + Wrap(std::string(kProgram) + " " + CommandSynopsis(command), 8, 7) + "\n";
    for (const std::string_view svParagraph : Paragraphs(command.pszHelp))
        str += "\n" + Wrap(svParagraph, 0, 0) + "\n";
    str += "\nOptions:\n";
    for (const CCommandOption& option : command.arrOptions)
        str += ListEntry(OptionTerm(option), option.pszHelp);
    str += ListEntry("-h, --help", "print this help");
    return str;
}

std::string ManPage()
{
    std::string str = ".\\\" Written by corvane-host from its command table; do not edit.\n";
    str += ".TH CORVANE\\-HOST 1 \"\" \"" + Roff(VersionText()) + "\" \"User Commands\"\n";
    // Options are not to be hyphenated or spread.
    str += ".nh\n.ad l\n";
    str += ".SH NAME\ncorvane\\-host \\- keep the FTP stations of the station file\n";
    str += ".SH SYNOPSIS\n";
    for (const CCommand& command : kCommands)
        str += RoffSynopsis(command) + ".br\n";
    str += ".B corvane\\-host\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
    str += ".SH DESCRIPTION\n"
           "corvane\\-host keeps the FTP stations of the station file: it lists, shows, adds "
           "and deletes them, opens the station manager in the terminal, connects to a "
           "station, and brings in or writes out the sites of other FTP clients.\n"
           ".PP\nOptions may come before or after the arguments, as \\fB\\-\\-opt\\fR "
           "\\fIVALUE\\fR or \\fB\\-\\-opt\\fR=\\fIVALUE\\fR; \\fB\\-\\-\\fR ends them. Names, "
           "addresses and user names with control characters are refused; any that the file "
           "holds are printed escaped (\\en, \\ex1b, a backslash as \\e\\e), and so are stored "
           "bytes that form no character of the system code page (\\exNN).\n";
    str += ".SH COMMANDS\n";
    for (const CCommand& command : kCommands)
    {
        str += ".SS " + Roff(CommandSynopsis(command)) + "\n";
        bool bFirst = true;
        for (const std::string_view svParagraph : Paragraphs(command.pszHelp))
        {
            str += (bFirst ? "" : ".PP\n") + Roff(svParagraph) + "\n";
            bFirst = false;
        }
        if (!command.arrOptions.empty())
        {
            str += ".RS\n";
            for (const CCommandOption& option : command.arrOptions)
                str += RoffOption(option);
            str += ".RE\n";
        }
    }
    str += ".SH OPTIONS\n";
    for (const CCommandOption& option : kGlobalOptions)
        str += RoffOption(option);
    str += ".SH FILES\n" + RoffEntries(kFiles, false);
    str += ".SH ENVIRONMENT\n" + RoffEntries(kEnvironment, true);
    str += ".SH \"EXIT STATUS\"\n" + RoffEntries(kExitStatuses, true);
    str += ".SH EXAMPLES\n";
    for (const CDocEntry& entry : kExamples)
        str += ".PP\n" + Roff(entry.pszText) + "\n.PP\n.RS\n.nf\n" + Roff(entry.pszTerm) +
               "\n.fi\n.RE\n";
    return str;
}

std::string BashCompletion()
{
    std::string strValueOptions;
    std::string strValueCases;
    auto addValueOption = [&](const CCommandOption& option)
    {
        const std::string strName = std::string("--") + option.pszName;
        if (option.pszValue == nullptr || strValueOptions.find(strName + "|") != std::string::npos)
            return;
        strValueOptions += strName + "|";
        strValueCases +=
            "        " + strName + ") " + BashAction(option.eComplete, option.pszWords) + " ;;\n";
    };
    std::string strOptionCases;
    std::string strArgumentCases;
    for (const CCommand& command : kCommands)
    {
        std::string strOptions;
        for (const CCommandOption& option : OptionsWithGlobal(command))
        {
            strOptions += (strOptions.empty() ? "--" : " --") + std::string(option.pszName);
            addValueOption(option);
        }
        strOptionCases += "        " + std::string(command.pszName) +
                          ") words=" + ShellQuoted(strOptions) + " ;;\n";
        for (size_t i = 0; i < command.arrArguments.size(); ++i)
        {
            const CCommandArgument& argument = command.arrArguments[i];
            strArgumentCases += "        " + std::string(command.pszName) + ":" +
                                std::to_string(i) + ") " + BashAction(argument.eComplete, nullptr) +
                                " ;;\n";
        }
    }
    strValueOptions.pop_back();

    std::string strGlobal;
    for (const CCommandOption& option : kGlobalOptions)
        strGlobal += (strGlobal.empty() ? "--" : " --") + std::string(option.pszName);

    return "# bash completion for corvane-host; written by corvane-host from its command table.\n"
           "\n"
           "_corvane_host_words()\n"
           "{\n"
           "    COMPREPLY=($(compgen -W \"$1\" -- \"$cur\"))\n"
           "    return 0\n"
           "}\n"
           "\n"
           "# The names that `list` prints, one a line, quoted for the command line.\n"
           "_corvane_host_stations()\n"
           "{\n"
           "    local IFS=$'\\n' name\n"
           "    COMPREPLY=()\n"
           "    for name in $(\"$host\" list 2>/dev/null); do\n"
           "        [[ $name == \"$cur\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$name\")\")\n"
           "    done\n"
           "    return 0\n"
           "}\n"
           "\n"
           "_corvane_host()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} host=${COMP_WORDS[0]}\n"
           "    local command= option= word i n=0 ended=\n"
           "    # bash splits --opt=VALUE at the '=': the value then follows a word '='.\n"
           "    if [[ $cur == = ]]; then cur=; fi\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        option=\n"
           "        if [[ -z $ended && $word == -- ]]; then ended=1; continue; fi\n"
           "        if [[ -z $ended && $word == -* ]]; then\n"
           "            case $word in\n"
           "            " +
           strValueOptions +
           ")\n"
           "                if [[ ${COMP_WORDS[i+1]} == = ]]; then ((i++)); fi\n"
           "                if ((i + 1 == COMP_CWORD)); then option=$word; fi\n"
           "                ((i++)) ;;\n"
           "            esac\n"
           "            continue\n"
           "        fi\n"
           "        [[ $word == = ]] && continue\n"
           "        if [[ -z $command ]]; then command=$word; else ((n++)); fi\n"
           "    done\n"
           "    if [[ -n $option ]]; then\n"
           "        case $option in\n" +
           strValueCases +
           "        esac\n"
           "        return\n"
           "    fi\n"
           "    if [[ -z $ended && $cur == -* ]]; then\n"
           "        local words=" +
           ShellQuoted(strGlobal) +
           "\n"
           "        case $command in\n" +
           strOptionCases +
           "        esac\n"
           "        _corvane_host_words \"$words\"\n"
           "        return\n"
           "    fi\n"
           "    if [[ -z $command ]]; then\n"
           "        " +
           BashAction(ECompletion::Command, nullptr) +
           "\n"
           "        return\n"
           "    fi\n"
           "    case $command:$n in\n" +
           strArgumentCases +
           "    esac\n"
           "}\n"
           "\n"
           "complete -F _corvane_host corvane-host\n";
}

std::string ZshCompletion()
{
    std::string strCommands;
    std::string strCases;
    for (const CCommand& command : kCommands)
    {
        strCommands += "        " +
                       ShellQuoted(std::string(command.pszName) + ":" + command.pszSummary) + "\n";
        std::string strSpecs;
        for (const CCommandOption& option : OptionsWithGlobal(command))
        {
            std::string strSpec = std::string("--") + option.pszName;
            if (option.pszValue != nullptr)
                strSpec += "=";
            strSpec += "[" + ZshEscaped(Brief(option.pszHelp)) + "]";
            if (option.pszValue != nullptr)
                strSpec += ":" + ZshEscaped(option.pszValue) + ":" +
                           ZshAction(option.eComplete, option.pszWords);
            strSpecs += " \\\n            " + ShellQuoted(strSpec);
        }
        for (size_t i = 0; i < command.arrArguments.size(); ++i)
        {
            const CCommandArgument& argument = command.arrArguments[i];
            strSpecs +=
                " \\\n            " +
                ShellQuoted(std::to_string(i + 1) + (argument.bOptional ? "::" : ":") +
                            argument.pszName + ":" + ZshAction(argument.eComplete, nullptr));
        }
        strCases +=
            "    " + std::string(command.pszName) + ")\n        _arguments -S" + strSpecs + " ;;\n";
    }
    return "#compdef corvane-host\n"
           "# zsh completion for corvane-host; written by corvane-host from its command table.\n"
           "\n"
           "_corvane_host_stations()\n"
           "{\n"
           "    local -a names\n"
           "    names=(${(f)\"$($host list 2>/dev/null)\"})\n"
           "    compadd -a names\n"
           "}\n"
           "\n"
           "_corvane_host()\n"
           "{\n"
           "    local host=$words[1]\n"
           "    local -a commands\n"
           "    commands=(\n" +
           strCommands +
           "    )\n"
           "    if ((CURRENT == 2)); then\n"
           "        _describe -t commands 'corvane-host command' commands\n"
           "        return\n"
           "    fi\n"
           "    local command=$words[2]\n"
           "    shift words\n"
           "    ((CURRENT--))\n"
           "    case $command in\n" +
           strCases +
           "    esac\n"
           "}\n"
           "\n"
           "_corvane_host \"$@\"\n";
}
