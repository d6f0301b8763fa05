// A small dialog on the terminal display, for driving by hand or from tmux: a label, an edit,
// a check box, OK and Cancel. When the dialog has ended and the terminal is given back, it
// writes what happened to the file named by its first argument (never to the terminal):
//
//   result=1 text=hello checked=1
//
//   sampledialog <result-file> [--min COLSxROWS]
//     --min: the size below which the display shows what it needs instead of the dialog

#include "termdisplay.h"
#include "windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr WORD IDC_NAME = 100;
constexpr WORD IDC_REMEMBER = 101;

struct DialogOutcome
{
    std::string strText;
    bool bChecked = false;
};

INT_PTR CALLBACK SampleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* pOutcome = reinterpret_cast<DialogOutcome*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    switch (uMsg)
    {
    case WM_INITDIALOG:
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            if (pOutcome != nullptr)
            {
                char szText[256] = {};
                GetDlgItemTextA(hDlg, IDC_NAME, szText, int(sizeof(szText)));
                pOutcome->strText = szText;
                pOutcome->bChecked = IsDlgButtonChecked(hDlg, IDC_REMEMBER) == BST_CHECKED;
            }
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

const DLGITEMTEMPLATEA SAMPLE_ITEMS[] = {
    {"STATIC", "&Name:", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 8, 10, 28, 8, 0xFFFF},
    {"EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 8, 112, 12,
     IDC_NAME},
    {"BUTTON", "&Remember me", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 40, 28, 80,
     10, IDC_REMEMBER},
    {"BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 40, 52, 40, 14,
     IDOK},
    {"BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 52, 40, 14,
     IDCANCEL},
};

const DLGTEMPLATEA SAMPLE_DIALOG = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    168,
    80,
    "Sample",
    UINT(sizeof(SAMPLE_ITEMS) / sizeof(SAMPLE_ITEMS[0])),
    SAMPLE_ITEMS,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: sampledialog <result-file> [--min COLSxROWS]\n");
        return 2;
    }
    int nMinCols = 0;
    int nMinRows = 0;
    if (argc > 3 && strcmp(argv[2], "--min") == 0 &&
        sscanf(argv[3], "%dx%d", &nMinCols, &nMinRows) != 2)
    {
        fprintf(stderr, "sampledialog: --min wants COLSxROWS\n");
        return 2;
    }

    INT_PTR nResult = -1;
    DialogOutcome outcome;
    {
        CTerminalDisplay display;
        if (!display.IsOpen())
        {
            fprintf(stderr, "sampledialog: %s\n", display.GetError().c_str());
            return 2;
        }
        display.SetMinimumSize(nMinCols, nMinRows);
        win32::SetDisplay(&display);
        nResult = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &SAMPLE_DIALOG, nullptr,
                                          SampleDlgProc, reinterpret_cast<LPARAM>(&outcome));
        win32::SetDisplay(nullptr);
    }

    FILE* pFile = fopen(argv[1], "w");
    if (pFile == nullptr)
        return 2;
    fprintf(pFile, "result=%ld text=%s checked=%d\n", long(nResult), outcome.strText.c_str(),
            outcome.bChecked ? 1 : 0);
    fclose(pFile);
    return 0;
}
