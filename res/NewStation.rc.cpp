// Template of the new-station dialog: one name field, OK and Cancel.
#include <windows.h>

#include "resource.h"

namespace
{

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// In tab order. The label comes last, so the focus starts in the name field.
const DLGITEMTEMPLATEA kNewStationItems[] = {
    {"EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 15, 126, 14, IDC_NEWNAME},
    {"BUTTON", "OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 9, 36, 50, 14, IDOK},
    {"BUTTON", "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 36, 50, 14, IDCANCEL},
    {"STATIC", "FTP Station Name:  ", kChild | SS_LEFT | WS_GROUP, 0, 8, 4, 87, 8,
     IDC_STATIC_NEWNAME},
};

} // namespace

// The face and size of DS_SETFONT ("MS Sans Serif", 8 points) have no place here: the screen is
// a grid of character cells in the terminal's one font.
extern const DLGTEMPLATEA NewStationTemplate;
const DLGTEMPLATEA NewStationTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    0,
    146,
    57,
    "Create a FTP Station",
    UINT(sizeof(kNewStationItems) / sizeof(kNewStationItems[0])),
    kNewStationItems,
};
