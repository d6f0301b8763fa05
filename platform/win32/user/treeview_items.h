// The tree view's items and their handles.
//
// Items live in blocks the control keeps, so that an item costs no allocation of its own and
// no table entry. An HTREEITEM is the item's place in the blocks and the generation of that
// place: a deleted item's handle is refused even once its place holds another item.
// Generations come from one counter for every tree of the process, so a handle of one tree is
// no handle of another either.
#pragma once

#include "commctrl.h"
#include "windows.h"

#include <doublingblocks.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The control's own: calls between its files go straight, not through the library's table.
#pragma GCC visibility push(hidden)

namespace win32::detail
{

// An item's text: up to 30 bytes inside the item, longer ones on the heap, so that most names
// cost the tree no allocation of their own. Always ends with a zero byte.
class CItemText
{
public:
    CItemText() noexcept { SetEmpty(); }
    CItemText(const CItemText& other) : CItemText() { Assign(other.View()); }
    CItemText(CItemText&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.SetEmpty();
    }
    CItemText& operator=(const CItemText& other)
    {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    CItemText& operator=(CItemText&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.SetEmpty();
        }
        return *this;
    }
    // A null text is empty.
    CItemText& operator=(const char* psz)
    {
        Assign(psz != nullptr ? std::string_view(psz) : std::string_view());
        return *this;
    }
    ~CItemText() { Free(); }

    void Assign(std::string_view text)
    {
        const size_t n = text.size();
        if (n <= kInline)
        {
            // The text may lie in this very object.
            char copy[kInline];
            std::memcpy(copy, text.data(), n);
            Free();
            std::memcpy(m_bytes, copy, n);
            m_bytes[n] = '\0';
            m_bytes[kTag] = static_cast<char>(n);
            return;
        }
        char* p = new char[n + 1];
        std::memcpy(p, text.data(), n);
        p[n] = '\0';
        Free();
        std::memcpy(m_bytes, &p, sizeof p);
        std::memcpy(m_bytes + sizeof p, &n, sizeof n);
        m_bytes[kTag] = static_cast<char>(kOnHeap);
    }

    operator std::string_view() const noexcept { return View(); }
    std::string_view View() const noexcept
    {
        if (!IsOnHeap())
            return std::string_view(m_bytes, static_cast<unsigned char>(m_bytes[kTag]));
        size_t n = 0;
        std::memcpy(&n, m_bytes + sizeof(char*), sizeof n);
        return std::string_view(Heap(), n);
    }
    const char* c_str() const noexcept { return IsOnHeap() ? Heap() : m_bytes; }
    const char* data() const noexcept { return c_str(); }
    size_t size() const noexcept { return View().size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string str() const { return std::string(View()); }

private:
    static constexpr size_t kBytes = 32;
    // The last byte: the length of a text held inside, or kOnHeap.
    static constexpr size_t kTag = kBytes - 1;
    static constexpr size_t kInline = kTag - 1;
    static constexpr unsigned char kOnHeap = 0xFF;

    bool IsOnHeap() const noexcept { return static_cast<unsigned char>(m_bytes[kTag]) == kOnHeap; }
    char* Heap() const noexcept
    {
        char* p = nullptr;
        std::memcpy(&p, m_bytes, sizeof p);
        return p;
    }
    void Free() noexcept
    {
        if (IsOnHeap())
            delete[] Heap();
        SetEmpty();
    }
    void SetEmpty() noexcept
    {
        m_bytes[0] = '\0';
        m_bytes[kTag] = 0;
    }

    alignas(char*) char m_bytes[kBytes];
};

struct CTreeItem
{
    // Where the item lives and which generation of that place it is; 0 while the place is free.
    uint32_t m_nIndex = 0;
    uint32_t m_nGen = 0;
    CTreeItem* m_pParent = nullptr;
    CTreeItem* m_pFirstChild = nullptr;
    CTreeItem* m_pLastChild = nullptr;
    CTreeItem* m_pPrev = nullptr;
    CTreeItem* m_pNext = nullptr; // the next free place while the place is free
    int m_nDepth = -1;            // 0 for the top-level items

    // This item as a node of its parent's treap of children (see CRowIndex).
    uint32_t m_nPriority = 0;
    CTreeItem* m_pLeft = nullptr;
    CTreeItem* m_pRight = nullptr;
    CTreeItem* m_pUp = nullptr;
    uint64_t m_nLetters = 0; // LetterBit of the first character of every row it shows
    // Rows shown by this treap subtree, descendants included: never more than the tree's
    // items, which a 32-bit place numbers.
    uint32_t m_nRowSum = 0;
    int m_nWidest = 0;      // the largest m_nExtent of the rows it shows
    char32_t m_chFirst = 0; // the text's first character, case folded; 0 for an empty text
    // Cells from the first level's edge to the end of the label (see CTreeView::ExtentOf).
    int m_nExtent = 0;
    // The root of the treap of this item's children.
    CTreeItem* m_pChildTreap = nullptr;

    CItemText m_strText;
    UINT m_nState = 0;
    int m_iImage = 0;
    int m_iSelectedImage = 0;
    int m_nChildrenFlag = -2; // TVIF_CHILDREN as given; -2 until given: the real children decide
    LPARAM m_lParam = 0;
};
static_assert(sizeof(CTreeItem) == 168, "an item's members leave no padding between them");

inline bool IsExpanded(const CTreeItem* p)
{
    return (p->m_nState & TVIS_EXPANDED) != 0;
}

inline bool HasChildren(const CTreeItem* p)
{
    if (p->m_nChildrenFlag == -2 || p->m_nChildrenFlag == I_CHILDRENCALLBACK)
        return p->m_pFirstChild != nullptr;
    return p->m_nChildrenFlag != 0;
}

// The items of one tree. A handle packs the generation above the place plus one: never NULL,
// and never one of TVI_ROOT, TVI_FIRST, TVI_LAST, TVI_SORT, whose generation part is all ones.
class CTreeItems
{
public:
    CTreeItems() = default;
    ~CTreeItems() { Clear(); }
    CTreeItems(const CTreeItems&) = delete;
    CTreeItems& operator=(const CTreeItems&) = delete;

    // A new item, its members as CTreeItem gives them; null when memory runs out.
    CTreeItem* New();
    // Takes the item's handle away at once: it is refused from here on, and no longer counted.
    // Its place is kept until Release, so HandleOf still names it for a notification.
    void Retire(CTreeItem* p);
    // Frees the place of a retired item for another.
    void Release(CTreeItem* p);
    // With no live item left: frees every place, retired ones too, and the blocks.
    void Clear();

    CTreeItem* Find(HTREEITEM h) const
    {
        const uintptr_t n = reinterpret_cast<uintptr_t>(h);
        const uint32_t nGen = uint32_t(n >> 32);
        const uint32_t nPlace = uint32_t(n);
        if (nGen == 0 || (nGen & kRetired) != 0 || nPlace == 0 || nPlace > m_nPlaces)
            return nullptr;
        CTreeItem* p = At(nPlace - 1);
        return p->m_nGen == nGen ? p : nullptr;
    }
    static HTREEITEM HandleOf(const CTreeItem* p)
    {
        if (p == nullptr)
            return nullptr;
        const uintptr_t nGen = p->m_nGen & ~kRetired;
        return reinterpret_cast<HTREEITEM>(nGen << 32 | (uintptr_t(p->m_nIndex) + 1));
    }
    size_t Size() const { return m_nCount; }
    // Calls f(CTreeItem*) for every live item, in no particular order.
    template <class TFunc> void ForEach(TFunc&& f) const
    {
        for (size_t i = 0; i < m_nPlaces; ++i)
        {
            CTreeItem* p = At(uint32_t(i));
            if (p->m_nGen != 0 && (p->m_nGen & kRetired) == 0)
                f(p);
        }
    }

private:
    // The places' blocks, the first of 64 places. A block's places are made as they are handed
    // out, so the untouched end of the last block costs address space only.
    using Blocks = CDoublingBlocks<6>;
    // Set in m_nGen between Retire and Release; no handle carries it.
    static constexpr uint32_t kRetired = 0x80000000u;

    CTreeItem* At(size_t nIndex) const
    {
        const size_t nBlock = Blocks::BlockOf(nIndex);
        return m_arrBlocks[nBlock] + (nIndex - Blocks::BlockStart(nBlock));
    }
    static uint32_t NextGeneration();
    static size_t BlockBytes(size_t nBlock)
    {
        return sizeof(CTreeItem) * Blocks::BlockSize(nBlock);
    }
    static void* AllocBlock(size_t nBlock);
    static void FreeBlock(size_t nBlock, void* pBlock);

    std::vector<CTreeItem*> m_arrBlocks; // raw storage; places [0, m_nPlaces) are made
    size_t m_nPlaces = 0;                // places handed out so far, free or not
    size_t m_nCount = 0;                 // live items
    CTreeItem* m_pFree = nullptr;
};

} // namespace win32::detail

#pragma GCC visibility pop
