#include "CommandLine.h"

#include "Commands.h"

#include <string_view>

std::string CCommandLine::Value(const std::string& strName, const std::string& strDefault) const
{
    const auto it = m_mapOptions.find(strName);
    return it != m_mapOptions.end() ? it->second : strDefault;
}

CCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CCommandLine cmd;
    std::vector<std::string> arrWords;
    bool bOptionsEnded = false;

    // The first error is kept, but the scan goes on: a --help anywhere still wins.
    auto fail = [&cmd](std::string strError)
    {
        if (cmd.m_strError.empty())
            cmd.m_strError = std::move(strError);
    };

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view svArg = argv[i];
        if (bOptionsEnded || svArg.size() < 2 || svArg.front() != '-')
        {
            arrWords.emplace_back(svArg);
            continue;
        }
        if (svArg == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        if (svArg == "-h")
        {
            cmd.m_bHelp = true;
            continue;
        }
        if (!svArg.starts_with("--"))
        {
            fail("unknown option '" + std::string(svArg.substr(0, 2)) + "'");
            continue;
        }

        const size_t nEquals = svArg.find('=');
        const std::string strName(svArg.substr(
            2, nEquals == std::string_view::npos ? std::string_view::npos : nEquals - 2));
        const CCommandOption* pSpec = FindAnyOption(strName);
        if (pSpec == nullptr)
        {
            fail("unknown option '--" + strName + "'");
            continue;
        }

        std::string strValue;
        if (pSpec->pszValue != nullptr)
        {
            if (nEquals != std::string_view::npos)
                strValue = svArg.substr(nEquals + 1);
            else if (i + 1 < argc)
                strValue = argv[++i];
            else
            {
                fail("option '--" + strName + "' needs a value");
                continue;
            }
        }
        else if (pSpec->pszValuePrefix != nullptr)
        {
            if (nEquals != std::string_view::npos)
                strValue = svArg.substr(nEquals + 1);
            else if (i + 1 < argc &&
                     std::string_view(argv[i + 1]).starts_with(pSpec->pszValuePrefix))
                strValue = argv[++i];
        }
        else if (nEquals != std::string_view::npos)
        {
            fail("option '--" + strName + "' takes no value");
            continue;
        }

        if (strName == "help")
        {
            cmd.m_bHelp = true;
            continue;
        }
        if (strName == "version")
        {
            cmd.m_bVersion = true;
            continue;
        }
        if (!cmd.m_mapOptions.emplace(strName, std::move(strValue)).second)
            fail("option '--" + strName + "' given twice");
    }

    if (!arrWords.empty())
    {
        cmd.m_strCommand = arrWords.front();
        cmd.m_arrArguments.assign(arrWords.begin() + 1, arrWords.end());
    }
    else if (cmd.m_strError.empty())
        cmd.m_strError = "no command given";
    return cmd;
}
