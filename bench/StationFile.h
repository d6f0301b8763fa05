// The station file the store's benchmarks read: n stations named station-000000, ..., each
// with a sealed password, the current one in the middle. Written once for each n in a row.
#pragma once

#include "BenchHome.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <cstdlib>

inline void MakeStationFile(int n)
{
    Home();
    static int nMade = -1;
    if (nMade == n)
        return;
    CFTPTreeCtrl store;
    for (int i = 0; i < n; ++i)
    {
        CFTPInfo* pInfo = new CFTPInfo;
        pInfo->m_strName.Format("station-%06d", i);
        pInfo->m_strIP = "ftp.example.org";
        pInfo->m_nPort = 21;
        pInfo->m_strUserName = "user";
        pInfo->m_strPassword = "password";
        pInfo->m_strMemo = "a memo";
        store.m_mapFTPInfo.SetAt(pInfo->m_strName, pInfo);
    }
    store.m_strCurFTPName.Format("station-%06d", n / 2);
    if (!store.SerializeStations(FALSE))
        std::abort();
    nMade = n;
}
