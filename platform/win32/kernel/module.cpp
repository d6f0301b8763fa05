// LoadLibraryA and its companions over the dynamic loader. A module handle is a number out of
// our own table, never the loader's pointer, so a stale or made-up handle is refused instead of
// followed.
#include "module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Weak, so that an executable with a table of its own exports it (the linker exports what a
// shared library it links against refers to) and a program without one still runs.
extern "C" const RESOURCETABLE ModuleResourceTable __attribute__((weak));

namespace
{

// Handles are 64 KiB apart, as module bases are; the low bits stay free for resource handles.
constexpr unsigned kHandleShift = 16;
constexpr uint64_t kMainSerial = 1;

struct CModule
{
    void* m_hDl = nullptr;
    link_map* m_pLinkMap = nullptr;
    std::string m_strPath;
    long m_nLoadCount = 0;
    // Never unloaded: the main program, or a module that came in without LoadLibraryA.
    bool m_bPinned = false;
    PDLLMAIN m_pfnDllMain = nullptr;
    const RESOURCETABLE* m_pResources = nullptr;
};

struct CModuleTable
{
    // Nodes stay put while a DllMain loads or frees other modules.
    std::map<uint64_t, CModule> m_mapModules;
    std::map<void*, uint64_t> m_mapByLoader;
    uint64_t m_nNextSerial = kMainSerial + 1;
};

// Never destroyed: modules may still call in while the process exits.
CModuleTable& Table()
{
    static CModuleTable* pTable = new CModuleTable;
    return *pTable;
}

HMODULE ToHandle(uint64_t nSerial)
{
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(nSerial << kHandleShift));
}

bool FromHandle(HMODULE hModule, uint64_t* pnSerial)
{
    const uintptr_t nValue = reinterpret_cast<uintptr_t>(hModule);
    if (nValue == 0 || (nValue & ((uintptr_t{1} << kHandleShift) - 1)) != 0)
        return false;
    *pnSerial = nValue >> kHandleShift;
    return true;
}

// dlsym also searches the module's dependencies; an export of this module is one it defines.
void* OwnSymbol(void* hDl, const link_map* pLinkMap, const char* pszName)
{
    dlerror();
    void* pSymbol = dlsym(hDl, pszName);
    if (pSymbol == nullptr)
        return nullptr;
    Dl_info info;
    link_map* pOwner = nullptr;
    if (dladdr1(pSymbol, &info, reinterpret_cast<void**>(&pOwner), RTLD_DL_LINKMAP) == 0 ||
        pOwner != pLinkMap)
        return nullptr;
    return pSymbol;
}

std::string ExecutablePath()
{
    std::string strPath(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", strPath.data(), strPath.size());
    if (n <= 0)
        return std::string();
    strPath.resize(static_cast<size_t>(n));
    return strPath;
}

std::string AbsolutePath(const char* pszName)
{
    if (pszName == nullptr || *pszName == '\0')
        return std::string();
    if (*pszName == '/')
        return pszName;
    std::string strDir(PATH_MAX, '\0');
    if (getcwd(strDir.data(), strDir.size()) == nullptr)
        return pszName;
    strDir.resize(strlen(strDir.c_str()));
    return strDir + "/" + pszName;
}

CModule& MainModule(CModuleTable& table)
{
    auto it = table.m_mapModules.find(kMainSerial);
    if (it != table.m_mapModules.end())
        return it->second;
    CModule module;
    module.m_hDl = dlopen(nullptr, RTLD_NOW);
    dlinfo(module.m_hDl, RTLD_DI_LINKMAP, &module.m_pLinkMap);
    module.m_strPath = ExecutablePath();
    module.m_bPinned = true;
    const RESOURCETABLE* pTable = &ModuleResourceTable;
    Dl_info info;
    link_map* pOwner = nullptr;
    if (pTable != nullptr &&
        (dladdr1(pTable, &info, reinterpret_cast<void**>(&pOwner), RTLD_DL_LINKMAP) == 0 ||
         pOwner != module.m_pLinkMap))
        pTable = nullptr;
    if (pTable == nullptr)
        pTable = static_cast<const RESOURCETABLE*>(
            OwnSymbol(module.m_hDl, module.m_pLinkMap, RESOURCE_TABLE_SYMBOL));
    module.m_pResources = pTable;
    table.m_mapByLoader[module.m_hDl] = kMainSerial;
    return table.m_mapModules.emplace(kMainSerial, std::move(module)).first->second;
}

// The main program's search path (its own RUNPATH among it), where dlopen called from this
// library would not look, then the program's own directory, which Windows searches first.
std::vector<std::string> ProgramSearchDirs(void* hMain)
{
    std::vector<std::string> arrDirs;
    Dl_serinfo size;
    if (dlinfo(hMain, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo))
    {
        std::unique_ptr<Dl_serinfo, decltype(&free)> pInfo(
            static_cast<Dl_serinfo*>(malloc(size.dls_size)), &free);
        if (pInfo && dlinfo(hMain, RTLD_DI_SERINFOSIZE, pInfo.get()) == 0 &&
            dlinfo(hMain, RTLD_DI_SERINFO, pInfo.get()) == 0)
        {
            for (unsigned i = 0; i < pInfo->dls_cnt; ++i)
                arrDirs.emplace_back(pInfo->dls_serpath[i].dls_name);
        }
    }
    const std::string strExe = ExecutablePath();
    const size_t nSlash = strExe.rfind('/');
    if (nSlash != std::string::npos)
        arrDirs.push_back(strExe.substr(0, nSlash));
    return arrDirs;
}

// A name with a slash is a path; a bare name is searched the loader's way first, then along
// the main program's search path.
void* OpenLibrary(CModuleTable& table, const char* pszName, int nFlags)
{
    void* hDl = dlopen(pszName, nFlags);
    if (hDl != nullptr || strchr(pszName, '/') != nullptr)
        return hDl;
    for (const std::string& strDir : ProgramSearchDirs(MainModule(table).m_hDl))
    {
        hDl = dlopen((strDir + "/" + pszName).c_str(), nFlags);
        if (hDl != nullptr)
            return hDl;
    }
    dlerror();
    return nullptr;
}

uint64_t AddModule(CModuleTable& table, void* hDl, bool bPinned)
{
    CModule module;
    module.m_hDl = hDl;
    dlinfo(hDl, RTLD_DI_LINKMAP, &module.m_pLinkMap);
    module.m_strPath = AbsolutePath(module.m_pLinkMap ? module.m_pLinkMap->l_name : nullptr);
    module.m_bPinned = bPinned;
    module.m_nLoadCount = bPinned ? 0 : 1;
    module.m_pfnDllMain = reinterpret_cast<PDLLMAIN>(OwnSymbol(hDl, module.m_pLinkMap, "DllMain"));
    module.m_pResources =
        static_cast<const RESOURCETABLE*>(OwnSymbol(hDl, module.m_pLinkMap, RESOURCE_TABLE_SYMBOL));
    const uint64_t nSerial = table.m_nNextSerial++;
    table.m_mapModules.emplace(nSerial, std::move(module));
    table.m_mapByLoader[hDl] = nSerial;
    return nSerial;
}

void RemoveModule(CModuleTable& table, uint64_t nSerial)
{
    auto it = table.m_mapModules.find(nSerial);
    if (it == table.m_mapModules.end())
        return;
    void* hDl = it->second.m_hDl;
    table.m_mapByLoader.erase(hDl);
    table.m_mapModules.erase(it);
    dlclose(hDl);
}

CModule* LookUp(CModuleTable& table, HMODULE hModule, uint64_t* pnSerial)
{
    uint64_t nSerial = kMainSerial;
    if (hModule != nullptr && !FromHandle(hModule, &nSerial))
        return nullptr;
    if (nSerial == kMainSerial)
        MainModule(table);
    auto it = table.m_mapModules.find(nSerial);
    if (it == table.m_mapModules.end())
        return nullptr;
    if (pnSerial != nullptr)
        *pnSerial = nSerial;
    return &it->second;
}

} // namespace

namespace detail
{

std::recursive_mutex& ModuleLock()
{
    static std::recursive_mutex* pLock = new std::recursive_mutex;
    return *pLock;
}

bool FindModule(HMODULE hModule, uint64_t* pnSerial, const RESOURCETABLE** ppTable)
{
    CModule* pModule = LookUp(Table(), hModule, pnSerial);
    if (pModule == nullptr)
        return false;
    *ppTable = pModule->m_pResources;
    return true;
}

bool FindModuleBySerial(uint64_t nSerial, const RESOURCETABLE** ppTable)
{
    return FindModule(ToHandle(nSerial), nullptr, ppTable);
}

} // namespace detail

extern "C" HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    if (lpLibFileName == nullptr || *lpLibFileName == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    CModuleTable& table = Table();
    MainModule(table);
    void* hDl = OpenLibrary(table, lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (hDl == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }

    // A module already in the table keeps the one loader reference it holds.
    auto itKnown = table.m_mapByLoader.find(hDl);
    if (itKnown != table.m_mapByLoader.end())
    {
        const uint64_t nSerial = itKnown->second;
        dlclose(hDl);
        CModule& module = table.m_mapModules.at(nSerial);
        if (!module.m_bPinned)
            ++module.m_nLoadCount;
        return ToHandle(nSerial);
    }

    const uint64_t nSerial = AddModule(table, hDl, false);
    const HINSTANCE hInstance = ToHandle(nSerial);
    const PDLLMAIN pfnDllMain = table.m_mapModules.at(nSerial).m_pfnDllMain;
    if (pfnDllMain != nullptr && !pfnDllMain(hInstance, DLL_PROCESS_ATTACH, nullptr))
    {
        // As documented: a refused attach is followed at once by a detach and the unload.
        pfnDllMain(hInstance, DLL_PROCESS_DETACH, nullptr);
        RemoveModule(table, nSerial);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return hInstance;
}

extern "C" BOOL FreeLibrary(HMODULE hLibModule)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    CModuleTable& table = Table();
    uint64_t nSerial = 0;
    CModule* pModule = hLibModule ? LookUp(table, hLibModule, &nSerial) : nullptr;
    if (pModule == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (pModule->m_bPinned || --pModule->m_nLoadCount > 0)
        return TRUE;
    if (pModule->m_pfnDllMain != nullptr)
        pModule->m_pfnDllMain(hLibModule, DLL_PROCESS_DETACH, nullptr);
    RemoveModule(table, nSerial);
    return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    CModule* pModule = LookUp(Table(), hModule, nullptr);
    if (pModule == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Exports by ordinal do not exist here.
    if (lpProcName == nullptr || IS_INTRESOURCE(lpProcName))
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* pSymbol = OwnSymbol(pModule->m_hDl, pModule->m_pLinkMap, lpProcName);
    if (pSymbol == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(pSymbol);
}

extern "C" HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    CModuleTable& table = Table();
    if (lpModuleName == nullptr)
    {
        MainModule(table);
        return ToHandle(kMainSerial);
    }
    MainModule(table);
    void* hDl = *lpModuleName
                    ? OpenLibrary(table, lpModuleName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)
                    : nullptr;
    if (hDl == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto itKnown = table.m_mapByLoader.find(hDl);
    if (itKnown != table.m_mapByLoader.end())
    {
        dlclose(hDl);
        return ToHandle(itKnown->second);
    }
    // Loaded by the loader on its own (a dependency, say): known from now on, never unloaded.
    return ToHandle(AddModule(table, hDl, true));
}

extern "C" DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::lock_guard<std::recursive_mutex> lock(detail::ModuleLock());
    CModule* pModule = LookUp(Table(), hModule, nullptr);
    if (pModule == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (lpFilename == nullptr && nSize > 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& strPath = pModule->m_strPath;
    if (strPath.size() < nSize)
    {
        memcpy(lpFilename, strPath.c_str(), strPath.size() + 1);
        return static_cast<DWORD>(strPath.size());
    }
    // Too small: as many characters as fit with the terminating zero, the size, and the error.
    if (nSize > 0)
    {
        memcpy(lpFilename, strPath.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
