// The host's file names and the file-exists test.
#include <ZarvoCommon.h>

#include "HostDirectory.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

// The file names the host hands out by number.
const char* FileNameOf(int nNumber)
{
    switch (nNumber)
    {
    case 14:
        return "ftpstation.dat";
    default:
        return nullptr;
    }
}

} // namespace

BOOL GetZarvoINIFileName(int nNumber, LPSTR lpszPath, int nSize)
{
    if (lpszPath == nullptr || nSize <= 0)
        return FALSE;
    // Every way out that fails leaves an empty path, never a stale or cut one.
    lpszPath[0] = '\0';

    const char* pszName = FileNameOf(nNumber);
    if (pszName == nullptr)
        return FALSE;

    const std::string strDir = detail::HostDirectory();
    if (strDir.empty())
        return FALSE;
    const std::string strPath = strDir + (strDir == "/" ? "" : "/") + pszName;
    // The directory is not made here: a reader must create nothing. Whoever writes the file
    // makes it.
    if (strPath.size() + 1 > static_cast<size_t>(nSize))
        return FALSE;

    memcpy(lpszPath, strPath.c_str(), strPath.size() + 1);
    return TRUE;
}

BOOL _IsFileExist(LPCSTR lpszPath, int nFlags)
{
    if (lpszPath == nullptr || lpszPath[0] == '\0')
        return FALSE;
    struct stat st;
    if (stat(lpszPath, &st) != 0)
        return FALSE;
    if (S_ISREG(st.st_mode))
        return TRUE;
    return (nFlags & 1) != 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}
