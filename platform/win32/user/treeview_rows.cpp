#include "treeview_rows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace win32::detail
{
namespace
{

int64_t TreapSum(const CTreeItem* p)
{
    return p != nullptr ? p->m_nRowSum : 0;
}

// Rows the item shows: itself, and its children's rows while it is expanded.
int64_t OwnRows(const CTreeItem* p)
{
    return 1 + (IsExpanded(p) ? TreapSum(p->m_pChildTreap) : 0);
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

} // namespace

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

uint32_t CRowIndex::NextPriority() const
{
    // xorshift32: balance only needs priorities that look random.
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    return m_nSeed;
}

// Nothing to count: the next item goes in without the index, as into a new tree.
void CRowIndex::Empty() const
{
    m_root.m_pChildTreap = nullptr;
    m_bBuilt = false;
}

// Every item's treap of children, the deepest items first, walking the items by their links:
// no stack, however deep the tree.
void CRowIndex::BuildAll() const
{
    auto deepest = [](CTreeItem* p)
    {
        while (p->m_pFirstChild != nullptr)
            p = p->m_pFirstChild;
        return p;
    };
    CTreeItem* p = deepest(&m_root);
    for (;;)
    {
        BuildChildren(p);
        if (p == &m_root)
            break;
        p = p->m_pNext != nullptr ? deepest(p->m_pNext) : p->m_pParent;
    }
    m_bBuilt = true;
}

// The treap of pParent's children, whose own treaps are built: balanced, each node the middle
// of its siblings. Priorities fall by one a level from the top, so the heap order holds, and an
// item inserted later (whose priority is random, and almost surely lower) settles below them
// among the other new ones, as in any treap.
void CRowIndex::BuildChildren(CTreeItem* pParent) const
{
    size_t nChildren = 0;
    for (const CTreeItem* x = pParent->m_pFirstChild; x != nullptr; x = x->m_pNext)
        ++nChildren;
    CTreeItem* pNext = pParent->m_pFirstChild;
    pParent->m_pChildTreap = BuildBalanced(pNext, nChildren, 0);
    if (pParent->m_pChildTreap != nullptr)
        pParent->m_pChildTreap->m_pUp = nullptr;
}

// The next n siblings from pNext on, as a treap at the given depth, made in their order so
// that no list of them is needed; pNext moves past them. Its depth is logarithmic.
CTreeItem* CRowIndex::BuildBalanced(CTreeItem*& pNext, size_t n, uint32_t nDepth) const
{
    if (n == 0)
        return nullptr;
    CTreeItem* pLeft = BuildBalanced(pNext, n / 2, nDepth + 1);
    CTreeItem* x = pNext;
    pNext = pNext->m_pNext;
    x->m_nPriority = UINT32_MAX - nDepth;
    x->m_pLeft = pLeft;
    x->m_pRight = BuildBalanced(pNext, n - n / 2 - 1, nDepth + 1);
    if (x->m_pLeft != nullptr)
        x->m_pLeft->m_pUp = x;
    if (x->m_pRight != nullptr)
        x->m_pRight->m_pUp = x;
    Recalc(x);
    return x;
}

// Rotates x above its treap parent, keeping the sibling order.
void CRowIndex::RotateUp(CTreeItem* x) const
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

// Puts x into its parent's treap right after its previous sibling (first when none).
void CRowIndex::Inserted(CTreeItem* x)
{
    if (!m_bBuilt)
        return;
    CTreeItem* pParent = x->m_pParent;
    CTreeItem* pAfter = x->m_pPrev;
    x->m_pLeft = x->m_pRight = x->m_pUp = x->m_pChildTreap = nullptr;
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
    if (pParent != &m_root)
        Propagate(pParent);
}

void CRowIndex::Removing(CTreeItem* x)
{
    if (!m_bBuilt)
        return;
    CTreeItem* pParent = x->m_pParent;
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
    if (pParent != &m_root)
        Propagate(pParent);
}

void CRowIndex::Changed(CTreeItem* p)
{
    if (m_bBuilt)
        Propagate(p);
}

// Brings the sums of p's treap and of its ancestors' treaps up to date.
void CRowIndex::Propagate(CTreeItem* p) const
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

int64_t CRowIndex::RowOf(const CTreeItem* p) const
{
    Build();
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

int64_t CRowIndex::ChildRows(const CTreeItem* p) const
{
    Build();
    return TreapSum(p->m_pChildTreap);
}

CTreeItem* CRowIndex::ItemAtRow(int64_t nRow) const
{
    if (nRow < 0)
        return nullptr;
    Build();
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

CTreeItem* CRowIndex::FirstWithLetter(uint64_t nBit) const
{
    Build();
    return FirstWithLetter(m_root.m_pChildTreap, nBit);
}

// The first item of the treap subtree, in row order, whose first character has the bit.
CTreeItem* CRowIndex::FirstWithLetter(CTreeItem* t, uint64_t nBit)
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

// Walks up the treaps as RowOf does, so it costs the same with many items as with few.
CTreeItem* CRowIndex::NextWithLetter(const CTreeItem* p, uint64_t nBit) const
{
    Build();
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

bool CRowIndex::Check(std::string& strFault) const
{
    Build();
    const size_t nBefore = strFault.size();
    auto fault = [&](const CTreeItem* p, const char* pszWhat)
    {
        strFault += "row index at \"" +
                    (p == &m_root ? std::string("(root)") : p->m_strText.str()) + "\": " + pszWhat +
                    "\n";
    };
    std::vector<const CTreeItem*> items = {&m_root};
    std::vector<const CTreeItem*> stack;
    while (!items.empty())
    {
        const CTreeItem* pParent = items.back();
        items.pop_back();
        if (pParent->m_pChildTreap != nullptr && pParent->m_pChildTreap->m_pUp != nullptr)
            fault(pParent, "the root of the children's treap has a node above it");
        // In order, the treap must give the siblings one by one.
        const CTreeItem* pSibling = pParent->m_pFirstChild;
        const CTreeItem* t = pParent->m_pChildTreap;
        stack.clear();
        while (t != nullptr || !stack.empty())
        {
            while (t != nullptr)
            {
                stack.push_back(t);
                t = t->m_pLeft;
            }
            t = stack.back();
            stack.pop_back();
            if (t != pSibling)
            {
                fault(pParent, "the treap's order is not the children's");
                break;
            }
            pSibling = pSibling->m_pNext;
            items.push_back(t);
            for (const CTreeItem* c : {t->m_pLeft, t->m_pRight})
            {
                if (c == nullptr)
                    continue;
                if (c->m_pUp != t)
                    fault(t, "a treap child does not lead back to its node");
                if (c->m_nPriority > t->m_nPriority)
                    fault(t, "a treap child outranks its node");
            }
            CTreeItem copy = {};
            copy.m_nState = t->m_nState;
            copy.m_chFirst = t->m_chFirst;
            copy.m_nExtent = t->m_nExtent;
            copy.m_pLeft = t->m_pLeft;
            copy.m_pRight = t->m_pRight;
            copy.m_pChildTreap = t->m_pChildTreap;
            Recalc(&copy);
            if (copy.m_nRowSum != t->m_nRowSum)
                fault(t, "the rows of a treap node are not those below it");
            if (copy.m_nLetters != t->m_nLetters)
                fault(t, "the first letters of a treap node are not those below it");
            if (copy.m_nWidest != t->m_nWidest)
                fault(t, "the widest row of a treap node is not that below it");
            t = t->m_pRight;
        }
        if (pSibling != nullptr && strFault.size() == nBefore)
            fault(pParent, "the treap leaves children out");
    }
    return strFault.size() == nBefore;
}

} // namespace win32::detail
