// The two exports for callers that need whole stations or many changes at once: every station
// from one load, and a batch of changes applied in one locked load and one save.
#include "Corvane.h"
#include "AppendBatch.h"
#include "FieldCopy.h"
#include "StationBatch.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "StationFile.h"
#include "StationScan.h"

#include <mbstring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

class CBatch
{
public:
    CBatch(CFTPTreeCtrl& store, const FTPSTATIONCHANGE* pChanges, DWORD nChanges)
        : m_store(store), m_index(store, nChanges, BatchNameBytes(pChanges, nChanges))
    {
        // An empty store takes its table at the size the adds need, not by doubling.
        DWORD nAdds = 0;
        for (DWORD i = 0; i < nChanges; ++i)
            nAdds += pChanges[i].dwAction == FTPCHANGE_ADD ? 1 : 0;
        if (m_store.m_mapFTPInfo.IsEmpty() && nAdds > 0)
            m_store.m_mapFTPInfo.InitHashTable(nAdds | 1);
    }

    void Apply(FTPSTATIONCHANGE& change)
    {
        StartChange(change);
        if (change.lpszName == nullptr)
        {
            Fail(change, ERROR_INVALID_PARAMETER);
            return;
        }
        switch (change.dwAction)
        {
        case FTPCHANGE_ADD:
            Add(change);
            return;
        case FTPCHANGE_RENAME:
            Edit(change, FTPFIELD_NAME);
            return;
        case FTPCHANGE_DELETE:
            Delete(change);
            return;
        case FTPCHANGE_EDIT:
            Edit(change, change.dwFlags);
            return;
        default:
            Fail(change, ERROR_INVALID_PARAMETER);
        }
    }

    bool Changed() const { return m_bChanged; }

private:
    static void Fail(FTPSTATIONCHANGE& change, DWORD dwError) { FailChange(change, dwError); }

    void Add(FTPSTATIONCHANGE& change)
    {
        CString strName;
        std::string strKey;
        const auto remove = [&](const CString& strTaken, uint32_t)
        {
            RemoveStation(m_store, strTaken);
            // A file that holds names of one key may hold this very spelling too: the map's
            // key is exact, and the new record takes its place.
            RemoveStation(m_store, strName);
        };
        if (!DecideAdd(change, m_index, strName, strKey, remove))
            return;
        auto pInfo = std::make_unique<CFTPInfo>();
        FillAdded(*pInfo, strName, change);
        // Every name stored has its key in the index, so a name not found there is not stored.
        m_store.m_mapFTPInfo.SetAt(strName, pInfo.release());
        m_index.AddKey(strKey, strName);
        m_bChanged = true;
    }

    void Delete(FTPSTATIONCHANGE& change)
    {
        if (m_store.FindStation(change.lpszName) == nullptr)
        {
            Fail(change, ERROR_NOT_FOUND);
            return;
        }
        const CString strName = change.lpszName;
        m_index.Remove(strName);
        RemoveStation(m_store, strName);
        m_bChanged = true;
    }

    void Edit(FTPSTATIONCHANGE& change, DWORD dwFields)
    {
        CFTPInfo* pInfo = m_store.FindStation(change.lpszName);
        if (pInfo == nullptr)
        {
            Fail(change, ERROR_NOT_FOUND);
            return;
        }
        const CString strOldName = change.lpszName;
        CString strNewName = strOldName;
        if ((dwFields & FTPFIELD_NAME) != 0)
        {
            if (change.lpszNewName == nullptr)
            {
                Fail(change, ERROR_INVALID_PARAMETER);
                return;
            }
            strNewName = change.lpszNewName;
            // The station may take its own name in other letters, never another's.
            CString strTaken;
            const bool bTaken = m_index.Find(strNewName, strTaken);
            if ((bTaken && strTaken != strOldName) ||
                (strNewName != strOldName && m_store.FindStation(strNewName) != nullptr))
            {
                change.dwOutcome = FTPOUTCOME_SKIPPED;
                change.dwError = ERROR_ALREADY_EXISTS;
                CopyResultName(change, bTaken ? strTaken : strNewName);
                return;
            }
        }

        if ((dwFields & FTPFIELD_IP) != 0)
            pInfo->m_strIP = OrEmpty(change.lpszIP);
        if ((dwFields & FTPFIELD_PORT) != 0)
            pInfo->m_nPort = change.nPort;
        if ((dwFields & FTPFIELD_USERNAME) != 0)
            pInfo->m_strUserName = OrEmpty(change.lpszUserName);
        if ((dwFields & FTPFIELD_PASSWORD) != 0)
        {
            pInfo->DropStoredPassword();
            pInfo->m_strPassword = OrEmpty(change.lpszPassword);
        }
        if ((dwFields & FTPFIELD_MEMO) != 0)
            pInfo->m_strMemo = OrEmpty(change.lpszMemo);
        if ((dwFields & FTPFIELD_ANONYMOUS) != 0)
        {
            pInfo->m_bAnonymous = change.bAnonymous;
            // Turning anonymous on drops the account unless the same change gives one.
            if (change.bAnonymous && (dwFields & FTPFIELD_USERNAME) == 0)
                pInfo->m_strUserName.Empty();
            if (change.bAnonymous && (dwFields & FTPFIELD_PASSWORD) == 0)
            {
                pInfo->m_strPassword.Empty();
                pInfo->DropStoredPassword();
            }
        }
        if (strNewName != strOldName)
        {
            pInfo->m_strName = strNewName;
            m_store.m_mapFTPInfo.RemoveKey(strOldName);
            m_index.Remove(strOldName);
            m_store.m_mapFTPInfo.SetAt(strNewName, pInfo);
            m_index.Add(strNewName);
            if (m_store.m_strCurFTPName == strOldName)
                m_store.m_strCurFTPName = strNewName;
        }
        m_bChanged = true;
    }

    CFTPTreeCtrl& m_store;
    CCaseIndex m_index;
    bool m_bChanged = false;
};

// Runs an export's body; running out of memory fails the call, it never leaves the module.
template <typename Body> DWORD Guarded(Body body)
{
    DWORD dwError = ERROR_SUCCESS;
    try
    {
        dwError = body();
    }
    catch (const std::bad_alloc&)
    {
        dwError = ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        dwError = ERROR_NOT_ENOUGH_MEMORY;
    }
    SetLastError(dwError);
    return dwError;
}

} // namespace

namespace
{

// A station's record without its password, its index dwIndex of dwCount. Each text is given
// with its length and ends with a zero there, as the record hands it out.
FTPSTATIONRECORD RecordOf(std::string_view name, std::string_view ip, int nPort,
                          std::string_view user, std::string_view memo, BOOL bAnonymous,
                          DWORD dwIndex, DWORD dwCount)
{
    FTPSTATIONRECORD record = {};
    record.cbSize = sizeof record;
    record.lpszName = name.data();
    record.cchName = static_cast<DWORD>(name.size());
    record.lpszIP = ip.data();
    record.cchIP = static_cast<DWORD>(ip.size());
    record.nPort = nPort;
    record.lpszUserName = user.data();
    record.cchUserName = static_cast<DWORD>(user.size());
    record.lpszMemo = memo.data();
    record.cchMemo = static_cast<DWORD>(memo.size());
    record.bAnonymous = bAnonymous;
    record.lpszPassword = "";
    record.dwIndex = dwIndex;
    record.dwCount = dwCount;
    return record;
}

// One station of a loaded store handed to pfnRecord, its password opened when asked for.
BOOL GiveLoaded(const CString& strName, CFTPInfo& info, bool bPasswords, DWORD dwIndex,
                DWORD dwCount, FTPRECORDPROC pfnRecord, LPARAM lParam)
{
    FTPSTATIONRECORD record =
        RecordOf(ViewOf(strName), ViewOf(info.m_strIP), info.m_nPort, ViewOf(info.m_strUserName),
                 ViewOf(info.m_strMemo), info.m_bAnonymous, dwIndex, dwCount);
    if (!info.HasPassword())
        record.dwPasswordState = FTPPASSWORD_NONE;
    else if (!bPasswords)
        record.dwPasswordState = FTPPASSWORD_STORED;
    else if (!info.OpenPassword())
        record.dwPasswordState = FTPPASSWORD_OTHER_KEY;
    else
    {
        record.dwPasswordState = FTPPASSWORD_OPENED;
        record.lpszPassword = info.m_strPassword;
        record.cchPassword = Length(info.m_strPassword);
    }
    return pfnRecord(&record, lParam);
}

// Every station of the store loaded the long way, which reads any file a load reads.
DWORD RecordsFromStore(bool bPasswords, FTPRECORDPROC pfnRecord, LPARAM lParam)
{
    CFTPTreeCtrl store;
    if (!store.SerializeStations(TRUE))
        return store.GetStationFile().GetLoadError();

    const DWORD dwCount = static_cast<DWORD>(store.m_mapFTPInfo.GetCount());
    POSITION pos = store.m_mapFTPInfo.GetStartPosition();
    for (DWORD dwIndex = 0; pos != nullptr; ++dwIndex)
    {
        CString strName;
        CFTPInfo* pInfo = store.GetNextStation(pos, strName);
        if (!GiveLoaded(strName, *pInfo, bPasswords, dwIndex, dwCount, pfnRecord, lParam))
            break;
    }
    return ERROR_SUCCESS;
}

// A text of the file, ended by a zero as the record hands it out.
std::string_view Terminated(std::string& strBuffer, std::string_view text)
{
    strBuffer.assign(text.data(), text.size());
    return strBuffer;
}

// The texts of the record being handed out, kept from one station to the next.
struct CRecordTexts
{
    std::string strName, strIP, strUser, strMemo;
    CString strPassword;
};

// One station read from the file's bytes handed to pfnRecord as a loaded one would be.
BOOL GiveStored(std::string_view name, const CStationScan::CRecord& stored, bool bPasswords,
                DWORD dwIndex, DWORD dwCount, FTPRECORDPROC pfnRecord, LPARAM lParam,
                CRecordTexts& texts)
{
    FTPSTATIONRECORD record =
        RecordOf(Terminated(texts.strName, name), Terminated(texts.strIP, stored.ip), stored.nPort,
                 Terminated(texts.strUser, stored.user), Terminated(texts.strMemo, stored.memo),
                 stored.bAnonymous, dwIndex, dwCount);
    CString& strPassword = texts.strPassword;
    PasswordSeal::Wipe(strPassword);
    if (stored.password.empty())
        record.dwPasswordState = FTPPASSWORD_NONE;
    else if (!bPasswords)
        record.dwPasswordState = FTPPASSWORD_STORED;
    else
    {
        // A sealed form starts with a zero byte; anything else is a clear password from an
        // older file, given as it is.
        bool bOpened = true;
        if (stored.password.front() == '\0')
        {
            CStoredPassword sealed;
            sealed.Assign(stored.password.data(), static_cast<int>(stored.password.size()));
            bOpened = PasswordSeal::Open(sealed, strPassword);
        }
        else
            strPassword.SetString(stored.password.data(), static_cast<int>(stored.password.size()));
        record.dwPasswordState = bOpened ? FTPPASSWORD_OPENED : FTPPASSWORD_OTHER_KEY;
        if (bOpened)
        {
            record.lpszPassword = strPassword;
            record.cchPassword = Length(strPassword);
        }
    }
    const BOOL bGoOn = pfnRecord(&record, lParam);
    PasswordSeal::Wipe(strPassword);
    return bGoOn;
}

// The same records straight from the bytes of a file in the plain form its saves write,
// without building the store: each station once, under its name up to the first zero as the
// store's map keys it, a later record of a name in the place of the first. False when the
// file is in no such form (damage, an older writer): then nothing was given.
bool RecordsFromBytes(const std::string& strBytes, bool bPasswords, FTPRECORDPROC pfnRecord,
                      LPARAM lParam)
{
    // Places in the bytes, which a file this plain reading takes stays well within.
    if (strBytes.size() >= UINT32_MAX)
        return false;
    const std::string_view bytes = strBytes;
    CStationScan scan(bytes);
    std::string_view current;
    // A name stored twice has the place of its first record and the values of its last, as
    // the load keeps it: one entry a name, in file order, its fields those of its last record.
    struct CShown
    {
        uint32_t nName, nNameLength, nFields, nFieldsLength;
    };
    std::vector<CShown> arrShown;
    const auto offsetOf = [&](std::string_view part)
    { return static_cast<uint32_t>(part.data() - bytes.data()); };
    const auto nameOf = [&](uint32_t n)
    { return bytes.substr(arrShown[n].nName, arrShown[n].nNameLength); };
    std::optional<CFirstPlaces<decltype(nameOf)>> places;
    const bool bPlain = ReadPlainForm(
        scan, bytes.size(), current,
        [&](size_t nExpected)
        {
            arrShown.reserve(nExpected);
            places.emplace(nExpected, nameOf);
        },
        [&](const CStationBytes& station)
        {
            // Every record is read before any is handed out: a file the plain reading cannot
            // take whole goes the long way, and nothing has been handed out twice.
            CStationScan::CRecord record;
            if (!CStationScan::ReadRecord(station.fields, record))
                return false;
            const std::string_view name = StationKey(station.name);
            const CShown place = {offsetOf(name), static_cast<uint32_t>(name.size()),
                                  offsetOf(station.fields),
                                  static_cast<uint32_t>(station.fields.size())};
            const uint32_t nNew = static_cast<uint32_t>(arrShown.size());
            const uint32_t nFirst = places->Place(name, nNew);
            if (nFirst == nNew)
                arrShown.push_back(place);
            else
            {
                arrShown[nFirst].nFields = place.nFields;
                arrShown[nFirst].nFieldsLength = place.nFieldsLength;
            }
            return true;
        });
    if (!bPlain)
        return false;

    const PasswordSeal::CKeyHold hold;
    CRecordTexts texts;
    for (size_t i = 0; i < arrShown.size(); ++i)
    {
        CStationScan::CRecord stored;
        CStationScan::ReadRecord(bytes.substr(arrShown[i].nFields, arrShown[i].nFieldsLength),
                                 stored);
        if (!GiveStored(nameOf(static_cast<uint32_t>(i)), stored, bPasswords, static_cast<DWORD>(i),
                        static_cast<DWORD>(arrShown.size()), pfnRecord, lParam, texts))
            break;
    }
    return true;
}

} // namespace

extern "C" DWORD RetriveFTPStationRecords(DWORD dwFlags, FTPRECORDPROC pfnRecord, LPARAM lParam)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (pfnRecord == nullptr)
                return ERROR_INVALID_PARAMETER;
            const bool bPasswords = (dwFlags & FTPRECORD_WITH_PASSWORDS) != 0;
            // Most files are read straight from their bytes; any other goes the long way.
            std::string strBytes;
            const DWORD dwError = CStationFile::ReadStationBytes(strBytes);
            if (dwError != ERROR_SUCCESS)
                return dwError;
            if (strBytes.empty() || RecordsFromBytes(strBytes, bPasswords, pfnRecord, lParam))
                return ERROR_SUCCESS;
            return RecordsFromStore(bPasswords, pfnRecord, lParam);
        });
}

extern "C" DWORD ApplyFTPStationChanges(DWORD dwFlags, FTPSTATIONCHANGE* pChanges, DWORD nChanges)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (pChanges == nullptr && nChanges > 0)
                return ERROR_INVALID_PARAMETER;
            // A caller built for a smaller structure has no room for the outcome.
            for (DWORD i = 0; i < nChanges; ++i)
                if (pChanges[i].cbSize < sizeof(FTPSTATIONCHANGE))
                    return ERROR_INVALID_PARAMETER;
            const bool bDryRun = (dwFlags & FTPBATCH_DRY_RUN) != 0;
            // The lock is held from the load to the save: every decision is made against the
            // file as it is, and no other writer's change slips in between.
            CFTPTreeCtrl store;
            CStationFile& file = store.GetStationFile();
            const auto notTried = [&]
            {
                const DWORD dwError = file.GetLoadError();
                for (DWORD i = 0; i < nChanges; ++i)
                {
                    pChanges[i].dwOutcome = FTPOUTCOME_NOT_TRIED;
                    pChanges[i].dwError = dwError;
                }
                return dwError;
            };
            if (!bDryRun && !file.Lock())
                return notTried();
            // A batch of adds to a file in the plain form builds no store.
            DWORD dwAppended = ERROR_SUCCESS;
            if (ApplyAddsToBytes(file, bDryRun, pChanges, nChanges, dwAppended))
                return dwAppended;
            if (!file.Load())
                return notTried();

            bool bChanged = false;
            {
                // The index of names goes before the save, which needs the room.
                CBatch batch(store, pChanges, nChanges);
                for (DWORD i = 0; i < nChanges; ++i)
                    batch.Apply(pChanges[i]);
                bChanged = batch.Changed();
            }
            if (bDryRun || !bChanged)
                return ERROR_SUCCESS;
            if (file.Save())
                return ERROR_SUCCESS;

            // The file is as it was: nothing that was to be done is.
            const DWORD dwError = file.GetSaveError();
            FailUndone(pChanges, nChanges, dwError);
            return dwError;
        });
}

extern "C" DWORD FindFTPStationRecord(LPCSTR lpszName, DWORD dwFlags, FTPRECORDPROC pfnRecord,
                                      LPARAM lParam)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (lpszName == nullptr || pfnRecord == nullptr)
                return ERROR_INVALID_PARAMETER;
            const bool bPasswords = (dwFlags & FTPRECORD_WITH_PASSWORDS) != 0;
            // A file in the plain form is read a piece at a time for the one station.
            std::string strFields;
            BOOL bFound = FALSE;
            BOOL bPlain = FALSE;
            const DWORD dwError =
                CStationFile::FindStationFields(lpszName, strFields, bFound, bPlain);
            if (dwError != ERROR_SUCCESS)
                return dwError;
            if (bPlain)
            {
                CStationScan::CRecord stored;
                if (!bFound || !CStationScan::ReadRecord(strFields, stored))
                    return ERROR_NOT_FOUND;
                const PasswordSeal::CKeyHold hold;
                CRecordTexts texts;
                GiveStored(lpszName, stored, bPasswords, 0, 1, pfnRecord, lParam, texts);
                return ERROR_SUCCESS;
            }
            CFTPTreeCtrl store;
            if (!store.SerializeStations(TRUE))
                return store.GetStationFile().GetLoadError();
            CFTPInfo* pInfo = store.FindStation(lpszName);
            if (pInfo == nullptr)
                return ERROR_NOT_FOUND;
            GiveLoaded(lpszName, *pInfo, bPasswords, 0, 1, pfnRecord, lParam);
            return ERROR_SUCCESS;
        });
}
