// The tree view control ("SysTreeView32").
//
// Items live in a map from handle id to item, so a stale or foreign HTREEITEM is refused and
// never dereferenced. Ids come from one counter for every tree of the process and are never
// reused. Besides the sibling list, the children of each item form a treap in sibling order
// whose nodes carry the number of rows their subtree shows; the row of an item and the item
// of a row are found in logarithmic time, so a key press or a paint with 10,000 items costs
// work in proportion to the rows shown, not to the items. The nodes also carry the first
// letters their rows show, so type-ahead finds the next item with a letter the same way.
//
// Notifications may call back into the control, delete items or destroy the window: after
// each one the control finds its items again by id and stops when the window is going away.

#include <keytable.h>
#include "commctrl.h"
#include "user_internal.h"
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace win32::detail
{
namespace
{

struct CTreeItem
{
    uintptr_t m_nId = 0;
    CTreeItem* m_pParent = nullptr;
    CTreeItem* m_pFirstChild = nullptr;
    CTreeItem* m_pLastChild = nullptr;
    CTreeItem* m_pPrev = nullptr;
    CTreeItem* m_pNext = nullptr;
    int m_nDepth = -1; // 0 for the top-level items

    // This item as a node of its parent's treap of children.
    CTreeItem* m_pLeft = nullptr;
    CTreeItem* m_pRight = nullptr;
    CTreeItem* m_pUp = nullptr;
    uint32_t m_nPriority = 0;
    int64_t m_nRowSum = 0;   // rows shown by this treap subtree, descendants included
    uint64_t m_nLetters = 0; // LetterBit of the first character of every row it shows
    int m_nWidest = 0;       // the largest m_nExtent of the rows it shows
    // The root of the treap of this item's children.
    CTreeItem* m_pChildTreap = nullptr;

    std::string m_strText;
    char32_t m_chFirst = 0; // the text's first character, case folded; 0 for an empty text
    // Cells from the first level's edge to the end of the label (see CTreeView::ExtentOf).
    int m_nExtent = 0;
    UINT m_nState = 0;
    int m_iImage = 0;
    int m_iSelectedImage = 0;
    int m_nChildrenFlag = -2; // TVIF_CHILDREN as given; -2 until given: the real children decide
    LPARAM m_lParam = 0;
};

HTREEITEM ToHandle(const CTreeItem* p)
{
    return p != nullptr ? reinterpret_cast<HTREEITEM>(p->m_nId) : nullptr;
}

uintptr_t NextItemId()
{
    static uintptr_t s_nLast = 0;
    return ++s_nLast;
}

bool IsExpanded(const CTreeItem* p)
{
    return (p->m_nState & TVIS_EXPANDED) != 0;
}

bool HasChildren(const CTreeItem* p)
{
    if (p->m_nChildrenFlag == -2 || p->m_nChildrenFlag == I_CHILDRENCALLBACK)
        return p->m_pFirstChild != nullptr;
    return p->m_nChildrenFlag != 0;
}

int64_t TreapSum(const CTreeItem* p)
{
    return p != nullptr ? p->m_nRowSum : 0;
}

// Rows the item shows: itself, and its children's rows while it is expanded.
int64_t OwnRows(const CTreeItem* p)
{
    return 1 + (IsExpanded(p) ? TreapSum(p->m_pChildTreap) : 0);
}

// Type-ahead looks for the shown items that start with a character. Each treap subtree keeps
// one bit for each first character its rows show, so a search steps over every subtree that
// cannot match and costs no more with many items than with few. Letters and digits have bits
// of their own; other characters share the rest, which costs time, never a wrong answer.
uint64_t LetterBit(char32_t ch)
{
    if (ch == 0)
        return 0;
    if (ch >= U'a' && ch <= U'z')
        return uint64_t(1) << (ch - U'a');
    if (ch >= U'0' && ch <= U'9')
        return uint64_t(1) << (26 + (ch - U'0'));
    return uint64_t(1) << (36 + ((uint32_t(ch) * 2654435761u) >> 16) % 28);
}

uint64_t TreapLetters(const CTreeItem* p)
{
    return p != nullptr ? p->m_nLetters : 0;
}

int TreapWidest(const CTreeItem* p)
{
    return p != nullptr ? p->m_nWidest : 0;
}

void Recalc(CTreeItem* p)
{
    p->m_nRowSum = OwnRows(p) + TreapSum(p->m_pLeft) + TreapSum(p->m_pRight);
    p->m_nLetters = LetterBit(p->m_chFirst) | TreapLetters(p->m_pLeft) | TreapLetters(p->m_pRight) |
                    (IsExpanded(p) ? TreapLetters(p->m_pChildTreap) : 0);
    p->m_nWidest = std::max({p->m_nExtent, TreapWidest(p->m_pLeft), TreapWidest(p->m_pRight),
                             IsExpanded(p) ? TreapWidest(p->m_pChildTreap) : 0});
}

// Recalculates a whole treap and the treaps below it, children first.
void RecalcAll(CTreeItem* t)
{
    if (t == nullptr)
        return;
    RecalcAll(t->m_pLeft);
    RecalcAll(t->m_pRight);
    RecalcAll(t->m_pChildTreap);
    Recalc(t);
}

// Type-ahead compares at most this many typed characters without allocating; a longer prefix
// is decoded whole.
constexpr size_t kMaxFoldedPrefix = 32;

// A character of the system code page takes at most 4 bytes, and every byte gives at most one
// character: the first 4 * n bytes of a text decode to at least its first n characters, whole.
constexpr size_t kMaxCharBytes = 4;

char32_t FirstFolded(const std::string& text)
{
    if (text.empty())
        return 0;
    // An ASCII byte is the same character in every code page.
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return FoldCase(char32_t(text[0]));
    wchar_t wide[kMaxCharBytes];
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(std::min(text.size(), kMaxCharBytes)), wide,
                            int(kMaxCharBytes));
    return n > 0 ? FoldCase(char32_t(wide[0])) : 0;
}

// Whether the text starts with the prefix of folded characters.
bool StartsWithFolded(const CTreeItem* p, const std::u32string& prefix)
{
    if (prefix.empty())
        return true;
    if (p->m_chFirst != prefix[0])
        return false;
    if (prefix.size() == 1)
        return true;
    if (prefix.size() > kMaxFoldedPrefix)
    {
        std::u32string text = ToCodePoints(p->m_strText);
        if (text.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
        {
            if (FoldCase(text[i]) != prefix[i])
                return false;
        }
        return true;
    }
    wchar_t wide[kMaxCharBytes * kMaxFoldedPrefix];
    const size_t cb = std::min(p->m_strText.size(), kMaxCharBytes * prefix.size());
    const int n =
        MultiByteToWideChar(CP_ACP, 0, p->m_strText.data(), int(cb), wide, int(std::size(wide)));
    if (n < int(prefix.size()))
        return false;
    for (size_t i = 1; i < prefix.size(); ++i)
    {
        if (FoldCase(char32_t(wide[i])) != prefix[i])
            return false;
    }
    return true;
}

// What a notification says about one item.
struct CItemInfo
{
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    LPARAM lParam = 0;
};

CItemInfo InfoOf(const CTreeItem* p)
{
    CItemInfo info;
    if (p != nullptr)
    {
        info.hItem = ToHandle(p);
        info.state = p->m_nState;
        info.lParam = p->m_lParam;
    }
    return info;
}

// Where a point falls, as TVM_HITTEST tells it.
struct CHit
{
    UINT flags = TVHT_NOWHERE;
    CTreeItem* pItem = nullptr;
};

// How the client area is divided: an optional frame, the item rows, optional scroll bars (a
// column on the right, a row at the bottom when an item is wider than the rows).
struct CLayout
{
    RECT rcItems = {0, 0, 0, 0}; // client cells that show items (the scroll bars excluded)
    int nPage = 0;               // rows that show items
    bool bScrollBar = false;
    int nBarX = 0;
    bool bHScrollBar = false;
    int nHBarY = 0;
    int nContent = 0; // cells the widest row shown needs
    int nLeft = 0;    // the first column shown, within what the content allows
};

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

class CTreeView
{
public:
    explicit CTreeView(HWND hWnd) : m_hWnd(hWnd)
    {
        m_root.m_nState = TVIS_EXPANDED;
        m_root.m_nDepth = -1;
    }
    ~CTreeView()
    {
        m_items.ForEach([](uintptr_t, CTreeItem* p) { delete p; });
    }
    CTreeView(const CTreeView&) = delete;
    CTreeView& operator=(const CTreeView&) = delete;

    LRESULT WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    // Items and the treap
    CTreeItem* Find(HTREEITEM h) const;
    CTreeItem* FindId(uintptr_t nId) const;
    uint32_t NextPriority();
    void RotateUp(CTreeItem* x);
    void TreapInsertAfter(CTreeItem* pParent, CTreeItem* pAfter, CTreeItem* x);
    void TreapRemove(CTreeItem* pParent, CTreeItem* x);
    void Propagate(CTreeItem* p);
    int64_t TotalRows() const { return TreapSum(m_root.m_pChildTreap); }
    int64_t RowOf(const CTreeItem* p) const;
    CTreeItem* ItemAtRow(int64_t nRow) const;
    bool IsVisible(const CTreeItem* p) const;
    bool IsInSubtree(const CTreeItem* p, const CTreeItem* pTop) const;
    CTreeItem* NextVisible(const CTreeItem* p) const;
    CTreeItem* PrevVisible(const CTreeItem* p) const;
    CTreeItem* LastVisible() const;

    // Operations
    HTREEITEM InsertItem(const TVINSERTSTRUCTA* pis);
    BOOL DeleteItem(HTREEITEM h);
    BOOL DeleteAll(bool bNotifySelection);
    void ApplyExpanded(CTreeItem* p, bool bExpand);
    BOOL Expand(CTreeItem* p, UINT nCode, bool bNotify, UINT nSelAction);
    bool ExpandParents(uintptr_t nId);
    BOOL SelectCaret(CTreeItem* pNew, UINT nAction, bool bCanRefuse);
    void ScrollIntoView(const CTreeItem* p);
    void ScrollLabelIntoView(const CTreeItem* p, const CLayout& layout);
    void SetTop(int64_t nTop);
    void SetLeft(int nLeft);
    void SetLeft(int nLeft, const CLayout& layout);
    int ExtentOf(const CTreeItem* p) const;
    void SetIndent(int nIndent);
    BOOL GetItem(TVITEMA* pItem) const;
    BOOL SetItem(const TVITEMA* pItem);
    HTREEITEM GetNextItem(HTREEITEM h, UINT nCode) const;
    BOOL GetItemRect(RECT* prc, BOOL bTextOnly) const;

    // Notifications
    LRESULT NotifyTree(UINT nCode, UINT nAction, const CItemInfo& old, const CItemInfo& cur);
    LRESULT NotifyCode(UINT nCode);

    // Layout, painting, input
    DWORD Style() const { return DWORD(GetWindowLongA(m_hWnd, GWL_STYLE)); }
    CLayout Layout() const;
    int ContentWidth(DWORD dwStyle) const;
    bool OwnFrame() const;
    int PageRows() const { return std::max(1, Layout().nPage); }
    bool LinesAtRoot(DWORD dwStyle) const;
    int LabelX(const CTreeItem* p, DWORD dwStyle) const;
    CHit HitTest(POINT pt) const;
    void Paint(CPainter& painter);
    void PaintRow(CPainter& painter, const CLayout& layout, int y, const CTreeItem* p,
                  DWORD dwStyle);
    void PaintScrollBar(CPainter& painter, const CLayout& layout);
    void PaintHScrollBar(CPainter& painter, const CLayout& layout);
    bool OnScrollBarClick(POINT pt, const CLayout& layout);
    void OnKeyDown(UINT vk);
    void OnChar(char32_t ch);
    void OnLButtonDown(POINT pt, bool bDouble);
    void OnMouseMove(POINT pt);
    void TypeAhead(char32_t ch);
    void ForgetStaleSearch();
    CTreeItem* FindPrefix(const std::u32string& prefix, bool bFromSelection) const;
    CTreeItem* FirstWithLetter(CTreeItem* t, uint64_t nBit) const;
    CTreeItem* NextWithLetter(const CTreeItem* p, uint64_t nBit) const;
    void ExpandAll(CTreeItem* p);
    void Invalidate() { InvalidateRect(m_hWnd, nullptr, FALSE); }

    HWND m_hWnd;
    CTreeItem m_root; // the invisible parent of the top-level items (TVI_ROOT)
    // Every item by its handle's number; the view owns them.
    CKeyTable<CTreeItem*> m_items;
    CTreeItem* m_pSel = nullptr;
    CTreeItem* m_pDrop = nullptr;
    CTreeItem* m_pHot = nullptr;
    int64_t m_nTop = 0; // the row shown first
    int m_nLeft = 0;    // the column shown first
    int m_nIndent = 2;
    bool m_bFocus = false;
    bool m_bDead = false; // set once WM_DESTROY arrived: every operation stops
    uint32_t m_nSeed = 0x9E3779B9u;
    std::u32string m_strSearch; // type-ahead: the folded characters typed so far
    DWORD m_nTypedAt = 0;       // GetMessageTime of the last of them
};

// ---------------------------------------------------------------------------------------------
// Items and the treap

CTreeItem* CTreeView::Find(HTREEITEM h) const
{
    return FindId(reinterpret_cast<uintptr_t>(h));
}

CTreeItem* CTreeView::FindId(uintptr_t nId) const
{
    if (nId == 0)
        return nullptr;
    CTreeItem* const* pp = m_items.Find(nId);
    return pp != nullptr ? *pp : nullptr;
}

uint32_t CTreeView::NextPriority()
{
    // xorshift32: balance only needs priorities that look random.
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    return m_nSeed;
}

// Rotates x above its treap parent, keeping the sibling order.
void CTreeView::RotateUp(CTreeItem* x)
{
    CTreeItem* p = x->m_pUp;
    CTreeItem* g = p->m_pUp;
    if (p->m_pLeft == x)
    {
        p->m_pLeft = x->m_pRight;
        if (x->m_pRight != nullptr)
            x->m_pRight->m_pUp = p;
        x->m_pRight = p;
    }
    else
    {
        p->m_pRight = x->m_pLeft;
        if (x->m_pLeft != nullptr)
            x->m_pLeft->m_pUp = p;
        x->m_pLeft = p;
    }
    p->m_pUp = x;
    x->m_pUp = g;
    if (g == nullptr)
        x->m_pParent->m_pChildTreap = x;
    else if (g->m_pLeft == p)
        g->m_pLeft = x;
    else
        g->m_pRight = x;
    Recalc(p);
    Recalc(x);
}

// Puts x into pParent's treap right after pAfter (first when null). The sibling list must
// already hold x in that place.
void CTreeView::TreapInsertAfter(CTreeItem* pParent, CTreeItem* pAfter, CTreeItem* x)
{
    x->m_pLeft = x->m_pRight = x->m_pUp = nullptr;
    x->m_nPriority = NextPriority();
    Recalc(x);
    const int64_t nAdded = x->m_nRowSum;
    const uint64_t nLetters = x->m_nLetters;
    const int nWidest = x->m_nWidest;
    if (pParent->m_pChildTreap == nullptr)
    {
        pParent->m_pChildTreap = x;
    }
    else if (pAfter == nullptr)
    {
        // Before the first sibling, which has no left child in the treap.
        CTreeItem* pFirst = x->m_pNext;
        pFirst->m_pLeft = x;
        x->m_pUp = pFirst;
    }
    else if (pAfter->m_pRight == nullptr)
    {
        pAfter->m_pRight = x;
        x->m_pUp = pAfter;
    }
    else
    {
        // The leftmost node of pAfter's right subtree is the sibling after x.
        CTreeItem* pSucc = x->m_pNext;
        pSucc->m_pLeft = x;
        x->m_pUp = pSucc;
    }
    while (x->m_pUp != nullptr && x->m_pUp->m_nPriority < x->m_nPriority)
        RotateUp(x);
    // The rotations left the nodes above x as they were but for x's rows, first letters and
    // width: adding them touches one node a level, where recalculating would read both
    // children of each.
    for (CTreeItem* p = x->m_pUp; p != nullptr; p = p->m_pUp)
    {
        p->m_nRowSum += nAdded;
        p->m_nLetters |= nLetters;
        p->m_nWidest = std::max(p->m_nWidest, nWidest);
    }
}

void CTreeView::TreapRemove(CTreeItem* pParent, CTreeItem* x)
{
    // Rotate x down until it is a leaf, then cut it off.
    while (x->m_pLeft != nullptr || x->m_pRight != nullptr)
    {
        CTreeItem* c = x->m_pLeft;
        if (c == nullptr || (x->m_pRight != nullptr && x->m_pRight->m_nPriority > c->m_nPriority))
            c = x->m_pRight;
        RotateUp(c);
    }
    CTreeItem* p = x->m_pUp;
    if (p == nullptr)
        pParent->m_pChildTreap = nullptr;
    else if (p->m_pLeft == x)
        p->m_pLeft = nullptr;
    else
        p->m_pRight = nullptr;
    x->m_pUp = nullptr;
    for (; p != nullptr; p = p->m_pUp)
        Recalc(p);
}

// The rows p shows have changed: brings the sums of its treap and of its ancestors up to date.
void CTreeView::Propagate(CTreeItem* p)
{
    while (p != &m_root)
    {
        for (CTreeItem* q = p; q != nullptr; q = q->m_pUp)
            Recalc(q);
        CTreeItem* pParent = p->m_pParent;
        if (pParent == &m_root || !IsExpanded(pParent))
            break;
        p = pParent;
    }
}

// The row of a visible item, counted from the first top-level item.
int64_t CTreeView::RowOf(const CTreeItem* p) const
{
    int64_t nRow = 0;
    for (; p != &m_root; p = p->m_pParent)
    {
        nRow += TreapSum(p->m_pLeft);
        for (const CTreeItem* q = p; q->m_pUp != nullptr; q = q->m_pUp)
        {
            if (q->m_pUp->m_pRight == q)
                nRow += TreapSum(q->m_pUp->m_pLeft) + OwnRows(q->m_pUp);
        }
        if (p->m_pParent != &m_root)
            nRow += 1; // the parent's own row
    }
    return nRow;
}

CTreeItem* CTreeView::ItemAtRow(int64_t nRow) const
{
    if (nRow < 0)
        return nullptr;
    CTreeItem* p = m_root.m_pChildTreap;
    while (p != nullptr)
    {
        int64_t nLeft = TreapSum(p->m_pLeft);
        if (nRow < nLeft)
        {
            p = p->m_pLeft;
            continue;
        }
        nRow -= nLeft;
        if (nRow == 0)
            return p;
        nRow -= 1;
        int64_t nChildren = IsExpanded(p) ? TreapSum(p->m_pChildTreap) : 0;
        if (nRow < nChildren)
        {
            p = p->m_pChildTreap;
            continue;
        }
        nRow -= nChildren;
        p = p->m_pRight;
    }
    return nullptr;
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

// ---------------------------------------------------------------------------------------------
// Operations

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

    const TVITEMA& tv = pis->item;
    // Default-initialised: the members' own initialisers are all it needs, no clearing first.
    std::unique_ptr<CTreeItem> pNew(new CTreeItem);
    CTreeItem* x = pNew.get();
    if ((tv.mask & TVIF_TEXT) != 0 && tv.pszText != nullptr && tv.pszText != LPSTR_TEXTCALLBACKA)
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

    // Where among the siblings: pAfter is the sibling before, null for the first place.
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
        pAfter = pParent->m_pLastChild;
        for (CTreeItem* q = pParent->m_pFirstChild; q != nullptr; q = q->m_pNext)
        {
            if (q->m_strText > x->m_strText)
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

    x->m_nId = NextItemId();
    // Known by its handle before it is linked in: a table that cannot grow refuses the item.
    if (!m_items.Insert(x->m_nId, x))
        return nullptr;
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
    TreapInsertAfter(pParent, pAfter, x);
    if (pParent != &m_root)
        Propagate(pParent);
    pNew.release();

    // Rows inserted above the first row shown push it down, so the view stays where it was.
    // A row more never makes the first row shown fall past the end: no clamping (and no
    // layout) per insertion.
    const bool bVisible = IsVisible(x);
    if (m_nTop > 0 && bVisible && RowOf(x) < m_nTop)
        m_nTop += 1;
    // An item under a collapsed parent changes nothing shown, unless it is the parent's first
    // child, which gives the parent its button.
    if (bVisible || (pParent != &m_root && pParent->m_pFirstChild == pParent->m_pLastChild))
        Invalidate();
    return ToHandle(x);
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
    uintptr_t nNewSel = 0;
    if (bSelInside)
    {
        CTreeItem* pNew = x->m_pNext != nullptr   ? x->m_pNext
                          : x->m_pPrev != nullptr ? x->m_pPrev
                                                  : (pParent != &m_root ? pParent : nullptr);
        nNewSel = pNew != nullptr ? pNew->m_nId : 0;
    }

    bool bVisible = IsVisible(x);
    int64_t nRow = bVisible ? RowOf(x) : 0;
    int64_t nRows = OwnRows(x);

    // Unlink.
    TreapRemove(pParent, x);
    if (x->m_pPrev != nullptr)
        x->m_pPrev->m_pNext = x->m_pNext;
    else
        pParent->m_pFirstChild = x->m_pNext;
    if (x->m_pNext != nullptr)
        x->m_pNext->m_pPrev = x->m_pPrev;
    else
        pParent->m_pLastChild = x->m_pPrev;
    if (pParent != &m_root)
        Propagate(pParent);
    if (bVisible)
    {
        if (nRow + nRows <= m_nTop)
            m_nTop -= nRows;
        else if (nRow < m_nTop)
            m_nTop = nRow;
    }
    SetTop(m_nTop);

    // Take the subtree out of the map: from here on its handles are refused.
    std::vector<std::unique_ptr<CTreeItem>> gone;
    std::vector<CTreeItem*> stack = {x};
    while (!stack.empty())
    {
        CTreeItem* p = stack.back();
        stack.pop_back();
        for (CTreeItem* c = p->m_pFirstChild; c != nullptr; c = c->m_pNext)
            stack.push_back(c);
        if (p == m_pHot)
            m_pHot = nullptr;
        if (p == m_pDrop)
            m_pDrop = nullptr;
        if (p == m_pSel)
            m_pSel = nullptr;
        CTreeItem* pGone = nullptr;
        m_items.Remove(p->m_nId, pGone);
        gone.emplace_back(pGone);
    }
    Invalidate();

    // Children are reported before their parents.
    for (auto it = gone.rbegin(); it != gone.rend() && !m_bDead; ++it)
        NotifyTree(TVN_DELETEITEMA, 0, InfoOf(it->get()), CItemInfo());
    if (bSelInside && !m_bDead && m_pSel == nullptr)
    {
        // itemOld names the deleted item: its handle still compares equal to the one the
        // parent knew, but every call refuses it. The new item is a sibling or the parent of
        // a shown item, so it shows too.
        CTreeItem* pNew = FindId(nNewSel);
        m_pSel = pNew;
        if (pNew != nullptr)
        {
            pNew->m_nState |= TVIS_SELECTED;
            ScrollIntoView(pNew);
        }
        Invalidate();
        NotifyTree(TVN_SELCHANGEDA, TVC_UNKNOWN, oldSel, InfoOf(pNew));
    }
    return TRUE;
}

BOOL CTreeView::DeleteAll(bool bNotifySelection)
{
    CItemInfo oldSel = InfoOf(m_pSel);
    bool bHadSel = m_pSel != nullptr;
    std::vector<std::unique_ptr<CTreeItem>> gone;
    std::vector<CTreeItem*> stack;
    for (CTreeItem* c = m_root.m_pLastChild; c != nullptr; c = c->m_pPrev)
        stack.push_back(c);
    while (!stack.empty())
    {
        CTreeItem* p = stack.back();
        stack.pop_back();
        for (CTreeItem* c = p->m_pLastChild; c != nullptr; c = c->m_pPrev)
            stack.push_back(c);
        CTreeItem* pGone = nullptr;
        m_items.Remove(p->m_nId, pGone);
        gone.emplace_back(pGone);
    }
    m_root.m_pFirstChild = m_root.m_pLastChild = m_root.m_pChildTreap = nullptr;
    m_pSel = m_pDrop = m_pHot = nullptr;
    m_nTop = 0;
    m_nLeft = 0;
    m_strSearch.clear();
    Invalidate();
    for (auto it = gone.rbegin(); it != gone.rend() && !m_bDead; ++it)
        NotifyTree(TVN_DELETEITEMA, 0, InfoOf(it->get()), CItemInfo());
    if (bHadSel && bNotifySelection && !m_bDead && m_pSel == nullptr)
        NotifyTree(TVN_SELCHANGEDA, TVC_UNKNOWN, oldSel, CItemInfo());
    return TRUE;
}

// Sets or clears TVIS_EXPANDED and keeps the rows and the view in step. No notification.
void CTreeView::ApplyExpanded(CTreeItem* p, bool bExpand)
{
    if (IsExpanded(p) == bExpand)
        return;
    bool bVisible = IsVisible(p);
    int64_t nRow = bVisible ? RowOf(p) : 0;
    int64_t nChildRows = TreapSum(p->m_pChildTreap);
    if (bExpand)
        p->m_nState |= TVIS_EXPANDED;
    else
        p->m_nState &= ~UINT(TVIS_EXPANDED);
    Propagate(p);
    if (bVisible && nChildRows > 0)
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

    uintptr_t nId = p->m_nId;
    UINT nTvAction = bExpand ? TVE_EXPAND : TVE_COLLAPSE;
    if (bNotify)
    {
        LRESULT lRefused = NotifyTree(TVN_ITEMEXPANDINGA, nTvAction, CItemInfo(), InfoOf(p));
        p = FindId(nId);
        if (m_bDead || p == nullptr || lRefused != 0)
            return FALSE;
    }
    ApplyExpanded(p, bExpand);
    if (bExpand)
        p->m_nState |= TVIS_EXPANDEDONCE;
    if (bNotify)
    {
        NotifyTree(TVN_ITEMEXPANDEDA, nTvAction, CItemInfo(), InfoOf(p));
        p = FindId(nId);
        if (m_bDead || p == nullptr)
            return TRUE;
    }
    if (!bExpand && m_pSel != nullptr && m_pSel != p && IsInSubtree(m_pSel, p))
        SelectCaret(p, nSelAction, false);
    if (!bExpand && (nCode & TVE_COLLAPSERESET) != 0)
    {
        p->m_nState &= ~UINT(TVIS_EXPANDEDONCE);
        while (!m_bDead && (p = FindId(nId)) != nullptr && p->m_pFirstChild != nullptr)
            DeleteItem(ToHandle(p->m_pFirstChild));
    }
    return TRUE;
}

// Expands every collapsed ancestor of the item, as selecting or showing it asks. Returns false
// when the item went away meanwhile.
bool CTreeView::ExpandParents(uintptr_t nId)
{
    // A parent that keeps collapsing what is being expanded wins in the end.
    for (int nRound = 0; nRound < 1000; ++nRound)
    {
        CTreeItem* p = FindId(nId);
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
        uintptr_t nAnc = pCollapsed->m_nId;
        NotifyTree(TVN_ITEMEXPANDINGA, TVE_EXPAND, CItemInfo(), InfoOf(pCollapsed));
        if (m_bDead || (pCollapsed = FindId(nAnc)) == nullptr)
            continue;
        ApplyExpanded(pCollapsed, true);
        pCollapsed->m_nState |= TVIS_EXPANDEDONCE;
        NotifyTree(TVN_ITEMEXPANDEDA, TVE_EXPAND, CItemInfo(), InfoOf(pCollapsed));
    }
    return false;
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
    uintptr_t nNew = pNew != nullptr ? pNew->m_nId : 0;
    if (bCanRefuse)
    {
        if (NotifyTree(TVN_SELCHANGINGA, nAction, InfoOf(m_pSel), InfoOf(pNew)) != 0)
            return FALSE;
        if (m_bDead)
            return FALSE;
    }
    if (nNew != 0)
    {
        if (!ExpandParents(nNew))
            return FALSE;
        pNew = FindId(nNew);
    }
    if (pNew == m_pSel)
        return TRUE;
    CItemInfo old = InfoOf(m_pSel);
    if (m_pSel != nullptr)
        m_pSel->m_nState &= ~UINT(TVIS_SELECTED);
    m_pSel = pNew;
    if (pNew != nullptr)
    {
        pNew->m_nState |= TVIS_SELECTED;
        ScrollIntoView(pNew);
    }
    Invalidate();
    NotifyTree(TVN_SELCHANGEDA, nAction, old, InfoOf(pNew));
    return TRUE;
}

void CTreeView::ScrollIntoView(const CTreeItem* p)
{
    if (!IsVisible(p))
        return;
    // Scrolling up or down changes neither bar: one layout serves both directions.
    const CLayout layout = Layout();
    int64_t nRow = RowOf(p);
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
    m_items.ForEach([this](uintptr_t, CTreeItem* p) { p->m_nExtent = ExtentOf(p); });
    RecalcAll(m_root.m_pChildTreap);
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
        CopyTextOut(p->m_strText, pItem->pszText, size_t(pItem->cchTextMax));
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
        Propagate(p);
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
            uintptr_t nId = p->m_nId;
            ApplyExpanded(p, bExpand);
            if (!bExpand && m_pSel != nullptr && m_pSel != p && IsInSubtree(m_pSel, p))
                SelectCaret(p, TVC_UNKNOWN, false);
            if (FindId(nId) == nullptr)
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
        return ToHandle(ItemAtRow(m_nTop));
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
    LONG y = layout.rcItems.top + LONG(RowOf(p) - m_nTop);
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

// ---------------------------------------------------------------------------------------------
// Layout and painting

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
    const int nWidest = TreapWidest(m_root.m_pChildTreap);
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
    CTreeItem* p = ItemAtRow(m_nTop + (pt.y - rc.top));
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
    const CTreeItem* p = ItemAtRow(m_nTop);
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

// ---------------------------------------------------------------------------------------------
// Input

// The keys OnKeyDown acts on.
bool EndsTypeAhead(UINT vk)
{
    switch (vk)
    {
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_BACK:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_MULTIPLY:
        return true;
    default:
        return false;
    }
}

void CTreeView::OnKeyDown(UINT vk)
{
    NMTVKEYDOWN nm = {};
    nm.hdr.code = TVN_KEYDOWN;
    nm.wVKey = WORD(vk);
    NotifyParent(m_hWnd, nm.hdr);
    if (m_bDead)
        return;
    // The key of a typed letter comes before its character: only a key that acts ends the
    // prefix.
    if (EndsTypeAhead(vk))
        m_strSearch.clear();

    int nPage = PageRows();
    bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    if (bCtrl)
    {
        // Ctrl with the moving keys scrolls and leaves the selection.
        switch (vk)
        {
        case VK_UP:
            SetTop(m_nTop - 1);
            return;
        case VK_DOWN:
            SetTop(m_nTop + 1);
            return;
        case VK_PRIOR:
            SetTop(m_nTop - nPage);
            return;
        case VK_NEXT:
            SetTop(m_nTop + nPage);
            return;
        case VK_HOME:
            SetTop(0);
            return;
        case VK_END:
            SetTop(TotalRows());
            return;
        case VK_LEFT:
            SetLeft(Layout().nLeft - 1);
            return;
        case VK_RIGHT:
            SetLeft(Layout().nLeft + 1);
            return;
        default:
            break;
        }
    }

    CTreeItem* pSel = m_pSel;
    CTreeItem* pTo = nullptr;
    switch (vk)
    {
    case VK_UP:
        pTo = pSel != nullptr ? PrevVisible(pSel) : ItemAtRow(m_nTop);
        break;
    case VK_DOWN:
        pTo = pSel != nullptr ? NextVisible(pSel) : ItemAtRow(m_nTop);
        break;
    case VK_HOME:
        pTo = m_root.m_pFirstChild;
        break;
    case VK_END:
        pTo = LastVisible();
        break;
    case VK_PRIOR:
    case VK_NEXT:
    {
        // First to the edge of the rows shown, then a page further.
        int64_t nLast = TotalRows() - 1;
        if (nLast < 0)
            return;
        int64_t nRow = pSel != nullptr ? RowOf(pSel) : m_nTop;
        int64_t nStep = std::max(1, nPage - 1);
        int64_t nTo;
        if (vk == VK_PRIOR)
        {
            nTo = nRow > m_nTop && nRow < m_nTop + nPage ? m_nTop : nRow - nStep;
        }
        else
        {
            int64_t nBottom = std::min(nLast, m_nTop + nPage - 1);
            nTo = nRow < nBottom && nRow >= m_nTop ? nBottom : nRow + nStep;
        }
        pTo = ItemAtRow(std::clamp<int64_t>(nTo, 0, nLast));
        break;
    }
    case VK_LEFT:
        if (pSel == nullptr)
            return;
        if (IsExpanded(pSel) && HasChildren(pSel))
        {
            Expand(pSel, TVE_COLLAPSE, true, TVC_BYKEYBOARD);
            return;
        }
        pTo = pSel->m_pParent != &m_root ? pSel->m_pParent : nullptr;
        break;
    case VK_RIGHT:
        if (pSel == nullptr || !HasChildren(pSel))
            return;
        if (!IsExpanded(pSel))
        {
            Expand(pSel, TVE_EXPAND, true, TVC_BYKEYBOARD);
            return;
        }
        pTo = pSel->m_pFirstChild;
        break;
    case VK_BACK:
        if (pSel == nullptr)
            return;
        pTo = pSel->m_pParent != &m_root ? pSel->m_pParent : nullptr;
        break;
    case VK_ADD:
        if (pSel != nullptr)
            Expand(pSel, TVE_EXPAND, true, TVC_BYKEYBOARD);
        return;
    case VK_SUBTRACT:
        if (pSel != nullptr)
            Expand(pSel, TVE_COLLAPSE, true, TVC_BYKEYBOARD);
        return;
    case VK_MULTIPLY:
        if (pSel != nullptr)
            ExpandAll(pSel);
        return;
    default:
        return;
    }
    if (pTo != nullptr)
        SelectCaret(pTo, TVC_BYKEYBOARD, true);
}

// Expands the item and everything below it; the parent hears of each expansion.
void CTreeView::ExpandAll(CTreeItem* pTop)
{
    std::vector<uintptr_t> stack = {pTop->m_nId};
    while (!stack.empty() && !m_bDead)
    {
        CTreeItem* p = FindId(stack.back());
        stack.pop_back();
        if (p == nullptr)
            continue;
        uintptr_t nId = p->m_nId;
        if (HasChildren(p))
            Expand(p, TVE_EXPAND, !IsExpanded(p), TVC_BYKEYBOARD);
        if ((p = FindId(nId)) == nullptr)
            continue;
        for (CTreeItem* c = p->m_pLastChild; c != nullptr; c = c->m_pPrev)
            stack.push_back(c->m_nId);
    }
}

void CTreeView::OnChar(char32_t ch)
{
    if (ch < 0x20 || ch == 0x7F)
    {
        m_strSearch.clear();
        return;
    }
    ForgetStaleSearch();
    if (m_strSearch.empty() && (ch == U'+' || ch == U'-' || ch == U'*'))
    {
        if (m_pSel == nullptr)
            return;
        if (ch == U'*')
            ExpandAll(m_pSel);
        else
            Expand(m_pSel, ch == U'+' ? TVE_EXPAND : TVE_COLLAPSE, true, TVC_BYKEYBOARD);
        return;
    }
    TypeAhead(ch);
}

// The first item of the treap subtree, in row order, whose first character has the bit.
CTreeItem* CTreeView::FirstWithLetter(CTreeItem* t, uint64_t nBit) const
{
    while (t != nullptr)
    {
        if ((TreapLetters(t->m_pLeft) & nBit) != 0)
            t = t->m_pLeft;
        else if ((LetterBit(t->m_chFirst) & nBit) != 0)
            return t;
        else if (IsExpanded(t) && (TreapLetters(t->m_pChildTreap) & nBit) != 0)
            t = t->m_pChildTreap;
        else if ((TreapLetters(t->m_pRight) & nBit) != 0)
            t = t->m_pRight;
        else
            return nullptr;
    }
    return nullptr;
}

// The next item after p, in row order, whose first character has the bit; null past the last
// row. Walks up the treaps as RowOf does, so it costs the same with many items as with few.
CTreeItem* CTreeView::NextWithLetter(const CTreeItem* p, uint64_t nBit) const
{
    if (IsExpanded(p) && (TreapLetters(p->m_pChildTreap) & nBit) != 0)
        return FirstWithLetter(p->m_pChildTreap, nBit);
    for (const CTreeItem* x = p; x != &m_root; x = x->m_pParent)
    {
        // The siblings after x: its right subtree, then each treap ancestor that x lies left
        // of, with its children and its right subtree.
        if ((TreapLetters(x->m_pRight) & nBit) != 0)
            return FirstWithLetter(x->m_pRight, nBit);
        for (const CTreeItem* q = x; q->m_pUp != nullptr; q = q->m_pUp)
        {
            CTreeItem* u = q->m_pUp;
            if (u->m_pLeft != q)
                continue;
            if ((LetterBit(u->m_chFirst) & nBit) != 0)
                return u;
            if (IsExpanded(u) && (TreapLetters(u->m_pChildTreap) & nBit) != 0)
                return FirstWithLetter(u->m_pChildTreap, nBit);
            if ((TreapLetters(u->m_pRight) & nBit) != 0)
                return FirstWithLetter(u->m_pRight, nBit);
        }
    }
    return nullptr;
}

// The shown item that starts with the prefix: the selection itself when bFromSelection, else
// the first one after it, wrapping past the last row (the selection comes last).
CTreeItem* CTreeView::FindPrefix(const std::u32string& prefix, bool bFromSelection) const
{
    CTreeItem* pStart = m_pSel;
    if (pStart == nullptr)
    {
        pStart = m_root.m_pFirstChild;
        bFromSelection = true;
    }
    if (bFromSelection && StartsWithFolded(pStart, prefix))
        return pStart;
    const uint64_t nBit = LetterBit(prefix[0]);
    CTreeItem* pFirst = nullptr;
    bool bWrapped = false;
    for (CTreeItem* p = NextWithLetter(pStart, nBit);; p = NextWithLetter(p, nBit))
    {
        if (p == nullptr)
        {
            if (bWrapped)
                return nullptr;
            bWrapped = true;
            p = FirstWithLetter(m_root.m_pChildTreap, nBit);
            if (p == nullptr)
                return nullptr;
        }
        if (p == pFirst)
            return nullptr;
        if (pFirst == nullptr)
            pFirst = p;
        if (StartsWithFolded(p, prefix))
            return p;
    }
}

// Typed characters gather into a prefix while some item starts with it; the next shown item
// that does (after the selection, or the selection itself once the prefix is longer than one
// character) gets selected. The same single letter typed again moves on to the next item that
// starts with it. A character that matches nothing starts a new prefix.
void CTreeView::TypeAhead(char32_t ch)
{
    if (m_root.m_pFirstChild == nullptr)
        return;
    const char32_t chFolded = FoldCase(ch);
    CTreeItem* pFound = nullptr;
    if (m_strSearch.size() == 1 && m_strSearch[0] == chFolded)
    {
        pFound = FindPrefix(m_strSearch, false);
    }
    else
    {
        m_strSearch += chFolded;
        if (m_strSearch.size() > 1)
        {
            pFound = FindPrefix(m_strSearch, true);
            if (pFound == nullptr)
                m_strSearch.assign(1, chFolded);
        }
        if (pFound == nullptr)
            pFound = FindPrefix(m_strSearch, false);
    }
    if (pFound == nullptr)
    {
        m_strSearch.clear();
        return;
    }
    SelectCaret(pFound, TVC_BYKEYBOARD, true);
}

// Letters typed less than a second apart make one prefix; after a pause the next one starts
// anew. The time is the input's own (GetMessageTime), so a burst that waited in the queue
// still counts as one.
void CTreeView::ForgetStaleSearch()
{
    constexpr DWORD kTypeAheadMs = 1000;
    const DWORD nNow = DWORD(GetMessageTime());
    if (nNow - m_nTypedAt >= kTypeAheadMs)
        m_strSearch.clear();
    m_nTypedAt = nNow;
}

void CTreeView::OnLButtonDown(POINT pt, bool bDouble)
{
    m_strSearch.clear();
    if (GetFocus() != m_hWnd)
    {
        SetFocus(m_hWnd);
        if (m_bDead)
            return;
    }
    if (OnScrollBarClick(pt, Layout()))
        return;
    CHit hit = HitTest(pt);
    if (hit.pItem == nullptr)
        return;
    DWORD dwStyle = Style();
    if ((hit.flags & TVHT_ONITEMBUTTON) != 0)
    {
        Expand(hit.pItem, TVE_TOGGLE, true, TVC_BYMOUSE);
        return;
    }
    bool bSelects = (hit.flags & TVHT_ONITEMLABEL) != 0 ||
                    ((dwStyle & TVS_FULLROWSELECT) != 0 &&
                     (hit.flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) != 0);
    if (!bSelects)
        return;
    uintptr_t nId = hit.pItem->m_nId;
    SelectCaret(hit.pItem, TVC_BYMOUSE, true);
    CTreeItem* p = FindId(nId);
    if (bDouble && p != nullptr && !m_bDead && HasChildren(p))
        Expand(p, TVE_TOGGLE, true, TVC_BYMOUSE);
}

void CTreeView::OnMouseMove(POINT pt)
{
    if ((Style() & TVS_TRACKSELECT) == 0)
        return;
    CHit hit = HitTest(pt);
    CTreeItem* pHot = (hit.flags & TVHT_ONITEMLABEL) != 0 ? hit.pItem : nullptr;
    if (pHot != m_pHot)
    {
        m_pHot = pHot;
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// The window procedure

LRESULT CTreeView::WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case TVM_INSERTITEMA:
        return reinterpret_cast<LRESULT>(
            InsertItem(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM:
        return DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
    {
        CTreeItem* p = Find(reinterpret_cast<HTREEITEM>(lParam));
        if (p == nullptr || m_bDead)
            return FALSE;
        // Only the first expansion by message is told to the parent.
        bool bExpanding = (wParam & TVE_TOGGLE) == TVE_EXPAND ||
                          ((wParam & TVE_TOGGLE) == TVE_TOGGLE && !IsExpanded(p));
        bool bNotify = bExpanding && (p->m_nState & TVIS_EXPANDEDONCE) == 0;
        return Expand(p, UINT(wParam), bNotify, TVC_UNKNOWN);
    }
    case TVM_GETITEMRECT:
        return GetItemRect(reinterpret_cast<RECT*>(lParam), BOOL(wParam));
    case TVM_GETCOUNT:
        return LRESULT(m_items.Size());
    case TVM_GETINDENT:
        return m_nIndent;
    case TVM_SETINDENT:
        SetIndent(int(wParam));
        return TRUE;
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            GetNextItem(reinterpret_cast<HTREEITEM>(lParam), UINT(wParam)));
    case TVM_SELECTITEM:
    {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        CTreeItem* p = Find(h);
        if (h != nullptr && p == nullptr)
            return FALSE;
        switch (wParam)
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
            if (p == nullptr || !ExpandParents(p->m_nId) || (p = Find(h)) == nullptr)
                return FALSE;
            SetTop(RowOf(p));
            return TRUE;
        default:
            return FALSE;
        }
    }
    case TVM_GETITEMA:
        return GetItem(reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA:
        return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETVISIBLECOUNT:
        return Layout().nPage;
    case TVM_HITTEST:
    {
        auto* pInfo = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (pInfo == nullptr)
            return 0;
        CHit hit = HitTest(pInfo->pt);
        pInfo->flags = hit.flags;
        pInfo->hItem = ToHandle(hit.pItem);
        return reinterpret_cast<LRESULT>(pInfo->hItem);
    }
    case TVM_ENSUREVISIBLE:
    {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        CTreeItem* p = Find(h);
        if (p == nullptr)
            return FALSE;
        bool bWasVisible = IsVisible(p);
        if (!ExpandParents(p->m_nId) || (p = Find(h)) == nullptr)
            return FALSE;
        int64_t nTop = m_nTop;
        ScrollIntoView(p);
        // Nonzero only when the view scrolled and nothing was expanded.
        return bWasVisible && nTop != m_nTop;
    }

    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        m_bFocus = true;
        Invalidate();
        NotifyCode(NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_bFocus = false;
        m_strSearch.clear();
        Invalidate();
        NotifyCode(NM_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Invalidate();
        return 0;
    case WM_SIZE:
        SetTop(m_nTop);
        SetLeft(m_nLeft);
        Invalidate();
        return 0;
    case WM_PAINT:
        PaintClient(m_hWnd, [this](CPainter& painter) { Paint(painter); });
        return 0;
    case WM_KEYDOWN:
        if (IsWindowEnabled(m_hWnd))
            OnKeyDown(UINT(wParam));
        return 0;
    case WM_CHAR:
        if (IsWindowEnabled(m_hWnd))
            OnChar(char32_t(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (IsWindowEnabled(m_hWnd))
            OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, uMsg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEWHEEL:
        SetTop(m_nTop - 3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
        return 0;
    case WM_DESTROY:
        // The parent hears of every item going away, as with TVM_DELETEITEM, but not of the
        // selection: its dialog is being destroyed too.
        DeleteAll(false);
        m_bDead = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}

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
