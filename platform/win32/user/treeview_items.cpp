// The tree view's items: their blocks and handles, and the messages that make, change, delete
// and walk them.

#include "treeview.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace win32::detail
{

static_assert(sizeof(HTREEITEM) == 8, "a handle holds a 32-bit place and a generation");

// ---------------------------------------------------------------------------------------------
// Blocks and handles

namespace
{

// Blocks of trees gone, kept for the next tree up to a bound: a dialog opened again fills its
// tree into memory already mapped, as it did when each item had an allocation of its own.
constexpr size_t kMaxSpareBytes = size_t(4) << 20;
constexpr size_t kBlockClasses = 32;

struct CSpareBlocks
{
    std::mutex m_mutex;
    std::vector<void*> m_arrBlocks[kBlockClasses]; // by block number
    size_t m_nBytes = 0;
};

CSpareBlocks& Spares()
{
    static CSpareBlocks* s_pSpares = new CSpareBlocks; // lives to the end of the process
    return *s_pSpares;
}

} // namespace

void* CTreeItems::AllocBlock(size_t nBlock)
{
    CSpareBlocks& spares = Spares();
    {
        std::lock_guard<std::mutex> lock(spares.m_mutex);
        if (nBlock < kBlockClasses && !spares.m_arrBlocks[nBlock].empty())
        {
            void* pBlock = spares.m_arrBlocks[nBlock].back();
            spares.m_arrBlocks[nBlock].pop_back();
            spares.m_nBytes -= BlockBytes(nBlock);
            return pBlock;
        }
    }
    return ::operator new(BlockBytes(nBlock), std::nothrow);
}

void CTreeItems::FreeBlock(size_t nBlock, void* pBlock)
{
    CSpareBlocks& spares = Spares();
    {
        std::lock_guard<std::mutex> lock(spares.m_mutex);
        if (nBlock < kBlockClasses && spares.m_nBytes + BlockBytes(nBlock) <= kMaxSpareBytes)
        {
            spares.m_arrBlocks[nBlock].push_back(pBlock);
            spares.m_nBytes += BlockBytes(nBlock);
            return;
        }
    }
    ::operator delete(pBlock);
}

uint32_t CTreeItems::NextGeneration()
{
    static uint32_t s_nLast = 0;
    s_nLast = s_nLast % (kRetired - 1) + 1; // 1 .. kRetired - 1, never 0
    return s_nLast;
}

CTreeItem* CTreeItems::New()
{
    CTreeItem* p = m_pFree;
    if (p != nullptr)
    {
        m_pFree = p->m_pNext;
        p->m_pNext = nullptr;
    }
    else
    {
        if (m_nPlaces >= UINT32_MAX)
            return nullptr;
        const size_t nBlock = Blocks::BlockOf(m_nPlaces);
        if (nBlock == m_arrBlocks.size())
        {
            void* pBlock = AllocBlock(nBlock);
            if (pBlock == nullptr)
                return nullptr;
            m_arrBlocks.push_back(static_cast<CTreeItem*>(pBlock));
        }
        // Default-initialised: the members' own initialisers are all it needs.
        p = new (m_arrBlocks[nBlock] + (m_nPlaces - Blocks::BlockStart(nBlock))) CTreeItem;
        p->m_nIndex = uint32_t(m_nPlaces);
        ++m_nPlaces;
    }
    p->m_nGen = NextGeneration();
    ++m_nCount;
    return p;
}

void CTreeItems::Retire(CTreeItem* p)
{
    p->m_nGen |= kRetired;
    --m_nCount;
}

void CTreeItems::Release(CTreeItem* p)
{
    const uint32_t nIndex = p->m_nIndex;
    *p = CTreeItem();
    p->m_nIndex = nIndex;
    p->m_pNext = m_pFree;
    m_pFree = p;
}

void CTreeItems::Clear()
{
    for (size_t i = 0; i < m_nPlaces; ++i)
        At(i)->~CTreeItem();
    for (size_t i = 0; i < m_arrBlocks.size(); ++i)
        FreeBlock(i, m_arrBlocks[i]);
    m_arrBlocks.clear();
    m_nPlaces = 0;
    m_nCount = 0;
    m_pFree = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Items

CItemInfo InfoOf(const CTreeItem* p)
{
    CItemInfo info;
    if (p != nullptr)
    {
        info.hItem = CTreeItems::HandleOf(p);
        info.state = p->m_nState;
        info.lParam = p->m_lParam;
    }
    return info;
}

bool CTreeView::IsVisible(const CTreeItem* p) const
{
    for (const CTreeItem* q = p->m_pParent; q != &m_root; q = q->m_pParent)
    {
        if (!IsExpanded(q))
            return false;
    }
    return true;
}

bool CTreeView::IsInSubtree(const CTreeItem* p, const CTreeItem* pTop) const
{
    for (; p != nullptr && p != &m_root; p = p->m_pParent)
    {
        if (p == pTop)
            return true;
    }
    return false;
}

CTreeItem* CTreeView::NextVisible(const CTreeItem* p) const
{
    if (IsExpanded(p) && p->m_pFirstChild != nullptr)
        return p->m_pFirstChild;
    for (; p != &m_root; p = p->m_pParent)
    {
        if (p->m_pNext != nullptr)
            return p->m_pNext;
    }
    return nullptr;
}

CTreeItem* CTreeView::PrevVisible(const CTreeItem* p) const
{
    if (p->m_pPrev == nullptr)
        return p->m_pParent != &m_root ? p->m_pParent : nullptr;
    CTreeItem* q = p->m_pPrev;
    while (IsExpanded(q) && q->m_pLastChild != nullptr)
        q = q->m_pLastChild;
    return q;
}

CTreeItem* CTreeView::LastVisible() const
{
    CTreeItem* q = m_root.m_pLastChild;
    while (q != nullptr && IsExpanded(q) && q->m_pLastChild != nullptr)
        q = q->m_pLastChild;
    return q;
}

HTREEITEM CTreeView::InsertItem(const TVINSERTSTRUCTA* pis)
{
    if (pis == nullptr || m_bDead)
        return nullptr;
    CTreeItem* pParent = &m_root;
    if (pis->hParent != nullptr && pis->hParent != TVI_ROOT)
    {
        pParent = Find(pis->hParent);
        if (pParent == nullptr)
            return nullptr;
    }

    // Where among the siblings: pAfter is the sibling before, null for the first place.
    const TVITEMA& tv = pis->item;
    const bool bText =
        (tv.mask & TVIF_TEXT) != 0 && tv.pszText != nullptr && tv.pszText != LPSTR_TEXTCALLBACKA;
    CTreeItem* pAfter = nullptr;
    HTREEITEM hAfter = pis->hInsertAfter;
    if (hAfter == TVI_FIRST)
    {
        pAfter = nullptr;
    }
    else if (hAfter == TVI_LAST || hAfter == nullptr || hAfter == TVI_ROOT)
    {
        pAfter = pParent->m_pLastChild;
    }
    else if (hAfter == TVI_SORT)
    {
        // Before the first sibling whose text sorts after the new one; walks the siblings.
        const std::string_view text = bText ? std::string_view(tv.pszText) : std::string_view();
        pAfter = pParent->m_pLastChild;
        for (CTreeItem* q = pParent->m_pFirstChild; q != nullptr; q = q->m_pNext)
        {
            if (std::string_view(q->m_strText) > text)
            {
                pAfter = q->m_pPrev;
                break;
            }
        }
    }
    else
    {
        pAfter = Find(hAfter);
        if (pAfter == nullptr || pAfter->m_pParent != pParent)
            return nullptr;
    }

    // Blocks that cannot grow refuse the item.
    CTreeItem* x = m_items.New();
    if (x == nullptr)
        return nullptr;
    if (bText)
    {
        x->m_strText = tv.pszText;
        x->m_chFirst = FirstFolded(x->m_strText);
    }
    if ((tv.mask & TVIF_IMAGE) != 0)
        x->m_iImage = tv.iImage;
    if ((tv.mask & TVIF_SELECTEDIMAGE) != 0)
        x->m_iSelectedImage = tv.iSelectedImage;
    if ((tv.mask & TVIF_PARAM) != 0)
        x->m_lParam = tv.lParam;
    if ((tv.mask & TVIF_CHILDREN) != 0)
        x->m_nChildrenFlag = tv.cChildren;
    if ((tv.mask & TVIF_STATE) != 0)
        x->m_nState = tv.state & tv.stateMask & ~UINT(TVIS_SELECTED | TVIS_DROPHILITED);

    x->m_pParent = pParent;
    x->m_nDepth = pParent->m_nDepth + 1;
    x->m_nExtent = ExtentOf(x);
    x->m_pPrev = pAfter;
    x->m_pNext = pAfter != nullptr ? pAfter->m_pNext : pParent->m_pFirstChild;
    if (x->m_pPrev != nullptr)
        x->m_pPrev->m_pNext = x;
    else
        pParent->m_pFirstChild = x;
    if (x->m_pNext != nullptr)
        x->m_pNext->m_pPrev = x;
    else
        pParent->m_pLastChild = x;
    m_rows.Inserted(x);

    // Rows inserted above the first row shown push it down, so the view stays where it was.
    // A row more never makes the first row shown fall past the end: no clamping (and no
    // layout) per insertion.
    const bool bVisible = IsVisible(x);
    if (m_nTop > 0 && bVisible && m_rows.RowOf(x) < m_nTop)
        m_nTop += 1;
    // An item under a collapsed parent changes nothing shown, unless it is the parent's first
    // child, which gives the parent its button.
    if (bVisible || (pParent != &m_root && pParent->m_pFirstChild == pParent->m_pLastChild))
        Invalidate();
    return ToHandle(x);
}

// The item is going: the selection, the drop target and the hot item no longer point at it.
void CTreeView::ForgetPointersInto(const CTreeItem* p)
{
    if (p == m_pHot)
        m_pHot = nullptr;
    if (p == m_pDrop)
        m_pDrop = nullptr;
    if (p == m_pSel)
        m_pSel = nullptr;
}

BOOL CTreeView::DeleteItem(HTREEITEM h)
{
    if (m_bDead)
        return FALSE;
    if (h == nullptr || h == TVI_ROOT)
        return DeleteAll(true);
    CTreeItem* x = Find(h);
    if (x == nullptr)
        return FALSE;
    CTreeItem* pParent = x->m_pParent;

    // Deleting the selection moves it to the next sibling, else the previous, else the parent.
    bool bSelInside = m_pSel != nullptr && IsInSubtree(m_pSel, x);
    CItemInfo oldSel = InfoOf(m_pSel);
    HTREEITEM hNewSel = nullptr;
    if (bSelInside)
    {
        CTreeItem* pNew = x->m_pNext != nullptr   ? x->m_pNext
                          : x->m_pPrev != nullptr ? x->m_pPrev
                                                  : (pParent != &m_root ? pParent : nullptr);
        hNewSel = ToHandle(pNew);
    }

    bool bVisible = IsVisible(x);
    int64_t nRow = 0;
    int64_t nRows = 0;
    // Nothing scrolled, nothing to keep in place: the rows need not be counted.
    if (bVisible && m_nTop > 0)
    {
        nRow = m_rows.RowOf(x);
        nRows = 1 + (IsExpanded(x) ? m_rows.ChildRows(x) : 0);
    }

    // Unlink.
    m_rows.Removing(x);
    if (x->m_pPrev != nullptr)
        x->m_pPrev->m_pNext = x->m_pNext;
    else
        pParent->m_pFirstChild = x->m_pNext;
    if (x->m_pNext != nullptr)
        x->m_pNext->m_pPrev = x->m_pPrev;
    else
        pParent->m_pLastChild = x->m_pPrev;
    if (bVisible)
    {
        if (nRow + nRows <= m_nTop)
            m_nTop -= nRows;
        else if (nRow < m_nTop)
            m_nTop = nRow;
    }
    SetTop(m_nTop);

    // Retire the subtree: from here on its handles are refused.
    std::vector<CTreeItem*> gone;
    std::vector<CTreeItem*> stack = {x};
    while (!stack.empty())
    {
        CTreeItem* p = stack.back();
        stack.pop_back();
        for (CTreeItem* c = p->m_pFirstChild; c != nullptr; c = c->m_pNext)
            stack.push_back(c);
        ForgetPointersInto(p);
        m_items.Retire(p);
        gone.push_back(p);
    }
    Invalidate();

    // Children are reported before their parents.
    for (auto it = gone.rbegin(); it != gone.rend() && !m_bDead; ++it)
        NotifyTree(TVN_DELETEITEMA, 0, InfoOf(*it), CItemInfo());
    for (CTreeItem* p : gone)
        m_items.Release(p);
    if (bSelInside && !m_bDead && m_pSel == nullptr)
    {
        // itemOld names the deleted item: its handle still compares equal to the one the
        // parent knew, but every call refuses it. The new item is a sibling or the parent of
        // a shown item, so it shows too.
        TakeSelection(Find(hNewSel), TVC_UNKNOWN, oldSel);
    }
    return TRUE;
}

BOOL CTreeView::DeleteAll(bool bNotifySelection)
{
    CItemInfo oldSel = InfoOf(m_pSel);
    bool bHadSel = m_pSel != nullptr;
    std::vector<CTreeItem*> gone;
    std::vector<CTreeItem*> stack;
    for (CTreeItem* c = m_root.m_pLastChild; c != nullptr; c = c->m_pPrev)
        stack.push_back(c);
    while (!stack.empty())
    {
        CTreeItem* p = stack.back();
        stack.pop_back();
        for (CTreeItem* c = p->m_pLastChild; c != nullptr; c = c->m_pPrev)
            stack.push_back(c);
        m_items.Retire(p);
        gone.push_back(p);
    }
    m_root.m_pFirstChild = m_root.m_pLastChild = m_root.m_pChildTreap = nullptr;
    m_rows.Reset();
    m_pSel = m_pDrop = m_pHot = nullptr;
    m_nTop = 0;
    m_nLeft = 0;
    m_strSearch.clear();
    Invalidate();
    for (auto it = gone.rbegin(); it != gone.rend() && !m_bDead; ++it)
        NotifyTree(TVN_DELETEITEMA, 0, InfoOf(*it), CItemInfo());
    // The blocks go back at once unless the parent inserted items meanwhile. Generations are
    // never reused, so a place made again cannot pass an old handle.
    if (m_items.Size() == 0)
    {
        m_items.Clear();
    }
    else
    {
        for (CTreeItem* p : gone)
            m_items.Release(p);
    }
    if (bHadSel && bNotifySelection && !m_bDead && m_pSel == nullptr)
        NotifyTree(TVN_SELCHANGEDA, TVC_UNKNOWN, oldSel, CItemInfo());
    return TRUE;
}

// The extent of an item's row, but for the level TVS_LINESATROOT adds to every row (see
// ContentWidth). Depends on the indent: SetIndent works it out again for every item.
int CTreeView::ExtentOf(const CTreeItem* p) const
{
    return p->m_nDepth * m_nIndent + std::max(1, TextCells(p->m_strText));
}

void CTreeView::SetIndent(int nIndent)
{
    // A level needs two cells: the line or button and the stroke after it.
    nIndent = std::max(2, nIndent);
    if (nIndent == m_nIndent)
        return;
    m_nIndent = nIndent;
    m_items.ForEach([this](CTreeItem* p) { p->m_nExtent = ExtentOf(p); });
    m_rows.Reset();
    SetLeft(m_nLeft);
    Invalidate();
}

BOOL CTreeView::GetItem(TVITEMA* pItem) const
{
    if (pItem == nullptr)
        return FALSE;
    const CTreeItem* p = Find(pItem->hItem);
    if (p == nullptr)
        return FALSE;
    if ((pItem->mask & TVIF_TEXT) != 0 && pItem->pszText != nullptr && pItem->cchTextMax > 0)
    {
        CopyTextOut(p->m_strText.str(), pItem->pszText, size_t(pItem->cchTextMax));
    }
    if ((pItem->mask & TVIF_STATE) != 0)
        pItem->state = p->m_nState & pItem->stateMask;
    if ((pItem->mask & TVIF_PARAM) != 0)
        pItem->lParam = p->m_lParam;
    if ((pItem->mask & TVIF_IMAGE) != 0)
        pItem->iImage = p->m_iImage;
    if ((pItem->mask & TVIF_SELECTEDIMAGE) != 0)
        pItem->iSelectedImage = p->m_iSelectedImage;
    if ((pItem->mask & TVIF_CHILDREN) != 0)
        pItem->cChildren =
            p->m_nChildrenFlag == -2 ? (p->m_pFirstChild != nullptr ? 1 : 0) : p->m_nChildrenFlag;
    return TRUE;
}

BOOL CTreeView::SetItem(const TVITEMA* pItem)
{
    if (pItem == nullptr || m_bDead)
        return FALSE;
    CTreeItem* p = Find(pItem->hItem);
    if (p == nullptr)
        return FALSE;
    if ((pItem->mask & TVIF_TEXT) != 0)
    {
        p->m_strText = pItem->pszText != nullptr && pItem->pszText != LPSTR_TEXTCALLBACKA
                           ? pItem->pszText
                           : "";
        p->m_chFirst = FirstFolded(p->m_strText);
        p->m_nExtent = ExtentOf(p);
        m_rows.Changed(p);
    }
    if ((pItem->mask & TVIF_PARAM) != 0)
        p->m_lParam = pItem->lParam;
    if ((pItem->mask & TVIF_IMAGE) != 0)
        p->m_iImage = pItem->iImage;
    if ((pItem->mask & TVIF_SELECTEDIMAGE) != 0)
        p->m_iSelectedImage = pItem->iSelectedImage;
    if ((pItem->mask & TVIF_CHILDREN) != 0)
        p->m_nChildrenFlag = pItem->cChildren;
    if ((pItem->mask & TVIF_STATE) != 0)
    {
        // The selection belongs to TVM_SELECTITEM; expansion is applied without notifying.
        UINT nMask = pItem->stateMask & ~UINT(TVIS_SELECTED | TVIS_DROPHILITED);
        UINT nState = (p->m_nState & ~nMask) | (pItem->state & nMask);
        bool bExpand = (nState & TVIS_EXPANDED) != 0;
        p->m_nState = (nState & ~UINT(TVIS_EXPANDED)) | (p->m_nState & TVIS_EXPANDED);
        if (bExpand != IsExpanded(p))
        {
            const HTREEITEM h = ToHandle(p);
            ApplyExpanded(p, bExpand);
            if (!bExpand && m_pSel != nullptr && m_pSel != p && IsInSubtree(m_pSel, p))
                SelectCaret(p, TVC_UNKNOWN, false);
            if (Find(h) == nullptr)
                return TRUE;
        }
    }
    Invalidate();
    return TRUE;
}

HTREEITEM CTreeView::GetNextItem(HTREEITEM h, UINT nCode) const
{
    switch (nCode)
    {
    case TVGN_ROOT:
        return ToHandle(m_root.m_pFirstChild);
    case TVGN_CARET:
        return ToHandle(m_pSel);
    case TVGN_DROPHILITE:
        return ToHandle(m_pDrop);
    case TVGN_FIRSTVISIBLE:
        return ToHandle(m_rows.ItemAtRow(m_nTop));
    case TVGN_LASTVISIBLE:
        return ToHandle(LastVisible());
    case TVGN_CHILD:
        if (h == nullptr || h == TVI_ROOT)
            return ToHandle(m_root.m_pFirstChild);
        break;
    default:
        break;
    }
    const CTreeItem* p = Find(h);
    if (p == nullptr)
        return nullptr;
    switch (nCode)
    {
    case TVGN_NEXT:
        return ToHandle(p->m_pNext);
    case TVGN_PREVIOUS:
        return ToHandle(p->m_pPrev);
    case TVGN_PARENT:
        return p->m_pParent != &m_root ? ToHandle(p->m_pParent) : nullptr;
    case TVGN_CHILD:
        return ToHandle(p->m_pFirstChild);
    case TVGN_NEXTVISIBLE:
        return IsVisible(p) ? ToHandle(NextVisible(p)) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return IsVisible(p) ? ToHandle(PrevVisible(p)) : nullptr;
    default:
        return nullptr;
    }
}

// The item's handle arrives in the rectangle itself. The rectangle is in client cells and may
// lie outside the client area when the item is scrolled out of view.
BOOL CTreeView::GetItemRect(RECT* prc, BOOL bTextOnly) const
{
    if (prc == nullptr)
        return FALSE;
    HTREEITEM h;
    std::memcpy(&h, prc, sizeof(h));
    const CTreeItem* p = Find(h);
    if (p == nullptr || !IsVisible(p))
        return FALSE;
    CLayout layout = Layout();
    LONG y = layout.rcItems.top + LONG(m_rows.RowOf(p) - m_nTop);
    if (bTextOnly)
    {
        LONG x = layout.rcItems.left + LabelX(p, Style()) - layout.nLeft;
        LONG cx = std::max(1, TextCells(p->m_strText));
        *prc = {x, y, x + cx, y + 1};
    }
    else
    {
        *prc = {layout.rcItems.left, y, layout.rcItems.right, y + 1};
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The self-check

bool CTreeView::Check(std::string& strFault) const
{
    const size_t nBefore = strFault.size();
    auto fault = [&](const CTreeItem* p, const std::string& strWhat)
    {
        strFault += "item \"" + (p == &m_root ? std::string("(root)") : p->m_strText.str()) +
                    "\": " + strWhat + "\n";
    };
    // The items by their links, in row order; the rows shown counted on the way.
    size_t nItems = 0;
    int64_t nShown = 0;
    bool bSelFound = m_pSel == nullptr, bDropFound = m_pDrop == nullptr,
         bHotFound = m_pHot == nullptr;
    std::vector<const CTreeItem*> stack;
    for (const CTreeItem* c = m_root.m_pLastChild; c != nullptr; c = c->m_pPrev)
        stack.push_back(c);
    if (m_root.m_pFirstChild != nullptr && m_root.m_pFirstChild->m_pPrev != nullptr)
        fault(&m_root, "the first child has one before it");
    while (!stack.empty())
    {
        const CTreeItem* p = stack.back();
        stack.pop_back();
        if (++nItems > m_items.Size())
        {
            fault(p, "more items are linked than the tree counts (a cycle?)");
            break;
        }
        if (Find(ToHandle(p)) != p)
            fault(p, "its handle does not find it");
        const CTreeItem* pParent = p->m_pParent;
        if (pParent == nullptr || p->m_nDepth != pParent->m_nDepth + 1)
            fault(p, "its depth is not its parent's plus one");
        if (p->m_nExtent != ExtentOf(p))
            fault(p, "its extent is not that of its text and depth");
        if (p->m_chFirst != FirstFolded(p->m_strText))
            fault(p, "its first letter is not its text's");
        if ((p->m_nState & TVIS_SELECTED) != 0 && p != m_pSel)
            fault(p, "it shows as selected but is not the selection");
        if ((p->m_nState & TVIS_DROPHILITED) != 0 && p != m_pDrop)
            fault(p, "it shows as the drop target but is not");
        bSelFound |= p == m_pSel;
        bDropFound |= p == m_pDrop;
        bHotFound |= p == m_pHot;
        if (p->m_pNext != nullptr && p->m_pNext->m_pPrev != p)
            fault(p, "the next sibling does not lead back");
        if (p->m_pNext == nullptr && pParent != nullptr && pParent->m_pLastChild != p)
            fault(p, "the last sibling is not its parent's last child");
        if (p->m_pFirstChild != nullptr && p->m_pFirstChild->m_pPrev != nullptr)
            fault(p, "the first child has one before it");
        if ((p->m_pFirstChild == nullptr) != (p->m_pLastChild == nullptr))
            fault(p, "it has a first child or a last child but not both");
        if (IsVisible(p))
        {
            const int64_t nRow = nShown++;
            if (m_rows.RowOf(p) != nRow)
                fault(p, "the row index puts it in row " + std::to_string(m_rows.RowOf(p)) +
                             ", the walk in row " + std::to_string(nRow));
            if (m_rows.ItemAtRow(nRow) != p)
                fault(p, "the row index shows another item in its row");
        }
        for (const CTreeItem* c = p->m_pLastChild; c != nullptr; c = c->m_pPrev)
        {
            if (c->m_pParent != p)
                fault(c, "its parent link is not the item whose child it is");
            stack.push_back(c);
        }
    }
    if (nItems != m_items.Size())
        fault(&m_root, std::to_string(nItems) + " items linked, " + std::to_string(m_items.Size()) +
                           " counted");
    if (m_rows.TotalRows() != nShown)
        fault(&m_root, std::to_string(m_rows.TotalRows()) + " rows in the index, " +
                           std::to_string(nShown) + " shown");
    if (m_rows.ItemAtRow(nShown) != nullptr)
        fault(&m_root, "the row index shows an item past the last row");
    if (!bSelFound || !bDropFound || !bHotFound)
        fault(&m_root, "the selection, the drop target or the hot item is no item of the tree");
    if (m_pSel != nullptr && (m_pSel->m_nState & TVIS_SELECTED) == 0)
        fault(m_pSel, "the selection does not show as selected");
    // Every live item of the blocks is linked.
    size_t nLive = 0;
    m_items.ForEach([&nLive](CTreeItem*) { ++nLive; });
    if (nLive != m_items.Size())
        fault(&m_root, std::to_string(nLive) + " live items in the blocks, " +
                           std::to_string(m_items.Size()) + " counted");
    m_rows.Check(strFault);
    return strFault.size() == nBefore;
}

} // namespace win32::detail
