// The tree view control ("SysTreeView32"): its window procedure, which only dispatches, the
// handlers of the messages that need more than a line, and its class. See treeview.h for the
// other files of the control.

#include "treeview.h"

#include "commctrl.h"
#include "wincheck.h"
#include "windows.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace win32::detail
{
namespace
{

// The trees by window, for the self-check of tests.
std::unordered_map<HWND, const CTreeView*>& Trees()
{
    static std::unordered_map<HWND, const CTreeView*> s_mapTrees;
    return s_mapTrees;
}

} // namespace

CTreeView::CTreeView(HWND hWnd) : m_hWnd(hWnd), m_rows(m_root)
{
    m_root.m_nState = TVIS_EXPANDED;
    m_root.m_nDepth = -1;
    Trees()[hWnd] = this;
}

CTreeView::~CTreeView()
{
    auto it = Trees().find(m_hWnd);
    if (it != Trees().end() && it->second == this)
        Trees().erase(it);
}

LRESULT CTreeView::WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // One line a message.
    // clang-format off
    switch (uMsg)
    {
    case TVM_INSERTITEMA: return OnInsertItem(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
    case TVM_DELETEITEM: return DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return OnExpand(UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMRECT: return GetItemRect(reinterpret_cast<RECT*>(lParam), BOOL(wParam));
    case TVM_GETCOUNT: return LRESULT(m_items.Size());
    case TVM_GETINDENT: return m_nIndent;
    case TVM_SETINDENT: return OnSetIndent(int(wParam));
    case TVM_GETNEXTITEM: return OnGetNextItem(UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM: return OnSelectItem(UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMA: return GetItem(reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA: return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETVISIBLECOUNT: return Layout().nPage;
    case TVM_HITTEST: return OnHitTest(reinterpret_cast<TVHITTESTINFO*>(lParam));
    case TVM_ENSUREVISIBLE: return OnEnsureVisible(reinterpret_cast<HTREEITEM>(lParam));
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return OnSetFocus();
    case WM_KILLFOCUS: return OnKillFocus();
    case WM_ENABLE: return OnEnable();
    case WM_SIZE: return OnSize();
    case WM_PAINT: return OnPaint();
    case WM_KEYDOWN: return OnKeyDownMsg(wParam);
    case WM_CHAR: return OnCharMsg(wParam);
    case WM_LBUTTONDOWN: return OnLButton(lParam, false);
    case WM_LBUTTONDBLCLK: return OnLButton(lParam, true);
    case WM_MOUSEMOVE: return OnMouseMoveMsg(lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(wParam);
    case WM_DESTROY: return OnDestroy();
    default: return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
    }
    // clang-format on
}

LRESULT CTreeView::OnInsertItem(const TVINSERTSTRUCTA* pis)
{
    return reinterpret_cast<LRESULT>(InsertItem(pis));
}

LRESULT CTreeView::OnExpand(UINT nCode, HTREEITEM h)
{
    CTreeItem* p = Find(h);
    if (p == nullptr || m_bDead)
        return FALSE;
    // Only the first expansion by message is told to the parent.
    bool bExpanding = (nCode & TVE_TOGGLE) == TVE_EXPAND ||
                      ((nCode & TVE_TOGGLE) == TVE_TOGGLE && !IsExpanded(p));
    bool bNotify = bExpanding && (p->m_nState & TVIS_EXPANDEDONCE) == 0;
    return Expand(p, nCode, bNotify, TVC_UNKNOWN);
}

LRESULT CTreeView::OnGetNextItem(UINT nCode, HTREEITEM h) const
{
    return reinterpret_cast<LRESULT>(GetNextItem(h, nCode));
}

LRESULT CTreeView::OnSetIndent(int nIndent)
{
    SetIndent(nIndent);
    return TRUE;
}

LRESULT CTreeView::OnSelectItem(UINT nCode, HTREEITEM h)
{
    CTreeItem* p = Find(h);
    if (h != nullptr && p == nullptr)
        return FALSE;
    switch (nCode)
    {
    case TVGN_CARET:
        return SelectCaret(p, TVC_UNKNOWN, true);
    case TVGN_DROPHILITE:
        if (m_pDrop != nullptr)
            m_pDrop->m_nState &= ~UINT(TVIS_DROPHILITED);
        m_pDrop = p;
        if (p != nullptr)
            p->m_nState |= TVIS_DROPHILITED;
        Invalidate();
        return TRUE;
    case TVGN_FIRSTVISIBLE:
        if (p == nullptr || !ExpandParents(h) || (p = Find(h)) == nullptr)
            return FALSE;
        SetTop(m_rows.RowOf(p));
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CTreeView::OnHitTest(TVHITTESTINFO* pInfo) const
{
    if (pInfo == nullptr)
        return 0;
    CHit hit = HitTest(pInfo->pt);
    pInfo->flags = hit.flags;
    pInfo->hItem = ToHandle(hit.pItem);
    return reinterpret_cast<LRESULT>(pInfo->hItem);
}

LRESULT CTreeView::OnEnsureVisible(HTREEITEM h)
{
    CTreeItem* p = Find(h);
    if (p == nullptr)
        return FALSE;
    bool bWasVisible = IsVisible(p);
    if (!ExpandParents(h) || (p = Find(h)) == nullptr)
        return FALSE;
    int64_t nTop = m_nTop;
    ScrollIntoView(p);
    // Nonzero only when the view scrolled and nothing was expanded.
    return bWasVisible && nTop != m_nTop;
}

LRESULT CTreeView::OnSetFocus()
{
    m_bFocus = true;
    Invalidate();
    NotifyCode(NM_SETFOCUS);
    return 0;
}

LRESULT CTreeView::OnKillFocus()
{
    m_bFocus = false;
    m_strSearch.clear();
    Invalidate();
    NotifyCode(NM_KILLFOCUS);
    return 0;
}

LRESULT CTreeView::OnEnable()
{
    Invalidate();
    return 0;
}

LRESULT CTreeView::OnSize()
{
    SetTop(m_nTop);
    SetLeft(m_nLeft);
    Invalidate();
    return 0;
}

LRESULT CTreeView::OnPaint()
{
    PaintClient(m_hWnd, [this](CPainter& painter) { Paint(painter); });
    return 0;
}

LRESULT CTreeView::OnKeyDownMsg(WPARAM wParam)
{
    if (IsWindowEnabled(m_hWnd))
        OnKeyDown(UINT(wParam));
    return 0;
}

LRESULT CTreeView::OnCharMsg(WPARAM wParam)
{
    if (IsWindowEnabled(m_hWnd))
        OnChar(char32_t(wParam));
    return 0;
}

LRESULT CTreeView::OnLButton(LPARAM lParam, bool bDouble)
{
    if (IsWindowEnabled(m_hWnd))
        OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, bDouble);
    return 0;
}

LRESULT CTreeView::OnMouseMoveMsg(LPARAM lParam)
{
    OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

LRESULT CTreeView::OnMouseWheel(WPARAM wParam)
{
    SetTop(m_nTop - 3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
    return 0;
}

LRESULT CTreeView::OnDestroy()
{
    // The parent hears of every item going away, as with TVM_DELETEITEM, but not of the
    // selection: its dialog is being destroyed too.
    DeleteAll(false);
    m_bDead = true;
    return 0;
}

namespace
{

WNDCLASSA TreeViewClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ControlWndProc<CTreeView>;
    wc.lpszClassName = WC_TREEVIEWA;
    return wc;
}

const CSystemClass s_treeViewClass(TreeViewClass());

} // namespace
} // namespace win32::detail

BOOL CheckTreeViewForTesting(HWND hTree, char* pszFault, int cchFault)
{
    using namespace win32::detail;
    std::string strFault;
    auto it = Trees().find(hTree);
    if (it == Trees().end())
        strFault = "no tree view\n";
    else
        it->second->Check(strFault);
    if (pszFault != nullptr && cchFault > 0)
        CopyTextOut(strFault, pszFault, size_t(cchFault));
    return strFault.empty();
}
