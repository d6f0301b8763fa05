// CStringArray and CMapStringToOb.
#include <afx.h>
#include <doublingblocks.h>
#include <keytable.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sodium.h>

IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)

/////////////////////////////////////////////////////////////////////////////
// CStringArray

CStringArray::CStringArray() = default;

CStringArray::~CStringArray() = default;

void CStringArray::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy)
{
    ASSERT(nNewSize >= 0);
    m_arr.resize(static_cast<size_t>(nNewSize < 0 ? 0 : nNewSize));
}

const CString& CStringArray::GetAt(INT_PTR nIndex) const
{
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    return m_arr[static_cast<size_t>(nIndex)];
}

void CStringArray::SetAt(INT_PTR nIndex, LPCTSTR newElement)
{
    ElementAt(nIndex) = newElement;
}

void CStringArray::SetAt(INT_PTR nIndex, const CString& newElement)
{
    ElementAt(nIndex) = newElement;
}

CString& CStringArray::ElementAt(INT_PTR nIndex)
{
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    return m_arr[static_cast<size_t>(nIndex)];
}

void CStringArray::SetAtGrow(INT_PTR nIndex, const CString& newElement)
{
    ASSERT(nIndex >= 0);
    if (nIndex >= GetSize())
        SetSize(nIndex + 1);
    ElementAt(nIndex) = newElement;
}

INT_PTR CStringArray::Add(LPCTSTR newElement)
{
    m_arr.emplace_back(newElement);
    return GetUpperBound();
}

INT_PTR CStringArray::Add(const CString& newElement)
{
    m_arr.push_back(newElement);
    return GetUpperBound();
}

INT_PTR CStringArray::Append(const CStringArray& src)
{
    const INT_PTR nOldSize = GetSize();
    if (&src == this)
    {
        const std::vector<CString> copy(m_arr);
        m_arr.insert(m_arr.end(), copy.begin(), copy.end());
    }
    else
        m_arr.insert(m_arr.end(), src.m_arr.begin(), src.m_arr.end());
    return nOldSize;
}

void CStringArray::Copy(const CStringArray& src)
{
    if (&src != this)
        m_arr = src.m_arr;
}

void CStringArray::InsertAt(INT_PTR nIndex, const CString& newElement, INT_PTR nCount)
{
    ASSERT(nIndex >= 0 && nCount >= 0);
    if (nIndex < 0 || nCount <= 0)
        return;
    if (nIndex > GetSize())
        SetSize(nIndex);
    m_arr.insert(m_arr.begin() + nIndex, static_cast<size_t>(nCount), newElement);
}

void CStringArray::InsertAt(INT_PTR nStartIndex, const CStringArray* pNewArray)
{
    ASSERT(pNewArray != nullptr && nStartIndex >= 0);
    if (pNewArray == nullptr || nStartIndex < 0 || pNewArray->IsEmpty())
        return;
    const std::vector<CString> copy(pNewArray->m_arr);
    if (nStartIndex > GetSize())
        SetSize(nStartIndex);
    m_arr.insert(m_arr.begin() + nStartIndex, copy.begin(), copy.end());
}

void CStringArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    ASSERT(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= GetSize());
    if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize())
        return;
    const INT_PTR nEnd = std::min(nIndex + nCount, GetSize());
    m_arr.erase(m_arr.begin() + nIndex, m_arr.begin() + nEnd);
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD_PTR>(m_arr.size()));
        for (const CString& str : m_arr)
            ar << str;
    }
    else
    {
        const DWORD_PTR nCount = ar.ReadCount();
        std::vector<CString> arr;
        for (DWORD_PTR i = 0; i < nCount; ++i)
        {
            CString str;
            ar >> str;
            arr.push_back(std::move(str));
        }
        m_arr = std::move(arr);
    }
}

/////////////////////////////////////////////////////////////////////////////
// CMapStringToOb
//
// Chained hashing whose nodes are also linked in insertion order. Nodes come from blocks of
// m_nBlockSize and go back to a free list when removed, as the framework's maps do; unlike
// those, the table grows with the map, so look-ups stay O(1) at any size.

namespace
{

constexpr UINT kDefaultHashTableSize = 17;

// The map's entries: the first block holds 16.
using AssocBlocks = win32::detail::CDoublingBlocks<4>;

// Keyed with a secret drawn once per process: names from a file cannot be chosen to fall into
// one bucket, so a load stays linear whatever the file holds.
const unsigned char* HashKeyOfProcess()
{
    static const auto s_key = []
    {
        std::array<unsigned char, crypto_shorthash_siphash24_KEYBYTES> key{};
        if (sodium_init() < 0)
            std::abort();
        randombytes_buf(key.data(), key.size());
        return key;
    }();
    return s_key.data();
}

} // namespace

UINT detail::HashKeyBytes(const char* p, size_t n)
{
    unsigned char hash[crypto_shorthash_siphash24_BYTES];
    crypto_shorthash_siphash24(hash, reinterpret_cast<const unsigned char*>(p), n,
                               HashKeyOfProcess());
    UINT nHash;
    std::memcpy(&nHash, hash, sizeof nHash);
    return nHash;
}

namespace
{

// A null key is the empty key.
LPCTSTR KeyOf(LPCTSTR key)
{
    return key == nullptr ? "" : key;
}

// The bucket of a hash value among n: the value scaled into [0, n) by a multiplication, not a
// division (which costs more than the rest of a look-up). The keyed hash is uniform, so its
// high bits spread the keys as evenly as a remainder would.
size_t BucketOf(UINT nHash, size_t nBuckets)
{
    return static_cast<size_t>((static_cast<uint64_t>(nHash) * nBuckets) >> 32);
}

bool KeyEquals(const CString& str, LPCTSTR key, size_t nLength)
{
    return static_cast<size_t>(str.GetLength()) == nLength &&
           std::memcmp(static_cast<LPCTSTR>(str), key, nLength) == 0;
}

} // namespace

CMapStringToOb::CMapStringToOb(INT_PTR /*nBlockSize*/)
    : m_nHashTableSize(2 * kDefaultHashTableSize), m_nCount(0), m_nHead(0), m_nTail(0), m_nFree(0),
      m_nMade(0)
{
}

CMapStringToOb::~CMapStringToOb()
{
    RemoveAll();
}

UINT CMapStringToOb::HashKey(LPCTSTR key) const
{
    key = KeyOf(key);
    const UINT nHash = detail::HashKeyBytes(key, std::strlen(key));
    if (!m_arrSlots.empty())
        __builtin_prefetch(&m_arrSlots[HomeOf(nHash)]);
    return nHash;
}

void CMapStringToOb::InitHashTable(UINT hashSize, BOOL bAllocNow)
{
    ASSERT(m_nCount == 0 && hashSize > 0);
    if (m_nCount != 0 || hashSize == 0)
        return;
    m_nHashTableSize = hashSize > UINT_MAX / 2 ? UINT_MAX : hashSize * 2;
    m_arrSlots.clear();
    m_arrSlots.shrink_to_fit();
}

CMapStringToOb::CAssoc* CMapStringToOb::Assoc(UINT n) const
{
    const size_t nBlock = AssocBlocks::BlockOf(n - 1);
    return m_arrBlocks[nBlock] + (n - 1 - AssocBlocks::BlockStart(nBlock));
}

size_t CMapStringToOb::HomeOf(UINT nHash) const
{
    return BucketOf(nHash, m_arrSlots.size());
}

size_t CMapStringToOb::FindSlot(LPCTSTR key, size_t nLength, UINT nHash, bool& bFound) const
{
    // Linear probing: the table is at most half full, so a run of taken places is short and
    // ends at an empty one.
    const size_t nSlots = m_arrSlots.size();
    for (size_t i = HomeOf(nHash);; i = i + 1 == nSlots ? 0 : i + 1)
    {
        const CSlot& slot = m_arrSlots[i];
        if (slot.nAssoc == 0 ||
            (slot.nHash == nHash && KeyEquals(Assoc(slot.nAssoc)->key, key, nLength)))
        {
            bFound = slot.nAssoc != 0;
            return i;
        }
    }
}

void CMapStringToOb::Rehash(size_t nSlots)
{
    std::vector<CSlot> arrSlots(nSlots, CSlot{0, 0});
    for (const CSlot& slot : m_arrSlots)
    {
        if (slot.nAssoc == 0)
            continue;
        size_t i = BucketOf(slot.nHash, nSlots);
        while (arrSlots[i].nAssoc != 0)
            i = i + 1 == nSlots ? 0 : i + 1;
        arrSlots[i] = slot;
    }
    m_arrSlots.swap(arrSlots);
    m_nHashTableSize = static_cast<UINT>(nSlots);
}

CMapStringToOb::CAssoc* CMapStringToOb::NewAssoc(LPCTSTR key, size_t nLength, UINT nHash,
                                                 size_t nSlot)
{
    if (static_cast<size_t>(m_nCount + 1) * 2 > m_arrSlots.size())
    {
        // Doubled before it is more than half full, so that runs stay short.
        Rehash(std::max<size_t>(m_arrSlots.size() * 2, 2 * kDefaultHashTableSize));
        bool bFound = false;
        nSlot = FindSlot(key, nLength, nHash, bFound);
    }

    UINT n = m_nFree;
    if (n == 0)
    {
        if (m_nMade == UINT_MAX)
            throw std::bad_alloc();
        n = m_nMade + 1;
        const size_t nBlock = AssocBlocks::BlockOf(n - 1);
        if (nBlock == m_arrBlocks.size())
        {
            // Raw storage: an entry is made when it is handed out, so the untouched end of the
            // last block costs address space only.
            m_arrBlocks.reserve(nBlock + 1);
            m_arrBlocks.push_back(static_cast<CAssoc*>(
                ::operator new(AssocBlocks::BlockSize(nBlock) * sizeof(CAssoc))));
        }
        m_nMade = n;
    }
    CAssoc* pStorage = Assoc(n);
    if (n == m_nFree)
        m_nFree = pStorage->nNext;

    CAssoc* p = new (pStorage) CAssoc{m_nTail, 0, CString(key, static_cast<int>(nLength)), nullptr};
    m_arrSlots[nSlot] = CSlot{nHash, n};
    if (m_nTail != 0)
        Assoc(m_nTail)->nNext = n;
    else
        m_nHead = n;
    m_nTail = n;
    ++m_nCount;
    return p;
}

void CMapStringToOb::FreeAssoc(UINT n)
{
    CAssoc* pAssoc = Assoc(n);
    if (pAssoc->nPrev != 0)
        Assoc(pAssoc->nPrev)->nNext = pAssoc->nNext;
    else
        m_nHead = pAssoc->nNext;
    if (pAssoc->nNext != 0)
        Assoc(pAssoc->nNext)->nPrev = pAssoc->nPrev;
    else
        m_nTail = pAssoc->nPrev;
    pAssoc->~CAssoc();
    // Free entries are raw storage chained through their nNext.
    pAssoc->nNext = m_nFree;
    m_nFree = n;
    --m_nCount;
}

BOOL CMapStringToOb::Lookup(LPCTSTR key, CObject*& rValue) const
{
    if (m_arrSlots.empty())
        return FALSE;
    key = KeyOf(key);
    const size_t nLength = std::strlen(key);
    bool bFound = false;
    const size_t nSlot = FindSlot(key, nLength, detail::HashKeyBytes(key, nLength), bFound);
    if (!bFound)
        return FALSE;
    rValue = Assoc(m_arrSlots[nSlot].nAssoc)->value;
    return TRUE;
}

CObject*& CMapStringToOb::operator[](LPCTSTR key)
{
    key = KeyOf(key);
    const size_t nLength = std::strlen(key);
    const UINT nHash = detail::HashKeyBytes(key, nLength);
    if (m_arrSlots.empty())
        m_arrSlots.assign(std::max<UINT>(m_nHashTableSize, 2), CSlot{0, 0});
    bool bFound = false;
    const size_t nSlot = FindSlot(key, nLength, nHash, bFound);
    if (bFound)
        return Assoc(m_arrSlots[nSlot].nAssoc)->value;
    return NewAssoc(key, nLength, nHash, nSlot)->value;
}

void CMapStringToOb::SetAt(LPCTSTR key, CObject* newValue)
{
    (*this)[key] = newValue;
}

BOOL CMapStringToOb::RemoveKey(LPCTSTR key)
{
    if (m_arrSlots.empty())
        return FALSE;
    key = KeyOf(key);
    const size_t nLength = std::strlen(key);
    bool bFound = false;
    size_t nHole = FindSlot(key, nLength, detail::HashKeyBytes(key, nLength), bFound);
    if (!bFound)
        return FALSE;
    FreeAssoc(m_arrSlots[nHole].nAssoc);
    // The places after the one emptied, up to the next empty one, move back into it when
    // they must: every key then stays reachable from its home without a gap, and no marker of
    // removed entries is needed.
    const size_t nSlots = m_arrSlots.size();
    for (size_t i = nHole + 1 == nSlots ? 0 : nHole + 1; m_arrSlots[i].nAssoc != 0;
         i = i + 1 == nSlots ? 0 : i + 1)
    {
        if (!win32::detail::StaysAfterRemoval(nHole, HomeOf(m_arrSlots[i].nHash), i))
        {
            m_arrSlots[nHole] = m_arrSlots[i];
            nHole = i;
        }
    }
    m_arrSlots[nHole] = CSlot{0, 0};
    return TRUE;
}

void CMapStringToOb::RemoveAll()
{
    for (UINT n = m_nHead; n != 0;)
    {
        CAssoc* p = Assoc(n);
        n = p->nNext;
        p->~CAssoc();
    }
    for (CAssoc* pBlock : m_arrBlocks)
        ::operator delete(pBlock);
    m_arrBlocks.clear();
    m_arrSlots.clear();
    m_arrSlots.shrink_to_fit();
    m_nHashTableSize = 2 * kDefaultHashTableSize;
    m_nHead = m_nTail = m_nFree = m_nMade = 0;
    m_nCount = 0;
}

POSITION CMapStringToOb::GetStartPosition() const
{
    // A position is an entry's number.
    return reinterpret_cast<POSITION>(static_cast<uintptr_t>(m_nHead));
}

void CMapStringToOb::GetNextAssoc(POSITION& rNextPosition, CString& rKey, CObject*& rValue) const
{
    const uintptr_t n = reinterpret_cast<uintptr_t>(rNextPosition);
    ASSERT(n != 0 && n <= m_nMade);
    const CAssoc* p = Assoc(static_cast<UINT>(n));
    rKey = p->key;
    rValue = p->value;
    rNextPosition = reinterpret_cast<POSITION>(static_cast<uintptr_t>(p->nNext));
}

void CMapStringToOb::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
        // A few entries ahead, the archive is told which objects come: in a large map they
        // and their places in its table of stored objects are far apart in memory, and are
        // fetched while the entries before them are written.
        constexpr int kAhead = 8;
        UINT nAhead = m_nHead;
        for (int i = 0; i < kAhead && nAhead != 0; ++i, nAhead = Assoc(nAhead)->nNext)
            ar.PrepareToStore(Assoc(nAhead)->value);
        for (UINT n = m_nHead; n != 0;)
        {
            if (nAhead != 0)
            {
                const CAssoc* pAhead = Assoc(nAhead);
                ar.PrepareToStore(pAhead->value);
                nAhead = pAhead->nNext;
            }
            const CAssoc* p = Assoc(n);
            ar << p->key;
            ar << p->value;
            n = p->nNext;
        }
    }
    else
    {
        DWORD_PTR nCount = ar.ReadCount();
        while (nCount-- > 0)
        {
            CString key;
            CObject* pValue = nullptr;
            ar >> key;
            ar >> pValue;
            SetAt(key, pValue);
        }
    }
}
