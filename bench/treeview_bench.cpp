// The tree view with few and with many items: a key press, a typed letter and an insertion at
// the end should cost about the same with 10,000 items as with 100.

#include "commctrl.h"
#include "windows.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

struct CTreeFixture
{
    explicit CTreeFixture(int nItems)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "TreeViewBenchParent";
        RegisterClassA(&wc);
        m_hParent = CreateWindowExA(0, "TreeViewBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 60,
                                    30, nullptr, nullptr, nullptr, nullptr);
        m_hTree = CreateWindowExA(
            0, WC_TREEVIEWA, "",
            WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 30, 20,
            m_hParent, reinterpret_cast<HMENU>(intptr_t(1)), nullptr, nullptr);
        m_hRoot = Insert("root", TVI_ROOT);
        for (int i = 0; i < nItems; ++i)
            Insert(("item " + std::to_string(i)).c_str(), m_hRoot);
        TreeView_Expand(m_hTree, m_hRoot, TVE_EXPAND);
        TreeView_SelectItem(m_hTree, m_hRoot);
    }

    ~CTreeFixture() { DestroyWindow(m_hParent); }

    HTREEITEM Insert(const char* pszText, HTREEITEM hParent)
    {
        TVINSERTSTRUCTA tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT;
        tvis.item.pszText = const_cast<char*>(pszText);
        return TreeView_InsertItem(m_hTree, &tvis);
    }

    void Key(UINT vk) { SendMessageA(m_hTree, WM_KEYDOWN, vk, 0); }
    void Char(char ch) { SendMessageA(m_hTree, WM_CHAR, WPARAM(ch), 0); }

    HWND m_hParent = nullptr;
    HWND m_hTree = nullptr;
    HTREEITEM m_hRoot = nullptr;
};

void BM_DownUp(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    TreeView_SelectItem(tree.m_hTree, TreeView_GetChild(tree.m_hTree, tree.m_hRoot));
    for (auto _ : state)
    {
        tree.Key(VK_DOWN);
        tree.Key(VK_UP);
    }
}
BENCHMARK(BM_DownUp)->Arg(100)->Arg(10000);

void BM_EndHome(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    for (auto _ : state)
    {
        tree.Key(VK_END);
        tree.Key(VK_HOME);
    }
}
BENCHMARK(BM_EndHome)->Arg(100)->Arg(10000);

void BM_PageDownUp(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    for (auto _ : state)
    {
        tree.Key(VK_NEXT);
        tree.Key(VK_PRIOR);
    }
}
BENCHMARK(BM_PageDownUp)->Arg(100)->Arg(10000);

void BM_InsertLastAndDelete(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    for (auto _ : state)
    {
        HTREEITEM h = tree.Insert("new", tree.m_hRoot);
        TreeView_DeleteItem(tree.m_hTree, h);
    }
}
BENCHMARK(BM_InsertLastAndDelete)->Arg(100)->Arg(10000);

// Every item starts with "i": each press moves to the next one, wrapping at the end.
void BM_TypeSameLetterAgain(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    tree.Char('i');
    for (auto _ : state)
        tree.Char('i');
}
BENCHMARK(BM_TypeSameLetterAgain)->Arg(100)->Arg(10000);

void BM_TypeLetterMatchingNothing(benchmark::State& state)
{
    CTreeFixture tree(int(state.range(0)));
    for (auto _ : state)
        tree.Char('z');
}
BENCHMARK(BM_TypeLetterMatchingNothing)->Arg(100)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
