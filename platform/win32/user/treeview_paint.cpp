// The tree view's layout, hit testing and painting.

#include "treeview.h"

#include <algorithm>

namespace win32::detail
{
namespace
{

// Where the thumb of a scroll bar lies along its track, in cells from its start.
struct CThumb
{
    int nAt = 0;
    int nLength = 1;
};

CThumb ThumbOf(int nTrack, int64_t nTotal, int64_t nPos)
{
    CThumb thumb;
    thumb.nLength =
        int(std::max<int64_t>(1, int64_t(nTrack) * nTrack / std::max<int64_t>(1, nTotal)));
    const int64_t nRange = std::max<int64_t>(1, nTotal - nTrack);
    thumb.nAt = int((nPos * (nTrack - thumb.nLength) + nRange / 2) / nRange);
    return thumb;
}

} // namespace

CLayout CTreeView::Layout() const
{
    CLayout layout;
    RECT rc = {0, 0, 0, 0};
    GetClientRect(m_hWnd, &rc);
    if (OwnFrame())
    {
        rc.left += 1;
        rc.top += 1;
        rc.right -= 1;
        rc.bottom -= 1;
    }
    const int nRows = std::max<int>(0, int(rc.bottom - rc.top));
    const int nCols = std::max<int>(0, int(rc.right - rc.left));
    const DWORD dwStyle = Style();
    layout.nContent = ContentWidth(dwStyle);
    // Each bar takes room from the other's direction: twice settles both.
    const bool bMayScrollSideways = (dwStyle & TVS_NOHSCROLL) == 0 && nRows >= 2;
    for (int i = 0; i < 2; ++i)
    {
        layout.nPage = nRows - (layout.bHScrollBar ? 1 : 0);
        layout.bScrollBar = TotalRows() > layout.nPage && nCols >= 2 && layout.nPage > 0;
        const int nWidth = nCols - (layout.bScrollBar ? 1 : 0);
        layout.bHScrollBar = bMayScrollSideways && layout.nContent > nWidth && nWidth >= 2;
    }
    layout.nPage = nRows - (layout.bHScrollBar ? 1 : 0);
    if (layout.bScrollBar)
    {
        layout.nBarX = rc.right - 1;
        rc.right -= 1;
    }
    if (layout.bHScrollBar)
    {
        layout.nHBarY = rc.bottom - 1;
        rc.bottom -= 1;
        layout.nLeft =
            std::clamp(m_nLeft, 0, std::max(0, layout.nContent - int(rc.right - rc.left)));
    }
    layout.rcItems = rc;
    return layout;
}

// The cells the widest row shown needs, from the client's first column.
int CTreeView::ContentWidth(DWORD dwStyle) const
{
    const int nWidest = m_rows.Widest();
    return nWidest > 0 && LinesAtRoot(dwStyle) ? nWidest + m_nIndent : nWidest;
}

// A WS_BORDER frame is ours to draw unless the window system keeps it outside the client area.
bool CTreeView::OwnFrame() const
{
    if ((Style() & WS_BORDER) == 0)
        return false;
    RECT rc = {0, 0, 0, 0};
    RECT rcWindow = {0, 0, 0, 0};
    GetClientRect(m_hWnd, &rc);
    GetWindowRect(m_hWnd, &rcWindow);
    return rc.right - rc.left == rcWindow.right - rcWindow.left && rc.right - rc.left >= 3 &&
           rc.bottom - rc.top >= 3;
}

// Lines and buttons reach the top-level items only with TVS_LINESATROOT, and that style means
// something only together with lines or buttons.
bool CTreeView::LinesAtRoot(DWORD dwStyle) const
{
    return (dwStyle & TVS_LINESATROOT) != 0 && (dwStyle & (TVS_HASLINES | TVS_HASBUTTONS)) != 0;
}

// Each level takes m_nIndent cells; the item's own level holds its line or its button.
int CTreeView::LabelX(const CTreeItem* p, DWORD dwStyle) const
{
    int nLevels = p->m_nDepth + (LinesAtRoot(dwStyle) ? 1 : 0);
    return nLevels * m_nIndent;
}

CHit CTreeView::HitTest(POINT pt) const
{
    CHit hit;
    CLayout layout = Layout();
    const RECT& rc = layout.rcItems;
    RECT rcClient = {0, 0, 0, 0};
    GetClientRect(m_hWnd, &rcClient);
    hit.flags = 0;
    if (pt.y < rcClient.top)
        hit.flags |= TVHT_ABOVE;
    else if (pt.y >= rcClient.bottom)
        hit.flags |= TVHT_BELOW;
    if (pt.x < rcClient.left)
        hit.flags |= TVHT_TOLEFT;
    else if (pt.x >= rcClient.right)
        hit.flags |= TVHT_TORIGHT;
    if (hit.flags != 0)
        return hit;
    // The frame and the scroll bar show no item.
    if (pt.y < rc.top || pt.y >= rc.bottom || pt.x < rc.left || pt.x >= rc.right)
    {
        hit.flags = TVHT_NOWHERE;
        return hit;
    }
    CTreeItem* p = m_rows.ItemAtRow(m_nTop + (pt.y - rc.top));
    if (p == nullptr)
    {
        hit.flags = TVHT_NOWHERE;
        return hit;
    }
    DWORD dwStyle = Style();
    int x = pt.x - rc.left + layout.nLeft;
    int nLabel = LabelX(p, dwStyle);
    int nLabelEnd = nLabel + std::max(1, TextCells(p->m_strText));
    bool bButton = (dwStyle & TVS_HASBUTTONS) != 0 && HasChildren(p) &&
                   (p->m_nDepth > 0 || LinesAtRoot(dwStyle));
    hit.pItem = p;
    if (x < nLabel)
        hit.flags = bButton && x == nLabel - m_nIndent ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (x < nLabelEnd)
        hit.flags = TVHT_ONITEMLABEL;
    else
        hit.flags = TVHT_ONITEMRIGHT;
    return hit;
}

void CTreeView::Paint(CPainter& painter)
{
    DWORD dwStyle = Style();
    uint8_t nDim = IsWindowEnabled(m_hWnd) ? 0 : CELL_DIM;
    painter.Clear(nDim);
    RECT rcClient = {0, 0, painter.Cols(), painter.Rows()};
    if (OwnFrame())
        painter.Frame(rcClient, nDim);
    CLayout layout = Layout();
    // One walk over the rows shown.
    const CTreeItem* p = m_rows.ItemAtRow(m_nTop);
    for (int y = 0; y < layout.nPage && p != nullptr; ++y, p = NextVisible(p))
        PaintRow(painter, layout, layout.rcItems.top + y, p, dwStyle);
    if (layout.bScrollBar)
        PaintScrollBar(painter, layout);
    if (layout.bHScrollBar)
        PaintHScrollBar(painter, layout);
}

void CTreeView::PaintRow(CPainter& painter, const CLayout& layout, int y, const CTreeItem* p,
                         DWORD dwStyle)
{
    bool bLines = (dwStyle & TVS_HASLINES) != 0;
    bool bRootLines = LinesAtRoot(dwStyle);
    uint8_t nDim = IsWindowEnabled(m_hWnd) ? 0 : CELL_DIM;
    // Columns of the row from x0 - nLeft on; the cells from x0 to xEnd show.
    int x0 = layout.rcItems.left;
    int xEnd = layout.rcItems.right;
    int nLeft = layout.nLeft;
    int nLabel = LabelX(p, dwStyle);
    auto put = [&](int x, char32_t ch)
    {
        if (x >= nLeft && x0 + x - nLeft < xEnd)
            painter.Char(x0 + x - nLeft, y, ch, nDim);
    };

    // The item's own level: its button, or its line.
    if (nLabel > 0)
    {
        int x = nLabel - m_nIndent;
        bool bButton = (dwStyle & TVS_HASBUTTONS) != 0 && HasChildren(p);
        if (bButton)
        {
            put(x, IsExpanded(p) ? U'-' : U'+');
        }
        else if (bLines)
        {
            put(x, p->m_pNext != nullptr ? U'\u251C' : U'\u2514');
            put(x + 1, U'\u2500');
        }
        // The levels of the ancestors: a line where an ancestor has a sibling below.
        const CTreeItem* q = p->m_pParent;
        for (x -= m_nIndent; x >= 0 && q != &m_root; x -= m_nIndent, q = q->m_pParent)
        {
            if (bLines && q->m_pNext != nullptr && (q->m_nDepth > 0 || bRootLines))
                put(x, U'\u2502');
        }
    }

    uint8_t nAttrs = nDim;
    if ((p->m_nState & TVIS_BOLD) != 0)
        nAttrs |= CELL_BOLD;
    bool bShowSel = m_bFocus || (dwStyle & TVS_SHOWSELALWAYS) != 0;
    if ((p == m_pSel && bShowSel) || p == m_pDrop)
        nAttrs |= CELL_REVERSE;
    if (p == m_pHot && (dwStyle & TVS_TRACKSELECT) != 0)
        nAttrs |= CELL_UNDERLINE;

    // The label, cut to the width on both sides; a wide character that does not fit whole is
    // left out, its cell on the left edge kept in the label's look.
    int x = x0 + nLabel - nLeft;
    if (p->m_strText.empty())
    {
        if (x >= x0 && x < xEnd)
            painter.Char(x, y, U' ', nAttrs);
        return;
    }
    for (char32_t ch : ToCodePoints(p->m_strText))
    {
        int nCells = CharCells(ch);
        if (x + nCells > xEnd)
            break;
        if (x < x0)
        {
            x += nCells;
            if (x > x0)
                painter.Char(x0, y, U' ', nAttrs);
            continue;
        }
        x += painter.Char(x, y, ch, nAttrs);
    }
}

void CTreeView::PaintScrollBar(CPainter& painter, const CLayout& layout)
{
    int nTrack = layout.nPage;
    int y0 = layout.rcItems.top;
    const CThumb thumb = ThumbOf(nTrack, TotalRows(), m_nTop);
    uint8_t nDim = IsWindowEnabled(m_hWnd) ? 0 : CELL_DIM;
    for (int y = 0; y < nTrack; ++y)
    {
        bool bThumb = y >= thumb.nAt && y < thumb.nAt + thumb.nLength;
        painter.Char(layout.nBarX, y0 + y, bThumb ? U'\u2588' : U'\u2591', nDim);
    }
}

// Drawn as the vertical bar is, along the bottom row of the items.
void CTreeView::PaintHScrollBar(CPainter& painter, const CLayout& layout)
{
    const int x0 = layout.rcItems.left;
    const int nTrack = int(layout.rcItems.right - x0);
    const CThumb thumb = ThumbOf(nTrack, layout.nContent, layout.nLeft);
    uint8_t nDim = IsWindowEnabled(m_hWnd) ? 0 : CELL_DIM;
    for (int x = 0; x < nTrack; ++x)
    {
        bool bThumb = x >= thumb.nAt && x < thumb.nAt + thumb.nLength;
        painter.Char(x0 + x, layout.nHBarY, bThumb ? U'\u2588' : U'\u2591', nDim);
    }
}

// A click on a scroll bar's track: before the thumb pages back, after it pages on. True when
// the point was on a bar.
bool CTreeView::OnScrollBarClick(POINT pt, const CLayout& layout)
{
    const RECT& rc = layout.rcItems;
    if (layout.bScrollBar && pt.x == layout.nBarX && pt.y >= rc.top && pt.y < rc.bottom)
    {
        const int nTrack = layout.nPage;
        const CThumb thumb = ThumbOf(nTrack, TotalRows(), m_nTop);
        const int y = int(pt.y - rc.top);
        if (y < thumb.nAt)
            SetTop(m_nTop - nTrack);
        else if (y >= thumb.nAt + thumb.nLength)
            SetTop(m_nTop + nTrack);
        return true;
    }
    if (layout.bHScrollBar && pt.y == layout.nHBarY && pt.x >= rc.left && pt.x < rc.right)
    {
        const int nTrack = int(rc.right - rc.left);
        const CThumb thumb = ThumbOf(nTrack, layout.nContent, layout.nLeft);
        const int x = int(pt.x - rc.left);
        if (x < thumb.nAt)
            SetLeft(layout.nLeft - nTrack);
        else if (x >= thumb.nAt + thumb.nLength)
            SetLeft(layout.nLeft + nTrack);
        return true;
    }
    return false;
}

} // namespace win32::detail
