// Start-up and shut-down of the module as an extension module of the host's framework.
#include <afxwin.h>
#include <afxdllx.h>

#include <new>

AFX_EXTENSION_MODULE CorvaneDLL = {};

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        if (!AfxInitExtensionModule(CorvaneDLL, hInstance))
            return FALSE;
        // Links the module's templates and classes into the host's chain; the framework owns
        // it from here on. Without memory for it the module still loads.
        new (std::nothrow) CDynLinkLibrary(CorvaneDLL);
    }
    else if (dwReason == DLL_PROCESS_DETACH)
    {
        AfxTermExtensionModule(CorvaneDLL);
    }
    return TRUE;
}
