// Local memory: fixed blocks from the C heap. The system hands such blocks to callers (clear
// text from CryptUnprotectData among them), so every block is known here: LocalFree refuses
// what it did not hand out instead of corrupting the heap, and wipes a block before it goes.
#include <windows.h>

#include <keytable.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

struct CLocalHeap
{
    std::mutex m_lock;
    // The blocks handed out, by address, with their sizes.
    win32::detail::CKeyTable<size_t> m_blocks;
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
        bKept = heap.m_blocks.Insert(reinterpret_cast<uintptr_t>(p), uBytes);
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
        bKnown = heap.m_blocks.Remove(reinterpret_cast<uintptr_t>(hMem), nBytes);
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
