#include "FTPTreeCtrl.h"

#include "FTPInfo.h"

#include <ZarvoCommon.h>

#include <unordered_set>

namespace
{

// The number the host's common library gives the station file.
constexpr int kStationFileNumber = 14;

CString StationFilePath()
{
    char szPath[MAX_PATH] = {0};
    GetZarvoINIFileName(kStationFileNumber, szPath, MAX_PATH);
    szPath[MAX_PATH - 1] = '\0';
    return CString(szPath);
}

// Takes the station file's lock for one load or save unless the store already holds it.
class CScopedStationLock
{
public:
    CScopedStationLock(CStationFileLock& held, const CString& strPath)
    {
        m_bHeld = held.IsHeld() || m_lock.Acquire(strPath);
    }
    BOOL IsHeld() const { return m_bHeld; }

private:
    CStationFileLock m_lock;
    BOOL m_bHeld;
};

} // namespace

CFTPTreeCtrl::CFTPTreeCtrl()
    : m_mapFTPInfo(10), m_bModified(FALSE), m_bLoadFailed(FALSE), m_bDamaged(FALSE)
{
}

CFTPTreeCtrl::~CFTPTreeCtrl()
{
    POSITION pos = m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pInfo = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pInfo);
        delete pInfo;
    }
    m_mapFTPInfo.RemoveAll();
}

void CFTPTreeCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strCurFTPName;
        m_mapFTPInfo.Serialize(ar);
        return;
    }

    ar >> m_strCurFTPName;
    const DWORD_PTR nCount = ar.ReadCount();
    // Every record must be an object of its own: a null reference, or a reference back to a
    // record already read, is damage (two keys owning one record would destroy it twice).
    std::unordered_set<const CObject*> setRead;
    for (DWORD_PTR i = 0; i < nCount; ++i)
    {
        CString strName;
        ar >> strName;
        CObject* pObject = ar.ReadObject(RUNTIME_CLASS(CFTPInfo));
        if (pObject == nullptr || !setRead.insert(pObject).second)
            AfxThrowArchiveException(CArchiveException::badIndex);
        CObject* pOld = nullptr;
        if (m_mapFTPInfo.Lookup(strName, pOld))
            delete pOld;
        m_mapFTPInfo.SetAt(strName, pObject);
    }
}

BOOL CFTPTreeCtrl::LockStationFile()
{
    return m_lock.Acquire(StationFilePath());
}

BOOL CFTPTreeCtrl::SerializeStations(BOOL bLoad)
{
    const CString strPath = StationFilePath();
    if (strPath.IsEmpty())
    {
        if (bLoad)
            m_bLoadFailed = TRUE;
        return FALSE;
    }
    if (!bLoad && m_bLoadFailed)
        return FALSE;

    CScopedStationLock lock(m_lock, strPath);
    if (!lock.IsHeld())
    {
        if (bLoad)
            m_bLoadFailed = TRUE;
        return FALSE;
    }
    return bLoad ? LoadStations(strPath) : SaveStations(strPath);
}

BOOL CFTPTreeCtrl::LoadStations(const CString& strPath)
{
    CFile file;
    CFileException fe;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareExclusive, &fe))
    {
        if (fe.m_cause == CFileException::fileNotFound || fe.m_cause == CFileException::badPath)
            return TRUE;
        m_bLoadFailed = TRUE;
        return FALSE;
    }

    try
    {
        // A zero-byte file holds nothing: not damage, nothing to keep.
        if (file.GetLength() == 0)
            return TRUE;
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        Serialize(ar);
        ar.Close();
        file.Close();
        return TRUE;
    }
    catch (CArchiveException* e)
    {
        // Damage: what was read stays, and the file is kept aside before it is replaced.
        e->Delete();
        m_bDamaged = TRUE;
        file.Abort();
        return TRUE;
    }
    catch (CException* e)
    {
        e->Delete();
        m_bLoadFailed = TRUE;
        file.Abort();
        return FALSE;
    }
}

BOOL CFTPTreeCtrl::KeepDamagedFile(const CString& strPath)
{
    // Never replace an earlier copy: each damaged file gets a name of its own.
    for (int n = 0; n < 100; ++n)
    {
        CString strCopy = strPath + ".damaged";
        if (n > 0)
        {
            CString strSuffix;
            strSuffix.Format(".%d", n);
            strCopy += strSuffix;
        }
        if (CopyFileA(strPath, strCopy, TRUE))
            return TRUE;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    return FALSE;
}

BOOL CFTPTreeCtrl::SaveStations(const CString& strPath)
{
    if (m_bDamaged)
    {
        if (!KeepDamagedFile(strPath))
            return FALSE;
        m_bDamaged = FALSE;
    }

    // The new content goes aside first and replaces the file only once it is whole and on
    // the disk: a crash or a full disk leaves the old file or the new one, never neither.
    const CString strTemp = strPath + ".new";
    CFile file;
    CFileException fe;
    if (!file.Open(strTemp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe))
        return FALSE;
    try
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        Serialize(ar);
        ar.Close();
        file.Flush();
        file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        DeleteFileA(strTemp);
        return FALSE;
    }
    if (!MoveFileExA(strTemp, strPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileA(strTemp);
        return FALSE;
    }
    return TRUE;
}

void CFTPTreeCtrl::GetStationNames(CStringArray& arrNames)
{
    arrNames.SetSize(0);
    const INT_PTR nCount = m_mapFTPInfo.GetCount();
    if (nCount <= 0)
        return;
    arrNames.SetSize(nCount);
    POSITION pos = m_mapFTPInfo.GetStartPosition();
    for (INT_PTR k = 0; pos != nullptr && k < nCount; ++k)
    {
        CString strName;
        CObject* pInfo = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pInfo);
        arrNames.SetAt(k, strName);
    }
}

void CFTPTreeCtrl::SetModified(BOOL bModified)
{
    m_bModified = bModified;
}
