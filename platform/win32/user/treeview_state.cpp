// The tree view's expansion, selection and scrolling, and the notifications they send.

#include "treeview.h"

#include <algorithm>
#include <vector>

namespace win32::detail
{

// Sets or clears TVIS_EXPANDED and keeps the rows and the view in step. No notification.
void CTreeView::ApplyExpanded(CTreeItem* p, bool bExpand)
{
    if (IsExpanded(p) == bExpand)
        return;
    // Rows below the first one shown move nothing that shows: with the view at its top, the
    // rows need not be counted.
    const bool bMoves = m_nTop > 0 && IsVisible(p);
    const int64_t nRow = bMoves ? m_rows.RowOf(p) : 0;
    const int64_t nChildRows = bMoves ? m_rows.ChildRows(p) : 0;
    if (bExpand)
        p->m_nState |= TVIS_EXPANDED;
    else
        p->m_nState &= ~UINT(TVIS_EXPANDED);
    m_rows.Changed(p);
    if (bMoves && nChildRows > 0)
    {
        int64_t nFirst = nRow + 1; // the children's rows start below the item
        if (bExpand)
        {
            if (nFirst <= m_nTop)
                m_nTop += nChildRows;
        }
        else if (nFirst + nChildRows <= m_nTop)
        {
            m_nTop -= nChildRows;
        }
        else if (nFirst <= m_nTop)
        {
            m_nTop = nRow;
        }
    }
    SetTop(m_nTop);
    Invalidate();
}

// TVM_EXPAND and the user's expanding: bNotify sends TVN_ITEMEXPANDING (which may refuse) and
// TVN_ITEMEXPANDED. Collapsing an item that holds the selection selects the item.
BOOL CTreeView::Expand(CTreeItem* p, UINT nCode, bool bNotify, UINT nSelAction)
{
    UINT nAction = nCode & TVE_TOGGLE;
    if (nAction == 0)
        return FALSE;
    bool bExpand = nAction == TVE_TOGGLE ? !IsExpanded(p) : nAction == TVE_EXPAND;
    if (!HasChildren(p))
    {
        // Nothing to show, so the call fails; the state is kept all the same, and children
        // inserted later show at once.
        ApplyExpanded(p, bExpand);
        return FALSE;
    }
    if (bExpand && IsExpanded(p))
        return TRUE;
    if (!bExpand && !IsExpanded(p))
        return FALSE;

    const HTREEITEM h = ToHandle(p);
    UINT nTvAction = bExpand ? TVE_EXPAND : TVE_COLLAPSE;
    if (bNotify)
    {
        LRESULT lRefused = NotifyTree(TVN_ITEMEXPANDINGA, nTvAction, CItemInfo(), InfoOf(p));
        p = Find(h);
        if (m_bDead || p == nullptr || lRefused != 0)
            return FALSE;
    }
    ApplyExpanded(p, bExpand);
    if (bExpand)
        p->m_nState |= TVIS_EXPANDEDONCE;
    if (bNotify)
    {
        NotifyTree(TVN_ITEMEXPANDEDA, nTvAction, CItemInfo(), InfoOf(p));
        p = Find(h);
        if (m_bDead || p == nullptr)
            return TRUE;
    }
    if (!bExpand && m_pSel != nullptr && m_pSel != p && IsInSubtree(m_pSel, p))
        SelectCaret(p, nSelAction, false);
    if (!bExpand && (nCode & TVE_COLLAPSERESET) != 0)
    {
        p->m_nState &= ~UINT(TVIS_EXPANDEDONCE);
        while (!m_bDead && (p = Find(h)) != nullptr && p->m_pFirstChild != nullptr)
            DeleteItem(ToHandle(p->m_pFirstChild));
    }
    return TRUE;
}

// Expands every collapsed ancestor of the item, as selecting or showing it asks. Returns false
// when the item went away meanwhile.
bool CTreeView::ExpandParents(HTREEITEM h)
{
    // A parent that keeps collapsing what is being expanded wins in the end.
    for (int nRound = 0; nRound < 1000; ++nRound)
    {
        CTreeItem* p = Find(h);
        if (p == nullptr || m_bDead)
            return false;
        // The outermost collapsed ancestor first.
        CTreeItem* pCollapsed = nullptr;
        for (CTreeItem* q = p->m_pParent; q != &m_root; q = q->m_pParent)
        {
            if (!IsExpanded(q))
                pCollapsed = q;
        }
        if (pCollapsed == nullptr)
            return true;
        // The parent is told, but cannot keep the item hidden.
        const HTREEITEM hAnc = ToHandle(pCollapsed);
        NotifyTree(TVN_ITEMEXPANDINGA, TVE_EXPAND, CItemInfo(), InfoOf(pCollapsed));
        if (m_bDead || (pCollapsed = Find(hAnc)) == nullptr)
            continue;
        ApplyExpanded(pCollapsed, true);
        pCollapsed->m_nState |= TVIS_EXPANDEDONCE;
        NotifyTree(TVN_ITEMEXPANDEDA, TVE_EXPAND, CItemInfo(), InfoOf(pCollapsed));
    }
    return false;
}

// Expands the item and everything below it; the parent hears of each expansion.
void CTreeView::ExpandAll(CTreeItem* pTop)
{
    std::vector<HTREEITEM> stack = {ToHandle(pTop)};
    while (!stack.empty() && !m_bDead)
    {
        const HTREEITEM h = stack.back();
        stack.pop_back();
        CTreeItem* p = Find(h);
        if (p == nullptr)
            continue;
        if (HasChildren(p))
            Expand(p, TVE_EXPAND, !IsExpanded(p), TVC_BYKEYBOARD);
        if ((p = Find(h)) == nullptr)
            continue;
        for (CTreeItem* c = p->m_pLastChild; c != nullptr; c = c->m_pPrev)
            stack.push_back(ToHandle(c));
    }
}

// Moves the selection. bCanRefuse sends TVN_SELCHANGING first, whose nonzero answer keeps
// the selection; a move the control must make (a deletion, a collapse) only reports
// TVN_SELCHANGED. Selecting the selected item again changes and reports nothing.
BOOL CTreeView::SelectCaret(CTreeItem* pNew, UINT nAction, bool bCanRefuse)
{
    if (m_bDead)
        return FALSE;
    if (pNew == m_pSel)
    {
        if (pNew != nullptr)
            ScrollIntoView(pNew);
        return TRUE;
    }
    const HTREEITEM hNew = ToHandle(pNew);
    if (bCanRefuse)
    {
        if (NotifyTree(TVN_SELCHANGINGA, nAction, InfoOf(m_pSel), InfoOf(pNew)) != 0)
            return FALSE;
        if (m_bDead)
            return FALSE;
    }
    if (hNew != nullptr)
    {
        if (!ExpandParents(hNew))
            return FALSE;
        pNew = Find(hNew);
    }
    if (pNew == m_pSel)
        return TRUE;
    CItemInfo old = InfoOf(m_pSel);
    if (m_pSel != nullptr)
        m_pSel->m_nState &= ~UINT(TVIS_SELECTED);
    TakeSelection(pNew, nAction, old);
    return TRUE;
}

void CTreeView::TakeSelection(CTreeItem* pNew, UINT nAction, const CItemInfo& old)
{
    m_pSel = pNew;
    if (pNew != nullptr)
    {
        pNew->m_nState |= TVIS_SELECTED;
        ScrollIntoView(pNew);
    }
    Invalidate();
    NotifyTree(TVN_SELCHANGEDA, nAction, old, InfoOf(pNew));
}

void CTreeView::ScrollIntoView(const CTreeItem* p)
{
    if (!IsVisible(p))
        return;
    // Scrolling up or down changes neither bar: one layout serves both directions.
    const CLayout layout = Layout();
    int64_t nRow = m_rows.RowOf(p);
    int nPage = std::max(1, layout.nPage);
    if (nRow < m_nTop)
        SetTop(nRow);
    else if (nRow >= m_nTop + nPage)
        SetTop(nRow - nPage + 1);
    if (layout.bHScrollBar)
        ScrollLabelIntoView(p, layout);
}

// Sideways, only as far as it takes: the whole label when it fits, else its start, with the
// level's line or button before it where there is room.
void CTreeView::ScrollLabelIntoView(const CTreeItem* p, const CLayout& layout)
{
    const int nWidth = int(layout.rcItems.right - layout.rcItems.left);
    if (nWidth <= 0)
        return;
    const int nStart = LabelX(p, Style());
    const int nEnd = nStart + (p->m_nExtent - p->m_nDepth * m_nIndent);
    int nLeft = layout.nLeft;
    if (nEnd - nStart <= nWidth)
    {
        if (nStart < nLeft)
            nLeft = std::max({0, nStart - m_nIndent, nEnd - nWidth});
        else if (nEnd > nLeft + nWidth)
            nLeft = nEnd - nWidth;
    }
    else if (nStart < nLeft || nStart >= nLeft + nWidth)
    {
        nLeft = std::max(0, nStart - m_nIndent);
    }
    SetLeft(nLeft, layout);
}

void CTreeView::SetTop(int64_t nTop)
{
    // At the top and asked to stay there: nothing to clamp, and no rows to count.
    if (nTop <= 0 && m_nTop == 0)
        return;
    int64_t nMax = std::max<int64_t>(0, TotalRows() - PageRows());
    nTop = std::clamp<int64_t>(nTop, 0, nMax);
    if (nTop != m_nTop)
    {
        m_nTop = nTop;
        Invalidate();
    }
}

void CTreeView::SetLeft(int nLeft)
{
    // As SetTop: at the left edge and asked to stay there, no layout is needed.
    if (nLeft <= 0 && m_nLeft == 0)
        return;
    SetLeft(nLeft, Layout());
}

void CTreeView::SetLeft(int nLeft, const CLayout& layout)
{
    const int nWidth = int(layout.rcItems.right - layout.rcItems.left);
    nLeft = layout.bHScrollBar ? std::clamp(nLeft, 0, std::max(0, layout.nContent - nWidth)) : 0;
    if (nLeft != m_nLeft)
    {
        m_nLeft = nLeft;
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Notifications

LRESULT CTreeView::NotifyTree(UINT nCode, UINT nAction, const CItemInfo& old, const CItemInfo& cur)
{
    if (m_bDead)
        return 0;
    NMTREEVIEWA nm = {};
    nm.hdr.code = nCode;
    nm.action = nAction;
    nm.itemOld.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemOld.hItem = old.hItem;
    nm.itemOld.state = old.state;
    nm.itemOld.stateMask = 0xFFFF;
    nm.itemOld.lParam = old.lParam;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.hItem = cur.hItem;
    nm.itemNew.state = cur.state;
    nm.itemNew.stateMask = 0xFFFF;
    nm.itemNew.lParam = cur.lParam;
    return NotifyParent(m_hWnd, nm.hdr);
}

LRESULT CTreeView::NotifyCode(UINT nCode)
{
    if (m_bDead)
        return 0;
    NMHDR hdr = {};
    hdr.code = nCode;
    return NotifyParent(m_hWnd, hdr);
}

} // namespace win32::detail
