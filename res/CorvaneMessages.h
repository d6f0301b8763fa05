// The messages the station manager sends the window that ShowCorvaneDlg was given: what the
// dialog sends and the host receives, below both.
#pragma once

#include <afx.h>

// The user connected to a station: the manager has saved it. lParam: const CString* of the
// station's name, valid during the call.
#define WM_FTPSTATION_CONNECT 0x254A

// Sent when the manager ended with nobody to ask (its input went away, or the host was told to
// end) and saved a station it added or renamed under another name, because another program had
// added that name in other letter case meanwhile. wParam: const CString* of the name in the
// manager; lParam: const CString* of the name it was saved as.
#define WM_FTPSTATION_RENAMED 0x254B
