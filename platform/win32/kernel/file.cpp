// Files over POSIX descriptors. A handle is a number that names an entry of the table below,
// never a pointer, so a closed or made-up handle is refused instead of reaching freed memory,
// and a number is never handed out twice.
//
// Sharing is modelled with advisory flock locks, taken without waiting before anything is
// changed: a share mode of 0 takes an exclusive lock, any other share mode a shared one. So an
// exclusive opener excludes every other opener (in this process or another) and is refused
// while anyone else has the file open; openers that share coexist.
#include "error.h"
#include "fdio.h"
#include "filefault.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kNewDirectoryMode = 0700;

struct FileEntry
{
    int nFd;
    BOOL bRead;
    BOOL bWrite;
    // The file's type as it was opened (S_IFMT of its mode): an open file never changes it.
    mode_t nType;
    // A regular file written from start to end (FILE_FLAG_SEQUENTIAL_SCAN): each large write
    // starts the write-out of what the file holds, so the disk works while the writer makes
    // its next piece and a flush at the end has little left to wait for.
    bool bWriteBehind;
};

// Writes smaller than this start no write-out: a page or two at a time would cost the disk more
// than it saves the flush.
constexpr DWORD kWriteBehindBytes = 64 * 1024;

class CHandleTable
{
public:
    HANDLE Add(const FileEntry& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Handles step by 4 from a base well away from 0 and -1, like the system's.
        m_nLast += 4;
        m_mapEntries.emplace(m_nLast, entry);
        return reinterpret_cast<HANDLE>(m_nLast);
    }

    bool Find(HANDLE h, FileEntry& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapEntries.find(reinterpret_cast<uintptr_t>(h));
        if (it == m_mapEntries.end())
            return false;
        entry = it->second;
        return true;
    }

    bool Remove(HANDLE h, FileEntry& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapEntries.find(reinterpret_cast<uintptr_t>(h));
        if (it == m_mapEntries.end())
            return false;
        entry = it->second;
        m_mapEntries.erase(it);
        return true;
    }

private:
    std::mutex m_mutex;
    uintptr_t m_nLast = 0x1000;
    std::unordered_map<uintptr_t, FileEntry> m_mapEntries;
};

CHandleTable& Handles()
{
    // Never destroyed: files may be closed by other static objects' destructors at exit.
    static CHandleTable* s_pTable = new CHandleTable;
    return *s_pTable;
}

bool LookUp(HANDLE h, FileEntry& entry)
{
    if (Handles().Find(h, entry))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

BOOL FailErrno()
{
    detail::SetLastErrorFromErrno(errno);
    return FALSE;
}

std::string ParentOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    if (nSlash == std::string::npos)
        return ".";
    if (nSlash == 0)
        return "/";
    return strPath.substr(0, nSlash);
}

bool IsDirectory(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// POSIX says ENOENT both for a missing file and for a missing directory on the way to it;
// the system tells them apart.
DWORD ErrorForPath(int nErrno, const std::string& strPath)
{
    if (nErrno == ENOENT && !IsDirectory(ParentOf(strPath)))
        return ERROR_PATH_NOT_FOUND;
    return detail::ErrorFromErrno(nErrno);
}

BOOL FailPath(int nErrno, const std::string& strPath)
{
    SetLastError(ErrorForPath(nErrno, strPath));
    return FALSE;
}

bool IsValidName(LPCSTR lpName)
{
    return lpName != nullptr && lpName[0] != '\0';
}

int OpenRetrying(const char* pszPath, int nFlags, mode_t mode)
{
    int nFd;
    do
        nFd = open(pszPath, nFlags, mode);
    while (nFd < 0 && errno == EINTR);
    return nFd;
}

// Opens an existing file or creates it, telling which it was. Retries when another process
// creates or removes the file between the two attempts.
int OpenOrCreate(const char* pszPath, int nFlags, bool& bExisted)
{
    for (int nTry = 0; nTry < 16; ++nTry)
    {
        int nFd = OpenRetrying(pszPath, nFlags | O_CREAT | O_EXCL, kNewFileMode);
        if (nFd >= 0)
        {
            bExisted = false;
            return nFd;
        }
        if (errno != EEXIST)
            return -1;
        nFd = OpenRetrying(pszPath, nFlags, 0);
        if (nFd >= 0)
        {
            bExisted = true;
            return nFd;
        }
        if (errno != ENOENT)
            return -1;
    }
    return -1;
}

bool TakeLock(int nFd, bool bExclusive)
{
    int nResult;
    do
        nResult = flock(nFd, (bExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (nResult < 0 && errno == EINTR);
    return nResult == 0;
}

// Syncs the directory that holds strPath, so that a new name in it survives a crash.
bool SyncDirectoryOf(const std::string& strPath)
{
    const int nFd = OpenRetrying(ParentOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (nFd < 0)
        return false;
    const bool bOk = fsync(nFd) == 0;
    const int nErrno = errno;
    close(nFd);
    errno = nErrno;
    return bOk;
}

bool CopyContents(int nFrom, int nTo)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t nRead = read(nFrom, buffer, sizeof buffer);
        if (nRead < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (nRead == 0)
            return true;
        size_t nWritten = 0;
        if (!detail::WriteAll(nTo, buffer, static_cast<size_t>(nRead), nWritten))
            return false;
    }
}

void CloseKeepingErrno(int nFd)
{
    const int nErrno = errno;
    close(nFd);
    errno = nErrno;
}

} // namespace

bool detail::WriteAll(int nFd, const void* pv, size_t n, size_t& nWritten)
{
    const char* p = static_cast<const char*>(pv);
    nWritten = 0;
    while (nWritten < n)
    {
        const ssize_t nDone = write(nFd, p + nWritten, n - nWritten);
        if (nDone < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (nDone == 0)
        {
            errno = ENOSPC;
            return false;
        }
        nWritten += static_cast<size_t>(nDone);
    }
    return true;
}

extern "C"
{

    HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                       LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                       DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
    {
        if (!IsValidName(lpFileName))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (detail::TakeFileFault(FILEFAULT_CREATE))
            return INVALID_HANDLE_VALUE;
        const bool bRead = (dwDesiredAccess & GENERIC_READ) != 0;
        const bool bWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
        // Never blocks: a FIFO in place of a file would otherwise wait for a writer forever.
        int nFlags = (bRead && bWrite ? O_RDWR : bWrite ? O_WRONLY : O_RDONLY) | O_NONBLOCK;
        if (lpSecurityAttributes == nullptr || !lpSecurityAttributes->bInheritHandle)
            nFlags |= O_CLOEXEC;

        bool bTruncate = false;
        bool bExisted = true;
        int nFd = -1;
        switch (dwCreationDisposition)
        {
        case CREATE_NEW:
            nFd = OpenRetrying(lpFileName, nFlags | O_CREAT | O_EXCL, kNewFileMode);
            bExisted = false;
            break;
        case CREATE_ALWAYS:
            nFd = OpenOrCreate(lpFileName, nFlags, bExisted);
            bTruncate = bExisted;
            break;
        case OPEN_ALWAYS:
            nFd = OpenOrCreate(lpFileName, nFlags, bExisted);
            break;
        case OPEN_EXISTING:
            nFd = OpenRetrying(lpFileName, nFlags, 0);
            break;
        case TRUNCATE_EXISTING:
            if (!bWrite)
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            nFd = OpenRetrying(lpFileName, nFlags, 0);
            bTruncate = true;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (nFd < 0)
        {
            FailPath(errno, lpFileName);
            return INVALID_HANDLE_VALUE;
        }

        struct stat st;
        if (fstat(nFd, &st) != 0 || S_ISDIR(st.st_mode))
        {
            // A directory is not a file that can be opened here.
            close(nFd);
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        {
            // Pipes are not opened by a file's name.
            close(nFd);
            SetLastError(ERROR_BAD_FILE_TYPE);
            return INVALID_HANDLE_VALUE;
        }
        // Reads and writes of a regular file never wait either way; a device's would not wait
        // with the flag left on.
        if (!S_ISREG(st.st_mode))
        {
            const int nStatusFlags = fcntl(nFd, F_GETFL);
            if (nStatusFlags >= 0)
                fcntl(nFd, F_SETFL, nStatusFlags & ~O_NONBLOCK);
        }
        // Lock before truncating: an opener that is refused must leave the file as it was.
        if (!TakeLock(nFd, dwShareMode == 0))
        {
            const DWORD dwError =
                errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : detail::ErrorFromErrno(errno);
            // A file this call created stays: whoever holds it opened it meanwhile, and
            // removing it would take it from under them.
            close(nFd);
            SetLastError(dwError);
            return INVALID_HANDLE_VALUE;
        }
        if (bTruncate && ftruncate(nFd, 0) != 0)
        {
            const DWORD dwError = detail::ErrorFromErrno(errno);
            close(nFd);
            SetLastError(dwError == ERROR_INVALID_PARAMETER ? ERROR_ACCESS_DENIED : dwError);
            return INVALID_HANDLE_VALUE;
        }

        if ((dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0 && unlink(lpFileName) != 0)
        {
            const DWORD dwError = detail::ErrorFromErrno(errno);
            close(nFd);
            SetLastError(dwError);
            return INVALID_HANDLE_VALUE;
        }
        const bool bWriteBehind = bWrite && S_ISREG(st.st_mode) &&
                                  (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) != 0;
        HANDLE h = Handles().Add(FileEntry{nFd, bRead, bWrite, st.st_mode & S_IFMT, bWriteBehind});
        const bool bOpenedExisting = bExisted && (dwCreationDisposition == CREATE_ALWAYS ||
                                                  dwCreationDisposition == OPEN_ALWAYS);
        SetLastError(bOpenedExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return h;
    }

    BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                  LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped)
    {
        if (lpNumberOfBytesRead != nullptr)
            *lpNumberOfBytesRead = 0;
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return FALSE;
        if (!entry.bRead)
            return Fail(ERROR_ACCESS_DENIED);
        if (lpBuffer == nullptr && nNumberOfBytesToRead > 0)
            return Fail(ERROR_INVALID_PARAMETER);

        // A file read returns everything asked for unless the end comes first.
        char* p = static_cast<char*>(lpBuffer);
        DWORD nDone = 0;
        while (nDone < nNumberOfBytesToRead)
        {
            const ssize_t nRead = read(entry.nFd, p + nDone, nNumberOfBytesToRead - nDone);
            if (nRead < 0)
            {
                if (errno == EINTR)
                    continue;
                if (lpNumberOfBytesRead != nullptr)
                    *lpNumberOfBytesRead = nDone;
                return Fail(errno == EIO ? ERROR_READ_FAULT : detail::ErrorFromErrno(errno));
            }
            if (nRead == 0)
                break;
            nDone += static_cast<DWORD>(nRead);
        }
        if (lpNumberOfBytesRead != nullptr)
            *lpNumberOfBytesRead = nDone;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                   LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped)
    {
        if (lpNumberOfBytesWritten != nullptr)
            *lpNumberOfBytesWritten = 0;
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return FALSE;
        if (!entry.bWrite)
            return Fail(ERROR_ACCESS_DENIED);
        if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)
            return Fail(ERROR_INVALID_PARAMETER);
        if (detail::TakeFileFault(FILEFAULT_WRITE))
            return FALSE;

        size_t nWritten = 0;
        const bool bOk = detail::WriteAll(entry.nFd, lpBuffer, nNumberOfBytesToWrite, nWritten);
        if (lpNumberOfBytesWritten != nullptr)
            *lpNumberOfBytesWritten = static_cast<DWORD>(nWritten);
        if (!bOk)
            return Fail(errno == EIO ? ERROR_WRITE_FAULT : detail::ErrorFromErrno(errno));
        // Only started, never waited for: whatever goes wrong on the way to the disk is
        // reported by the flush, as it would be without it.
        if (entry.bWriteBehind && nWritten >= kWriteBehindBytes)
            sync_file_range(entry.nFd, 0, 0, SYNC_FILE_RANGE_WRITE);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    BOOL FlushFileBuffers(HANDLE hFile)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return FALSE;
        if (!entry.bWrite)
            return Fail(ERROR_ACCESS_DENIED);
        if (detail::TakeFileFault(FILEFAULT_FLUSH))
            return FALSE;
        if (fsync(entry.nFd) != 0)
            return Fail(errno == EIO ? ERROR_WRITE_FAULT : detail::ErrorFromErrno(errno));
        return TRUE;
    }

    DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                         DWORD dwMoveMethod)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return INVALID_SET_FILE_POINTER;

        // Without the high part the distance is a signed 32-bit value; with it, the two halves
        // make one signed 64-bit value.
        int64_t nDistance = lDistanceToMove;
        if (lpDistanceToMoveHigh != nullptr)
            nDistance = static_cast<int64_t>(
                (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                static_cast<uint32_t>(lDistanceToMove));

        int64_t nBase = 0;
        switch (dwMoveMethod)
        {
        case FILE_BEGIN:
            break;
        case FILE_CURRENT:
        {
            const off_t nCurrent = lseek(entry.nFd, 0, SEEK_CUR);
            if (nCurrent < 0)
            {
                FailErrno();
                return INVALID_SET_FILE_POINTER;
            }
            nBase = nCurrent;
            break;
        }
        case FILE_END:
        {
            struct stat st;
            if (fstat(entry.nFd, &st) != 0)
            {
                FailErrno();
                return INVALID_SET_FILE_POINTER;
            }
            nBase = st.st_size;
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if ((nDistance < 0 && nBase + nDistance < 0) ||
            (nDistance > 0 && nBase > INT64_MAX - nDistance))
        {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return INVALID_SET_FILE_POINTER;
        }
        const off_t nNew = lseek(entry.nFd, static_cast<off_t>(nBase + nDistance), SEEK_SET);
        if (nNew < 0)
        {
            FailErrno();
            return INVALID_SET_FILE_POINTER;
        }
        const uint64_t nPosition = static_cast<uint64_t>(nNew);
        if (lpDistanceToMoveHigh != nullptr)
            *lpDistanceToMoveHigh = static_cast<LONG>(nPosition >> 32);
        // INVALID_SET_FILE_POINTER is also a valid low half: callers look at the last error.
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(nPosition & 0xFFFFFFFFu);
    }

    BOOL SetEndOfFile(HANDLE hFile)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return FALSE;
        if (!entry.bWrite)
            return Fail(ERROR_ACCESS_DENIED);
        const off_t nPosition = lseek(entry.nFd, 0, SEEK_CUR);
        if (nPosition < 0 || ftruncate(entry.nFd, nPosition) != 0)
            return FailErrno();
        return TRUE;
    }

    DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return INVALID_FILE_SIZE;
        struct stat st;
        if (fstat(entry.nFd, &st) != 0)
        {
            FailErrno();
            return INVALID_FILE_SIZE;
        }
        const uint64_t nSize = static_cast<uint64_t>(st.st_size);
        if (lpFileSizeHigh != nullptr)
            *lpFileSizeHigh = static_cast<DWORD>(nSize >> 32);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(nSize & 0xFFFFFFFFu);
    }

    BOOL CloseHandle(HANDLE hObject)
    {
        FileEntry entry;
        if (!Handles().Remove(hObject, entry))
            return Fail(ERROR_INVALID_HANDLE);
        if (detail::TakeFileFault(FILEFAULT_CLOSE))
        {
            close(entry.nFd);
            return FALSE;
        }
        // The descriptor is gone whatever close says; EINTR must not be retried.
        if (close(entry.nFd) != 0 && errno != EINTR)
            return FailErrno();
        return TRUE;
    }

    BOOL DeleteFileA(LPCSTR lpFileName)
    {
        if (!IsValidName(lpFileName))
            return Fail(ERROR_PATH_NOT_FOUND);
        if (unlink(lpFileName) != 0)
            return FailPath(errno, lpFileName);
        return TRUE;
    }

    BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
    {
        // A move with no target would mean "delete at the next start", which has no meaning here.
        if (!IsValidName(lpExistingFileName) || !IsValidName(lpNewFileName))
            return Fail(ERROR_INVALID_PARAMETER);
        if (detail::TakeFileFault(FILEFAULT_MOVE))
            return FALSE;

        struct stat st;
        if (lstat(lpExistingFileName, &st) != 0)
            return FailPath(errno, lpExistingFileName);

        int nResult;
        if (dwFlags & MOVEFILE_REPLACE_EXISTING)
            nResult = rename(lpExistingFileName, lpNewFileName);
        else
        {
            nResult =
                renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE);
            if (nResult != 0 && errno == EINVAL)
            {
                // A file system without no-replace renames: check, then rename.
                struct stat stTarget;
                if (lstat(lpNewFileName, &stTarget) == 0)
                    return Fail(ERROR_ALREADY_EXISTS);
                nResult = rename(lpExistingFileName, lpNewFileName);
            }
        }
        if (nResult != 0)
        {
            if (errno == EEXIST)
                return Fail(ERROR_ALREADY_EXISTS);
            if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED))
            {
                if (!CopyFileA(lpExistingFileName, lpNewFileName,
                               (dwFlags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE))
                    return FALSE;
                if (dwFlags & MOVEFILE_WRITE_THROUGH)
                {
                    const int nFd = OpenRetrying(lpNewFileName, O_RDONLY | O_CLOEXEC, 0);
                    if (nFd < 0)
                        return FailErrno();
                    const bool bSynced = fsync(nFd) == 0;
                    CloseKeepingErrno(nFd);
                    if (!bSynced || !SyncDirectoryOf(lpNewFileName))
                        return FailErrno();
                }
                return DeleteFileA(lpExistingFileName);
            }
            return FailPath(errno, lpNewFileName);
        }
        if (dwFlags & MOVEFILE_WRITE_THROUGH)
        {
            if (!SyncDirectoryOf(lpNewFileName))
                return FailErrno();
            if (ParentOf(lpNewFileName) != ParentOf(lpExistingFileName) &&
                !SyncDirectoryOf(lpExistingFileName))
                return FailErrno();
        }
        return TRUE;
    }

    BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
    {
        if (!IsValidName(lpExistingFileName) || !IsValidName(lpNewFileName))
            return Fail(ERROR_PATH_NOT_FOUND);

        // The source is read as a sharing reader, the target written as an exclusive writer, the
        // same rules as CreateFileA: a file held exclusively elsewhere is neither read nor
        // replaced.
        const int nFrom = OpenRetrying(lpExistingFileName, O_RDONLY | O_CLOEXEC, 0);
        if (nFrom < 0)
            return FailPath(errno, lpExistingFileName);
        struct stat st;
        if (fstat(nFrom, &st) != 0 || S_ISDIR(st.st_mode))
        {
            close(nFrom);
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (!TakeLock(nFrom, false))
        {
            close(nFrom);
            return Fail(ERROR_SHARING_VIOLATION);
        }

        bool bExisted = false;
        int nTo;
        if (bFailIfExists)
            nTo =
                OpenRetrying(lpNewFileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        else
            nTo = OpenOrCreate(lpNewFileName, O_WRONLY | O_CLOEXEC, bExisted);
        if (nTo < 0)
        {
            const DWORD dwError = ErrorForPath(errno, lpNewFileName);
            close(nFrom);
            return Fail(dwError);
        }
        if (!TakeLock(nTo, true))
        {
            close(nTo);
            close(nFrom);
            return Fail(ERROR_SHARING_VIOLATION);
        }
        if ((bExisted && ftruncate(nTo, 0) != 0) || !CopyContents(nFrom, nTo))
        {
            const DWORD dwError = detail::ErrorFromErrno(errno);
            close(nTo);
            close(nFrom);
            // A part-written copy is worth nothing.
            unlink(lpNewFileName);
            return Fail(dwError);
        }
        close(nFrom);
        if (close(nTo) != 0 && errno != EINTR)
        {
            const DWORD dwError = detail::ErrorFromErrno(errno);
            unlink(lpNewFileName);
            return Fail(dwError);
        }
        return TRUE;
    }

    DWORD GetFileType(HANDLE hFile)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return FILE_TYPE_UNKNOWN;
        SetLastError(ERROR_SUCCESS);
        if (S_ISREG(entry.nType))
            return FILE_TYPE_DISK;
        if (S_ISCHR(entry.nType) || S_ISBLK(entry.nType))
            return FILE_TYPE_CHAR;
        if (S_ISFIFO(entry.nType) || S_ISSOCK(entry.nType))
            return FILE_TYPE_PIPE;
        return FILE_TYPE_UNKNOWN;
    }

    DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath,
                                    DWORD dwFlags)
    {
        FileEntry entry;
        if (!LookUp(hFile, entry))
            return 0;
        // The system keeps the open file's path with every link on the way resolved.
        const std::string strLink = "/proc/self/fd/" + std::to_string(entry.nFd);
        char szPath[4096];
        const ssize_t nLength = readlink(strLink.c_str(), szPath, sizeof szPath);
        if (nLength < 0)
        {
            FailErrno();
            return 0;
        }
        if (static_cast<size_t>(nLength) >= sizeof szPath)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        if (lpszFilePath == nullptr || cchFilePath <= static_cast<DWORD>(nLength))
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return static_cast<DWORD>(nLength) + 1;
        }
        memcpy(lpszFilePath, szPath, static_cast<size_t>(nLength));
        lpszFilePath[nLength] = '\0';
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(nLength);
    }

    DWORD GetLinkTargetPathA(LPCSTR lpszPath, LPSTR lpszTargetPath, DWORD cchTargetPath)
    {
        if (!IsValidName(lpszPath))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        // The kernel follows 40 links in one path; the C library's sysconf does not say.
        const long nSystemLimit = sysconf(_SC_SYMLOOP_MAX);
        const long nMaxLinks = nSystemLimit > 0 ? nSystemLimit : 40;
        std::string strPath = lpszPath;
        for (long nLinks = 0;; ++nLinks)
        {
            struct stat st;
            if (lstat(strPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                break;
            if (nLinks == nMaxLinks)
            {
                SetLastError(ERROR_CANT_RESOLVE_FILENAME);
                return 0;
            }
            std::string strTarget(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t nLength = readlink(strPath.c_str(), strTarget.data(), strTarget.size());
            if (nLength < 0)
            {
                FailErrno();
                return 0;
            }
            // Grown between the look and the read: read it again.
            if (static_cast<size_t>(nLength) >= strTarget.size())
            {
                --nLinks;
                continue;
            }
            strTarget.resize(static_cast<size_t>(nLength));
            if (strTarget.empty())
            {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return 0;
            }
            if (strTarget.front() != '/')
            {
                const size_t nSlash = strPath.rfind('/');
                if (nSlash != std::string::npos)
                    strTarget = strPath.substr(0, nSlash + 1) + strTarget;
            }
            strPath = std::move(strTarget);
            if (strPath.size() >= PATH_MAX)
            {
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
                return 0;
            }
        }
        if (lpszTargetPath == nullptr || cchTargetPath <= strPath.size())
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return static_cast<DWORD>(strPath.size()) + 1;
        }
        memcpy(lpszTargetPath, strPath.c_str(), strPath.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(strPath.size());
    }

    DWORD GetFileAttributesA(LPCSTR lpFileName)
    {
        if (!IsValidName(lpFileName))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_FILE_ATTRIBUTES;
        }
        struct stat st;
        if (stat(lpFileName, &st) != 0)
        {
            FailPath(errno, lpFileName);
            return INVALID_FILE_ATTRIBUTES;
        }
        if (S_ISDIR(st.st_mode))
            return FILE_ATTRIBUTE_DIRECTORY;
        if ((st.st_mode & S_IWUSR) == 0)
            return FILE_ATTRIBUTE_READONLY;
        return FILE_ATTRIBUTE_NORMAL;
    }

    BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
    {
        if (!IsValidName(lpPathName))
            return Fail(ERROR_PATH_NOT_FOUND);
        if (mkdir(lpPathName, kNewDirectoryMode) != 0)
        {
            if (errno == EEXIST)
                return Fail(ERROR_ALREADY_EXISTS);
            if (errno == ENOENT)
                return Fail(ERROR_PATH_NOT_FOUND);
            return FailErrno();
        }
        return TRUE;
    }

    void Sleep(DWORD dwMilliseconds)
    {
        struct timespec ts;
        ts.tv_sec = static_cast<time_t>(dwMilliseconds / 1000);
        ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
        {
        }
    }

    DWORD GetTickCount(void)
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t nMilliseconds =
            static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
        // Wraps after 49.7 days, as documented.
        return static_cast<DWORD>(nMilliseconds);
    }

} // extern "C"
