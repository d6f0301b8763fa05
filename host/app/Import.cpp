#include "Import.h"

#include "CodePageText.h"
#include "HostOutput.h"
#include "HostText.h"
#include "PasswordInput.h"
#include "ProgressBar.h"
#include "SourceFile.h"
#include "StationFields.h"
#include "formats/SiteFormats.h"

#include <mbstring.h>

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

bool SameName(const std::string& strA, const std::string& strB)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(strA.c_str()),
                    reinterpret_cast<const unsigned char*>(strB.c_str())) == 0;
}

// The station names as they stand while the import goes on: what the file held before and
// what this run added.
class CNameList
{
public:
    // The names of the station file; the exports' outcome.
    DWORD Load(const CStationModule& module)
    {
        CStringArray arrNames;
        const DWORD dwError = module.Names(arrNames);
        for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
            m_arrNames.emplace_back(arrNames[i], static_cast<size_t>(arrNames[i].GetLength()));
        return dwError;
    }
    // The stored spelling of a name equal to strName with letter case ignored.
    const std::string* Find(const std::string& strName) const
    {
        for (const std::string& strStored : m_arrNames)
            if (SameName(strStored, strName))
                return &strStored;
        return nullptr;
    }
    void Add(const std::string& strName) { m_arrNames.push_back(strName); }
    void Remove(const std::string& strName) { std::erase(m_arrNames, strName); }
    // "NAME (2)", "NAME (3)", ...: the first that no station has in any letter case.
    std::string FreeName(const std::string& strName) const
    {
        for (int n = 2;; ++n)
        {
            std::string strCandidate = strName + " (" + std::to_string(n) + ")";
            if (Find(strCandidate) == nullptr)
                return strCandidate;
        }
    }

private:
    std::vector<std::string> m_arrNames;
};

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
        m_arrLines.push_back("skipped " + Quoted(strName) + " (" + EscapeText(strWhere) +
                             "): " + strWhy);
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

// The site's texts in the system code page; false with the reason when one cannot be shown
// there.
bool ToStation(const CSite& site, CStationIn& station, std::string& strError)
{
    struct Field
    {
        const std::string& strIn;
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
    for (const Field& field : fields)
    {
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
    station.m_strWhere = site.m_strWhere;
    return true;
}

// Why the host would refuse the station, as add refuses it; empty when it would take it.
std::string HostRefusal(const CStationIn& station)
{
    if (station.m_strName.empty())
        return "it has no name";
    for (const std::string& strProblem :
         {CheckStationName(station.m_strName), CheckStationAddress(station.m_strHost),
          CheckStationUser(station.m_strUser), CheckStationPassword(station.m_strPassword)})
        if (!strProblem.empty())
            return strProblem;
    return std::string();
}

void Wipe(std::vector<CStationIn>& arrStations, CSiteFile& file)
{
    for (CStationIn& station : arrStations)
        WipePassword(station.m_strPassword);
    for (CSite& site : file.m_arrSites)
        WipePassword(site.m_strPassword);
}

// A stored station's values, to put it back when the replacement cannot be added.
struct CStoredStation
{
    char szIP[FTPINFO_FIELD_BUFFER] = {0};
    int nPort = 21;
    char szUser[FTPINFO_FIELD_BUFFER] = {0};
    char szPassword[FTPINFO_FIELD_BUFFER] = {0};

    ~CStoredStation() { explicit_bzero(szPassword, sizeof szPassword); }
};

class CImport
{
public:
    CImport(const CStationModule& module, EConflict eConflict, bool bDryRun)
        : m_module(module), m_eConflict(eConflict), m_bDryRun(bDryRun)
    {
    }

    DWORD LoadNames() { return m_names.Load(m_module); }

    // False when the station file could not be written; strError says why.
    bool Add(const CStationIn& station, std::string& strError)
    {
        if (!station.m_strSkip.empty())
        {
            m_summary.Skip(station.m_strName, station.m_strWhere, station.m_strSkip);
            return true;
        }
        const std::string* pTaken = m_names.Find(station.m_strName);
        if (pTaken == nullptr)
        {
            if (!Store(station, station.m_strName, strError))
                return false;
            ++m_summary.m_nAdded;
            m_summary.m_arrLines.push_back("added " + Quoted(station.m_strName));
            return true;
        }
        switch (m_eConflict)
        {
        case EConflict::Skip:
            m_summary.Skip(station.m_strName, station.m_strWhere,
                           "a station named " + Quoted(*pTaken) + " exists");
            return true;
        case EConflict::Rename:
        {
            const std::string strNewName = m_names.FreeName(station.m_strName);
            if (!Store(station, strNewName, strError))
                return false;
            ++m_summary.m_nRenamed;
            m_summary.m_arrLines.push_back("renamed " + Quoted(station.m_strName) + " to " +
                                           Quoted(strNewName));
            return true;
        }
        case EConflict::Replace:
            break;
        }
        const std::string strTaken = *pTaken;
        if (!Replace(station, strTaken, strError))
            return false;
        ++m_summary.m_nReplaced;
        m_summary.m_arrLines.push_back(
            "replaced " + Quoted(strTaken) +
            (strTaken == station.m_strName ? std::string() : " with " + Quoted(station.m_strName)));
        return true;
    }

    CSummary m_summary;

private:
    bool Store(const CStationIn& station, const std::string& strName, std::string& strError)
    {
        if (!m_bDryRun && !m_module.m_pfnAddNewFTPStation(
                              strName.c_str(), station.m_strHost.c_str(), station.m_nPort,
                              station.m_strUser.c_str(), station.m_strPassword.c_str(),
                              station.m_strMemo.c_str()))
        {
            const DWORD dwError = GetLastError();
            strError = dwError == ERROR_ALREADY_EXISTS
                           ? "a station named " + Quoted(strName) + " was added meanwhile"
                           : DescribeStationFileFailure("update", dwError);
            return false;
        }
        m_names.Add(strName);
        return true;
    }

    // Delete the stored spelling, then add; when the add fails, the old values go back.
    bool Replace(const CStationIn& station, const std::string& strTaken, std::string& strError)
    {
        if (m_bDryRun)
        {
            m_names.Remove(strTaken);
            m_names.Add(station.m_strName);
            return true;
        }
        CStoredStation old;
        m_module.m_pfnRetriveFTPInfoFromName(strTaken.c_str(), old.szIP, &old.nPort, old.szUser,
                                             old.szPassword);
        DWORD dwError = GetLastError();
        // Deleted meanwhile: there is nothing to keep.
        const bool bHadOld = dwError == ERROR_SUCCESS;
        if (dwError != ERROR_SUCCESS && dwError != ERROR_NOT_FOUND)
        {
            strError = DescribeStationFileFailure("read", dwError);
            return false;
        }
        m_module.m_pfnDeleteFTPStation(strTaken.c_str());
        dwError = GetLastError();
        if (dwError != ERROR_SUCCESS && dwError != ERROR_NOT_FOUND)
        {
            strError = DescribeStationFileFailure("update", dwError);
            return false;
        }
        m_names.Remove(strTaken);
        if (Store(station, station.m_strName, strError))
            return true;
        if (bHadOld)
        {
            // The memo is not given out by the module and cannot come back.
            if (m_module.m_pfnAddNewFTPStation(strTaken.c_str(), old.szIP, old.nPort, old.szUser,
                                               old.szPassword, ""))
                m_names.Add(strTaken);
            else
                strError += "; the station " + Quoted(strTaken) + " could not be put back";
        }
        return false;
    }

    const CStationModule& m_module;
    CNameList m_names;
    EConflict m_eConflict;
    bool m_bDryRun;
};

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
    if (!bRead)
    {
        std::vector<CStationIn> arrNone;
        Wipe(arrNone, file);
        return Fail(strShownPath + ": " + EscapeText(error.m_strWhere) + ": " + error.m_strReason +
                    "; nothing was imported");
    }

    // The whole file is judged before the first add: a file that cannot be taken whole
    // changes nothing.
    std::vector<CStationIn> arrStations;
    for (const CSite& site : file.m_arrSites)
    {
        CStationIn station;
        if (!site.m_strSkip.empty())
        {
            station.m_strName = site.m_strName;
            station.m_strWhere = site.m_strWhere;
            station.m_strSkip = site.m_strSkip;
            arrStations.push_back(std::move(station));
            continue;
        }
        if (!ToStation(site, station, strError))
        {
            Wipe(arrStations, file);
            return Fail(strShownPath + ": " + EscapeText(site.m_strWhere) + ": " + strError +
                        "; nothing was imported");
        }
        station.m_strSkip = HostRefusal(station);
        if (!station.m_strSkip.empty())
            WipePassword(station.m_strPassword);
        arrStations.push_back(std::move(station));
    }

    CImport import(module, eConflict, bDryRun);
    const DWORD dwError = import.LoadNames();
    if (dwError != ERROR_SUCCESS)
    {
        Wipe(arrStations, file);
        return StationFileFailed("read", dwError);
    }
    bool bWritten = true;
    {
        CProgressBar progress(stderr, arrStations.size(), isatty(STDERR_FILENO) != 0);
        for (size_t i = 0; i < arrStations.size() && bWritten; ++i)
        {
            bWritten = import.Add(arrStations[i], strError);
            progress.Update(i + 1);
        }
    }
    Wipe(arrStations, file);

    CSummary& summary = import.m_summary;
    for (const std::string& strNote : file.m_arrNotes)
        summary.m_arrLines.push_back("note: " + EscapeText(strNote));
    Write(stdout, summary.Text(bDryRun));
    if (!bWritten)
        return Fail(strError);
    return kExitOk;
}
