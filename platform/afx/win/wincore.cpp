// Command targets and windows: the handle maps, the framework's window procedure, message
// maps and their routing, and the CWnd wrappers of the window calls.
#include "winimpl.h"

#include <afxcmn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)

namespace
{

// Which object stands for which window. Permanent objects belong to their owners; temporary
// ones (FromHandle of a window nobody attached) belong to the map and go once their window is
// gone. Subclassed windows keep the procedure they had, so a window that lost its object
// still gets its own processing.
class CHandleMaps
{
public:
    ~CHandleMaps()
    {
        for (auto& entry : m_mapTemporary)
            entry.second->m_hWnd = nullptr;
    }

    std::mutex m_mutex;
    std::unordered_map<HWND, CWnd*> m_mapPermanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> m_mapTemporary;
    std::unordered_map<HWND, WNDPROC> m_mapSuper;
    // The temporary map is swept of dead windows when it reaches this size.
    size_t m_nSweepAt = 64;
};

CHandleMaps& Maps()
{
    static CHandleMaps maps;
    return maps;
}

WNDPROC SuperOf(HWND hWnd)
{
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    auto it = maps.m_mapSuper.find(hWnd);
    return it == maps.m_mapSuper.end() ? nullptr : it->second;
}

void ForgetSuper(HWND hWnd)
{
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    maps.m_mapSuper.erase(hWnd);
}

thread_local std::vector<MSG> t_arrMessages;
// The window whose data exchange is running: its controls' notifications are not dispatched.
thread_local HWND t_hLockoutNotifyWindow = nullptr;
// The object that the window being created through CreateEx is for.
thread_local CWnd* t_pWndInit = nullptr;

LRESULT CALLBACK CreateHookProc(int nCode, WPARAM wParam, LPARAM lParam);
thread_local HHOOK t_hCreateHook = nullptr;

LRESULT CALLBACK CreateHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND && t_pWndInit != nullptr)
    {
        CWnd* pWnd = t_pWndInit;
        t_pWndInit = nullptr;
        pWnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(t_hCreateHook, nCode, wParam, lParam);
}

// A temporary object of the control class that fits the window, so that the usual cast of
// GetDlgItem's result to CEdit*, CButton* or CTreeCtrl* names an object of that class.
std::unique_ptr<CWnd> MakeTemporary(HWND hWnd)
{
    char szClass[32] = {};
    ::GetClassNameA(hWnd, szClass, int(sizeof(szClass)));
    if (strcasecmp(szClass, "EDIT") == 0)
        return std::make_unique<CEdit>();
    if (strcasecmp(szClass, "BUTTON") == 0)
        return std::make_unique<CButton>();
    if (strcasecmp(szClass, "STATIC") == 0)
        return std::make_unique<CStatic>();
    if (strcasecmp(szClass, WC_TREEVIEWA) == 0)
        return std::make_unique<CTreeCtrl>();
    return std::make_unique<CWnd>();
}

constexpr char kPlainWndClass[] = "AfxWnd";

// The framework's plain window class, registered when first needed.
BOOL RegisterPlainClass()
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(AfxGetInstanceHandle(), kPlainWndClass, &wc))
        return TRUE;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kPlainWndClass;
    return RegisterClassA(&wc) != 0;
}

} // namespace

namespace detail
{

CMessageFrame::CMessageFrame(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = nMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    t_arrMessages.push_back(msg);
}

CMessageFrame::~CMessageFrame()
{
    t_arrMessages.pop_back();
}

CString AfxGetWindowText(HWND hWnd)
{
    CString str;
    const int nLength = ::GetWindowTextLengthA(hWnd);
    if (nLength <= 0)
        return str;
    const int nCopied = ::GetWindowTextA(hWnd, str.GetBuffer(nLength), nLength + 1);
    str.ReleaseBuffer(nCopied < 0 ? 0 : nCopied);
    return str;
}

void AfxSetWindowText(HWND hWnd, LPCTSTR lpszNew)
{
    if (AfxGetWindowText(hWnd) != lpszNew)
        ::SetWindowTextA(hWnd, lpszNew);
}

CWnd* AfxWndFromWParam(WPARAM wParam)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
}

} // namespace detail

/////////////////////////////////////////////////////////////////////////////
// Exceptions

CUserException::CUserException(BOOL bAutoDelete) : CException(bAutoDelete) {}
CUserException::~CUserException() = default;

CNotSupportedException::CNotSupportedException(BOOL bAutoDelete) : CException(bAutoDelete) {}
CNotSupportedException::~CNotSupportedException() = default;

void AFXAPI AfxThrowUserException()
{
    throw new CUserException;
}

void AFXAPI AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

/////////////////////////////////////////////////////////////////////////////
// CCmdTarget

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP s_map = {nullptr, &s_entries[0]};
    return &s_map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    const bool bCommand = nMessage == WM_COMMAND || nMessage == WM_NOTIFY;
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->pfnThunk != nullptr;
             ++pEntry)
        {
            if (pEntry->nMessage != nMessage)
                continue;
            if (!bCommand ||
                (pEntry->nCode == nCode && nID >= pEntry->nID && nID <= pEntry->nLastID))
                return pEntry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (pExtra != nullptr)
    {
        auto* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(WM_NOTIFY, UINT(nCode), nID);
        if (pEntry == nullptr)
            return FALSE;
        pEntry->pfnThunk(this, reinterpret_cast<WPARAM>(pNotify->pResult),
                         reinterpret_cast<LPARAM>(pNotify->pNMHDR));
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(WM_COMMAND, UINT(nCode), nID);
    if (pEntry == nullptr)
        return FALSE;
    pEntry->pfnThunk(this, 0, 0);
    return TRUE;
}

/////////////////////////////////////////////////////////////////////////////
// CWnd: the tie to the window

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

CWnd::~CWnd()
{
    if (m_hWnd == nullptr)
        return;
    // Only the permanent object owns the window; its messages reach the CWnd part alone now.
    if (FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd != nullptr)
        Detach();
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    auto it = maps.m_mapPermanent.find(hWnd);
    return it == maps.m_mapPermanent.end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    if (auto it = maps.m_mapPermanent.find(hWnd); it != maps.m_mapPermanent.end())
        return it->second;
    const bool bAlive = ::IsWindow(hWnd);
    if (auto it = maps.m_mapTemporary.find(hWnd); it != maps.m_mapTemporary.end())
    {
        if (bAlive)
            return it->second.get();
        it->second->m_hWnd = nullptr;
        maps.m_mapTemporary.erase(it);
    }
    if (!bAlive)
        return nullptr;
    if (maps.m_mapTemporary.size() >= maps.m_nSweepAt)
    {
        for (auto it = maps.m_mapTemporary.begin(); it != maps.m_mapTemporary.end();)
        {
            if (::IsWindow(it->first))
            {
                ++it;
                continue;
            }
            it->second->m_hWnd = nullptr;
            it = maps.m_mapTemporary.erase(it);
        }
        maps.m_nSweepAt = std::max<size_t>(64, maps.m_mapTemporary.size() * 2);
    }
    std::unique_ptr<CWnd> pWnd = MakeTemporary(hWnd);
    pWnd->m_hWnd = hWnd;
    CWnd* pResult = pWnd.get();
    maps.m_mapTemporary.emplace(hWnd, std::move(pWnd));
    return pResult;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (m_hWnd != nullptr || hWndNew == nullptr || !::IsWindow(hWndNew))
        return FALSE;
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    if (!maps.m_mapPermanent.emplace(hWndNew, this).second)
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return nullptr;
    CHandleMaps& maps = Maps();
    std::lock_guard<std::mutex> lock(maps.m_mutex);
    auto it = maps.m_mapPermanent.find(hWnd);
    if (it != maps.m_mapPermanent.end() && it->second == this)
        maps.m_mapPermanent.erase(it);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    auto pfnOld = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    if (pfnOld == &AfxWndProc)
    {
        // Subclassed before and detached since: its own procedure is still known.
        m_pfnSuper = SuperOf(hWnd);
        return TRUE;
    }
    if (pfnOld == nullptr)
    {
        Detach();
        return FALSE;
    }
    {
        CHandleMaps& maps = Maps();
        std::lock_guard<std::mutex> lock(maps.m_mutex);
        maps.m_mapSuper[hWnd] = pfnOld;
    }
    m_pfnSuper = pfnOld;
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr)
        return FALSE;
    HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, int(nID));
    return hWndControl != nullptr && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd == nullptr)
        return nullptr;
    if (m_pfnSuper != nullptr)
    {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        ForgetSuper(m_hWnd);
        m_pfnSuper = nullptr;
    }
    return Detach();
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam)
{
    if (m_hWnd != nullptr)
        return FALSE;
    if (lpszClassName == nullptr)
    {
        if (!RegisterPlainClass())
            return FALSE;
        lpszClassName = kPlainWndClass;
    }
    // The hook ties the window to this object before its first message.
    CWnd* pOldInit = t_pWndInit;
    HHOOK hOldHook = t_hCreateHook;
    t_hCreateHook = ::SetWindowsHookExA(WH_CBT, &CreateHookProc, nullptr, 0);
    if (t_hCreateHook == nullptr)
    {
        t_hCreateHook = hOldHook;
        return FALSE;
    }
    t_pWndInit = this;
    HWND hWnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth,
                                  nHeight, hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
    ::UnhookWindowsHookEx(t_hCreateHook);
    t_hCreateHook = hOldHook;
    t_pWndInit = pOldInit;
    if (hWnd == nullptr)
    {
        // Destroyed during its creation: the tie went with its last message, or never was.
        if (m_hWnd != nullptr)
            UnsubclassWindow();
        return FALSE;
    }
    if (m_hWnd == nullptr)
        SubclassWindow(hWnd);
    return m_hWnd == hWnd;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    const BOOL bResult = ::DestroyWindow(hWnd);
    // An attached window that was not subclassed ends without telling this object.
    if (m_hWnd == hWnd && !::IsWindow(hWnd))
        Detach();
    return bResult;
}

void CWnd::PostNcDestroy() {}

/////////////////////////////////////////////////////////////////////////////
// The framework's window procedure and message routing

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
    {
        WNDPROC pfnSuper = SuperOf(hWnd);
        if (nMsg == WM_NCDESTROY)
            ForgetSuper(hWnd);
        return pfnSuper != nullptr ? ::CallWindowProcA(pfnSuper, hWnd, nMsg, wParam, lParam)
                                   : ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    }
    LRESULT lResult = 0;
    {
        detail::CMessageFrame frame(hWnd, nMsg, wParam, lParam);
        try
        {
            lResult = pWnd->WindowProc(nMsg, wParam, lParam);
        }
        catch (CException* e)
        {
            // Whoever threw has told the user; the message counts as handled, a creation as
            // failed.
            e->Delete();
            lResult = nMsg == WM_CREATE ? -1 : 0;
        }
    }
    if (nMsg == WM_NCDESTROY)
    {
        ForgetSuper(hWnd);
        // The object may have let go of the window, or be gone, while handling the message.
        if (CWnd::FromHandlePermanent(hWnd) == pWnd)
        {
            pWnd->m_pfnSuper = nullptr;
            pWnd->Detach();
            pWnd->PostNcDestroy();
        }
    }
    return lResult;
}

const MSG* PASCAL CWnd::GetCurrentMessage()
{
    return t_arrMessages.empty() ? nullptr : &t_arrMessages.back();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        lResult = 1;
    }
    else if (message == WM_NOTIFY)
    {
        const auto* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        if (pNMHDR == nullptr || pNMHDR->hwndFrom == nullptr || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
    }
    else
    {
        const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(message, 0, 0);
        if (pEntry == nullptr)
            return FALSE;
        lResult = pEntry->pfnThunk(this, wParam, lParam);
    }
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    if (hWndCtrl == nullptr)
    {
        // A menu item or an accelerator.
        if (nID == 0)
            return FALSE;
        nCode = CN_COMMAND;
    }
    else
    {
        if (t_hLockoutNotifyWindow != nullptr && t_hLockoutNotifyWindow == m_hWnd)
            return TRUE;
        CWnd* pChild = FromHandlePermanent(hWndCtrl);
        if (pChild != nullptr && pChild != this &&
            pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (t_hLockoutNotifyWindow != nullptr && t_hLockoutNotifyWindow == m_hWnd)
        return TRUE;
    CWnd* pChild = FromHandlePermanent(pNMHDR->hwndFrom);
    if (pChild != nullptr && pChild != this &&
        pChild->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify = {pResult, pNMHDR};
    return OnCmdMsg(UINT(pNMHDR->idFrom), int(pNMHDR->code), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return 0;
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG* pMsg = GetCurrentMessage();
    if (pMsg == nullptr)
        return 0;
    // Copied: the handler below may handle (and pop) messages of its own.
    const MSG msg = *pMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}

// CWnd handles no message itself: its map only ends the chain above CCmdTarget's.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

/////////////////////////////////////////////////////////////////////////////
// Data exchange

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    struct CLockout
    {
        HWND m_hOld;
        explicit CLockout(HWND hWnd) : m_hOld(t_hLockoutNotifyWindow)
        {
            t_hLockoutNotifyWindow = hWnd;
        }
        ~CLockout() { t_hLockoutNotifyWindow = m_hOld; }
    } lockout(m_hWnd);
    try
    {
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (CException* e)
    {
        // A failed check has told the user and put the focus on the field.
        e->Delete();
        return FALSE;
    }
}

/////////////////////////////////////////////////////////////////////////////
// CWnd: the window calls

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return nullptr;
    for (HWND hParent = ::GetParent(hWnd);
         hParent != nullptr && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) != 0;
         hParent = ::GetParent(hWnd))
        hWnd = hParent;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID)
{
    return int(::SetWindowLongA(m_hWnd, GWL_ID, nID));
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowTextA(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = detail::AfxGetWindowText(m_hWnd);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemTextA(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return int(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND hWndItem = ::GetDlgItem(m_hWnd, nID);
    rString = hWndItem != nullptr ? detail::AfxGetWindowText(hWndItem) : CString();
    return rString.GetLength();
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

DWORD CWnd::GetStyle() const
{
    return DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return DWORD(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

namespace
{

BOOL ModifyStyleOf(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    const DWORD dwStyle = DWORD(::GetWindowLongA(hWnd, nIndex));
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nIndex, LONG(dwNewStyle));
    if (nFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

} // namespace

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleOf(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleOf(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleOf(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* PASCAL CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* PASCAL CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* PASCAL CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption != nullptr ? lpszCaption : AfxGetAppName(),
                         nType);
}
