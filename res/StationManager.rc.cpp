// The station manager's dialog template. The tree gets its tree styles from LoadTree.
#include <windows.h>
#include <commctrl.h>

#include "resource.h"

namespace
{

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;

const DLGITEMTEMPLATEA kItems[] = {
    {WC_TREEVIEWA, "", kChild | WS_BORDER | WS_TABSTOP, 0, 9, 5, 88, 165, IDC_FTP_TREE},
    {"BUTTON", "&Add ", kButton, 0, 9, 173, 88, 14, IDC_ADD},
    {"BUTTON", "&Delete", kButton, 0, 9, 192, 88, 12, IDC_DELETE},
    {"EDIT", "", kEdit, 0, 165, 18, 129, 12, IDC_FTPNAME},
    {"EDIT", "", kEdit, 0, 165, 38, 65, 14, IDC_IP},
    {"EDIT", "", kEdit | ES_NUMBER, 0, 258, 38, 33, 13, IDC_PORT},
    {"EDIT", "", kEdit, 0, 165, 58, 65, 13, IDC_USERNAME},
    {"BUTTON", "Anonymous", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 235, 59, 52, 10,
     IDC_ANONYMOUS},
    {"EDIT", "", kEdit | ES_PASSWORD, 0, 165, 76, 65, 13, IDC_PASSWORD},
    {"EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0,
     165, 98, 131, 64, IDC_MEMO},
    {"BUTTON", "&Apply", kButton, 0, 136, 173, 73, 14, IDC_APPLY},
    {"BUTTON", "Co&nnect", kButton, 0, 227, 173, 65, 14, IDC_CONNECT},
    {"BUTTON", "&Close", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 227, 190, 65, 14, IDC_CLOSE},
    {"STATIC", "Site Name:", kLabel, 0, 106, 20, 41, 8, IDC_STATIC_FTPNAME},
    {"BUTTON", "FTP  Infomation", kChild | BS_GROUPBOX, 0, 103, 3, 201, 167, IDC_STATIC_FTPINFO},
    {"STATIC", "IP Address:", kLabel, 0, 105, 40, 46, 8, IDC_STATIC_IP},
    {"STATIC", "Port:", kLabel, 0, 234, 40, 23, 8, IDC_STATIC_PORT},
    {"STATIC", "Password:", kLabel, 0, 106, 80, 59, 8, IDC_STATIC_PASSWORD},
    {"STATIC", "Memo:", kLabel, 0, 107, 100, 36, 8, IDC_STATIC_MEMO},
    {"STATIC", "UserName:", kLabel, 0, 106, 60, 59, 8, IDC_STATIC_USERNAME},
};

} // namespace

// The template has no font of its own here: the window system draws every dialog in cells.
extern const DLGTEMPLATEA StationManagerTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    0,
    311,
    209,
    "Corvane",
    UINT(sizeof(kItems) / sizeof(kItems[0])),
    kItems,
};
