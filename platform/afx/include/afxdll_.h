// Extension modules: a shared library that adds classes and resources to the host's framework.
// Included by afxwin.h (CDynLinkLibrary is a command target).
#pragma once

#include <afx.h>

// One per extension module, a global of the module that its start-up fills. The fields carry
// their documented names and, for the framework's own code, member-style names as well.
struct AFX_EXTENSION_MODULE
{
    union
    {
        BOOL bInitialized;
        BOOL m_bInitialized;
    };
    union
    {
        HMODULE hModule;
        HMODULE m_hModule;
    };
    union
    {
        HMODULE hResource;
        HMODULE m_hResource;
    };
    // The module's serializable classes, chained through CRuntimeClass::m_pNextClass.
    union
    {
        CRuntimeClass* pFirstSharedClass;
        CRuntimeClass* m_pFirstSharedClass;
    };
    void* pFirstSharedFactory;
};

// Called from the module's DllMain on process attach: records hModule as the module's instance
// and resource handle and takes the classes its static objects entered since its start-up hook
// ran. Calling it again for the same state changes nothing. FALSE when hModule is null.
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Called on process detach: destroys the module's CDynLinkLibrary objects (all of them with
// bAll), after which its classes and resources are no longer found.
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

namespace detail
{

// The two ends of an extension module's start-up hook (afxdllx.h). pAddressInModule is any
// address inside the module: classes entered while the hook is open belong to the module only
// when they live in that module too.
void AfxBeginExtensionModuleClasses(const void* pAddressInModule);
// Drops what the hook still holds when the module goes away without AfxInitExtensionModule.
void AfxEndExtensionModuleClasses(const void* pAddressInModule);

} // namespace detail

// Links a module's resources and classes into the application: while it exists, archives find
// the module's classes by name and AfxFindResourceHandle searches the module. Made with new by
// the module's DllMain; from then on it belongs to the framework, which destroys it in
// AfxTermExtensionModule.
class CDynLinkLibrary : public CCmdTarget
{
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    ~CDynLinkLibrary() override;

    HMODULE m_hModule;
    HMODULE m_hResource;
    // The module's classes (the descriptor's list).
    CRuntimeClass* m_pFirstSharedClass;
    BOOL m_bSystem;
    CDynLinkLibrary* m_pNextDLL;

private:
    AFX_EXTENSION_MODULE* m_pModule;
    friend void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll);
};
