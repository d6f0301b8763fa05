// Local memory: fixed blocks from the C heap. The system hands such blocks to callers (clear
// text from CryptUnprotectData among them), so every block is known here: LocalFree refuses
// what it did not hand out instead of corrupting the heap, and wipes a block before it goes.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace
{

// The blocks handed out, by address: an open-addressed table, so that keeping track of a block
// costs no allocation of its own.
class CBlockTable
{
public:
    // False when memory for a larger table runs out.
    bool Insert(void* p, size_t nBytes)
    {
        if ((m_nCount + 1) * 2 > m_arrSlots.size() && !Grow())
            return false;
        size_t i = SlotOf(p);
        while (m_arrSlots[i].p != nullptr)
            i = Next(i);
        m_arrSlots[i] = Slot{p, nBytes};
        ++m_nCount;
        return true;
    }

    // Takes the block out of the table; false when it is not there.
    bool Remove(void* p, size_t& nBytes)
    {
        if (m_nCount == 0)
            return false;
        size_t i = SlotOf(p);
        for (; m_arrSlots[i].p != p; i = Next(i))
            if (m_arrSlots[i].p == nullptr)
                return false;
        nBytes = m_arrSlots[i].nBytes;
        // Later entries of the same run move back into the hole, so that no search stops
        // short of them.
        for (size_t j = Next(i);; j = Next(j))
        {
            if (m_arrSlots[j].p == nullptr)
                break;
            const size_t nHome = SlotOf(m_arrSlots[j].p);
            // Moves when its home is not in (i, j], cyclically.
            const bool bBetween = i <= j ? (i < nHome && nHome <= j) : (i < nHome || nHome <= j);
            if (!bBetween)
            {
                m_arrSlots[i] = m_arrSlots[j];
                i = j;
            }
        }
        m_arrSlots[i] = Slot{};
        --m_nCount;
        return true;
    }

private:
    struct Slot
    {
        void* p = nullptr;
        size_t nBytes = 0;
    };

    size_t SlotOf(const void* p) const
    {
        const uint64_t nHash =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(nHash >> 32) & (m_arrSlots.size() - 1);
    }
    size_t Next(size_t i) const { return (i + 1) & (m_arrSlots.size() - 1); }

    bool Grow()
    {
        std::vector<Slot> arrOld;
        try
        {
            arrOld.assign(m_arrSlots.empty() ? 64 : m_arrSlots.size() * 2, Slot{});
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        arrOld.swap(m_arrSlots);
        for (const Slot& slot : arrOld)
        {
            if (slot.p == nullptr)
                continue;
            size_t i = SlotOf(slot.p);
            while (m_arrSlots[i].p != nullptr)
                i = Next(i);
            m_arrSlots[i] = slot;
        }
        return true;
    }

    std::vector<Slot> m_arrSlots;
    size_t m_nCount = 0;
};

struct CLocalHeap
{
    std::mutex m_lock;
    CBlockTable m_blocks;
};

// Never destroyed: blocks may be freed while the process exits.
CLocalHeap& Heap()
{
    static CLocalHeap* pHeap = new CLocalHeap;
    return *pHeap;
}

} // namespace

extern "C" HLOCAL LocalAlloc(UINT uFlags, size_t uBytes)
{
    // Only fixed memory: a moveable block's handle is not a pointer, and nothing here needs one.
    if ((uFlags & ~static_cast<UINT>(LMEM_FIXED | LMEM_ZEROINIT)) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A block of no bytes is still a block of its own.
    void* p =
        (uFlags & LMEM_ZEROINIT) ? calloc(uBytes ? uBytes : 1, 1) : malloc(uBytes ? uBytes : 1);
    if (p == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CLocalHeap& heap = Heap();
    bool bKept = false;
    {
        std::lock_guard<std::mutex> lock(heap.m_lock);
        bKept = heap.m_blocks.Insert(p, uBytes);
    }
    if (!bKept)
    {
        free(p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return p;
}

extern "C" HLOCAL LocalFree(HLOCAL hMem)
{
    if (hMem == nullptr)
        return nullptr;
    CLocalHeap& heap = Heap();
    size_t nBytes = 0;
    bool bKnown = false;
    {
        std::lock_guard<std::mutex> lock(heap.m_lock);
        bKnown = heap.m_blocks.Remove(hMem, nBytes);
    }
    if (!bKnown)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    explicit_bzero(hMem, nBytes);
    free(hMem);
    return nullptr;
}
