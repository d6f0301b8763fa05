// The lock that serialises every load and save of one station file, across stores and
// processes: an exclusive lock on "<station file>.lock" beside it. The station file itself is
// replaced by renames, so its own lock would not outlive a save.
#pragma once

#include <afx.h>

#include <memory>

class CStationFileLock
{
public:
    // How long an opener waits for another one to finish before it gives up.
    static constexpr DWORD kWaitMilliseconds = 10000;
    // Tests of the busy case wait less.
    static void SetWaitForTesting(DWORD dwMilliseconds);

    CStationFileLock();
    ~CStationFileLock();
    CStationFileLock(const CStationFileLock&) = delete;
    CStationFileLock& operator=(const CStationFileLock&) = delete;

    // Takes the lock of the station file at strStationFile, waiting up to kWaitMilliseconds;
    // makes the station file's directory when it is missing, since a writer needs it. False
    // when it stays busy (GetError gives ERROR_SHARING_VIOLATION) or the lock file cannot be
    // opened (GetError says why).
    BOOL Acquire(const CString& strStationFile);
    void Release();
    BOOL IsHeld() const { return m_pFile != nullptr; }
    DWORD GetError() const { return m_dwError; }

private:
    static DWORD s_dwWaitMilliseconds;

    DWORD m_dwError = ERROR_SUCCESS;

    std::unique_ptr<CFile> m_pFile;
};
