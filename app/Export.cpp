#include "Export.h"

#include "CodePageText.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"
#include "formats/SiteFormats.h"

#include <ZarvoCommon.h>
#include <dpapi.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The aside file while it exists, so that an interrupt or a termination removes it before the
// program ends by that signal.
char g_szTempPath[PATH_MAX];
volatile sig_atomic_t g_bTempExists = 0;

extern "C" void RemoveTempAndEnd(int nSignal)
{
    if (g_bTempExists)
        unlink(g_szTempPath);
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

// Holds the handlers while the aside file exists; the earlier ones come back after.
class CTempFileGuard
{
public:
    explicit CTempFileGuard(const std::string& strPath)
    {
        snprintf(g_szTempPath, sizeof g_szTempPath, "%s", strPath.c_str());
        struct sigaction action = {};
        action.sa_handler = RemoveTempAndEnd;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &action, &m_arrSaved[i]);
        g_bTempExists = 1;
    }
    ~CTempFileGuard()
    {
        g_bTempExists = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_arrSaved[i], nullptr);
    }
    CTempFileGuard(const CTempFileGuard&) = delete;
    CTempFileGuard& operator=(const CTempFileGuard&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_arrSaved[std::size(kSignals)];
};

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
    CTempFileGuard guard(strTemp);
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

// True when strPath is, or would become, one of the files the station file lives by: the
// station file, its lock, the file a save writes aside, the damaged copies kept beside it, or
// the protection key. An existing file is known by its identity, through any link.
bool IsStationFileOrKin(const std::string& strPath)
{
    char szStationFile[MAX_PATH] = {0};
    GetZarvoINIFileName(ZARVO_FILE_FTPSTATION, szStationFile, MAX_PATH);
    const std::filesystem::path stationFile(szStationFile);
    char szKeyFile[MAX_PATH * 4] = {0};
    const DWORD nKeyFile = CryptGetUserKeyFileName(szKeyFile, sizeof szKeyFile);
    const std::string strKeyFile =
        nKeyFile > 0 && nKeyFile < sizeof szKeyFile ? std::string(szKeyFile, nKeyFile) : "";

    std::error_code ec;
    struct stat stTarget;
    if (stat(strPath.c_str(), &stTarget) == 0)
    {
        const auto same = [&](const std::filesystem::path& path)
        {
            struct stat st;
            return stat(path.c_str(), &st) == 0 && st.st_dev == stTarget.st_dev &&
                   st.st_ino == stTarget.st_ino;
        };
        if (!strKeyFile.empty() && same(strKeyFile))
            return true;
        if (stationFile.empty())
            return false;
        if (same(stationFile))
            return true;
        // Everything named after the station file beside it: lock, aside file, damaged copies.
        const std::string strPrefix = stationFile.filename().string() + ".";
        for (std::filesystem::directory_iterator it(stationFile.parent_path(), ec), end;
             !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with(strPrefix) && same(it->path()))
                return true;
        return false;
    }

    // A file still to be made: by where it would be.
    const std::filesystem::path target = std::filesystem::weakly_canonical(strPath, ec);
    if (ec)
        return false;
    if (!strKeyFile.empty() && target == std::filesystem::weakly_canonical(strKeyFile, ec))
        return true;
    if (stationFile.empty())
        return false;
    const std::filesystem::path station = std::filesystem::weakly_canonical(stationFile, ec);
    if (ec || target.parent_path() != station.parent_path())
        return false;
    const std::string strName = target.filename().string();
    const std::string strStation = station.filename().string();
    return strName == strStation || strName.starts_with(strStation + ".");
}

struct CExportRun
{
    bool m_bPasswords = false;
    std::vector<CStationOut> m_arrStations;
    std::vector<std::string> m_arrSkipped;
    size_t m_nLeftOut = 0;
    size_t m_nOtherKey = 0;
};

BOOL TakeRecord(const FTPSTATIONRECORD* pRecord, LPARAM lParam)
{
    CExportRun& run = *reinterpret_cast<CExportRun*>(lParam);
    if (pRecord->dwIndex == 0)
        run.m_arrStations.reserve(pRecord->dwCount);
    const auto name = [pRecord] { return std::string(pRecord->lpszName, pRecord->cchName); };
    if (run.m_bPasswords && pRecord->dwPasswordState == FTPPASSWORD_OTHER_KEY)
    {
        ++run.m_nOtherKey;
        run.m_arrSkipped.push_back("skipped '" + EscapeText(name()) +
                                   "': " + SealedWithOtherKeyReason());
        return TRUE;
    }
    CStationOut station;
    station.m_strName.assign(pRecord->lpszName, pRecord->cchName);
    station.m_strHost.assign(pRecord->lpszIP, pRecord->cchIP);
    station.m_nPort = pRecord->nPort;
    station.m_strMemo.assign(pRecord->lpszMemo, pRecord->cchMemo);
    station.m_bAnonymous = pRecord->bAnonymous != FALSE;
    // An anonymous station logs in as "anonymous" whatever it keeps, as the module gives it.
    if (!station.m_bAnonymous)
    {
        station.m_strUser.assign(pRecord->lpszUserName, pRecord->cchUserName);
        if (run.m_bPasswords)
            station.m_strPassword.assign(pRecord->lpszPassword, pRecord->cchPassword);
        else if (pRecord->dwPasswordState != FTPPASSWORD_NONE)
            station.m_bPasswordLeftOut = true;
    }
    if (!SystemToUtf8InPlace(station.m_strName) || !SystemToUtf8InPlace(station.m_strHost) ||
        !SystemToUtf8InPlace(station.m_strUser) || !SystemToUtf8InPlace(station.m_strMemo) ||
        !SystemToUtf8InPlace(station.m_strPassword))
    {
        WipePassword(station.m_strPassword);
        run.m_arrSkipped.push_back("skipped '" + EscapeText(name()) +
                                   "': its texts are not valid in the system code page");
        return TRUE;
    }
    if (station.m_bPasswordLeftOut)
        ++run.m_nLeftOut;
    run.m_arrStations.push_back(std::move(station));
    return TRUE;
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

    if (!bToStdout && IsStationFileOrKin(strPath))
        return Fail("cannot write " + strShownPath +
                    ": it is the station file, one of its companions or the protection key");

    CExportRun run;
    run.m_bPasswords = bPasswords;
    const DWORD dwError = module.m_pfnRetriveFTPStationRecords(
        bPasswords ? FTPRECORD_WITH_PASSWORDS : 0, TakeRecord, reinterpret_cast<LPARAM>(&run));
    if (dwError != ERROR_SUCCESS)
    {
        for (CStationOut& station : run.m_arrStations)
            WipePassword(station.m_strPassword);
        return StationFileFailed("read", dwError);
    }

    std::vector<CExportSkip> arrFormatSkipped;
    std::string strText = format.pfnWrite(run.m_arrStations, arrFormatSkipped);
    for (CStationOut& station : run.m_arrStations)
        WipePassword(station.m_strPassword);
    for (const CExportSkip& skip : arrFormatSkipped)
        run.m_arrSkipped.push_back("skipped '" + EscapeText(skip.m_strName) +
                                   "': " + EscapeText(skip.m_strReason));
    const size_t nExported = run.m_arrStations.size() - arrFormatSkipped.size();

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
    for (const std::string& strLine : run.m_arrSkipped)
        strSummary += strLine + "\n";
    strSummary += std::to_string(nExported) + " exported to " + strShownPath + ", " +
                  std::to_string(run.m_arrSkipped.size()) + " skipped";
    if (run.m_nLeftOut > 0)
        strSummary += "; " + std::to_string(run.m_nLeftOut) +
                      " passwords left out (--with-passwords writes them)";
    Write(stderr, strSummary + "\n");
    // The file is written, but without every password that was asked for.
    return run.m_nOtherKey > 0 ? kExitFailed : kExitOk;
}
