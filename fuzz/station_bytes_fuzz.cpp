// The station file's reader and the save in memory, without the file system: the input is read
// as a load reads the file (the store's archive over the bytes), saved to bytes, and those
// loaded again must give the same stations, names, fields and passwords' states, through the
// same ways a save takes a password as station_load_fuzz.cpp (which keeps what only the file
// system reaches: the lock, the kept damaged copy, the names read alone). Where the plain
// reading of the merge and the name list (StationScan.h) takes the input whole, the load must
// agree with it.
#include "StoreImage.h"

#include "PasswordSeal.h"
#include "StationScan.h"

#include <afx.h>

#include <map>
#include <new>

namespace
{

CTempHome* g_pHome = nullptr;
PasswordSeal::CKeyHold* g_pKeyHold = nullptr;

enum class ELoad
{
    Read,
    Damaged,
    // Anything else a load of a file fails with (no memory for what the bytes claim).
    Failed
};

// As the station file's load reads the bytes it holds in memory.
ELoad LoadBytes(CFTPTreeCtrl& store, const std::string& strBytes)
{
    // A zero-byte file holds nothing: not damage.
    if (strBytes.empty())
        return ELoad::Read;
    CMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(strBytes.data())),
                  static_cast<UINT>(strBytes.size()));
    try
    {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        store.Serialize(ar);
        ar.Close();
        return ELoad::Read;
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        return ELoad::Damaged;
    }
    catch (CException* e)
    {
        e->Delete();
        return ELoad::Failed;
    }
    catch (const std::bad_alloc&)
    {
        return ELoad::Failed;
    }
}

// As the save writes the file.
std::string SaveBytes(CFTPTreeCtrl& store)
{
    CMemFile file;
    try
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        store.Serialize(ar);
        ar.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        FailStore("the save of a store that loaded failed");
    }
    std::string strBytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    if (file.Read(strBytes.data(), static_cast<UINT>(strBytes.size())) != strBytes.size())
        FailStore("the saved bytes cannot be read back");
    return strBytes;
}

std::unique_ptr<CFTPTreeCtrl> Reload(const std::string& strBytes)
{
    auto pStore = std::make_unique<CFTPTreeCtrl>();
    if (LoadBytes(*pStore, strBytes) != ELoad::Read)
        FailStore("what a save wrote does not load whole");
    return pStore;
}

// Bytes in the plain form are what the load makes of them: the current name, and for each name
// the last record stored under it, every member but the password (which the load may have
// sealed or opened since). What a save wrote is always in the plain form.
void CheckPlainReading(CFTPTreeCtrl& store, ELoad load, const std::string& strBytes,
                       bool bSaved = false)
{
    std::vector<CStationBytes> arrStations;
    CStationScan scan(strBytes);
    if (!scan.Read(arrStations))
    {
        if (bSaved)
            FailStore("the plain reading refuses what a save wrote");
        return;
    }
    if (load != ELoad::Read)
        FailStore("bytes the plain reading takes whole do not load whole");
    std::string_view current;
    DWORD nCount = 0;
    CStationScan(strBytes).Header(current, nCount);
    if (ToStd(store.m_strCurFTPName) != current)
        FailStore("the current name differs from the plain reading's");
    // Keyed as the load's map keys a name: up to its first zero byte.
    std::map<std::string_view, const CStationBytes*> mapLast;
    for (const CStationBytes& station : arrStations)
        mapLast[StationKey(station.name)] = &station;
    if (mapLast.size() != static_cast<size_t>(store.m_mapFTPInfo.GetCount()))
        FailStore("the load holds another number of stations than the plain reading");
    for (const auto& [name, pStation] : mapLast)
    {
        CStationScan::CRecord record;
        const CFTPInfo* pInfo = FindStation(store, std::string(name));
        if (pInfo == nullptr || !CStationScan::ReadRecord(pStation->fields, record))
            FailStore("a station of the plain reading is not in the load");
        if (ToStd(pInfo->m_strName) != record.name || ToStd(pInfo->m_strIP) != record.ip ||
            pInfo->m_nPort != record.nPort || ToStd(pInfo->m_strUserName) != record.user ||
            ToStd(pInfo->m_strMemo) != record.memo || pInfo->m_bAnonymous != record.bAnonymous)
            FailStore("a record differs from the plain reading's");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The protection key is made once, in a home of the process's own, and looked up once: the
    // file system stays out of the inputs' way.
    g_pHome = new CTempHome;
    g_pKeyHold = new PasswordSeal::CKeyHold;
    atexit(
        []
        {
            delete g_pKeyHold;
            delete g_pHome;
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strInput(reinterpret_cast<const char*>(pData), nSize);

    CFTPTreeCtrl first;
    const ELoad load = LoadBytes(first, strInput);
    // A load that read nothing it could trust is never saved; a damaged one keeps what came
    // before the damage, and that is what the save writes.
    if (load == ELoad::Failed)
        return 0;
    CheckPlainReading(first, load, strInput);

    // Every password sealed now: clear ones from the input sealed, sealed ones written back
    // unopened (another user's, and this user's own).
    const std::string strSaved = SaveBytes(first);
    std::unique_ptr<CFTPTreeCtrl> pSecond = Reload(strSaved);
    CheckPlainReading(*pSecond, ELoad::Read, strSaved, true);
    std::unique_ptr<CFTPTreeCtrl> pThird = Reload(SaveBytes(*pSecond));
    CheckSame(first, *pThird);

    // pThird's passwords are open now: unchanged, they must be written back as they were.
    std::unique_ptr<CFTPTreeCtrl> pFourth = Reload(SaveBytes(*pThird));
    CheckSame(*pThird, *pFourth);
    return 0;
}
