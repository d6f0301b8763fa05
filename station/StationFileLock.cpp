#include "StationFileLock.h"

DWORD CStationFileLock::s_dwWaitMilliseconds = CStationFileLock::kWaitMilliseconds;

void CStationFileLock::SetWaitForTesting(DWORD dwMilliseconds)
{
    s_dwWaitMilliseconds = dwMilliseconds;
}

CStationFileLock::CStationFileLock() = default;

CStationFileLock::~CStationFileLock()
{
    Release();
}

BOOL CStationFileLock::Acquire(const CString& strStationFile)
{
    if (m_pFile)
        return TRUE;
    if (strStationFile.IsEmpty())
        return FALSE;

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
            return TRUE;
        }
        if (fe.m_cause != CFileException::sharingViolation &&
            fe.m_cause != CFileException::lockViolation)
            return FALSE;
        if (GetTickCount() - dwStart >= s_dwWaitMilliseconds)
            return FALSE;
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
