// The two exports for callers that need whole stations or many changes at once: every station
// from one load, and a batch of changes applied in one locked load and one save.
#include "Corvane.h"

#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <mbstring.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

namespace
{

DWORD Length(const CString& str)
{
    return static_cast<DWORD>(str.GetLength());
}

// Copies the text into the caller's buffer, cut on a character boundary when it does not fit.
void CopyResultName(FTPSTATIONCHANGE& change, const CString& strName)
{
    if (change.lpszResultName == nullptr || change.cchResultName == 0)
        return;
    const size_t nMax = change.cchResultName - 1;
    LPCSTR lpszText = strName;
    size_t nCopy = 0;
    for (LPCSTR p = lpszText; *p != '\0';)
    {
        LPCSTR pNext = CharNextA(p);
        if (pNext == p || static_cast<size_t>(pNext - lpszText) > nMax)
            break;
        nCopy = static_cast<size_t>(pNext - lpszText);
        p = pNext;
    }
    memcpy(change.lpszResultName, lpszText, nCopy);
    change.lpszResultName[nCopy] = '\0';
}

LPCSTR OrEmpty(LPCSTR lpsz)
{
    return lpsz != nullptr ? lpsz : "";
}

// The key _mbsicmp compares a name by: names equal in any letter case have the same key.
std::string CaseKey(LPCSTR lpszName)
{
    const auto* p = reinterpret_cast<const unsigned char*>(lpszName);
    std::string strKey(_mbsicmpkey(nullptr, 0, p), '\0');
    _mbsicmpkey(reinterpret_cast<unsigned char*>(strKey.data()), strKey.size(), p);
    return strKey;
}

// The store's names by their key in any letter case, so that a batch of many adds finds a
// taken name by one look-up instead of a walk over every name. More than one stored name can
// share a key (older files, renames in the manager): the first one stored is the one met.
class CCaseIndex
{
public:
    explicit CCaseIndex(CFTPTreeCtrl& store)
    {
        m_mapNames.reserve(static_cast<size_t>(store.m_mapFTPInfo.GetCount()) * 2);
        POSITION pos = store.m_mapFTPInfo.GetStartPosition();
        while (pos != nullptr)
        {
            CString strName;
            CObject* pObject = nullptr;
            store.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
            Add(strName);
        }
    }

    // The stored name whose key is strKey (CaseKey), or null.
    const CString* FindKey(const std::string& strKey) const
    {
        const auto it = m_mapNames.find(strKey);
        return it != m_mapNames.end() ? &it->second : nullptr;
    }
    // The stored name equal to lpszName in any letter case, or null.
    const CString* Find(LPCSTR lpszName) const { return FindKey(CaseKey(lpszName)); }

    void AddKey(std::string&& strKey, const CString& strName)
    {
        if (!m_mapNames.emplace(std::move(strKey), strName).second)
            m_bHasTwins = true;
    }
    void Add(const CString& strName) { AddKey(CaseKey(strName), strName); }

    // Forgets strName, and lets another stored name of the same key stand for it.
    void Remove(const CString& strName, CFTPTreeCtrl& store)
    {
        const std::string strKey = CaseKey(strName);
        const auto it = m_mapNames.find(strKey);
        if (it == m_mapNames.end() || it->second != strName)
            return;
        m_mapNames.erase(it);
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
                    m_mapNames.emplace(strKey, strOther);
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
            if (Find(strCandidate) == nullptr)
            {
                ++nNext;
                return strCandidate;
            }
        }
    }

private:
    std::unordered_map<std::string, CString> m_mapNames;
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
    explicit CBatch(CFTPTreeCtrl& store) : m_store(store), m_index(store) {}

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
    static void Fail(FTPSTATIONCHANGE& change, DWORD dwError)
    {
        change.dwOutcome = FTPOUTCOME_FAILED;
        change.dwError = dwError;
    }

    void Add(FTPSTATIONCHANGE& change)
    {
        CString strName = change.lpszName;
        std::string strKey = CaseKey(strName);
        if (const CString* pTaken = m_index.FindKey(strKey))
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
            {
                const CString strTaken = *pTaken;
                change.dwOutcome = FTPOUTCOME_REPLACED;
                CopyResultName(change, strTaken);
                m_index.Remove(strTaken, m_store);
                RemoveStation(m_store, strTaken);
                // A file that holds names of one key may hold this very spelling too: the
                // map's key is exact, and the new record takes its place.
                RemoveStation(m_store, strName);
                break;
            }
            default:
                change.dwOutcome = FTPOUTCOME_SKIPPED;
                change.dwError = ERROR_ALREADY_EXISTS;
                CopyResultName(change, *pTaken);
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
        m_index.AddKey(std::move(strKey), strName);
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
            const CString* pTaken = m_index.Find(strNewName);
            if ((pTaken != nullptr && *pTaken != strOldName) ||
                (strNewName != strOldName && m_store.FindStation(strNewName) != nullptr))
            {
                change.dwOutcome = FTPOUTCOME_SKIPPED;
                change.dwError = ERROR_ALREADY_EXISTS;
                CopyResultName(change, pTaken != nullptr ? *pTaken : strNewName);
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

extern "C" DWORD RetriveFTPStationRecords(DWORD dwFlags, FTPRECORDPROC pfnRecord, LPARAM lParam)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (pfnRecord == nullptr)
                return ERROR_INVALID_PARAMETER;
            CFTPTreeCtrl store;
            if (!store.SerializeStations(TRUE))
                return store.GetStationFile().GetLoadError();

            const bool bPasswords = (dwFlags & FTPRECORD_WITH_PASSWORDS) != 0;
            POSITION pos = store.m_mapFTPInfo.GetStartPosition();
            while (pos != nullptr)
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
        });
}

extern "C" DWORD ApplyFTPStationChanges(DWORD dwFlags, FTPSTATIONCHANGE* pChanges,
                                        DWORD nChanges)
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

            CBatch batch(store);
            for (DWORD i = 0; i < nChanges; ++i)
                batch.Apply(pChanges[i]);
            if (bDryRun || !batch.Changed())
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
