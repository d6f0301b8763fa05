// The four functions the host calls without a window. Each works on a store of its own that
// lives for the one call.
#include "Corvane.h"
#include "FieldCopy.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <mbstring.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace
{

// Copies the text up to its first zero into a buffer of FTPINFO_FIELD_BUFFER bytes, cut on a
// character boundary when it does not fit.
void CopyField(LPSTR lpszOut, LPCSTR lpszText)
{
    CopyCutToBuffer(lpszOut, FTPINFO_FIELD_BUFFER, lpszText);
}

LPCSTR OrEmpty(LPCSTR lpsz)
{
    return lpsz != nullptr ? lpsz : "";
}

// Runs an export's body and copies its outcome into the thread's last error as the export's
// last act. Running out of memory fails the call; it never leaves the module.
template <typename Body> auto Outcome(Body body) -> decltype(body(std::declval<DWORD&>()))
{
    using Result = decltype(body(std::declval<DWORD&>()));
    DWORD dwError = ERROR_SUCCESS;
    Result result{};
    try
    {
        result = body(dwError);
    }
    catch (const std::bad_alloc&)
    {
        dwError = ERROR_NOT_ENOUGH_MEMORY;
        result = Result{};
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        dwError = ERROR_NOT_ENOUGH_MEMORY;
        result = Result{};
    }
    SetLastError(dwError);
    return result;
}

} // namespace

extern "C" void RetriveFTPStation(CStringArray& arrNames)
{
    Outcome(
        [&](DWORD& dwError)
        {
            dwError = CStationFile::ReadStationNames(arrNames);
            return 0;
        });
}

extern "C" void RetriveFTPInfoFromName(LPCSTR lpszName, LPSTR lpszIP, int* pnPort,
                                       LPSTR lpszUserName, LPSTR lpszPassword)
{
    Outcome(
        [&](DWORD& dwError)
        {
            if (lpszName == nullptr || lpszIP == nullptr || pnPort == nullptr ||
                lpszUserName == nullptr)
            {
                dwError = ERROR_INVALID_PARAMETER;
                return 0;
            }

            CFTPTreeCtrl store;
            store.SerializeStations(TRUE);

            CFTPInfo* pInfo = store.FindStation(lpszName);
            if (pInfo == nullptr)
            {
                // A station that could not be read is not known to be missing.
                const DWORD dwLoadError = store.GetStationFile().GetLoadError();
                dwError = dwLoadError != ERROR_SUCCESS ? dwLoadError : ERROR_NOT_FOUND;
                return 0;
            }

            CopyField(lpszIP, pInfo->m_strIP);
            if (pInfo->m_bAnonymous)
            {
                CopyField(lpszUserName, "anonymous");
                if (lpszPassword != nullptr)
                    CopyField(lpszPassword, "");
            }
            else
            {
                CopyField(lpszUserName, pInfo->m_strUserName);
                // Opened only when asked for. One that cannot be opened reads as empty, the
                // rest of the station as stored, and the last error says why: a key file
                // that may not be used (ERROR_ENCRYPTION_FAILED), or ERROR_DECRYPTION_FAILED
                // for a key that is missing or is not the one it was sealed with.
                if (lpszPassword != nullptr)
                {
                    const BOOL bOpened = pInfo->OpenPassword();
                    CopyField(lpszPassword, bOpened ? pInfo->m_strPassword : CString());
                    if (!bOpened)
                    {
                        const DWORD dwOpenError = GetLastError();
                        if (dwOpenError == ERROR_ACCESS_DENIED)
                            dwError = ERROR_ENCRYPTION_FAILED;
                        else if (dwOpenError == ERROR_NOT_ENOUGH_MEMORY)
                            dwError = dwOpenError;
                        else
                            dwError = ERROR_DECRYPTION_FAILED;
                    }
                }
            }
            *pnPort = pInfo->m_nPort;
            return 0;
        });
}

extern "C" bool AddNewFTPStation(LPCSTR lpszName, LPCSTR lpszIP, int nPort, LPCSTR lpszUserName,
                                 LPCSTR lpszPassword, LPCSTR lpszMemo)
{
    return Outcome(
        [&](DWORD& dwError)
        {
            if (lpszName == nullptr)
            {
                dwError = ERROR_INVALID_PARAMETER;
                return false;
            }

            // The lock is held from the load to the save: no other add or delete can slip
            // between them and be lost.
            CFTPTreeCtrl store;
            CStationFile& file = store.GetStationFile();
            if (!file.Lock() || !file.Load())
            {
                dwError = file.GetLoadError();
                return false;
            }

            CStringArray arrNames;
            store.GetStationNames(arrNames);
            for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
            {
                if (_mbsicmp(reinterpret_cast<const unsigned char*>(lpszName),
                             reinterpret_cast<const unsigned char*>(
                                 static_cast<LPCSTR>(arrNames[i]))) == 0)
                {
                    dwError = ERROR_ALREADY_EXISTS;
                    return false;
                }
            }

            auto pInfo = std::make_unique<CFTPInfo>();
            pInfo->m_nPort = nPort;
            pInfo->m_strIP = OrEmpty(lpszIP);
            pInfo->m_strName = lpszName;
            pInfo->m_strUserName = OrEmpty(lpszUserName);
            pInfo->m_strPassword = OrEmpty(lpszPassword);
            pInfo->m_strMemo = OrEmpty(lpszMemo);
            store.m_mapFTPInfo.SetAt(lpszName, pInfo.get());
            pInfo.release();

            const bool bSaved = file.Save() != FALSE;
            dwError = file.GetSaveError();
            return bSaved;
        });
}

extern "C" void DeleteFTPStation(LPCSTR lpszName)
{
    Outcome(
        [&](DWORD& dwError)
        {
            if (lpszName == nullptr)
            {
                dwError = ERROR_INVALID_PARAMETER;
                return 0;
            }

            CFTPTreeCtrl store;
            CStationFile& file = store.GetStationFile();
            if (!file.Lock() || !file.Load())
            {
                dwError = file.GetLoadError();
                return 0;
            }

            CFTPInfo* pInfo = store.FindStation(lpszName);
            const bool bFound = pInfo != nullptr;
            if (bFound)
            {
                delete pInfo;
                store.m_mapFTPInfo.RemoveKey(lpszName);
            }
            // Written in every case, as a delete always has been.
            if (!file.Save())
                dwError = file.GetSaveError();
            else if (!bFound)
                dwError = ERROR_NOT_FOUND;
            return 0;
        });
}
