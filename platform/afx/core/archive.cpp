// CArchive: the framework's persistent format, little-endian, through one buffer. Its tags,
// counts and string lengths are named in afxarch_.h.
#include "afximpl.h"

#include <afxarch_.h>
#include <keytable.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

using namespace AfxArchiveTag;

constexpr DWORD nMaxMapCount = 0x3FFFFFFE;

constexpr UINT kMinBufSize = 128;
// Long strings are read in pieces, so that a damaged length cannot make the archive allocate
// more than the data that is really there.
constexpr UINT kStringChunk = 1u << 20;

// Wide strings in an archive are UTF-16; the system's wide characters are code points.
std::vector<wchar_t> Utf16ToWide(const BYTE* p, size_t nUnits)
{
    std::vector<wchar_t> arr;
    arr.reserve(nUnits);
    for (size_t i = 0; i < nUnits; ++i)
    {
        const uint32_t nUnit = p[2 * i] | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
        if (nUnit >= 0xD800 && nUnit < 0xDC00 && i + 1 < nUnits)
        {
            const uint32_t nLow = p[2 * i + 2] | (static_cast<uint32_t>(p[2 * i + 3]) << 8);
            if (nLow >= 0xDC00 && nLow < 0xE000)
            {
                arr.push_back(
                    static_cast<wchar_t>(0x10000 + ((nUnit - 0xD800) << 10) + (nLow - 0xDC00)));
                ++i;
                continue;
            }
        }
        arr.push_back(static_cast<wchar_t>(nUnit));
    }
    return arr;
}

using CStoredMap = win32::detail::CKeyTable<DWORD>;

uintptr_t KeyOf(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

bool FindStored(const CStoredMap& map, const void* p, DWORD& nIndex)
{
    const DWORD* pIndex = map.Find(KeyOf(p));
    if (pIndex == nullptr)
        return false;
    nIndex = *pIndex;
    return true;
}

// Enters what FindStored did not find; running out of memory is reported as such.
void EnterStored(CStoredMap& map, const void* p, DWORD nIndex)
{
    if (!map.InsertNew(KeyOf(p), nIndex))
        AfxThrowMemoryException();
}

} // namespace

struct CArchive::CStoredTable : CStoredMap
{
};

void CArchive::CStoredTableDelete::operator()(CStoredTable* p) const
{
    delete p;
}

CArchive::CStoredTable& CArchive::Stored()
{
    if (m_pStored == nullptr)
        m_pStored.reset(new CStoredTable);
    return *m_pStored;
}

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nObjectSchema(static_cast<UINT>(-1)), m_nMode(nMode), m_pFile(pFile), m_pBuf(nullptr),
      m_nBufSize(static_cast<UINT>(std::max(nBufSize, static_cast<int>(kMinBufSize)))),
      m_nBufCur(0), m_nBufMax(0), m_nMapCount(1)
{
    ASSERT(pFile != nullptr);
    // A load from bytes in memory reads them where they lie: no buffer, no copy.
    if (IsLoading() && m_pFile != nullptr &&
        (m_pFile->GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect) != 0)
        m_bDirect = true;
    else if (lpBuf != nullptr && nBufSize >= static_cast<int>(kMinBufSize))
        m_pBuf = static_cast<BYTE*>(lpBuf);
    else
    {
        m_pOwnBuffer.reset(new BYTE[m_nBufSize]);
        m_pBuf = m_pOwnBuffer.get();
    }
    if (m_pFile != nullptr)
        m_strFileName = m_pFile->GetFilePath();
    if (IsLoading())
        m_arrLoaded.push_back(LoadEntry{nullptr, 0, LoadKind::null});
}

CArchive::~CArchive()
{
    if (m_pFile != nullptr && (m_nMode & bNoFlushOnDelete) == 0)
    {
        // A destructor cannot report: what Close throws here is dropped.
        try
        {
            Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
}

UINT CArchive::GetObjectSchema()
{
    // Read once: the schema belongs to the object whose Serialize asks first.
    const UINT nResult = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return nResult;
}

void CArchive::ThrowEndOfFile() const
{
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::FillBuffer(UINT nBytesNeeded)
{
    if (m_bDirect)
    {
        // The view starts at the first byte not yet used and grows over the file's next
        // bytes, which lie right after it.
        constexpr UINT kMaxView = 0x40000000;
        const UINT nLeft = m_nBufMax - m_nBufCur;
        if (m_pBuf != nullptr)
            m_pBuf += m_nBufCur;
        m_nBufCur = 0;
        m_nBufMax = nLeft;
        void* pStart = nullptr;
        void* pMax = nullptr;
        const UINT nMore =
            m_pFile->GetBufferPtr(CFile::bufferRead, kMaxView - nLeft, &pStart, &pMax);
        if (nMore == 0)
            return;
        if (nLeft > 0 && static_cast<BYTE*>(pStart) != m_pBuf + nLeft)
            AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
        if (nLeft == 0)
            m_pBuf = static_cast<BYTE*>(pStart);
        m_nBufMax = nLeft + nMore;
        return;
    }
    // Keep what is left, then read until the request is met or the file ends.
    const UINT nLeft = m_nBufMax - m_nBufCur;
    if (nLeft > 0 && m_nBufCur > 0)
        std::memmove(m_pBuf, m_pBuf + m_nBufCur, nLeft);
    m_nBufCur = 0;
    m_nBufMax = nLeft;
    while (m_nBufMax < nBytesNeeded)
    {
        const UINT nRead = m_pFile->Read(m_pBuf + m_nBufMax, m_nBufSize - m_nBufMax);
        if (nRead == 0)
            break;
        m_nBufMax += nRead;
    }
}

void CArchive::EnsureReadable(UINT nBytes)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    if (m_nBufMax - m_nBufCur < nBytes)
    {
        FillBuffer(nBytes);
        if (m_nBufMax - m_nBufCur < nBytes)
            ThrowEndOfFile();
    }
}

void CArchive::EnsureWritable(UINT nBytes)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    if (m_nBufSize - m_nBufCur < nBytes)
        WriteBuffer();
}

void CArchive::WriteBuffer()
{
    if (m_nBufCur > 0)
    {
        const UINT nBytes = m_nBufCur;
        // Emptied first: after a failed write the data is gone, not written twice.
        m_nBufCur = 0;
        m_pFile->Write(m_pBuf, nBytes);
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (nMax == 0)
        return 0;
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    BYTE* pOut = static_cast<BYTE*>(lpBuf);
    UINT nDone = std::min(nMax, m_nBufMax - m_nBufCur);
    std::memcpy(pOut, m_pBuf + m_nBufCur, nDone);
    m_nBufCur += nDone;
    // What the buffer cannot hold goes straight from the file; the rest through the buffer.
    while (nMax - nDone >= m_nBufSize)
    {
        const UINT nRead = m_pFile->Read(pOut + nDone, nMax - nDone);
        if (nRead == 0)
            return nDone;
        nDone += nRead;
    }
    if (nDone < nMax)
    {
        FillBuffer(nMax - nDone);
        const UINT nTake = std::min(nMax - nDone, m_nBufMax - m_nBufCur);
        std::memcpy(pOut + nDone, m_pBuf + m_nBufCur, nTake);
        m_nBufCur += nTake;
        nDone += nTake;
    }
    return nDone;
}

void CArchive::ReadBytesExactly(void* p, UINT n)
{
    if (Read(p, n) != n)
        ThrowEndOfFile();
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (nMax == 0)
        return;
    if (HasRoomToStore(nMax))
    {
        std::memcpy(m_pBuf + m_nBufCur, lpBuf, nMax);
        m_nBufCur += nMax;
        return;
    }
    EnsureWritable(0);
    const BYTE* pIn = static_cast<const BYTE*>(lpBuf);
    if (nMax >= m_nBufSize)
    {
        WriteBuffer();
        m_pFile->Write(pIn, nMax);
        return;
    }
    EnsureWritable(nMax);
    std::memcpy(m_pBuf + m_nBufCur, pIn, nMax);
    m_nBufCur += nMax;
}

void CArchive::Flush()
{
    if (m_pFile == nullptr)
        return;
    if (IsLoading())
    {
        const UINT nUnread = m_nBufMax - m_nBufCur;
        m_nBufCur = m_nBufMax = 0;
        if (nUnread > 0)
            m_pFile->Seek(-static_cast<LONGLONG>(nUnread), CFile::current);
    }
    else
        WriteBuffer();
}

void CArchive::Close()
{
    if (m_pFile == nullptr)
        return;
    // Detached even when the flush throws: the archive is done either way.
    struct CDetach
    {
        CArchive* pArchive;
        ~CDetach() { pArchive->m_pFile = nullptr; }
    } detach{this};
    Flush();
}

void CArchive::Abort()
{
    m_nBufCur = m_nBufMax = 0;
    m_pFile = nullptr;
}

DWORD_PTR CArchive::ReadCount()
{
    const WORD wCount = ReadLE<WORD>();
    if (wCount != wBigCount)
        return wCount;
    return ReadLE<DWORD>();
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    if (dwCount < wBigCount)
        WriteLE(static_cast<WORD>(dwCount));
    else
    {
        WriteLE(wBigCount);
        WriteLE(static_cast<DWORD>(dwCount));
    }
}

UINT CArchive::ReadStringLength(int& nCharSize)
{
    nCharSize = 1;
    const BYTE bLength = ReadLE<BYTE>();
    if (bLength < bWordLength)
        return bLength;
    WORD wLength = ReadLE<WORD>();
    if (wLength == wWideString)
    {
        // A wide string: its length follows in the same form, counted in characters.
        nCharSize = 2;
        const BYTE bWide = ReadLE<BYTE>();
        if (bWide < bWordLength)
            return bWide;
        wLength = ReadLE<WORD>();
    }
    if (wLength < wDWordLength)
        return wLength;
    return ReadLE<DWORD>();
}

void CArchive::WriteStringLength(DWORD_PTR nLength)
{
    if (nLength < bWordLength)
        WriteLE(static_cast<BYTE>(nLength));
    else if (nLength < wWideString)
    {
        WriteLE(bWordLength);
        WriteLE(static_cast<WORD>(nLength));
    }
    else
    {
        WriteLE(bWordLength);
        WriteLE(wDWordLength);
        WriteLE(static_cast<DWORD>(nLength));
    }
}

void CArchive::PutLongString(const char* p, UINT nLength)
{
    WriteStringLength(static_cast<DWORD_PTR>(nLength));
    Write(p, nLength);
}

void CArchive::ReadLongString(CString& string)
{
    int nCharSize = 1;
    const UINT nLength = ReadStringLength(nCharSize);
    ReadStringText(nLength, nCharSize, string);
}

int CArchive::ReadStringInto(char* pDest, UINT nRoom, CString& strOther)
{
    UINT nShort = 0;
    if (const char* p = TakeShortString(nRoom, nShort))
    {
        detail::MoveBytes(pDest, p, nShort);
        return static_cast<int>(nShort);
    }
    int nCharSize = 1;
    const UINT nLength = ReadStringLength(nCharSize);
    if (nCharSize == 1 && nLength <= nRoom && nLength <= static_cast<UINT>(INT_MAX))
    {
        ReadBytesExactly(pDest, nLength);
        return static_cast<int>(nLength);
    }
    ReadStringText(nLength, nCharSize, strOther);
    return -1;
}

void CArchive::ReadStringText(UINT nLength, int nCharSize, CString& string)
{
    // More than a string can hold: damage.
    if (nLength > static_cast<UINT>(INT_MAX))
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    if (nCharSize == 1)
    {
        // A longer string in the buffer whole: taken from there in one copy.
        if (HasBuffered(nLength))
        {
            string.SetString(reinterpret_cast<LPCSTR>(m_pBuf + m_nBufCur),
                             static_cast<int>(nLength));
            m_nBufCur += nLength;
            return;
        }
        // Straight into the string's own buffer; long ones piece by piece.
        CString str;
        for (UINT nDone = 0; nDone < nLength;)
        {
            const UINT nChunk = std::min(nLength - nDone, kStringChunk);
            char* p = str.GetBufferSetLength(static_cast<int>(nDone + nChunk));
            ReadBytesExactly(p + nDone, nChunk);
            nDone += nChunk;
        }
        string = std::move(str);
        return;
    }

    std::vector<BYTE> arrBytes;
    const uint64_t nBytes = static_cast<uint64_t>(nLength) * 2;
    for (uint64_t nDone = 0; nDone < nBytes;)
    {
        const UINT nChunk = static_cast<UINT>(std::min<uint64_t>(nBytes - nDone, kStringChunk));
        arrBytes.resize(static_cast<size_t>(nDone + nChunk));
        ReadBytesExactly(arrBytes.data() + nDone, nChunk);
        nDone += nChunk;
    }
    const std::vector<wchar_t> arrWide = Utf16ToWide(arrBytes.data(), nLength);
    if (arrWide.empty())
    {
        string.Empty();
        return;
    }
    const int nWide = static_cast<int>(arrWide.size());
    const int nNeeded =
        WideCharToMultiByte(CP_ACP, 0, arrWide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nNeeded <= 0)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    CString str;
    char* p = str.GetBufferSetLength(nNeeded);
    const int nDone =
        WideCharToMultiByte(CP_ACP, 0, arrWide.data(), nWide, p, nNeeded, nullptr, nullptr);
    str.ReleaseBuffer(std::max(nDone, 0));
    string = std::move(str);
}

/////////////////////////////////////////////////////////////////////////////
// Objects and classes

void CArchive::CheckMapCount() const
{
    if (m_nMapCount >= nMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
}

void CArchive::PrepareToStore(const CObject* pOb) const
{
    if (IsStoring() && pOb != nullptr)
    {
        if (m_pStored != nullptr)
            m_pStored->Prefetch(KeyOf(pOb));
        // The object's first lines, where a small object's members lie (a station's record
        // spans a few); fetching past its end does no harm.
        constexpr size_t kLine = 64;
        constexpr size_t kLines = 6;
        const char* p = reinterpret_cast<const char*>(pOb);
        for (size_t i = 0; i < kLines; ++i)
            __builtin_prefetch(p + i * kLine);
    }
}

// The tables of objects written and read grow on their own past any size: what is made
// ahead stays modest.
constexpr size_t kMaxReserved = size_t(1) << 22;

void CArchive::SetStoreParams(UINT nHashSize, UINT /*nBlockSize*/)
{
    if (IsStoring() && !Stored().Reserve(std::min<size_t>(nHashSize, kMaxReserved)))
        AfxThrowMemoryException();
}

void CArchive::SetLoadParams(UINT nGrowBy)
{
    if (IsLoading())
        m_arrLoaded.reserve(m_arrLoaded.size() + std::min<size_t>(nGrowBy, kMaxReserved));
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    ASSERT(pClassRef != nullptr);
    if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFF)
        // Only serializable classes have a place in an archive.
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    CheckStoring();

    // Records of one class follow one another: the class last written is found at once.
    DWORD nIndex = m_nLastClassIndex;
    if (pClassRef == m_pLastClass || FindStored(Stored(), pClassRef, nIndex))
    {
        m_pLastClass = pClassRef;
        m_nLastClassIndex = nIndex;
        if (nIndex < wBigObjectTag)
            WriteLE(static_cast<WORD>(wClassTag | nIndex));
        else
        {
            WriteLE(wBigObjectTag);
            WriteLE(static_cast<DWORD>(dwBigClassTag | nIndex));
        }
        return;
    }
    CheckMapCount();
    WriteLE(wNewClassTag);
    pClassRef->Store(*this);
    EnterStored(Stored(), pClassRef, m_nMapCount++);
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (pOb == nullptr)
    {
        WriteLE(wNullTag);
        return;
    }
    DWORD nIndex = 0;
    if (FindStored(Stored(), pOb, nIndex))
    {
        if (nIndex < wBigObjectTag)
            WriteLE(static_cast<WORD>(nIndex));
        else
        {
            WriteLE(wBigObjectTag);
            WriteLE(nIndex);
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    CheckMapCount();
    // Entered before its data, so that the object's own Serialize may refer back to it.
    EnterStored(Stored(), pOb, m_nMapCount++);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

void CArchive::MapObject(const CObject* pOb)
{
    CheckMapCount();
    if (IsStoring())
    {
        if (pOb != nullptr && Stored().Find(KeyOf(pOb)) == nullptr)
            EnterStored(Stored(), pOb, m_nMapCount++);
    }
    else
    {
        m_arrLoaded.push_back(LoadEntry{const_cast<CObject*>(pOb), 0, LoadKind::object});
        ++m_nMapCount;
    }
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema,
                                   DWORD* pObTag)
{
    const WORD wTag = ReadLE<WORD>();

    CRuntimeClass* pClassRef = nullptr;
    UINT nSchema = 0;
    if (wTag == wNewClassTag)
    {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFF ||
            pClassRef->m_pfnCreateObject == nullptr)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        if (pClassRef->m_wSchema != nSchema)
            AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        CheckMapCount();
        m_arrLoaded.push_back(LoadEntry{pClassRef, nSchema, LoadKind::cls});
        ++m_nMapCount;
    }
    else
    {
        const DWORD obTag = wTag == wBigObjectTag ? ReadLE<DWORD>()
                                                  : (static_cast<DWORD>(wTag & wClassTag) << 16) |
                                                        (wTag & ~wClassTag);
        if ((obTag & dwBigClassTag) == 0)
        {
            // An object reference (or null): ReadObject resolves it.
            if (pObTag == nullptr)
                AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
            *pObTag = obTag;
            return nullptr;
        }
        const DWORD nIndex = obTag & ~dwBigClassTag;
        if (nIndex == 0 || nIndex >= m_arrLoaded.size() ||
            m_arrLoaded[nIndex].kind != LoadKind::cls)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        pClassRef = static_cast<CRuntimeClass*>(m_arrLoaded[nIndex].p);
        nSchema = m_arrLoaded[nIndex].nSchema;
    }

    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    if (pSchema != nullptr)
        *pSchema = nSchema;
    return pClassRef;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);

    if (pClassRef == nullptr)
    {
        if (obTag >= m_arrLoaded.size())
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        const LoadEntry& entry = m_arrLoaded[obTag];
        if (entry.kind == LoadKind::null)
            return nullptr;
        if (entry.kind != LoadKind::object)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        CObject* pOb = static_cast<CObject*>(entry.p);
        if (pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        return pOb;
    }

    CheckMapCount();
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr)
        AfxThrowMemoryException();
    const size_t nEntry = m_arrLoaded.size();
    try
    {
        // Entered before its data, so that references back to it inside its data resolve.
        m_arrLoaded.push_back(LoadEntry{pOb, nSchema, LoadKind::object});
        ++m_nMapCount;
        m_nObjectSchema = nSchema;
        pOb->Serialize(*this);
        m_nObjectSchema = static_cast<UINT>(-1);
    }
    catch (...)
    {
        // The half-read object is destroyed, and with it maybe what it read: a later
        // reference to any of them is damage.
        for (size_t i = nEntry; i < m_arrLoaded.size(); ++i)
            if (m_arrLoaded[i].kind == LoadKind::object)
                m_arrLoaded[i] = LoadEntry{nullptr, 0, LoadKind::dead};
        m_nObjectSchema = static_cast<UINT>(-1);
        delete pOb;
        throw;
    }
    return pOb;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}
