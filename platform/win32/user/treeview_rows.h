// The tree view's row index. Besides the sibling list, the children of each item form a treap
// in sibling order whose nodes carry the number of rows their subtree shows; the row of an item
// and the item of a row are found in logarithmic time, so a key press or a paint with 10,000
// items costs work in proportion to the rows shown, not to the items. The nodes also carry the
// first letters their rows show, so type-ahead finds the next item with a letter the same way,
// and the widest row they show, for the sideways scroll bar.
//
// The index is built when first asked, in one pass over the items, and kept up to date from
// then on: filling a tree costs no more than its items until it is shown. An empty tree needs
// no index, so one asked about while empty (as a new window is) still fills at that cost.
#pragma once

#include "treeview_items.h"

#include <cstdint>
#include <string>

// The control's own: calls between its files go straight, not through the library's table.
#pragma GCC visibility push(hidden)

namespace win32::detail
{

// Type-ahead looks for the shown items that start with a character: the bit of that character
// among the 64 a node keeps. Letters and digits have bits of their own; other characters share
// the rest, which costs time, never a wrong answer.
uint64_t LetterBit(char32_t ch);

class CRowIndex
{
public:
    // root is the invisible parent of the top-level items, always expanded.
    explicit CRowIndex(CTreeItem& root) : m_root(root) {}
    CRowIndex(const CRowIndex&) = delete;
    CRowIndex& operator=(const CRowIndex&) = delete;

    // x has just been linked among its siblings.
    void Inserted(CTreeItem* x);
    // x is about to be unlinked from its siblings, its subtree with it.
    void Removing(CTreeItem* x);
    // The rows p shows, its text or its extent have changed.
    void Changed(CTreeItem* p);
    // Every item's extent has changed, or every item is gone: the index is built again when
    // next asked.
    void Reset() { m_bBuilt = false; }

    int64_t TotalRows() const
    {
        Build();
        return m_root.m_pChildTreap != nullptr ? m_root.m_pChildTreap->m_nRowSum : 0;
    }
    // The row of a visible item, counted from the first top-level item.
    int64_t RowOf(const CTreeItem* p) const;
    // The rows p's children show, or would show were p expanded.
    int64_t ChildRows(const CTreeItem* p) const;
    // The item shown in a row; null past the last.
    CTreeItem* ItemAtRow(int64_t nRow) const;
    // The largest extent of the rows shown.
    int Widest() const
    {
        Build();
        return m_root.m_pChildTreap != nullptr ? m_root.m_pChildTreap->m_nWidest : 0;
    }
    // The first item, in row order, whose first character has the bit; null when none.
    CTreeItem* FirstWithLetter(uint64_t nBit) const;
    // The next item after p, in row order, whose first character has the bit; null past the
    // last row.
    CTreeItem* NextWithLetter(const CTreeItem* p, uint64_t nBit) const;

    // Builds the index when it is not built, and checks every treap against the items: the
    // sibling order, the links, the heap order of priorities and every node's sums. Appends
    // what is wrong to strFault; true when nothing is.
    bool Check(std::string& strFault) const;

private:
    void Build() const
    {
        if (m_root.m_pFirstChild == nullptr)
            Empty();
        else if (!m_bBuilt)
            BuildAll();
    }
    void Empty() const;
    void BuildAll() const;
    void BuildChildren(CTreeItem* pParent) const;
    CTreeItem* BuildBalanced(CTreeItem*& pNext, size_t n, uint32_t nDepth) const;
    uint32_t NextPriority() const;
    void RotateUp(CTreeItem* x) const;
    void Propagate(CTreeItem* p) const;
    static CTreeItem* FirstWithLetter(CTreeItem* t, uint64_t nBit);

    CTreeItem& m_root;
    // Built lazily by queries that are const for the control.
    mutable bool m_bBuilt = false;
    mutable uint32_t m_nSeed = 0x9E3779B9u;
};

} // namespace win32::detail

#pragma GCC visibility pop
