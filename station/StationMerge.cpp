// The save of the manager dialog's store, which lives for minutes while exports (of this host
// or another) may write the file: what they wrote meanwhile is kept.
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "PasswordSeal.h"

#include <new>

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
        else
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
