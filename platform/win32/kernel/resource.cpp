// Resources out of the table a module exports. A resource handle names the module's serial and
// the entry's place, so it is checked against the loaded modules before it is used.
#include "module.h"

#include <cstring>

namespace
{

constexpr unsigned kHandleShift = 16;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kHandleShift) - 1;

// A type or a name: an integer id, or a string ("#258" stands for the id 258).
struct CResourceKey
{
    bool m_bInteger = false;
    WORD m_nId = 0;
    LPCSTR m_pszName = nullptr;
};

CResourceKey MakeKey(LPCSTR lpsz)
{
    CResourceKey key;
    if (IS_INTRESOURCE(lpsz))
    {
        key.m_bInteger = true;
        key.m_nId = LOWORD(lpsz);
        return key;
    }
    if (lpsz[0] == '#' && lpsz[1] != '\0')
    {
        unsigned long nId = 0;
        const char* p = lpsz + 1;
        while (*p >= '0' && *p <= '9' && nId <= 0xFFFF)
            nId = nId * 10 + static_cast<unsigned long>(*p++ - '0');
        if (*p == '\0' && nId <= 0xFFFF)
        {
            key.m_bInteger = true;
            key.m_nId = static_cast<WORD>(nId);
            return key;
        }
    }
    key.m_pszName = lpsz;
    return key;
}

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// String names compare without regard to case, as resource names do.
bool SameKey(const CResourceKey& a, const CResourceKey& b)
{
    if (a.m_bInteger || b.m_bInteger)
        return a.m_bInteger == b.m_bInteger && a.m_nId == b.m_nId;
    const char* p = a.m_pszName;
    const char* q = b.m_pszName;
    for (; *p != '\0' && FoldAscii(*p) == FoldAscii(*q); ++p, ++q)
    {
    }
    return FoldAscii(*p) == FoldAscii(*q);
}

HRSRC ToHandle(uint64_t nSerial, UINT nIndex)
{
    return reinterpret_cast<HRSRC>(static_cast<uintptr_t>(nSerial << kHandleShift) |
                                   static_cast<uintptr_t>(nIndex + 1));
}

// The entry a resource handle stands for, while its module is loaded; hModule, when given,
// must be that module.
const RESOURCEENTRY* EntryOf(HMODULE hModule, HRSRC hResInfo)
{
    const uintptr_t nValue = reinterpret_cast<uintptr_t>(hResInfo);
    const uintptr_t nIndex = nValue & kIndexMask;
    const uint64_t nSerial = nValue >> kHandleShift;
    const RESOURCETABLE* pTable = nullptr;
    if (nIndex == 0 || !detail::FindModuleBySerial(nSerial, &pTable) || pTable == nullptr ||
        nIndex > pTable->cEntries)
        return nullptr;
    if (hModule != nullptr)
    {
        uint64_t nModuleSerial = 0;
        const RESOURCETABLE* pModuleTable = nullptr;
        if (!detail::FindModule(hModule, &nModuleSerial, &pModuleTable) || nModuleSerial != nSerial)
            return nullptr;
    }
    return &pTable->pEntries[nIndex - 1];
}

} // namespace

extern "C" HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    uint64_t nSerial = 0;
    const RESOURCETABLE* pTable = nullptr;
    if (!detail::FindModule(hModule, &nSerial, &pTable))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (lpName == nullptr || lpType == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (pTable == nullptr || pTable->cEntries == 0 || pTable->pEntries == nullptr)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const CResourceKey name = MakeKey(lpName);
    const CResourceKey type = MakeKey(lpType);
    bool bTypeFound = false;
    // Entries past what a handle can name are out of reach.
    const UINT nEntries = pTable->cEntries < kIndexMask ? pTable->cEntries : kIndexMask;
    for (UINT i = 0; i < nEntries; ++i)
    {
        const RESOURCEENTRY& entry = pTable->pEntries[i];
        if (!SameKey(MakeKey(entry.lpType), type))
            continue;
        bTypeFound = true;
        if (SameKey(MakeKey(entry.lpName), name))
            return ToHandle(nSerial, i);
    }
    SetLastError(bTypeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

extern "C" HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    const RESOURCEENTRY* pEntry = EntryOf(hModule, hResInfo);
    if (pEntry == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (pEntry->pData == nullptr)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The data lies in the module's image; loading it is finding it.
    return const_cast<void*>(pEntry->pData);
}

extern "C" LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

extern "C" DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    const RESOURCEENTRY* pEntry = EntryOf(hModule, hResInfo);
    if (pEntry == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return pEntry->cbData;
}
