// The station files the benchmarks read, written by a store's save: MakeStationFile's n stations
// named station-000000, ..., each with a sealed password, the current one in the middle, written
// once for each n in a row; and MakeRealisticStationFile's stations with fields as users keep
// them.
#pragma once

#include "BenchHome.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <string>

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

// Station i as users keep them: a name of 8 to 30 bytes, a host name or an IPv4 or IPv6
// address, a port other than 21 now and then, a user, a password on every other station (sealed
// by the save) and a memo of 0 to 200 bytes, some of two lines; every tenth station without a
// password is anonymous.
inline void FillRealisticStation(CFTPInfo& info, int i)
{
    static const char* const kWords[] = {"backup", "www",   "mirror",  "shop", "client",
                                         "media",  "build", "archive", "docs", "upload"};
    static const char kMemo[] =
        "Nightly backup target of the accounts team; ask ops before changing the path. "
        "Passive mode only, the firewall drops active connections. Keys rotate every quarter, "
        "the old ones stay valid for a week after. Contact: it-desk, room 4.12, extension 311.";
    static_assert(sizeof kMemo > 201);
    const std::string strI = std::to_string(i);
    const size_t nName = 8 + static_cast<size_t>(i) * 7919 % 23;
    std::string strName = kWords[i % 10];
    strName.resize(std::max<size_t>(1, std::min(strName.size(), nName - 1 - strI.size())));
    strName += "-" + strI;
    for (size_t k = 0; strName.size() < nName; ++k)
        strName += "-prod.eu"[k % 8];
    info.m_strName = strName.c_str();
    if (i % 4 == 0)
        info.m_strIP.Format("10.%d.%d.%d", i >> 16 & 255, i >> 8 & 255, i & 255);
    else if (i % 50 == 1)
        info.m_strIP.Format("2001:db8::%x:%x", i >> 16, i & 0xffff);
    else
        info.m_strIP.Format("ftp%d.example%d.com", i, i % 97);
    info.m_nPort = i % 9 == 0 ? 2121 : 21;
    const bool bAnonymous = i % 20 == 5;
    info.m_bAnonymous = bAnonymous ? TRUE : FALSE;
    info.m_strUserName = bAnonymous ? "anonymous" : ("user" + strI).c_str();
    if (i % 2 == 0)
        info.m_strPassword =
            ("secret-" + strI + std::string(static_cast<size_t>(i % 9), 'k')).c_str();
    std::string strMemo(kMemo, static_cast<size_t>(i) * 31 % 201);
    if (strMemo.size() > 100 && i % 3 == 0)
        strMemo.replace(80, 2, "\r\n");
    info.m_strMemo = strMemo.c_str();
}

// The station file of n such stations in $ZARVO_HOME, made by a store's save as the manager's
// is, the current station in the middle.
inline bool MakeRealisticStationFile(int n)
{
    CFTPTreeCtrl store;
    for (int i = 0; i < n; ++i)
    {
        CFTPInfo* pInfo = new CFTPInfo;
        FillRealisticStation(*pInfo, i);
        store.m_mapFTPInfo.SetAt(pInfo->m_strName, pInfo);
    }
    if (n > 0)
    {
        CFTPInfo probe;
        FillRealisticStation(probe, n / 2);
        store.m_strCurFTPName = probe.m_strName;
    }
    return store.SerializeStations(FALSE) != FALSE;
}
