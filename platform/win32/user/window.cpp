// Windows: the handle table, classes, creation and destruction, window data, texts, relations,
// enabled and shown states, placement, scroll bar data and the creation hook.
#include "wndmgr.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace win32;
using namespace win32::detail;

namespace win32::detail
{

// Holds the one state that the code below shares: the handle table, the class list, the top-level
// order, the hooks and the screen. A local static is built on the first call, so a static object
// that registers a class while the library loads finds it ready. Functions look a handle up here,
// change the window's record, mark the screen dirty and then send messages. A message handler may
// destroy any window, so after each send a raw CWindow pointer must be looked up again, or the
// window held by a shared pointer beforehand.
CUserState& State()
{
    static CUserState s_state;
    return s_state;
}

namespace
{

// The table's entry of hWnd; null, with the error set, for a handle that names no window.
const std::shared_ptr<CWindow>* FindEntry(HWND hWnd)
{
    const std::shared_ptr<CWindow>* pp =
        State().m_mapWindows.Find(reinterpret_cast<uintptr_t>(hWnd));
    if (pp == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return pp;
}

} // namespace

// The pointer is borrowed: it does not keep the window alive. Use it up to the next message or
// hook call, then look the handle up again, or take HoldWindow instead.
CWindow* LookupWindow(HWND hWnd)
{
    const std::shared_ptr<CWindow>* pp = FindEntry(hWnd);
    return pp != nullptr ? pp->get() : nullptr;
}

// Copies the table's shared pointer, so the CWindow outlives its removal from the table for as
// long as the caller keeps the result. DestroyWindow and CallWindowProcA rely on this while
// foreign code runs.
std::shared_ptr<CWindow> HoldWindow(HWND hWnd)
{
    const std::shared_ptr<CWindow>* pp = FindEntry(hWnd);
    return pp != nullptr ? *pp : nullptr;
}

// Returns the cells the frame and scroll bars take from each side, as widths and not as a
// rectangle. For a captioned window 10 rows high with both scroll bars this gives left 1, top 1,
// right 2, bottom 2.
RECT NonClientInsets(DWORD dwStyle, DWORD dwExStyle, bool bDialog, int nHeight)
{
    RECT rc{0, 0, 0, 0};
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a test
    // for non-zero would take a merely bordered window for a captioned one.
    const bool bCaption = (dwStyle & WS_CAPTION) == WS_CAPTION;
    const bool bFrame =
        bCaption || (dwStyle & (WS_BORDER | WS_DLGFRAME)) != 0 ||
        (dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) != 0 ||
        (bDialog && (dwStyle & DS_MODALFRAME) != 0);
    if (bFrame)
    {
        // A box needs three rows; a lower bordered window gets brackets at its sides.
        rc.left = rc.right = 1;
        if (bCaption || nHeight >= 3)
            rc.top = rc.bottom = 1;
    }
    if (dwStyle & WS_VSCROLL)
        rc.right += 1;
    // The horizontal bar takes a row only if at least one row is left for the client area. A
    // framed window of height 4 has 4 - 1 - 1 = 2 inner rows and gets the bar; at height 3 there
    // is one inner row and the bar is left out.
    if ((dwStyle & WS_HSCROLL) && nHeight - rc.top - rc.bottom >= 2)
        rc.bottom += 1;
    return rc;
}

RECT NonClientInsets(const CWindow& wnd)
{
    return NonClientInsets(wnd.m_dwStyle, wnd.m_dwExStyle, wnd.m_pDialog != nullptr,
                           int(wnd.m_rcWindow.bottom - wnd.m_rcWindow.top));
}

// A child's m_rcWindow is relative to its parent's client area, a top-level window's to the
// screen. This and ClientRectOnScreen call each other up the parent chain: a child at (2, 1) in a
// framed window at (10, 5) starts at (13, 7), since the parent's client area begins at (11, 6).
RECT WindowRectOnScreen(const CWindow& wnd)
{
    RECT rc = wnd.m_rcWindow;
    if (wnd.IsChild())
    {
        if (const CWindow* pParent = LookupWindow(wnd.m_hParent))
        {
            const RECT rcParent = ClientRectOnScreen(*pParent);
            rc.left += rcParent.left;
            rc.right += rcParent.left;
            rc.top += rcParent.top;
            rc.bottom += rcParent.top;
        }
    }
    return rc;
}

RECT ClientRectOnScreen(const CWindow& wnd)
{
    RECT rc = WindowRectOnScreen(wnd);
    const RECT in = NonClientInsets(wnd);
    rc.left += in.left;
    rc.top += in.top;
    rc.right -= in.right;
    rc.bottom -= in.bottom;
    // Insets can exceed a very small window; a framed window one cell wide would end up with right
    // one less than left. The size is held at zero so that callers never see a negative width or
    // height.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

// Starts from the whole screen and cuts it down by the client area of each ancestor. The window's
// own rectangle is not part of the result, so a caller that wants it must intersect it too.
RECT VisibleClipOnScreen(const CWindow& wnd)
{
    RECT rc{0, 0, State().m_screen.Cols(), State().m_screen.Rows()};
    const CWindow* p = &wnd;
    while (p->IsChild())
    {
        p = LookupWindow(p->m_hParent);
        if (p == nullptr)
            break;
        const RECT rcParent = ClientRectOnScreen(*p);
        IntersectRect(&rc, &rc, &rcParent);
    }
    return rc;
}

// Climbs from a child to the first window that is not a child; a top-level window yields itself.
// If a parent handle no longer resolves, the climb stops at the last window found. An unknown
// handle gives null.
HWND TopLevelOf(HWND hWnd)
{
    CWindow* p = LookupWindow(hWnd);
    while (p != nullptr && p->IsChild())
    {
        CWindow* pParent = LookupWindow(p->m_hParent);
        if (pParent == nullptr)
            break;
        p = pParent;
    }
    return p ? p->m_hWnd : nullptr;
}

// A window counts as enabled here only if none of its ancestors is disabled either, unlike
// IsWindowEnabled, which reads the window's own bit alone. Owners are not looked at.
bool IsEnabledChain(HWND hWnd)
{
    for (CWindow* p = LookupWindow(hWnd); p != nullptr;
         p = p->IsChild() ? LookupWindow(p->m_hParent) : nullptr)
        if (p->m_dwStyle & WS_DISABLED)
            return false;
    // The loop also ends at once for a handle that names no window; this second lookup makes that
    // case false instead of true.
    return LookupWindow(hWnd) != nullptr;
}

bool IsVisibleChain(HWND hWnd)
{
    for (CWindow* p = LookupWindow(hWnd); p != nullptr;
         p = p->IsChild() ? LookupWindow(p->m_hParent) : nullptr)
        if (!(p->m_dwStyle & WS_VISIBLE))
            return false;
    return LookupWindow(hWnd) != nullptr;
}

bool IsDialogWindow(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    return p != nullptr && p->m_pDialog != nullptr;
}

CDialogState* DialogStateOf(HWND hWnd)
{
    CWindow* p = LookupWindow(hWnd);
    return p ? p->m_pDialog.get() : nullptr;
}

void MarkDirty()
{
    State().m_bDirty = true;
}

// Centres by the window's full size, frame included: 40 by 10 cells on an 80 by 24 screen go to
// (20, 7). A window larger than the screen is put at 0 so that its top left corner stays visible.
// Children are left alone, and no WM_MOVE is sent.
void CenterWindowOnScreen(HWND hWnd)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || p->IsChild())
        return;
    const Screen& screen = State().m_screen;
    const LONG cx = p->m_rcWindow.right - p->m_rcWindow.left;
    const LONG cy = p->m_rcWindow.bottom - p->m_rcWindow.top;
    LONG x = (screen.Cols() - cx) / 2;
    LONG y = (screen.Rows() - cy) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    p->m_rcWindow = RECT{x, y, x + cx, y + cy};
    MarkDirty();
}

void CenterDialogs()
{
    for (HWND h : std::vector<HWND>(State().m_arrTopLevel))
        if (IsDialogWindow(h))
            CenterWindowOnScreen(h);
}

} // namespace win32::detail

// ---------------------------------------------------------------------------------------------
// Classes

namespace
{

// Class names compare without regard to case, so "Button" and "BUTTON" are one class.
bool SameName(const std::string& a, LPCSTR b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Looks for the best match by name or by atom: a class registered by hInstance itself wins at
// once, then an application class of another module, then a system class. An application can thus
// register its own "EDIT" and get it in place of the built-in one. With bUserOnly, system classes
// are skipped and only hInstance's own class will do.
std::shared_ptr<CClass> FindClass(LPCSTR lpClassName, HINSTANCE hInstance, bool bUserOnly)
{
    auto& st = State();
    if (lpClassName == nullptr)
        return nullptr;
    std::shared_ptr<CClass> pLoose;
    for (const auto& pClass : st.m_arrClasses)
    {
        // A class may be named by its atom, passed as a small integer in place of the pointer. It
        // must be told apart before the string is compared, because such a value cannot be read as
        // text.
        const bool bMatch = IS_INTRESOURCE(lpClassName)
                                ? pClass->m_atom == LOWORD(reinterpret_cast<ULONG_PTR>(lpClassName))
                                : SameName(pClass->m_strName, lpClassName);
        if (!bMatch || (bUserOnly && pClass->m_bSystem))
            continue;
        if (!pClass->m_bSystem && pClass->m_wc.hInstance == hInstance)
            return pClass;
        // Keeps the first candidate found, but lets an application class replace a system class
        // that was met earlier. The search goes on, since an exact match for hInstance may still
        // follow.
        if (!pLoose || (pLoose->m_bSystem && !pClass->m_bSystem))
            pLoose = pClass;
    }
    return bUserOnly && pLoose && pLoose->m_wc.hInstance != hInstance ? nullptr : pLoose;
}

// System and application classes are separate name spaces: a name may exist once among the system
// classes and once for each hInstance. A second registration in the same space fails with
// ERROR_CLASS_ALREADY_EXISTS and returns 0.
ATOM AddClass(const WNDCLASSA& wc, bool bSystem)
{
    auto& st = State();
    if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) ||
        wc.lpszClassName[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const auto& pClass : st.m_arrClasses)
        if (SameName(pClass->m_strName, wc.lpszClassName) && pClass->m_bSystem == bSystem &&
            (bSystem || pClass->m_wc.hInstance == wc.hInstance))
        {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto pClass = std::make_shared<CClass>();
    pClass->m_strName = wc.lpszClassName;
    pClass->m_wc = wc;
    // The caller's name may sit in a temporary buffer, so the stored WNDCLASSA is pointed at the
    // class's own copy. The string must not change afterwards, or this pointer, which
    // GetClassInfoA also hands out, would go stale.
    pClass->m_wc.lpszClassName = pClass->m_strName.c_str();
    pClass->m_wc.lpszMenuName = nullptr;
    pClass->m_bSystem = bSystem;
    pClass->m_atom = st.m_nNextAtom++;
    st.m_arrClasses.push_back(pClass);
    return pClass->m_atom;
}

} // namespace

ATOM win32::detail::RegisterSystemClass(const WNDCLASSA& wc)
{
    return AddClass(wc, true);
}

extern "C" ATOM RegisterClassA(const WNDCLASSA* lpWndClass)
{
    if (lpWndClass == nullptr || lpWndClass->lpfnWndProc == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return AddClass(*lpWndClass, false);
}

// Removes a class only for the module that registered it, and only when no window uses it; system
// classes are not found by this lookup and so cannot be removed.
extern "C" BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    auto& st = State();
    std::shared_ptr<CClass> pClass = FindClass(lpClassName, hInstance, true);
    if (!pClass)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    bool bInUse = false;
    // Windows are matched by the class object and not by name, so a window of another module's
    // class with the same name does not block the removal.
    st.m_mapWindows.ForEach([&](uintptr_t, const std::shared_ptr<CWindow>& pWnd)
                            { bInUse = bInUse || pWnd->m_pClass == pClass; });
    if (bInUse)
    {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    st.m_arrClasses.erase(std::find(st.m_arrClasses.begin(), st.m_arrClasses.end(), pClass));
    return TRUE;
}

extern "C" BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass)
{
    std::shared_ptr<CClass> pClass = FindClass(lpClassName, hInstance, false);
    if (!pClass || lpWndClass == nullptr)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpWndClass = pClass->m_wc;
    return TRUE;
}

extern "C" int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpClassName == nullptr || nMaxCount <= 0)
        return 0;
    const std::string& str = p->m_pClass->m_strName;
    // One byte is kept for the NUL: with nMaxCount 4, "Button" is returned as "But" and the result
    // is 3.
    const size_t n = std::min(str.size(), size_t(nMaxCount - 1));
    memcpy(lpClassName, str.data(), n);
    lpClassName[n] = '\0';
    return int(n);
}

// ---------------------------------------------------------------------------------------------
// Hooks

namespace
{

// Hooks are stored oldest first but run newest first. With A, B and C installed in that order,
// index 0 is C and index 2 is A. An index past the end returns 0, which lets the operation go
// ahead.
LRESULT CallHookFrom(size_t nIndex, int nCode, WPARAM wParam, LPARAM lParam)
{
    // Index counts from the most recently installed hook.
    auto& hooks = State().m_arrCbtHooks;
    if (nIndex >= hooks.size())
        return 0;
    // The procedure is copied out of the list before the call, because a hook may install or
    // remove hooks while it runs and so move the entries.
    const HOOKPROC proc = hooks[hooks.size() - 1 - nIndex].second;
    return proc(nCode, wParam, lParam);
}

} // namespace

// Only WH_CBT hooks are kept; other kinds are refused with ERROR_INVALID_PARAMETER. The module and
// thread arguments are ignored. The returned handle is what UnhookWindowsHookEx and CallNextHookEx
// find the hook by.
extern "C" HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD)
{
    if (idHook != WH_CBT || lpfn == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& st = State();
    HHOOK h = reinterpret_cast<HHOOK>(st.m_nNextHook);
    st.m_nNextHook += 4;
    st.m_arrCbtHooks.emplace_back(h, lpfn);
    return h;
}

extern "C" BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto& hooks = State().m_arrCbtHooks;
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [&](const auto& e) { return e.first == hhk; });
    if (it == hooks.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

// Finds the calling hook by its handle, counted from the newest, and runs the next older one. The
// oldest hook gets 0. So does one that has already removed itself, since its place in the chain is
// no longer known.
extern "C" LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    auto& hooks = State().m_arrCbtHooks;
    for (size_t i = 0; i < hooks.size(); ++i)
        if (hooks[hooks.size() - 1 - i].first == hhk)
            return CallHookFrom(i + 1, nCode, wParam, lParam);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

namespace
{

// Tells a new window its client size and position. A child's position is given in its parent's
// client area, a top-level window's in screen cells, both for the corner of the client area and
// not of the frame.
void SendSizeAndMove(HWND hWnd)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    // The WM_SIZE handler may have destroyed the window, so the pointer from before the send
    // cannot be used.
    p = LookupWindow(hWnd);
    if (p == nullptr)
        return;
    POINT pt{0, 0};
    ClientToScreen(hWnd, &pt);
    if (p->IsChild())
        ScreenToClient(p->m_hParent, &pt);
    SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(pt.x, pt.y));
}

// Brings a top-level window to the top, with the windows it owns above it.
void RaiseTopLevel(HWND hWnd)
{
    auto& list = State().m_arrTopLevel;
    auto it = std::find(list.begin(), list.end(), hWnd);
    if (it == list.end())
        return;
    list.erase(it);
    list.push_back(hWnd);
    // Walks a copy because each recursive call reorders the list. With A, B and C from bottom to
    // top and B owned by A, raising A gives B, C, A, and raising B after it gives C, A, B.
    for (HWND h : std::vector<HWND>(list))
    {
        const CWindow* p = LookupWindow(h);
        if (p != nullptr && p->m_hOwner == hWnd)
            RaiseTopLevel(h);
    }
}

// Takes the handle out of its parent's child list or out of the top-level list. It relies on the
// window's present parent and style, so it must run before either is changed.
void Unlink(CWindow& wnd)
{
    auto& st = State();
    if (wnd.IsChild())
    {
        if (CWindow* pParent = LookupWindow(wnd.m_hParent))
        {
            auto& kids = pParent->m_arrChildren;
            kids.erase(std::remove(kids.begin(), kids.end(), wnd.m_hWnd), kids.end());
        }
    }
    else
    {
        auto& list = st.m_arrTopLevel;
        list.erase(std::remove(list.begin(), list.end(), wnd.m_hWnd), list.end());
    }
}

} // namespace

namespace win32::detail
{
void RaiseWindow(HWND hWnd)
{
    RaiseTopLevel(hWnd);
    MarkDirty();
}
} // namespace win32::detail

extern "C" HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    auto& st = State();
    std::shared_ptr<CClass> pClass = FindClass(lpClassName, hInstance, false);
    if (!pClass)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool bChild = (dwStyle & WS_CHILD) != 0;
    if (bChild && hWndParent == nullptr)
    {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // LookupWindow has already set the error. This check must stay ahead of the code below, which
    // uses the parent's entry without testing it for null.
    if (hWndParent != nullptr && LookupWindow(hWndParent) == nullptr)
        return nullptr;
    // A window on its way out takes no new children: they would outlive it.
    if (bChild && LookupWindow(hWndParent)->m_bDestroying)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // An overlapped window always has a caption.
    if (!bChild && !(dwStyle & WS_POPUP))
        dwStyle |= WS_CAPTION;

    auto pWnd = std::make_shared<CWindow>();
    // Handles come from a counter that only goes up, so a handle kept after its window is gone is
    // not given to a new window by this code.
    const HWND hWnd = reinterpret_cast<HWND>(st.m_nNextHandle);
    st.m_nNextHandle += 4;
    pWnd->m_hWnd = hWnd;
    pWnd->m_pClass = pClass;
    pWnd->m_pfnProc = pClass->m_wc.lpfnWndProc;
    pWnd->m_dwStyle = dwStyle;
    pWnd->m_dwExStyle = dwExStyle;
    pWnd->m_strText = lpWindowName ? lpWindowName : "";
    pWnd->m_hInstance = hInstance;
    // The extra bytes start at zero, and a negative cbWndExtra counts as none. This size is the
    // limit that ExtraRange checks against.
    pWnd->m_arrExtra.assign(size_t(std::max(0, pClass->m_wc.cbWndExtra)), 0);
    // "#32770" is the system's class name for dialog boxes. Windows of that class get their dialog
    // state here, before the first message, so IsDialogWindow already answers true during
    // WM_NCCREATE.
    if (pClass->m_strName == "#32770")
        pWnd->m_pDialog = std::make_unique<CDialogState>();
    const Screen& screen = st.m_screen;
    // A default X also sets Y, whatever was passed for it; a default width likewise decides the
    // height. A default-sized top-level window fills the screen, while a child gets no size at
    // all.
    if (X == CW_USEDEFAULT)
        X = Y = 0;
    if (nWidth == CW_USEDEFAULT)
    {
        nWidth = bChild ? 0 : screen.Cols();
        nHeight = bChild ? 0 : screen.Rows();
    }
    pWnd->m_rcWindow = RECT{X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    if (bChild)
    {
        pWnd->m_hParent = hWndParent;
        // For a child, the menu argument carries the control's id. Other windows get an owner
        // instead.
        pWnd->m_nId = reinterpret_cast<LONG_PTR>(hMenu);
    }
    else
        pWnd->m_hOwner = hWndParent ? TopLevelOf(hWndParent) : nullptr;

    // The window must be in the table and linked to its parent before the hooks and WM_NCCREATE
    // run, since they may already use the handle.
    if (!st.m_mapWindows.Insert(reinterpret_cast<uintptr_t>(hWnd), pWnd))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bChild)
        LookupWindow(hWndParent)->m_arrChildren.push_back(hWnd);
    else
        st.m_arrTopLevel.push_back(hWnd);
    MarkDirty();

    // Carries the values after defaults were filled in: the style includes an added caption, and
    // CW_USEDEFAULT has been replaced. The same structure goes to the hooks, WM_NCCREATE and
    // WM_CREATE, and lives only until this function returns.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = nHeight;
    cs.cx = nWidth;
    cs.y = Y;
    cs.x = X;
    cs.style = LONG(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;

    if (!st.m_arrCbtHooks.empty())
    {
        CBT_CREATEWNDA cbt{&cs, HWND_TOP};
        if (CallHookFrom(0, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hWnd),
                         reinterpret_cast<LPARAM>(&cbt)) != 0)
        {
            // A refused creation takes the normal way out, so the window still receives WM_DESTROY
            // and WM_NCDESTROY, and its parent's list and the table are cleaned up.
            DestroyWindow(hWnd);
            return nullptr;
        }
    }
    if (!SendMessageA(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        DestroyWindow(hWnd);
        return nullptr;
    }
    // A handler may return success and yet have destroyed the window. The same test follows each
    // later step, so the caller never gets a handle that is already dead.
    if (!IsWindow(hWnd))
        return nullptr;
    if (SendMessageA(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsWindow(hWnd))
        return nullptr;
    // This write is sound whatever the handlers did, because pWnd keeps the object alive; the
    // IsWindow test above shows that the window is also still in the table.
    pWnd->m_bCreated = true;
    SendSizeAndMove(hWnd);
    if (!IsWindow(hWnd))
        return nullptr;
    if (!bChild && (dwStyle & WS_VISIBLE) && !(dwStyle & WS_DISABLED))
        Activate(hWnd);
    return IsWindow(hWnd) ? hWnd : nullptr;
}

// Takes a window down in a fixed order: hooks, owned windows, WM_DESTROY, children, WM_NCDESTROY,
// then its entries in the lists and the table. The handle stays valid through WM_NCDESTROY, which
// is where ControlWndProc drops the control's object.
extern "C" BOOL DestroyWindow(HWND hWnd)
{
    auto& st = State();
    std::shared_ptr<CWindow> pWnd = HoldWindow(hWnd);
    if (!pWnd)
        return FALSE;
    // A handler may call DestroyWindow again for the same window. The nested call reports success
    // and leaves the work to the outer one, so each message is sent once.
    if (pWnd->m_bDestroying)
        return TRUE;
    pWnd->m_bDestroying = true;
    MarkDirty();

    if (!st.m_arrCbtHooks.empty())
        CallHookFrom(0, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0);

    // Owned windows go first.
    if (!pWnd->IsChild())
        for (HWND h : std::vector<HWND>(st.m_arrTopLevel))
            if (const CWindow* p = LookupWindow(h); p != nullptr && p->m_hOwner == hWnd)
                DestroyWindow(h);

    // Read before the messages go out, because handlers may move the activation. It is passed on
    // below only if this window had it and no window holds it by then.
    const bool bWasActive = st.m_hActive == hWnd;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    // The children still exist while the window handles WM_DESTROY.
    for (HWND h : std::vector<HWND>(pWnd->m_arrChildren))
        DestroyWindow(h);
    // Comes after the children are gone, so it is the last message the window gets from here.
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);

    Unlink(*pWnd);
    std::shared_ptr<CWindow> pGone;
    st.m_mapWindows.Remove(reinterpret_cast<uintptr_t>(hWnd), pGone);
    ForgetWindow(hWnd);
    if (bWasActive && st.m_hActive == nullptr)
    {
        // Activation passes to the owner, else to the topmost window that can take it.
        HWND hNext = nullptr;
        // The owner is read from the held object, since the window is no longer in the table at
        // this point. An owner that is disabled or hidden is passed over in favour of the search
        // below.
        if (pWnd->m_hOwner && IsWindowEnabled(pWnd->m_hOwner) && IsWindowVisible(pWnd->m_hOwner))
            hNext = pWnd->m_hOwner;
        // The list runs from bottom to top, so the reverse walk meets the topmost window first. If
        // none qualifies, Activate receives null.
        for (auto it = st.m_arrTopLevel.rbegin(); hNext == nullptr && it != st.m_arrTopLevel.rend();
             ++it)
            if (IsWindowEnabled(*it) && IsWindowVisible(*it))
                hNext = *it;
        Activate(hNext);
    }
    return TRUE;
}

extern "C" BOOL IsWindow(HWND hWnd)
{
    auto& st = State();
    return st.m_mapWindows.Find(reinterpret_cast<uintptr_t>(hWnd)) != nullptr;
}

// True for descendants at any depth, not only direct children. A window is not its own child, and
// owned windows do not count.
extern "C" BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    while (p != nullptr && p->IsChild())
    {
        if (p->m_hParent == hWndParent)
            return TRUE;
        p = LookupWindow(p->m_hParent);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Default processing

extern "C" LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return 0;
    switch (Msg)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        // A null text is stored as empty. This m_strText is what the default WM_GETTEXT and
        // WM_GETTEXTLENGTH answer from; a control that keeps its own text must handle all three
        // messages.
        p->m_strText = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        MarkDirty();
        return TRUE;
    case WM_GETTEXT:
    {
        LPSTR buf = reinterpret_cast<LPSTR>(lParam);
        if (buf == nullptr || wParam == 0)
            return 0;
        return LRESULT(CopyTextOut(p->m_strText, buf, size_t(wParam)));
    }
    case WM_GETTEXTLENGTH:
        // Counts bytes and not characters or cells, and leaves out the NUL; a caller needs one
        // byte more for its buffer.
        return LRESULT(p->m_strText.size());
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND value are reserved for the system, so they are
        // masked off before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 pressed in a control closes the top-level window around it. It goes through
        // WM_SYSCOMMAND and WM_CLOSE, so that window can still refuse.
        if (wParam == VK_F4 && GetKeyState(VK_MENU) < 0)
            SendMessageA(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
        {
            const HWND hFocus = GetFocus();
            // The focus moves to the window only when it is not already there or on one of its
            // descendants. Without the test, activating a window would take the focus away from a
            // control inside it.
            if (hFocus == nullptr || (hFocus != hWnd && !IsChild(hWnd, hFocus)))
                SetFocus(hWnd);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // An unhandled wheel message climbs from parent to parent until one handles it or a
        // top-level window is reached, so a list's container can scroll when the list does not.
        if (p->IsChild())
            return SendMessageA(p->m_hParent, Msg, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        // Ends a mouse capture held by the window or one of its children.
        if (const HWND hCapture = GetCapture();
            hCapture != nullptr && (hCapture == hWnd || IsChild(hWnd, hCapture)))
            ReleaseCapture();
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    default:
        return 0;
    }
}

extern "C" LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                   LPARAM lParam)
{
    if (lpPrevWndFunc == nullptr)
        return 0;
    // Keeps the window object alive while the called procedure runs, even if that procedure
    // destroys the window.
    std::shared_ptr<CWindow> hold = HoldWindow(hWnd);
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Window data

namespace
{

// The whole value must fit in the extra bytes. With 8 of them, an 8-byte value fits at index 0,
// but at index 4 it would end at 12 and is refused. Negative indexes that name no known field are
// refused here too.
bool ExtraRange(const CWindow& wnd, int nIndex, size_t nSize)
{
    if (nIndex < 0 || size_t(nIndex) + nSize > wnd.m_arrExtra.size())
    {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// Serves both the LONG and the LONG_PTR calls; nSize matters only for the extra bytes, where it
// says how many to read. A result of 0 may be a stored zero or a failure.
LONG_PTR GetLong(HWND hWnd, int nIndex, size_t nSize)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return 0;
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(p->m_pfnProc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(p->m_hInstance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(p->IsChild() ? p->m_hParent : p->m_hOwner);
    case GWLP_ID:
        return p->m_nId;
    case GWLP_USERDATA:
        return p->m_nUserData;
    case GWL_STYLE:
        return LONG(p->m_dwStyle);
    case GWL_EXSTYLE:
        return LONG(p->m_dwExStyle);
    default:
        if (!ExtraRange(*p, nIndex, nSize))
            return 0;
        if (nSize == sizeof(LONG))
        {
            LONG n;
            // Copied with memcpy because nIndex may be any byte offset, not only one aligned for
            // the type.
            memcpy(&n, p->m_arrExtra.data() + nIndex, sizeof n);
            return n;
        }
        LONG_PTR n;
        memcpy(&n, p->m_arrExtra.data() + nIndex, sizeof n);
        return n;
    }
}

// Returns the old value, read through GetLong before anything is changed. No message is sent for a
// style change, so no handler is told of it.
LONG_PTR SetLong(HWND hWnd, int nIndex, LONG_PTR nNew, size_t nSize)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return 0;
    LONG_PTR nOld = GetLong(hWnd, nIndex, nSize);
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        if (nNew == 0)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        p->m_pfnProc = reinterpret_cast<WNDPROC>(nNew);
        break;
    case GWLP_HINSTANCE:
        p->m_hInstance = reinterpret_cast<HINSTANCE>(nNew);
        break;
    case GWLP_HWNDPARENT:
        // For a child the call changes nothing; its parent is changed with SetParent, which also
        // moves the handle between the lists.
        if (!p->IsChild())
            p->m_hOwner = reinterpret_cast<HWND>(nNew);
        break;
    case GWLP_ID:
        p->m_nId = nNew;
        break;
    case GWLP_USERDATA:
        p->m_nUserData = nNew;
        break;
    case GWL_STYLE:
        // The bits are kept as given; controls read them when they paint or take input.
        p->m_dwStyle = DWORD(nNew);
        MarkDirty();
        break;
    case GWL_EXSTYLE:
        p->m_dwExStyle = DWORD(nNew);
        MarkDirty();
        break;
    default:
        if (!ExtraRange(*p, nIndex, nSize))
            return 0;
        if (nSize == sizeof(LONG))
        {
            LONG n = LONG(nNew);
            memcpy(p->m_arrExtra.data() + nIndex, &n, sizeof n);
        }
        else
            memcpy(p->m_arrExtra.data() + nIndex, &nNew, sizeof nNew);
        break;
    }
    return nOld;
}

} // namespace

extern "C" LONG GetWindowLongA(HWND hWnd, int nIndex)
{
    return LONG(GetLong(hWnd, nIndex, sizeof(LONG)));
}

extern "C" LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return LONG(SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}

extern "C" LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    return GetLong(hWnd, nIndex, sizeof(LONG_PTR));
}

extern "C" LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}

// ---------------------------------------------------------------------------------------------
// Texts

extern "C" int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (lpString == nullptr || nMaxCount <= 0)
        return 0;
    // Terminates the buffer before the message goes out, so a window procedure that does not
    // answer WM_GETTEXT leaves the caller an empty string.
    lpString[0] = '\0';
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(
        SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

extern "C" int GetWindowTextLengthA(HWND hWnd)
{
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Relations

extern "C" HWND GetParent(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return nullptr;
    if (p->IsChild())
        return p->m_hParent;
    // Only a popup reports its owner here. An overlapped window gives null even if it has one;
    // GetWindow with GW_OWNER tells it.
    return (p->m_dwStyle & WS_POPUP) ? p->m_hOwner : nullptr;
}

extern "C" HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    CWindow* p = LookupWindow(hWndChild);
    if (p == nullptr)
        return nullptr;
    if (hWndNewParent != nullptr && LookupWindow(hWndNewParent) == nullptr)
        return nullptr;
    // A window cannot move into itself or into one of its own descendants. That would make a loop
    // in the parent chain, and the walks up to the top-level window would not end.
    if (hWndNewParent == hWndChild || (hWndNewParent && IsChild(hWndChild, hWndNewParent)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HWND hOld = p->IsChild() ? p->m_hParent : nullptr;
    // Must come before the style and parent are changed, as it uses the old ones to find the list
    // that holds the window.
    Unlink(*p);
    if (hWndNewParent != nullptr)
    {
        p->m_dwStyle |= WS_CHILD;
        p->m_hParent = hWndNewParent;
        // The window is added at the end of the new list, after the existing children. Its
        // rectangle is kept as it is but now counts from the new parent's client area, so its
        // place on the screen may change.
        LookupWindow(hWndNewParent)->m_arrChildren.push_back(hWndChild);
    }
    else
    {
        p->m_dwStyle &= ~DWORD(WS_CHILD);
        p->m_hParent = nullptr;
        State().m_arrTopLevel.push_back(hWndChild);
    }
    MarkDirty();
    return hOld;
}

extern "C" HWND GetWindow(HWND hWnd, UINT uCmd)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return nullptr;
    if (uCmd == GW_CHILD)
        return p->m_arrChildren.empty() ? nullptr : p->m_arrChildren.front();
    if (uCmd == GW_OWNER)
        return p->IsChild() ? nullptr : p->m_hOwner;
    // Siblings: children in the order they were created; top-level windows from the top.
    std::vector<HWND> siblings;
    if (p->IsChild())
    {
        if (const CWindow* pParent = LookupWindow(p->m_hParent))
            siblings = pParent->m_arrChildren;
    }
    else
        siblings.assign(State().m_arrTopLevel.rbegin(), State().m_arrTopLevel.rend());
    // For top-level windows the copy was reversed, so GW_HWNDNEXT means the next lower window and
    // GW_HWNDFIRST the topmost one.
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd)
    {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

extern "C" HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    const CWindow* p = LookupWindow(hwnd);
    if (p == nullptr)
        return nullptr;
    switch (gaFlags)
    {
    case GA_PARENT:
        return p->IsChild() ? p->m_hParent : nullptr;
    case GA_ROOT:
        return TopLevelOf(hwnd);
    case GA_ROOTOWNER:
    {
        // Climbs through the parents first and then from owner to owner: for a button in a dialog
        // owned by a main window this gives the main window.
        HWND h = TopLevelOf(hwnd);
        for (const CWindow* q = LookupWindow(h); q != nullptr && q->m_hOwner != nullptr;
             q = LookupWindow(h))
            h = q->m_hOwner;
        return h;
    }
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Enabled and shown

extern "C" BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return FALSE;
    // The return value tells whether the window was disabled before the call, not whether the call
    // succeeded. A call that changes nothing returns here without sending any message.
    const BOOL bWasDisabled = (p->m_dwStyle & WS_DISABLED) ? TRUE : FALSE;
    if (bool(bEnable) == !bWasDisabled)
        return bWasDisabled;
    if (!bEnable)
    {
        // Sent while the window is still enabled, so it can give up a drag or a capture before it
        // stops getting input. The handler may destroy the window, hence the new lookup.
        SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
        p = LookupWindow(hWnd);
        if (p == nullptr)
            return bWasDisabled;
        // A control may handle WM_CANCELMODE itself and keep the capture. It is released here in
        // that case, so that a disabled window does not go on receiving the mouse.
        if (GetCapture() == hWnd)
            ReleaseCapture();
        p->m_dwStyle |= WS_DISABLED;
    }
    else
        p->m_dwStyle &= ~DWORD(WS_DISABLED);
    MarkDirty();
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return bWasDisabled;
}

extern "C" BOOL IsWindowEnabled(HWND hWnd)
{
    const CWindow* p = LookupWindow(hWnd);
    return p != nullptr && !(p->m_dwStyle & WS_DISABLED);
}

extern "C" BOOL IsWindowVisible(HWND hWnd)
{
    // Needs WS_VISIBLE on the window and on all its parents, so a shown control in a hidden dialog
    // counts as not visible.
    return IsVisibleChain(hWnd) ? TRUE : FALSE;
}

extern "C" BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return FALSE;
    // Reads only the window's own bit, unlike IsWindowVisible. A control can thus be shown or
    // hidden ahead of time while its parent is hidden.
    const BOOL bWasVisible = (p->m_dwStyle & WS_VISIBLE) ? TRUE : FALSE;
    const bool bShow = nCmdShow != SW_HIDE;
    if (bShow != bool(bWasVisible))
    {
        SendMessageA(hWnd, WM_SHOWWINDOW, bShow ? TRUE : FALSE, 0);
        p = LookupWindow(hWnd);
        if (p == nullptr)
            return bWasVisible;
        if (bShow)
            p->m_dwStyle |= WS_VISIBLE;
        else
            p->m_dwStyle &= ~DWORD(WS_VISIBLE);
        MarkDirty();
    }
    auto& st = State();
    if (!p->IsChild())
    {
        // Activation is asked for even if the window was already visible, so SW_SHOW also
        // activates a window that is on the screen. A disabled window is shown without it.
        const bool bActivate = bShow && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                               nCmdShow != SW_SHOWMINNOACTIVE && !(p->m_dwStyle & WS_DISABLED);
        if (bActivate)
            Activate(hWnd);
        else if (!bShow && st.m_hActive == hWnd)
        {
            HWND hNext = nullptr;
            // When the active window is hidden, only its owner may follow. Without a usable owner
            // Activate receives null; unlike DestroyWindow, no other window is searched for.
            if (p->m_hOwner && IsWindowEnabled(p->m_hOwner) && IsWindowVisible(p->m_hOwner))
                hNext = p->m_hOwner;
            Activate(hNext);
        }
    }
    return bWasVisible;
}

// ---------------------------------------------------------------------------------------------
// Placement

extern "C" BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpRect == nullptr)
        return FALSE;
    // The corner is always (0, 0), so right and bottom are the width and height. Several callers
    // here pass them straight on as the WM_SIZE values.
    const RECT rc = ClientRectOnScreen(*p);
    *lpRect = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    return TRUE;
}

extern "C" BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = WindowRectOnScreen(*p);
    return TRUE;
}

// Stores the new rectangle and order first and sends messages afterwards, so handlers see the
// final state. For a child X and Y count from the parent's client area. Negative sizes become 0.
extern "C" BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                             UINT uFlags)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return FALSE;
    RECT rc = p->m_rcWindow;
    const RECT rcOld = rc;
    if (!(uFlags & SWP_NOMOVE))
    {
        // A move carries the size along: a window from 5 to 15 moved to X = 20 has its right edge
        // at 20 + (15 - 5) = 30.
        rc.right = X + (rc.right - rc.left);
        rc.bottom = Y + (rc.bottom - rc.top);
        rc.left = X;
        rc.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE))
    {
        rc.right = rc.left + std::max(0, cx);
        rc.bottom = rc.top + std::max(0, cy);
    }
    p->m_rcWindow = rc;
    if (!(uFlags & SWP_NOZORDER))
    {
        std::vector<HWND>* pList = &State().m_arrTopLevel;
        if (p->IsChild())
            pList = &LookupWindow(p->m_hParent)->m_arrChildren;
        auto& list = *pList;
        // Lists run bottom to top.
        if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST)
        {
            list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
            list.push_back(hWnd);
        }
        else if (hWndInsertAfter == HWND_BOTTOM)
        {
            list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
            list.insert(list.begin(), hWnd);
        }
        else if (hWndInsertAfter != HWND_NOTOPMOST &&
                 std::find(list.begin(), list.end(), hWndInsertAfter) != list.end() &&
                 hWndInsertAfter != hWnd)
        {
            list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
            // With the list running upwards, inserting before hWndInsertAfter puts the window
            // directly beneath it. For A, B, C from bottom to top, placing C after B gives A, C,
            // B. The position is searched again because the erase above may have shifted it.
            list.insert(std::find(list.begin(), list.end(), hWndInsertAfter), hWnd);
        }
    }
    MarkDirty();
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (!IsWindow(hWnd))
        return TRUE;
    // Compared with the rectangle at entry, so a call that sets the same place and size sends
    // neither WM_SIZE nor WM_MOVE.
    const bool bMoved = rc.left != rcOld.left || rc.top != rcOld.top;
    const bool bSized = (rc.right - rc.left) != (rcOld.right - rcOld.left) ||
                        (rc.bottom - rc.top) != (rcOld.bottom - rcOld.top);
    if (bSized)
    {
        RECT rcClient;
        GetClientRect(hWnd, &rcClient);
        SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.right, rcClient.bottom));
    }
    if (bMoved && IsWindow(hWnd))
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    // The null passed for the insert position has the value of HWND_TOP; SWP_NOZORDER keeps it
    // from raising the window.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

extern "C" BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpPoint == nullptr)
        return FALSE;
    const RECT rc = ClientRectOnScreen(*p);
    lpPoint->x += rc.left;
    lpPoint->y += rc.top;
    return TRUE;
}

extern "C" BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpPoint == nullptr)
        return FALSE;
    const RECT rc = ClientRectOnScreen(*p);
    lpPoint->x -= rc.left;
    lpPoint->y -= rc.top;
    return TRUE;
}

// A null window stands for the screen, whose origin is (0, 0). Each point is moved by the distance
// between the two client origins: from a client area at (11, 6) to the screen, (2, 1) becomes (13,
// 7).
extern "C" int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    POINT origin{0, 0};
    if (hWndFrom != nullptr && !ClientToScreen(hWndFrom, &origin))
        return 0;
    POINT target{0, 0};
    if (hWndTo != nullptr && !ClientToScreen(hWndTo, &target))
        return 0;
    const LONG dx = origin.x - target.x;
    const LONG dy = origin.y - target.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i)
    {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // The result packs both offsets and is 0 when the origins coincide, just as on failure.
    // Clearing the error lets a caller tell the two apart.
    SetLastError(0);
    return int(MAKELONG(WORD(dx), WORD(dy)));
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

namespace
{

// Returns a pointer into the window's own record, good only while the window exists. An unknown
// handle and a bar other than SB_VERT or SB_HORZ both give null, each with its error set.
SCROLLINFO* BarOf(HWND hWnd, int nBar)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return nullptr;
    if (nBar == SB_VERT)
        return &p->m_siVert;
    if (nBar == SB_HORZ)
        return &p->m_siHorz;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The last position is the one that shows the final page: for a range of 0 to 99 and a page of 10
// it is 99 - 9 = 90, so 95 becomes 90. A page of 0 allows positions up to nMax.
void ClampPos(SCROLLINFO& si)
{
    const int nMaxPos = si.nMax - std::max(int(si.nPage) - 1, 0);
    if (si.nPos > nMaxPos)
        si.nPos = nMaxPos;
    // Tested last so that the minimum wins. If the page is larger than the range, nMaxPos lies
    // below nMin and the position ends at nMin.
    if (si.nPos < si.nMin)
        si.nPos = si.nMin;
}

} // namespace

// Takes over only the fields named in fMask and returns the position after clamping. The range is
// set before the page, which is limited by it: 0 to 99 allows a page of at most 100. The position
// is clamped even when only the range or page changed.
extern "C" int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL)
{
    SCROLLINFO* si = BarOf(hwnd, nBar);
    if (si == nullptr || lpsi == nullptr)
        return 0;
    if (lpsi->fMask & SIF_RANGE)
    {
        si->nMin = lpsi->nMin;
        // A maximum below the minimum is raised to it, so the range keeps at least one position
        // and the page limit below stays at 1 or more.
        si->nMax = std::max(lpsi->nMin, lpsi->nMax);
    }
    if (lpsi->fMask & SIF_PAGE)
        si->nPage = std::min<UINT>(lpsi->nPage, UINT(si->nMax - si->nMin + 1));
    if (lpsi->fMask & SIF_POS)
        si->nPos = lpsi->nPos;
    ClampPos(*si);
    MarkDirty();
    return si->nPos;
}

extern "C" BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    SCROLLINFO* si = BarOf(hwnd, nBar);
    if (si == nullptr || lpsi == nullptr)
        return FALSE;
    if (lpsi->fMask & SIF_RANGE)
    {
        lpsi->nMin = si->nMin;
        lpsi->nMax = si->nMax;
    }
    if (lpsi->fMask & SIF_PAGE)
        lpsi->nPage = si->nPage;
    if (lpsi->fMask & SIF_POS)
        lpsi->nPos = si->nPos;
    // No separate drag position is kept, so the current position is reported for it.
    if (lpsi->fMask & SIF_TRACKPOS)
        lpsi->nTrackPos = si->nPos;
    return TRUE;
}

extern "C" int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO* si = BarOf(hWnd, nBar);
    if (si == nullptr)
        return 0;
    // Returns the position before the change, where SetScrollInfo returns the one after it. The
    // new value goes through SetScrollInfo and is clamped there.
    const int nOld = si->nPos;
    SCROLLINFO in{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &in, bRedraw);
    return nOld;
}

extern "C" int GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO* si = BarOf(hWnd, nBar);
    return si ? si->nPos : 0;
}

extern "C" BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO in{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    // Checked here because SetScrollInfo returns a position, and its 0 would not tell a failure
    // from a valid result.
    if (BarOf(hWnd, nBar) == nullptr)
        return FALSE;
    SetScrollInfo(hWnd, nBar, &in, bRedraw);
    return TRUE;
}

extern "C" BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos)
{
    SCROLLINFO* si = BarOf(hWnd, nBar);
    if (si == nullptr || lpMinPos == nullptr || lpMaxPos == nullptr)
        return FALSE;
    *lpMinPos = si->nMin;
    *lpMaxPos = si->nMax;
    return TRUE;
}

// Changes only the style bits; the stored range, page and position stay, so a bar that is shown
// again has its old values. A wBar of another kind leaves dwBits at 0, and the call returns TRUE
// without doing anything.
extern "C" BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    CWindow* p = LookupWindow(hWnd);
    if (p == nullptr)
        return FALSE;
    DWORD dwBits = 0;
    if (wBar == SB_VERT || wBar == SB_BOTH)
        dwBits |= WS_VSCROLL;
    if (wBar == SB_HORZ || wBar == SB_BOTH)
        dwBits |= WS_HSCROLL;
    const DWORD dwOld = p->m_dwStyle;
    if (bShow)
        p->m_dwStyle |= dwBits;
    else
        p->m_dwStyle &= ~dwBits;
    // A bar takes a column or a row from the client area through NonClientInsets, so the window is
    // told its new client size. The message is left out when no bit changed, which also stops a
    // WM_SIZE handler that repeats the same call from looping.
    if (p->m_dwStyle != dwOld)
    {
        MarkDirty();
        RECT rc;
        GetClientRect(hWnd, &rc);
        SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    }
    return TRUE;
}
