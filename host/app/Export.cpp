#include "Export.h"

#include "CodePageText.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"
#include "formats/SiteFormats.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool WriteAll(int fd, const std::string& strText)
{
    for (size_t nDone = 0; nDone < strText.size();)
    {
        const ssize_t n = write(fd, strText.data() + nDone, strText.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

// Writes the file whole or not at all: into a file of mode 0600 beside it, which then takes
// its name. Without bReplace an existing file stays as it is.
bool WriteWholeFile(const std::string& strPath, const std::string& strText, bool bReplace,
                    std::string& strError)
{
    const std::filesystem::path path(strPath);
    const std::string strDir =
        path.has_parent_path() ? path.parent_path().string() : std::string(".");
    std::string strTemp = strDir + "/.corvane-export-XXXXXX";
    // mkstemp creates the file exclusively with mode 0600.
    const int fd = mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
    {
        strError = strerror(errno);
        return false;
    }
    bool bOk = WriteAll(fd, strText) && fsync(fd) == 0;
    if (!bOk)
        strError = strerror(errno);
    if (close(fd) != 0 && bOk)
    {
        strError = strerror(errno);
        bOk = false;
    }
    if (bOk)
    {
        // A link never replaces: the check for an existing file and the write are one step.
        const int nResult = bReplace ? rename(strTemp.c_str(), strPath.c_str())
                                     : link(strTemp.c_str(), strPath.c_str());
        if (nResult != 0)
        {
            strError = errno == EEXIST ? "it exists; --force writes over it" : strerror(errno);
            bOk = false;
        }
    }
    if (!bOk || !bReplace)
        unlink(strTemp.c_str());
    return bOk;
}

} // namespace

std::string CheckExportArguments(const CCommandLine& cmd)
{
    if (cmd.m_arrArguments.size() != 2)
        return "export needs FORMAT FILE";
    const CSiteFormat* pFormat = FindSiteFormat(cmd.m_arrArguments[0]);
    if (pFormat == nullptr || pFormat->pfnWrite == nullptr)
        return "cannot export to '" + EscapeText(cmd.m_arrArguments[0]) +
               "' (known: " + SiteFormatNames(true) + ")";
    if (cmd.m_arrArguments[1] == "-" && cmd.Has("force"))
        return "--force goes with a file, not with standard output";
    return std::string();
}

int ExportStations(const CStationModule& module, const CCommandLine& cmd)
{
    const CSiteFormat& format = *FindSiteFormat(cmd.m_arrArguments[0]);
    const std::string& strPath = cmd.m_arrArguments[1];
    const bool bToStdout = strPath == "-";
    const bool bPasswords = cmd.Has("with-passwords");
    const std::string strShownPath = bToStdout ? "standard output" : EscapeText(strPath);

    // Before any station is read: the answer would be the same afterwards.
    struct stat st;
    if (!bToStdout && !cmd.Has("force") && lstat(strPath.c_str(), &st) == 0)
        return Fail("cannot write " + strShownPath + ": it exists; --force writes over it");

    CStringArray arrNames;
    const DWORD dwError = module.Names(arrNames);
    if (dwError != ERROR_SUCCESS)
        return StationFileFailed("read", dwError);
    std::vector<CStationOut> arrStations;
    std::vector<std::string> arrSkipped;
    size_t nLeftOut = 0;
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
    {
        const std::string strName(arrNames[i], static_cast<size_t>(arrNames[i].GetLength()));
        char szIP[FTPINFO_FIELD_BUFFER] = {0};
        char szUser[FTPINFO_FIELD_BUFFER] = {0};
        char szPassword[FTPINFO_FIELD_BUFFER] = {0};
        int nPort = 21;
        // Even without --with-passwords: a password left out is told, and asked for in the
        // formats that can say so.
        module.m_pfnRetriveFTPInfoFromName(strName.c_str(), szIP, &nPort, szUser, szPassword);
        const DWORD dwInfoError = GetLastError();
        std::string strPassword = szPassword;
        explicit_bzero(szPassword, sizeof szPassword);
        if (dwInfoError == ERROR_NOT_FOUND)
        {
            arrSkipped.push_back("skipped '" + EscapeText(strName) + "': deleted meanwhile");
            continue;
        }
        if (dwInfoError != ERROR_SUCCESS)
        {
            WipePassword(strPassword);
            return StationFileFailed("read", dwInfoError);
        }

        CStationOut station;
        station.m_nPort = nPort;
        const std::optional<std::string> name = SystemToUtf8(strName);
        const std::optional<std::string> host = SystemToUtf8(szIP);
        const std::optional<std::string> user = SystemToUtf8(szUser);
        const std::optional<std::string> password = SystemToUtf8(strPassword);
        WipePassword(strPassword);
        if (!name || !host || !user || !password)
        {
            arrSkipped.push_back("skipped '" + EscapeText(strName) +
                                 "': its texts are not valid in the system code page");
            continue;
        }
        station.m_strName = *name;
        station.m_strHost = *host;
        station.m_strUser = *user;
        if (bPasswords)
            station.m_strPassword = *password;
        else if (!password->empty())
        {
            station.m_bPasswordLeftOut = true;
            ++nLeftOut;
        }
        arrStations.push_back(std::move(station));
    }

    std::string strText = format.pfnWrite(arrStations);
    for (CStationOut& station : arrStations)
        WipePassword(station.m_strPassword);

    std::string strError;
    bool bWritten = true;
    if (bToStdout)
    {
        WriteBytes(stdout, strText);
        bWritten = fflush(stdout) == 0 && !ferror(stdout);
        if (!bWritten)
            strError = "cannot write the output";
    }
    else if (!WriteWholeFile(strPath, strText, cmd.Has("force"), strError))
    {
        strError = "cannot write " + strShownPath + ": " + strError;
        bWritten = false;
    }
    WipePassword(strText);
    if (!bWritten)
        return Fail(strError);

    // Standard error, as standard output may be the file itself.
    std::string strSummary;
    for (const std::string& strLine : arrSkipped)
        strSummary += strLine + "\n";
    strSummary += std::to_string(arrStations.size()) + " exported to " + strShownPath + ", " +
                  std::to_string(arrSkipped.size()) + " skipped";
    if (nLeftOut > 0)
        strSummary +=
            "; " + std::to_string(nLeftOut) + " passwords left out (--with-passwords writes them)";
    Write(stderr, strSummary + "\n");
    return kExitOk;
}
