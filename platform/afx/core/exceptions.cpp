// The framework's exception objects and the calls that throw them.
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{

// Shared last step of the GetErrorMessage overrides. The text is cut to fit and always terminated:
// with nMaxError 8, "Out of memory." becomes "Out of " plus the terminator. FALSE means only that
// there was no buffer to write to, not that text was lost.
BOOL CopyMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext, const CString& str)
{
    // Cleared before the buffer is checked, so a caller that gets FALSE still reads a defined help
    // context.
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    // nMaxError is at least 1 here, so the subtraction cannot wrap; a size of 1 copies nothing and
    // stores just the terminator.
    const size_t n = std::min(static_cast<size_t>(str.GetLength()), size_t{nMaxError} - 1);
    std::memcpy(lpszError, static_cast<LPCTSTR>(str), n);
    lpszError[n] = '\0';
    return TRUE;
}

// Only the name of the file goes into a message, never anything read from it.
CString WithFile(LPCTSTR lpszText, const CString& strFileName)
{
    CString str(lpszText);
    // The name follows the full sentence, as in "The disk is full. (a.dat)"; without a name the
    // text stays as it is.
    if (!strFileName.IsEmpty())
        str += CString(" (") + strFileName + ")";
    return str;
}

} // namespace

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() = default;

// The object may be gone on return, so a handler must not touch it afterwards. Objects that do not
// live on the heap have to be built with bAutoDelete FALSE, or this would free storage that new
// never gave out.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text of its own: it leaves an empty string in the buffer and returns
// FALSE, so callers can show the buffer without checking the result.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

CMemoryException::CMemoryException(BOOL bAutoDelete) : CException(bAutoDelete) {}

CMemoryException::~CMemoryException() = default;

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    return CopyMessage(lpszError, nMaxError, pnHelpContext, "Out of memory.");
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

CFileException::~CFileException() = default;

// Many system codes fold into one cause, so the mapping cannot be reversed; ThrowOsError therefore
// passes the original code along with the cause.
int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_WRITE_FAULT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_BUSY:
        return accessDenied;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_READ_FAULT:
        return badSeek;
    case ERROR_GEN_FAILURE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    // Any code not listed above still gets a cause, so callers need no check of their own before
    // throwing.
    default:
        return genericException;
    }
}

// Does not return: control leaves through the exception thrown by AfxThrowFileException.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    // Indexed by the cause value, so the order of the texts must follow the numbering of the
    // causes; a new cause needs its text at the same position.
    static const char* const s_apszCauses[] = {
        "No error occurred.",
        "An unspecified error occurred while accessing the file.",
        "The file could not be found.",
        "The path is invalid.",
        "Too many files are open.",
        "Access to the file was denied.",
        "The file handle is invalid.",
        "The current working directory cannot be removed.",
        "The directory is full.",
        "An error occurred while seeking in the file.",
        "A hardware error occurred while accessing the file.",
        "The file is in use by another opener.",
        "A locked region of the file was accessed.",
        "The disk is full.",
        "The end of the file was reached.",
    };
    // m_cause is a plain int that the constructor does not check. With 15 texts, 0 to 14 index the
    // table, while -1 or 15 falls back to the generic text instead of reading outside it.
    const int nCause = m_cause >= 0 && m_cause < static_cast<int>(std::size(s_apszCauses))
                           ? m_cause
                           : genericException;
    return CopyMessage(lpszError, nMaxError, pnHelpContext,
                       WithFile(s_apszCauses[nCause], m_strFileName));
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

CArchiveException::~CArchiveException() = default;

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    // The position of each text is its cause value here too, but the numbering is that of the
    // archive causes, separate from the file ones.
    static const char* const s_apszCauses[] = {
        "No error occurred.",
        "An unspecified error occurred while reading or writing the archive.",
        "The archive was written to while loading.",
        "The end of the archive was reached unexpectedly.",
        "The archive was read from while storing.",
        "The archive refers to an object or class it does not hold.",
        "The archive holds an object of an unknown or unexpected class.",
        "The archive holds an object of a different version.",
    };
    // The 8 texts cover causes 0 to 7; anything else gets the generic text.
    const int nCause = m_cause >= 0 && m_cause < static_cast<int>(std::size(s_apszCauses))
                           ? m_cause
                           : genericException;
    return CopyMessage(lpszError, nMaxError, pnHelpContext,
                       WithFile(s_apszCauses[nCause], m_strFileName));
}

void AFXAPI AfxThrowMemoryException()
{
    // Thrown without allocating, as there may be no memory for a new exception object; its
    // Delete() leaves it alone.
    static CMemoryException s_memoryException(FALSE);
    // Every throw hands out the address of this one object, so handlers catch a pointer, and it
    // remains valid after Delete().
    throw &s_memoryException;
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    // Thrown as a pointer to a heap object, so it outlives the unwinding; the handler that ends
    // the exception calls Delete() on it.
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
