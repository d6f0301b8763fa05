// Common controls: the tree view.
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C"
{
#endif

// Generic notification codes (WM_NOTIFY's NMHDR.code).
#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// The tree view.
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA

    // An item handle: an opaque id checked by the control, never a pointer to the item.
    struct _TREEITEM;
    typedef struct _TREEITEM* HTREEITEM;

#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// Styles.
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

// TVITEMA.mask
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080

// TVITEMA.state
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

#define I_CHILDRENCALLBACK (-1)
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define I_IMAGECALLBACK (-1)

    typedef struct tagTVITEMA
    {
        UINT mask;
        HTREEITEM hItem;
        UINT state;
        UINT stateMask;
        LPSTR pszText;
        int cchTextMax;
        int iImage;
        int iSelectedImage;
        int cChildren;
        LPARAM lParam;
    } TVITEMA, *LPTVITEMA;
    typedef TVITEMA TVITEM;
    typedef LPTVITEMA LPTVITEM;
    typedef TVITEMA TV_ITEMA;
    typedef TVITEMA TV_ITEM;

    typedef struct tagTVINSERTSTRUCTA
    {
        HTREEITEM hParent;
        HTREEITEM hInsertAfter;
        TVITEMA item;
    } TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;
    typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
    typedef LPTVINSERTSTRUCTA LPTVINSERTSTRUCT;
    typedef TVINSERTSTRUCTA TV_INSERTSTRUCTA;
    typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

// TVM_HITTEST: pt in client coordinates; flags and hItem are filled in.
#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

    typedef struct tagTVHITTESTINFO
    {
        POINT pt;
        UINT flags;
        HTREEITEM hItem;
    } TVHITTESTINFO, *LPTVHITTESTINFO;
    typedef TVHITTESTINFO TV_HITTESTINFO;

// TVM_EXPAND
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

// TVM_GETNEXTITEM / TVM_SELECTITEM
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

// NMTREEVIEWA.action for selection changes.
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

// Messages.
#define TV_FIRST 0x1100
#define TVM_FIRST TV_FIRST
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_GETISEARCHSTRINGA (TV_FIRST + 23)

#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA
#define TVM_GETISEARCHSTRING TVM_GETISEARCHSTRINGA

// Notifications (WM_NOTIFY to the parent).
#define TVN_FIRST (0U - 400U)
#define TVN_LAST (0U - 499U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)

#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

    // The notification of selection, expansion and deletion. For TVN_SELCHANGING/ED the items
    // carry mask TVIF_HANDLE | TVIF_STATE | TVIF_PARAM; for TVN_DELETEITEM itemOld names the item
    // going away; for TVN_ITEMEXPANDING/ED itemNew names the item and action the TVE_ code.
    typedef struct tagNMTREEVIEWA
    {
        NMHDR hdr;
        UINT action;
        TVITEMA itemOld;
        TVITEMA itemNew;
        POINT ptDrag;
    } NMTREEVIEWA, *LPNMTREEVIEWA;
    typedef NMTREEVIEWA NMTREEVIEW;
    typedef LPNMTREEVIEWA LPNMTREEVIEW;
    typedef NMTREEVIEWA NM_TREEVIEWA;
    typedef NMTREEVIEWA NM_TREEVIEW;

    typedef struct tagTVKEYDOWN
    {
        NMHDR hdr;
        WORD wVKey;
        UINT flags;
    } NMTVKEYDOWN, *LPNMTVKEYDOWN;
    typedef NMTVKEYDOWN TV_KEYDOWN;

    // Message wrappers. Inline functions rather than casts in macros, so that a call whose answer
    // is not wanted compiles without a warning.
    static inline HTREEITEM TreeView_InsertItem(HWND hwnd, const TVINSERTSTRUCTA* lpis)
    {
        return (HTREEITEM)SendMessageA(hwnd, TVM_INSERTITEMA, 0, (LPARAM)lpis);
    }
    static inline BOOL TreeView_DeleteItem(HWND hwnd, HTREEITEM hitem)
    {
        return (BOOL)SendMessageA(hwnd, TVM_DELETEITEM, 0, (LPARAM)hitem);
    }
    static inline BOOL TreeView_DeleteAllItems(HWND hwnd)
    {
        return (BOOL)SendMessageA(hwnd, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
    }
    static inline BOOL TreeView_Expand(HWND hwnd, HTREEITEM hitem, UINT code)
    {
        return (BOOL)SendMessageA(hwnd, TVM_EXPAND, (WPARAM)code, (LPARAM)hitem);
    }
    // The item's handle goes in the first bytes of the rectangle, as documented.
    static inline BOOL TreeView_GetItemRect(HWND hwnd, HTREEITEM hitem, RECT* prc, BOOL code)
    {
        *(HTREEITEM*)prc = hitem;
        return (BOOL)SendMessageA(hwnd, TVM_GETITEMRECT, (WPARAM)code, (LPARAM)prc);
    }
    static inline UINT TreeView_GetCount(HWND hwnd)
    {
        return (UINT)SendMessageA(hwnd, TVM_GETCOUNT, 0, 0);
    }
    static inline UINT TreeView_GetIndent(HWND hwnd)
    {
        return (UINT)SendMessageA(hwnd, TVM_GETINDENT, 0, 0);
    }
    static inline BOOL TreeView_SetIndent(HWND hwnd, UINT indent)
    {
        return (BOOL)SendMessageA(hwnd, TVM_SETINDENT, (WPARAM)indent, 0);
    }
    static inline HTREEITEM TreeView_GetNextItem(HWND hwnd, HTREEITEM hitem, UINT code)
    {
        return (HTREEITEM)SendMessageA(hwnd, TVM_GETNEXTITEM, (WPARAM)code, (LPARAM)hitem);
    }
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PARENT)
#define TreeView_GetFirstVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetNextVisible(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXTVISIBLE)
#define TreeView_GetPrevVisible(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUSVISIBLE)
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetDropHilight(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_DROPHILITE)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
#define TreeView_GetLastVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_LASTVISIBLE)
    static inline BOOL TreeView_Select(HWND hwnd, HTREEITEM hitem, UINT code)
    {
        return (BOOL)SendMessageA(hwnd, TVM_SELECTITEM, (WPARAM)code, (LPARAM)hitem);
    }
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
#define TreeView_SelectDropTarget(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_DROPHILITE)
#define TreeView_SelectSetFirstVisible(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_FIRSTVISIBLE)
    static inline BOOL TreeView_GetItem(HWND hwnd, TVITEMA* pitem)
    {
        return (BOOL)SendMessageA(hwnd, TVM_GETITEMA, 0, (LPARAM)pitem);
    }
    static inline BOOL TreeView_SetItem(HWND hwnd, const TVITEMA* pitem)
    {
        return (BOOL)SendMessageA(hwnd, TVM_SETITEMA, 0, (LPARAM)pitem);
    }
    static inline UINT TreeView_GetVisibleCount(HWND hwnd)
    {
        return (UINT)SendMessageA(hwnd, TVM_GETVISIBLECOUNT, 0, 0);
    }
    static inline HTREEITEM TreeView_HitTest(HWND hwnd, LPTVHITTESTINFO lpht)
    {
        return (HTREEITEM)SendMessageA(hwnd, TVM_HITTEST, 0, (LPARAM)lpht);
    }
    static inline BOOL TreeView_EnsureVisible(HWND hwnd, HTREEITEM hitem)
    {
        return (BOOL)SendMessageA(hwnd, TVM_ENSUREVISIBLE, 0, (LPARAM)hitem);
    }

#ifdef __cplusplus
}
#endif
