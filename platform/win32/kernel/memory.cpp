// Local memory: fixed blocks from the C heap. The system hands such blocks to callers (clear
// text from CryptUnprotectData among them), so every block is known here: LocalFree refuses
// what it did not hand out instead of corrupting the heap, and wipes a block before it goes.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{

struct CLocalHeap
{
    std::mutex m_lock;
    std::unordered_map<void*, size_t> m_mapBlocks;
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
    try
    {
        std::lock_guard<std::mutex> lock(heap.m_lock);
        heap.m_mapBlocks.emplace(p, uBytes);
    }
    catch (...)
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
    {
        std::lock_guard<std::mutex> lock(heap.m_lock);
        auto it = heap.m_mapBlocks.find(hMem);
        if (it == heap.m_mapBlocks.end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        nBytes = it->second;
        heap.m_mapBlocks.erase(it);
    }
    explicit_bzero(hMem, nBytes);
    free(hMem);
    return nullptr;
}
