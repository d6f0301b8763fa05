// CFile over the kernel's file calls.
#include <afx.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace
{

// An absolute path with nothing to normalise: a single leading separator, no empty, "." or ".."
// component and no trailing separator.
bool IsNormalAbsolute(std::string_view path)
{
    // A lone "/" fails the size test and so takes the longer way through FullPath, which still
    // yields "/".
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    for (size_t nStart = 1; nStart <= path.size();)
    {
        // For "/a/b" the components are "a" and "b", and nStart ends at 5, past the size of 4. For
        // "/a//b" the second search stops where it starts, so the component is empty and the path
        // is refused.
        size_t nEnd = path.find('/', nStart);
        if (nEnd == std::string_view::npos)
            nEnd = path.size();
        const std::string_view component = path.substr(nStart, nEnd - nStart);
        if (component.empty() || component == "." || component == "..")
            return false;
        nStart = nEnd + 1;
    }
    return true;
}

// The full path of a name, as the file is known by once open.
CString FullPath(LPCTSTR lpszFileName)
{
    // The usual case, a full path already (the host names its files so), costs no path parsing.
    if (IsNormalAbsolute(lpszFileName))
        return CString(lpszFileName);
    // The error_code form reports a failure here instead of throwing; the name is then kept as the
    // caller gave it.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(lpszFileName, ec);
    if (ec)
        return CString(lpszFileName);
    // Normalising works on the text alone: "/a/../b" becomes "/b" without asking the disk whether
    // "a" is a link.
    const std::string str = path.lexically_normal().string();
    return CString(str.data(), static_cast<int>(str.size()));
}

// Call this straight after the failed system call, as another one in between may replace the last
// error.
[[noreturn]] void ThrowLastError(const CString& strFileName)
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), strFileName);
}

} // namespace

// An open CFile is a handle, a flag that says whether the destructor closes it, and the full name
// used in error reports. Open sets all three, and Close and Abort reset them together.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A handle attached here stays open when the object dies, as the flag is off, though Close and
// Abort do close it. No name is known, so errors carry an empty one.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException e;
    // Open reports failure by its return value; here it becomes an exception with the same cause,
    // system error and name.
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Abort rather than Close, since Close may throw and a destructor must not.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Opening over an open handle would lose it, so the call is refused and the present file stays
    // as it was.
    if (m_hFile != hFileNull)
    {
        if (pError != nullptr)
        {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = ERROR_INVALID_PARAMETER;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }

    DWORD dwAccess = 0;
    // A value that matches none of the three modes opens for reading.
    switch (nOpenFlags & 3)
    {
    case modeRead:
        dwAccess = GENERIC_READ;
        break;
    case modeWrite:
        dwAccess = GENERIC_WRITE;
        break;
    case modeReadWrite:
        dwAccess = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        dwAccess = GENERIC_READ;
        break;
    }

    DWORD dwShareMode = 0;
    // The flags name what others are denied, the share mode what they are still allowed: denying
    // writes leaves FILE_SHARE_READ.
    switch (nOpenFlags & 0x70)
    {
    case shareDenyWrite:
        dwShareMode = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        dwShareMode = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        // shareCompat and shareExclusive: nobody else may have the file open.
        dwShareMode = 0;
        break;
    }

    // The last member makes the handle inheritable by child processes unless modeNoInherit is
    // given.
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                              (nOpenFlags & modeNoInherit) == 0};

    // modeNoTruncate counts only together with modeCreate; without modeCreate a missing file is an
    // error.
    DWORD dwCreate = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    const HANDLE hFile = CreateFileA(lpszFileName, dwAccess, dwShareMode, &sa, dwCreate,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        if (pError != nullptr)
        {
            // Read before the name is assigned, as later calls could change the last error.
            const LONG lOsError = static_cast<LONG>(GetLastError());
            pError->m_lOsError = lOsError;
            pError->m_cause = CFileException::OsErrorToException(lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // The handle and flag are stored before the name is built: should FullPath throw, the
    // destructor still closes the file.
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD dwRead = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr))
        ThrowLastError(m_strFileName);
    // Fewer bytes than asked for, or 0 at the end of the file, is a normal result and not an
    // error.
    return dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD dwWritten = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &dwWritten, nullptr))
        ThrowLastError(m_strFileName);
    // The system took fewer bytes than given: the disk is full.
    if (dwWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError(m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // The offset goes in as two halves: 0x100000005 gives high 1 and low 5, and -1 gives -1 in
    // both.
    LONG lHigh = static_cast<LONG>(static_cast<ULONGLONG>(lOff) >> 32);
    const DWORD dwLow = SetFilePointer(m_hFile, static_cast<LONG>(lOff & 0xFFFFFFFF), &lHigh,
                                       static_cast<DWORD>(nFrom));
    // 0xFFFFFFFF is also a valid low half, as in position 0x1FFFFFFFF, so only the last error
    // tells a failure apart.
    if (dwLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(lHigh)) << 32) | dwLow;
}

// Returning 0 for every command says that no buffer can be lent; CMemFile has its own version that
// lends its memory.
UINT CFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    return 0;
}

ULONGLONG CFile::GetLength() const
{
    DWORD dwHigh = 0;
    const DWORD dwLow = GetFileSize(m_hFile, &dwHigh);
    if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    return (static_cast<ULONGLONG>(dwHigh) << 32) | dwLow;
}

ULONGLONG CFile::GetPosition() const
{
    LONG lHigh = 0;
    // A move by zero from the current position changes nothing and returns where the file stands.
    const DWORD dwLow = SetFilePointer(m_hFile, 0, &lHigh, FILE_CURRENT);
    if (dwLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(lHigh)) << 32) | dwLow;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends the file at the current position, hence the seek; the position
    // then stays at the new end.
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError(m_strFileName);
}

void CFile::Close()
{
    bool bError = false;
    DWORD dwError = NO_ERROR;
    if (m_hFile != hFileNull)
    {
        bError = !CloseHandle(m_hFile);
        dwError = GetLastError();
    }
    // The name is copied and the members are reset before the throw, so the object counts as
    // closed even when closing failed, and the destructor does not close the handle again.
    const CString strFileName = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (bError)
        CFileException::ThrowOsError(static_cast<LONG>(dwError), strFileName);
}

// Closes like Close but ignores a failure, which is what the destructor needs.
void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    const int nSlash = m_strFileName.ReverseFind('/');
    // "/tmp/a.txt" has its last slash at 4, so the name starts at 5: "a.txt".
    return nSlash < 0 ? m_strFileName : m_strFileName.Mid(nSlash + 1);
}
