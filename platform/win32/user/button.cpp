// The "BUTTON" class: push buttons, check boxes, radio buttons and group boxes.
#include "wndmgr.h"

#include <algorithm>

using namespace win32;
using namespace win32::detail;

namespace
{

// The button's state lives in its window data, so a stale handle can reach none of it.
enum : LONG_PTR
{
    STATE_CHECK_MASK = 0x0003, // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    STATE_PUSHED = 0x0004,     // BST_PUSHED
    STATE_TRACKING = 0x0100,   // the mouse went down on it and is captured
};

LRESULT CALLBACK ButtonProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

const CSystemClass s_buttonClass(
    []
    {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_PARENTDC;
        wc.lpfnWndProc = ButtonProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = "BUTTON";
        return wc;
    }());

LONG_PTR GetState(HWND hWnd)
{
    return GetWindowLongPtrA(hWnd, 0);
}

void SetState(HWND hWnd, LONG_PTR n)
{
    if (GetState(hWnd) != n)
    {
        SetWindowLongPtrA(hWnd, 0, n);
        MarkDirty();
    }
}

DWORD TypeOf(HWND hWnd)
{
    return DWORD(GetWindowLongA(hWnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckType(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsPushType(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX ||
           type == BS_USERBUTTON || type == BS_OWNERDRAW;
}

// What a click does: automatic boxes change their check first, then the parent hears of it.
// May destroy the button.
void Click(HWND hWnd)
{
    const DWORD type = TypeOf(hWnd);
    const LONG_PTR n = GetState(hWnd);
    const LONG_PTR nCheck = n & STATE_CHECK_MASK;
    if (type == BS_AUTOCHECKBOX)
        SetState(hWnd, (n & ~STATE_CHECK_MASK) | (nCheck == BST_CHECKED ? 0 : BST_CHECKED));
    else if (type == BS_AUTO3STATE)
        SetState(hWnd, (n & ~STATE_CHECK_MASK) | ((nCheck + 1) % 3));
    else if (type == BS_AUTORADIOBUTTON)
    {
        // Checks this one and clears the others of its group.
        const HWND hParent = GetParent(hWnd);
        HWND h = hWnd;
        do
        {
            if (h != hWnd && IsClass(h, "BUTTON") && TypeOf(h) == BS_AUTORADIOBUTTON)
                SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
            h = GetNextDlgGroupItem(hParent, h, FALSE);
        } while (h != nullptr && h != hWnd);
        SetState(hWnd, (GetState(hWnd) & ~STATE_CHECK_MASK) | BST_CHECKED);
    }
    NotifyParentCommand(hWnd, BN_CLICKED);
}

void EndTracking(HWND hWnd)
{
    SetState(hWnd, GetState(hWnd) & ~(STATE_PUSHED | STATE_TRACKING));
}

// True when the point of a mouse message (client cells) lies on the button.
bool IsOverButton(HWND hWnd, LPARAM lParam)
{
    RECT rc;
    GetClientRect(hWnd, &rc);
    return PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
}

void Paint(HWND hWnd, CPainter& painter)
{
    const DWORD dwStyle = DWORD(GetWindowLongA(hWnd, GWL_STYLE));
    const DWORD type = dwStyle & BS_TYPEMASK;
    char szText[512];
    GetWindowTextA(hWnd, szText, int(sizeof szText));
    const std::string_view text(szText);
    const bool bEnabled = IsWindowEnabled(hWnd) != FALSE;
    const bool bFocus = GetFocus() == hWnd;
    const LONG_PTR n = GetState(hWnd);
    const uint8_t aBase = bEnabled ? 0 : CELL_DIM;
    const int cols = painter.Cols();
    const int row = (painter.Rows() - 1) / 2;

    if (type == BS_GROUPBOX)
    {
        // A frame with the text in its top edge; the inside is left to the controls in it.
        painter.Frame(RECT{0, 0, cols, painter.Rows()}, aBase);
        if (!text.empty())
        {
            painter.Char(1, 0, U' ', aBase);
            const int w = painter.MnemonicText(2, 0, text, aBase);
            painter.Char(2 + w, 0, U' ', aBase);
        }
        return;
    }
    painter.Clear();
    if (IsCheckType(type))
    {
        const bool bRadio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        const LONG_PTR nCheck = n & STATE_CHECK_MASK;
        std::string box = bRadio ? "( )" : "[ ]";
        if (nCheck == BST_CHECKED)
            box[1] = bRadio ? '*' : 'x';
        else if (nCheck == BST_INDETERMINATE)
            box[1] = '-';
        const uint8_t aText = aBase | (bFocus ? CELL_REVERSE : 0);
        if (dwStyle & BS_LEFTTEXT)
        {
            const int w = TextCells(text) - (Mnemonic(text) ? 1 : 0);
            const int x = std::max(0, cols - 4 - w);
            painter.MnemonicText(x, row, text, aText);
            painter.Text(cols - 3, row, box, aBase);
        }
        else
        {
            painter.Text(0, row, box, aBase);
            painter.MnemonicText(4, row, text, aText);
        }
        return;
    }
    // Push buttons: "[ Text ]", the default one "< Text >", reversed while focused or pressed.
    const bool bDefault = IsShownAsDefault(hWnd);
    uint8_t attrs = aBase;
    if (bDefault && bEnabled)
        attrs |= CELL_BOLD;
    if (bFocus || (n & STATE_PUSHED))
        attrs |= CELL_REVERSE;
    const int w = TextCells(text) - (Mnemonic(text) ? 1 : 0);
    const int nWidth = w + 4;
    const int x = std::max(0, (cols - nWidth) / 2);
    painter.Text(x, row, bDefault ? "< " : "[ ", attrs);
    painter.MnemonicText(x + 2, row, text, attrs);
    painter.Text(x + 2 + w, row, bDefault ? " >" : " ]", attrs);
}

LRESULT CALLBACK ButtonProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const DWORD type = TypeOf(hWnd);
    switch (Msg)
    {
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPushType(type))
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return IsCheckType(type) ? (GetState(hWnd) & STATE_CHECK_MASK) : 0;
    case BM_SETCHECK:
        if (IsCheckType(type))
        {
            LONG_PTR nCheck = LONG_PTR(wParam) & STATE_CHECK_MASK;
            if (nCheck == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
                nCheck = BST_CHECKED;
            SetState(hWnd, (GetState(hWnd) & ~STATE_CHECK_MASK) | nCheck);
        }
        return 0;
    case BM_GETSTATE:
    {
        LRESULT n = GetState(hWnd) & (STATE_CHECK_MASK | STATE_PUSHED);
        if (!IsCheckType(type))
            n &= ~STATE_CHECK_MASK;
        if (GetFocus() == hWnd)
            n |= BST_FOCUS;
        return n;
    }
    case BM_SETSTATE:
        SetState(hWnd, wParam ? (GetState(hWnd) | STATE_PUSHED) : (GetState(hWnd) & ~STATE_PUSHED));
        return 0;
    case BM_SETSTYLE:
    {
        const DWORD dwStyle = DWORD(GetWindowLongA(hWnd, GWL_STYLE));
        SetWindowLongA(hWnd, GWL_STYLE, LONG((dwStyle & ~0xFFFFu) | (DWORD(wParam) & 0xFFFFu)));
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hWnd) && type != BS_GROUPBOX)
            Click(hWnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(hWnd);
        if (!IsWindow(hWnd))
            return 0;
        SetCapture(hWnd);
        SetState(hWnd, GetState(hWnd) | STATE_PUSHED | STATE_TRACKING);
        return 0;
    case WM_MOUSEMOVE:
        if (GetState(hWnd) & STATE_TRACKING)
        {
            const bool bOver = IsOverButton(hWnd, lParam);
            SetState(hWnd,
                     bOver ? (GetState(hWnd) | STATE_PUSHED) : (GetState(hWnd) & ~STATE_PUSHED));
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetState(hWnd) & STATE_TRACKING)
        {
            const bool bOver = IsOverButton(hWnd, lParam);
            EndTracking(hWnd);
            if (GetCapture() == hWnd)
                ReleaseCapture();
            if (bOver && IsWindow(hWnd))
                Click(hWnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        EndTracking(hWnd);
        return DefWindowProcA(hWnd, Msg, wParam, lParam);
    case WM_KEYDOWN:
        // Space presses the button at once.
        if (wParam == VK_SPACE && type != BS_GROUPBOX && GetKeyState(VK_CONTROL) >= 0 &&
            GetKeyState(VK_MENU) >= 0)
            Click(hWnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        MarkDirty();
        if (GetWindowLongA(hWnd, GWL_STYLE) & BS_NOTIFY)
            NotifyParentCommand(hWnd, Msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        if (Msg == WM_KILLFOCUS && IsWindow(hWnd))
            EndTracking(hWnd);
        return 0;
    case WM_ENABLE:
        MarkDirty();
        return 0;
    case WM_PAINT:
        PaintClient(hWnd, [hWnd](CPainter& painter) { Paint(hWnd, painter); });
        return 0;
    default:
        return DefWindowProcA(hWnd, Msg, wParam, lParam);
    }
}

} // namespace
