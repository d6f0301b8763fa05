#include "AppendBatch.h"

#include "StationBatch.h"
#include "StationScan.h"

#include <afxarch_.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{

// One station of the file to come: one the file holds, or one the batch adds.
struct CItem
{
    uint32_t nSource;
    bool bAdded;
    bool bGone;
};

// The file's stations as a load would take them, or false when a load would change them.
bool ReadPlain(const std::string& strBytes, std::string_view& current,
               std::vector<CStationBytes>& arrStations, std::vector<CString>& arrNames)
{
    if (!CStationScan(strBytes).Read(arrStations, &current) || arrStations.size() >= UINT32_MAX / 2)
        return false;
    arrNames.reserve(arrStations.size());
    for (const CStationBytes& station : arrStations)
    {
        CStationScan::CRecord record;
        if (!CStationScan::ReadRecord(station.fields, record))
            return false;
        // A clear password from an older file is sealed by the next save of a store.
        if (!record.password.empty() && record.password.front() != '\0')
            return false;
        const std::string_view key = StationKey(station.name);
        arrNames.emplace_back(key.data(), static_cast<int>(key.size()));
    }
    return true;
}

void WriteString(CArchive& ar, std::string_view text)
{
    ar.WriteStringFrom(text.data(), static_cast<UINT>(text.size()));
}

// The class tag a store's save writes before each record: the class itself before the first.
void WriteTag(CArchive& ar, bool bFirst)
{
    if (bFirst)
    {
        ar << AfxArchiveTag::wNewClassTag;
        RUNTIME_CLASS(CFTPInfo)->Store(ar);
    }
    else
        ar << static_cast<WORD>(AfxArchiveTag::wClassTag | 1);
}

// A station the file holds, as CFTPInfo::Serialize writes what a load read of it.
void WriteHeld(CArchive& ar, const CString& strKey, const CStationBytes& station, bool bFirst)
{
    CStationScan::CRecord record;
    CStationScan::ReadRecord(station.fields, record);
    ar << strKey;
    WriteTag(ar, bFirst);
    WriteString(ar, record.name);
    WriteString(ar, record.ip);
    ar << record.nPort;
    WriteString(ar, record.user);
    WriteString(ar, record.password);
    WriteString(ar, record.memo);
    ar << record.bAnonymous;
}

} // namespace

bool ApplyAddsToBytes(CStationFile& file, bool bDryRun, FTPSTATIONCHANGE* pChanges, DWORD nChanges,
                      DWORD& dwError)
{
    for (DWORD i = 0; i < nChanges; ++i)
        if (pChanges[i].dwAction != FTPCHANGE_ADD)
            return false;
    std::string strBytes;
    BOOL bMissing = FALSE;
    if (CStationFile::ReadStationBytes(strBytes, &bMissing) != ERROR_SUCCESS ||
        (strBytes.empty() && !bMissing))
        return false;
    std::string_view current;
    std::vector<CStationBytes> arrStations;
    std::vector<CString> arrNames;
    if (!bMissing && !ReadPlain(strBytes, current, arrStations, arrNames))
        return false;

    CCaseIndex index(arrNames, nChanges, BatchNameBytes(pChanges, nChanges));
    if (index.HasTwins())
        return false;
    std::vector<CItem> arrItems;
    arrItems.reserve(arrStations.size() + nChanges);
    for (uint32_t i = 0; i < arrStations.size(); ++i)
        arrItems.push_back(CItem{i, false, false});
    // The name each added station is stored under, by its change.
    std::vector<CString> arrAddedNames(nChanges);
    bool bChanged = false;
    for (DWORD i = 0; i < nChanges; ++i)
    {
        FTPSTATIONCHANGE& change = pChanges[i];
        StartChange(change);
        if (change.lpszName == nullptr)
        {
            FailChange(change, ERROR_INVALID_PARAMETER);
            continue;
        }
        CString strName;
        std::string strKey;
        const auto remove = [&](const CString&, uint32_t nItem) { arrItems[nItem].bGone = true; };
        if (!DecideAdd(change, index, strName, strKey, remove))
            continue;
        arrItems.push_back(CItem{i, true, false});
        index.AddKey(strKey, strName, static_cast<uint32_t>(arrItems.size() - 1));
        arrAddedNames[i] = strName;
        bChanged = true;
    }
    dwError = ERROR_SUCCESS;
    if (bDryRun || !bChanged)
        return true;

    DWORD_PTR nCount = 0;
    for (const CItem& item : arrItems)
        nCount += item.bGone ? 0 : 1;
    const BOOL bSaved = file.SaveWritten(
        [&](CArchive& ar)
        {
            WriteString(ar, current);
            ar.WriteCount(nCount);
            bool bFirst = true;
            for (const CItem& item : arrItems)
            {
                if (item.bGone)
                    continue;
                if (!item.bAdded)
                    WriteHeld(ar, arrNames[item.nSource], arrStations[item.nSource], bFirst);
                else
                {
                    const CString& strName = arrAddedNames[item.nSource];
                    CFTPInfo info;
                    FillAdded(info, strName, pChanges[item.nSource]);
                    ar << strName;
                    WriteTag(ar, bFirst);
                    info.Serialize(ar);
                }
                bFirst = false;
            }
        });
    if (!bSaved)
    {
        dwError = file.GetSaveError();
        FailUndone(pChanges, nChanges, dwError);
    }
    return true;
}
