// The dialog manager: dialogs built from templates, the dialog window's default processing,
// keyboard navigation (IsDialogMessage) and the modal loop.
#include "wndmgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

using namespace win32;
using namespace win32::detail;

extern "C" LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

namespace
{

const CSystemClass s_dialogClass(
    []
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefDlgProcA;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = "#32770";
        return wc;
    }());

int FloorDiv(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Rounds half up.
int RoundDiv(int n, int d)
{
    return FloorDiv(2 * n + d, 2 * d);
}

std::vector<HWND> ChildrenOf(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    return p ? p->m_arrChildren : std::vector<HWND>{};
}

// The child of hDlg that is hCtl or holds it; null when hCtl is not inside hDlg.
HWND DirectChild(HWND hDlg, HWND hCtl)
{
    for (const CWindow* p = LookupWindow(hCtl); p != nullptr && p->IsChild();
         p = LookupWindow(p->m_hParent))
        if (p->m_hParent == hDlg)
            return p->m_hWnd;
    return nullptr;
}

DWORD StyleOf(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    return p ? p->m_dwStyle : 0;
}

UINT DlgCode(HWND hWnd, LPMSG pMsg)
{
    // A disabled control keeps nothing from the dialog manager.
    if (hWnd == nullptr || !IsEnabledChain(hWnd))
        return 0;
    return UINT(
        SendMessageA(hWnd, WM_GETDLGCODE, pMsg ? pMsg->wParam : 0, reinterpret_cast<LPARAM>(pMsg)));
}

// Moves the focus as the dialog manager does: an edit gets all its text selected.
void DlgSetFocus(HWND hCtl)
{
    if (!IsWindow(hCtl))
        return;
    if (DlgCode(hCtl, nullptr) & DLGC_HASSETSEL)
        SendMessageA(hCtl, EM_SETSEL, 0, -1);
    SetFocus(hCtl);
}

void RestoreDlgFocus(HWND hDlg)
{
    CDialogState* pState = DialogStateOf(hDlg);
    if (pState == nullptr || pState->m_bInitializing)
        return;
    const HWND hSaved = pState->m_hFocusSave;
    if (hSaved != nullptr && IsChild(hDlg, hSaved) && IsEnabledChain(hSaved))
    {
        SetFocus(hSaved);
        return;
    }
    if (const HWND hFirst = GetNextDlgTabItem(hDlg, nullptr, FALSE); hFirst != nullptr)
        DlgSetFocus(hFirst);
}

void SendCommand(HWND hDlg, int nId, HWND hCtl)
{
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(hCtl));
}

// Enter: the focused push button, else the default button when it is enabled.
void PressDefault(HWND hDlg)
{
    const HWND hFocus = GetFocus();
    if (hFocus != nullptr && DirectChild(hDlg, hFocus) == hFocus && IsPushButton(hFocus))
    {
        if (IsWindowEnabled(hFocus))
            SendCommand(hDlg, GetDlgCtrlID(hFocus), hFocus);
        return;
    }
    const LRESULT nDef = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
    const int nId = HIWORD(nDef) == DC_HASDEFID ? LOWORD(nDef) : IDOK;
    const HWND hDef = GetDlgItem(hDlg, nId);
    if (hDef != nullptr && !IsWindowEnabled(hDef))
    {
        MessageBeep(0);
        return;
    }
    SendCommand(hDlg, nId, hDef);
}

void PressCancel(HWND hDlg)
{
    const HWND hCancel = GetDlgItem(hDlg, IDCANCEL);
    if (hCancel != nullptr && !IsWindowEnabled(hCancel))
    {
        MessageBeep(0);
        return;
    }
    SendCommand(hDlg, IDCANCEL, hCancel);
}

// Alt+letter, or a letter where the focus control takes no characters: the control whose
// text has that mnemonic, searched from the one after the focus.
bool DlgMnemonic(HWND hDlg, char32_t ch)
{
    ch = FoldCase(ch);
    if (ch == 0)
        return false;
    const std::vector<HWND> kids = ChildrenOf(hDlg);
    const size_t n = kids.size();
    size_t nStart = 0;
    if (const HWND hAt = DirectChild(hDlg, GetFocus()); hAt != nullptr)
        nStart = size_t(std::find(kids.begin(), kids.end(), hAt) - kids.begin()) + 1;
    for (size_t i = 0; i < n; ++i)
    {
        const HWND h = kids[(nStart + i) % n];
        if (!IsWindow(h) || !(StyleOf(h) & WS_VISIBLE))
            continue;
        const UINT code = DlgCode(h, nullptr);
        if (!(code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_STATIC |
                      DLGC_RADIOBUTTON)))
            continue;
        if (IsClass(h, "STATIC") && (StyleOf(h) & SS_NOPREFIX))
            continue;
        char szText[512];
        GetWindowTextA(h, szText, int(sizeof szText));
        if (Mnemonic(szText) != ch)
            continue;
        if (code & DLGC_STATIC)
        {
            // A label hands the focus to the control after it.
            const HWND hNext = GetNextDlgTabItem(hDlg, h, FALSE);
            if (hNext != nullptr && hNext != h)
                DlgSetFocus(hNext);
            return true;
        }
        SetFocus(h);
        if (IsWindow(h))
            SendMessageA(h, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

LRESULT DlgDefault(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    CDialogState* pState = DialogStateOf(hDlg);
    switch (Msg)
    {
    case WM_CLOSE:
    {
        // As the dialog manager does: Cancel, unless there is a Cancel button that is disabled.
        const HWND hCancel = GetDlgItem(hDlg, IDCANCEL);
        if (hCancel != nullptr && !IsWindowEnabled(hCancel))
            MessageBeep(0);
        else
            PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(hCancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            RestoreDlgFocus(hDlg);
        return 0;
    case WM_SETFOCUS:
        RestoreDlgFocus(hDlg);
        return 0;
    case DM_GETDEFID:
        return pState ? MAKELRESULT(pState->m_nDefId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
    {
        if (pState == nullptr)
            return FALSE;
        const HWND hOld = GetDlgItem(hDlg, pState->m_nDefId);
        pState->m_nDefId = WORD(wParam);
        if (hOld != nullptr && IsPushButton(hOld))
            SendMessageA(hOld, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (const HWND hNew = GetDlgItem(hDlg, int(wParam)); hNew != nullptr && IsPushButton(hNew))
            SendMessageA(hNew, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        MarkDirty();
        return TRUE;
    }
    case WM_NEXTDLGCTL:
    {
        HWND hTo;
        if (LOWORD(lParam) != 0)
            hTo = reinterpret_cast<HWND>(wParam);
        else
            hTo = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0 ? TRUE : FALSE);
        if (hTo != nullptr)
            DlgSetFocus(hTo);
        return 0;
    }
    default:
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

struct CModalGuard
{
    HWND m_hDlg;
    HWND m_hOwner;
    HWND m_hFocusBefore;
    bool m_bReenable;

    CModalGuard(HWND hDlg, HWND hOwner, HWND hFocusBefore)
        : m_hDlg(hDlg), m_hOwner(hOwner), m_hFocusBefore(hFocusBefore),
          m_bReenable(hOwner != nullptr && IsWindowEnabled(hOwner))
    {
        ++State().m_nModalDepth;
        // A drag that was under way when the loop began is over.
        if (GetCapture() != nullptr)
            ReleaseCapture();
        if (m_bReenable)
            EnableWindow(m_hOwner, FALSE);
    }
    ~CModalGuard()
    {
        // The owner comes back first, so that activation can pass to it.
        if (m_bReenable && IsWindow(m_hOwner))
            EnableWindow(m_hOwner, TRUE);
        if (IsWindow(m_hDlg))
            DestroyWindow(m_hDlg);
        if (IsWindow(m_hFocusBefore))
            SetFocus(m_hFocusBefore);
        auto& st = State();
        if (--st.m_nModalDepth == 0)
            st.m_bInputEnded = false;
    }
    CModalGuard(const CModalGuard&) = delete;
    CModalGuard& operator=(const CModalGuard&) = delete;
};

bool IsGroupBoxItem(const DLGITEMTEMPLATEA& item)
{
    return item.lpszClass != nullptr && !IS_INTRESOURCE(item.lpszClass) &&
           strcasecmp(item.lpszClass, "BUTTON") == 0 && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Moves rc by whole cells so that it lies within the inside of rcFrame where it fits; what
// is wider or taller than the inside keeps its near edge inside and is cut at the far one.
void MoveInside(RECT& rc, const RECT& rcFrame)
{
    const LONG nLeft = rcFrame.left + 1;
    const LONG nRight = rcFrame.right - 1;
    if (rc.left < nLeft)
        OffsetRect(&rc, nLeft - rc.left, 0);
    if (rc.right > nRight)
        OffsetRect(&rc, std::max(nLeft - rc.left, nRight - rc.right), 0);
    rc.right = std::max(std::min(rc.right, nRight), rc.left + 1);
    const LONG nTop = rcFrame.top + 1;
    const LONG nBottom = rcFrame.bottom - 1;
    if (rc.top < nTop)
        OffsetRect(&rc, 0, nTop - rc.top);
    if (rc.bottom > nBottom)
        OffsetRect(&rc, 0, std::max(nTop - rc.top, nBottom - rc.bottom));
    rc.bottom = std::max(std::min(rc.bottom, nBottom), rc.top + 1);
}

// The cells of item nItem: its dialog units mapped, then moved off the frame of the group
// box whose template rectangle holds it (see MapDialogRect in winuser.h).
RECT PlaceDialogItem(const DLGTEMPLATEA& tpl, UINT nItem)
{
    const DLGITEMTEMPLATEA& item = tpl.pItems[nItem];
    RECT rc = DialogUnitsToCells(item.x, item.y, item.cx, item.cy);
    if (IsGroupBoxItem(item))
        return rc;
    for (UINT i = 0; i < tpl.cItems; ++i)
    {
        const DLGITEMTEMPLATEA& box = tpl.pItems[i];
        if (i == nItem || !IsGroupBoxItem(box))
            continue;
        const bool bInside = item.x >= box.x && item.y >= box.y &&
                             item.x + item.cx <= box.x + box.cx &&
                             item.y + item.cy <= box.y + box.cy;
        const RECT rcBox = DialogUnitsToCells(box.x, box.y, box.cx, box.cy);
        // A box too small to have an inside leaves its controls where they are.
        if (bInside && rcBox.right - rcBox.left > 2 && rcBox.bottom - rcBox.top > 2)
        {
            MoveInside(rc, rcBox);
            break;
        }
    }
    return rc;
}

HWND CreateDialogCore(HINSTANCE hInstance, LPCDLGTEMPLATEA pTemplate, HWND hWndParent,
                      DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (pTemplate == nullptr || (pTemplate->cItems > 0 && pTemplate->pItems == nullptr))
    {
        SetLastError(ERROR_INVALID_DIALOG_TEMPLATE);
        return nullptr;
    }
    if (hWndParent != nullptr && !IsWindow(hWndParent))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    SyncScreenSize();
    // As whenever a dialog comes up: the active window ends its modes (a mouse capture).
    if (const HWND hActive = GetActiveWindow();
        hActive != nullptr && !(pTemplate->style & WS_CHILD))
        SendMessageA(hActive, WM_CANCELMODE, 0, 0);
    const DWORD dwStyle = pTemplate->style & ~DWORD(WS_VISIBLE);
    const bool bChild = (dwStyle & WS_CHILD) != 0;
    const int nCols = std::max(0, RoundDiv(pTemplate->cx, 4));
    const int nRows = std::max(0, RoundDiv(pTemplate->cy, 8));
    const RECT in = NonClientInsets(dwStyle, pTemplate->dwExtendedStyle, true, nRows + 2);
    const int cx = nCols + int(in.left + in.right);
    const int cy = nRows + int(in.top + in.bottom);
    int x = 0, y = 0;
    if (bChild)
    {
        x = RoundDiv(pTemplate->x, 4);
        y = RoundDiv(pTemplate->y, 8);
    }
    const HWND hDlg =
        CreateWindowExA(pTemplate->dwExtendedStyle, "#32770", pTemplate->lpszCaption, dwStyle, x, y,
                        cx, cy, hWndParent, nullptr, hInstance, nullptr);
    if (hDlg == nullptr)
        return nullptr;
    if (!bChild)
        CenterWindowOnScreen(hDlg);
    SetWindowLongPtrA(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(lpDialogFunc));
    CDialogState* pState = DialogStateOf(hDlg);
    bool bDefSeen = false;
    for (UINT i = 0; i < pTemplate->cItems; ++i)
    {
        const DLGITEMTEMPLATEA& item = pTemplate->pItems[i];
        const RECT rc = PlaceDialogItem(*pTemplate, i);
        const HWND hCtl = CreateWindowExA(
            item.dwExtendedStyle, item.lpszClass, item.lpszText ? item.lpszText : "",
            item.style | WS_CHILD, int(rc.left), int(rc.top), int(rc.right - rc.left),
            int(rc.bottom - rc.top), hDlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
            hInstance, nullptr);
        if (!IsWindow(hDlg))
            return nullptr;
        if (hCtl == nullptr)
        {
            if (pTemplate->style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(hDlg);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (!bDefSeen && item.lpszClass != nullptr && !IS_INTRESOURCE(item.lpszClass) &&
            strcasecmp(item.lpszClass, "BUTTON") == 0 &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        {
            pState->m_nDefId = item.id;
            bDefSeen = true;
        }
    }
    const HWND hFirst = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    pState->m_bInitializing = true;
    const LRESULT nInit =
        SendMessageA(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(hFirst), dwInitParam);
    pState = DialogStateOf(hDlg);
    if (pState == nullptr)
        return nullptr;
    pState->m_bInitializing = false;
    if (nInit != 0 && hFirst != nullptr && IsWindow(hFirst))
        DlgSetFocus(hFirst);
    return IsWindow(hDlg) ? hDlg : nullptr;
}

} // namespace

namespace win32::detail
{

bool IsClass(HWND hWnd, const char* pszClass)
{
    const CWindow* p = LookupWindow(hWnd);
    return p != nullptr && strcasecmp(p->m_pClass->m_strName.c_str(), pszClass) == 0;
}

bool IsPushButton(HWND hWnd)
{
    return (DlgCode(hWnd, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

bool IsTransparentToMouse(HWND hWnd)
{
    const DWORD dwStyle = StyleOf(hWnd);
    if (IsClass(hWnd, "STATIC"))
        return !(dwStyle & SS_NOTIFY);
    if (IsClass(hWnd, "BUTTON"))
        return (dwStyle & BS_TYPEMASK) == BS_GROUPBOX;
    return false;
}

bool IsShownAsDefault(HWND hButton)
{
    const HWND hDlg = GetParent(hButton);
    const CDialogState* pState = DialogStateOf(hDlg);
    if (pState == nullptr)
        return (StyleOf(hButton) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    const HWND hFocus = GetFocus();
    if (hFocus != nullptr && DirectChild(hDlg, hFocus) == hFocus && IsPushButton(hFocus))
        return hFocus == hButton;
    return GetDlgCtrlID(hButton) == pState->m_nDefId;
}

RECT DialogUnitsToCells(int x, int y, int cx, int cy)
{
    RECT rc;
    rc.left = RoundDiv(x, 4);
    rc.right = cx > 0 ? std::max(rc.left + 1, LONG(RoundDiv(x + cx, 4))) : rc.left;
    if (cy <= 0)
        rc.top = rc.bottom = RoundDiv(y, 8);
    else if (cy < 16)
    {
        // Lower than two rows: the one row that holds the vertical centre, so that a label and
        // an edit box beside it share a row.
        rc.top = FloorDiv(2 * y + cy, 16);
        rc.bottom = rc.top + 1;
    }
    else
    {
        rc.top = RoundDiv(y, 8);
        rc.bottom = std::max(rc.top + 1, LONG(RoundDiv(y + cy, 8)));
    }
    return rc;
}

INT_PTR RunModalLoop(HWND hDlg, HWND hOwner, HWND hFocusBefore)
{
    std::shared_ptr<CWindow> pDlg = HoldWindow(hDlg);
    if (!pDlg || !pDlg->m_pDialog)
        return -1;
    CDialogState& state = *pDlg->m_pDialog;
    bool bQuit = false;
    int nQuitCode = 0;
    {
        CModalGuard guard(hDlg, hOwner, hFocusBefore);
        if (!state.m_bEnded)
            ShowWindow(hDlg, SW_SHOW);
        while (IsWindow(hDlg) && !state.m_bEnded)
        {
            MSG msg;
            if (!NextMessage(msg))
            {
                if (msg.message == WM_QUIT)
                {
                    bQuit = true;
                    nQuitCode = int(msg.wParam);
                }
                // No more input: the loop ends as if cancelled.
                state.m_bEnded = true;
                state.m_nResult = state.m_nCancelResult;
                break;
            }
            if (!IsDialogMessageA(hDlg, &msg))
            {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    if (bQuit)
        PostQuitMessage(nQuitCode);
    return state.m_bEnded ? state.m_nResult : 0;
}

} // namespace win32::detail

// ---------------------------------------------------------------------------------------------

extern "C" LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<CWindow> pDlg = HoldWindow(hDlg);
    if (!pDlg)
        return 0;
    if (!pDlg->m_pDialog)
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    const DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    if (proc != nullptr)
    {
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        const INT_PTR nResult = proc(hDlg, Msg, wParam, lParam);
        if (!IsWindow(hDlg))
            return 0;
        if (nResult != 0)
        {
            // These answer through the return value; the rest through DWLP_MSGRESULT.
            if (Msg == WM_INITDIALOG)
                return nResult;
            return GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
    }
    return DlgDefault(hDlg, Msg, wParam, lParam);
}

extern "C" HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                           HWND hWndParent, DLGPROC lpDialogFunc,
                                           LPARAM dwInitParam)
{
    const HWND hDlg =
        CreateDialogCore(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam);
    if (hDlg != nullptr && (lpTemplate->style & WS_VISIBLE))
        ShowWindow(hDlg, SW_SHOW);
    return IsWindow(hDlg) ? hDlg : nullptr;
}

namespace
{

LPCDLGTEMPLATEA FindTemplate(HINSTANCE hInstance, LPCSTR lpTemplateName)
{
    const HRSRC hRes = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
    if (hRes == nullptr)
        return nullptr;
    const HGLOBAL hData = LoadResource(hInstance, hRes);
    return hData ? static_cast<LPCDLGTEMPLATEA>(LockResource(hData)) : nullptr;
}

} // namespace

extern "C" HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const LPCDLGTEMPLATEA pTemplate = FindTemplate(hInstance, lpTemplateName);
    if (pTemplate == nullptr)
        return nullptr;
    return CreateDialogIndirectParamA(hInstance, pTemplate, hWndParent, lpDialogFunc, dwInitParam);
}

extern "C" INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                           HWND hWndParent, DLGPROC lpDialogFunc,
                                           LPARAM dwInitParam)
{
    const HWND hFocusBefore = GetFocus();
    const HWND hDlg =
        CreateDialogCore(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
    if (hDlg == nullptr)
        return -1;
    return RunModalLoop(hDlg, GetWindow(hDlg, GW_OWNER), hFocusBefore);
}

extern "C" INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const LPCDLGTEMPLATEA pTemplate = FindTemplate(hInstance, lpTemplateName);
    if (pTemplate == nullptr)
        return -1;
    return DialogBoxIndirectParamA(hInstance, pTemplate, hWndParent, lpDialogFunc, dwInitParam);
}

extern "C" BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    CDialogState* pState = DialogStateOf(hDlg);
    if (pState == nullptr)
    {
        if (IsWindow(hDlg))
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pState->m_bEnded = true;
    pState->m_nResult = nResult;
    return TRUE;
}

extern "C" BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg)
{
    if (lpMsg == nullptr || !IsWindow(hDlg))
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    const bool bShift = GetKeyState(VK_SHIFT) < 0;
    switch (lpMsg->message)
    {
    case WM_KEYDOWN:
    {
        const UINT code = DlgCode(lpMsg->hwnd, lpMsg);
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        switch (lpMsg->wParam)
        {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            if (const HWND hNext = GetNextDlgTabItem(hDlg, GetFocus(), bShift ? TRUE : FALSE))
                DlgSetFocus(hNext);
            return TRUE;
        case VK_RETURN:
            PressDefault(hDlg);
            return TRUE;
        case VK_ESCAPE:
            PressCancel(hDlg);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        {
            if (code & DLGC_WANTARROWS)
                break;
            // Arrows move among the buttons of a group.
            const HWND hFocus = GetFocus();
            if (!(code &
                  (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)))
                break;
            // Labels in the group are passed by.
            const BOOL bPrev = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND hNext = GetNextDlgGroupItem(hDlg, hFocus, bPrev);
            for (size_t n = ChildrenOf(hDlg).size(); n > 0 && hNext != nullptr && hNext != hFocus &&
                                                     (DlgCode(hNext, nullptr) & DLGC_STATIC);
                 --n)
                hNext = GetNextDlgGroupItem(hDlg, hNext, bPrev);
            if (hNext != nullptr && (DlgCode(hNext, nullptr) & DLGC_STATIC))
                hNext = nullptr;
            if (hNext != nullptr && hNext != hFocus)
                DlgSetFocus(hNext);
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR:
    {
        const UINT code = DlgCode(lpMsg->hwnd, lpMsg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        const char32_t ch = char32_t(lpMsg->wParam);
        if (ch == U'\t' || ch == U'\r' || ch == U'\n' || ch == 0x1B)
            return TRUE;
        if (DlgMnemonic(hDlg, ch))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (DlgMnemonic(hDlg, char32_t(lpMsg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

extern "C" HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg))
        return nullptr;
    const std::vector<HWND> kids = ChildrenOf(hDlg);
    const int n = int(kids.size());
    const HWND hAt = DirectChild(hDlg, hCtl);
    int nAt = hAt ? int(std::find(kids.begin(), kids.end(), hAt) - kids.begin()) : -1;
    if (nAt < 0)
        nAt = bPrevious ? n : -1;
    for (int i = 1; i <= n; ++i)
    {
        const int j = ((bPrevious ? nAt - i : nAt + i) % n + n) % n;
        const HWND h = kids[size_t(j)];
        const DWORD dwStyle = StyleOf(h);
        if ((dwStyle & WS_TABSTOP) && (dwStyle & WS_VISIBLE) && !(dwStyle & WS_DISABLED))
            return h;
    }
    return hCtl;
}

extern "C" HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg))
        return nullptr;
    const std::vector<HWND> kids = ChildrenOf(hDlg);
    const HWND hAt = DirectChild(hDlg, hCtl);
    const auto it = std::find(kids.begin(), kids.end(), hAt);
    if (hAt == nullptr || it == kids.end())
        return kids.empty() ? nullptr : kids.front();
    const int nAt = int(it - kids.begin());
    int nStart = nAt;
    while (nStart > 0 && !(StyleOf(kids[size_t(nStart)]) & WS_GROUP))
        --nStart;
    int nEnd = nAt + 1;
    while (nEnd < int(kids.size()) && !(StyleOf(kids[size_t(nEnd)]) & WS_GROUP))
        ++nEnd;
    const int nSize = nEnd - nStart;
    for (int i = 1; i < nSize; ++i)
    {
        const int nOffset = nAt - nStart + (bPrevious ? -i : i);
        const HWND h = kids[size_t(nStart + ((nOffset % nSize) + nSize) % nSize)];
        const DWORD dwStyle = StyleOf(h);
        if ((dwStyle & WS_VISIBLE) && !(dwStyle & WS_DISABLED))
            return h;
    }
    return hCtl;
}

extern "C" BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    if (!IsWindow(hDlg) || lpRect == nullptr)
        return FALSE;
    *lpRect =
        DialogUnitsToCells(int(lpRect->left), int(lpRect->top), int(lpRect->right - lpRect->left),
                           int(lpRect->bottom - lpRect->top));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Controls by id

extern "C" HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    const CWindow* p = LookupWindow(hDlg);
    if (p == nullptr)
        return nullptr;
    for (HWND h : p->m_arrChildren)
        if (const CWindow* pChild = LookupWindow(h); pChild && int(pChild->m_nId) == nIDDlgItem)
            return h;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

extern "C" int GetDlgCtrlID(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    return (p != nullptr && p->IsChild()) ? int(p->m_nId) : 0;
}

extern "C" UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    const HWND h = GetDlgItem(hDlg, nIDDlgItem);
    if (h == nullptr)
    {
        if (lpString != nullptr && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    return UINT(GetWindowTextA(h, lpString, cchMax));
}

extern "C" BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    const HWND h = GetDlgItem(hDlg, nIDDlgItem);
    return h ? SetWindowTextA(h, lpString) : FALSE;
}

extern "C" UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated != nullptr)
        *lpTranslated = FALSE;
    const HWND h = GetDlgItem(hDlg, nIDDlgItem);
    if (h == nullptr)
        return 0;
    char szText[64];
    const int nLength = GetWindowTextLengthA(h);
    if (nLength >= int(sizeof szText))
        return 0;
    GetWindowTextA(h, szText, int(sizeof szText));
    const char* p = szText;
    while (*p == ' ')
        ++p;
    bool bNegative = false;
    if (bSigned && (*p == '-' || *p == '+'))
        bNegative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        n = n * 10 + unsigned(*p - '0');
        if (n > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return 0;
    if (bSigned && (bNegative ? n > 0x80000000ull : n > 0x7FFFFFFFull))
        return 0;
    if (lpTranslated != nullptr)
        *lpTranslated = TRUE;
    return bNegative ? UINT(-int64_t(n)) : UINT(n);
}

extern "C" BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    char szText[16];
    if (bSigned)
        snprintf(szText, sizeof szText, "%d", int(uValue));
    else
        snprintf(szText, sizeof szText, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, szText);
}

extern "C" BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    const HWND h = GetDlgItem(hDlg, nIDButton);
    if (h == nullptr)
        return FALSE;
    SendMessageA(h, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

extern "C" UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    const HWND h = GetDlgItem(hDlg, nIDButton);
    return h ? UINT(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                       LPARAM lParam)
{
    const HWND h = GetDlgItem(hDlg, nIDDlgItem);
    return h ? SendMessageA(h, Msg, wParam, lParam) : 0;
}
