#include "StationFileLock.h"

DWORD CStationFileLock::s_dwWaitMilliseconds = CStationFileLock::kWaitMilliseconds;

void CStationFileLock::SetWaitForTesting(DWORD dwMilliseconds)
{
    s_dwWaitMilliseconds = dwMilliseconds;
}

namespace
{

// Makes every missing directory on the way to strDirectory, private to the user.
BOOL MakeDirectories(const CString& strDirectory)
{
    if (strDirectory.IsEmpty())
        return FALSE;
    const DWORD dwAttributes = GetFileAttributesA(strDirectory);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES)
        return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
    const int nSlash = strDirectory.ReverseFind('/');
    if (nSlash > 0 && !MakeDirectories(strDirectory.Left(nSlash)))
        return FALSE;
    // Another writer may have made it meanwhile.
    return CreateDirectoryA(strDirectory, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace

CStationFileLock::CStationFileLock() = default;

CStationFileLock::~CStationFileLock()
{
    Release();
}

BOOL CStationFileLock::Acquire(const CString& strStationFile)
{
    if (m_pFile)
        return TRUE;
    m_dwError = ERROR_BAD_PATHNAME;
    if (strStationFile.IsEmpty())
        return FALSE;
    const int nSlash = strStationFile.ReverseFind('/');
    if (nSlash > 0 && !MakeDirectories(strStationFile.Left(nSlash)))
    {
        m_dwError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_PATH_NOT_FOUND;
        return FALSE;
    }

    const CString strLockFile = strStationFile + ".lock";
    const DWORD dwStart = GetTickCount();
    DWORD dwPause = 1;
    for (;;)
    {
        auto pFile = std::make_unique<CFile>();
        CFileException fe;
        if (pFile->Open(strLockFile,
                        CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                            CFile::shareExclusive,
                        &fe))
        {
            m_pFile = std::move(pFile);
            m_dwError = ERROR_SUCCESS;
            return TRUE;
        }
        if (fe.m_cause != CFileException::sharingViolation &&
            fe.m_cause != CFileException::lockViolation)
        {
            m_dwError = static_cast<DWORD>(fe.m_lOsError);
            return FALSE;
        }
        if (GetTickCount() - dwStart >= s_dwWaitMilliseconds)
        {
            m_dwError = ERROR_SHARING_VIOLATION;
            return FALSE;
        }
        // Back off a little each time: the holder's load and save take milliseconds.
        Sleep(dwPause);
        if (dwPause < 8)
            dwPause *= 2;
    }
}

void CStationFileLock::Release()
{
    if (m_pFile)
    {
        m_pFile->Abort();
        m_pFile.reset();
    }
}
