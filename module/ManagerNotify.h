// What the station manager tells the window given to ShowCorvaneDlg besides a connection.
#pragma once

#include <afx.h>

// Sent when the manager ended with nobody to ask (its input went away, or the host was told to
// end) and saved a station it added or renamed under another name, because another program had
// added that name in other letter case meanwhile. wParam: const CString* of the name in the
// manager; lParam: const CString* of the name it was saved as.
#define WM_FTPSTATION_RENAMED 0x254B
