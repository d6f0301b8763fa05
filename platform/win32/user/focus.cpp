// The keyboard focus, the active window, mouse capture and the key state.
#include "wndmgr.h"

using namespace win32;
using namespace win32::detail;

namespace win32::detail
{

// Keeps the focus, active and capture windows in the shared state and sends the messages that
// announce a change. SetFocus validates its window and activates the top-level one before
// MoveFocus runs, so activation comes first. The messages run handlers at once, and these may call
// back in here; the new handle is therefore stored before a send, and MoveFocus and Activate test
// it again before they greet the new window. ForgetWindow drops a window's handles without sending
// anything. GetKeyState reads flags that TranslateEvent sets from display events.
void MoveFocus(HWND hWnd)
{
    auto& st = State();
    if (st.m_hFocus == hWnd)
        return;
    const HWND hOld = st.m_hFocus;
    // Stored before any message goes out, so a handler that asks for the focus sees the new
    // window, and a nested call for the same window returns at the test above.
    st.m_hFocus = hWnd;
    MarkDirty();
    if (hWnd != nullptr)
    {
        // A dialog remembers where its focus was, to give it back when it is activated again.
        if (CDialogState* pDlg = DialogStateOf(TopLevelOf(hWnd)); pDlg != nullptr)
            pDlg->m_hFocusSave = hWnd;
    }
    if (hOld != nullptr && IsWindow(hOld))
        SendMessageA(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The old window's handler may have moved the focus on.
    if (hWnd != nullptr && st.m_hFocus == hWnd && IsWindow(hWnd))
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(IsWindow(hOld) ? hOld : nullptr),
                     0);
}

void Activate(HWND hWnd)
{
    auto& st = State();
    if (hWnd != nullptr)
    {
        hWnd = TopLevelOf(hWnd);
        if (hWnd == nullptr)
            return;
        // Raising comes before the test for the active window, so a window that is already active
        // still comes to the front.
        RaiseWindow(hWnd);
    }
    if (st.m_hActive == hWnd)
        return;
    const HWND hOld = st.m_hActive;
    st.m_hActive = hWnd;
    MarkDirty();
    if (hOld != nullptr && IsWindow(hOld))
        SendMessageA(hOld, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
    // The focus does not stay behind in a window that is no longer active.
    if (st.m_hFocus != nullptr && hOld != nullptr && TopLevelOf(st.m_hFocus) == hOld)
        MoveFocus(nullptr);
    // The old window's handlers may have activated another window or destroyed this one; a nested
    // Activate has then sent its own messages.
    if (hWnd != nullptr && st.m_hActive == hWnd && IsWindow(hWnd))
        SendMessageA(hWnd, WM_ACTIVATE, WA_ACTIVE,
                     reinterpret_cast<LPARAM>(IsWindow(hOld) ? hOld : nullptr));
}

void ForgetWindow(HWND hWnd)
{
    auto& st = State();
    if (st.m_hFocus == hWnd)
        st.m_hFocus = nullptr;
    if (st.m_hActive == hWnd)
        st.m_hActive = nullptr;
    if (st.m_hCapture == hWnd)
        st.m_hCapture = nullptr;
    if (st.m_caret.m_hWnd == hWnd)
        st.m_caret = CCaret{};
    if (st.m_hCloseBoxDown == hWnd)
        st.m_hCloseBoxDown = nullptr;
    // The handle may be saved in a dialog other than the one being looked at first, so the whole
    // map is searched.
    st.m_mapWindows.ForEach(
        [&](uintptr_t, const std::shared_ptr<CWindow>& pWnd)
        {
            if (pWnd->m_pDialog && pWnd->m_pDialog->m_hFocusSave == hWnd)
                pWnd->m_pDialog->m_hFocusSave = nullptr;
        });
}

} // namespace win32::detail

// Returns the window that had the focus. Null can mean a refusal, but also that no window had the
// focus before.
extern "C" HWND SetFocus(HWND hWnd)
{
    auto& st = State();
    const HWND hOld = st.m_hFocus;
    if (hWnd == nullptr)
    {
        MoveFocus(nullptr);
        return hOld;
    }
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only an enabled window can take the focus, and only one that shows (its top-level window
    // may still be about to show, as a dialog is while it initialises).
    if (!IsEnabledChain(hWnd))
        return nullptr;
    for (const CWindow* p = LookupWindow(hWnd); p != nullptr && p->IsChild();
         p = LookupWindow(p->m_hParent))
        if (!(p->m_dwStyle & WS_VISIBLE))
            return nullptr;
    const HWND hTop = TopLevelOf(hWnd);
    // Activation sends messages, and a handler may destroy hWnd or activate something else, which
    // is why both are tested again afterwards.
    if (st.m_hActive != hTop)
        Activate(hTop);
    if (!IsWindow(hWnd) || st.m_hActive != hTop)
        return nullptr;
    MoveFocus(hWnd);
    return IsWindow(hOld) ? hOld : nullptr;
}

extern "C" HWND GetFocus(void)
{
    return State().m_hFocus;
}

extern "C" HWND GetActiveWindow(void)
{
    return State().m_hActive;
}

// A child stands for its top-level window, both in the enabled test and in Activate. Null leaves
// no window active and takes the focus from the old one.
extern "C" HWND SetActiveWindow(HWND hWnd)
{
    auto& st = State();
    const HWND hOld = st.m_hActive;
    if (hWnd != nullptr)
    {
        if (!IsWindow(hWnd))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (!IsEnabledChain(TopLevelOf(hWnd)))
            return nullptr;
    }
    Activate(hWnd);
    return hOld;
}

extern "C" HWND SetCapture(HWND hWnd)
{
    auto& st = State();
    const HWND hOld = st.m_hCapture;
    if (hWnd != nullptr && !IsWindow(hWnd))
        return nullptr;
    st.m_hCapture = hWnd;
    // The old owner hears of the loss only when the capture goes to a different window; capturing
    // again for the same window is silent.
    if (hOld != nullptr && hOld != hWnd && IsWindow(hOld))
        SendMessageA(hOld, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return hOld;
}

extern "C" BOOL ReleaseCapture(void)
{
    auto& st = State();
    const HWND hOld = st.m_hCapture;
    st.m_hCapture = nullptr;
    if (hOld != nullptr && IsWindow(hOld))
        SendMessageA(hOld, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

extern "C" HWND GetCapture(void)
{
    return State().m_hCapture;
}

// The left and right variants share one flag, so either Shift key answers for both. Keys without a
// flag read as up.
extern "C" SHORT GetKeyState(int nVirtKey)
{
    const auto& st = State();
    bool bDown = false;
    switch (nVirtKey)
    {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        bDown = st.m_bShift;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        bDown = st.m_bCtrl;
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        bDown = st.m_bAlt;
        break;
    case VK_LBUTTON:
        bDown = st.m_bLButton;
        break;
    case VK_RBUTTON:
        bDown = st.m_bRButton;
        break;
    case VK_MBUTTON:
        bDown = st.m_bMButton;
        break;
    default:
        break;
    }
    // -32768 sets just the top bit (0x8000), so callers may test for a negative value; the toggle
    // bit stays 0.
    return bDown ? SHORT(-32768) : SHORT(0);
}

extern "C" BOOL MessageBeep(UINT)
{
    // No sound here.
    return TRUE;
}
