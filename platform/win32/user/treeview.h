// The tree view control ("SysTreeView32"), split by job:
//   treeview.cpp        the window procedure, one line a message, and the class
//   treeview_items.cpp  items and handles: insert, delete, get, set, walk, the self-check
//   treeview_rows.cpp   the row index (treeview_rows.h)
//   treeview_state.cpp  expansion, selection, scrolling, and the notifications they send
//   treeview_paint.cpp  layout, hit testing, painting
//   treeview_input.cpp  keys, type-ahead, mouse
//
// Notifications may call back into the control, delete items or destroy the window: after
// each one the control finds its items again by handle and stops when the window is going
// away.
#pragma once

#include "treeview_items.h"
#include "treeview_rows.h"
#include "user_internal.h"

#include <cstdint>
#include <string>

// The control's own: calls between its files go straight, not through the library's table.
#pragma GCC visibility push(hidden)

namespace win32::detail
{

// What a notification says about one item.
struct CItemInfo
{
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    LPARAM lParam = 0;
};

CItemInfo InfoOf(const CTreeItem* p);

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

// The text's first character, case folded; 0 for an empty text.
char32_t FirstFolded(std::string_view text);

class CTreeView
{
public:
    explicit CTreeView(HWND hWnd);
    ~CTreeView();
    CTreeView(const CTreeView&) = delete;
    CTreeView& operator=(const CTreeView&) = delete;

    LRESULT WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Walks every item and checks the links, the count, the handles and the row index against
    // that walk; appends what is wrong to strFault. True when nothing is.
    bool Check(std::string& strFault) const;

private:
    // Messages (treeview.cpp)
    LRESULT OnInsertItem(const TVINSERTSTRUCTA* pis);
    LRESULT OnExpand(UINT nCode, HTREEITEM h);
    LRESULT OnSetIndent(int nIndent);
    LRESULT OnGetNextItem(UINT nCode, HTREEITEM h) const;
    LRESULT OnSelectItem(UINT nCode, HTREEITEM h);
    LRESULT OnHitTest(TVHITTESTINFO* pInfo) const;
    LRESULT OnEnsureVisible(HTREEITEM h);
    LRESULT OnSetFocus();
    LRESULT OnKillFocus();
    LRESULT OnEnable();
    LRESULT OnSize();
    LRESULT OnPaint();
    LRESULT OnKeyDownMsg(WPARAM wParam);
    LRESULT OnCharMsg(WPARAM wParam);
    LRESULT OnLButton(LPARAM lParam, bool bDouble);
    LRESULT OnMouseMoveMsg(LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam);
    LRESULT OnDestroy();

    // Items (treeview_items.cpp)
    CTreeItem* Find(HTREEITEM h) const { return m_items.Find(h); }
    static HTREEITEM ToHandle(const CTreeItem* p) { return CTreeItems::HandleOf(p); }
    HTREEITEM InsertItem(const TVINSERTSTRUCTA* pis);
    BOOL DeleteItem(HTREEITEM h);
    BOOL DeleteAll(bool bNotifySelection);
    void ForgetPointersInto(const CTreeItem* p);
    int ExtentOf(const CTreeItem* p) const;
    void SetIndent(int nIndent);
    BOOL GetItem(TVITEMA* pItem) const;
    BOOL SetItem(const TVITEMA* pItem);
    HTREEITEM GetNextItem(HTREEITEM h, UINT nCode) const;
    BOOL GetItemRect(RECT* prc, BOOL bTextOnly) const;
    bool IsVisible(const CTreeItem* p) const;
    bool IsInSubtree(const CTreeItem* p, const CTreeItem* pTop) const;
    CTreeItem* NextVisible(const CTreeItem* p) const;
    CTreeItem* PrevVisible(const CTreeItem* p) const;
    CTreeItem* LastVisible() const;
    int64_t TotalRows() const { return m_rows.TotalRows(); }

    // Expansion, selection, scrolling, notifications (treeview_state.cpp)
    void ApplyExpanded(CTreeItem* p, bool bExpand);
    BOOL Expand(CTreeItem* p, UINT nCode, bool bNotify, UINT nSelAction);
    bool ExpandParents(HTREEITEM h);
    void ExpandAll(CTreeItem* p);
    BOOL SelectCaret(CTreeItem* pNew, UINT nAction, bool bCanRefuse);
    void ScrollIntoView(const CTreeItem* p);
    // The selection becomes pNew (or none), shown, and the parent is told (TVN_SELCHANGED);
    // the item selected before has been cleared already.
    void TakeSelection(CTreeItem* pNew, UINT nAction, const CItemInfo& old);
    void ScrollLabelIntoView(const CTreeItem* p, const CLayout& layout);
    void SetTop(int64_t nTop);
    void SetLeft(int nLeft);
    void SetLeft(int nLeft, const CLayout& layout);
    LRESULT NotifyTree(UINT nCode, UINT nAction, const CItemInfo& old, const CItemInfo& cur);
    LRESULT NotifyCode(UINT nCode);

    // Layout and painting (treeview_paint.cpp)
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
    void Invalidate() { InvalidateRect(m_hWnd, nullptr, FALSE); }

    // Input (treeview_input.cpp)
    void OnKeyDown(UINT vk);
    void OnChar(char32_t ch);
    void OnLButtonDown(POINT pt, bool bDouble);
    void OnMouseMove(POINT pt);
    void TypeAhead(char32_t ch);
    void ForgetStaleSearch();
    CTreeItem* FindPrefix(const std::u32string& prefix, bool bFromSelection) const;

    HWND m_hWnd;
    CTreeItem m_root; // the invisible parent of the top-level items (TVI_ROOT)
    CTreeItems m_items;
    CRowIndex m_rows;
    CTreeItem* m_pSel = nullptr;
    CTreeItem* m_pDrop = nullptr;
    CTreeItem* m_pHot = nullptr;
    int64_t m_nTop = 0; // the row shown first
    int m_nLeft = 0;    // the column shown first
    int m_nIndent = 2;
    bool m_bFocus = false;
    bool m_bDead = false;       // set once WM_DESTROY arrived: every operation stops
    std::u32string m_strSearch; // type-ahead: the folded characters typed so far
    DWORD m_nTypedAt = 0;       // GetMessageTime of the last of them
};

} // namespace win32::detail

#pragma GCC visibility pop
