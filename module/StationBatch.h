// What the two ways of applying a batch share: the index of the names in any letter case, and
// the decision each add takes against it.
#pragma once

#include "Corvane.h"
#include "FieldCopy.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <mbstring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline DWORD Length(const CString& str)
{
    return static_cast<DWORD>(str.GetLength());
}

// The name an outcome concerns, into the caller's buffer when it gave one.
inline void CopyResultName(FTPSTATIONCHANGE& change, const CString& strName)
{
    if (change.lpszResultName != nullptr && change.cchResultName > 0)
        CopyCutToBuffer(change.lpszResultName, change.cchResultName, strName);
}

inline LPCSTR OrEmpty(LPCSTR lpsz)
{
    return lpsz != nullptr ? lpsz : "";
}

// The key _mbsicmp compares a name by: names equal in any letter case have the same key.
// Into strKey, whose storage is kept for the next: an index of many names makes one.
inline void FillCaseKey(LPCSTR lpszName, std::string& strKey)
{
    const auto* p = reinterpret_cast<const unsigned char*>(lpszName);
    strKey.resize(_mbsicmpkey(nullptr, 0, p));
    _mbsicmpkey(reinterpret_cast<unsigned char*>(strKey.data()), strKey.size(), p);
}

inline std::string CaseKey(LPCSTR lpszName)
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
    CCaseIndex(CFTPTreeCtrl& store, size_t nAdding, size_t nAddingBytes) : m_pStore(&store)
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

    // The names of a file read from its bytes, each with its place among them as its item.
    CCaseIndex(const std::vector<CString>& arrNames, size_t nAdding, size_t nAddingBytes)
    {
        Grow(std::max<size_t>(64, (arrNames.size() + nAdding) * 2));
        for (const CString& strName : arrNames)
            m_nTextBytes += static_cast<size_t>(strName.GetLength()) + 1;
        m_strText.reserve(m_nTextBytes + nAddingBytes);
        m_arrEntries.reserve(arrNames.size() + nAdding);
        for (size_t i = 0; i < arrNames.size(); ++i)
            Add(arrNames[i], static_cast<uint32_t>(i));
    }

    // Some stored names share a key: a file the manager or an older program wrote.
    bool HasTwins() const { return m_bHasTwins; }

    // The stored name whose key is strKey (CaseKey of lpszName) into strFound; false when there
    // is none.
    // The item it was added with into pnItem, when asked.
    bool FindKey(LPCSTR lpszName, const std::string& strKey, CString& strFound,
                 uint32_t* pnItem = nullptr) const
    {
        const UINT nEntry = m_arrSlots[SlotOf(lpszName, Hash(strKey))];
        if (nEntry == 0)
            return false;
        const CEntry& entry = m_arrEntries[nEntry - 1];
        strFound = CString(NameOf(entry), static_cast<int>(entry.nLength));
        if (pnItem != nullptr)
            *pnItem = entry.nItem;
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

    // nItem: what the caller finds the name's station by, given back by FindKey.
    void AddKey(const std::string& strKey, const CString& strName, uint32_t nItem = 0)
    {
        AddHashed(Hash(strKey), strName, nItem);
    }
    void Add(const CString& strName, uint32_t nItem = 0)
    {
        AddHashed(Hash(KeyOf(strName)), strName, nItem);
    }

    void AddHashed(UINT nHash, const CString& strName, uint32_t nItem)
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
        m_arrEntries.push_back(CEntry{nHash, static_cast<uint32_t>(m_strText.size()),
                                      static_cast<uint32_t>(nLength), nItem});
        m_strText.append(strName, nLength);
        m_strText += '\0';
        m_arrSlots[nSlot] = static_cast<UINT>(m_arrEntries.size());
        if (++m_nUsed * 2 > m_arrSlots.size())
            Grow(m_arrSlots.size() * 2);
    }

    // Forgets strName, and lets another stored name of the same key stand for it.
    void Remove(const CString& strName)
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
        if (m_bHasTwins && m_pStore != nullptr)
        {
            CFTPTreeCtrl& store = *m_pStore;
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
        uint32_t nItem;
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
    // The store whose names these are; none for names read from a file's bytes.
    CFTPTreeCtrl* m_pStore = nullptr;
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

inline void RemoveStation(CFTPTreeCtrl& store, const CString& strName)
{
    CObject* pObject = nullptr;
    if (store.m_mapFTPInfo.Lookup(strName, pObject))
    {
        delete pObject;
        store.m_mapFTPInfo.RemoveKey(strName);
    }
}

// An anonymous station keeps no account of its own, as the manager makes one.
inline void SetAnonymous(CFTPInfo& info, BOOL bAnonymous)
{
    info.m_bAnonymous = bAnonymous;
    if (bAnonymous)
    {
        info.m_strUserName.Empty();
        info.m_strPassword.Empty();
        info.DropStoredPassword();
    }
}

// The text of the names the changes may store, a free name's number included: what an index
// reserves for them.
inline size_t BatchNameBytes(const FTPSTATIONCHANGE* pChanges, DWORD nChanges)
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

// A change about to be applied: done unless it says otherwise, no name given back yet.
inline void StartChange(FTPSTATIONCHANGE& change)
{
    change.dwOutcome = FTPOUTCOME_DONE;
    change.dwError = ERROR_SUCCESS;
    if (change.lpszResultName != nullptr && change.cchResultName > 0)
        change.lpszResultName[0] = '\0';
}

inline void FailChange(FTPSTATIONCHANGE& change, DWORD dwError)
{
    change.dwOutcome = FTPOUTCOME_FAILED;
    change.dwError = dwError;
}

// After a save that failed: nothing that was to be done is.
inline void FailUndone(FTPSTATIONCHANGE* pChanges, DWORD nChanges, DWORD dwError)
{
    for (DWORD i = 0; i < nChanges; ++i)
    {
        if (pChanges[i].dwOutcome == FTPOUTCOME_DONE ||
            pChanges[i].dwOutcome == FTPOUTCOME_RENAMED ||
            pChanges[i].dwOutcome == FTPOUTCOME_REPLACED)
            FailChange(pChanges[i], dwError);
    }
}

// Decides an add against the names as they stand. True with the name the station is stored
// under in strName and its key in strKey; false when it is skipped (its outcome then set). A
// station it replaces leaves the index and is given to fnRemove with the item it was added with.
template <typename FnRemove>
bool DecideAdd(FTPSTATIONCHANGE& change, CCaseIndex& index, CString& strName, std::string& strKey,
               FnRemove fnRemove)
{
    strName = change.lpszName;
    strKey = CaseKey(strName);
    CString strTaken;
    uint32_t nTaken = 0;
    if (!index.FindKey(strName, strKey, strTaken, &nTaken))
        return true;
    switch (change.dwFlags)
    {
    case FTPTAKEN_RENAME:
        strName = index.FreeName(change.lpszName);
        strKey = CaseKey(strName);
        change.dwOutcome = FTPOUTCOME_RENAMED;
        CopyResultName(change, strName);
        return true;
    case FTPTAKEN_REPLACE:
        change.dwOutcome = FTPOUTCOME_REPLACED;
        CopyResultName(change, strTaken);
        index.Remove(strTaken);
        fnRemove(strTaken, nTaken);
        return true;
    default:
        change.dwOutcome = FTPOUTCOME_SKIPPED;
        change.dwError = ERROR_ALREADY_EXISTS;
        CopyResultName(change, strTaken);
        return false;
    }
}

// The fields of an added station from its change, as the manager makes one.
inline void FillAdded(CFTPInfo& info, const CString& strName, const FTPSTATIONCHANGE& change)
{
    info.m_nPort = change.nPort;
    info.m_strIP = OrEmpty(change.lpszIP);
    info.m_strName = strName;
    info.m_strUserName = OrEmpty(change.lpszUserName);
    info.m_strPassword = OrEmpty(change.lpszPassword);
    info.m_strMemo = OrEmpty(change.lpszMemo);
    SetAnonymous(info, change.bAnonymous);
}
