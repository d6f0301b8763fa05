// CFixedAlloc.
//
// Each thread keeps the free objects it has in a list of its own, so that giving one out or
// taking one back takes no lock; a thread only locks to fetch a new block or the objects that
// ended threads gave back. A thread's lists outlive no allocator: one that ends after an
// allocator it used was destroyed finds it gone from the list of live allocators and drops
// its list.
#include <afx.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ASAN 1
#endif
#endif

#ifdef CORVANE_ASAN
#include <sanitizer/asan_interface.h>
// A free object is out of bounds to the sanitizer, so a use after delete is still caught.
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace
{

// A free slot holds a pointer. An object's size is a multiple of its alignment, so slots of a
// multiple of the pointer's size in a block aligned for any type align every object as its
// type needs, and an object of 152 bytes takes 152, not 160.
constexpr size_t kAlign = alignof(void*);

size_t SlotSize(UINT nAllocSize)
{
    const size_t n = std::max<size_t>(nAllocSize, sizeof(void*));
    return (n + kAlign - 1) / kAlign * kAlign;
}

void* Next(void* pSlot)
{
    return *static_cast<void**>(pSlot);
}

void SetNext(void* pSlot, void* pNext)
{
    *static_cast<void**>(pSlot) = pNext;
}

// A thread's free list of one allocator, known by its address and its number (an address may
// be used again by a later allocator; a number never is).
struct CThreadEntry
{
    CFixedAlloc::CImpl* pAlloc;
    uint64_t nId;
    void* pFree;
};

// The numbers of the allocators alive; made once and never destroyed, so that threads ending
// while the process ends still find it.
struct CRegistry
{
    std::mutex m_lock;
    std::vector<uint64_t> m_arrLive;
};

CRegistry& Registry()
{
    static CRegistry* s_pRegistry = new CRegistry;
    return *s_pRegistry;
}

std::atomic<uint64_t> g_nNextId{1};

} // namespace

struct CFixedAlloc::CImpl
{
    size_t m_nSlot = 0;
    size_t m_nBlockSize = 0;
    uint64_t m_nId = 0;
    std::mutex m_lock;
    // Free objects given back by threads that ended, chained through their first bytes.
    void* m_pShared = nullptr;
    std::vector<void*> m_arrBlocks;

    // An object when the thread's own list is empty: what ended threads gave back, else a new
    // block; the rest goes to the thread's list (to the shared one for a thread without).
    __attribute__((noinline)) void* Refill(CThreadEntry* pEntry);

    // Everything a thread's list holds goes to the shared one.
    void GiveBack(void* pFirst);
};

namespace
{

// A thread's own lists, one for each allocator it used (a handful at most; beyond that the
// thread shares the locked list). Plain data, so that reaching them costs no check whether
// they were made yet; what gives them back when the thread ends is made with the first entry.
// Reached at a fixed offset from the thread pointer, without a call into the dynamic linker:
// the library is loaded with the program, or early enough for the room the loader keeps.
constexpr size_t kThreadEntries = 8;
[[gnu::tls_model("initial-exec")]] thread_local CThreadEntry t_arrEntries[kThreadEntries];

struct CThreadEnd
{
    CThreadEnd() = default;
    ~CThreadEnd()
    {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.m_lock);
        for (CThreadEntry& entry : t_arrEntries)
        {
            if (entry.pAlloc != nullptr &&
                std::find(registry.m_arrLive.begin(), registry.m_arrLive.end(), entry.nId) !=
                    registry.m_arrLive.end())
                entry.pAlloc->GiveBack(entry.pFree);
            entry = CThreadEntry();
        }
    }
    // Made, and so due to run when the thread ends.
    void Arm() { m_bArmed = true; }
    bool m_bArmed = false;
};
[[gnu::tls_model("initial-exec")]] thread_local CThreadEnd t_end;

// The entry of pAlloc, made on first use (over one of an allocator that is gone); null when
// every entry is taken.
__attribute__((noinline)) CThreadEntry* FindOtherEntry(CFixedAlloc::CImpl* pAlloc)
{
    for (CThreadEntry& entry : t_arrEntries)
        if (entry.pAlloc == pAlloc && entry.nId == pAlloc->m_nId)
            return &entry;
    for (CThreadEntry& entry : t_arrEntries)
        if (entry.pAlloc == nullptr || entry.pAlloc == pAlloc)
        {
            t_end.Arm();
            entry = CThreadEntry{pAlloc, pAlloc->m_nId, nullptr};
            return &entry;
        }
    return nullptr;
}

// Most threads use one allocator: its entry is the first.
inline CThreadEntry* FindEntry(CFixedAlloc::CImpl* pAlloc)
{
    CThreadEntry& first = t_arrEntries[0];
    return first.pAlloc == pAlloc && first.nId == pAlloc->m_nId ? &first : FindOtherEntry(pAlloc);
}

} // namespace

void* CFixedAlloc::CImpl::Refill(CThreadEntry* pEntry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    void* pChain = m_pShared;
    if (pChain != nullptr)
        m_pShared = nullptr;
    else
    {
        // Room first, so that the push after the block is made cannot fail; grown by
        // doubling, as a million records take tens of thousands of blocks.
        if (m_arrBlocks.size() == m_arrBlocks.capacity())
            m_arrBlocks.reserve(std::max<size_t>(16, m_arrBlocks.size() * 2));
        const size_t nBytes = m_nSlot * m_nBlockSize;
        char* pBlock = static_cast<char*>(::operator new(nBytes));
        m_arrBlocks.push_back(pBlock);
        // Chained so that the block is given out from its start, in address order.
        for (size_t i = m_nBlockSize; i-- > 0;)
        {
            void* pSlot = pBlock + i * m_nSlot;
            SetNext(pSlot, pChain);
            POISON(pSlot, m_nSlot);
            pChain = pSlot;
        }
    }
    UNPOISON(pChain, m_nSlot);
    void* pRest = Next(pChain);
    if (pEntry != nullptr)
        pEntry->pFree = pRest;
    else
        m_pShared = pRest;
    return pChain;
}

void CFixedAlloc::CImpl::GiveBack(void* pFirst)
{
    if (pFirst == nullptr)
        return;
    void* pLast = pFirst;
    for (;;)
    {
        UNPOISON(pLast, m_nSlot);
        void* pNext = Next(pLast);
        if (pNext == nullptr)
            break;
        POISON(pLast, m_nSlot);
        pLast = pNext;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    SetNext(pLast, m_pShared);
    POISON(pLast, m_nSlot);
    m_pShared = pFirst;
}

CFixedAlloc::CFixedAlloc(UINT nAllocSize, UINT nBlockSize)
    : m_nAllocSize(nAllocSize), m_pImpl(new CImpl)
{
    m_pImpl->m_nSlot = SlotSize(nAllocSize);
    m_pImpl->m_nBlockSize = std::max(nBlockSize, 1u);
    m_pImpl->m_nId = g_nNextId.fetch_add(1);
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.m_lock);
    registry.m_arrLive.push_back(m_pImpl->m_nId);
}

CFixedAlloc::~CFixedAlloc()
{
    {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.m_lock);
        registry.m_arrLive.erase(
            std::remove(registry.m_arrLive.begin(), registry.m_arrLive.end(), m_pImpl->m_nId),
            registry.m_arrLive.end());
    }
    for (CThreadEntry& entry : t_arrEntries)
        if (entry.pAlloc == m_pImpl)
            entry = CThreadEntry();
    for (void* pBlock : m_pImpl->m_arrBlocks)
    {
        UNPOISON(pBlock, m_pImpl->m_nSlot * m_pImpl->m_nBlockSize);
        ::operator delete(pBlock);
    }
    delete m_pImpl;
}

void* CFixedAlloc::Alloc()
{
    CThreadEntry* pEntry = FindEntry(m_pImpl);
    if (pEntry != nullptr && pEntry->pFree != nullptr)
    {
        void* p = pEntry->pFree;
        UNPOISON(p, m_pImpl->m_nSlot);
        pEntry->pFree = Next(p);
        return p;
    }
    return m_pImpl->Refill(pEntry);
}

void CFixedAlloc::Free(void* p)
{
    if (p == nullptr)
        return;
    const size_t nSlot = m_pImpl->m_nSlot;
    if (CThreadEntry* pEntry = FindEntry(m_pImpl))
    {
        SetNext(p, pEntry->pFree);
        POISON(p, nSlot);
        pEntry->pFree = p;
        return;
    }
    std::lock_guard<std::mutex> lock(m_pImpl->m_lock);
    SetNext(p, m_pImpl->m_pShared);
    POISON(p, nSlot);
    m_pImpl->m_pShared = p;
}
