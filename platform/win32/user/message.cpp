// Messages: sending, the posted queue, and the one path by which display input becomes
// messages (keys to the focus window, the mouse to the window under it).
#include "wndmgr.h"

#include <algorithm>
#include <climits>

using namespace win32;
using namespace win32::detail;

// Turns display events into queued messages and delivers messages to window procedures.
// TranslateEvent records the key state and fills the input queue; NextMessage hands out posted
// messages, then input, then a pending quit, and only after these repaints and asks the display
// for another event. GetMessageA wraps that loop, while PeekMessageA looks at the queues alone.
// TranslateMessage depends on the last key press removed from the queue, so it must run before the
// next one is removed. SendMessageA goes round the queues and calls the procedure at once.
extern "C" LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<CWindow> pWnd = HoldWindow(hWnd);
    if (!pWnd)
        return 0;
    const WNDPROC proc = pWnd->m_pfnProc;
    // pWnd keeps the window's memory alive while the procedure may destroy it.
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

extern "C" BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted: the message then reaches the program's loop, which must handle it
    // itself, since DispatchMessageA drops it.
    if (hWnd != nullptr && !IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg{};
    msg.hwnd = hWnd;
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The time is a count of display events, not a clock, so messages posted during the same event
    // carry equal times.
    msg.time = State().m_nEventSerial;
    State().m_queuePosted.push_back(msg);
    return TRUE;
}

extern "C" LONG GetMessageTime(void)
{
    return LONG(State().m_nEventTime);
}

// Only sets a flag. Messages already queued are still handed out first, and a second call before
// the quit is delivered replaces the exit code.
extern "C" void PostQuitMessage(int nExitCode)
{
    auto& st = State();
    st.m_bQuit = true;
    st.m_nQuitCode = nExitCode;
}

namespace
{

bool IsInputMessage(UINT nMsg)
{
    return (nMsg >= WM_KEYFIRST && nMsg <= WM_KEYLAST) ||
           (nMsg >= WM_MOUSEFIRST && nMsg <= WM_MOUSELAST);
}

// Posted messages go before input. Entries for windows that are gone are dropped even when bRemove
// is false; otherwise a peek leaves the entry in front and the next call finds it again.
bool PopQueued(MSG& msg, bool bRemove)
{
    auto& st = State();
    while (!st.m_queuePosted.empty())
    {
        msg = st.m_queuePosted.front();
        if (msg.hwnd != nullptr && !IsWindow(msg.hwnd))
        {
            st.m_queuePosted.pop_front();
            continue;
        }
        if (bRemove)
            st.m_queuePosted.pop_front();
        return true;
    }
    while (!st.m_queueInput.empty())
    {
        const CInputMessage item = st.m_queueInput.front();
        // Input for a window that went away, or whose top-level window was disabled (a modal
        // loop runs over it), goes nowhere.
        const HWND hTop = TopLevelOf(item.m_msg.hwnd);
        // Only the top-level window is tested here. Input for a disabled child passes and is
        // stopped in DispatchMessageA.
        if (hTop == nullptr || !IsWindowEnabled(hTop))
        {
            st.m_queueInput.pop_front();
            continue;
        }
        msg = item.m_msg;
        if (bRemove)
        {
            st.m_queueInput.pop_front();
            // MSG has no place for the typed character, so the whole item is kept for
            // TranslateMessage. A peek that does not remove the key leaves m_lastKey as it was.
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
                st.m_lastKey = item;
        }
        return true;
    }
    return false;
}

} // namespace

namespace win32::detail
{

// NextMessage returns false both for a quit and for the end of input; this lets a caller ask about
// the latter.
bool InputEnded()
{
    return State().m_bInputEnded;
}

bool NextMessage(MSG& msg)
{
    auto& st = State();
    for (;;)
    {
        if (PopQueued(msg, true))
            return true;
        if (st.m_bQuit)
        {
            // A quit is delivered once. A nested loop that receives it has to post it again if the
            // loop around it is to end as well.
            st.m_bQuit = false;
            msg = MSG{};
            msg.message = WM_QUIT;
            msg.wParam = WPARAM(st.m_nQuitCode);
            return false;
        }
        if (st.m_bInputEnded)
        {
            msg = MSG{};
            return false;
        }
        // Repainting waits until nothing is queued, so a run of messages costs one repaint, and
        // the display shows their result before the next event is asked for.
        RepaintIfDirty();
        IDisplay* pDisplay = GetDisplay();
        InputEvent ev;
        if (pDisplay == nullptr || !pDisplay->NextEvent(ev))
        {
            // A missing display counts as the end of input. The loop goes round once more instead
            // of returning, so messages posted by WM_PAINT handlers during the repaint above are
            // still handed out.
            st.m_bInputEnded = true;
            continue;
        }
        // One event may queue no message, one or several, so the loop goes back to the queues to
        // see.
        TranslateEvent(ev);
    }
}

} // namespace win32::detail

// The window and the message range are ignored, so a caller that filters still gets everything. A
// null pointer gives -1, which a loop testing only for non-zero takes as a message.
extern "C" BOOL GetMessageA(LPMSG lpMsg, HWND, UINT, UINT)
{
    if (lpMsg == nullptr)
        return -1;
    // No more input ends the program's loop as WM_QUIT would.
    if (!NextMessage(*lpMsg))
    {
        // At the end of input NextMessage leaves an empty MSG, so the exit code in wParam is 0;
        // after PostQuitMessage it is the code given there.
        lpMsg->message = WM_QUIT;
        return FALSE;
    }
    return TRUE;
}

// Looks only at what is queued already: it neither repaints nor asks the display for events. The
// filters are ignored here too.
extern "C" BOOL PeekMessageA(LPMSG lpMsg, HWND, UINT, UINT, UINT wRemoveMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    if (PopQueued(*lpMsg, (wRemoveMsg & PM_REMOVE) != 0))
        return TRUE;
    auto& st = State();
    if (st.m_bQuit)
    {
        *lpMsg = MSG{};
        lpMsg->message = WM_QUIT;
        lpMsg->wParam = WPARAM(st.m_nQuitCode);
        // Without PM_REMOVE the quit stays pending, and the next call reports it again.
        if (wRemoveMsg & PM_REMOVE)
            st.m_bQuit = false;
        return TRUE;
    }
    return FALSE;
}

extern "C" BOOL TranslateMessage(const MSG* lpMsg)
{
    auto& st = State();
    if (lpMsg == nullptr || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    // The character is looked up in the last removed key press, so time, window, key and message
    // must all match. A copy that the program changed, or a key that types nothing, gives FALSE.
    CInputMessage& last = st.m_lastKey;
    if (last.m_chTyped == 0 || last.m_msg.time != lpMsg->time || last.m_msg.hwnd != lpMsg->hwnd ||
        last.m_msg.wParam != lpMsg->wParam || last.m_msg.message != lpMsg->message)
        return FALSE;
    CInputMessage ch;
    ch.m_msg = last.m_msg;
    ch.m_msg.message = last.m_bSys ? WM_SYSCHAR : WM_CHAR;
    ch.m_msg.wParam = WPARAM(last.m_chTyped);
    // Cleared so that a second call for the same key press does not type the character twice.
    last = CInputMessage{};
    // Ahead of the key's WM_KEYUP.
    st.m_queueInput.push_front(ch);
    return TRUE;
}

// The enabled state is tested at delivery, because a handler may have disabled the window after
// the input was queued. The test covers key and mouse messages; WM_SYSCOMMAND and the scroll
// messages lie outside those ranges and pass.
extern "C" LRESULT DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == nullptr || lpMsg->hwnd == nullptr)
        return 0;
    // A disabled window takes no input.
    if (IsInputMessage(lpMsg->message) && !IsEnabledChain(lpMsg->hwnd))
        return 0;
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// ---------------------------------------------------------------------------------------------
// Input events to messages

namespace
{

enum class Area
{
    None,
    Client,
    NonClient,
    CloseBox,
    VScroll,
    HScroll,
};

struct CHit
{
    HWND m_hWnd = nullptr;
    Area m_area = Area::None;
};

bool Contains(const RECT& rc, POINT pt)
{
    return PtInRect(&rc, pt) != FALSE;
}

// The box is the three cells of "[x]" that DrawNonClient writes at cx - 4, so the two must change
// together. With the right edge at 20 it covers columns 16 to 18, and 19 is the frame's corner.
bool OnCloseBox(const CWindow& wnd, POINT pt)
{
    // WS_CAPTION is made of two bits, so the masked style is compared with the full mask; a plain
    // non-zero test would accept a window with only a border.
    if ((wnd.m_dwStyle & (WS_CAPTION | WS_SYSMENU)) != (WS_CAPTION | WS_SYSMENU) || wnd.IsChild())
        return false;
    const RECT rc = WindowRectOnScreen(wnd);
    return pt.y == rc.top && pt.x >= rc.right - 4 && pt.x <= rc.right - 2;
}

// Children are tried from last to first, because the last one is painted on top. The first that
// contains the point decides, even if the point is on its frame, and siblings below it are not
// asked. Hidden children and those transparent to the mouse let the search go on.
CHit HitIn(HWND hWnd, POINT pt)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return {};
    const RECT rcClient = ClientRectOnScreen(*p);
    if (Contains(rcClient, pt))
    {
        for (auto it = p->m_arrChildren.rbegin(); it != p->m_arrChildren.rend(); ++it)
        {
            const CWindow* pChild = LookupWindow(*it);
            if (pChild == nullptr || !(pChild->m_dwStyle & WS_VISIBLE) ||
                !Contains(WindowRectOnScreen(*pChild), pt) || IsTransparentToMouse(*it))
                continue;
            return HitIn(*it, pt);
        }
        return {hWnd, Area::Client};
    }
    if (OnCloseBox(*p, pt))
        return {hWnd, Area::CloseBox};
    const RECT rcWindow = WindowRectOnScreen(*p);
    const RECT in = NonClientInsets(*p);
    if ((p->m_dwStyle & WS_VSCROLL) && pt.x == rcWindow.right - in.right && pt.y >= rcClient.top &&
        pt.y < rcClient.bottom)
        return {hWnd, Area::VScroll};
    if ((p->m_dwStyle & WS_HSCROLL) && pt.y == rcClient.bottom && pt.x >= rcClient.left &&
        pt.x < rcClient.right)
        return {hWnd, Area::HScroll};
    return {hWnd, Area::NonClient};
}

// The list runs from bottom to top, so it is searched backwards. The search ends at the topmost
// visible window under the point even if that is disabled, so a disabled window shields the ones
// behind it.
CHit HitTest(POINT pt)
{
    const auto& list = State().m_arrTopLevel;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        const CWindow* p = LookupWindow(*it);
        if (p == nullptr || !(p->m_dwStyle & WS_VISIBLE) || !Contains(WindowRectOnScreen(*p), pt))
            continue;
        return HitIn(*it, pt);
    }
    return {};
}

void QueueInput(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, char32_t chTyped = 0,
                bool bSys = false)
{
    auto& st = State();
    CInputMessage item;
    item.m_msg.hwnd = hWnd;
    item.m_msg.message = nMsg;
    item.m_msg.wParam = wParam;
    item.m_msg.lParam = lParam;
    // Messages queued for one event share its number, which TranslateMessage uses to recognise the
    // key press.
    item.m_msg.time = st.m_nEventSerial;
    item.m_chTyped = chTyped;
    item.m_bSys = bSys;
    st.m_queueInput.push_back(item);
}

// Virtual keys of letters and digits equal their upper-case ASCII codes, so 'q' and 'Q' both give
// 'Q'. Zero means no key is known, and the caller then queues a character message directly.
UINT VkOfChar(char32_t ch)
{
    if (ch >= U'a' && ch <= U'z')
        return UINT(ch - U'a' + 'A');
    if ((ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9'))
        return UINT(ch);
    switch (ch)
    {
    case U' ':
        return VK_SPACE;
    case U'+':
        return VK_OEM_PLUS;
    case U'-':
        return VK_OEM_MINUS;
    case U'*':
        return VK_MULTIPLY;
    default:
        return 0;
    }
}

// Keyboard input goes to the focus window, else to the active window.
HWND KeyTarget()
{
    auto& st = State();
    if (st.m_hFocus != nullptr && IsWindow(st.m_hFocus))
        return st.m_hFocus;
    return IsWindow(st.m_hActive) ? st.m_hActive : nullptr;
}

void QueueKey(HWND hWnd, UINT vk, char32_t chTyped, bool bAlt)
{
    // The low word is a repeat count of 1, and bit 29 says that Alt is held.
    const LPARAM lDown = 1 | (bAlt ? (1 << 29) : 0);
    // A release adds bit 30 (the key was down) and bit 31 (it is going up): 0xC0000001 without
    // Alt, 0xE0000001 with it.
    const LPARAM lUp = lDown | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // The press alone carries the character, and the release is queued right behind it;
    // TranslateMessage later puts the character between the two.
    QueueInput(hWnd, bAlt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lDown, chTyped, bAlt);
    QueueInput(hWnd, bAlt ? WM_SYSKEYUP : WM_KEYUP, vk, lUp);
}

// The wheel scrolls the window under the pointer, as where the system scrolls windows that do
// not have the focus: in a terminal nothing shows which window has it but its caret. A window
// that does not scroll passes the message to its parent (DefWindowProc).
void TranslateWheel(const InputEvent& ev)
{
    auto& st = State();
    if (ev.wheel == 0)
        return;
    HWND hWnd = st.m_hCapture != nullptr && IsWindow(st.m_hCapture) ? st.m_hCapture : nullptr;
    if (hWnd == nullptr)
    {
        const CHit hit = HitTest(POINT{ev.x, ev.y});
        if (hit.m_hWnd == nullptr || !IsEnabledChain(hit.m_hWnd))
            return;
        hWnd = hit.m_hWnd;
    }
    WPARAM keys = 0;
    if (ev.shift)
        keys |= MK_SHIFT;
    if (ev.ctrl)
        keys |= MK_CONTROL;
    const int nDelta = std::clamp(ev.wheel, -SHRT_MAX / WHEEL_DELTA, SHRT_MAX / WHEEL_DELTA);
    // The point stays in screen coordinates, as the message carries it.
    QueueInput(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(short(nDelta * WHEEL_DELTA))),
               MAKELPARAM(ev.x, ev.y));
}

// The capture window is served first. Without one, the window under the point gets the event, and
// where it was hit decides between a mouse message, a close command and scrolling.
void TranslateMouse(const InputEvent& ev)
{
    auto& st = State();
    const POINT pt{ev.x, ev.y};
    const bool bDown = ev.kind == InputKind::MouseDown;
    const bool bUp = ev.kind == InputKind::MouseUp;
    // The flag changes before the key mask is built, so wParam describes the state after the
    // event: a left press includes MK_LBUTTON, its release does not. Button 2 is the right one, 1
    // the middle one, and any other counts as left.
    if (bDown || bUp)
    {
        bool* pState =
            ev.button == 2 ? &st.m_bRButton : (ev.button == 1 ? &st.m_bMButton : &st.m_bLButton);
        *pState = bDown;
    }
    WPARAM keys = 0;
    if (st.m_bLButton)
        keys |= MK_LBUTTON;
    if (st.m_bRButton)
        keys |= MK_RBUTTON;
    if (st.m_bMButton)
        keys |= MK_MBUTTON;
    if (ev.shift)
        keys |= MK_SHIFT;
    if (ev.ctrl)
        keys |= MK_CONTROL;

    UINT nMsg = WM_MOUSEMOVE;
    if (bDown)
        nMsg = ev.button == 2 ? WM_RBUTTONDOWN : (ev.button == 1 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN);
    else if (bUp)
        nMsg = ev.button == 2 ? WM_RBUTTONUP : (ev.button == 1 ? WM_MBUTTONUP : WM_LBUTTONUP);

    // A capture left behind in a window that a modal loop disabled ends here.
    if (st.m_hCapture != nullptr && !IsWindowEnabled(TopLevelOf(st.m_hCapture)))
        ReleaseCapture();
    // Capture takes all the mouse, wherever it is.
    if (st.m_hCapture != nullptr && IsWindow(st.m_hCapture))
    {
        POINT ptClient = pt;
        ScreenToClient(st.m_hCapture, &ptClient);
        // Outside the client area the coordinates can be negative or too large. Each is packed
        // into 16 bits, so -1 becomes 0xFFFF and the receiver must extend the sign.
        QueueInput(st.m_hCapture, nMsg, keys, MAKELPARAM(ptClient.x, ptClient.y));
        return;
    }

    const CHit hit = HitTest(pt);
    // Read before it is cleared, because the close box case below compares with it. A left release
    // that gets this far ends the press wherever it lands, so a later release over the box does
    // not close the window.
    const HWND hCloseDown = st.m_hCloseBoxDown;
    if (bUp && ev.button == 0)
        st.m_hCloseBoxDown = nullptr;
    // A disabled window swallows the event, and a click on it does not activate it.
    if (hit.m_hWnd == nullptr || !IsEnabledChain(hit.m_hWnd))
        return;
    const HWND hTop = TopLevelOf(hit.m_hWnd);
    // Activation sends its messages at once, while the click is only queued, so the window learns
    // that it is active before it gets the button.
    if (bDown && st.m_hActive != hTop)
        Activate(hTop);
    switch (hit.m_area)
    {
    case Area::Client:
    {
        POINT ptClient = pt;
        ScreenToClient(hit.m_hWnd, &ptClient);
        QueueInput(hit.m_hWnd, nMsg, keys, MAKELPARAM(ptClient.x, ptClient.y));
        break;
    }
    case Area::CloseBox:
        // The close box acts when the button is let go over it after being pressed on it.
        if (bDown && ev.button == 0)
            st.m_hCloseBoxDown = hit.m_hWnd;
        else if (bUp && ev.button == 0 && hCloseDown == hit.m_hWnd)
            QueueInput(hit.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(pt.x, pt.y));
        break;
    case Area::VScroll:
    case Area::HScroll:
    {
        // A bar acts on the left press alone; moves and releases over it queue nothing.
        if (!bDown || ev.button != 0)
            break;
        const bool bVert = hit.m_area == Area::VScroll;
        const CWindow* p = LookupWindow(hit.m_hWnd);
        const RECT rc = ClientRectOnScreen(*p);
        const SCROLLINFO& si = bVert ? p->m_siVert : p->m_siHorz;
        const int nAt = bVert ? int(pt.y - rc.top) : int(pt.x - rc.left);
        const int nLength = bVert ? int(rc.bottom - rc.top) : int(rc.right - rc.left);
        WORD code;
        // The vertical codes serve both directions, since SB_LINELEFT and its companions have the
        // same values. On a bar one cell long this first test wins.
        if (nAt == 0)
            code = SB_LINEUP;
        else if (nAt == nLength - 1)
            code = SB_LINEDOWN;
        else
        {
            // Above or below the thumb, a page; on it, nothing.
            int nThumbAt = 0, nThumb = 0;
            // The arrows take one cell at each end, hence the track of nLength - 2. When the
            // content fits on the page there is no thumb and the click does nothing.
            if (!ScrollThumb(si, nLength - 2, &nThumbAt, &nThumb))
                break;
            // The thumb's place counts from the start of the track, one cell after the first
            // arrow. For a bar of 12 cells, range 0 to 99, page 20 and position 40, the thumb is
            // 10 * 20 / 100 = 2 cells long and starts at 8 * 40 / 80 = 4, so at cell 5 of the bar:
            // a click on cell 4 pages up, one on cell 7 pages down.
            nThumbAt += 1;
            if (nAt < nThumbAt)
                code = SB_PAGEUP;
            else if (nAt >= nThumbAt + nThumb)
                code = SB_PAGEDOWN;
            else
                break;
        }
        const UINT nScroll = bVert ? WM_VSCROLL : WM_HSCROLL;
        QueueInput(hit.m_hWnd, nScroll, MAKEWPARAM(code, 0), 0);
        QueueInput(hit.m_hWnd, nScroll, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        break;
    }
    default:
        break;
    }
}

} // namespace

namespace win32::detail
{

void TranslateEvent(const InputEvent& ev)
{
    auto& st = State();
    ++st.m_nEventSerial;
    st.m_nEventTime = ev.time != 0 ? ev.time : GetTickCount();
    st.m_bShift = ev.shift;
    st.m_bCtrl = ev.ctrl;
    st.m_bAlt = ev.alt;
    switch (ev.kind)
    {
    case InputKind::Key:
    {
        const HWND hWnd = KeyTarget();
        if (hWnd == nullptr)
            return;
        char32_t ch = 0;
        switch (ev.vk)
        {
        case VK_BACK:
            ch = 8;
            break;
        case VK_TAB:
            ch = U'\t';
            break;
        case VK_RETURN:
            ch = ev.ctrl ? U'\n' : U'\r';
            break;
        case VK_ESCAPE:
            ch = 0x1B;
            break;
        case VK_SPACE:
            ch = U' ';
            break;
        default:
            if (ev.alt && ev.vk >= 'A' && ev.vk <= 'Z')
                ch = ev.shift ? char32_t(ev.vk) : char32_t(ev.vk - 'A' + 'a');
            else if (ev.alt && ev.vk >= '0' && ev.vk <= '9')
                ch = char32_t(ev.vk);
            break;
        }
        if (ev.ctrl && ev.vk != VK_RETURN)
            ch = 0;
        QueueKey(hWnd, ev.vk, ch, ev.alt);
        break;
    }
    case InputKind::Char:
    {
        const HWND hWnd = KeyTarget();
        if (hWnd == nullptr || ev.ch == 0)
            return;
        if (const UINT vk = VkOfChar(ev.ch); vk != 0)
            QueueKey(hWnd, vk, ev.ch, ev.alt);
        else
            QueueInput(hWnd, ev.alt ? WM_SYSCHAR : WM_CHAR, WPARAM(ev.ch),
                       1 | (ev.alt ? (1 << 29) : 0));
        break;
    }
    case InputKind::MouseDown:
    case InputKind::MouseUp:
    case InputKind::MouseMove:
        TranslateMouse(ev);
        break;
    case InputKind::MouseWheel:
        TranslateWheel(ev);
        break;
    case InputKind::Resize:
        st.m_screen.Resize(ev.x, ev.y);
        CenterDialogs();
        MarkDirty();
        break;
    }
}

} // namespace win32::detail

// ---------------------------------------------------------------------------------------------
// Notifications of controls

LRESULT win32::detail::NotifyParentCommand(HWND hCtl, UINT nCode)
{
    const HWND hParent = GetParent(hCtl);
    if (hParent == nullptr)
        return 0;
    return SendMessageA(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hCtl), nCode),
                        reinterpret_cast<LPARAM>(hCtl));
}

LRESULT win32::detail::NotifyParent(HWND hCtl, NMHDR& hdr)
{
    const HWND hParent = GetParent(hCtl);
    // The header is completed before the parent is looked at, so the caller finds it filled even
    // when nobody is told. Its code field must be set by the caller.
    hdr.hwndFrom = hCtl;
    hdr.idFrom = UINT_PTR(GetDlgCtrlID(hCtl));
    if (hParent == nullptr)
        return 0;
    // Sent and never posted: lParam points to the caller's header, which needs to live only until
    // this call returns.
    return SendMessageA(hParent, WM_NOTIFY, WPARAM(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}
