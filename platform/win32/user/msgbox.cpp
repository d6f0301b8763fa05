// Message boxes: a modal dialog built on the spot, its text wrapped, with a row of buttons.
#include "wndmgr.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace win32;
using namespace win32::detail;

namespace
{

// Builds a modal dialog from a text, a caption and MB_ flags and returns the id of the chosen
// button. MessageBoxA measures in character cells, converts the result to dialog units and runs
// the template with BoxProc, which receives a CBoxInfo when the dialog initialises. The template
// points into local strings and vectors, which must outlive the dialog call. A hook set with
// SetMessageBoxHook replaces all of this, and its result is returned unchanged.
struct CBoxButton
{
    WORD m_nId;
    const char* m_pszText;
};

// The order is that of the row from left to right, and also the index which the MB_DEFBUTTON flags
// select. An unknown type gets OK alone.
std::vector<CBoxButton> ButtonsOf(UINT uType)
{
    switch (uType & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default:
        return {{IDOK, "OK"}};
    }
}

// Lives on MessageBoxA's stack and reaches BoxProc as a pointer in lParam. BoxProc reads it during
// WM_INITDIALOG and keeps the type in DWLP_USER for later commands.
struct CBoxInfo
{
    UINT m_uType;
    WORD m_nDefault;
    bool m_bHasCancel;
};

// The answer when the box must close without one: Cancel where there is one, else what the
// box can only mean (OK alone, No of Yes/No).
INT_PTR CancelAnswer(UINT uType)
{
    switch (uType & MB_TYPEMASK)
    {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

INT_PTR CALLBACK BoxProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg)
    {
    case WM_INITDIALOG:
    {
        const CBoxInfo* pInfo = reinterpret_cast<const CBoxInfo*>(lParam);
        SetWindowLongPtrA(hDlg, DWLP_USER, LONG_PTR(pInfo->m_uType));
        if (CDialogState* pState = DialogStateOf(hDlg))
            pState->m_nCancelResult = CancelAnswer(pInfo->m_uType);
        if (const HWND hDef = GetDlgItem(hDlg, pInfo->m_nDefault))
            SetFocus(hDef);
        // FALSE says that the focus is already placed; TRUE would have the dialog put it on its
        // first control instead of the default button.
        return FALSE;
    }
    case WM_COMMAND:
    {
        const UINT uType = UINT(GetWindowLongPtrA(hDlg, DWLP_USER));
        const int nId = LOWORD(wParam);
        if (nId == IDCANCEL && GetDlgItem(hDlg, IDCANCEL) == nullptr)
        {
            // Escape: a box with only OK answers OK; one without Cancel ignores it.
            if ((uType & MB_TYPEMASK) == MB_OK)
                EndDialog(hDlg, IDOK);
            return TRUE;
        }
        // The id of a button is the box's answer. A command whose id belongs to no control is
        // swallowed.
        if (GetDlgItem(hDlg, nId) != nullptr)
            EndDialog(hDlg, nId);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The mark of a mnemonic takes no cell on the screen: "&Yes" measures 4 cells and counts as 3.
int LabelCells(const char* pszText)
{
    const std::string_view text(pszText);
    return TextCells(text) - (Mnemonic(text) ? 1 : 0);
}

} // namespace

extern "C" MSGBOXHOOKPROC SetMessageBoxHook(MSGBOXHOOKPROC lpfnHook)
{
    // The old hook is returned so that a caller can put it back; null brings the built-in box
    // back.
    auto& st = State();
    const MSGBOXHOOKPROC pOld = st.m_pfnMsgBoxHook;
    st.m_pfnMsgBoxHook = lpfnHook;
    return pOld;
}

extern "C" int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    auto& st = State();
    if (hWnd != nullptr && !IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The owner was checked above, so a hook gets null or an existing window. The text and caption
    // are passed as they came and may be null.
    if (st.m_pfnMsgBoxHook != nullptr)
        return st.m_pfnMsgBoxHook(hWnd, lpText, lpCaption, uType);
    const std::string strText = lpText ? lpText : "";
    const std::string strCaption = lpCaption ? lpCaption : "Error";
    // Without an owner the active window is disabled meanwhile, as for MB_TASKMODAL, so that
    // a box is always modal here.
    const HWND hOwner = hWnd ? hWnd : GetActiveWindow();

    // The wrapping below depends on the screen's width, so the size is brought up to date first.
    SyncScreenSize();
    const std::vector<CBoxButton> buttons = ButtonsOf(uType);
    const int nGap = 2;
    // Starts one gap below zero, since there is one gap fewer than buttons. "OK" takes 8 cells,
    // the minimum, and "Cancel" 6 + 4 = 10, so the row is -2 + 10 + 12 = 20 wide.
    int nButtonsWidth = -nGap;
    std::vector<int> widths;
    for (const CBoxButton& b : buttons)
    {
        widths.push_back(std::max(LabelCells(b.m_pszText) + 4, 8));
        nButtonsWidth += widths.back() + nGap;
    }
    const int nScreenCols = std::max(20, st.m_screen.Cols());
    // Text wraps at 60 cells or at the screen's width less 8, but never narrower than the buttons:
    // 60 on 80 columns, 32 on 40 columns with OK and Cancel.
    const int nMaxText = std::max(nButtonsWidth, std::min(60, nScreenCols - 8));
    const std::vector<std::string> lines = WrapText(strText, nMaxText, false);
    int nTextWidth = 0;
    for (const std::string& line : lines)
        nTextWidth = std::max(nTextWidth, TextCells(line));
    const int nInner = std::max({nTextWidth, nButtonsWidth, TextCells(strCaption) + 6});
    // Two cells of margin on either side; the text starts at column 2.
    const int nCols = nInner + 4;
    const int nLines = int(lines.size());
    // One empty row above the text and one below it, then the buttons. Two lines of text fill rows
    // 1 and 2, the buttons stand in row 4, and the box has 5 rows.
    const int nRows = nLines + 3;

    // The flags hold the index in bits 8 to 11, so MB_DEFBUTTON2 (0x100) gives 1. An index past
    // the last button falls back to the first.
    size_t nDefault = ((uType & MB_DEFMASK) >> 8);
    if (nDefault >= buttons.size())
        nDefault = 0;
    std::vector<DLGITEMTEMPLATEA> items;
    // Positions in dialog units, exact multiples of a cell.
    items.push_back(DLGITEMTEMPLATEA{
        "STATIC", strText.c_str(), DWORD(WS_VISIBLE | SS_LEFT | SS_NOPREFIX), 0, short(2 * 4),
        short(1 * 8), short(nTextWidth * 4), short(nLines * 8), WORD(0xFFFF)});
    int x = (nCols - nButtonsWidth) / 2;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // WS_GROUP on the first button makes the row one group, within which the arrow keys move.
        const DWORD dwStyle = WS_VISIBLE | WS_TABSTOP |
                              (i == nDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                              (i == 0 ? WS_GROUP : 0);
        items.push_back(DLGITEMTEMPLATEA{"BUTTON", buttons[i].m_pszText, dwStyle, 0, short(x * 4),
                                         short((nLines + 2) * 8), short(widths[i] * 4), 8,
                                         buttons[i].m_nId});
        x += widths[i] + nGap;
    }
    const bool bHasCancel = std::any_of(buttons.begin(), buttons.end(),
                                        [](const CBoxButton& b) { return b.m_nId == IDCANCEL; });
    DWORD dwStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // The close box only where Escape answers.
    if (bHasCancel || (uType & MB_TYPEMASK) == MB_OK)
        dwStyle |= WS_SYSMENU;
    const DLGTEMPLATEA tmpl{dwStyle,
                            0,
                            0,
                            0,
                            short(nCols * 4),
                            short(nRows * 8),
                            strCaption.c_str(),
                            UINT(items.size()),
                            items.data()};
    CBoxInfo info{uType, buttons[nDefault].m_nId, bHasCancel};
    const INT_PTR nResult =
        DialogBoxIndirectParamA(nullptr, &tmpl, hOwner, BoxProc, reinterpret_cast<LPARAM>(&info));
    // A negative result means that the dialog could not be run, which MessageBoxA reports as 0.
    return nResult < 0 ? 0 : int(nResult);
}
