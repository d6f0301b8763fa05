// An extension module holding one dialog template, linked into the application by its
// CDynLinkLibrary while it is loaded.
#include <afxwin.h>
#include <afxdllx.h>

#include "sampletpl.h"

namespace
{

AFX_EXTENSION_MODULE s_module = {};

const DLGITEMTEMPLATEA kItems[] = {
    {"STATIC", "Found in the module", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 8, 8, 100, 8, 0xFFFF},
    {"BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 8, 24, 40, 14, IDOK},
};

const DLGTEMPLATEA kDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,      0, 0, 120, 48, "Module dialog",
    UINT(sizeof(kItems) / sizeof(kItems[0])),           kItems,
};

const RESOURCEENTRY kEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(IDD_MODULE_ONLY), &kDialog, DWORD(sizeof(kDialog))},
};

} // namespace

extern "C" __attribute__((visibility("default")))
const RESOURCETABLE ModuleResourceTable = {UINT(sizeof(kEntries) / sizeof(kEntries[0])), kEntries};

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE hInstance,
                                                                      DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        if (!AfxInitExtensionModule(s_module, hInstance))
            return FALSE;
        new CDynLinkLibrary(s_module);
    }
    else if (dwReason == DLL_PROCESS_DETACH)
    {
        AfxTermExtensionModule(s_module);
    }
    return TRUE;
}
