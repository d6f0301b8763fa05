// The tree view's input: keys, type-ahead and the mouse.

#include "treeview.h"

#include <algorithm>
#include <iterator>

namespace win32::detail
{
namespace
{

// Type-ahead compares at most this many typed characters without allocating; a longer prefix
// is decoded whole.
constexpr size_t kMaxFoldedPrefix = 32;

// A character of the system code page takes at most 4 bytes, and every byte gives at most one
// character: the first 4 * n bytes of a text decode to at least its first n characters, whole.
constexpr size_t kMaxCharBytes = 4;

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

} // namespace

char32_t FirstFolded(std::string_view text)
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
        pTo = pSel != nullptr ? PrevVisible(pSel) : m_rows.ItemAtRow(m_nTop);
        break;
    case VK_DOWN:
        pTo = pSel != nullptr ? NextVisible(pSel) : m_rows.ItemAtRow(m_nTop);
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
        int64_t nRow = pSel != nullptr ? m_rows.RowOf(pSel) : m_nTop;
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
        pTo = m_rows.ItemAtRow(std::clamp<int64_t>(nTo, 0, nLast));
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
    for (CTreeItem* p = m_rows.NextWithLetter(pStart, nBit);; p = m_rows.NextWithLetter(p, nBit))
    {
        if (p == nullptr)
        {
            if (bWrapped)
                return nullptr;
            bWrapped = true;
            p = m_rows.FirstWithLetter(nBit);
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
    const HTREEITEM h = ToHandle(hit.pItem);
    SelectCaret(hit.pItem, TVC_BYMOUSE, true);
    CTreeItem* p = Find(h);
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

} // namespace win32::detail
