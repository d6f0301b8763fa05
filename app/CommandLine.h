// The host's command line: a command, its arguments and its options, in any order.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CCommandLine
{
    bool m_bHelp = false;
    bool m_bVersion = false;
    // Set when the words do not parse; it never repeats an option's value, which could be a
    // secret typed in the wrong place.
    std::string m_strError;
    std::string m_strCommand;
    std::vector<std::string> m_arrArguments;
    // Option name (without the dashes) to its value; a flag has an empty value.
    std::map<std::string, std::string> m_mapOptions;

    bool Has(const std::string& strName) const { return m_mapOptions.contains(strName); }
    std::string Value(const std::string& strName, const std::string& strDefault = "") const;
};

// Options and arguments may come in any order after the command; "--opt=value" and
// "--opt value" both work, and "--" ends the options. The options are those of the command
// table (Commands.h).
CCommandLine ParseCommandLine(int argc, const char* const* argv);
