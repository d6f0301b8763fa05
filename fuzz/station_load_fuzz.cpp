// The station file from anyone: the input is written as the station file and loaded. Whatever
// the load kept must survive a save and a second load unchanged: the current name, the names
// in their order and every member of every record. The passwords take each way through a
// save: clear ones from the file sealed, sealed ones written back unopened (another user's,
// and this user's own), and written back after they were opened.
#include "StoreImage.h"

#include <filesystem>

namespace
{

CTempHome* g_pHome = nullptr;

void Fail(const char* pszWhat)
{
    FailStore(pszWhat);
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
