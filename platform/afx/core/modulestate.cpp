// The application's module state, its lists of classes and extension modules, and the
// extension-module start-up.
#include "afximpl.h"

#include <afxwin.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

// Classes entered while an extension module's start-up hook is open, not yet taken by its
// AfxInitExtensionModule.
struct CPendingModule
{
    const void* pModuleBase;
    CRuntimeClass* pFirstClass;
};

struct CFrameworkState
{
    // Modules may be loaded from any thread; the lists are guarded.
    std::recursive_mutex mutex;
    AFX_MODULE_STATE moduleState{};
    std::vector<CPendingModule> arrPending;
};

CFrameworkState& State()
{
    // Never destroyed: static objects of the main program and of modules use it while the
    // process ends.
    static CFrameworkState* s_pState = new CFrameworkState;
    return *s_pState;
}

// The shared object (or the main program) that holds the address.
const void* ModuleBaseOf(const void* pAddress)
{
    Dl_info info;
    if (pAddress == nullptr || dladdr(pAddress, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

bool Unlink(CRuntimeClass*& pFirst, CRuntimeClass* pClass)
{
    for (CRuntimeClass** pp = &pFirst; *pp != nullptr; pp = &(*pp)->m_pNextClass)
    {
        if (*pp == pClass)
        {
            *pp = pClass->m_pNextClass;
            pClass->m_pNextClass = nullptr;
            return true;
        }
    }
    return false;
}

bool Contains(const CRuntimeClass* pFirst, const CRuntimeClass* pClass)
{
    for (const CRuntimeClass* p = pFirst; p != nullptr; p = p->m_pNextClass)
        if (p == pClass)
            return true;
    return false;
}

CRuntimeClass* FindIn(CRuntimeClass* pFirst, const char* pszName, size_t nLength)
{
    for (CRuntimeClass* p = pFirst; p != nullptr; p = p->m_pNextClass)
        if (std::strlen(p->m_lpszClassName) == nLength &&
            std::memcmp(p->m_lpszClassName, pszName, nLength) == 0)
            return p;
    return nullptr;
}

// Appends, so that lists keep the order of start-up.
void Append(CRuntimeClass*& pFirst, CRuntimeClass* pClass)
{
    CRuntimeClass** pp = &pFirst;
    while (*pp != nullptr)
        pp = &(*pp)->m_pNextClass;
    pClass->m_pNextClass = nullptr;
    *pp = pClass;
}

} // namespace

AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
    return &State().moduleState;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState()
{
    return &State().moduleState;
}

// The system is never called while the lists are locked: a module being loaded enters its
// classes under the system's own locks.

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    CFrameworkState& fw = State();
    {
        std::lock_guard<std::recursive_mutex> lock(fw.mutex);
        if (fw.moduleState.m_hCurrentInstanceHandle != nullptr)
            return fw.moduleState.m_hCurrentInstanceHandle;
    }
    const HINSTANCE hMain = GetModuleHandleA(nullptr);
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    if (fw.moduleState.m_hCurrentInstanceHandle == nullptr)
        fw.moduleState.m_hCurrentInstanceHandle = hMain;
    return fw.moduleState.m_hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    CFrameworkState& fw = State();
    {
        std::lock_guard<std::recursive_mutex> lock(fw.mutex);
        if (fw.moduleState.m_hCurrentResourceHandle != nullptr)
            return fw.moduleState.m_hCurrentResourceHandle;
    }
    const HINSTANCE hMain = AfxGetInstanceHandle();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    if (fw.moduleState.m_hCurrentResourceHandle == nullptr)
        fw.moduleState.m_hCurrentResourceHandle = hMain;
    return fw.moduleState.m_hCurrentResourceHandle;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    State().moduleState.m_hCurrentResourceHandle = hInstResource;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType)
{
    // The order of the search: the current resource handle, each linked module, the main
    // program.
    const HINSTANCE hCurrent = AfxGetResourceHandle();
    std::vector<HINSTANCE> arrSearch{hCurrent};
    {
        CFrameworkState& fw = State();
        std::lock_guard<std::recursive_mutex> lock(fw.mutex);
        for (CDynLinkLibrary* pDLL = fw.moduleState.m_pFirstLibrary; pDLL != nullptr;
             pDLL = pDLL->m_pNextDLL)
            arrSearch.push_back(pDLL->m_hResource);
    }
    arrSearch.push_back(AfxGetInstanceHandle());
    for (const HINSTANCE h : arrSearch)
        if (h != nullptr && FindResourceA(h, lpszName, lpszType) != nullptr)
            return h;
    return hCurrent;
}

void AFXAPI AfxClassInit(CRuntimeClass* pNewClass)
{
    if (pNewClass == nullptr)
        return;
    // Looked up before locking: the loader's lock is taken inside, and a module being loaded
    // holds that one while it enters its classes.
    const void* pBase = ModuleBaseOf(pNewClass);
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    if (!fw.arrPending.empty())
    {
        for (CPendingModule& pending : fw.arrPending)
        {
            if (pending.pModuleBase == pBase)
            {
                if (!Contains(pending.pFirstClass, pNewClass))
                    Append(pending.pFirstClass, pNewClass);
                return;
            }
        }
    }
    if (!Contains(fw.moduleState.m_pFirstClass, pNewClass))
        Append(fw.moduleState.m_pFirstClass, pNewClass);
}

namespace detail
{

void AfxBeginExtensionModuleClasses(const void* pAddressInModule)
{
    const void* pBase = ModuleBaseOf(pAddressInModule);
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    for (const CPendingModule& pending : fw.arrPending)
        if (pending.pModuleBase == pBase)
            return;
    fw.arrPending.push_back(CPendingModule{pBase, nullptr});
}

void AfxEndExtensionModuleClasses(const void* pAddressInModule)
{
    const void* pBase = ModuleBaseOf(pAddressInModule);
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    std::erase_if(fw.arrPending,
                  [pBase](const CPendingModule& pending) { return pending.pModuleBase == pBase; });
}

CRuntimeClass* FindClassByName(const char* pszName, size_t nLength)
{
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    if (CRuntimeClass* pClass = FindIn(fw.moduleState.m_pFirstClass, pszName, nLength))
        return pClass;
    for (CDynLinkLibrary* pDLL = fw.moduleState.m_pFirstLibrary; pDLL != nullptr;
         pDLL = pDLL->m_pNextDLL)
        if (CRuntimeClass* pClass = FindIn(pDLL->m_pFirstSharedClass, pszName, nLength))
            return pClass;
    return nullptr;
}

void ForgetClass(CRuntimeClass* pClass)
{
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    if (Unlink(fw.moduleState.m_pFirstClass, pClass))
        return;
    for (CPendingModule& pending : fw.arrPending)
        if (Unlink(pending.pFirstClass, pClass))
            return;
}

} // namespace detail

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule)
{
    if (hModule == nullptr)
        return FALSE;
    // The descriptor lives in the module, so its address names the module's pending classes.
    const void* pBase = ModuleBaseOf(&state);
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    state.hModule = hModule;
    state.hResource = hModule;
    for (auto it = fw.arrPending.begin(); it != fw.arrPending.end(); ++it)
    {
        if (it->pModuleBase == pBase)
        {
            CRuntimeClass* pClasses = it->pFirstClass;
            fw.arrPending.erase(it);
            for (CRuntimeClass* pClass = pClasses; pClass != nullptr;)
            {
                CRuntimeClass* pNext = pClass->m_pNextClass;
                if (!Contains(state.pFirstSharedClass, pClass))
                    Append(state.pFirstSharedClass, pClass);
                pClass = pNext;
            }
            break;
        }
    }
    state.bInitialized = TRUE;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll)
{
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    for (CDynLinkLibrary* pDLL = fw.moduleState.m_pFirstLibrary; pDLL != nullptr;)
    {
        // The destructor unlinks the library, so take the next one first.
        CDynLinkLibrary* pNext = pDLL->m_pNextDLL;
        if (bAll || pDLL->m_pModule == &state)
            delete pDLL;
        pDLL = pNext;
    }
    // The classes live in the module's code, which goes away next.
    for (CRuntimeClass* pClass = state.pFirstSharedClass; pClass != nullptr;)
    {
        CRuntimeClass* pNext = pClass->m_pNextClass;
        pClass->m_pNextClass = nullptr;
        pClass = pNext;
    }
    state.pFirstSharedClass = nullptr;
    state.bInitialized = FALSE;
}

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource),
      m_pFirstSharedClass(state.pFirstSharedClass), m_bSystem(bSystem), m_pNextDLL(nullptr),
      m_pModule(&state)
{
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    m_pNextDLL = fw.moduleState.m_pFirstLibrary;
    fw.moduleState.m_pFirstLibrary = this;
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    CFrameworkState& fw = State();
    std::lock_guard<std::recursive_mutex> lock(fw.mutex);
    for (CDynLinkLibrary** pp = &fw.moduleState.m_pFirstLibrary; *pp != nullptr;
         pp = &(*pp)->m_pNextDLL)
    {
        if (*pp == this)
        {
            *pp = m_pNextDLL;
            break;
        }
    }
}
