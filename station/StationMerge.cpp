// The save of the manager dialog's store, which lives for minutes while exports (of this host
// or another) may write the file: what they wrote meanwhile is kept.
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "PasswordSeal.h"
#include "StationScan.h"

#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

CFTPInfo* Find(CFTPTreeCtrl& store, const CString& strName)
{
    CObject* pObject = nullptr;
    return store.m_mapFTPInfo.Lookup(strName, pObject) ? static_cast<CFTPInfo*>(pObject) : nullptr;
}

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
            CObject* pObject = nullptr;
            m_store.m_mapFTPInfo.GetNextAssoc(pos, m_strKey, pObject);
            if (m_strKey == strName)
            {
                m_pos = pos;
                return static_cast<CFTPInfo*>(pObject);
            }
        }
        return ::Find(m_store, strName);
    }

private:
    CFTPTreeCtrl& m_store;
    POSITION m_pos;
    CString m_strKey;
};

// The stations of a scanned file found by name, mostly in the order they are listed (as
// CInOrder does for a store); the names are known to be distinct.
class CBytesInOrder
{
public:
    explicit CBytesInOrder(const std::vector<CStationBytes>& arrStations)
        : m_arrStations(arrStations)
    {
    }

    const CStationBytes* Find(std::string_view name)
    {
        for (size_t i = m_nNext; i < m_arrStations.size() && i < m_nNext + 4; ++i)
            if (m_arrStations[i].name == name)
            {
                m_nNext = i + 1;
                return &m_arrStations[i];
            }
        if (m_mapByName.empty() && !m_arrStations.empty())
        {
            m_mapByName.reserve(m_arrStations.size());
            for (const CStationBytes& station : m_arrStations)
                m_mapByName.emplace(station.name, &station);
        }
        const auto it = m_mapByName.find(name);
        return it != m_mapByName.end() ? it->second : nullptr;
    }

private:
    const std::vector<CStationBytes>& m_arrStations;
    size_t m_nNext = 0;
    std::unordered_map<std::string_view, const CStationBytes*, CKeyedNameHash> m_mapByName;
};

CString ToCString(std::string_view str)
{
    return CString(str.data(), static_cast<int>(str.size()));
}

} // namespace

BOOL CFTPTreeCtrl::SaveMerging()
{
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
        else if ((m_dwSaveError = ReadStationFile(strPath, strNow)) != ERROR_SUCCESS)
        {
            // The file as it is now cannot be read: writing would lose what it holds.
        }
        else if (!m_bLoadFailed && m_bLoadedKnown && strNow == m_strLoaded)
            m_dwSaveError = SaveStations(strPath);
        else if (!SaveMergedQuickly(strPath, strNow, m_dwSaveError))
            m_dwSaveError = SaveMerged(strPath, strNow);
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

DWORD CFTPTreeCtrl::SaveMerged(const CString& strPath, const std::string& strNow)
{
    // What this store started from.
    CFTPTreeCtrl base;
    if (!m_bLoadFailed && m_bLoadedKnown)
        base.LoadFromBytes(m_strLoaded);
    // The file as it is now becomes the result, in its own order: each station stays, unless
    // this store deleted it or changed it (then this store's record takes its place).
    CFTPTreeCtrl merged;
    merged.LoadFromBytes(strNow);
    merged.m_strCurFTPName = m_strCurFTPName;
    const auto changedHere = [](CFTPInfo& mine, CFTPInfo* pBase)
    { return pBase == nullptr || !mine.HasSameValues(*pBase); };

    CInOrder mine(*this);
    CInOrder original(base);
    INT_PTR nMineInFile = 0;
    POSITION pos = merged.m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pTheirs = nullptr;
        // pos moves on first: the entry may go or be replaced below.
        merged.m_mapFTPInfo.GetNextAssoc(pos, strName, pTheirs);
        CFTPInfo* pMine = mine.Find(strName);
        CFTPInfo* pBase = original.Find(strName);
        if (pMine == nullptr)
        {
            if (pBase != nullptr)
            {
                merged.m_mapFTPInfo.RemoveKey(strName);
                delete pTheirs;
            }
            continue;
        }
        ++nMineInFile;
        if (changedHere(*pMine, pBase))
        {
            merged.m_mapFTPInfo.SetAt(strName, pMine->Clone());
            delete pTheirs;
        }
    }
    // Then what only this store holds: stations it added, or changed while another writer
    // deleted them. One it left untouched that another writer deleted stays deleted.
    if (nMineInFile < m_mapFTPInfo.GetCount())
    {
        CInOrder inFile(merged);
        pos = m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CObject* pObject = nullptr;
            m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
            if (inFile.Find(strName) != nullptr)
                continue;
            CFTPInfo* pMine = static_cast<CFTPInfo*>(pObject);
            if (changedHere(*pMine, Find(base, strName)))
                merged.m_mapFTPInfo.SetAt(strName, pMine->Clone());
        }
    }
    return merged.SaveStations(strPath);
}

BOOL CFTPTreeCtrl::SaveMergedQuickly(const CString& strPath, const std::string& strNow,
                                     DWORD& dwError)
{
    // Most of a large file is the same bytes in what this store loaded and in the file now:
    // those stations are taken from this store as they are, and only the few that another
    // writer changed are built from the file.
    if (m_bLoadFailed || !m_bLoadedKnown)
        return FALSE;
    std::vector<CStationBytes> arrBase;
    std::vector<CStationBytes> arrNow;
    if (!CStationScan(m_strLoaded).Read(arrBase) || !CStationScan(strNow).Read(arrNow))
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
    CBytesInOrder base(arrBase);

    std::vector<std::unique_ptr<CFTPInfo>> arrBuilt;
    const auto build = [&](const CStationBytes& station) -> CFTPInfo*
    {
        std::string strOne;
        strOne.reserve(8 + station.name.size() + classTag.size() + station.fields.size());
        strOne += '\0';               // no current name
        strOne.append("\x01\x00", 2); // one station
        strOne += static_cast<char>(station.name.size() < 0xFF ? station.name.size() : 0);
        if (station.name.size() >= 0xFF)
            return nullptr;
        strOne += station.name;
        strOne += classTag;
        strOne += station.fields;
        CFTPTreeCtrl one;
        one.LoadFromBytes(strOne);
        if (one.m_bLoadDamaged || one.m_mapFTPInfo.GetCount() != 1)
            return nullptr;
        POSITION pos = one.m_mapFTPInfo.GetStartPosition();
        CString strName;
        CObject* pObject = nullptr;
        one.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
        one.m_mapFTPInfo.RemoveAll();
        arrBuilt.emplace_back(static_cast<CFTPInfo*>(pObject));
        return arrBuilt.back().get();
    };
    // This store changed the station since its load.
    bool bBuildFailed = false;
    const auto changedHere = [&](CFTPInfo& mine, const CStationBytes* pBase)
    {
        if (pBase == nullptr)
            return true;
        CFTPInfo* pOriginal = build(*pBase);
        if (pOriginal == nullptr)
            bBuildFailed = true;
        return pOriginal == nullptr || !mine.HasSameValues(*pOriginal);
    };

    // The result borrows this store's records; it never owns them.
    CFTPTreeCtrl merged;
    merged.m_strCurFTPName = m_strCurFTPName;
    merged.m_mapFTPInfo.InitHashTable(static_cast<UINT>(arrNow.size() + arrNow.size() / 2 + 17));
    const auto release = [&merged] { merged.m_mapFTPInfo.RemoveAll(); };
    CInOrder mine(*this);
    INT_PTR nMineInFile = 0;
    for (const CStationBytes& theirs : arrNow)
    {
        const CString strName = ToCString(theirs.name);
        const CStationBytes* pBase = base.Find(theirs.name);
        CFTPInfo* pMine = mine.Find(strName);
        if (pMine != nullptr)
            ++nMineInFile;
        CFTPInfo* pResult = nullptr;
        if (pBase != nullptr && pBase->fields == theirs.fields)
            // Nobody else touched it: this store's record, or nothing when it deleted it.
            pResult = pMine;
        else if (pMine != nullptr)
            pResult = changedHere(*pMine, pBase) ? pMine : build(theirs);
        else if (pBase == nullptr)
            // Added by the other writer.
            pResult = build(theirs);
        // Changed by the other writer but deleted here: it stays deleted.
        if (bBuildFailed || (pResult == nullptr && (pMine != nullptr || pBase == nullptr)))
        {
            release();
            return FALSE;
        }
        if (pResult != nullptr)
        {
            CObject*& pEntry = merged.m_mapFTPInfo[strName];
            if (pEntry != nullptr)
            {
                release();
                return FALSE;
            }
            pEntry = pResult;
        }
    }
    // Then what only this store holds: stations it added, or changed while another writer
    // deleted them. One it left untouched that another writer deleted stays deleted.
    if (nMineInFile < m_mapFTPInfo.GetCount())
    {
        std::unordered_set<std::string_view, CKeyedNameHash> setNow;
        setNow.reserve(arrNow.size());
        for (const CStationBytes& station : arrNow)
            setNow.insert(station.name);
        POSITION pos = m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CObject* pObject = nullptr;
            m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
            const std::string_view name(strName, static_cast<size_t>(strName.GetLength()));
            if (setNow.contains(name))
                continue;
            CFTPInfo* pMine = static_cast<CFTPInfo*>(pObject);
            if (changedHere(*pMine, base.Find(name)))
                merged.m_mapFTPInfo.SetAt(strName, pMine);
            if (bBuildFailed)
            {
                release();
                return FALSE;
            }
        }
    }
    try
    {
        dwError = merged.SaveStations(strPath);
    }
    catch (...)
    {
        release();
        throw;
    }
    release();
    return TRUE;
}
