// The save of the manager dialog's store, which lives for minutes while exports (of this host
// or another) may write the file: what they wrote meanwhile is kept, field by field.
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "PasswordSeal.h"
#include "StationFile.h"
#include "StationScan.h"

#include <mbstring.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Finds names in a store that mostly holds them in the order they are asked for: the stores of
// a merge are one file read at different times, so the next entry is nearly always the one
// asked for, and a hashed look-up (a cache miss in a large map) is needed only where the
// orders part.
class CInOrder
{
public:
    explicit CInOrder(CFTPTreeCtrl& store)
        : m_store(store), m_pos(store.m_mapFTPInfo.GetStartPosition())
    {
    }

    CFTPInfo* Find(const CString& strName)
    {
        // A few entries ahead: another writer deleted the ones between.
        POSITION pos = m_pos;
        for (int n = 0; n < 4 && pos != nullptr; ++n)
        {
            CFTPInfo* pInfo = m_store.GetNextStation(pos, m_strKey);
            if (m_strKey == strName)
            {
                m_pos = pos;
                return pInfo;
            }
        }
        return m_store.FindStation(strName);
    }

private:
    CFTPTreeCtrl& m_store;
    POSITION m_pos;
    CString m_strKey;
};

CString ToCString(std::string_view str)
{
    return CString(str.data(), static_cast<int>(str.size()));
}

// The comparison Add makes.
bool SameIgnoringCase(const CString& str1, const CString& str2)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(str1)),
                    reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(str2))) == 0;
}

// mine's record with every field it changed since base, over theirs: a new record, or theirs
// itself when mine changed nothing.
CFTPInfo* MergeFields(CFTPInfo& base, CFTPInfo& mine, CFTPInfo& theirs,
                      std::vector<std::unique_ptr<CFTPInfo>>& arrOwned)
{
    if (mine.HasSameValues(base))
        return &theirs;
    arrOwned.emplace_back(theirs.Clone());
    CFTPInfo& merged = *arrOwned.back();
    if (mine.m_strName != base.m_strName)
        merged.m_strName = mine.m_strName;
    if (mine.m_strIP != base.m_strIP)
        merged.m_strIP = mine.m_strIP;
    if (mine.m_nPort != base.m_nPort)
        merged.m_nPort = mine.m_nPort;
    if (mine.m_strUserName != base.m_strUserName)
        merged.m_strUserName = mine.m_strUserName;
    if (!mine.HasSamePassword(base))
        merged.TakeOverPassword(mine);
    if (mine.m_strMemo != base.m_strMemo)
        merged.m_strMemo = mine.m_strMemo;
    if ((mine.m_bAnonymous != FALSE) != (base.m_bAnonymous != FALSE))
        merged.m_bAnonymous = mine.m_bAnonymous;
    return &merged;
}

} // namespace

// One side of a merge as a file held it (what the store loaded, or the file now): its stations
// in the file's order, found by name mostly in that order, as CInOrder finds them.
class CMergeSide
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // From a plain reading of the bytes: a record is built only when asked for.
    CMergeSide(std::vector<CStationBytes>&& arrStations,
               std::function<CFTPInfo*(const CStationBytes&)> fnBuild)
        : m_arrStations(std::move(arrStations)), m_fnBuild(std::move(fnBuild))
    {
        m_arrNames.reserve(m_arrStations.size());
        for (const CStationBytes& station : m_arrStations)
            m_arrNames.push_back(station.name);
    }

    // From a store loaded from the bytes; it must outlive this side.
    explicit CMergeSide(CFTPTreeCtrl& store)
    {
        const size_t nCount = static_cast<size_t>(store.m_mapFTPInfo.GetCount());
        m_arrKeys.reserve(nCount);
        m_arrRecords.reserve(nCount);
        POSITION pos = store.m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CFTPInfo* pInfo = store.GetNextStation(pos, strName);
            m_arrKeys.push_back(std::move(strName));
            m_arrRecords.push_back(pInfo);
        }
        // Only now: a short name lives inside its string, which the vector may have moved.
        m_arrNames.reserve(m_arrKeys.size());
        for (const CString& strKey : m_arrKeys)
            m_arrNames.push_back(ViewOf(strKey));
    }

    size_t GetCount() const { return m_arrNames.size(); }
    std::string_view NameAt(size_t i) const { return m_arrNames[i]; }

    size_t Find(std::string_view name)
    {
        for (size_t i = m_nNext; i < m_arrNames.size() && i < m_nNext + 4; ++i)
            if (m_arrNames[i] == name)
            {
                m_nNext = i + 1;
                return i;
            }
        if (m_mapByName.empty() && !m_arrNames.empty())
        {
            m_mapByName.reserve(m_arrNames.size());
            for (size_t i = 0; i < m_arrNames.size(); ++i)
                m_mapByName.emplace(m_arrNames[i], i);
        }
        const auto it = m_mapByName.find(name);
        return it != m_mapByName.end() ? it->second : npos;
    }

    // Look-ups in another order follow: from the start again.
    void Rewind() { m_nNext = 0; }

    // The station's record: nullptr when its bytes do not build one.
    CFTPInfo* RecordAt(size_t i)
    {
        if (!m_arrRecords.empty())
            return m_arrRecords[i];
        CFTPInfo* pInfo = m_fnBuild(m_arrStations[i]);
        if (pInfo == nullptr)
            m_bFailed = true;
        else
            m_arrBuilt.emplace_back(pInfo);
        return pInfo;
    }

    // Station i of one side and j of the other hold the same values; for two plain readings,
    // the same bytes.
    static bool Same(CMergeSide& side1, size_t i, CMergeSide& side2, size_t j)
    {
        if (!side1.m_arrStations.empty() && !side2.m_arrStations.empty())
            return side1.m_arrStations[i].fields == side2.m_arrStations[j].fields;
        CFTPInfo* p1 = side1.RecordAt(i);
        CFTPInfo* p2 = side2.RecordAt(j);
        return p1 != nullptr && p2 != nullptr && p1->HasSameValues(*p2);
    }

    bool Failed() const { return m_bFailed; }

private:
    std::vector<CStationBytes> m_arrStations;
    std::function<CFTPInfo*(const CStationBytes&)> m_fnBuild;
    std::vector<CString> m_arrKeys;
    std::vector<CFTPInfo*> m_arrRecords;
    std::vector<std::string_view> m_arrNames;
    std::vector<std::unique_ptr<CFTPInfo>> m_arrBuilt;
    size_t m_nNext = 0;
    std::unordered_map<std::string_view, size_t, CKeyedNameHash> m_mapByName;
    bool m_bFailed = false;
};

// What a merge writes: each station's key and record, in the file's order. The records are
// borrowed from the store and the sides, except those the merge made.
struct CMergedStations
{
    std::vector<std::pair<CString, CFTPInfo*>> arrStations;
    std::vector<std::unique_ptr<CFTPInfo>> arrOwned;
};

void CStationFile::NoteStored(const CString& strName, const CString& strFrom)
{
    std::string strOrigin;
    if (!strFrom.IsEmpty())
    {
        const auto it = m_mapOrigins.find(std::string(ViewOf(strFrom)));
        strOrigin = it != m_mapOrigins.end() ? it->second : std::string(ViewOf(strFrom));
        if (it != m_mapOrigins.end() && strFrom != strName)
            m_mapOrigins.erase(it);
    }
    const std::string strKey(ViewOf(strName));
    if (!strFrom.IsEmpty() && strOrigin == strKey)
        m_mapOrigins.erase(strKey);
    else
        m_mapOrigins[strKey] = strOrigin;
}

BOOL CStationFile::SaveMerging(SaveClash clash, LPCTSTR lpszKeep)
{
    m_arrClashes.clear();
    m_bDamagedAtSave = FALSE;
    try
    {
        const PasswordSeal::CKeyHold hold;
        const CString strPath = StationFilePath();
        CStationFileLock lock;
        std::string strNow;
        if (strPath.IsEmpty())
            m_dwSaveError = ERROR_BAD_PATHNAME;
        else if (!m_lock.IsHeld() && !lock.Acquire(strPath))
            m_dwSaveError = lock.GetError();
        else if ((m_dwSaveError = ReadStationFile(strPath, strNow)) != ERROR_SUCCESS &&
                 m_dwSaveError != ERROR_FILE_NOT_FOUND)
        {
            // The file as it is now cannot be read (a missing one reads as empty): writing
            // would lose what it holds.
        }
        else
        {
            std::string strLoaded;
            const std::string* pLoaded = nullptr;
            if ((m_dwSaveError = ReadLoadedBytes(strLoaded, pLoaded)) != ERROR_SUCCESS)
            {
                // What this store loaded cannot be read again: a merge without it would take
                // every field for this store's.
            }
            else if (pLoaded != nullptr && strNow == *pLoaded)
                m_dwSaveError = SaveStations(strPath);
            else if (!SaveMergedQuickly(strPath, pLoaded, strNow, clash, lpszKeep, m_dwSaveError))
                m_dwSaveError = SaveMerged(strPath, pLoaded, strNow, clash, lpszKeep);
        }
    }
    catch (const std::bad_alloc&)
    {
        m_dwSaveError = ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        m_dwSaveError = ERROR_NOT_ENOUGH_MEMORY;
    }
    return m_dwSaveError == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CStationFile::Merge(CMergeSide& base, CMergeSide& now, BOOL bNowDamaged, SaveClash clash,
                         LPCTSTR lpszKeep, CMergedStations& merged)
{
    m_arrClashes.clear();
    auto& arrResult = merged.arrStations;
    arrResult.reserve(now.GetCount() + 1);

    // The notes of this store's keys: each origin that is a station of the load, with the key
    // that now holds it (a rename); and every key whose record came from elsewhere.
    std::unordered_map<std::string_view, CString, CKeyedNameHash> mapRenamedTo;
    std::unordered_map<std::string_view, const std::string*, CKeyedNameHash> mapOriginOf;
    for (const auto& [strKey, strOrigin] : m_mapOrigins)
    {
        const CString strName(strKey.data(), static_cast<int>(strKey.size()));
        if (m_store.FindStation(strName) == nullptr)
            continue;
        mapOriginOf.emplace(strKey, &strOrigin);
        if (!strOrigin.empty() && base.Find(strOrigin) != CMergeSide::npos)
            mapRenamedTo.emplace(strOrigin, strName);
    }
    base.Rewind();

    // The file now, in its order: each station another writer added stays; one of the load
    // stays unless this store deleted it or renamed it away, and takes the fields this store
    // changed.
    std::vector<size_t> arrAddedByThem;
    CInOrder mine(m_store);
    INT_PTR nMineInFile = 0;
    for (size_t j = 0; j < now.GetCount(); ++j)
    {
        const std::string_view name = now.NameAt(j);
        const size_t nBase = base.Find(name);
        if (nBase == CMergeSide::npos)
        {
            arrAddedByThem.push_back(j);
            CFTPInfo* pTheirs = now.RecordAt(j);
            if (pTheirs == nullptr)
                return FALSE;
            arrResult.emplace_back(ToCString(name), pTheirs);
            continue;
        }
        // Renamed here: written under its new name, after these.
        if (!mapRenamedTo.empty() && mapRenamedTo.contains(name))
            continue;
        const CString strName = ToCString(name);
        CFTPInfo* pMine = mine.Find(strName);
        if (pMine == nullptr || (!mapOriginOf.empty() && mapOriginOf.contains(name)))
            // Deleted here, or its name given to another station.
            continue;
        ++nMineInFile;
        CFTPInfo* pResult = pMine;
        if (!CMergeSide::Same(base, nBase, now, j))
        {
            CFTPInfo* pBase = base.RecordAt(nBase);
            CFTPInfo* pTheirs = now.RecordAt(j);
            if (pBase == nullptr || pTheirs == nullptr)
                return FALSE;
            pResult = MergeFields(*pBase, *pMine, *pTheirs, merged.arrOwned);
        }
        if (base.Failed() || now.Failed())
            return FALSE;
        arrResult.emplace_back(strName, pResult);
    }

    // Then, in this store's order, what the file now does not hold as this store's: stations
    // added or renamed here, and stations of the load that another writer deleted while this
    // store changed them (or that damage hides, or that must stay). One left untouched that
    // another writer deleted stays deleted.
    std::vector<size_t> arrNew;
    if (nMineInFile < m_store.m_mapFTPInfo.GetCount())
    {
        base.Rewind();
        now.Rewind();
        POSITION pos = m_store.m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strKey;
            CFTPInfo* pMine = m_store.GetNextStation(pos, strKey);
            const std::string_view key = ViewOf(strKey);
            const auto itOrigin = mapOriginOf.empty() ? mapOriginOf.end() : mapOriginOf.find(key);
            const bool bNoted = itOrigin != mapOriginOf.end();
            const std::string_view origin = bNoted ? std::string_view(*itOrigin->second) : key;
            const size_t nBase = origin.empty() ? CMergeSide::npos : base.Find(origin);
            const size_t nNow = nBase == CMergeSide::npos ? CMergeSide::npos : now.Find(origin);
            if (!bNoted && nNow != CMergeSide::npos)
                continue; // merged above
            CFTPInfo* pResult = pMine;
            if (nBase == CMergeSide::npos || origin != key)
            {
                // Added or renamed here: its name is judged against the other writers' below.
                arrNew.push_back(arrResult.size());
                if (nNow != CMergeSide::npos && !CMergeSide::Same(base, nBase, now, nNow))
                {
                    CFTPInfo* pBase = base.RecordAt(nBase);
                    CFTPInfo* pTheirs = now.RecordAt(nNow);
                    if (pBase == nullptr || pTheirs == nullptr)
                        return FALSE;
                    pResult = MergeFields(*pBase, *pMine, *pTheirs, merged.arrOwned);
                }
            }
            else if (!bNowDamaged && (lpszKeep == nullptr || strKey != lpszKeep))
            {
                // Another writer deleted it: it comes back only when this store changed it.
                CFTPInfo* pBase = base.RecordAt(nBase);
                if (pBase == nullptr)
                    return FALSE;
                if (pMine->HasSameValues(*pBase))
                    continue;
            }
            if (base.Failed() || now.Failed())
                return FALSE;
            arrResult.emplace_back(strKey, pResult);
        }
    }

    // A name added or renamed here never lands beside one another writer added meanwhile that
    // equals it in any letter case.
    for (const size_t nNew : arrNew)
        for (const size_t j : arrAddedByThem)
        {
            const CString strTheirs = ToCString(now.NameAt(j));
            if (SameIgnoringCase(arrResult[nNew].first, strTheirs))
            {
                m_arrClashes.push_back({arrResult[nNew].first, strTheirs, CString()});
                break;
            }
        }
    if (m_arrClashes.empty() || clash == clashRefuse)
        return TRUE;
    // Saved as "NAME (2)", "NAME (3)", ...: the first that no station written has in any letter
    // case.
    size_t nClash = 0;
    for (const size_t nNew : arrNew)
    {
        if (nClash == m_arrClashes.size() || arrResult[nNew].first != m_arrClashes[nClash].strMine)
            continue;
        CNameClash& nameClash = m_arrClashes[nClash++];
        CString strFree;
        for (int n = 2; strFree.IsEmpty(); ++n)
        {
            CString strCandidate;
            strCandidate.Format("%s (%d)", static_cast<LPCSTR>(nameClash.strMine), n);
            bool bTaken = false;
            for (const auto& station : arrResult)
                if (SameIgnoringCase(station.first, strCandidate))
                {
                    bTaken = true;
                    break;
                }
            if (!bTaken)
                strFree = strCandidate;
        }
        merged.arrOwned.emplace_back(arrResult[nNew].second->Clone());
        merged.arrOwned.back()->m_strName = strFree;
        arrResult[nNew] = {strFree, merged.arrOwned.back().get()};
        nameClash.strSavedAs = strFree;
    }
    return TRUE;
}

DWORD CStationFile::SaveMergedStations(const CString& strPath, CMergedStations& merged,
                                       BOOL bNowDamaged, BOOL& bDuplicate)
{
    bDuplicate = FALSE;
    if (!m_arrClashes.empty() && m_arrClashes.front().strSavedAs.IsEmpty())
        return ERROR_ALREADY_EXISTS;
    // The result borrows its records; it never owns them.
    CFTPTreeCtrl result;
    result.m_strCurFTPName = m_store.m_strCurFTPName;
    for (const CNameClash& nameClash : m_arrClashes)
        if (result.m_strCurFTPName == nameClash.strMine)
            result.m_strCurFTPName = nameClash.strSavedAs;
    CStationFile& resultFile = result.GetStationFile();
    resultFile.m_load = bNowDamaged ? loadDamaged : loadRead;
    const auto& arrStations = merged.arrStations;
    result.m_mapFTPInfo.InitHashTable(
        static_cast<UINT>(arrStations.size() + arrStations.size() / 2 + 17));
    const auto release = [&result] { result.m_mapFTPInfo.RemoveAll(); };
    for (const auto& [strName, pInfo] : arrStations)
    {
        CObject*& pEntry = result.m_mapFTPInfo[strName];
        if (pEntry != nullptr)
        {
            // A name the file now lists twice: left to a load's reading of it.
            release();
            bDuplicate = TRUE;
            return ERROR_SUCCESS;
        }
        pEntry = pInfo;
    }
    DWORD dwError = ERROR_SUCCESS;
    try
    {
        dwError = resultFile.SaveStations(strPath);
    }
    catch (...)
    {
        release();
        throw;
    }
    release();
    m_bDamagedAtSave = bNowDamaged;
    return dwError;
}

DWORD CStationFile::SaveMerged(const CString& strPath, const std::string* pLoaded,
                               const std::string& strNow, SaveClash clash, LPCTSTR lpszKeep)
{
    // What this store started from, and the file as it is now.
    CFTPTreeCtrl base;
    if (pLoaded != nullptr)
        base.GetStationFile().LoadFromBytes(*pLoaded);
    CFTPTreeCtrl now;
    const BOOL bNowDamaged = now.GetStationFile().LoadFromBytes(strNow) == loadDamaged;
    CMergeSide baseSide(base);
    CMergeSide nowSide(now);
    CMergedStations merged;
    if (!Merge(baseSide, nowSide, bNowDamaged, clash, lpszKeep, merged))
        // Every record of a loaded store is there: nothing to build.
        return ERROR_INVALID_DATA;
    BOOL bDuplicate = FALSE;
    const DWORD dwError = SaveMergedStations(strPath, merged, bNowDamaged, bDuplicate);
    return bDuplicate ? ERROR_INVALID_DATA : dwError;
}

BOOL CStationFile::SaveMergedQuickly(const CString& strPath, const std::string* pLoaded,
                                     const std::string& strNow, SaveClash clash, LPCTSTR lpszKeep,
                                     DWORD& dwError)
{
    // Most of a large file is the same bytes in what this store loaded and in the file now:
    // those stations are taken from this store as they are, and only the few that another
    // writer changed are built from the file.
    if (pLoaded == nullptr)
        return FALSE;
    std::vector<CStationBytes> arrBase;
    std::vector<CStationBytes> arrNow;
    if (!CStationScan(*pLoaded).Read(arrBase) || !CStationScan(strNow).Read(arrNow))
        return FALSE;
    // The first record names the class: a record built alone is given that tag.
    const std::string_view classTag = !arrNow.empty()    ? arrNow[0].tag
                                      : !arrBase.empty() ? arrBase[0].tag
                                                         : std::string_view();
    // A name given twice (never by a save) is left to the long way, which reads it as a load
    // does: in the loaded file it made the load enter fewer stations than it lists; one the
    // file now holds twice is found as the result is built.
    if (static_cast<INT_PTR>(arrBase.size()) != m_nLoadedStations)
        return FALSE;

    const auto build = [classTag](const CStationBytes& station) -> CFTPInfo*
    {
        // The name's length as one byte, as the plain form writes a short string.
        if (station.name.size() >= AfxArchiveTag::bWordLength)
            return nullptr;
        std::string strOne;
        strOne.reserve(8 + station.name.size() + classTag.size() + station.fields.size());
        strOne += '\0';               // no current name
        strOne.append("\x01\x00", 2); // one station
        strOne += static_cast<char>(station.name.size());
        strOne += station.name;
        strOne += classTag;
        strOne += station.fields;
        CFTPTreeCtrl one;
        if (one.GetStationFile().LoadFromBytes(strOne) == CStationFile::loadDamaged ||
            one.m_mapFTPInfo.GetCount() != 1)
            return nullptr;
        POSITION pos = one.m_mapFTPInfo.GetStartPosition();
        CString strName;
        CFTPInfo* pInfo = one.GetNextStation(pos, strName);
        one.m_mapFTPInfo.RemoveAll();
        return pInfo;
    };
    CMergeSide base(std::move(arrBase), build);
    CMergeSide now(std::move(arrNow), build);
    CMergedStations merged;
    if (!Merge(base, now, FALSE, clash, lpszKeep, merged))
        return FALSE;
    BOOL bDuplicate = FALSE;
    dwError = SaveMergedStations(strPath, merged, FALSE, bDuplicate);
    return bDuplicate ? FALSE : TRUE;
}
