// The window half of the framework: command targets, windows and their message maps, dialogs
// and dialog data exchange, and the small value classes of window coordinates.
//
// A window object (CWnd) stands for a window of the window system. It becomes the window's
// permanent object by Attach, by SubclassWindow (which also routes the window's messages
// through the object's message map) or by creating the window through the object. Message
// map entries name their handlers the standard way, with the class: for example
// ON_BN_CLICKED(IDC_ADD, &CMyDlg::OnAdd).
#pragma once

#include <afx.h>
#include <windows.h>

#include <type_traits>

#include "afxstat_.h"

class CWnd;
class CCmdTarget;
class CDataExchange;

/////////////////////////////////////////////////////////////////////////////
// Coordinates

class CSize : public tagSIZE
{
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
    CSize(SIZE initSize) : tagSIZE(initSize) {}
    // The low word is cx, the high word cy, both signed.
    explicit CSize(DWORD dwSize) : tagSIZE{SHORT(LOWORD(dwSize)), SHORT(HIWORD(dwSize))} {}

    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public tagPOINT
{
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
    CPoint(POINT initPt) : tagPOINT(initPt) {}
    CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
    // As a mouse message packs it: x in the low word, y in the high word, both signed.
    explicit CPoint(LPARAM dwPoint) : tagPOINT{GET_X_LPARAM(dwPoint), GET_Y_LPARAM(dwPoint)} {}

    void Offset(int xOffset, int yOffset)
    {
        x += xOffset;
        y += yOffset;
    }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void SetPoint(int X, int Y)
    {
        x = X;
        y = Y;
    }

    bool operator==(POINT point) const { return x == point.x && y == point.y; }
    bool operator!=(POINT point) const { return !(*this == point); }
    void operator+=(SIZE size) { Offset(size.cx, size.cy); }
    void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) { Offset(point.x, point.y); }
    void operator-=(POINT point) { Offset(-point.x, -point.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
};

class CRect : public tagRECT
{
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& srcRect) : tagRECT(srcRect) {}
    CRect(LPCRECT lpSrcRect) : tagRECT(*lpSrcRect) {}
    CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy}
    {
    }
    CRect(POINT topLeft, POINT bottomRight)
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {
    }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height not positive). Null: all four coordinates zero.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // The right and bottom edges are outside the rectangle.
    BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }

    void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    // The overlap of the two; empty (and all zero) when they do not overlap.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        return ::IntersectRect(this, lpRect1, lpRect2);
    }
    // The smallest rectangle holding both; an empty one counts for nothing.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }

    bool operator==(const RECT& rect) const { return ::EqualRect(this, &rect) != FALSE; }
    bool operator!=(const RECT& rect) const { return !(*this == rect); }
};

/////////////////////////////////////////////////////////////////////////////
// Exceptions of the window half

// Thrown by data exchange when a field fails its check; the user has been told already.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    explicit CUserException(BOOL bAutoDelete = TRUE);
    ~CUserException() override;
};

// Thrown when a request cannot be carried out at all, such as data exchange with a control
// the dialog does not have.
class CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE);
    ~CNotSupportedException() override;
};

[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();

/////////////////////////////////////////////////////////////////////////////
// Message maps
//
// Each entry holds a thunk made for exactly the handler it names, so a handler is always
// called through its own type: the macros below check the handler's signature at compile time.

// A handler's call: the target is an object of the class whose map holds the entry.
typedef LRESULT (*AFX_PMSGTHUNK)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // WM_COMMAND and WM_NOTIFY entries also match nCode and the id range
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_PMSGTHUNK pfnThunk; // null ends the entries
};

// What OnCmdMsg gets in pExtra for a WM_NOTIFY command: the handler's NMHDR and result.
struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root of the chain
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace detail
{

template <class T> struct AfxMemberClass;
template <class C, class F> struct AfxMemberClass<F C::*>
{
    using Class = C;
    using Function = F;
};

template <auto pmf> using AfxHandlerClass = typename AfxMemberClass<decltype(pmf)>::Class;
template <auto pmf, class F>
inline constexpr bool AfxHasSignature =
    std::is_same_v<typename AfxMemberClass<decltype(pmf)>::Function, F>;

template <auto pmf> AfxHandlerClass<pmf>* AfxTargetOf(CCmdTarget* pTarget)
{
    return static_cast<AfxHandlerClass<pmf>*>(pTarget);
}

// void OnCommand(), or BOOL OnCommand() for a handler that other code calls for its result:
// a command's result is not looked at, as the framework calls every command handler as void.
template <auto pmf> LRESULT AfxThunkVoid(CCmdTarget* pTarget, WPARAM, LPARAM)
{
    static_assert(AfxHasSignature<pmf, void()> || AfxHasSignature<pmf, BOOL()>,
                  "the handler must be void () or BOOL ()");
    (AfxTargetOf<pmf>(pTarget)->*pmf)();
    return 0;
}

// LRESULT OnMessage(WPARAM, LPARAM)
template <auto pmf> LRESULT AfxThunkMessage(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    static_assert(AfxHasSignature<pmf, LRESULT(WPARAM, LPARAM)>,
                  "the handler must be LRESULT (WPARAM, LPARAM)");
    return (AfxTargetOf<pmf>(pTarget)->*pmf)(wParam, lParam);
}

// void OnNotify(NMHDR*, LRESULT*): the framework passes the result's address in wParam.
template <auto pmf> LRESULT AfxThunkNotify(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    static_assert(AfxHasSignature<pmf, void(NMHDR*, LRESULT*)>,
                  "the handler must be void (NMHDR*, LRESULT*)");
    (AfxTargetOf<pmf>(pTarget)->*pmf)(reinterpret_cast<NMHDR*>(lParam),
                                      reinterpret_cast<LRESULT*>(wParam));
    return 0;
}

// void OnXButtonDown(UINT nFlags, CPoint point)
template <auto pmf> LRESULT AfxThunkMouse(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    static_assert(AfxHasSignature<pmf, void(UINT, CPoint)>,
                  "the handler must be void (UINT, CPoint)");
    (AfxTargetOf<pmf>(pTarget)->*pmf)(UINT(wParam), CPoint(lParam));
    return 0;
}

// void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
template <auto pmf> LRESULT AfxThunkKey(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    static_assert(AfxHasSignature<pmf, void(UINT, UINT, UINT)>,
                  "the handler must be void (UINT, UINT, UINT)");
    (AfxTargetOf<pmf>(pTarget)->*pmf)(UINT(wParam), UINT(LOWORD(lParam)), UINT(HIWORD(lParam)));
    return 0;
}

// void OnSetFocus(CWnd* pOldWnd), void OnKillFocus(CWnd* pNewWnd)
CWnd* AfxWndFromWParam(WPARAM wParam);
template <auto pmf> LRESULT AfxThunkFocus(CCmdTarget* pTarget, WPARAM wParam, LPARAM)
{
    static_assert(AfxHasSignature<pmf, void(CWnd*)>, "the handler must be void (CWnd*)");
    (AfxTargetOf<pmf>(pTarget)->*pmf)(AfxWndFromWParam(wParam));
    return 0;
}

} // namespace detail

// A class declares its map with DECLARE_MESSAGE_MAP(); its source file lists the entries:
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//   ON_BN_CLICKED(IDC_ADD, &CMyDlg::OnAdd)
//   ON_WM_LBUTTONDOWN()
//   END_MESSAGE_MAP()
// A message goes to the first matching entry of the class's map, then of its base's, and so on.

// clang-format off
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                              \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                                         \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        typedef baseClass TheBaseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
            {0, 0, 0, 0, nullptr}};                                                                \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,                    \
                                              &_messageEntries[0]};                                \
        return &messageMap;                                                                        \
    }

// Notification codes of WM_COMMAND: a menu item or an accelerator.
#define CN_COMMAND 0

#define ON_MESSAGE(message, memberFxn)                                                             \
    {UINT(message), 0, 0, 0, &detail::AfxThunkMessage<memberFxn>},
#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), &detail::AfxThunkVoid<memberFxn>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), &detail::AfxThunkVoid<memberFxn>},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                     \
    {WM_COMMAND, UINT(wNotifyCode), UINT(id), UINT(id), &detail::AfxThunkVoid<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                      \
    {WM_NOTIFY, UINT(wNotifyCode), UINT(id), UINT(id), &detail::AfxThunkNotify<memberFxn>},

// Window messages to the handlers CWnd declares; a class that defines its own handler of the
// same name gets it.
#define ON_WM_LBUTTONDOWN()                                                                        \
    {WM_LBUTTONDOWN, 0, 0, 0, &detail::AfxThunkMouse<&ThisClass::OnLButtonDown>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &detail::AfxThunkMouse<&ThisClass::OnLButtonUp>},
#define ON_WM_LBUTTONDBLCLK()                                                                      \
    {WM_LBUTTONDBLCLK, 0, 0, 0, &detail::AfxThunkMouse<&ThisClass::OnLButtonDblClk>},
#define ON_WM_RBUTTONDOWN()                                                                        \
    {WM_RBUTTONDOWN, 0, 0, 0, &detail::AfxThunkMouse<&ThisClass::OnRButtonDown>},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, &detail::AfxThunkMouse<&ThisClass::OnMouseMove>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, &detail::AfxThunkKey<&ThisClass::OnKeyDown>},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, &detail::AfxThunkKey<&ThisClass::OnChar>},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, &detail::AfxThunkFocus<&ThisClass::OnSetFocus>},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, &detail::AfxThunkFocus<&ThisClass::OnKillFocus>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &detail::AfxThunkVoid<&ThisClass::OnClose>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &detail::AfxThunkVoid<&ThisClass::OnDestroy>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &detail::AfxThunkVoid<&ThisClass::OnPaint>},

// clang-format on

#define afx_msg

/////////////////////////////////////////////////////////////////////////////
// CCmdTarget: an object with a message map

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Runs the handler the message map chain has for the command: the WM_COMMAND entry of
    // that code and id, or, when pExtra is an AFX_NOTIFY, the WM_NOTIFY entry of that
    // notification code and id. TRUE when a handler ran. pHandlerInfo is not used.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the chain (this class's map first) that matches, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

/////////////////////////////////////////////////////////////////////////////
// CWnd

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd;

    CWnd();
    // A window that this object still owns as its permanent object is destroyed with it.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    bool operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
    bool operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

    // The permanent object of the window, else a temporary one that the framework owns and
    // frees some time after the window is gone (do not keep it). Null for no window.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    // The permanent object of the window, or null.
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);

    // Makes this the window's permanent object. FALSE when this already has a window or the
    // window has a permanent object.
    BOOL Attach(HWND hWndNew);
    // Ends the tie without touching the window; returns the window.
    HWND Detach();
    // Attaches and routes the window's messages through this object's message map; the
    // window's own procedure stays behind for Default and DefWindowProc.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    // Gives the window its own procedure back and detaches it.
    HWND UnsubclassWindow();

    // Creates a window whose messages go through this object's map from the very first one.
    // A null class name uses the framework's plain window class.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                          HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID);
    // May destroy this window's children first; the object stays and m_hWnd becomes null.
    virtual BOOL DestroyWindow();

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The message being handled (innermost), or null outside any handler.
    static const MSG* PASCAL GetCurrentMessage();

    // Relations and ids
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);

    // Texts
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;

    // State, style, focus
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL ShowWindow(int nCmdShow);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    CWnd* SetFocus();
    static CWnd* PASCAL GetFocus();
    static CWnd* PASCAL GetActiveWindow();
    CWnd* SetCapture();
    static CWnd* PASCAL GetCapture();

    // Placement and painting (cells)
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void ScreenToClient(LPPOINT lpPoint) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Data exchange: TRUE reads and checks the controls into the members, FALSE writes the
    // members into the controls. FALSE when a check failed (the user has been told and the
    // focus is on the field). Control notifications to this window are not dispatched while
    // the exchange runs, so the window's own writes never look like the user's edits.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The window procedure of the object: the message map, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message map: TRUE (and the result) when a handler took the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // What the window's own procedure does (the one subclassing replaced), else the system's.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own processing of the current message.
    LRESULT Default();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_COMMAND: a control's notification (after the control had a chance to take it back,
    // OnChildNotify) or a command, to the ON_COMMAND/ON_CONTROL entries. TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: to the ON_NOTIFY entries of the code and the sender's id.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this window sent its parent; TRUE takes it (the parent never sees it).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // After the window's last message; the tie is gone by then. Self-deleting windows
    // delete themselves here.
    virtual void PostNcDestroy();

    // Handlers the ON_WM_ macros bind when a class does not define its own: each hands the
    // message to the window's own processing.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnPaint();

    // The procedure the window had before it was subclassed.
    WNDPROC m_pfnSuper;

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// The framework's window procedure: a window subclassed by a CWnd gets its messages here.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// The framework's dialog procedure: ties the dialog to its CDialog at WM_INITDIALOG.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

/////////////////////////////////////////////////////////////////////////////
// Dialogs

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // A string template name is kept as a pointer: it must outlive the dialog.
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Finds the template (AfxFindResourceHandle: the current resource handle, the extension
    // modules, the main program) and runs the dialog modally. The owner is the parent given,
    // else the active window (the dialog or message box running now), whose top-level window
    // is disabled meanwhile. Returns the EndDialog result; -1 when the template is not found
    // or the dialog cannot be made. m_hWnd is null again afterwards.
    virtual INT_PTR DoModal();
    // A modeless dialog from the template; TRUE when it was made.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Ends a modal dialog with that result once the current message has been handled.
    void EndDialog(int nResult);
    // The focus to the next control in Tab order (WM_NEXTDLGCTL).
    void NextDlgCtrl() const;

    // The base writes the members into the controls (ending the dialog with -1 when that
    // fails) and returns TRUE, so the focus goes to the first tab stop.
    virtual BOOL OnInitDialog();

    LPCTSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

protected:
    // IDOK: reads and checks the controls, and ends the dialog with IDOK when they pass.
    virtual void OnOK();
    // IDCANCEL (the Cancel button, Escape, the close box): ends the dialog with IDCANCEL.
    virtual void OnCancel();

private:
    HWND OwnerForModal() const;
    // A dialog is made from its template: the window's own Create stays hidden, as it is in
    // the framework, and saying so keeps the hiding from reading as a mistake.
    using CWnd::Create;

    DECLARE_MESSAGE_MAP()
};

/////////////////////////////////////////////////////////////////////////////
// Dialog data exchange

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members
    CWnd* m_pDlgWnd;
    // The control the last exchange was about, where Fail puts the focus.
    UINT m_idLastControl;
    BOOL m_bEditLastControl;

    // The control's window; throws CNotSupportedException when the dialog has none.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Puts the focus on the last prepared control (an edit's text selected) when reading, and
    // throws CUserException: the user has been told already.
    [[noreturn]] void Fail();
};

// Subclasses the control with rControl on the first exchange (while rControl has no window).
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Decimal; when reading, blanks may surround the number and a sign may lead it. Anything else,
// an empty text or a number beyond int, fails with "Please enter an integer."
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// Writing: checked when value is nonzero (indeterminate for 2 on a three-state box). Reading:
// the button's BST_ state.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Reading: a text of more than nChars bytes of the multi-byte text fails. Writing: limits the
// last edit to nChars, which the edit counts in bytes too.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// Reading: a value outside minVal..maxVal fails.
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

/////////////////////////////////////////////////////////////////////////////
// Controls

class CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    CButton();
    ~CButton() override;

    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
};

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit();
    ~CEdit() override;

    // Limits in bytes; 0 sets the largest limit.
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0);
    UINT GetLimitText() const;
    // Byte offsets of the selection; the end is the first byte after it.
    DWORD GetSel() const;
    void GetSel(int& nStartChar, int& nEndChar) const;
    // nStartChar 0 and nEndChar -1 select everything; -1 as the start removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    int GetLineCount() const;
    void SetPasswordChar(TCHAR ch);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
};

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic();
    ~CStatic() override;
};

/////////////////////////////////////////////////////////////////////////////
// Message boxes and the application

// Shows a message box owned by the active window, with the application's name as caption.
// nIDHelp is accepted and not used (no help).
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The application's name: the main program's file name without its directory.
LPCTSTR AFXAPI AfxGetAppName();
// There is no application object, so there is no main window: null.
CWnd* AFXAPI AfxGetMainWnd();

#include "afxdll_.h"
