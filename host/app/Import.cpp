#include "Import.h"

#include <windows.h>

#include "CodePageText.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"
#include "ProgressBar.h"
#include "SourceFile.h"
#include "StationFields.h"
#include "StationModule.h"
#include "formats/SiteFormats.h"

#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{

enum class EConflict
{
    Skip,
    Rename,
    Replace
};

std::optional<EConflict> ParseConflict(const std::string& strValue)
{
    if (strValue == "skip")
        return EConflict::Skip;
    if (strValue == "rename")
        return EConflict::Rename;
    if (strValue == "replace")
        return EConflict::Replace;
    return std::nullopt;
}

// A site ready for the module: every text in the system code page and past the host's checks;
// a site skipped keeps its name, place and reason only.
using CStationIn = CSite;

// Quoted for the summary: anything from a file is shown escaped.
std::string Quoted(const std::string& str)
{
    return "'" + EscapeText(str) + "'";
}

struct CSummary
{
    int m_nAdded = 0;
    int m_nRenamed = 0;
    int m_nReplaced = 0;
    int m_nSkipped = 0;
    std::vector<std::string> m_arrLines;

    void Skip(const std::string& strName, const std::string& strWhere, const std::string& strWhy)
    {
        ++m_nSkipped;
        // An entry can be malformed before it names its site; a fault of the whole file
        // has no place.
        std::string strLine = "skipped";
        if (!strName.empty())
            strLine += " " + Quoted(strName);
        if (!strWhere.empty())
            strLine += " (" + EscapeText(strWhere) + ")";
        m_arrLines.push_back(strLine + ": " + strWhy);
    }
    std::string Text(bool bDryRun) const
    {
        std::string strText;
        for (const std::string& strLine : m_arrLines)
            strText += strLine + "\n";
        strText += std::to_string(m_nAdded) + " added, " + std::to_string(m_nRenamed) +
                   " renamed, " + std::to_string(m_nReplaced) + " replaced, " +
                   std::to_string(m_nSkipped) + " skipped";
        if (bDryRun)
            strText += " (dry run: nothing was written)";
        return strText + "\n";
    }
};

// The site's texts in the system code page, taken over from it; false with the reason when
// one cannot be shown there.
bool ToStation(CSite& site, CStationIn& station, std::string& strError)
{
    struct Field
    {
        std::string& strIn;
        std::string& strOut;
        const char* pszWhat;
    };
    const Field fields[] = {
        {site.m_strName, station.m_strName, "the name"},
        {site.m_strHost, station.m_strHost, "the address"},
        {site.m_strUser, station.m_strUser, "the user name"},
        {site.m_strPassword, station.m_strPassword, "the password"},
        {site.m_strMemo, station.m_strMemo, "the comment"},
    };
    // In a UTF-8 code page the texts stand as they are once they are checked.
    const bool bUtf8 = GetACP() == CP_UTF8;
    for (const Field& field : fields)
    {
        if (bUtf8 && IsUtf8(field.strIn))
        {
            field.strOut = std::move(field.strIn);
            continue;
        }
        std::optional<std::string> converted = Utf8ToSystem(field.strIn);
        if (!converted)
        {
            strError = std::string(field.pszWhat) +
                       (IsUtf8(field.strIn) ? " cannot be represented in the system code page"
                                            : " is not valid UTF-8");
            return false;
        }
        field.strOut = std::move(*converted);
    }
    station.m_nPort = site.m_nPort;
    station.m_bAnonymous = site.m_bAnonymous;
    return true;
}

// Why the host would refuse the station, as add and the manager refuse it; empty when it
// would take it.
std::string HostRefusal(const CStationIn& station)
{
    if (station.m_strName.empty())
        return "it has no name";
    if (station.m_strName.size() > kMaxFieldBytes)
        return "the name is longer than " + std::to_string(kMaxFieldBytes) + " bytes";
    if (station.m_nPort < 1 || station.m_nPort > 65535)
        return "the port is not from 1 to 65535";
    for (const std::string& strProblem :
         {CheckStationName(station.m_strName), CheckStationAddress(station.m_strHost),
          CheckStationUser(station.m_strUser), CheckStationPassword(station.m_strPassword),
          CheckStationMemo(station.m_strMemo)})
        if (!strProblem.empty())
            return strProblem;
    return std::string();
}

void Wipe(std::vector<CStationIn>& arrStations)
{
    for (CStationIn& station : arrStations)
        WipePassword(station.m_strPassword);
}

DWORD TakenPolicy(EConflict eConflict)
{
    switch (eConflict)
    {
    case EConflict::Rename:
        return FTPTAKEN_RENAME;
    case EConflict::Replace:
        return FTPTAKEN_REPLACE;
    case EConflict::Skip:
        break;
    }
    return FTPTAKEN_SKIP;
}

// Every site the host takes, as one batch of adds; what became of each goes into the summary.
// False when the station file could not be read or written; strError says why, and then
// nothing was written.
bool AddAll(const CStationModule& module, std::vector<CStationIn>& arrStations,
            EConflict eConflict, bool bDryRun, CSummary& summary, std::string& strError)
{
    struct CResult
    {
        // A name made from one of at most kMaxFieldBytes, with " (N)" after it.
        char szName[kMaxFieldBytes + 32];
    };
    std::vector<FTPSTATIONCHANGE> arrChanges;
    std::vector<CResult> arrResults;
    std::vector<size_t> arrStation;
    for (size_t i = 0; i < arrStations.size(); ++i)
        if (arrStations[i].m_strSkip.empty())
            arrStation.push_back(i);
    arrChanges.resize(arrStation.size());
    arrResults.resize(arrStation.size());
    for (size_t k = 0; k < arrStation.size(); ++k)
    {
        const CStationIn& station = arrStations[arrStation[k]];
        FTPSTATIONCHANGE& change = arrChanges[k];
        change.cbSize = sizeof change;
        change.dwAction = FTPCHANGE_ADD;
        change.dwFlags = TakenPolicy(eConflict);
        change.lpszName = station.m_strName.c_str();
        change.lpszIP = station.m_strHost.c_str();
        change.nPort = station.m_nPort;
        change.lpszUserName = station.m_strUser.c_str();
        change.lpszPassword = station.m_strPassword.c_str();
        change.lpszMemo = station.m_strMemo.c_str();
        change.bAnonymous = station.m_bAnonymous ? TRUE : FALSE;
        change.lpszResultName = arrResults[k].szName;
        change.cchResultName = sizeof arrResults[k].szName;
    }
    const DWORD dwError = module.m_pfnApplyFTPStationChanges(
        bDryRun ? FTPBATCH_DRY_RUN : 0, arrChanges.data(), static_cast<DWORD>(arrChanges.size()));
    if (dwError != ERROR_SUCCESS)
    {
        const bool bRead = arrChanges.empty() || arrChanges[0].dwOutcome == FTPOUTCOME_NOT_TRIED;
        strError = DescribeStationFileFailure(bRead ? "read" : "update", dwError);
        return false;
    }

    size_t k = 0;
    for (const CStationIn& station : arrStations)
    {
        if (!station.m_strSkip.empty())
        {
            summary.Skip(station.m_strName, station.m_strWhere, station.m_strSkip);
            continue;
        }
        const FTPSTATIONCHANGE& change = arrChanges[k++];
        const std::string strResult = change.lpszResultName;
        switch (change.dwOutcome)
        {
        case FTPOUTCOME_DONE:
            ++summary.m_nAdded;
            summary.m_arrLines.push_back("added " + Quoted(station.m_strName));
            break;
        case FTPOUTCOME_RENAMED:
            ++summary.m_nRenamed;
            summary.m_arrLines.push_back("renamed " + Quoted(station.m_strName) + " to " +
                                         Quoted(strResult));
            break;
        case FTPOUTCOME_REPLACED:
            ++summary.m_nReplaced;
            summary.m_arrLines.push_back(
                "replaced " + Quoted(strResult) +
                (strResult == station.m_strName ? std::string()
                                                : " with " + Quoted(station.m_strName)));
            break;
        case FTPOUTCOME_SKIPPED:
            summary.Skip(station.m_strName, station.m_strWhere,
                         "a station named " + Quoted(strResult) + " exists");
            break;
        default:
            summary.Skip(station.m_strName, station.m_strWhere,
                         DescribeStationError(change.dwError));
            break;
        }
        if (!station.m_strNote.empty())
            summary.m_arrLines.push_back("note: " + Quoted(station.m_strName) + " (" +
                                         EscapeText(station.m_strWhere) +
                                         "): " + EscapeText(station.m_strNote));
    }
    return true;
}

} // namespace

std::string CheckImportArguments(const CCommandLine& cmd)
{
    if (cmd.m_arrArguments.size() != 2)
        return "import needs FORMAT FILE";
    if (FindSiteFormat(cmd.m_arrArguments[0]) == nullptr)
        return "unknown format '" + EscapeText(cmd.m_arrArguments[0]) +
               "' (known: " + SiteFormatNames(false) + ")";
    if (cmd.Has("on-conflict") && !ParseConflict(cmd.Value("on-conflict")))
        return "--on-conflict takes skip, rename or replace";
    return std::string();
}

int ImportStations(const CStationModule& module, const CCommandLine& cmd)
{
    const CSiteFormat& format = *FindSiteFormat(cmd.m_arrArguments[0]);
    const std::string& strPath = cmd.m_arrArguments[1];
    const EConflict eConflict = *ParseConflict(cmd.Value("on-conflict", "skip"));
    const bool bDryRun = cmd.Has("dry-run");
    const std::string strShownPath = EscapeText(strPath);

    std::string strText, strError;
    if (!ReadSourceFile(strPath, strText, strError))
        return Fail("cannot read " + strShownPath + ": " + strError);

    CSiteFile file;
    CSiteFileError error;
    const bool bRead = format.pfnRead(strText, file, error);
    // The file's passwords stay only in the sites read from it.
    explicit_bzero(strText.data(), strText.size());
    std::string().swap(strText);
    if (!bRead)
    {
        for (CSite& site : file.m_arrSites)
            WipePassword(site.m_strPassword);
        return Fail(strShownPath + ": " +
                    (error.m_strWhere.empty() ? std::string() : EscapeText(error.m_strWhere) + ": ") +
                    error.m_strReason + "; nothing was imported");
    }

    // Each site becomes a station the host would take, or is skipped with the reason; the
    // sites are given up as they go, so that the texts are held once.
    std::vector<CStationIn> arrStations;
    arrStations.reserve(file.m_arrSites.size());
    {
        CProgressBar progress(stderr, file.m_arrSites.size(), isatty(STDERR_FILENO) != 0);
        for (size_t i = 0; i < file.m_arrSites.size(); ++i)
        {
            CSite& site = file.m_arrSites[i];
            CStationIn station;
            station.m_strWhere = std::move(site.m_strWhere);
            station.m_strNote = std::move(site.m_strNote);
            if (!site.m_strSkip.empty())
            {
                station.m_strName = std::move(site.m_strName);
                station.m_strSkip = std::move(site.m_strSkip);
            }
            else if (!ToStation(site, station, strError))
            {
                // The name as the file gives it, when it has not been taken over yet.
                if (station.m_strName.empty())
                    station.m_strName = std::move(site.m_strName);
                station.m_strSkip = strError;
            }
            else
                station.m_strSkip = HostRefusal(station);
            if (!station.m_strSkip.empty())
                WipePassword(station.m_strPassword);
            WipePassword(site.m_strPassword);
            site = CSite();
            arrStations.push_back(std::move(station));
            progress.Update(i + 1);
        }
    }
    std::vector<CSite>().swap(file.m_arrSites);

    CSummary summary;
    const bool bWritten = AddAll(module, arrStations, eConflict, bDryRun, summary, strError);
    Wipe(arrStations);
    if (!bWritten)
        return Fail(strError);
    for (const std::string& strNote : file.m_arrNotes)
        summary.m_arrLines.push_back("note: " + EscapeText(strNote));
    // Its names are the file's UTF-8 or the station file's code page, site by site: printed as
    // they are.
    WriteBytes(stdout, summary.Text(bDryRun));
    return kExitOk;
}
