/*
 * Keeps a last-error code per thread and translates errno values into the ERROR_* codes stored
 * there. The translation itself is a pure mapping; storing is a separate step, so a caller can
 * adjust the code before setting it.
 */
#include "error.h"

#include <cerrno>

namespace
{

// Each thread sees only the errors of its own calls.
thread_local DWORD t_dwLastError = ERROR_SUCCESS;

} // namespace

extern "C" DWORD GetLastError(void)
{
    return t_dwLastError;
}

extern "C" void SetLastError(DWORD dwErrCode)
{
    t_dwLastError = dwErrCode;
}

namespace detail
{

DWORD ErrorFromErrno(int nErrno)
{
    switch (nErrno)
    {
    case 0:
        return ERROR_SUCCESS;
    // Knows no path, so a missing parent directory also lands here; ErrorForPath in file.cpp tells
    // the two apart.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    // A non-blocking flock refused by another holder fails with this.
    case EWOULDBLOCK:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ESPIPE:
        return ERROR_SEEK;
    case EBUSY:
        return ERROR_BUSY;
    case EIO:
        return ERROR_GEN_FAILURE;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    // An unlisted errno still reports a failure: only 0 gives ERROR_SUCCESS.
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Takes errno by value, so read it before any cleanup call such as close can overwrite it.
DWORD SetLastErrorFromErrno(int nErrno)
{
    const DWORD dwError = ErrorFromErrno(nErrno);
    SetLastError(dwError);
    return dwError;
}

} // namespace detail
