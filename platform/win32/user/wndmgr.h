// The window manager's own state: the window table, classes, focus, the queue and the
// dialogs. Shared by the files of platform/win32/user; controls use user_internal.h instead.
#pragma once

#include <keytable.h>
#include "user_internal.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace win32::detail
{

struct CClass
{
    std::string m_strName;
    WNDCLASSA m_wc{};
    bool m_bSystem = false;
    ATOM m_atom = 0;
};

struct CDialogState
{
    bool m_bEnded = false;
    INT_PTR m_nResult = 0;
    WORD m_nDefId = IDOK;
    HWND m_hFocusSave = nullptr;
    // While WM_INITDIALOG runs: activation leaves the focus to the dialog procedure.
    bool m_bInitializing = false;
    // The answer when the loop must end without one (input gone): IDCANCEL for dialogs.
    INT_PTR m_nCancelResult = IDCANCEL;
};

struct CWindow
{
    HWND m_hWnd = nullptr;
    std::shared_ptr<CClass> m_pClass;
    WNDPROC m_pfnProc = nullptr;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    std::string m_strText;
    // Relative to the parent's client area for a child, to the screen for a top-level window.
    RECT m_rcWindow{};
    HWND m_hParent = nullptr;        // a child's parent
    HWND m_hOwner = nullptr;         // a top-level window's owner
    std::vector<HWND> m_arrChildren; // creation order: later ones lie on top
    LONG_PTR m_nId = 0;
    LONG_PTR m_nUserData = 0;
    HINSTANCE m_hInstance = nullptr;
    std::vector<BYTE> m_arrExtra;
    bool m_bCreated = false; // WM_CREATE answered
    bool m_bDestroying = false;
    SCROLLINFO m_siVert{};
    SCROLLINFO m_siHorz{};
    std::unique_ptr<CDialogState> m_pDialog;

    bool IsChild() const { return (m_dwStyle & WS_CHILD) != 0; }
};

struct CCaret
{
    HWND m_hWnd = nullptr;
    int m_nHide = 1; // ShowCaret/HideCaret count: shown at 0
    POINT m_pt{0, 0};
};

struct CInputMessage
{
    MSG m_msg{};
    char32_t m_chTyped = 0; // the character TranslateMessage makes of a key-down
    bool m_bSys = false;
};

struct CUserState
{
    // Every window by its handle.
    CKeyTable<std::shared_ptr<CWindow>> m_mapWindows;
    uintptr_t m_nNextHandle = 0x10000;
    std::vector<std::shared_ptr<CClass>> m_arrClasses;
    ATOM m_nNextAtom = 0xC000;
    std::vector<HWND> m_arrTopLevel; // bottom to top

    HWND m_hFocus = nullptr;
    HWND m_hActive = nullptr;
    HWND m_hCapture = nullptr;
    CCaret m_caret;

    std::deque<MSG> m_queuePosted;
    std::deque<CInputMessage> m_queueInput;
    CInputMessage m_lastKey; // the key-down TranslateMessage may still turn into a character
    DWORD m_nEventSerial = 0;
    DWORD m_nEventTime = 0; // GetMessageTime
    bool m_bQuit = false;
    int m_nQuitCode = 0;
    bool m_bInputEnded = false;
    int m_nModalDepth = 0;

    // Of the input event being handled.
    bool m_bShift = false;
    bool m_bCtrl = false;
    bool m_bAlt = false;
    bool m_bLButton = false;
    bool m_bRButton = false;
    bool m_bMButton = false;
    HWND m_hCloseBoxDown = nullptr;

    bool m_bDirty = true;
    Screen m_screen;

    std::vector<std::pair<HHOOK, HOOKPROC>> m_arrCbtHooks;
    uintptr_t m_nNextHook = 0x100;
    MSGBOXHOOKPROC m_pfnMsgBoxHook = nullptr;
};

CUserState& State();

// The window behind a handle; null (and ERROR_INVALID_WINDOW_HANDLE) when there is none.
CWindow* LookupWindow(HWND hWnd);
// Keeps the window's memory alive across a call that may destroy it.
std::shared_ptr<CWindow> HoldWindow(HWND hWnd);

// Where the client area lies inside the window rectangle (cells taken by each edge).
RECT NonClientInsets(DWORD dwStyle, DWORD dwExStyle, bool bDialog, int nHeight);
RECT NonClientInsets(const CWindow& wnd);
// Window and client rectangles in screen cells.
RECT WindowRectOnScreen(const CWindow& wnd);
RECT ClientRectOnScreen(const CWindow& wnd);
// The client area of every ancestor, intersected: what a window may paint into.
RECT VisibleClipOnScreen(const CWindow& wnd);

HWND TopLevelOf(HWND hWnd);
// The window and all its parents are enabled (visible).
bool IsEnabledChain(HWND hWnd);
bool IsVisibleChain(HWND hWnd);
bool IsDialogWindow(HWND hWnd);
CDialogState* DialogStateOf(HWND hWnd);

void MarkDirty();
// Recomposes the screen when something changed and hands it to the display.
void RepaintIfDirty();
// Takes on the display's size (re-centring the dialogs) without painting.
void SyncScreenSize();
// Places every dialog in the middle of the screen.
void CenterDialogs();
void CenterWindowOnScreen(HWND hWnd);

// Focus and activation without the checks of SetFocus (the caller checked).
void MoveFocus(HWND hWnd);
void Activate(HWND hWnd);
// Brings a top-level window to the top, with the windows it owns above it.
void RaiseWindow(HWND hWnd);
// Called while a window is destroyed: what pointed at it lets go.
void ForgetWindow(HWND hWnd);

// The next message, waiting for input; false when the display has no more input or
// WM_QUIT came (msg then holds WM_QUIT).
bool NextMessage(MSG& msg);
// Ends every modal loop as if cancelled when set; cleared as the outermost loop ends.
bool InputEnded();

// Runs the modal loop of hDlg until EndDialog: the owner is disabled meanwhile; then destroys
// the dialog, enables the owner again, gives the focus back to hFocusBefore and returns the
// result.
INT_PTR RunModalLoop(HWND hDlg, HWND hOwner, HWND hFocusBefore);
// True when the window's class is the named one (any letter case).
bool IsClass(HWND hWnd, const char* pszClass);

// Button internals the dialog manager uses.
bool IsPushButton(HWND hWnd);
// Hit testing treats these as holes: group boxes and statics without SS_NOTIFY.
bool IsTransparentToMouse(HWND hWnd);

// Breaks text of the system code page into lines of at most nWidth cells, at spaces where it
// can and at '\n'. With bPrefix an "&x" takes the cells of x alone.
std::vector<std::string> WrapText(std::string_view text, int nWidth, bool bPrefix);

// DLU rectangle to cells.
RECT DialogUnitsToCells(int x, int y, int cx, int cy);

// Converts an input event into messages for the input queue.
void TranslateEvent(const InputEvent& ev);

// Draws a window's frame, caption and scroll bars.
void DrawNonClient(CWindow& wnd);
// Where the thumb lies on a track of nTrack cells (between the arrows); false when there is
// nothing to scroll.
bool ScrollThumb(const SCROLLINFO& si, int nTrack, int* pnAt, int* pnSize);

} // namespace win32::detail
