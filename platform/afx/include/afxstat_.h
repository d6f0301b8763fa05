// The module state: what the framework knows of the application as a whole. The host and every
// extension module share one (the framework is one shared library), as they share the real
// framework's DLL.
#pragma once

#include <afx.h>

class CDynLinkLibrary;

struct AFX_MODULE_STATE
{
    // The main program's instance; the handle resources are looked up in first.
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    // Serializable classes of the library itself and of the main program, chained through
    // CRuntimeClass::m_pNextClass.
    CRuntimeClass* m_pFirstClass;
    // The linked extension modules, most recently linked first, chained through
    // CDynLinkLibrary::m_pNextDLL.
    CDynLinkLibrary* m_pFirstLibrary;
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

// Both default to the main program's handle (GetModuleHandleA(nullptr)).
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that holds the resource: the current resource handle first, then each linked
// extension module, then the main program. The current resource handle when none has it.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
