// What a reader took from anyone's file, exported by a writer and imported by that writer's
// reader again. The first byte picks the reader (of the four) and the writer (of the three);
// the rest is the file. Every station the writer did not skip must come back, in order, with
// every field its format carries (in order where the format keeps it); the writer's skips are those
// stations, named as given.
#include "formats/SiteFormats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const char* const kReaders[] = {"filezilla", "netrc", "lftp", "winscp"};
const char* const kWriters[] = {"filezilla", "netrc", "lftp"};

[[noreturn]] void Fail(const std::string& strWhat)
{
    fprintf(stderr, "round trip: %s\n", strWhat.c_str());
    abort();
}

// The station as the writer's reader must give it back.
CSite Expected(const CStationOut& station, const std::string& strWriter)
{
    CSite site;
    site.m_strName = station.m_strName;
    site.m_strHost = station.m_strHost;
    site.m_nPort = station.m_nPort;
    site.m_bAnonymous = IsAnonymousStation(station);
    if (!site.m_bAnonymous)
    {
        site.m_strUser = station.m_strUser;
        site.m_strPassword = station.m_strPassword;
    }
    if (strWriter == "filezilla")
        site.m_strMemo = station.m_strMemo;
    // A netrc keeps neither name nor port.
    if (strWriter == "netrc")
    {
        site.m_strName = station.m_strHost;
        site.m_nPort = 21;
    }
    return site;
}

bool Same(const CSite& a, const CSite& b)
{
    return a.m_strName == b.m_strName && a.m_strHost == b.m_strHost && a.m_nPort == b.m_nPort &&
           a.m_strUser == b.m_strUser && a.m_strPassword == b.m_strPassword &&
           a.m_strMemo == b.m_strMemo && a.m_bAnonymous == b.m_bAnonymous && a.m_strSkip.empty() &&
           b.m_strSkip.empty();
}

std::string Show(const CSite& site)
{
    return "'" + site.m_strName + "' " + site.m_strHost + ":" + std::to_string(site.m_nPort) +
           " user '" + site.m_strUser + "' password '" + site.m_strPassword + "' memo '" +
           site.m_strMemo + "'" + (site.m_bAnonymous ? " anonymous" : "") +
           (site.m_strSkip.empty() ? "" : " skipped: " + site.m_strSkip);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::string strReader = kReaders[pData[0] % 4];
    const std::string strWriter = kWriters[(pData[0] / 4) % 3];
    const std::string strText(reinterpret_cast<const char*>(pData + 1), nSize - 1);

    CSiteFile file;
    CSiteFileError error;
    if (!FindSiteFormat(strReader)->pfnRead(strText, file, error))
        return 0;
    std::vector<CStationOut> arrStations;
    for (const CSite& site : file.m_arrSites)
    {
        if (!site.m_strSkip.empty())
            continue;
        CStationOut station;
        static_cast<CSiteFields&>(station) = site;
        arrStations.push_back(std::move(station));
    }

    const CSiteFormat& writer = *FindSiteFormat(strWriter);
    std::vector<CExportSkip> arrSkipped;
    const std::string strWritten = writer.pfnWrite(arrStations, arrSkipped);
    CSiteFile back;
    if (!writer.pfnRead(strWritten, back, error))
        Fail(strReader + " to " + strWriter +
             ": what was written does not read: " + error.m_strWhere + ": " + error.m_strReason);

    // A station that does not come back is one the writer skipped. The line formats keep the
    // order; FileZilla puts a folder's sites together where the folder first stands.
    const bool bOrdered = strWriter != "filezilla";
    std::vector<bool> arrUsed(back.m_arrSites.size(), false);
    size_t nNext = 0, nSkipped = 0;
    for (const CStationOut& station : arrStations)
    {
        const CSite expected = Expected(station, strWriter);
        size_t nFound = back.m_arrSites.size();
        for (size_t i = bOrdered ? nNext : 0; i < back.m_arrSites.size(); ++i)
        {
            if (!arrUsed[i] && Same(back.m_arrSites[i], expected))
            {
                nFound = i;
                break;
            }
            if (bOrdered)
                break;
        }
        if (nFound < back.m_arrSites.size())
        {
            arrUsed[nFound] = true;
            nNext = nFound + 1;
            continue;
        }
        if (nSkipped >= arrSkipped.size() || arrSkipped[nSkipped].m_strName != station.m_strName)
            Fail(strReader + " to " + strWriter + ": " + Show(expected) + " did not come back" +
                 (nNext < back.m_arrSites.size() ? "; next came " + Show(back.m_arrSites[nNext])
                                                 : std::string()));
        ++nSkipped;
    }
    for (bool bUsed : arrUsed)
        if (!bUsed)
            Fail(strReader + " to " + strWriter + ": more came back than was written");
    if (nSkipped != arrSkipped.size())
        Fail(strReader + " to " + strWriter + ": more were skipped than left out");
    return 0;
}
