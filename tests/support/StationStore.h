// Helpers for tests that work on the station store directly.
#pragma once

#include "support/TempHome.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <memory>
#include <string>
#include <vector>

struct StationFields
{
    std::string name = {};
    std::string ip = {};
    int port = 0;
    std::string user = {};
    std::string password = {};
    std::string memo = {};
    BOOL anonymous = FALSE;
};

inline void PutStation(CFTPTreeCtrl& store, const StationFields& f)
{
    CFTPInfo* pInfo = new CFTPInfo;
    pInfo->m_strName = CString(f.name.data(), static_cast<int>(f.name.size()));
    pInfo->m_strIP = CString(f.ip.data(), static_cast<int>(f.ip.size()));
    pInfo->m_nPort = f.port;
    pInfo->m_strUserName = CString(f.user.data(), static_cast<int>(f.user.size()));
    pInfo->m_strPassword = CString(f.password.data(), static_cast<int>(f.password.size()));
    pInfo->m_strMemo = CString(f.memo.data(), static_cast<int>(f.memo.size()));
    pInfo->m_bAnonymous = f.anonymous;
    CObject* pOld = nullptr;
    if (store.m_mapFTPInfo.Lookup(pInfo->m_strName, pOld))
        delete pOld;
    store.m_mapFTPInfo.SetAt(pInfo->m_strName, pInfo);
}

inline std::unique_ptr<CFTPTreeCtrl> LoadStore()
{
    auto pStore = std::make_unique<CFTPTreeCtrl>();
    pStore->SerializeStations(TRUE);
    return pStore;
}

inline std::string ToStd(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
}

inline std::vector<std::string> StoreNames(CFTPTreeCtrl& store)
{
    CStringArray arr;
    store.GetStationNames(arr);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        names.push_back(ToStd(arr[i]));
    return names;
}

inline CFTPInfo* FindStation(CFTPTreeCtrl& store, const std::string& name)
{
    CObject* p = nullptr;
    if (!store.m_mapFTPInfo.Lookup(CString(name.data(), static_cast<int>(name.size())), p))
        return nullptr;
    return static_cast<CFTPInfo*>(p);
}

// The station's password, opened on demand as every reader of it does; empty when it cannot be
// opened.
inline std::string PasswordOf(CFTPTreeCtrl& store, const std::string& name)
{
    CFTPInfo* pInfo = FindStation(store, name);
    if (pInfo == nullptr || !pInfo->OpenPassword())
        return std::string();
    return ToStd(pInfo->m_strPassword);
}
