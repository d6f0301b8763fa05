// The station file's half of a store: its path, lock, load, save and damaged copies. The
// merge of a long-lived store's save is in StationMerge.cpp.
#include "StationFile.h"

#include "FTPTreeCtrl.h"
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
constexpr int kSaveBuffer = 1 << 16;
constexpr int kLoadBuffer = 1 << 16;

// A file opened here by its handle, and closed with the object.
class COwnedFile : public CFile
{
public:
    explicit COwnedFile(HANDLE hFile) : CFile(hFile) { m_bCloseOnDelete = TRUE; }
};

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

DWORD CStationFile::ErrorOf(CException* e, DWORD dwDefault)
{
    if (const CFileException* pFile = dynamic_cast<CFileException*>(e))
        if (pFile->m_lOsError > 0)
            return static_cast<DWORD>(pFile->m_lOsError);
    if (dynamic_cast<CMemoryException*>(e) != nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    return dwDefault;
}

DWORD CStationFile::OpenToRead(const CString& strPath, CFile& file)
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

CString CStationFile::StationFilePath()
{
    char szPath[MAX_PATH] = {0};
    GetZarvoINIFileName(ZARVO_FILE_FTPSTATION, szPath, MAX_PATH);
    szPath[MAX_PATH - 1] = '\0';
    return CString(szPath);
}

CStationFile::CStationFile(CFTPTreeCtrl& store) : m_store(store) {}

BOOL CStationFile::Lock()
{
    if (m_lock.Acquire(StationFilePath()))
        return TRUE;
    m_dwLoadError = m_lock.GetError();
    return FALSE;
}

void CStationFile::SetLoadOutcome(LoadOutcome outcome)
{
    if (m_load == loadFailed)
        return;
    if (outcome == loadFailed)
        m_dwFailedLoadError = m_dwLoadError;
    // A damaged file read earlier is still to be kept aside before the next save.
    if (m_load == loadDamaged && (outcome == loadRead || outcome == loadMissing))
        return;
    m_load = outcome;
}

BOOL CStationFile::Load()
{
    try
    {
        const PasswordSeal::CKeyHold hold;
        const CString strPath = StationFilePath();
        if (!m_keyHold)
            m_keyHold.emplace();
        LoadOutcome outcome = loadFailed;
        m_dwLoadError = strPath.IsEmpty() ? ERROR_BAD_PATHNAME : LoadStations(strPath, outcome);
        SetLoadOutcome(m_dwLoadError == ERROR_SUCCESS ? outcome : loadFailed);
    }
    catch (const std::bad_alloc&)
    {
        m_dwLoadError = ERROR_NOT_ENOUGH_MEMORY;
        SetLoadOutcome(loadFailed);
    }
    return m_dwLoadError == ERROR_SUCCESS ? TRUE : FALSE;
}

std::function<void(CArchive&)> CStationFile::StoreWriter()
{
    return [this](CArchive& ar)
    {
        // Every record and its class.
        ar.SetStoreParams(
            static_cast<UINT>(std::min<INT_PTR>(m_store.m_mapFTPInfo.GetCount() + 1, UINT_MAX)));
        m_store.Serialize(ar);
    };
}

BOOL CStationFile::Save()
{
    return SaveWith(StoreWriter());
}

BOOL CStationFile::SaveWritten(const std::function<void(CArchive&)>& fnWrite)
{
    return SaveWith(fnWrite);
}

BOOL CStationFile::SaveWith(const std::function<void(CArchive&)>& fnWrite)
{
    try
    {
        const PasswordSeal::CKeyHold hold;
        const CString strPath = StationFilePath();
        if (m_load == loadFailed)
            // Saving now would write over stations that could not be read.
            m_dwSaveError = m_dwFailedLoadError;
        else if (strPath.IsEmpty())
            m_dwSaveError = ERROR_BAD_PATHNAME;
        else
        {
            // Writers are kept apart by the lock file alone; an export that loads and saves
            // holds it already.
            CStationFileLock lock;
            if (!m_lock.IsHeld() && !lock.Acquire(strPath))
                m_dwSaveError = lock.GetError();
            else
                m_dwSaveError = WriteStations(strPath, fnWrite);
        }
    }
    catch (const std::bad_alloc&)
    {
        m_dwSaveError = ERROR_NOT_ENOUGH_MEMORY;
    }
    return m_dwSaveError == ERROR_SUCCESS ? TRUE : FALSE;
}

void CStationFile::KeepLoadedFile()
{
    // The bytes of a load done already are gone: its merge takes every station for its own.
    if (m_load == loadNone)
        m_bKeepLoaded = TRUE;
}

DWORD CStationFile::ReadStationBytes(std::string& strBytes, BOOL* pbMissing)
{
    strBytes.clear();
    if (pbMissing != nullptr)
        *pbMissing = FALSE;
    const CString strPath = StationFilePath();
    if (strPath.IsEmpty())
        return ERROR_BAD_PATHNAME;
    const DWORD dwError = ReadStationFile(strPath, strBytes);
    if (dwError != ERROR_FILE_NOT_FOUND)
        return dwError;
    if (pbMissing != nullptr)
        *pbMissing = TRUE;
    return ERROR_SUCCESS;
}

DWORD CStationFile::ReadStationFile(const CString& strPath, std::string& strBytes)
{
    strBytes.clear();
    CFile file;
    const DWORD dwOpen = OpenToRead(strPath, file);
    if (dwOpen != ERROR_SUCCESS)
        return dwOpen;
    const DWORD dwError = ReadOpenFile(file, strBytes);
    if (dwError != ERROR_SUCCESS)
        file.Abort();
    else
        file.Close();
    return dwError;
}

DWORD CStationFile::ReadOpenFile(CFile& file, std::string& strBytes)
{
    strBytes.clear();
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
        return ERROR_SUCCESS;
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        strBytes.clear();
        return dwError;
    }
}

CStationFile::LoadOutcome CStationFile::LoadFromBytes(const std::string& strBytes)
{
    // A zero-byte file holds nothing: not damage, nothing to keep.
    if (strBytes.empty())
        return loadRead;
    CMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(strBytes.data())),
                  static_cast<UINT>(strBytes.size()));
    try
    {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete,
                    static_cast<int>(std::min<size_t>(strBytes.size(), kLoadBuffer)));
        m_store.Serialize(ar);
        ar.Close();
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        return loadDamaged;
    }
    return loadRead;
}

DWORD CStationFile::LoadStations(const CString& strPath, LoadOutcome& outcome)
{
    if (m_bKeepLoaded)
    {
        m_pLoadedCopy.reset();
        m_strLoaded.clear();
    }
    CFile file;
    const DWORD dwOpen = OpenToRead(strPath, file);
    if (dwOpen == ERROR_FILE_NOT_FOUND)
    {
        // A missing file reads as empty: what the merge starts from is known.
        outcome = loadMissing;
        if (m_bKeepLoaded)
            m_nLoadedStations = m_store.m_mapFTPInfo.GetCount() == 0 ? 0 : -1;
        return ERROR_SUCCESS;
    }
    if (dwOpen != ERROR_SUCCESS)
        return dwOpen;
    if (m_bKeepLoaded)
        return LoadKeeping(strPath, file, outcome);
    const DWORD dwError = LoadFromOpenFile(file, outcome);
    if (dwError == ERROR_SUCCESS && outcome == loadRead)
        file.Close();
    else
        file.Abort();
    return dwError;
}

DWORD CStationFile::LoadFromOpenFile(CFile& file, LoadOutcome& outcome)
{
    try
    {
        // A zero-byte file holds nothing: not damage, nothing to keep.
        outcome = loadRead;
        const ULONGLONG nLength = file.GetLength();
        if (nLength == 0)
            return ERROR_SUCCESS;
        // A small file needs no more buffer than its size.
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete,
                    static_cast<int>(std::min<ULONGLONG>(nLength, kLoadBuffer)));
        {
            const CLoadingLength loading(m_nLoadingBytes, nLength);
            m_store.Serialize(ar);
        }
        ar.Close();
        return ERROR_SUCCESS;
    }
    catch (CArchiveException* e)
    {
        // Damage: what was read stays, and the file is kept aside before it is replaced.
        e->Delete();
        outcome = loadDamaged;
        return ERROR_SUCCESS;
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        return dwError;
    }
}

DWORD CStationFile::LoadKeeping(const CString& strPath, CFile& file, LoadOutcome& outcome)
{
    const INT_PTR nBefore = m_store.m_mapFTPInfo.GetCount();
    std::unique_ptr<CFile> pCopy;
    DWORD dwError = CopyAside(strPath, file, pCopy);
    if (dwError == ERROR_SUCCESS && pCopy != nullptr)
    {
        // The load reads the copy, so that what it read is what the copy holds.
        file.Close();
        dwError = LoadFromOpenFile(*pCopy, outcome);
        if (dwError != ERROR_SUCCESS)
            return dwError;
        m_pLoadedCopy = std::move(pCopy);
    }
    else if (dwError == ERROR_SUCCESS)
    {
        // No copy could be made beside the file: what the load reads stays in memory.
        try
        {
            file.SeekToBegin();
        }
        catch (CException* e)
        {
            dwError = ErrorOf(e, ERROR_READ_FAULT);
            e->Delete();
        }
        if (dwError == ERROR_SUCCESS)
            dwError = ReadOpenFile(file, m_strLoaded);
        if (dwError != ERROR_SUCCESS)
        {
            file.Abort();
            m_strLoaded.clear();
            return dwError;
        }
        file.Close();
        if (m_strLoaded.size() > 0x7FFFFFFFu)
            return ERROR_NOT_ENOUGH_MEMORY;
        outcome = LoadFromBytes(m_strLoaded);
    }
    else
    {
        file.Abort();
        return dwError;
    }
    m_nLoadedStations = nBefore == 0 ? m_store.m_mapFTPInfo.GetCount() : -1;
    return ERROR_SUCCESS;
}

DWORD CStationFile::CopyAside(const CString& strPath, CFile& file, std::unique_ptr<CFile>& pCopy)
{
    pCopy.reset();
    // A name of its own, which goes as soon as the copy is made: nothing else ever opens it.
    HANDLE hCopy = INVALID_HANDLE_VALUE;
    for (int n = 0; n < 100 && hCopy == INVALID_HANDLE_VALUE; ++n)
    {
        CString strCopy;
        strCopy.Format("%s.loaded.%d", static_cast<LPCSTR>(strPath), n);
        hCopy = CreateFileA(strCopy, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (hCopy == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return ERROR_SUCCESS;
    }
    if (hCopy == INVALID_HANDLE_VALUE)
        return ERROR_SUCCESS;
    auto pFile = std::make_unique<COwnedFile>(hCopy);
    std::vector<char> arrBuffer(kLoadBuffer);
    for (;;)
    {
        UINT nRead = 0;
        try
        {
            nRead = file.Read(arrBuffer.data(), static_cast<UINT>(arrBuffer.size()));
        }
        catch (CException* e)
        {
            // The station file itself cannot be read: the load fails as it would without a copy.
            const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
            e->Delete();
            pFile->Abort();
            return dwError;
        }
        if (nRead == 0)
            break;
        try
        {
            pFile->Write(arrBuffer.data(), nRead);
        }
        catch (CException* e)
        {
            // A full disk, say: no copy.
            e->Delete();
            pFile->Abort();
            return ERROR_SUCCESS;
        }
    }
    try
    {
        pFile->SeekToBegin();
    }
    catch (CException* e)
    {
        e->Delete();
        pFile->Abort();
        return ERROR_SUCCESS;
    }
    pCopy = std::move(pFile);
    return ERROR_SUCCESS;
}

DWORD CStationFile::ReadLoadedBytes(std::string& strBuffer, const std::string*& pLoaded)
{
    pLoaded = nullptr;
    strBuffer.clear();
    if (!HasLoadedBytes())
        return ERROR_SUCCESS;
    if (m_pLoadedCopy == nullptr)
    {
        pLoaded = &m_strLoaded;
        return ERROR_SUCCESS;
    }
    try
    {
        m_pLoadedCopy->SeekToBegin();
    }
    catch (CException* e)
    {
        const DWORD dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        return dwError;
    }
    const DWORD dwError = ReadOpenFile(*m_pLoadedCopy, strBuffer);
    if (dwError == ERROR_SUCCESS)
        pLoaded = &strBuffer;
    return dwError;
}

DWORD CStationFile::KeepDamagedFile(const CString& strPath)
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

DWORD CStationFile::SaveStations(const CString& strPath)
{
    return WriteStations(strPath, StoreWriter());
}

DWORD CStationFile::WriteStations(const CString& strPath,
                                  const std::function<void(CArchive&)>& fnWrite)
{
    if (m_load == loadDamaged)
    {
        const DWORD dwError = KeepDamagedFile(strPath);
        if (dwError != ERROR_SUCCESS)
            return dwError;
        m_load = loadDamagedKept;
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
        fnWrite(ar);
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
