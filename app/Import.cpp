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

// Quoted for the summary: anything from a file is shown escaped.
std::string Quoted(const std::string& str)
{
    return "'" + EscapeText(str) + "'";
}

// What the summary says, line by line as it goes, and the counts at its end.
class CSummary
{
public:
    // Its names are the file's UTF-8 or the station file's code page, site by site: printed
    // as they are.
    void Line(const std::string& strLine) { WriteBytes(stdout, strLine + "\n"); }
    void Added(const std::string& strName)
    {
        ++m_nAdded;
        Line("added " + Quoted(strName));
    }
    void Renamed(const std::string& strName, const std::string& strNewName)
    {
        ++m_nRenamed;
        Line("renamed " + Quoted(strName) + " to " + Quoted(strNewName));
    }
    void Replaced(const std::string& strName, const std::string& strTaken)
    {
        ++m_nReplaced;
        Line("replaced " + Quoted(strTaken) +
             (strTaken == strName ? std::string() : " with " + Quoted(strName)));
    }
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
        Line(strLine + ": " + strWhy);
    }
    void End(bool bDryRun)
    {
        std::string strText = std::to_string(m_nAdded) + " added, " + std::to_string(m_nRenamed) +
                              " renamed, " + std::to_string(m_nReplaced) + " replaced, " +
                              std::to_string(m_nSkipped) + " skipped";
        if (bDryRun)
            strText += " (dry run: nothing was written)";
        Line(strText);
    }

private:
    int m_nAdded = 0;
    int m_nRenamed = 0;
    int m_nReplaced = 0;
    int m_nSkipped = 0;
};

// The sites as judged, their texts in one block: a large file's sites take little more room
// than its text while the module holds its own copy of every station.
class CJudgedSites
{
public:
    ~CJudgedSites() { explicit_bzero(m_strText.data(), m_strText.size()); }

    // Room for every site's texts at once, so that the block is not built by doubling.
    void Reserve(const std::vector<CSite>& arrSites)
    {
        size_t nBytes = m_strText.size();
        for (const CSite& site : arrSites)
            for (const std::string* pText :
                 {&site.m_strName, &site.m_strHost, &site.m_strUser, &site.m_strPassword,
                  &site.m_strMemo, &site.m_strWhere, &site.m_strNote})
                nBytes += pText->size() + 1;
        m_strText.reserve(nBytes);
        m_arrEntries.reserve(arrSites.size());
        m_arrStations.reserve(arrSites.size());
    }

    // Gives up the room taken for texts that did not come, such as those converted shorter.
    void Trim()
    {
        if (m_strText.capacity() - m_strText.size() > m_strText.size() / 4)
        {
            std::string strText = m_strText;
            explicit_bzero(m_strText.data(), m_strText.size());
            m_strText = std::move(strText);
        }
    }

    // The site's texts in the system code page, or the reason it is skipped.
    void Take(CSite& site)
    {
        CEntry entry;
        entry.nWhere = Put(site.m_strWhere);
        entry.nNote = Put(site.m_strNote);
        std::string strSkip = site.m_strSkip;
        if (strSkip.empty())
            strSkip = ToSystem(site);
        if (strSkip.empty())
            strSkip = HostRefusal(site);
        entry.nName = Put(site.m_strName);
        if (strSkip.empty())
        {
            CStation station;
            station.nHost = Put(site.m_strHost);
            station.nUser = Put(site.m_strUser);
            station.nPassword = Put(site.m_strPassword);
            station.nMemo = Put(site.m_strMemo);
            station.nPort = site.m_nPort;
            station.bAnonymous = site.m_bAnonymous;
            m_arrStations.push_back(station);
        }
        else
        {
            entry.bSkipped = true;
            entry.nSkip = Put(strSkip);
        }
        WipePassword(site.m_strPassword);
        m_arrEntries.push_back(entry);
    }

    // Every site the host takes as one batch of adds; what became of each, and the file's
    // notes, go to the summary. False when the station file could not be read or written:
    // strError says why, and then nothing was written.
    bool AddAll(const CStationModule& module, DWORD dwTaken, bool bDryRun,
                const std::vector<std::string>& arrFileNotes, std::string& strError)
    {
        // Room for each outcome's name: its own name and a number, or a stored name as long.
        const auto resultRoom = [this](const CEntry& entry)
        { return strlen(Text(entry.nName)) + kResultRoom; };
        size_t nResultBytes = 0;
        for (const CEntry& entry : m_arrEntries)
            if (!entry.bSkipped)
                nResultBytes += resultRoom(entry);
        std::vector<char> arrResults(nResultBytes + 1);
        std::vector<FTPSTATIONCHANGE> arrChanges(m_arrStations.size());
        size_t k = 0;
        size_t nResultAt = 0;
        for (const CEntry& entry : m_arrEntries)
        {
            if (entry.bSkipped)
                continue;
            const CStation& station = m_arrStations[k];
            FTPSTATIONCHANGE& change = arrChanges[k++];
            change.cbSize = sizeof change;
            change.dwAction = FTPCHANGE_ADD;
            change.dwFlags = dwTaken;
            change.lpszName = Text(entry.nName);
            change.lpszIP = Text(station.nHost);
            change.nPort = station.nPort;
            change.lpszUserName = Text(station.nUser);
            change.lpszPassword = Text(station.nPassword);
            change.lpszMemo = Text(station.nMemo);
            change.bAnonymous = station.bAnonymous ? TRUE : FALSE;
            change.lpszResultName = arrResults.data() + nResultAt;
            change.cchResultName = static_cast<DWORD>(resultRoom(entry));
            nResultAt += change.cchResultName;
        }
        // The changes hold all the module needs of the stations now.
        std::vector<CStation>().swap(m_arrStations);
        const DWORD dwError =
            module.m_pfnApplyFTPStationChanges(bDryRun ? FTPBATCH_DRY_RUN : 0, arrChanges.data(),
                                               static_cast<DWORD>(arrChanges.size()));
        if (dwError != ERROR_SUCCESS)
        {
            const bool bRead =
                arrChanges.empty() || arrChanges[0].dwOutcome == FTPOUTCOME_NOT_TRIED;
            strError = DescribeStationFileFailure(bRead ? "read" : "update", dwError);
            return false;
        }

        CSummary summary;
        k = 0;
        for (const CEntry& entry : m_arrEntries)
        {
            const std::string strName = Text(entry.nName);
            const std::string strWhere = Text(entry.nWhere);
            if (entry.bSkipped)
            {
                summary.Skip(strName, strWhere, Text(entry.nSkip));
                continue;
            }
            const FTPSTATIONCHANGE& change = arrChanges[k++];
            const std::string strResult = change.lpszResultName;
            switch (change.dwOutcome)
            {
            case FTPOUTCOME_DONE:
                summary.Added(strName);
                break;
            case FTPOUTCOME_RENAMED:
                summary.Renamed(strName, strResult);
                break;
            case FTPOUTCOME_REPLACED:
                summary.Replaced(strName, strResult);
                break;
            case FTPOUTCOME_SKIPPED:
                summary.Skip(strName, strWhere, "a station named " + Quoted(strResult) + " exists");
                break;
            default:
                summary.Skip(strName, strWhere, DescribeStationError(change.dwError));
                break;
            }
            if (*Text(entry.nNote) != '\0')
                summary.Line("note: " + Quoted(strName) + " (" + EscapeText(strWhere) +
                             "): " + EscapeText(Text(entry.nNote)));
        }
        for (const std::string& strNote : arrFileNotes)
            summary.Line("note: " + EscapeText(strNote));
        summary.End(bDryRun);
        return true;
    }

private:
    // A free name's number, " (12)", or a stored name of the same letters a little longer.
    static constexpr size_t kResultRoom = 16;

    // Places in m_strText of zero-terminated texts: what the summary tells of every site.
    struct CEntry
    {
        uint32_t nName = 0, nWhere = 0, nNote = 0, nSkip = 0;
        bool bSkipped = false;
    };
    // And what only the station made of a site that is not skipped needs, in the same order.
    struct CStation
    {
        uint32_t nHost = 0, nUser = 0, nPassword = 0, nMemo = 0;
        int nPort = 0;
        bool bAnonymous = false;
    };

    // The empty text is kept at place 0.
    uint32_t Put(const std::string& str)
    {
        if (str.empty())
            return 0;
        const size_t nAt = m_strText.size();
        if (nAt + str.size() + 1 > UINT32_MAX)
            throw std::bad_alloc();
        m_strText.append(str.c_str(), str.size() + 1);
        return static_cast<uint32_t>(nAt);
    }
    // Only once every site is taken: m_strText no longer moves.
    const char* Text(uint32_t nAt) const { return m_strText.data() + nAt; }

    // The site's texts in the system code page, in place; the reason when one cannot be
    // shown there.
    static std::string ToSystem(CSite& site)
    {
        struct Field
        {
            std::string& str;
            const char* pszWhat;
        };
        const Field fields[] = {
            {site.m_strName, "the name"},      {site.m_strHost, "the address"},
            {site.m_strUser, "the user name"}, {site.m_strPassword, "the password"},
            {site.m_strMemo, "the comment"},
        };
        // In a UTF-8 code page the texts stand as they are once they are checked.
        const bool bUtf8 = GetACP() == CP_UTF8;
        for (const Field& field : fields)
        {
            if (bUtf8 && IsUtf8(field.str))
                continue;
            std::optional<std::string> converted = Utf8ToSystem(field.str);
            if (!converted)
                return std::string(field.pszWhat) +
                       (IsUtf8(field.str) ? " cannot be represented in the system code page"
                                          : " is not valid UTF-8");
            field.str = std::move(*converted);
        }
        return std::string();
    }

    // Why the host would refuse the station, as add and the manager refuse it; empty when it
    // would take it.
    static std::string HostRefusal(const CSite& station)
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

    std::string m_strText = std::string(1, '\0');
    std::vector<CEntry> m_arrEntries;
    std::vector<CStation> m_arrStations;
};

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
        return Fail(
            strShownPath + ": " +
            (error.m_strWhere.empty() ? std::string() : EscapeText(error.m_strWhere) + ": ") +
            error.m_strReason + "; nothing was imported");
    }

    // Each site becomes a station the host would take, or is skipped with the reason; the
    // sites are given up as they go, so that the texts are held once.
    CJudgedSites judged;
    judged.Reserve(file.m_arrSites);
    {
        CProgressBar progress(stderr, file.m_arrSites.size(), isatty(STDERR_FILENO) != 0);
        for (size_t i = 0; i < file.m_arrSites.size(); ++i)
        {
            judged.Take(file.m_arrSites[i]);
            file.m_arrSites[i] = CSite();
            progress.Update(i + 1);
        }
    }
    std::vector<CSite>().swap(file.m_arrSites);
    judged.Trim();

    if (!judged.AddAll(module, TakenPolicy(eConflict), bDryRun, file.m_arrNotes, strError))
        return Fail(strError);
    return kExitOk;
}
