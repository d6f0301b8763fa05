#include "FTPTreeCtrl.h"

#include "FTPInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

CFTPTreeCtrl::CFTPTreeCtrl() : m_mapFTPInfo(10), m_bModified(FALSE), m_file(*this) {}

CFTPTreeCtrl::~CFTPTreeCtrl()
{
    POSITION pos = m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pInfo = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pInfo);
        delete pInfo;
    }
    m_mapFTPInfo.RemoveAll();
}

// The bytes this reads and writes are laid out in station/StationScan.h.
void CFTPTreeCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strCurFTPName;
        m_mapFTPInfo.Serialize(ar);
        return;
    }

    ar >> m_strCurFTPName;
    const DWORD_PTR nCount = ar.ReadCount();
    // Every record must be an object of its own: a null reference, or a reference back to a
    // record already read, is damage (two keys owning one record would destroy it twice).
    // A record that a later one of the same name replaced stays alive until the load ends: the
    // archive still knows it by its index, and a reference to it must find it to refuse it.
    std::vector<std::unique_ptr<CFTPInfo>> arrReplaced;
    // The table sized once for what the file says it holds, within what its bytes can hold: a
    // count is only a claim until the stations are read. A station takes at least 16 bytes.
    constexpr DWORD_PTR kMaxPresized = DWORD_PTR(1) << 20;
    constexpr ULONGLONG kMinStationBytes = 16;
    if (m_mapFTPInfo.IsEmpty() && nCount > 0)
    {
        const ULONGLONG nLoading = m_file.GetLoadingLength();
        const ULONGLONG nBytes = nLoading != 0 ? nLoading : ar.GetFile()->GetLength();
        const ULONGLONG nRoom = nBytes / kMinStationBytes;
        const DWORD_PTR nExpected =
            std::min({nCount, kMaxPresized,
                      static_cast<DWORD_PTR>(std::min<ULONGLONG>(nRoom, kMaxPresized))});
        if (nExpected > 0)
        {
            m_mapFTPInfo.InitHashTable(static_cast<UINT>(nExpected) | 1);
            // Each record and its class once.
            ar.SetLoadParams(static_cast<UINT>(nExpected) + 1);
        }
    }
    CString strName;
    for (DWORD_PTR i = 0; i < nCount; ++i)
    {
        ar >> strName;
        // The name's place in the table comes from memory while the record is read.
        m_mapFTPInfo.HashKey(strName);
        // The archive gives only objects of the class asked for.
        CFTPInfo* pInfo = static_cast<CFTPInfo*>(ar.ReadObject(RUNTIME_CLASS(CFTPInfo)));
        if (pInfo == nullptr || pInfo->m_bClaimed)
            AfxThrowArchiveException(CArchiveException::badIndex);
        pInfo->m_bClaimed = TRUE;
        // One look-up finds the name's place, whether a record holds it already or not.
        CObject*& pSlot = m_mapFTPInfo[strName];
        if (pSlot != nullptr)
        {
            arrReplaced.reserve(arrReplaced.size() + 1);
            arrReplaced.emplace_back(static_cast<CFTPInfo*>(pSlot));
        }
        pSlot = pInfo;
    }
}

BOOL CFTPTreeCtrl::SerializeStations(BOOL bLoad)
{
    return bLoad ? m_file.Load() : m_file.Save();
}

void CFTPTreeCtrl::GetStationNames(CStringArray& arrNames)
{
    arrNames.SetSize(0);
    const INT_PTR nCount = m_mapFTPInfo.GetCount();
    if (nCount <= 0)
        return;
    arrNames.SetSize(nCount);
    POSITION pos = m_mapFTPInfo.GetStartPosition();
    for (INT_PTR k = 0; pos != nullptr && k < nCount; ++k)
    {
        CString strName;
        CObject* pInfo = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pInfo);
        arrNames.SetAt(k, strName);
    }
}

void CFTPTreeCtrl::SetModified(BOOL bModified)
{
    m_bModified = bModified;
}
