// A small extension module: one serializable class, one resource and the usual DllMain.
#include <afxwin.h>

class CSampleExtRecord : public CObject
{
    DECLARE_SERIAL(CSampleExtRecord)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_dw;
        else
            ar >> m_dw;
    }
    DWORD m_dw = 0;
};
IMPLEMENT_SERIAL(CSampleExtRecord, CObject, 2)

// The start-up hook comes after the class on purpose: its priority, not its place in the
// source, must make it run first.
#include <afxdllx.h>

AFX_EXTENSION_MODULE SampleExtensionDLL = {};

namespace
{
const char s_szSample[] = "sample";
const RESOURCEENTRY s_aEntries[] = {
    {RT_RCDATA, MAKEINTRESOURCE(77), s_szSample, sizeof s_szSample},
};
} // namespace

extern "C" const RESOURCETABLE ModuleResourceTable = {1, s_aEntries};

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        if (!AfxInitExtensionModule(SampleExtensionDLL, hInstance))
            return FALSE;
        new CDynLinkLibrary(SampleExtensionDLL);
    }
    else if (dwReason == DLL_PROCESS_DETACH)
        AfxTermExtensionModule(SampleExtensionDLL);
    return TRUE;
}

// Ends the extension before the module is unloaded, as its process detach would.
extern "C" void SampleExtensionTerm()
{
    AfxTermExtensionModule(SampleExtensionDLL);
}
