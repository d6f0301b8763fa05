// The station file from anyone: the input is written as the station file and loaded. Whatever
// the load kept must survive a save and a second load unchanged: the current name, the names
// in their order and every member of every record.
#include "support/StationStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

bool operator==(const StationFields& a, const StationFields& b)
{
    return a.name == b.name && a.ip == b.ip && a.port == b.port && a.user == b.user &&
           a.password == b.password && a.memo == b.memo && a.anonymous == b.anonymous;
}

namespace
{

CTempHome* g_pHome = nullptr;

struct CStoreImage
{
    std::string strCurrent;
    std::vector<std::string> arrNames;
    std::vector<StationFields> arrRecords;

    bool operator==(const CStoreImage&) const = default;
};

CStoreImage ImageOf(CFTPTreeCtrl& store)
{
    CStoreImage image;
    image.strCurrent = ToStd(store.m_strCurFTPName);
    image.arrNames = StoreNames(store);
    for (const std::string& name : image.arrNames)
    {
        const CFTPInfo* pInfo = FindStation(store, name);
        if (pInfo == nullptr)
        {
            fprintf(stderr, "station load: the name list holds a name the map does not find\n");
            abort();
        }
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

void Fail(const char* pszWhat)
{
    fprintf(stderr, "station load: %s\n", pszWhat);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Lives for the process: the protection key is made once, the host's directory is
    // emptied before every input.
    g_pHome = new CTempHome;
    atexit([] { delete g_pHome; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::error_code ec;
    std::filesystem::remove_all(g_pHome->ZarvoDir(), ec);
    if (!WriteFileBytes(g_pHome->StationFile(),
                        std::string(reinterpret_cast<const char*>(pData), nSize)))
        Fail("cannot write the station file");

    CStoreImage first;
    {
        CFTPTreeCtrl store;
        // A load that read nothing it could trust refuses to save; nothing to compare then.
        if (!store.SerializeStations(TRUE))
            return 0;
        first = ImageOf(store);
        if (!store.SerializeStations(FALSE))
            Fail("the save after a good load failed");
    }

    CFTPTreeCtrl reloaded;
    if (!reloaded.SerializeStations(TRUE))
        Fail("the file just saved does not load");
    if (!(ImageOf(reloaded) == first))
        Fail("the saved file does not load back as the store that saved it");
    return 0;
}
