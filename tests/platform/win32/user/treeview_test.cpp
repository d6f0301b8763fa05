// The tree view control: items, selection and its notifications, hit testing, keys, scrolling
// and painting, through the messages a program sends and the input a user gives.

#include "ScriptedInput.h"
#include "commctrl.h"
#include "platform/win32/kernel/codepage_setting.h"
#include "wincheck.h"
#include "windows.h"
#include "winscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

struct CNote
{
    UINT code = 0;
    UINT action = 0;
    HTREEITEM hOld = nullptr;
    HTREEITEM hNew = nullptr;
    LPARAM lOld = 0;
    LPARAM lNew = 0;
};

std::vector<CNote> g_notes;
LRESULT g_lSelChangingAnswer = 0;
std::function<void(const NMTREEVIEWA&)> g_fnOnNotify;

bool CarriesTreeView(UINT code)
{
    return code == TVN_SELCHANGINGA || code == TVN_SELCHANGEDA || code == TVN_ITEMEXPANDINGA ||
           code == TVN_ITEMEXPANDEDA || code == TVN_DELETEITEMA;
}

LRESULT HandleNotify(LPARAM lParam)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (!CarriesTreeView(pHdr->code))
        return 0;
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(lParam);
    g_notes.push_back({pHdr->code, pnm->action, pnm->itemOld.hItem, pnm->itemNew.hItem,
                       pnm->itemOld.lParam, pnm->itemNew.lParam});
    if (g_fnOnNotify)
        g_fnOnNotify(*pnm);
    return pHdr->code == TVN_SELCHANGINGA ? g_lSelChangingAnswer : 0;
}

LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_NOTIFY)
        return HandleNotify(lParam);
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

std::vector<CNote> NotesOf(UINT code)
{
    std::vector<CNote> out;
    for (const CNote& n : g_notes)
    {
        if (n.code == code)
            out.push_back(n);
    }
    return out;
}

constexpr DWORD kModuleStyles =
    TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_TRACKSELECT;

class TreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_notes.clear();
        g_lSelChangingAnswer = 0;
        g_fnOnNotify = nullptr;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeViewTestParent";
        RegisterClassA(&wc);
        m_hParent = CreateWindowExA(0, "TreeViewTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 60,
                                    30, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hParent, nullptr);
        m_hTree = MakeTree(kModuleStyles, 30, 10);
        ASSERT_NE(m_hTree, nullptr);
    }

    void TearDown() override
    {
        g_fnOnNotify = nullptr;
        // Whatever a case did, every tree it left kept its items and rows in step.
        for (HWND hTree : m_arrTrees)
        {
            if (IsWindow(hTree))
            {
                EXPECT_EQ(Fault(hTree), "");
            }
        }
        if (IsWindow(m_hParent))
            DestroyWindow(m_hParent);
    }

    HWND MakeTree(DWORD dwTreeStyles, int cx, int cy, int nId = 100)
    {
        HWND hTree =
            CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | dwTreeStyles, 0, 0, cx, cy,
                            m_hParent, reinterpret_cast<HMENU>(intptr_t(nId)), nullptr, nullptr);
        m_arrTrees.push_back(hTree);
        return hTree;
    }

    // What the tree's self-check finds wrong; empty when nothing is.
    static std::string Fault(HWND hTree)
    {
        char sz[2048] = {};
        const BOOL bOk = CheckTreeViewForTesting(hTree, sz, int(sizeof(sz)));
        if (bOk != (sz[0] == 0))
            return "the check's answer and its text disagree";
        return sz;
    }

    HTREEITEM Insert(const char* pszText, HTREEITEM hParent = TVI_ROOT, HTREEITEM hAfter = TVI_LAST,
                     LPARAM lParam = 0, HWND hTree = nullptr)
    {
        TVINSERTSTRUCTA tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = hAfter;
        tvis.item.mask = TVIF_TEXT | TVIF_PARAM;
        tvis.item.pszText = const_cast<char*>(pszText);
        tvis.item.lParam = lParam;
        return TreeView_InsertItem(hTree != nullptr ? hTree : m_hTree, &tvis);
    }

    std::string Text(HTREEITEM hItem)
    {
        char sz[64] = {};
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = hItem;
        tv.pszText = sz;
        tv.cchTextMax = sizeof(sz);
        if (!TreeView_GetItem(m_hTree, &tv))
            return "<refused>";
        return sz;
    }

    UINT State(HTREEITEM hItem)
    {
        TVITEMA tv = {};
        tv.mask = TVIF_STATE;
        tv.hItem = hItem;
        tv.stateMask = 0xFFFF;
        TreeView_GetItem(m_hTree, &tv);
        return tv.state;
    }

    // The texts of the children of hParent, in order.
    std::string Children(HTREEITEM hParent)
    {
        std::string out;
        HTREEITEM h =
            hParent == TVI_ROOT ? TreeView_GetRoot(m_hTree) : TreeView_GetChild(m_hTree, hParent);
        for (; h != nullptr; h = TreeView_GetNextSibling(m_hTree, h))
            out += (out.empty() ? "" : ",") + Text(h);
        return out;
    }

    RECT LabelRect(HTREEITEM hItem)
    {
        RECT rc = {};
        EXPECT_TRUE(TreeView_GetItemRect(m_hTree, hItem, &rc, TRUE));
        return rc;
    }

    void Key(UINT vk) { SendMessageA(m_hTree, WM_KEYDOWN, vk, 0); }
    void Char(char32_t ch) { SendMessageA(m_hTree, WM_CHAR, WPARAM(ch), 0); }
    void Click(LONG x, LONG y)
    {
        SendMessageA(m_hTree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }

    HWND m_hParent = nullptr;
    HWND m_hTree = nullptr;
    std::vector<HWND> m_arrTrees;
};

// ---------------------------------------------------------------------------------------------
// Items

TEST_F(TreeViewTest, InsertsAtTheAskedPlaces)
{
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hA = Insert("a", hRoot);
    Insert("b", hRoot);
    Insert("c", hRoot, TVI_FIRST);
    Insert("d", hRoot, hA);
    Insert("e", hRoot, TVI_FIRST);
    Insert("second root");

    EXPECT_EQ(Children(hRoot), "e,c,a,d,b");
    EXPECT_EQ(Children(TVI_ROOT), "root,second root");
    EXPECT_EQ(TreeView_GetParent(m_hTree, hA), hRoot);
    EXPECT_EQ(TreeView_GetParent(m_hTree, hRoot), nullptr);
    EXPECT_EQ(Text(TreeView_GetPrevSibling(m_hTree, hA)), "c");
    EXPECT_EQ(TreeView_GetCount(m_hTree), 7u);
    // An item to insert after must be a child of the parent.
    EXPECT_EQ(Insert("x", TVI_ROOT, hA), nullptr);
    EXPECT_EQ(TreeView_GetCount(m_hTree), 7u);
}

TEST_F(TreeViewTest, TextsOnEachSideOfTheItemsOwnRoomComeBackWhole)
{
    // Kept inside the item up to 30 bytes and on the heap beyond: each side of that line, and
    // one text changed from one to the other and back.
    const std::string texts[] = {"", "a", std::string(30, 'b'), std::string(31, 'c'),
                                 std::string(63, 'd')};
    std::vector<HTREEITEM> items;
    for (const std::string& text : texts)
        items.push_back(Insert(text.c_str()));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(Text(items[i]), texts[i]) << texts[i].size() << " bytes";
    for (const std::string& text : {texts[4], texts[2], texts[3], texts[1], texts[4], texts[0]})
    {
        TVITEMA set = {};
        set.mask = TVIF_TEXT;
        set.hItem = items[1];
        set.pszText = const_cast<char*>(text.c_str());
        ASSERT_TRUE(TreeView_SetItem(m_hTree, &set));
        EXPECT_EQ(Text(items[1]), text) << text.size() << " bytes";
    }
}

TEST_F(TreeViewTest, GetItemCutsTextAtACharacterBoundary)
{
    // "a" then two two-byte characters.
    HTREEITEM h = Insert("a\xC3\xA9\xC3\xA9");
    struct Case
    {
        int cchTextMax;
        const char* pszExpected;
    };
    for (const Case& c : {Case{6, "a\xC3\xA9\xC3\xA9"}, Case{5, "a\xC3\xA9"}, Case{4, "a\xC3\xA9"},
                          Case{3, "a"}, Case{1, ""}})
    {
        char sz[8];
        std::memset(sz, 'X', sizeof(sz));
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = h;
        tv.pszText = sz;
        tv.cchTextMax = c.cchTextMax;
        ASSERT_TRUE(TreeView_GetItem(m_hTree, &tv));
        EXPECT_STREQ(sz, c.pszExpected) << "cchTextMax " << c.cchTextMax;
        EXPECT_EQ(sz[c.cchTextMax], 'X') << "wrote past the buffer, cchTextMax " << c.cchTextMax;
    }
}

TEST_F(TreeViewTest, GetItemNeverCutsADoubleByteCharacter)
{
    CCodePageSetting setting("932");
    // "a", then "ア" whose trail byte is the letter "A".
    HTREEITEM h = Insert("a\x83\x41");
    char sz[4] = {'X', 'X', 'X', 'X'};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = h;
    tv.pszText = sz;
    tv.cchTextMax = 3;
    ASSERT_TRUE(TreeView_GetItem(m_hTree, &tv));
    EXPECT_STREQ(sz, "a");
}

TEST_F(TreeViewTest, SetItemChangesOnlyWhatTheMaskNames)
{
    TVINSERTSTRUCTA tvis = {};
    tvis.hParent = TVI_ROOT;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
    tvis.item.pszText = const_cast<char*>("station");
    tvis.item.iImage = 3;
    tvis.item.iSelectedImage = 4;
    tvis.item.lParam = -1;
    HTREEITEM h = TreeView_InsertItem(m_hTree, &tvis);

    TVITEMA set = {};
    set.mask = TVIF_STATE;
    set.hItem = h;
    set.state = TVIS_BOLD;
    set.stateMask = TVIS_BOLD;
    ASSERT_TRUE(TreeView_SetItem(m_hTree, &set));

    TVITEMA get = {};
    get.mask = TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    get.hItem = h;
    get.stateMask = TVIS_BOLD | TVIS_EXPANDED;
    ASSERT_TRUE(TreeView_GetItem(m_hTree, &get));
    EXPECT_EQ(get.state, UINT(TVIS_BOLD));
    EXPECT_EQ(get.iImage, 3);
    EXPECT_EQ(get.iSelectedImage, 4);
    EXPECT_EQ(get.lParam, -1);
    EXPECT_EQ(Text(h), "station");

    set.state = 0;
    ASSERT_TRUE(TreeView_SetItem(m_hTree, &set));
    EXPECT_EQ(State(h) & TVIS_BOLD, 0u);
}

TEST_F(TreeViewTest, StaleAndForeignHandlesAreRefused)
{
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hGone = Insert("gone", hRoot);
    HTREEITEM hKept = Insert("kept", hRoot);
    ASSERT_TRUE(TreeView_DeleteItem(m_hTree, hGone));
    HWND hOther = MakeTree(0, 10, 5, 101);
    HTREEITEM hForeign = Insert("foreign", TVI_ROOT, TVI_LAST, 0, hOther);
    ASSERT_NE(hForeign, nullptr);

    for (HTREEITEM h : {hGone, hForeign})
    {
        TVITEMA tv = {};
        tv.mask = TVIF_PARAM;
        tv.hItem = h;
        RECT rc = {};
        EXPECT_FALSE(TreeView_GetItem(m_hTree, &tv));
        EXPECT_FALSE(TreeView_SetItem(m_hTree, &tv));
        EXPECT_FALSE(TreeView_SelectItem(m_hTree, h));
        EXPECT_FALSE(TreeView_Expand(m_hTree, h, TVE_EXPAND));
        EXPECT_FALSE(TreeView_EnsureVisible(m_hTree, h));
        EXPECT_FALSE(TreeView_GetItemRect(m_hTree, h, &rc, TRUE));
        EXPECT_EQ(TreeView_GetNextSibling(m_hTree, h), nullptr);
        EXPECT_EQ(TreeView_GetChild(m_hTree, h), nullptr);
        EXPECT_EQ(Insert("child", h), nullptr);
        EXPECT_EQ(Insert("after", hRoot, h), nullptr);
        EXPECT_FALSE(TreeView_DeleteItem(m_hTree, h));
    }
    // Nothing of that touched the items that remain.
    EXPECT_EQ(Children(hRoot), "kept");
    EXPECT_EQ(TreeView_GetCount(m_hTree), 2u);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), nullptr);
    EXPECT_EQ(Text(hKept), "kept");
}

// Deleted items leave their places to new ones: a handle of the old item must not name the new
// one. Enough items to fill more than one block of places.
TEST_F(TreeViewTest, AHandleStaysRefusedWhenItsPlaceHoldsANewItem)
{
    constexpr int kItems = 600;
    std::vector<HTREEITEM> gone;
    for (int i = 0; i < kItems; ++i)
        gone.push_back(Insert(("old " + std::to_string(i)).c_str()));
    for (HTREEITEM h : gone)
        ASSERT_TRUE(TreeView_DeleteItem(m_hTree, h));
    std::vector<HTREEITEM> fresh;
    for (int i = 0; i < kItems; ++i)
        fresh.push_back(Insert(("new " + std::to_string(i)).c_str()));

    const HTREEITEM special[] = {nullptr, TVI_ROOT, TVI_FIRST, TVI_LAST, TVI_SORT};
    for (int i = 0; i < kItems; ++i)
    {
        EXPECT_EQ(Text(gone[size_t(i)]), "<refused>") << i;
        EXPECT_EQ(Text(fresh[size_t(i)]), "new " + std::to_string(i));
        EXPECT_EQ(std::count(std::begin(special), std::end(special), fresh[size_t(i)]), 0) << i;
        EXPECT_EQ(std::count(gone.begin(), gone.end(), fresh[size_t(i)]), 0) << i;
    }
    EXPECT_EQ(TreeView_GetCount(m_hTree), UINT(kItems));
    // The check answers for tree views only.
    EXPECT_NE(Fault(m_hParent), "");
}

TEST_F(TreeViewTest, DeletingAnItemDeletesItsChildrenAndReportsEach)
{
    HTREEITEM hRoot = Insert("root", TVI_ROOT, TVI_LAST, 1);
    HTREEITEM hA = Insert("a", hRoot, TVI_LAST, 2);
    Insert("a1", hA, TVI_LAST, 3);
    Insert("b", hRoot, TVI_LAST, 4);

    ASSERT_TRUE(TreeView_DeleteItem(m_hTree, hA));
    std::vector<LPARAM> deleted;
    for (const CNote& n : NotesOf(TVN_DELETEITEMA))
        deleted.push_back(n.lOld);
    EXPECT_EQ(deleted, (std::vector<LPARAM>{3, 2})) << "children are reported first";
    EXPECT_EQ(Children(hRoot), "b");

    g_notes.clear();
    ASSERT_TRUE(TreeView_DeleteAllItems(m_hTree));
    EXPECT_EQ(NotesOf(TVN_DELETEITEMA).size(), 2u);
    EXPECT_EQ(TreeView_GetCount(m_hTree), 0u);
    EXPECT_EQ(TreeView_GetRoot(m_hTree), nullptr);
    EXPECT_FALSE(TreeView_GetItem(m_hTree, nullptr));
}

TEST_F(TreeViewTest, ExpandAnswersAsDocumented)
{
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hLeaf = Insert("leaf");
    struct Step
    {
        HTREEITEM hItem;
        UINT nCode;
        BOOL bResult;
        bool bExpandedAfter;
    };
    const Step steps[] = {
        {hRoot, TVE_EXPAND, FALSE, true}, // no children yet: fails, but is marked expanded
        {hRoot, TVE_COLLAPSE, FALSE, false},
        {hLeaf, TVE_TOGGLE, FALSE, true},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(TreeView_Expand(m_hTree, s.hItem, s.nCode), s.bResult);
        EXPECT_EQ((State(s.hItem) & TVIS_EXPANDED) != 0, s.bExpandedAfter);
    }

    HTREEITEM hChild = Insert("child", hRoot);
    const Step withChildren[] = {
        {hRoot, TVE_EXPAND, TRUE, true},
        {hRoot, TVE_EXPAND, TRUE, true}, // already expanded still succeeds
        {hRoot, TVE_COLLAPSE, TRUE, false},
        {hRoot, TVE_COLLAPSE, FALSE, false}, // already collapsed fails
        {hRoot, TVE_TOGGLE, TRUE, true},
        {hRoot, TVE_TOGGLE, TRUE, false},
    };
    g_notes.clear();
    for (const Step& s : withChildren)
    {
        EXPECT_EQ(TreeView_Expand(m_hTree, s.hItem, s.nCode), s.bResult);
        EXPECT_EQ((State(s.hItem) & TVIS_EXPANDED) != 0, s.bExpandedAfter);
    }
    // By message only the first expansion is told to the parent.
    EXPECT_EQ(NotesOf(TVN_ITEMEXPANDINGA).size(), 1u);
    EXPECT_EQ(NotesOf(TVN_ITEMEXPANDEDA).size(), 1u);
    EXPECT_EQ(TreeView_GetNextVisible(m_hTree, hRoot), hLeaf) << "collapsed hides the child";
    TreeView_Expand(m_hTree, hRoot, TVE_EXPAND);
    EXPECT_EQ(TreeView_GetNextVisible(m_hTree, hRoot), hChild);
}

// ---------------------------------------------------------------------------------------------
// Selection and its notifications

TEST_F(TreeViewTest, SelectionChangesAreReportedWhateverCausesThem)
{
    HTREEITEM hRoot = Insert("root", TVI_ROOT, TVI_LAST, 10);
    HTREEITEM hA = Insert("a", hRoot, TVI_LAST, 11);
    HTREEITEM hB = Insert("b", hRoot, TVI_LAST, 12);
    HTREEITEM hC = Insert("c", hRoot, TVI_LAST, 13);
    TreeView_Expand(m_hTree, hRoot, TVE_EXPAND);
    g_notes.clear();

    struct Case
    {
        const char* pszCause;
        std::function<void()> fnDo;
        HTREEITEM hOld;
        HTREEITEM hNew;
        UINT nAction;
    };
    RECT rcC = LabelRect(hC);
    const Case cases[] = {
        {"message", [&] { TreeView_SelectItem(m_hTree, hA); }, nullptr, hA, TVC_UNKNOWN},
        {"key", [&] { Key(VK_DOWN); }, hA, hB, TVC_BYKEYBOARD},
        {"click", [&] { Click(rcC.left, rcC.top); }, hB, hC, TVC_BYMOUSE},
        {"null select", [&] { TreeView_SelectItem(m_hTree, nullptr); }, hC, nullptr, TVC_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        g_notes.clear();
        c.fnDo();
        auto changing = NotesOf(TVN_SELCHANGINGA);
        auto changed = NotesOf(TVN_SELCHANGEDA);
        ASSERT_EQ(changing.size(), 1u) << c.pszCause;
        ASSERT_EQ(changed.size(), 1u) << c.pszCause;
        EXPECT_EQ(changed[0].hOld, c.hOld) << c.pszCause;
        EXPECT_EQ(changed[0].hNew, c.hNew) << c.pszCause;
        EXPECT_EQ(changed[0].action, c.nAction) << c.pszCause;
        EXPECT_EQ(TreeView_GetSelection(m_hTree), c.hNew) << c.pszCause;
    }
    // The notifications carry the items' data, and the state follows the selection.
    TreeView_SelectItem(m_hTree, hB);
    EXPECT_EQ(NotesOf(TVN_SELCHANGEDA).back().lNew, 12);
    EXPECT_NE(State(hB) & TVIS_SELECTED, 0u);
    EXPECT_EQ(State(hC) & TVIS_SELECTED, 0u);

    // The same item again changes nothing and says nothing, by message, click or key.
    g_notes.clear();
    RECT rcB = LabelRect(hB);
    EXPECT_TRUE(TreeView_SelectItem(m_hTree, hB));
    Click(rcB.left, rcB.top);
    SendMessageA(m_hTree, WM_KEYDOWN, VK_RIGHT, 0); // b has no children: nothing to do
    EXPECT_TRUE(NotesOf(TVN_SELCHANGINGA).empty());
    EXPECT_TRUE(NotesOf(TVN_SELCHANGEDA).empty());
}

TEST_F(TreeViewTest, ANonzeroAnswerToSelChangingKeepsTheSelection)
{
    HTREEITEM hA = Insert("a");
    HTREEITEM hB = Insert("b");
    TreeView_SelectItem(m_hTree, hA);
    g_notes.clear();
    g_lSelChangingAnswer = 1;
    EXPECT_FALSE(TreeView_SelectItem(m_hTree, hB));
    Key(VK_DOWN);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hA);
    EXPECT_EQ(NotesOf(TVN_SELCHANGINGA).size(), 2u);
    EXPECT_TRUE(NotesOf(TVN_SELCHANGEDA).empty());
}

TEST_F(TreeViewTest, DeletingTheSelectionMovesIt)
{
    // root{a, b{b1}, c} and a top-level item alone.
    struct Case
    {
        const char* pszSelected;
        const char* pszDeleted;
        const char* pszNewSelection; // "" for none
    };
    const Case cases[] = {
        {"b", "b", "c"},        // the next sibling
        {"c", "c", "b"},        // else the previous one
        {"b1", "b1", "b"},      // else the parent
        {"b1", "b", "c"},       // the selection inside the deleted item
        {"alone", "alone", ""}, // no sibling, no parent: none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("select ") + c.pszSelected + ", delete " + c.pszDeleted);
        TreeView_DeleteAllItems(m_hTree);
        std::map<std::string, HTREEITEM> items;
        items["root"] = Insert("root");
        items["a"] = Insert("a", items["root"]);
        items["b"] = Insert("b", items["root"]);
        items["b1"] = Insert("b1", items["b"]);
        items["c"] = Insert("c", items["root"]);
        if (std::string(c.pszSelected) == "alone")
        {
            TreeView_DeleteAllItems(m_hTree);
            items.clear();
            items["alone"] = Insert("alone");
        }
        ASSERT_TRUE(TreeView_SelectItem(m_hTree, items[c.pszSelected]));
        g_notes.clear();

        HTREEITEM hDeleted = items[c.pszDeleted];
        HTREEITEM hWasSelected = items[c.pszSelected];
        HTREEITEM hExpected = *c.pszNewSelection ? items[c.pszNewSelection] : nullptr;
        ASSERT_TRUE(TreeView_DeleteItem(m_hTree, hDeleted));

        auto changed = NotesOf(TVN_SELCHANGEDA);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].hOld, hWasSelected);
        EXPECT_EQ(changed[0].hNew, hExpected);
        EXPECT_EQ(changed[0].action, UINT(TVC_UNKNOWN));
        EXPECT_EQ(TreeView_GetSelection(m_hTree), hExpected);
        if (hExpected != nullptr)
        {
            EXPECT_NE(State(hExpected) & TVIS_SELECTED, 0u);
        }
        // The old handle is already refused while and after it is reported.
        EXPECT_EQ(Text(hWasSelected), "<refused>");
    }
}

TEST_F(TreeViewTest, DeletingAnUnselectedItemLeavesTheSelectionAlone)
{
    HTREEITEM hA = Insert("a");
    HTREEITEM hB = Insert("b");
    TreeView_SelectItem(m_hTree, hA);
    g_notes.clear();
    TreeView_DeleteItem(m_hTree, hB);
    EXPECT_TRUE(NotesOf(TVN_SELCHANGEDA).empty());
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hA);
}

TEST_F(TreeViewTest, SelectingInsideACollapsedParentExpandsIt)
{
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hA = Insert("a", hRoot);
    HTREEITEM hA1 = Insert("a1", hA);
    ASSERT_EQ(TreeView_GetNextVisible(m_hTree, hRoot), nullptr);
    ASSERT_TRUE(TreeView_SelectItem(m_hTree, hA1));
    EXPECT_NE(State(hRoot) & TVIS_EXPANDED, 0u);
    EXPECT_NE(State(hA) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(TreeView_GetNextVisible(m_hTree, hA), hA1);

    // Collapsing a parent of the selection moves the selection to it.
    g_notes.clear();
    ASSERT_TRUE(TreeView_Expand(m_hTree, hRoot, TVE_COLLAPSE));
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hRoot);
    auto changed = NotesOf(TVN_SELCHANGEDA);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hOld, hA1);
    EXPECT_EQ(changed[0].hNew, hRoot);
}

TEST_F(TreeViewTest, SurvivesAParentThatChangesTheTreeInsideNotifications)
{
    HTREEITEM hA = Insert("a");
    HTREEITEM hB = Insert("b");
    HTREEITEM hC = Insert("c");

    // The parent deletes the item about to be selected while it is asked.
    g_fnOnNotify = [&](const NMTREEVIEWA& nm)
    {
        if (nm.hdr.code == TVN_SELCHANGINGA && nm.itemNew.hItem == hB)
            TreeView_DeleteItem(m_hTree, hB);
    };
    EXPECT_FALSE(TreeView_SelectItem(m_hTree, hB));
    EXPECT_EQ(TreeView_GetSelection(m_hTree), nullptr);

    // The parent deletes the new selection once told of it.
    g_fnOnNotify = [&](const NMTREEVIEWA& nm)
    {
        if (nm.hdr.code == TVN_SELCHANGEDA && nm.itemNew.hItem == hC)
            TreeView_DeleteItem(m_hTree, hC);
    };
    TreeView_SelectItem(m_hTree, hC);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hA) << "the deletion moved it to the previous";

    // The parent destroys the tree while a key moves the selection.
    Insert("d");
    g_fnOnNotify = [&](const NMTREEVIEWA& nm)
    {
        if (nm.hdr.code == TVN_SELCHANGINGA)
            DestroyWindow(m_hTree);
    };
    Key(VK_DOWN);
    EXPECT_FALSE(IsWindow(m_hTree));
}

// ---------------------------------------------------------------------------------------------
// Hit testing

TEST_F(TreeViewTest, HitTestNamesThePartUnderThePoint)
{
    // root{a{a1}, b}, root expanded, a collapsed.
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hA = Insert("a", hRoot);
    Insert("a1", hA);
    HTREEITEM hB = Insert("b", hRoot);
    TreeView_Expand(m_hTree, hRoot, TVE_EXPAND);
    LONG nIndent = LONG(TreeView_GetIndent(m_hTree));
    RECT rcRoot = LabelRect(hRoot);
    RECT rcA = LabelRect(hA);
    RECT rcB = LabelRect(hB);
    ASSERT_GT(rcA.left, rcRoot.left) << "children are indented";

    struct Case
    {
        const char* pszWhere;
        POINT pt;
        UINT nFlags;
        HTREEITEM hItem;
    };
    const Case cases[] = {
        {"root label", {rcRoot.left, rcRoot.top}, TVHT_ONITEMLABEL, hRoot},
        {"root button", {rcRoot.left - nIndent, rcRoot.top}, TVHT_ONITEMBUTTON, hRoot},
        {"a label end", {rcA.right - 1, rcA.top}, TVHT_ONITEMLABEL, hA},
        {"a button", {rcA.left - nIndent, rcA.top}, TVHT_ONITEMBUTTON, hA},
        {"a indent", {0, rcA.top}, TVHT_ONITEMINDENT, hA},
        {"right of a", {rcA.right, rcA.top}, TVHT_ONITEMRIGHT, hA},
        {"b line, no button", {rcB.left - nIndent, rcB.top}, TVHT_ONITEMINDENT, hB},
        {"below the last item", {rcB.left, rcB.top + 1}, TVHT_NOWHERE, nullptr},
        {"right of the window", {30, rcA.top}, TVHT_TORIGHT, nullptr},
        {"left of the window", {-1, rcA.top}, TVHT_TOLEFT, nullptr},
        {"above the window", {rcA.left, -1}, TVHT_ABOVE, nullptr},
        {"below the window", {rcA.left, 10}, TVHT_BELOW, nullptr},
    };
    for (const Case& c : cases)
    {
        TVHITTESTINFO ht = {};
        ht.pt = c.pt;
        HTREEITEM h = TreeView_HitTest(m_hTree, &ht);
        EXPECT_EQ(ht.flags, c.nFlags) << c.pszWhere;
        EXPECT_EQ(ht.hItem, c.hItem) << c.pszWhere;
        EXPECT_EQ(h, c.hItem) << c.pszWhere;
    }

    // Styles are read at the time of the call: without buttons the button cell is indent.
    SetWindowLongA(m_hTree, GWL_STYLE, GetWindowLongA(m_hTree, GWL_STYLE) & ~TVS_HASBUTTONS);
    TVHITTESTINFO ht = {};
    ht.pt = {rcA.left - nIndent, rcA.top};
    TreeView_HitTest(m_hTree, &ht);
    EXPECT_EQ(ht.flags, UINT(TVHT_ONITEMINDENT));
}

TEST_F(TreeViewTest, ClicksSelectOnLabelsAndToggleOnButtons)
{
    HTREEITEM hRoot = Insert("root");
    HTREEITEM hA = Insert("a", hRoot);
    TreeView_Expand(m_hTree, hRoot, TVE_EXPAND);
    TreeView_SelectItem(m_hTree, hRoot);
    LONG nIndent = LONG(TreeView_GetIndent(m_hTree));
    RECT rcRoot = LabelRect(hRoot);
    RECT rcA = LabelRect(hA);

    Click(rcA.right + 1, rcA.top); // right of the label: nothing
    Click(0, rcA.top);             // in the indent: nothing
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hRoot);
    EXPECT_NE(State(hRoot) & TVIS_EXPANDED, 0u);

    g_notes.clear();
    Click(rcRoot.left - nIndent, rcRoot.top); // the button collapses, the user is asked
    EXPECT_EQ(State(hRoot) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(NotesOf(TVN_ITEMEXPANDINGA).size(), 1u);
    EXPECT_EQ(NotesOf(TVN_ITEMEXPANDINGA)[0].action, UINT(TVE_COLLAPSE));
    Click(rcRoot.left - nIndent, rcRoot.top);
    EXPECT_NE(State(hRoot) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), hRoot) << "a button click selects nothing";
    EXPECT_EQ(GetFocus(), m_hTree) << "every click takes the focus";
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(TreeViewTest, KeysMoveTheSelectionAndExpand)
{
    // root{a{a1, a2}, b, c}, root expanded.
    struct Case
    {
        bool bAExpanded;
        const char* pszFrom;
        UINT vk; // a key, or 0 for ch
        char32_t ch;
        const char* pszTo;
        bool bAExpandedAfter;
    };
    const Case cases[] = {
        {false, "root", VK_DOWN, 0, "a", false},
        {false, "a", VK_DOWN, 0, "b", false},
        {true, "a", VK_DOWN, 0, "a1", true},
        {true, "b", VK_UP, 0, "a2", true}, // into the last shown descendant
        {false, "b", VK_UP, 0, "a", false},
        {false, "root", VK_UP, 0, "root", false},
        {false, "c", VK_DOWN, 0, "c", false},
        {false, "a", VK_RIGHT, 0, "a", true},
        {true, "a", VK_RIGHT, 0, "a1", true},
        {true, "a1", VK_LEFT, 0, "a", true},
        {true, "a", VK_LEFT, 0, "a", false},
        {false, "a", VK_LEFT, 0, "root", false},
        {true, "c", VK_HOME, 0, "root", true},
        {true, "root", VK_END, 0, "c", true},
        {false, "a", VK_ADD, 0, "a", true},
        {true, "a", VK_SUBTRACT, 0, "a", false},
        {false, "a", 0, U'+', "a", true},
        {true, "a", 0, U'-', "a", false},
        {true, "a2", VK_BACK, 0, "a", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("from ") + c.pszFrom + " key " + std::to_string(c.vk) + " char " +
                     std::to_string(unsigned(c.ch)));
        TreeView_DeleteAllItems(m_hTree);
        std::map<std::string, HTREEITEM> items;
        items["root"] = Insert("root");
        items["a"] = Insert("a", items["root"]);
        items["a1"] = Insert("a1", items["a"]);
        items["a2"] = Insert("a2", items["a"]);
        items["b"] = Insert("b", items["root"]);
        items["c"] = Insert("c", items["root"]);
        TreeView_Expand(m_hTree, items["root"], TVE_EXPAND);
        if (c.bAExpanded)
            TreeView_Expand(m_hTree, items["a"], TVE_EXPAND);
        TreeView_SelectItem(m_hTree, items[c.pszFrom]);
        g_notes.clear();

        if (c.vk != 0)
            Key(c.vk);
        else
            Char(c.ch);
        EXPECT_EQ(Text(TreeView_GetSelection(m_hTree)), c.pszTo);
        EXPECT_EQ((State(items["a"]) & TVIS_EXPANDED) != 0, c.bAExpandedAfter);
        for (const CNote& n : NotesOf(TVN_SELCHANGEDA))
            EXPECT_EQ(n.action, UINT(TVC_BYKEYBOARD));
    }
}

// The bar along the bottom comes while a row shown is wider than the tree (30 columns here,
// the labels of top-level items from column 2) and goes with it: it takes a row from the page.
TEST_F(TreeViewTest, TheSidewaysBarFollowsTheWidestRowShown)
{
    const std::string str27(27, 'w');
    const std::string str40(40, 'x');
    HTREEITEM hParent = Insert("parent");
    Insert("short");
    HTREEITEM hWide = Insert(str40.c_str(), hParent);
    HTREEITEM hTop = Insert(str27.c_str());
    auto rename = [&](HTREEITEM h, const std::string& str)
    {
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = h;
        tv.pszText = const_cast<char*>(str.c_str());
        TreeView_SetItem(m_hTree, &tv);
    };
    const struct
    {
        const char* pszWhat;
        std::function<void()> fnChange;
        bool bBar;
    } steps[] = {
        {"a wide row under a collapsed parent", [] {}, false},
        {"shown", [&] { TreeView_Expand(m_hTree, hParent, TVE_EXPAND); }, true},
        {"hidden again", [&] { TreeView_Expand(m_hTree, hParent, TVE_COLLAPSE); }, false},
        {"renamed short while shown",
         [&]
         {
             TreeView_Expand(m_hTree, hParent, TVE_EXPAND);
             rename(hWide, "narrow");
         },
         false},
        {"renamed wide", [&] { rename(hWide, str40); }, true},
        {"deleted", [&] { TreeView_DeleteItem(m_hTree, hWide); }, false},
        {"30 of 30 columns at an indent of 3", [&] { TreeView_SetIndent(m_hTree, 3); }, false},
        {"31 at an indent of 4", [&] { TreeView_SetIndent(m_hTree, 4); }, true},
        {"the wide row deleted among others",
         [&]
         {
             Insert("another", hParent);
             TreeView_DeleteItem(m_hTree, hTop);
         },
         false},
    };
    for (const auto& step : steps)
    {
        step.fnChange();
        EXPECT_EQ(TreeView_GetVisibleCount(m_hTree), step.bBar ? 9u : 10u) << step.pszWhat;
    }
}

TEST_F(TreeViewTest, TypingSelectsTheNextItemThatStartsWithTheTypedLetters)
{
    HTREEITEM hRoot = Insert("root");
    for (const char* psz : {"alpha", "Beta", "bravo",
                            "\xC3\x89"
                            "clair",
                            "charlie"})
        Insert(psz, hRoot);
    TreeView_Expand(m_hTree, hRoot, TVE_EXPAND);
    TreeView_SelectItem(m_hTree, hRoot);

    struct Step
    {
        std::u32string typed;
        UINT vkBefore; // a key pressed first, which ends the typed prefix
        const char* pszSelected;
    };
    const Step steps[] = {
        {U"b", 0, "Beta"},  // letter case does not count
        {U"r", 0, "bravo"}, // "br"
        {U"a", 0, "bravo"}, // "bra" still matches the selection itself
        {U"b", 0, "Beta"},  // "brab" matches nothing: "b" anew, after the selection
        {U"b", 0, "bravo"}, // "bb" matches nothing: the next "b"
        {U"\u00e9", 0,
         "\xC3\x89"
         "clair"},                  // folding beyond ASCII
        {U"c", VK_HOME, "charlie"}, // Home selects root, then "c" searches after it
        {U"x", 0, "charlie"},       // no match: the selection stays
        {U"a", 0, "alpha"},         // wraps past the end
    };
    for (const Step& s : steps)
    {
        if (s.vkBefore != 0)
            Key(s.vkBefore);
        for (char32_t ch : s.typed)
            Char(ch);
        EXPECT_EQ(Text(TreeView_GetSelection(m_hTree)), s.pszSelected)
            << "after typing U+" << std::hex << unsigned(s.typed[0]);
    }
}

TEST_F(TreeViewTest, TheSameLetterAgainMovesOnAndALetterMatchingNothingKeepsTheSelection)
{
    // Each case builds root{...} from its list: items are "text" under root, "  text" under the
    // item above, and "-" before a text collapses it (items start expanded).
    struct Case
    {
        const char* pszWhat;
        std::vector<const char*> items;
        const char* pszFrom; // null: no selection
        std::u32string typed;
        std::vector<const char*> selected; // the selection after each typed character
    };
    const Case cases[] = {
        {"the same letter steps on, though an item starts with it twice",
         {"bob", "bbc", "ben"},
         "root",
         U"bbbb",
         {"bob", "bbc", "ben", "bob"}},
        {"the doubled letter is not searched for", {"bbc", "bob"}, "root", U"bb", {"bbc", "bob"}},
        {"letter case does not make a letter new",
         {"Bert", "bill"},
         "root",
         U"bB",
         {"Bert", "bill"}},
        {"the only item with the letter stays selected",
         {"alpha", "beta"},
         "root",
         U"bbb",
         {"beta", "beta", "beta"}},
        {"the last letter of a longer prefix is no repeated letter",
         {"abb", "abc"},
         "root",
         U"abb",
         {"abb", "abb", "abb"}},
        {"into shown children, over hidden ones, wrapping",
         {"ab", "  ac", "  -ad", "    ae", "af"},
         "root",
         U"aaaaa",
         {"ab", "ac", "ad", "af", "ab"}},
        {"the root takes its turn", {"rx", "ry"}, "rx", U"rrr", {"ry", "root", "rx"}},
        {"a letter matching nothing keeps the selection",
         {"alpha", "beta", "bz"},
         "alpha",
         U"zbb",
         {"alpha", "beta", "bz"}},
        {"a letter that only a hidden item starts with matches nothing",
         {"-a", "  zed", "b"},
         "b",
         U"z",
         {"b"}},
        {"an item without text matches nothing", {"", "x"}, "x", U" ", {"x"}},
        {"a letter matching nothing selects nothing", {"alpha"}, nullptr, U"qa", {"", "alpha"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        TreeView_DeleteAllItems(m_hTree);
        std::map<std::string, HTREEITEM> items;
        items["root"] = Insert("root");
        std::vector<HTREEITEM> path = {items["root"]};
        std::vector<HTREEITEM> collapsed;
        for (const char* psz : c.items)
        {
            size_t nDepth = strspn(psz, " ") / 2;
            psz += 2 * nDepth;
            bool bCollapsed = *psz == '-';
            psz += bCollapsed ? 1 : 0;
            path.resize(nDepth + 1);
            HTREEITEM h = Insert(psz, path.back());
            items[psz] = h;
            path.push_back(h);
            if (bCollapsed)
                collapsed.push_back(h);
        }
        for (const auto& [strText, h] : items)
            TreeView_Expand(m_hTree, h, TVE_EXPAND);
        for (HTREEITEM h : collapsed)
            TreeView_Expand(m_hTree, h, TVE_COLLAPSE);
        TreeView_SelectItem(m_hTree, c.pszFrom != nullptr ? items[c.pszFrom] : nullptr);

        ASSERT_EQ(c.typed.size(), c.selected.size());
        for (size_t i = 0; i < c.typed.size(); ++i)
        {
            Char(c.typed[i]);
            HTREEITEM hSel = TreeView_GetSelection(m_hTree);
            EXPECT_EQ(hSel != nullptr ? Text(hSel) : "", c.selected[i]) << "character " << i;
        }
    }
}

TEST_F(TreeViewTest, TypeAheadFollowsRenamesDeletionsAndExpansionAmongManyItems)
{
    // Random changes to a tree of a few hundred items; after each, a typed letter must select
    // what a walk over the shown rows finds: the first item after the selection that starts
    // with it, wrapping, the selection itself last.
    uint32_t nSeed = 12345;
    auto next = [&nSeed](uint32_t n)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        return (nSeed >> 16) % n;
    };
    const char* const kLetters = "abcAZ";
    auto randomText = [&]
    { return std::string(1, kLetters[next(5)]) + std::to_string(next(1000)); };
    std::vector<HTREEITEM> all = {Insert("root")};
    for (int i = 0; i < 300; ++i)
        all.push_back(Insert(randomText().c_str(), all[next(uint32_t(all.size()))]));
    for (HTREEITEM h : all)
        TreeView_Expand(m_hTree, h, TVE_EXPAND);
    TreeView_SelectItem(m_hTree, all[0]);

    auto shown = [&]
    {
        std::vector<HTREEITEM> rows;
        for (HTREEITEM h = TreeView_GetRoot(m_hTree); h != nullptr;
             h = TreeView_GetNextVisible(m_hTree, h))
            rows.push_back(h);
        return rows;
    };
    for (int nRound = 0; nRound < 1500; ++nRound)
    {
        SCOPED_TRACE("round " + std::to_string(nRound));
        size_t i = 1 + next(uint32_t(all.size() - 1));
        switch (next(5))
        {
        case 0:
        {
            HTREEITEM hAfter = next(2) != 0 ? TVI_FIRST : TVI_LAST;
            HTREEITEM hParent = all[next(uint32_t(all.size()))];
            all.push_back(Insert(randomText().c_str(), hParent, hAfter));
            break;
        }
        case 1:
            if (all.size() > 50)
            {
                TreeView_DeleteItem(m_hTree, all[i]);
                // The deleted item's descendants went with it.
                std::vector<HTREEITEM> kept;
                for (HTREEITEM h : all)
                    if (Text(h) != "<refused>")
                        kept.push_back(h);
                all = kept;
            }
            break;
        case 2:
            TreeView_Expand(m_hTree, all[i], TVE_TOGGLE);
            break;
        case 3:
        {
            std::string strText = randomText();
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = all[i];
            tv.pszText = strText.data();
            TreeView_SetItem(m_hTree, &tv);
            break;
        }
        default:
        {
            std::vector<HTREEITEM> rows = shown();
            TreeView_SelectItem(m_hTree, rows[next(uint32_t(rows.size()))]);
            break;
        }
        }

        Char(U'\x01'); // a control character ends the typed prefix
        const char chTyped = "abcz"[next(4)];
        std::vector<HTREEITEM> rows = shown();
        HTREEITEM hSel = TreeView_GetSelection(m_hTree);
        size_t nSel = size_t(std::find(rows.begin(), rows.end(), hSel) - rows.begin());
        ASSERT_LT(nSel, rows.size());
        HTREEITEM hExpected = hSel;
        for (size_t k = 1; k <= rows.size(); ++k)
        {
            HTREEITEM h = rows[(nSel + k) % rows.size()];
            if (std::tolower(static_cast<unsigned char>(Text(h)[0])) == chTyped)
            {
                hExpected = h;
                break;
            }
        }
        Char(char32_t(chTyped));
        ASSERT_EQ(Text(TreeView_GetSelection(m_hTree)), Text(hExpected)) << "typed " << chTyped;
        ASSERT_EQ(TreeView_GetSelection(m_hTree), hExpected);
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling with many items

class TreeViewScrollTest : public TreeViewTest
{
protected:
    static constexpr int kItems = 10000;
    static constexpr int kRows = 10; // the tree's height: 10 rows, no frame

    void FillMany()
    {
        m_hRoot = Insert("root");
        for (int i = 0; i < kItems; ++i)
            m_arrItems.push_back(Insert(("item " + std::to_string(i)).c_str(), m_hRoot));
        TreeView_Expand(m_hTree, m_hRoot, TVE_EXPAND);
    }

    // The row of the item in the view (0 at the top).
    LONG ViewRow(HTREEITEM h)
    {
        RECT rc = {};
        EXPECT_TRUE(TreeView_GetItemRect(m_hTree, h, &rc, FALSE));
        return rc.top;
    }

    HTREEITEM m_hRoot = nullptr;
    std::vector<HTREEITEM> m_arrItems;
};

TEST_F(TreeViewScrollTest, PageKeysHomeAndEndKeepTheSelectionInView)
{
    FillMany();
    ASSERT_EQ(TreeView_GetVisibleCount(m_hTree), UINT(kRows));
    TreeView_SelectItem(m_hTree, m_hRoot);

    struct Step
    {
        UINT vk;
        HTREEITEM hSelected;
        HTREEITEM hFirstVisible;
    };
    // Rows: root is row 0, item i is row i + 1.
    const Step steps[] = {
        {VK_NEXT, m_arrItems[8], m_hRoot},        // to the bottom of the view
        {VK_NEXT, m_arrItems[17], m_arrItems[8]}, // then a page on
        {VK_PRIOR, m_arrItems[8], m_arrItems[8]}, // to the top of the view
        {VK_PRIOR, m_hRoot, m_hRoot},             // then a page back
        {VK_END, m_arrItems[kItems - 1], m_arrItems[kItems - kRows]},
        {VK_UP, m_arrItems[kItems - 2], m_arrItems[kItems - kRows]},
        {VK_NEXT, m_arrItems[kItems - 1], m_arrItems[kItems - kRows]},
        {VK_HOME, m_hRoot, m_hRoot},
        {VK_UP, m_hRoot, m_hRoot},
    };
    for (const Step& s : steps)
    {
        Key(s.vk);
        HTREEITEM hSel = TreeView_GetSelection(m_hTree);
        EXPECT_EQ(Text(hSel), Text(s.hSelected)) << "key " << s.vk;
        EXPECT_EQ(Text(TreeView_GetFirstVisible(m_hTree)), Text(s.hFirstVisible)) << "key " << s.vk;
        LONG nRow = ViewRow(hSel);
        EXPECT_GE(nRow, 0);
        EXPECT_LT(nRow, kRows);
    }

    // Scrolling into view from far away, and the view walking item by item from its top.
    ASSERT_TRUE(TreeView_SelectItem(m_hTree, m_arrItems[5000]));
    LONG nRow = ViewRow(m_arrItems[5000]);
    EXPECT_EQ(nRow, kRows - 1);
    HTREEITEM h = TreeView_GetFirstVisible(m_hTree);
    for (LONG i = 0; i < nRow; ++i)
        h = TreeView_GetNextVisible(m_hTree, h);
    EXPECT_EQ(h, m_arrItems[5000]);
}

TEST_F(TreeViewScrollTest, TheScrollBarAndTheWheelScrollWithoutSelecting)
{
    FillMany();
    TreeView_SelectItem(m_hTree, m_hRoot);
    // The bar is the last column; the thumb starts at the top, so a click below it pages.
    Click(29, kRows - 1);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), m_arrItems[kRows - 1]);
    Click(29, kRows - 1);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), m_arrItems[2 * kRows - 1]);
    SendMessageA(m_hTree, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), m_arrItems[2 * kRows - 4]) << "three rows up";
    EXPECT_EQ(TreeView_GetSelection(m_hTree), m_hRoot);
    // A key brings the selection back into view.
    Key(VK_DOWN);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), m_arrItems[0]);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), m_arrItems[0]);
}

TEST_F(TreeViewScrollTest, TheViewStaysOnItsItemsWhenRowsChangeAboveIt)
{
    FillMany();
    TreeView_SelectItem(m_hTree, m_arrItems[500]);
    HTREEITEM hTop = TreeView_GetFirstVisible(m_hTree);
    Insert("new first", m_hRoot, TVI_FIRST);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), hTop);
    TreeView_DeleteItem(m_hTree, m_arrItems[10]);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), hTop);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), m_arrItems[500]);
    // Collapsing the parent of the view brings the view back to the top.
    TreeView_Expand(m_hTree, m_hRoot, TVE_COLLAPSE);
    EXPECT_EQ(TreeView_GetFirstVisible(m_hTree), m_hRoot);
    EXPECT_EQ(TreeView_GetSelection(m_hTree), m_hRoot);
}

// Rows found through the control's index agree with a plain walk, after a mix of insertions
// at every kind of place, deletions, expansions and collapses.
TEST_F(TreeViewScrollTest, RowsStayConsistentThroughMixedChanges)
{
    std::vector<HTREEITEM> items;
    uint32_t nSeed = 12345;
    auto next = [&](uint32_t n)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        return (nSeed >> 8) % n;
    };
    for (int i = 0; i < 1500; ++i)
    {
        uint32_t op = next(10);
        if (items.empty() || op < 5)
        {
            HTREEITEM hParent =
                items.empty() || next(3) == 0 ? TVI_ROOT : items[next(items.size())];
            HTREEITEM hAfter = next(2) == 0 ? TVI_LAST : TVI_FIRST;
            HTREEITEM hFirstChild = hParent == TVI_ROOT ? TreeView_GetRoot(m_hTree)
                                                        : TreeView_GetChild(m_hTree, hParent);
            if (next(3) == 0 && hFirstChild != nullptr)
                hAfter = hFirstChild;
            HTREEITEM h = Insert(("n" + std::to_string(i)).c_str(), hParent, hAfter);
            ASSERT_NE(h, nullptr);
            items.push_back(h);
        }
        else if (op < 7)
        {
            TreeView_Expand(m_hTree, items[next(items.size())], TVE_TOGGLE);
        }
        else if (op < 8)
        {
            TreeView_SelectItem(m_hTree, items[next(items.size())]);
        }
        else
        {
            size_t n = next(items.size());
            TreeView_DeleteItem(m_hTree, items[n]);
            // Drop every handle the deletion took.
            std::vector<HTREEITEM> kept;
            for (HTREEITEM h : items)
            {
                if (Text(h) != "<refused>")
                    kept.push_back(h);
            }
            items = kept;
        }
    }
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(TreeView_GetCount(m_hTree), UINT(items.size()));

    // A plain walk over the shown items: each one row below the one before, the first shown
    // at the top of the view.
    HTREEITEM hFirstShown = TreeView_GetFirstVisible(m_hTree);
    LONG nFirstRow = 0;
    LONG nIndex = 0;
    HTREEITEM hLast = nullptr;
    bool bSawFirstShown = false;
    for (HTREEITEM h = TreeView_GetRoot(m_hTree); h != nullptr;
         h = TreeView_GetNextVisible(m_hTree, h), ++nIndex)
    {
        hLast = h;
        RECT rc = {};
        ASSERT_TRUE(TreeView_GetItemRect(m_hTree, h, &rc, FALSE));
        if (nIndex == 0)
            nFirstRow = rc.top;
        ASSERT_EQ(rc.top - nFirstRow, nIndex) << Text(h);
        if (h == hFirstShown)
        {
            EXPECT_EQ(rc.top, 0);
            bSawFirstShown = true;
        }
    }
    EXPECT_TRUE(bSawFirstShown);
    EXPECT_EQ(TreeView_GetLastVisible(m_hTree), hLast);
    // The selection, if any, is among the shown items.
    if (HTREEITEM hSel = TreeView_GetSelection(m_hTree))
    {
        RECT rc = {};
        EXPECT_TRUE(TreeView_GetItemRect(m_hTree, hSel, &rc, FALSE));
    }
}

// Every kind of change, with the control's self-check after each one and, in the second round,
// after every 25, so that changes also pile up before the rows are next counted.
TEST_F(TreeViewTest, EveryChangeKeepsItemsAndRowsInStep)
{
    for (int nCheckEvery : {1, 25})
    {
        SCOPED_TRACE("checked every " + std::to_string(nCheckEvery));
        HWND hTree = MakeTree(kModuleStyles, 24, 8, 200 + nCheckEvery);
        ASSERT_NE(hTree, nullptr);
        std::vector<HTREEITEM> items;
        uint32_t nSeed = 777u + uint32_t(nCheckEvery);
        auto next = [&](uint32_t n)
        {
            nSeed = nSeed * 1103515245u + 12345u;
            return (nSeed >> 8) % n;
        };
        auto any = [&] { return items[next(uint32_t(items.size()))]; };
        auto name = [&]
        {
            // Letters, digits and a character outside both; short and long labels.
            static const char* const kFirst[] = {"a", "B", "m", "7", "~", "z"};
            return std::string(kFirst[next(6)]) + std::string(next(30), 'x');
        };
        auto setText = [&](HTREEITEM h, const std::string& text)
        {
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = h;
            tv.pszText = const_cast<char*>(text.c_str());
            TreeView_SetItem(hTree, &tv);
        };
        auto setExpanded = [&](HTREEITEM h, bool bExpanded)
        {
            TVITEMA tv = {};
            tv.mask = TVIF_STATE;
            tv.hItem = h;
            tv.stateMask = TVIS_EXPANDED;
            tv.state = bExpanded ? TVIS_EXPANDED : 0;
            TreeView_SetItem(hTree, &tv);
        };
        for (int i = 0; i < 800; ++i)
        {
            const uint32_t op = items.empty() ? 0 : next(20);
            std::string strOp;
            if (op < 8)
            {
                HTREEITEM hParent = items.empty() || next(4) == 0 ? TVI_ROOT : any();
                const HTREEITEM kAfter[] = {TVI_LAST, TVI_FIRST, TVI_SORT};
                HTREEITEM hAfter = kAfter[next(3)];
                HTREEITEM hFirst = TreeView_GetNextItem(hTree, hParent, TVGN_CHILD);
                if (next(4) == 0 && hFirst != nullptr)
                    hAfter = hFirst;
                const std::string text = name();
                TVINSERTSTRUCTA tvis = {};
                tvis.hParent = hParent;
                tvis.hInsertAfter = hAfter;
                tvis.item.mask = TVIF_TEXT;
                tvis.item.pszText = const_cast<char*>(text.c_str());
                HTREEITEM h = TreeView_InsertItem(hTree, &tvis);
                ASSERT_NE(h, nullptr);
                items.push_back(h);
                strOp = "insert";
            }
            else if (op < 10)
            {
                TreeView_DeleteItem(hTree, any());
                strOp = "delete";
            }
            else if (op < 12)
            {
                const UINT kCodes[] = {TVE_TOGGLE, TVE_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET};
                TreeView_Expand(hTree, any(), kCodes[next(3)]);
                strOp = "expand";
            }
            else if (op < 14)
            {
                setText(any(), name());
                strOp = "rename";
            }
            else if (op < 15)
            {
                setExpanded(any(), next(2) == 0);
                strOp = "set the expanded state";
            }
            else if (op < 17)
            {
                TreeView_SelectItem(hTree, any());
                strOp = "select";
            }
            else if (op < 19)
            {
                const UINT kKeys[] = {VK_NEXT, VK_END, VK_PRIOR, VK_DOWN, VK_LEFT, VK_MULTIPLY};
                const UINT vk = kKeys[next(6)];
                SendMessageA(hTree, WM_KEYDOWN, vk, 0);
                SendMessageA(hTree, WM_CHAR, WPARAM("abm7~"[next(5)]), 0);
                strOp = "keys";
            }
            else if (next(8) == 0)
            {
                TreeView_DeleteItem(hTree, TVI_ROOT);
                strOp = "delete all";
            }
            else
            {
                TreeView_SetIndent(hTree, 2 + next(3));
                strOp = "indent";
            }
            // Drop every handle a deletion took.
            std::vector<HTREEITEM> kept;
            for (HTREEITEM h : items)
            {
                TVITEMA tv = {};
                tv.hItem = h;
                if (TreeView_GetItem(hTree, &tv))
                    kept.push_back(h);
            }
            items = kept;
            ASSERT_EQ(TreeView_GetCount(hTree), UINT(items.size())) << "after " << strOp;
            if ((i + 1) % nCheckEvery == 0)
            {
                ASSERT_EQ(Fault(hTree), "") << "step " << i << ", after " << strOp;
            }
        }
        EXPECT_EQ(Fault(hTree), "");
        DestroyWindow(hTree);
    }
}

// ---------------------------------------------------------------------------------------------
// On the screen, in a dialog, with the user's keys and clicks

constexpr WORD kTree = 100;

const DLGITEMTEMPLATEA kTreeItems[] = {
    {WC_TREEVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 4, 4, 88, 64, kTree},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 4, 40, 14, IDOK},
};
const DLGTEMPLATEA kTreeTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    0,
                                    0,
                                    0,
                                    160,
                                    96,
                                    "Tree",
                                    UINT(std::size(kTreeItems)),
                                    kTreeItems};

HWND g_hDlg = nullptr;
std::function<void(HWND)> g_fnFill;

INT_PTR CALLBACK TreeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
    {
        g_hDlg = hDlg;
        HWND hTree = GetDlgItem(hDlg, kTree);
        // As the module does: the tree styles come after creation.
        SetWindowLongA(hTree, GWL_STYLE, GetWindowLongA(hTree, GWL_STYLE) | LONG(kModuleStyles));
        g_fnFill(hTree);
        return TRUE;
    }
    case WM_NOTIFY:
        HandleNotify(lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

HTREEITEM InsertInto(HWND hTree, const char* pszText, HTREEITEM hParent, UINT nState = 0)
{
    TVINSERTSTRUCTA tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_STATE;
    tvis.item.pszText = const_cast<char*>(pszText);
    tvis.item.state = nState;
    tvis.item.stateMask = nState;
    return TreeView_InsertItem(hTree, &tvis);
}

HWND DlgTree()
{
    return GetDlgItem(g_hDlg, kTree);
}

// A cell of the tree's client area.
const win32::Cell& TreeCell(const win32::Screen& screen, int x, int y)
{
    POINT org = {0, 0};
    ClientToScreen(DlgTree(), &org);
    return screen.At(org.x + x, org.y + y);
}

// The tree's client area as text, one string a row, trailing spaces removed.
std::vector<std::u32string> TreeRows(const win32::Screen& screen)
{
    RECT rc = {};
    GetClientRect(DlgTree(), &rc);
    std::vector<std::u32string> rows;
    for (LONG y = 0; y < rc.bottom; ++y)
    {
        std::u32string row;
        for (LONG x = 0; x < rc.right; ++x)
            row += TreeCell(screen, x, y).ch;
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

bool AllCells(const win32::Screen& screen, int x, int y, int n, uint8_t attr, bool bSet)
{
    for (int i = 0; i < n; ++i)
    {
        if (((TreeCell(screen, x + i, y).attrs & attr) != 0) != bSet)
            return false;
    }
    return true;
}

POINT OnScreen(HTREEITEM hItem, int dx = 0)
{
    RECT rc = {};
    TreeView_GetItemRect(DlgTree(), hItem, &rc, TRUE);
    POINT pt = {rc.left + dx, rc.top};
    ClientToScreen(DlgTree(), &pt);
    return pt;
}

TEST(TreeViewInDialogTest, DrawsLinesButtonsBoldAndTheSelectionAsTheUserActs)
{
    g_notes.clear();
    g_fnOnNotify = nullptr;
    g_lSelChangingAnswer = 0;
    HTREEITEM hRoot = nullptr;
    HTREEITEM hAlpha = nullptr;
    HTREEITEM hBeta = nullptr;
    g_fnFill = [&](HWND hTree)
    {
        hRoot = InsertInto(hTree, "FTP Address", TVI_ROOT);
        hAlpha = InsertInto(hTree, "alpha", hRoot);
        hBeta = InsertInto(hTree, "beta", hRoot, TVIS_BOLD);
        TreeView_Expand(hTree, hRoot, TVE_EXPAND);
        TreeView_SelectItem(hTree, hAlpha);
    };

    CScript script(60, 20);
    script
        ->Then(
            [&](const win32::Screen& screen)
            {
                std::vector<std::u32string> rows = TreeRows(screen);
                ASSERT_GE(rows.size(), 4u) << ScreenText(screen);
                EXPECT_TRUE(rows[0] == U"- FTP Address") << ScreenText(screen);
                EXPECT_TRUE(rows[1] == U"  \u251C\u2500alpha") << ScreenText(screen);
                EXPECT_TRUE(rows[2] == U"  \u2514\u2500beta") << ScreenText(screen);
                EXPECT_TRUE(rows[3].empty()) << ScreenText(screen);
                // The tree has the focus: the selection shows reversed; bold shows bold.
                EXPECT_EQ(GetFocus(), DlgTree());
                EXPECT_TRUE(AllCells(screen, 4, 1, 5, win32::CELL_REVERSE, true));
                EXPECT_TRUE(AllCells(screen, 4, 2, 4, win32::CELL_BOLD, true));
                EXPECT_TRUE(AllCells(screen, 4, 2, 4, win32::CELL_REVERSE, false));
                EXPECT_TRUE(AllCells(screen, 2, 0, 11, win32::CELL_BOLD, false));
            })
        .Tab()
        .Then(
            [&](const win32::Screen& screen)
            {
                // Without TVS_SHOWSELALWAYS the selection shows only with the focus.
                EXPECT_TRUE(AllCells(screen, 4, 1, 5, win32::CELL_REVERSE, false));
                EXPECT_TRUE(AllCells(screen, 4, 2, 4, win32::CELL_BOLD, true));
                g_notes.clear();
            });
    // A click on beta's label: the focus comes back and beta gets selected by the mouse.
    POINT ptBeta = {};
    POINT ptButton = {};
    script->Then(
        [&](const win32::Screen&)
        {
            ptBeta = OnScreen(hBeta, 1);
            ptButton = OnScreen(hRoot, -2);
        });
    // The click positions are known only once the dialog exists: queue the events from a check.
    script->Then(
        [&](const win32::Screen&)
        {
            script->Click(ptBeta.x, ptBeta.y)
                .Then(
                    [&](const win32::Screen& screen)
                    {
                        EXPECT_EQ(GetFocus(), DlgTree());
                        EXPECT_EQ(TreeView_GetSelection(DlgTree()), hBeta);
                        auto changed = NotesOf(TVN_SELCHANGEDA);
                        ASSERT_EQ(changed.size(), 1u);
                        EXPECT_EQ(changed[0].action, UINT(TVC_BYMOUSE));
                        EXPECT_EQ(changed[0].hOld, hAlpha);
                        EXPECT_TRUE(AllCells(screen, 4, 2, 4, win32::CELL_REVERSE, true));
                    })
                .Click(ptButton.x, ptButton.y)
                .Then(
                    [&](const win32::Screen& screen)
                    {
                        // Collapsed: the children are gone from the screen and the selection
                        // moved up to the root.
                        std::vector<std::u32string> rows = TreeRows(screen);
                        EXPECT_TRUE(rows[0] == U"+ FTP Address") << ScreenText(screen);
                        EXPECT_TRUE(rows[1].empty()) << ScreenText(screen);
                        EXPECT_EQ(TreeView_GetSelection(DlgTree()), hRoot);
                    })
                .Escape();
        });
    INT_PTR nResult = DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(script->Pending(), 0u);
}

TEST(TreeViewInDialogTest, PaintsOnlyTheRowsInViewAndAScrollBarThatFollows)
{
    g_notes.clear();
    g_fnOnNotify = nullptr;
    g_lSelChangingAnswer = 0;
    constexpr int kItems = 10000;
    g_fnFill = [&](HWND hTree)
    {
        HTREEITEM hRoot = InsertInto(hTree, "root", TVI_ROOT);
        for (int i = 0; i < kItems; ++i)
            InsertInto(hTree, ("item " + std::to_string(i)).c_str(), hRoot);
        TreeView_Expand(hTree, hRoot, TVE_EXPAND);
        TreeView_SelectItem(hTree, hRoot);
    };
    auto barColumn = [](const win32::Screen& screen)
    {
        RECT rc = {};
        GetClientRect(DlgTree(), &rc);
        std::u32string bar;
        for (LONG y = 0; y < rc.bottom; ++y)
            bar += TreeCell(screen, rc.right - 1, y).ch;
        return bar;
    };

    CScript script(60, 20);
    script
        ->Then(
            [&](const win32::Screen& screen)
            {
                std::vector<std::u32string> rows = TreeRows(screen);
                std::u32string bar = barColumn(screen);
                ASSERT_GE(bar.size(), 3u);
                EXPECT_EQ(bar.front(), U'\u2588') << ScreenText(screen); // thumb at the top
                EXPECT_EQ(bar.back(), U'\u2591') << ScreenText(screen);
                EXPECT_EQ(rows[1].substr(0, 10), U"  \u251C\u2500item 0") << ScreenText(screen);
            })
        .Key(VK_END)
        .Then(
            [&](const win32::Screen& screen)
            {
                std::vector<std::u32string> rows = TreeRows(screen);
                std::u32string bar = barColumn(screen);
                EXPECT_EQ(bar.front(), U'\u2591') << ScreenText(screen);
                EXPECT_EQ(bar.back(), U'\u2588') << ScreenText(screen); // thumb at the bottom
                EXPECT_EQ(rows.back().substr(0, 13), U"  \u2514\u2500item 9999")
                    << ScreenText(screen);
                EXPECT_EQ(rows[rows.size() - 2].substr(0, 13), U"  \u251C\u2500item 9998")
                    << ScreenText(screen);
                // The selected last row shows reversed.
                EXPECT_TRUE(
                    AllCells(screen, 4, int(rows.size()) - 1, 9, win32::CELL_REVERSE, true));
            })
        .Escape();
    DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
    EXPECT_EQ(script->Pending(), 0u);
}

// Type-ahead by the input's own time, which the script's clock sets: letters less than a
// second apart make one prefix, a pause starts a new one.
TEST(TreeViewInDialogTest, TypedLettersMakeOnePrefixUntilAPauseOfASecond)
{
    g_notes.clear();
    g_fnOnNotify = nullptr;
    g_lSelChangingAnswer = 0;
    g_fnFill = [&](HWND hTree)
    {
        HTREEITEM hRoot = InsertInto(hTree, "FTP Address", TVI_ROOT);
        for (const char* psz : {"india", "mango", "Mirror-backup", "mirror-main", "romeo"})
            InsertInto(hTree, psz, hRoot);
        TreeView_Expand(hTree, hRoot, TVE_EXPAND);
        TreeView_SelectItem(hTree, hRoot);
    };
    struct Typed
    {
        DWORD nWaitMs; // before the letter
        char32_t ch;
        const char* pszSelected;
    };
    const struct
    {
        const char* pszWhat;
        std::vector<Typed> typed;
    } cases[] = {
        {"a burst", {{0, U'm', "mango"}, {0, U'i', "Mirror-backup"}, {0, U'r', "Mirror-backup"}}},
        {"letter case does not count", {{0, U'M', "mango"}, {10, U'I', "Mirror-backup"}}},
        {"just under a second apart", {{0, U'm', "mango"}, {999, U'i', "Mirror-backup"}}},
        {"a second apart: each letter anew", {{0, U'm', "mango"}, {1000, U'i', "india"}}},
        {"a pause between bursts",
         {{0, U'm', "mango"}, {300, U'i', "Mirror-backup"}, {5000, U'r', "romeo"}}},
        {"the same letter again moves on",
         {{0, U'm', "mango"}, {100, U'm', "Mirror-backup"}, {100, U'm', "mirror-main"}}},
        {"the same letter after a pause moves on too",
         {{0, U'm', "mango"}, {2000, U'm', "Mirror-backup"}}},
        {"the prefix of the selection keeps it",
         {{0, U'm', "mango"},
          {0, U'm', "Mirror-backup"},
          {0, U'i', "Mirror-backup"},
          {0, U'r', "Mirror-backup"},
          {0, U'r', "Mirror-backup"},
          {0, U'o', "Mirror-backup"},
          {0, U'r', "Mirror-backup"},
          {0, U'-', "Mirror-backup"},
          {0, U'm', "mirror-main"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CScript script(60, 20);
        for (const Typed& t : c.typed)
        {
            script->Wait(t.nWaitMs).Char(t.ch).Then(
                [&t](const win32::Screen&)
                {
                    HTREEITEM hSel = TreeView_GetSelection(DlgTree());
                    char sz[64] = {};
                    TVITEMA tv = {};
                    tv.mask = TVIF_TEXT;
                    tv.hItem = hSel;
                    tv.pszText = sz;
                    tv.cchTextMax = sizeof(sz);
                    TreeView_GetItem(DlgTree(), &tv);
                    EXPECT_STREQ(sz, t.pszSelected) << "after U+" << std::hex << unsigned(t.ch);
                });
        }
        script->Escape();
        DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
        EXPECT_EQ(script->Pending(), 0u);
    }
}

// An item wider than the tree: a scroll bar along the bottom, which pages sideways when
// clicked beside its thumb; Ctrl+Left and Ctrl+Right step a column; selecting an item whose
// label lies outside the columns shown brings it back. TVS_NOHSCROLL keeps all of it away.
TEST(TreeViewInDialogTest, AnItemWiderThanTheTreeScrollsSideways)
{
    g_notes.clear();
    g_fnOnNotify = nullptr;
    g_lSelChangingAnswer = 0;
    const std::string strLong = "Work/Clients & Co/mirror-of-the-main-site";
    DWORD dwExtraStyle = 0;
    g_fnFill = [&](HWND hTree)
    {
        SetWindowLongA(hTree, GWL_STYLE, GetWindowLongA(hTree, GWL_STYLE) | LONG(dwExtraStyle));
        HTREEITEM hRoot = InsertInto(hTree, "FTP Address", TVI_ROOT);
        InsertInto(hTree, "short", hRoot);
        InsertInto(hTree, strLong.c_str(), hRoot);
        TreeView_Expand(hTree, hRoot, TVE_EXPAND);
        TreeView_SelectItem(hTree, hRoot);
    };
    // The client area is 20 columns by 6 rows; the long item's row is the third.
    auto longRow = [](const win32::Screen& screen) { return TreeRows(screen)[2]; };
    auto bar = [](const win32::Screen& screen) { return TreeRows(screen).back(); };
    auto first = [](const win32::Screen& screen) { return TreeRows(screen)[0]; };

    CScript script(60, 20);
    script->Then(
        [&](const win32::Screen& screen)
        {
            POINT org = {0, 0};
            ClientToScreen(DlgTree(), &org);
            const std::vector<std::u32string> rows = TreeRows(screen);
            ASSERT_EQ(rows.size(), 6u) << ScreenText(screen);
            EXPECT_EQ(rows[0], U"- FTP Address") << ScreenText(screen);
            EXPECT_EQ(longRow(screen), U"  \u2514\u2500Work/Clients & C") << ScreenText(screen);
            // 20 of 45 columns: the thumb covers 8 cells at the start.
            EXPECT_EQ(bar(screen), std::u32string(8, U'\u2588') + std::u32string(12, U'\u2591'))
                << ScreenText(screen);
            // No vertical bar: the three rows fit.
            EXPECT_EQ(rows[3], U"") << ScreenText(screen);

            script->Click(org.x + 19, org.y + 5)
                .Then(
                    [&](const win32::Screen& s)
                    {
                        EXPECT_EQ(longRow(s), U"o/mirror-of-the-main") << ScreenText(s);
                        EXPECT_EQ(first(s), U"") << ScreenText(s);
                    })
                .Click(org.x + 19, org.y + 5)
                .Then(
                    [&](const win32::Screen& s)
                    {
                        // As far as the widest row goes, no further.
                        EXPECT_EQ(longRow(s), U"ror-of-the-main-site") << ScreenText(s);
                        EXPECT_EQ(bar(s),
                                  std::u32string(12, U'\u2591') + std::u32string(8, U'\u2588'))
                            << ScreenText(s);
                    })
                .Key(VK_LEFT, false, true)
                .Then([&](const win32::Screen& s)
                      { EXPECT_EQ(longRow(s), U"rror-of-the-main-sit") << ScreenText(s); })
                .Key(VK_HOME) // the root, whose label starts left of the columns shown
                .Then([&](const win32::Screen& s)
                      { EXPECT_EQ(first(s), U"- FTP Address") << ScreenText(s); })
                .Click(org.x + 5, org.y + 5) // on the thumb: nothing
                .Then([&](const win32::Screen& s)
                      { EXPECT_EQ(first(s), U"- FTP Address") << ScreenText(s); })
                .Key(VK_RIGHT, false, true)
                .Then([&](const win32::Screen& s)
                      { EXPECT_EQ(first(s), U" FTP Address") << ScreenText(s); })
                .Escape();
        });
    DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
    EXPECT_EQ(script->Pending(), 0u);

    dwExtraStyle = TVS_NOHSCROLL;
    CScript scriptNoBar(60, 20);
    scriptNoBar
        ->Then(
            [&](const win32::Screen& screen)
            {
                EXPECT_EQ(longRow(screen), U"  \u2514\u2500Work/Clients & C") << ScreenText(screen);
                EXPECT_EQ(bar(screen), U"") << ScreenText(screen);
            })
        .Key(VK_RIGHT, false, true)
        .Then([&](const win32::Screen& screen)
              { EXPECT_EQ(first(screen), U"- FTP Address") << ScreenText(screen); })
        .Escape();
    DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
    EXPECT_EQ(scriptNoBar->Pending(), 0u);
}

// The wheel over the tree scrolls it three rows a notch, whatever has the focus; over the
// dialog beside it, nothing scrolls.
TEST(TreeViewInDialogTest, TheWheelScrollsTheTreeUnderThePointer)
{
    g_notes.clear();
    g_fnOnNotify = nullptr;
    g_lSelChangingAnswer = 0;
    g_fnFill = [&](HWND hTree)
    {
        HTREEITEM hRoot = InsertInto(hTree, "root", TVI_ROOT);
        for (int i = 0; i < 40; ++i)
            InsertInto(hTree, ("item " + std::to_string(i)).c_str(), hRoot);
        TreeView_Expand(hTree, hRoot, TVE_EXPAND);
        TreeView_SelectItem(hTree, hRoot);
    };
    auto firstShown = []
    {
        char sz[64] = {};
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = TreeView_GetFirstVisible(DlgTree());
        tv.pszText = sz;
        tv.cchTextMax = sizeof(sz);
        TreeView_GetItem(DlgTree(), &tv);
        return std::string(sz);
    };
    CScript script(60, 20);
    script->Then(
        [&](const win32::Screen&)
        {
            POINT pt = {3, 3};
            ClientToScreen(DlgTree(), &pt);
            RECT rc = {};
            GetWindowRect(g_hDlg, &rc);
            const POINT ptBeside = {rc.right - 3, rc.bottom - 3};
            ::SetFocus(GetDlgItem(g_hDlg, IDOK));
            script->Wheel(pt.x, pt.y, -1)
                .Then([&](const win32::Screen&) { EXPECT_EQ(firstShown(), "item 2"); })
                .Wheel(pt.x, pt.y, -2)
                .Then([&](const win32::Screen&) { EXPECT_EQ(firstShown(), "item 8"); })
                .Wheel(pt.x, pt.y, 1)
                .Then(
                    [&](const win32::Screen&)
                    {
                        EXPECT_EQ(firstShown(), "item 5");
                        EXPECT_EQ(::GetFocus(), GetDlgItem(g_hDlg, IDOK));
                    })
                .Wheel(ptBeside.x, ptBeside.y, -1)
                .Then([&](const win32::Screen&) { EXPECT_EQ(firstShown(), "item 5"); })
                .Escape();
        });
    DialogBoxIndirectParamA(nullptr, &kTreeTemplate, nullptr, TreeDlgProc, 0);
    EXPECT_EQ(script->Pending(), 0u);
}

} // namespace
