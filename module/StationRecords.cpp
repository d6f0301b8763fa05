// The two exports for callers that need whole stations or many changes at once: every station
// from one load, and a batch of changes applied in one locked load and one save.
#include "Corvane.h"
#include "FieldCopy.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "StationFile.h"
#include "StationScan.h"

#include <mbstring.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

DWORD Length(const CString& str)
{
    return static_cast<DWORD>(str.GetLength());
}

// The name an outcome concerns, into the caller's buffer when it gave one.
void CopyResultName(FTPSTATIONCHANGE& change, const CString& strName)
{
    if (change.lpszResultName != nullptr && change.cchResultName > 0)
        CopyCutToBuffer(change.lpszResultName, change.cchResultName, strName);
}

LPCSTR OrEmpty(LPCSTR lpsz)
{
    return lpsz != nullptr ? lpsz : "";
}

// The key _mbsicmp compares a name by: names equal in any letter case have the same key.
// Into strKey, whose storage is kept for the next: an index of many names makes one.
void FillCaseKey(LPCSTR lpszName, std::string& strKey)
{
    const auto* p = reinterpret_cast<const unsigned char*>(lpszName);
    strKey.resize(_mbsicmpkey(nullptr, 0, p));
    _mbsicmpkey(reinterpret_cast<unsigned char*>(strKey.data()), strKey.size(), p);
}

std::string CaseKey(LPCSTR lpszName)
{
    std::string strKey;
    FillCaseKey(lpszName, strKey);
    return strKey;
}

// The store's names by their key in any letter case, so that a batch of many adds finds a
// taken name by one look-up instead of a walk over every name. More than one stored name can
// share a key (older files, renames in the manager): the first one stored is the one met.
// The names lie in one block of text, hashed by their key and told apart by _mbsicmp, which
// finds names equal exactly when their keys are: a hundred thousand names cost a few
// allocations and little more room than their text.
class CCaseIndex
{
public:
    // nAdding: how many names the batch may add, and nAddingBytes their text, so that the
    // table and the text are sized once.
    CCaseIndex(CFTPTreeCtrl& store, size_t nAdding, size_t nAddingBytes)
    {
        const size_t nNames = static_cast<size_t>(store.m_mapFTPInfo.GetCount());
        Grow(std::max<size_t>(64, (nNames + nAdding) * 2));
        POSITION pos = store.m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CObject* pObject = nullptr;
            store.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
            m_nTextBytes += static_cast<size_t>(strName.GetLength()) + 1;
        }
        m_strText.reserve(m_nTextBytes + nAddingBytes);
        m_arrEntries.reserve(nNames + nAdding);
        pos = store.m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CObject* pObject = nullptr;
            store.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
            Add(strName);
        }
    }

    // The stored name whose key is strKey (CaseKey of lpszName) into strFound; false when there
    // is none.
    bool FindKey(LPCSTR lpszName, const std::string& strKey, CString& strFound) const
    {
        const UINT nEntry = m_arrSlots[SlotOf(lpszName, Hash(strKey))];
        if (nEntry == 0)
            return false;
        const CEntry& entry = m_arrEntries[nEntry - 1];
        strFound = CString(NameOf(entry), static_cast<int>(entry.nLength));
        return true;
    }
    // The stored name equal to lpszName in any letter case; false when there is none.
    bool Find(LPCSTR lpszName, CString& strFound) const
    {
        return FindKey(lpszName, KeyOf(lpszName), strFound);
    }
    bool Has(LPCSTR lpszName) const
    {
        return m_arrSlots[SlotOf(lpszName, Hash(KeyOf(lpszName)))] != 0;
    }

    void AddKey(const std::string& strKey, const CString& strName)
    {
        AddHashed(Hash(strKey), strName);
    }
    void Add(const CString& strName) { AddHashed(Hash(KeyOf(strName)), strName); }

    void AddHashed(UINT nHash, const CString& strName)
    {
        const size_t nSlot = SlotOf(strName, nHash);
        if (m_arrSlots[nSlot] != 0)
        {
            m_bHasTwins = true;
            return;
        }
        const size_t nLength = static_cast<size_t>(strName.GetLength());
        if (m_strText.size() + nLength + 1 > UINT32_MAX || m_arrEntries.size() >= UINT32_MAX - 1)
            throw std::bad_alloc();
        m_arrEntries.push_back(
            CEntry{nHash, static_cast<uint32_t>(m_strText.size()), static_cast<uint32_t>(nLength)});
        m_strText.append(strName, nLength);
        m_strText += '\0';
        m_arrSlots[nSlot] = static_cast<UINT>(m_arrEntries.size());
        if (++m_nUsed * 2 > m_arrSlots.size())
            Grow(m_arrSlots.size() * 2);
    }

    // Forgets strName, and lets another stored name of the same key stand for it.
    void Remove(const CString& strName, CFTPTreeCtrl& store)
    {
        const std::string strKey = CaseKey(strName);
        const size_t nSlot = SlotOf(strName, Hash(strKey));
        const UINT nEntry = m_arrSlots[nSlot];
        if (nEntry == 0)
            return;
        const CEntry& entry = m_arrEntries[nEntry - 1];
        if (std::string_view(NameOf(entry), entry.nLength) !=
            std::string_view(strName, static_cast<size_t>(strName.GetLength())))
            return;
        EraseSlot(nSlot);
        // Rare: only a file that already holds two names of one key has another to find.
        if (m_bHasTwins)
        {
            POSITION pos = store.m_mapFTPInfo.GetStartPosition();
            while (pos != nullptr)
            {
                CString strOther;
                CObject* pObject = nullptr;
                store.m_mapFTPInfo.GetNextAssoc(pos, strOther, pObject);
                if (strOther != strName && CaseKey(strOther) == strKey)
                {
                    AddKey(strKey, strOther);
                    break;
                }
            }
        }
    }

    // "NAME (2)", "NAME (3)", ...: the first that no station holds in any letter case. The
    // number tried next is kept per name, so that many sites of one name cost one look-up each.
    CString FreeName(LPCSTR lpszName)
    {
        int& nNext = m_mapNextNumber.try_emplace(CaseKey(lpszName), 2).first->second;
        for (;; ++nNext)
        {
            CString strCandidate;
            strCandidate.Format("%s (%d)", lpszName, nNext);
            if (!Has(strCandidate))
            {
                ++nNext;
                return strCandidate;
            }
        }
    }

private:
    // A name at m_strText[nName], zero-terminated.
    struct CEntry
    {
        UINT nHash;
        uint32_t nName;
        uint32_t nLength;
    };

    static UINT Hash(const std::string& strKey)
    {
        // Keyed per process, as the store's own map is: names from a file cannot be chosen to
        // fall on one place.
        return detail::HashKeyBytes(strKey.data(), strKey.size());
    }
    const char* NameOf(const CEntry& entry) const { return m_strText.data() + entry.nName; }
    // CaseKey of the name, in storage the index keeps for the next.
    const std::string& KeyOf(LPCSTR lpszName) const
    {
        FillCaseKey(lpszName, m_strKey);
        return m_strKey;
    }
    UINT HashOfSlot(UINT nEntry) const { return m_arrEntries[nEntry - 1].nHash; }
    // The slot holding a name of lpszName's key, or the free one where it would go.
    size_t SlotOf(LPCSTR lpszName, UINT nHash) const
    {
        const size_t nMask = m_arrSlots.size() - 1;
        for (size_t i = nHash & nMask;; i = (i + 1) & nMask)
        {
            const UINT nEntry = m_arrSlots[i];
            if (nEntry == 0)
                return i;
            const CEntry& entry = m_arrEntries[nEntry - 1];
            if (entry.nHash == nHash &&
                _mbsicmp(reinterpret_cast<const unsigned char*>(NameOf(entry)),
                         reinterpret_cast<const unsigned char*>(lpszName)) == 0)
                return i;
        }
    }
    // Empties the slot and moves later ones of its run back, so that no look-up stops short.
    void EraseSlot(size_t nSlot)
    {
        const size_t nMask = m_arrSlots.size() - 1;
        m_arrSlots[nSlot] = 0;
        --m_nUsed;
        for (size_t i = (nSlot + 1) & nMask; m_arrSlots[i] != 0; i = (i + 1) & nMask)
        {
            const UINT nEntry = m_arrSlots[i];
            m_arrSlots[i] = 0;
            size_t j = HashOfSlot(nEntry) & nMask;
            while (m_arrSlots[j] != 0)
                j = (j + 1) & nMask;
            m_arrSlots[j] = nEntry;
        }
    }
    void Grow(size_t nAtLeast)
    {
        size_t nSlots = 64;
        while (nSlots < nAtLeast)
            nSlots *= 2;
        std::vector<UINT> arrOld = std::move(m_arrSlots);
        m_arrSlots.assign(nSlots, 0);
        for (const UINT nEntry : arrOld)
        {
            if (nEntry == 0)
                continue;
            size_t j = HashOfSlot(nEntry) & (nSlots - 1);
            while (m_arrSlots[j] != 0)
                j = (j + 1) & (nSlots - 1);
            m_arrSlots[j] = nEntry;
        }
    }

    // Removed names stay in the text and their entries in place: a batch removes at most
    // what it was given.
    std::string m_strText;
    size_t m_nTextBytes = 0;
    std::vector<CEntry> m_arrEntries;
    // Open addressing with linear probing: 1 + the entry's index, 0 for a free slot.
    std::vector<UINT> m_arrSlots;
    size_t m_nUsed = 0;
    mutable std::string m_strKey;
    std::unordered_map<std::string, int> m_mapNextNumber;
    bool m_bHasTwins = false;
};

void RemoveStation(CFTPTreeCtrl& store, const CString& strName)
{
    CObject* pObject = nullptr;
    if (store.m_mapFTPInfo.Lookup(strName, pObject))
    {
        delete pObject;
        store.m_mapFTPInfo.RemoveKey(strName);
    }
}

// An anonymous station keeps no account of its own, as the manager makes one.
void SetAnonymous(CFTPInfo& info, BOOL bAnonymous)
{
    info.m_bAnonymous = bAnonymous;
    if (bAnonymous)
    {
        info.m_strUserName.Empty();
        info.m_strPassword.Empty();
        info.DropStoredPassword();
    }
}

class CBatch
{
public:
    CBatch(CFTPTreeCtrl& store, const FTPSTATIONCHANGE* pChanges, DWORD nChanges)
        : m_store(store), m_index(store, nChanges, NameBytes(pChanges, nChanges))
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
        change.dwOutcome = FTPOUTCOME_DONE;
        change.dwError = ERROR_SUCCESS;
        if (change.lpszResultName != nullptr && change.cchResultName > 0)
            change.lpszResultName[0] = '\0';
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
    // The text of the names the changes may store, a free name's number included.
    static size_t NameBytes(const FTPSTATIONCHANGE* pChanges, DWORD nChanges)
    {
        size_t nBytes = 0;
        for (DWORD i = 0; i < nChanges; ++i)
        {
            const FTPSTATIONCHANGE& change = pChanges[i];
            if (change.dwAction == FTPCHANGE_ADD && change.lpszName != nullptr)
                nBytes += strlen(change.lpszName) + 16;
            else if (change.dwAction != FTPCHANGE_DELETE && change.lpszNewName != nullptr)
                nBytes += strlen(change.lpszNewName) + 1;
        }
        return nBytes;
    }

    static void Fail(FTPSTATIONCHANGE& change, DWORD dwError)
    {
        change.dwOutcome = FTPOUTCOME_FAILED;
        change.dwError = dwError;
    }

    void Add(FTPSTATIONCHANGE& change)
    {
        CString strName = change.lpszName;
        std::string strKey = CaseKey(strName);
        CString strTaken;
        if (m_index.FindKey(strName, strKey, strTaken))
        {
            switch (change.dwFlags)
            {
            case FTPTAKEN_RENAME:
                strName = m_index.FreeName(change.lpszName);
                strKey = CaseKey(strName);
                change.dwOutcome = FTPOUTCOME_RENAMED;
                CopyResultName(change, strName);
                break;
            case FTPTAKEN_REPLACE:
                change.dwOutcome = FTPOUTCOME_REPLACED;
                CopyResultName(change, strTaken);
                m_index.Remove(strTaken, m_store);
                RemoveStation(m_store, strTaken);
                // A file that holds names of one key may hold this very spelling too: the
                // map's key is exact, and the new record takes its place.
                RemoveStation(m_store, strName);
                break;
            default:
                change.dwOutcome = FTPOUTCOME_SKIPPED;
                change.dwError = ERROR_ALREADY_EXISTS;
                CopyResultName(change, strTaken);
                return;
            }
        }

        auto pInfo = std::make_unique<CFTPInfo>();
        pInfo->m_nPort = change.nPort;
        pInfo->m_strIP = OrEmpty(change.lpszIP);
        pInfo->m_strName = strName;
        pInfo->m_strUserName = OrEmpty(change.lpszUserName);
        pInfo->m_strPassword = OrEmpty(change.lpszPassword);
        pInfo->m_strMemo = OrEmpty(change.lpszMemo);
        SetAnonymous(*pInfo, change.bAnonymous);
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
        m_index.Remove(strName, m_store);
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
            m_index.Remove(strOldName, m_store);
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

        FTPSTATIONRECORD record = {};
        record.cbSize = sizeof record;
        record.lpszName = strName;
        record.cchName = Length(strName);
        record.lpszIP = pInfo->m_strIP;
        record.cchIP = Length(pInfo->m_strIP);
        record.nPort = pInfo->m_nPort;
        record.lpszUserName = pInfo->m_strUserName;
        record.cchUserName = Length(pInfo->m_strUserName);
        record.lpszMemo = pInfo->m_strMemo;
        record.cchMemo = Length(pInfo->m_strMemo);
        record.bAnonymous = pInfo->m_bAnonymous;
        record.lpszPassword = "";
        record.dwIndex = dwIndex;
        record.dwCount = dwCount;
        if (!pInfo->HasPassword())
            record.dwPasswordState = FTPPASSWORD_NONE;
        else if (!bPasswords)
            record.dwPasswordState = FTPPASSWORD_STORED;
        else if (!pInfo->OpenPassword())
            record.dwPasswordState = FTPPASSWORD_OTHER_KEY;
        else
        {
            record.dwPasswordState = FTPPASSWORD_OPENED;
            record.lpszPassword = pInfo->m_strPassword;
            record.cchPassword = Length(pInfo->m_strPassword);
        }
        if (!pfnRecord(&record, lParam))
            break;
    }
    return ERROR_SUCCESS;
}

// A text of the file, ended by a zero as the record hands it out.
LPCSTR Terminated(std::string& strBuffer, std::string_view text)
{
    strBuffer.assign(text.data(), text.size());
    return strBuffer.c_str();
}

// The same records straight from the bytes of a file in the plain form its saves write,
// without building the store: each station once, under its name up to the first zero as the
// store's map keys it, a later record of a name in the place of the first. False when the
// file is in no such form (damage, an older writer): then nothing was given.
bool RecordsFromBytes(const std::string& strBytes, bool bPasswords, FTPRECORDPROC pfnRecord,
                      LPARAM lParam)
{
    std::vector<CStationBytes> arrStations;
    if (!CStationScan(strBytes).Read(arrStations))
        return false;
    if (arrStations.size() >= UINT32_MAX / 4)
        return false;
    // Every record is read once before any is handed out: a file the plain reading cannot take
    // whole goes the long way, and nothing has been handed out twice.
    for (const CStationBytes& station : arrStations)
    {
        CStationScan::CRecord record;
        if (!CStationScan::ReadRecord(station.fields, record))
            return false;
    }
    const auto nameOf = [&](uint32_t i)
    {
        const std::string_view name = arrStations[i].name;
        return name.substr(0, strnlen(name.data(), name.size()));
    };
    // A name stored twice has the place of its first record and the values of its last, as
    // the load keeps it. arrShown: the first record of each name, in file order; arrLast: for
    // each record first of its name, the last of it. The table holds 1 + a first record's index,
    // 0 for a free slot.
    std::vector<uint32_t> arrShown;
    arrShown.reserve(arrStations.size());
    std::vector<uint32_t> arrLast(arrStations.size());
    std::vector<uint32_t> arrSlots(std::bit_ceil(std::max<size_t>(16, arrStations.size() * 2)));
    const size_t nMask = arrSlots.size() - 1;
    const CKeyedNameHash hash;
    for (uint32_t i = 0; i < arrStations.size(); ++i)
    {
        const std::string_view name = nameOf(i);
        size_t nSlot = hash(name) & nMask;
        while (arrSlots[nSlot] != 0 && nameOf(arrSlots[nSlot] - 1) != name)
            nSlot = (nSlot + 1) & nMask;
        if (arrSlots[nSlot] == 0)
        {
            arrSlots[nSlot] = i + 1;
            arrShown.push_back(i);
            arrLast[i] = i;
        }
        else
            arrLast[arrSlots[nSlot] - 1] = i;
    }
    std::vector<uint32_t>().swap(arrSlots);

    const PasswordSeal::CKeyHold hold;
    std::string strName, strIP, strUser, strMemo;
    CString strPassword;
    for (size_t i = 0; i < arrShown.size(); ++i)
    {
        const std::string_view name = nameOf(arrShown[i]);
        CStationScan::CRecord stored;
        CStationScan::ReadRecord(arrStations[arrLast[arrShown[i]]].fields, stored);
        FTPSTATIONRECORD record = {};
        record.cbSize = sizeof record;
        record.lpszName = Terminated(strName, name);
        record.cchName = static_cast<DWORD>(name.size());
        record.lpszIP = Terminated(strIP, stored.ip);
        record.cchIP = static_cast<DWORD>(stored.ip.size());
        record.nPort = stored.nPort;
        record.lpszUserName = Terminated(strUser, stored.user);
        record.cchUserName = static_cast<DWORD>(stored.user.size());
        record.lpszMemo = Terminated(strMemo, stored.memo);
        record.cchMemo = static_cast<DWORD>(stored.memo.size());
        record.bAnonymous = stored.bAnonymous;
        record.lpszPassword = "";
        record.dwIndex = static_cast<DWORD>(i);
        record.dwCount = static_cast<DWORD>(arrShown.size());
        PasswordSeal::Wipe(strPassword);
        if (stored.password.empty())
            record.dwPasswordState = FTPPASSWORD_NONE;
        else if (!bPasswords)
            record.dwPasswordState = FTPPASSWORD_STORED;
        else
        {
            // A sealed form starts with a zero byte; anything else is a clear password from
            // an older file, given as it is.
            bool bOpened = true;
            if (stored.password.front() == '\0')
            {
                CStoredPassword sealed;
                sealed.Assign(stored.password.data(), static_cast<int>(stored.password.size()));
                bOpened = PasswordSeal::Open(sealed, strPassword);
            }
            else
                strPassword.SetString(stored.password.data(),
                                      static_cast<int>(stored.password.size()));
            record.dwPasswordState = bOpened ? FTPPASSWORD_OPENED : FTPPASSWORD_OTHER_KEY;
            if (bOpened)
            {
                record.lpszPassword = strPassword;
                record.cchPassword = Length(strPassword);
            }
        }
        const BOOL bGoOn = pfnRecord(&record, lParam);
        PasswordSeal::Wipe(strPassword);
        if (!bGoOn)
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
            if ((!bDryRun && !file.Lock()) || !file.Load())
            {
                const DWORD dwError = file.GetLoadError();
                for (DWORD i = 0; i < nChanges; ++i)
                {
                    pChanges[i].dwOutcome = FTPOUTCOME_NOT_TRIED;
                    pChanges[i].dwError = dwError;
                }
                return dwError;
            }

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
            for (DWORD i = 0; i < nChanges; ++i)
            {
                if (pChanges[i].dwOutcome == FTPOUTCOME_DONE ||
                    pChanges[i].dwOutcome == FTPOUTCOME_RENAMED ||
                    pChanges[i].dwOutcome == FTPOUTCOME_REPLACED)
                {
                    pChanges[i].dwOutcome = FTPOUTCOME_FAILED;
                    pChanges[i].dwError = dwError;
                }
            }
            return dwError;
        });
}
