#include "FTPTreeCtrl.h"

#include "FTPInfo.h"
#include "PasswordSeal.h"

#include <ZarvoCommon.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace
{

// Tells a store's Serialize the length of the file it reads, for as long as it reads it.
class CLoadingLength
{
public:
    CLoadingLength(ULONGLONG& nLength, ULONGLONG nValue) : m_nLength(nLength)
    {
        m_nLength = nValue;
    }
    ~CLoadingLength() { m_nLength = 0; }
    CLoadingLength(const CLoadingLength&) = delete;
    CLoadingLength& operator=(const CLoadingLength&) = delete;

private:
    ULONGLONG& m_nLength;
};

// The archive's buffers. A save writes through a large one, so that a big station file goes to
// the disk in few calls. A load reads through one that stays in the heap the process reuses: a
// larger one would be mapped afresh, and faulted in, at every load.
constexpr int kSaveBuffer = 1 << 20;
constexpr int kLoadBuffer = 1 << 16;

// Where a save must write: the station file, or the end of the chain of symbolic links in its
// place, so that a station file kept in a linked folder stays where it is, and a link whose
// file is missing gets that file made, not itself replaced. ERROR_SUCCESS or why not.
DWORD SaveTarget(const CString& strPath, CString& strTarget)
{
    // Only a link needs resolving; anything else is written where it is.
    struct stat st;
    if (lstat(strPath, &st) != 0 || !S_ISLNK(st.st_mode))
    {
        strTarget = strPath;
        return ERROR_SUCCESS;
    }
    char szTarget[4096];
    const DWORD nLength = GetLinkTargetPathA(strPath, szTarget, sizeof szTarget);
    if (nLength == 0)
        return GetLastError();
    if (nLength >= sizeof szTarget)
        return ERROR_FILENAME_EXCED_RANGE;
    strTarget = CString(szTarget, static_cast<int>(nLength));
    return ERROR_SUCCESS;
}

} // namespace

DWORD CFTPTreeCtrl::ErrorOf(CException* e, DWORD dwDefault)
{
    if (const CFileException* pFile = dynamic_cast<CFileException*>(e))
        if (pFile->m_lOsError > 0)
            return static_cast<DWORD>(pFile->m_lOsError);
    if (dynamic_cast<CMemoryException*>(e) != nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    return dwDefault;
}

DWORD CFTPTreeCtrl::OpenToRead(const CString& strPath, CFile& file)
{
    CFileException fe;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite, &fe))
    {
        const DWORD dwError = static_cast<DWORD>(fe.m_lOsError);
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            return ERROR_FILE_NOT_FOUND;
        // The system refuses a directory as it refuses a file it may not read; say which.
        if (dwError == ERROR_ACCESS_DENIED)
        {
            const DWORD dwAttributes = GetFileAttributesA(strPath);
            if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
                (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return ERROR_BAD_FILE_TYPE;
        }
        return dwError != ERROR_SUCCESS ? dwError : ERROR_ACCESS_DENIED;
    }
    if (GetFileType(file.m_hFile) != FILE_TYPE_DISK)
    {
        file.Abort();
        return ERROR_BAD_FILE_TYPE;
    }
    return ERROR_SUCCESS;
}

CString CFTPTreeCtrl::StationFilePath()
{
    // The number the host's common library gives the station file.
    constexpr int kStationFileNumber = 14;
    char szPath[MAX_PATH] = {0};
    GetZarvoINIFileName(kStationFileNumber, szPath, MAX_PATH);
    szPath[MAX_PATH - 1] = '\0';
    return CString(szPath);
}

CFTPTreeCtrl::CFTPTreeCtrl()
    : m_mapFTPInfo(10), m_bModified(FALSE), m_bLoadFailed(FALSE), m_bDamaged(FALSE),
      m_bLoadDamaged(FALSE), m_dwLoadError(ERROR_SUCCESS), m_dwSaveError(ERROR_SUCCESS),
      m_bKeepLoaded(FALSE), m_bLoadedKnown(FALSE)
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
    // A record that a later one of the same name replaced stays alive until the load ends: the
    // archive still knows it by its index, and a reference to it must find it to refuse it.
    std::vector<std::unique_ptr<CFTPInfo>> arrReplaced;
    // The table sized once for what the file says it holds, within what its bytes can hold: a
    // count is only a claim until the stations are read. A station takes at least 16 bytes.
    constexpr DWORD_PTR kMaxPresized = DWORD_PTR(1) << 20;
    constexpr ULONGLONG kMinStationBytes = 16;
    if (m_mapFTPInfo.IsEmpty() && nCount > 0)
    {
        const ULONGLONG nBytes = m_nLoadingBytes != 0 ? m_nLoadingBytes : ar.GetFile()->GetLength();
        const ULONGLONG nRoom = nBytes / kMinStationBytes;
        const DWORD_PTR nExpected =
            std::min({nCount, kMaxPresized,
                      static_cast<DWORD_PTR>(std::min<ULONGLONG>(nRoom, kMaxPresized))});
        if (nExpected > 0)
        {
            m_mapFTPInfo.InitHashTable(static_cast<UINT>(nExpected) | 1);
            // Each record and its class once.
            ar.SetLoadParams(static_cast<UINT>(nExpected) + 1);
        }
    }
    CString strName;
    for (DWORD_PTR i = 0; i < nCount; ++i)
    {
        ar >> strName;
        // The archive gives only objects of the class asked for.
        CFTPInfo* pInfo = static_cast<CFTPInfo*>(ar.ReadObject(RUNTIME_CLASS(CFTPInfo)));
        if (pInfo == nullptr || pInfo->m_bClaimed)
            AfxThrowArchiveException(CArchiveException::badIndex);
        pInfo->m_bClaimed = TRUE;
        // One look-up finds the name's place, whether a record holds it already or not.
        CObject*& pSlot = m_mapFTPInfo[strName];
        if (pSlot != nullptr)
        {
            arrReplaced.reserve(arrReplaced.size() + 1);
            arrReplaced.emplace_back(static_cast<CFTPInfo*>(pSlot));
        }
        pSlot = pInfo;
    }
}

BOOL CFTPTreeCtrl::LockStationFile()
{
    if (m_lock.Acquire(StationFilePath()))
        return TRUE;
    m_dwLoadError = m_lock.GetError();
    return FALSE;
}

BOOL CFTPTreeCtrl::SerializeStations(BOOL bLoad)
{
    DWORD& dwError = bLoad ? m_dwLoadError : m_dwSaveError;
    try
    {
        const PasswordSeal::CKeyHold hold;
        const CString strPath = StationFilePath();
        if (bLoad)
        {
            if (!m_keyHold)
                m_keyHold.emplace();
            m_bLoadDamaged = FALSE;
            dwError = strPath.IsEmpty() ? ERROR_BAD_PATHNAME : LoadStations(strPath);
            if (dwError != ERROR_SUCCESS)
                m_bLoadFailed = TRUE;
        }
        else if (m_bLoadFailed)
            // Saving now would write over stations that could not be read.
            dwError = m_dwLoadError;
        else if (strPath.IsEmpty())
            dwError = ERROR_BAD_PATHNAME;
        else
        {
            // Writers are kept apart by the lock file alone; an export that loads and saves
            // holds it already.
            CStationFileLock lock;
            if (!m_lock.IsHeld() && !lock.Acquire(strPath))
                dwError = lock.GetError();
            else
                dwError = SaveStations(strPath);
        }
    }
    catch (const std::bad_alloc&)
    {
        if (bLoad)
            m_bLoadFailed = TRUE;
        dwError = ERROR_NOT_ENOUGH_MEMORY;
    }
    return dwError == ERROR_SUCCESS ? TRUE : FALSE;
}

void CFTPTreeCtrl::KeepLoadedFile()
{
    m_bKeepLoaded = TRUE;
}

DWORD CFTPTreeCtrl::ReadStationFile(const CString& strPath, std::string& strBytes)
{
    strBytes.clear();
    CFile file;
    const DWORD dwOpen = OpenToRead(strPath, file);
    if (dwOpen != ERROR_SUCCESS)
        return dwOpen == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dwOpen;
    try
    {
        const ULONGLONG nLength = file.GetLength();
        strBytes.resize(static_cast<size_t>(nLength));
        size_t nDone = 0;
        while (nDone < strBytes.size())
        {
            const UINT nRead =
                file.Read(strBytes.data() + nDone,
                          static_cast<UINT>(std::min<size_t>(strBytes.size() - nDone, 1u << 30)));
            if (nRead == 0)
                break;
            nDone += nRead;
        }
        // A file that shrank while read is read as far as it went.
        strBytes.resize(nDone);
        file.Close();
        return ERROR_SUCCESS;
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        file.Abort();
        strBytes.clear();
        return dwError;
    }
}

void CFTPTreeCtrl::LoadFromBytes(const std::string& strBytes)
{
    // A zero-byte file holds nothing: not damage, nothing to keep.
    if (strBytes.empty())
        return;
    CMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(strBytes.data())),
                  static_cast<UINT>(strBytes.size()));
    try
    {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete,
                    static_cast<int>(std::min<size_t>(strBytes.size(), kLoadBuffer)));
        Serialize(ar);
        ar.Close();
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        m_bDamaged = TRUE;
        m_bLoadDamaged = TRUE;
    }
}

DWORD CFTPTreeCtrl::LoadStations(const CString& strPath)
{
    if (m_bKeepLoaded)
    {
        m_bLoadedKnown = FALSE;
        const DWORD dwError = ReadStationFile(strPath, m_strLoaded);
        if (dwError != ERROR_SUCCESS)
            return dwError;
        if (m_strLoaded.size() > 0x7FFFFFFFu)
            return ERROR_NOT_ENOUGH_MEMORY;
        m_bLoadedKnown = TRUE;
        const INT_PTR nBefore = m_mapFTPInfo.GetCount();
        LoadFromBytes(m_strLoaded);
        m_nLoadedStations = nBefore == 0 ? m_mapFTPInfo.GetCount() : -1;
        return ERROR_SUCCESS;
    }

    CFile file;
    const DWORD dwOpen = OpenToRead(strPath, file);
    if (dwOpen != ERROR_SUCCESS)
        return dwOpen == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dwOpen;

    try
    {
        // A zero-byte file holds nothing: not damage, nothing to keep.
        const ULONGLONG nLength = file.GetLength();
        if (nLength == 0)
            return ERROR_SUCCESS;
        // A small file needs no more buffer than its size.
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete,
                    static_cast<int>(std::min<ULONGLONG>(nLength, kLoadBuffer)));
        {
            const CLoadingLength loading(m_nLoadingBytes, nLength);
            Serialize(ar);
        }
        ar.Close();
        file.Close();
        return ERROR_SUCCESS;
    }
    catch (CArchiveException* e)
    {
        // Damage: what was read stays, and the file is kept aside before it is replaced.
        e->Delete();
        m_bDamaged = TRUE;
        m_bLoadDamaged = TRUE;
        file.Abort();
        return ERROR_SUCCESS;
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        file.Abort();
        return dwError;
    }
    catch (...)
    {
        file.Abort();
        throw;
    }
}

DWORD CFTPTreeCtrl::KeepDamagedFile(const CString& strPath)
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
            return ERROR_SUCCESS;
        const DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND)
            return ERROR_SUCCESS;
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS)
            return dwError;
    }
    return ERROR_FILE_EXISTS;
}

DWORD CFTPTreeCtrl::SaveStations(const CString& strPath)
{
    if (m_bDamaged)
    {
        const DWORD dwError = KeepDamagedFile(strPath);
        if (dwError != ERROR_SUCCESS)
            return dwError;
        m_bDamaged = FALSE;
    }

    // The new content goes aside first and replaces the file only once it is whole and on
    // the disk: a crash or a full disk leaves the old file or the new one, never neither. The
    // aside file is made anew, never opened through whatever a stale one left in its place.
    CString strTarget;
    if (const DWORD dwTargetError = SaveTarget(strPath, strTarget); dwTargetError != ERROR_SUCCESS)
        return dwTargetError;
    const CString strTemp = strTarget + ".new";
    if (!DeleteFileA(strTemp) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return GetLastError();
    // Written from start to end: the disk takes each piece while the next is made.
    const HANDLE hTemp = CreateFileA(strTemp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (hTemp == INVALID_HANDLE_VALUE)
        return GetLastError();
    CFile file(hTemp);
    try
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, kSaveBuffer);
        // Every record and its class.
        ar.SetStoreParams(
            static_cast<UINT>(std::min<INT_PTR>(m_mapFTPInfo.GetCount() + 1, UINT_MAX)));
        Serialize(ar);
        ar.Close();
        file.Flush();
        file.Close();
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_WRITE_FAULT);
        e->Delete();
        file.Abort();
        DeleteFileA(strTemp);
        return dwError;
    }
    catch (...)
    {
        file.Abort();
        DeleteFileA(strTemp);
        throw;
    }
    if (!MoveFileExA(strTemp, strTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        const DWORD dwError = GetLastError();
        DeleteFileA(strTemp);
        return dwError != ERROR_SUCCESS ? dwError : ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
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
