// The export that runs the station manager.
#include "Corvane.h"

#include <afxwin.h>
#include <afxdllx.h>

#include "CorvaneDlg.h"

extern AFX_EXTENSION_MODULE CorvaneDLL;

extern "C" void ShowCorvaneDlg(HWND hWndNotify)
{
    // The module's own resources for the whole run, the host's handling of the connect
    // message included, so that the dialog's templates are found here first.
    const HINSTANCE hPrevious = AfxGetResourceHandle();
    AfxSetResourceHandle(CorvaneDLL.hModule);

    CCorvaneDlg dlg;
    dlg.m_hWndNotify = hWndNotify;
    dlg.DoModal();

    // Put back before the dialog and its store go, as the caller's state was.
    AfxSetResourceHandle(hPrevious);
}
