#include "HostDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace detail
{

namespace
{

std::string Variable(const char* pszName)
{
    const char* pszValue = getenv(pszName);
    return pszValue != nullptr ? std::string(pszValue) : std::string();
}

std::string CurrentDirectory()
{
    std::string strDir(256, '\0');
    while (getcwd(strDir.data(), strDir.size()) == nullptr)
    {
        if (errno != ERANGE)
            return std::string();
        strDir.resize(strDir.size() * 2);
    }
    strDir.resize(strDir.find('\0'));
    return strDir;
}

// The file names built on the result must be full paths.
std::string Absolute(std::string strPath)
{
    if (strPath.empty() || strPath.front() == '/')
        return strPath;
    const std::string strCwd = CurrentDirectory();
    if (strCwd.empty())
        return std::string();
    return strCwd + (strCwd.back() == '/' ? "" : "/") + strPath;
}

std::string WithoutTrailingSlashes(std::string strPath)
{
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

std::string AccountHome()
{
    const std::string strHome = Variable("HOME");
    if (!strHome.empty())
        return strHome;
    const passwd* pwd = getpwuid(getuid());
    return pwd != nullptr && pwd->pw_dir != nullptr ? std::string(pwd->pw_dir) : std::string();
}

} // namespace

std::string HostDirectory()
{
    std::string strDir = Variable("ZARVO_HOME");
    if (strDir.empty())
    {
        const std::string strConfig = Variable("XDG_CONFIG_HOME");
        if (!strConfig.empty() && strConfig.front() == '/')
            strDir = strConfig + "/zarvo";
        else
        {
            const std::string strHome = AccountHome();
            if (strHome.empty())
                return std::string();
            strDir = strHome + "/.config/zarvo";
        }
    }
    return WithoutTrailingSlashes(Absolute(strDir));
}

} // namespace detail
