// The station file from anyone: the input is written as the station file and loaded. Whatever
// the load kept must survive a save and a second load unchanged: the current name, the names
// in their order and every member of every record. The passwords take each way through a
// save: clear ones from the file sealed, sealed ones written back unopened (another user's,
// and this user's own), and written back after they were opened.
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

void Fail(const char* pszWhat)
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
CStoreImage ImageOf(CFTPTreeCtrl& store)
{
    CStoreImage image;
    image.strCurrent = ToStd(store.m_strCurFTPName);
    image.arrNames = StoreNames(store);
    for (const std::string& name : image.arrNames)
    {
        CFTPInfo* pInfo = FindStation(store, name);
        if (pInfo == nullptr)
            Fail("the name list holds a name the map does not find");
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
void CheckSame(CFTPTreeCtrl& saved, CFTPTreeCtrl& reloaded)
{
    if (!(ImageOf(saved) == ImageOf(reloaded)))
        Fail("the saved file does not load back as the store that saved it");
    for (const std::string& name : StoreNames(saved))
        if (!FindStation(saved, name)->HasSameValues(*FindStation(reloaded, name)))
            Fail("a record does not load back with the values it was saved with");
}

// The names read without the stations are those the load entered.
void CheckNameList(CFTPTreeCtrl& loaded)
{
    CStringArray arrNames;
    if (CStationFile::ReadStationNames(arrNames) != ERROR_SUCCESS)
        Fail("the names of a file that loads cannot be read");
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
        names.push_back(ToStd(arrNames[i]));
    if (names != StoreNames(loaded))
        Fail("the names read alone are not those the load entered");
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

    CFTPTreeCtrl first;
    // A load that read nothing it could trust refuses to save; nothing to compare then.
    if (!first.SerializeStations(TRUE))
        return 0;
    CheckNameList(first);
    if (!first.SerializeStations(FALSE))
        Fail("the save after a good load failed");

    // Every password is sealed now, none opened.
    {
        CFTPTreeCtrl second;
        if (!second.SerializeStations(TRUE) || !second.SerializeStations(FALSE))
            Fail("the file just saved does not load and save again");
    }
    CFTPTreeCtrl third;
    if (!third.SerializeStations(TRUE))
        Fail("the file saved again does not load");
    CheckNameList(third);
    CheckSame(first, third);

    // third's passwords are open now: unchanged, they must be written back as they were.
    if (!third.SerializeStations(FALSE))
        Fail("the save of a store with its passwords open failed");
    CFTPTreeCtrl fourth;
    if (!fourth.SerializeStations(TRUE))
        Fail("the file saved last does not load");
    CheckSame(third, fourth);
    return 0;
}
