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
    // What this store started from, and what the file holds now.
    CFTPTreeCtrl base;
    if (!m_bLoadFailed && m_bLoadedKnown)
        base.LoadFromBytes(m_strLoaded);
    CFTPTreeCtrl now;
    now.LoadFromBytes(strNow);

    CFTPTreeCtrl merged;
    merged.m_strCurFTPName = m_strCurFTPName;
    merged.m_bDamaged = now.m_bDamaged;
    const auto changedHere = [&base](CFTPInfo& mine, const CString& strName)
    {
        CFTPInfo* pBase = Find(base, strName);
        return pBase == nullptr || !mine.HasSameValues(*pBase);
    };

    // The file's own order first: each station stays, unless this store deleted it or changed
    // it (then this store's record takes its place).
    POSITION pos = now.m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pObject = nullptr;
        now.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
        CFTPInfo* pMine = Find(*this, strName);
        if (pMine == nullptr)
        {
            if (Find(base, strName) != nullptr)
                continue;
            merged.m_mapFTPInfo.SetAt(strName, static_cast<CFTPInfo*>(pObject)->Clone());
        }
        else if (changedHere(*pMine, strName))
            merged.m_mapFTPInfo.SetAt(strName, pMine->Clone());
        else
            merged.m_mapFTPInfo.SetAt(strName, static_cast<CFTPInfo*>(pObject)->Clone());
    }
    // Then what only this store holds: stations it added, or changed while another writer
    // deleted them. One it left untouched that another writer deleted stays deleted.
    pos = m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pObject = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
        if (Find(now, strName) != nullptr)
            continue;
        CFTPInfo* pMine = static_cast<CFTPInfo*>(pObject);
        if (changedHere(*pMine, strName))
            merged.m_mapFTPInfo.SetAt(strName, pMine->Clone());
    }
    return merged.SaveStations(strPath);
}
