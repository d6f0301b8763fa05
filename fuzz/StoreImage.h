// What a fuzz target compares of two stores: what a reader of each sees, passwords opened.
#pragma once

#include "support/StationStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline bool operator==(const StationFields& a, const StationFields& b)
{
    return a.name == b.name && a.ip == b.ip && a.port == b.port && a.user == b.user &&
           a.password == b.password && a.memo == b.memo && a.anonymous == b.anonymous;
}

[[noreturn]] inline void FailStore(const char* pszWhat)
{
    fprintf(stderr, "station load: %s\n", pszWhat);
    abort();
}

struct CStoreImage
{
    std::string strCurrent;
    std::vector<std::string> arrNames;
    std::vector<StationFields> arrRecords;
    // Per record: whether its password could be opened (the text is empty when not).
    std::vector<BOOL> arrOpened;

    bool operator==(const CStoreImage&) const = default;
};

// Opens every password, as a reader of the store does.
inline CStoreImage ImageOf(CFTPTreeCtrl& store)
{
    CStoreImage image;
    image.strCurrent = ToStd(store.m_strCurFTPName);
    image.arrNames = StoreNames(store);
    for (const std::string& name : image.arrNames)
    {
        CFTPInfo* pInfo = FindStation(store, name);
        if (pInfo == nullptr)
            FailStore("the name list holds a name the map does not find");
        image.arrOpened.push_back(pInfo->OpenPassword());
        image.arrRecords.push_back({.name = ToStd(pInfo->m_strName),
                                    .ip = ToStd(pInfo->m_strIP),
                                    .port = pInfo->m_nPort,
                                    .user = ToStd(pInfo->m_strUserName),
                                    .password = ToStd(pInfo->m_strPassword),
                                    .memo = ToStd(pInfo->m_strMemo),
                                    .anonymous = pInfo->m_bAnonymous});
    }
    return image;
}

// The two stores hold the same: by what a reader sees, and by the record's own comparison,
// which also tells apart passwords that neither store could open.
inline void CheckSame(CFTPTreeCtrl& saved, CFTPTreeCtrl& reloaded)
{
    if (!(ImageOf(saved) == ImageOf(reloaded)))
        FailStore("the saved file does not load back as the store that saved it");
    for (const std::string& name : StoreNames(saved))
        if (!FindStation(saved, name)->HasSameValues(*FindStation(reloaded, name)))
            FailStore("a record does not load back with the values it was saved with");
}
