// The four functions the host calls without a window. Each works on a store of its own that
// lives for the one call.
#include "Corvane.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <mbstring.h>

#include <cstring>

namespace
{

// Copies the text up to its first zero into a buffer of FTPINFO_FIELD_BUFFER bytes, cut on a
// character boundary when it does not fit.
void CopyField(LPSTR lpszOut, LPCSTR lpszText)
{
    const size_t nMax = FTPINFO_FIELD_BUFFER - 1;
    const size_t nLength = strnlen(lpszText, nMax + 1);
    size_t nCopy = nLength;
    if (nLength > nMax)
    {
        nCopy = 0;
        for (LPCSTR p = lpszText; *p != '\0';)
        {
            LPCSTR pNext = CharNextA(p);
            if (pNext == p || static_cast<size_t>(pNext - lpszText) > nMax)
                break;
            nCopy = static_cast<size_t>(pNext - lpszText);
            p = pNext;
        }
    }
    memcpy(lpszOut, lpszText, nCopy);
    lpszOut[nCopy] = '\0';
}

LPCSTR OrEmpty(LPCSTR lpsz)
{
    return lpsz != nullptr ? lpsz : "";
}

} // namespace

extern "C" void RetriveFTPStation(CStringArray& arrNames)
{
    CFTPTreeCtrl store;
    store.SerializeStations(TRUE);
    store.GetStationNames(arrNames);
}

extern "C" void RetriveFTPInfoFromName(LPCSTR lpszName, LPSTR lpszIP, int* pnPort,
                                       LPSTR lpszUserName, LPSTR lpszPassword)
{
    if (lpszName == nullptr || lpszIP == nullptr || pnPort == nullptr || lpszUserName == nullptr ||
        lpszPassword == nullptr)
        return;

    CFTPTreeCtrl store;
    store.SerializeStations(TRUE);

    CObject* pObject = nullptr;
    if (!store.m_mapFTPInfo.Lookup(lpszName, pObject))
        return;
    const CFTPInfo* pInfo = static_cast<const CFTPInfo*>(pObject);

    CopyField(lpszIP, pInfo->m_strIP);
    if (pInfo->m_bAnonymous)
    {
        CopyField(lpszUserName, "anonymous");
        CopyField(lpszPassword, "");
    }
    else
    {
        CopyField(lpszUserName, pInfo->m_strUserName);
        CopyField(lpszPassword, pInfo->m_strPassword);
    }
    *pnPort = pInfo->m_nPort;
}

extern "C" bool AddNewFTPStation(LPCSTR lpszName, LPCSTR lpszIP, int nPort, LPCSTR lpszUserName,
                                 LPCSTR lpszPassword, LPCSTR lpszMemo)
{
    if (lpszName == nullptr)
        return false;

    // The lock is held from the load to the save: no other add or delete can slip between
    // them and be lost.
    CFTPTreeCtrl store;
    if (!store.LockStationFile() || !store.SerializeStations(TRUE))
        return false;

    CStringArray arrNames;
    store.GetStationNames(arrNames);
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
    {
        if (_mbsicmp(reinterpret_cast<const unsigned char*>(lpszName),
                     reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(arrNames[i]))) == 0)
            return false;
    }

    CFTPInfo* pInfo = new CFTPInfo;
    pInfo->m_nPort = nPort;
    pInfo->m_strIP = OrEmpty(lpszIP);
    pInfo->m_strName = lpszName;
    pInfo->m_strUserName = OrEmpty(lpszUserName);
    pInfo->m_strPassword = OrEmpty(lpszPassword);
    pInfo->m_strMemo = OrEmpty(lpszMemo);
    store.m_mapFTPInfo.SetAt(lpszName, pInfo);

    return store.SerializeStations(FALSE) != FALSE;
}

extern "C" void DeleteFTPStation(LPCSTR lpszName)
{
    if (lpszName == nullptr)
        return;

    CFTPTreeCtrl store;
    if (!store.LockStationFile() || !store.SerializeStations(TRUE))
        return;

    CObject* pObject = nullptr;
    if (store.m_mapFTPInfo.Lookup(lpszName, pObject))
    {
        delete pObject;
        store.m_mapFTPInfo.RemoveKey(lpszName);
    }
    store.SerializeStations(FALSE);
}
