// A sample dialog of the framework (message map, data exchange, a subclassed tree) run modally
// on a scripted display, as a user would drive it.
#include "support/ScreenSearch.h"
#include <afxcmn.h>
#include <afxwin.h>
#include <winscript.h>

#include <gtest/gtest.h>

#include "sampletpl.h"
#include "support/TempHome.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr WORD IDD_SAMPLE = 7000;
constexpr WORD IDD_MISSING = 7999;
constexpr WORD IDC_NAME = 100;
constexpr WORD IDC_PORT = 101;
constexpr WORD IDC_REMEMBER = 102;
constexpr WORD IDC_TREE = 103;
constexpr WORD IDC_ASK = 104;
constexpr WORD IDC_OFF = 105;
constexpr WORD IDC_STATIC = 0xFFFF;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATEA kSampleItems[] = {
    {"STATIC", "&Name:", kChild | SS_LEFT, 0, 8, 10, 40, 8, IDC_STATIC},
    {"EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 52, 8, 80, 12, IDC_NAME},
    {"STATIC", "&Port:", kChild | SS_LEFT, 0, 8, 26, 40, 8, IDC_STATIC},
    {"EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 52, 24, 40, 12, IDC_PORT},
    {"BUTTON", "&Remember", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 100, 26, 60, 8, IDC_REMEMBER},
    {"SysTreeView32", "",
     kChild | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
         TVS_SHOWSELALWAYS,
     0, 8, 42, 88, 48, IDC_TREE},
    {"BUTTON", "&Ask", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 108, 42, 48, 14, IDC_ASK},
    {"BUTTON", "&Off", kChild | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, 108, 62, 48, 14,
     IDC_OFF},
    {"BUTTON", "OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 96, 40, 14, IDOK},
    {"BUTTON", "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 148, 96, 40, 14, IDCANCEL},
};

const DLGTEMPLATEA kSampleDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    200,
    120,
    "Sample",
    UINT(sizeof(kSampleItems) / sizeof(kSampleItems[0])),
    kSampleItems,
};

const RESOURCEENTRY kEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(IDD_SAMPLE), &kSampleDialog, DWORD(sizeof(kSampleDialog))},
};

} // namespace

// The main program's resources: the framework finds the sample template here.
extern "C" __attribute__((visibility("default")))
const RESOURCETABLE ModuleResourceTable = {UINT(sizeof(kEntries) / sizeof(kEntries[0])), kEntries};

namespace
{

class CSampleTree : public CTreeCtrl
{
public:
    std::vector<CPoint> m_arrDowns;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point)
    {
        m_arrDowns.push_back(point);
        Default();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSampleTree, CTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CSampleDlg : public CDialog
{
public:
    explicit CSampleDlg(CWnd* pParent = nullptr) : CDialog(UINT(IDD_SAMPLE), pParent) {}

    CString m_strName = "init";
    int m_nPort = 21;
    BOOL m_bRemember = TRUE;
    CSampleTree m_tree;
    HTREEITEM m_hRoot = nullptr;
    HTREEITEM m_hAlpha = nullptr;
    HTREEITEM m_hBeta = nullptr;

    int m_nNameChanges = 0;
    int m_nCancels = 0;
    int m_nOffClicks = 0;
    std::vector<int> m_arrAnswers;
    std::vector<std::pair<HTREEITEM, HTREEITEM>> m_arrSelChanges;
    // When set, Ask runs this instead of its question.
    std::function<void()> m_fnAsk;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TREE, m_tree);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 8);
        DDX_Text(pDX, IDC_PORT, m_nPort);
        DDV_MinMaxInt(pDX, m_nPort, 1, 100);
        DDX_Check(pDX, IDC_REMEMBER, m_bRemember);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_hRoot = m_tree.InsertItem("Stations");
        m_hAlpha = m_tree.InsertItem("alpha", m_hRoot);
        m_hBeta = m_tree.InsertItem("beta", m_hRoot);
        m_tree.Expand(m_hRoot, TVE_EXPAND);
        return TRUE;
    }

    void OnCancel() override
    {
        ++m_nCancels;
        CDialog::OnCancel();
    }

    afx_msg void OnAsk()
    {
        if (m_fnAsk)
            m_fnAsk();
        else
            m_arrAnswers.push_back(AfxMessageBox("Sure?", MB_YESNO));
    }
    afx_msg void OnOff() { ++m_nOffClicks; }
    afx_msg void OnNameChange() { ++m_nNameChanges; }
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        const auto* pNotify = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
        m_arrSelChanges.emplace_back(pNotify->itemOld.hItem, pNotify->itemNew.hItem);
        *pResult = 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
ON_BN_CLICKED(IDC_ASK, &CSampleDlg::OnAsk)
ON_BN_CLICKED(IDC_OFF, &CSampleDlg::OnOff)
ON_EN_CHANGE(IDC_NAME, &CSampleDlg::OnNameChange)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, &CSampleDlg::OnSelChanged)
END_MESSAGE_MAP()

// What the message-box hook was shown.
struct ShownBox
{
    HWND hOwner;
    std::string strText;
    std::string strCaption;
    UINT nType;
};
std::vector<ShownBox> g_arrShown;

int CALLBACK RecordBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_arrShown.push_back({hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "", uType});
    return IDOK;
}

class CMessageBoxHookScope
{
public:
    CMessageBoxHookScope() : m_pfnOld(SetMessageBoxHook(&RecordBox)) { g_arrShown.clear(); }
    ~CMessageBoxHookScope() { SetMessageBoxHook(m_pfnOld); }

private:
    MSGBOXHOOKPROC m_pfnOld;
};

// The centre cell of a control, on the screen.
POINT CentreOf(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class SampleDialogTest : public ::testing::Test
{
protected:
    SampleDialogTest() : m_scope(&m_display)
    {
        m_display.OnDry([]
                        { ADD_FAILURE() << "the dialog wanted input the script does not have"; });
    }

    // Queues a check of the focus window's id.
    void ExpectFocus(CDialog& dlg, int nID, const char* pszWhen)
    {
        m_display.Then([&dlg, nID, pszWhen](const win32::Screen&)
                       { EXPECT_EQ(GetFocus(), GetDlgItem(dlg.m_hWnd, nID)) << pszWhen; });
    }

    win32::CScriptedDisplay m_display{80, 25};
    win32::CDisplayScope m_scope;
};

TEST_F(SampleDialogTest, TabOrderSkipsDisabledControlsAndWraps)
{
    CSampleDlg dlg;
    struct Step
    {
        bool bShift;
        int nFocus;
    };
    const Step kSteps[] = {
        {false, IDC_PORT}, {false, IDC_REMEMBER}, {false, IDC_TREE}, {false, IDC_ASK},
        {false, IDOK},     {false, IDCANCEL},     {false, IDC_NAME}, {true, IDCANCEL},
        {true, IDOK},      {true, IDC_ASK},
    };
    ExpectFocus(dlg, IDC_NAME, "at the start");
    for (const Step& step : kSteps)
    {
        m_display.Key(VK_TAB, step.bShift);
        ExpectFocus(dlg, step.nFocus, step.bShift ? "after Shift+Tab" : "after Tab");
    }
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(SampleDialogTest, TypedFieldsReachTheMembersThroughEnterOnTheDefaultButton)
{
    CSampleDlg dlg;
    // The field gets the focus with its text selected, so typing replaces "init".
    m_display.Text("bob").Tab().Text("42").Tab().Space().Enter();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, "bob");
    EXPECT_EQ(dlg.m_nPort, 42);
    EXPECT_FALSE(dlg.m_bRemember);
    // One change a typed character; the dialog's own writing of "init" counts for nothing.
    EXPECT_EQ(dlg.m_nNameChanges, 3);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_tree.m_hWnd, nullptr);
}

TEST_F(SampleDialogTest, EscapeCancelButtonAndCloseBoxEndThroughOnCancel)
{
    // One object for every way out: each run ties it to a new window again.
    CSampleDlg dlg;
    const std::vector<std::pair<const char*, std::function<void()>>> kWays = {
        {"Escape", [this] { m_display.Escape(); }},
        {"Cancel button",
         [this, &dlg]
         {
             m_display.Then(
                 [this, &dlg](const win32::Screen&)
                 {
                     const POINT pt = CentreOf(GetDlgItem(dlg.m_hWnd, IDCANCEL));
                     m_display.Click(pt.x, pt.y);
                 });
         }},
        {"close box",
         [this]
         {
             m_display.Then(
                 [this](const win32::Screen& screen)
                 {
                     const POINT pt = FindOnScreen(screen, "[x]");
                     ASSERT_GE(pt.x, 0) << screen.ToText();
                     m_display.Click(pt.x + 1, pt.y);
                 });
         }},
    };
    int nRuns = 0;
    for (const auto& [pszWay, fnQueue] : kWays)
    {
        SCOPED_TRACE(pszWay);
        fnQueue();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_nCancels, ++nRuns);
        EXPECT_EQ(m_display.Pending(), 0u);
    }
}

TEST_F(SampleDialogTest, HandlerAsksInANestedMessageBoxAnsweredByKeys)
{
    const std::pair<char32_t, int> kAnswers[] = {{U'y', IDYES}, {U'n', IDNO}};
    for (const auto& [chKey, nAnswer] : kAnswers)
    {
        CSampleDlg dlg;
        m_display.Alt(U'a').Then(
            [&dlg](const win32::Screen& screen)
            {
                EXPECT_NE(FindOnScreen(screen, "Sure?").x, -1) << screen.ToText();
                EXPECT_NE(FindOnScreen(screen, AfxGetAppName()).x, -1) << screen.ToText();
                // The box is modal to the dialog that asked.
                EXPECT_FALSE(IsWindowEnabled(dlg.m_hWnd));
            });
        m_display.Char(chKey).Then(
            [&dlg](const win32::Screen& screen)
            {
                EXPECT_EQ(FindOnScreen(screen, "Sure?").x, -1) << screen.ToText();
                EXPECT_TRUE(IsWindowEnabled(dlg.m_hWnd));
            });
        m_display.Escape();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_arrAnswers, std::vector<int>{nAnswer});
    }
}

TEST_F(SampleDialogTest, NestedDialogWithoutParentIsModalToTheRunningOne)
{
    CSampleDlg dlg;
    CSampleDlg inner;
    INT_PTR nInner = 0;
    dlg.m_fnAsk = [&] { nInner = inner.DoModal(); };
    m_display.Alt(U'a').Then(
        [&](const win32::Screen&)
        {
            EXPECT_NE(inner.m_hWnd, nullptr);
            EXPECT_FALSE(IsWindowEnabled(dlg.m_hWnd));
            EXPECT_EQ(GetWindow(inner.m_hWnd, GW_OWNER), dlg.m_hWnd);
        });
    m_display.Escape().Then(
        [&](const win32::Screen&)
        {
            EXPECT_EQ(inner.m_hWnd, nullptr);
            EXPECT_TRUE(IsWindowEnabled(dlg.m_hWnd));
        });
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(nInner, IDCANCEL);
    EXPECT_EQ(inner.m_nCancels, 1);
    EXPECT_EQ(dlg.m_nCancels, 1);
}

TEST_F(SampleDialogTest, DisabledButtonIgnoresClicksAndItsMnemonic)
{
    CSampleDlg dlg;
    m_display.Then(
        [&](const win32::Screen&)
        {
            const POINT pt = CentreOf(GetDlgItem(dlg.m_hWnd, IDC_OFF));
            m_display.Click(pt.x, pt.y).Alt(U'o');
            ExpectFocus(dlg, IDC_NAME, "after the disabled button was clicked");
            m_display.Escape();
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nOffClicks, 0);
}

struct ExchangeCase
{
    const char* pszName;
    const char* pszPort;
    const char* pszMessage; // null: the fields pass and the dialog ends
    int nFocus;
};

const ExchangeCase kExchangeCases[] = {
    {"abcdefghi", "50", "Enter no more than 8 characters.", IDC_NAME},
    // The limit counts bytes of the multi-byte text: four characters of eight bytes pass,
    // five of ten do not.
    {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "50", nullptr, 0},
    {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "50", "Enter no more than 8 characters.",
     IDC_NAME},
    {"bob", "", "Please enter an integer.", IDC_PORT},
    {"bob", "4x", "Please enter an integer.", IDC_PORT},
    {"bob", "- 4", "Please enter an integer.", IDC_PORT},
    {"bob", "99999999999", "Please enter an integer.", IDC_PORT},
    {"bob", "101", "Please enter an integer between 1 and 100.", IDC_PORT},
    {"bob", "0", "Please enter an integer between 1 and 100.", IDC_PORT},
    {"bob", " +100 ", nullptr, 0},
};

TEST_F(SampleDialogTest, FailedExchangeShowsTheFrameworkMessageAndFocusesTheField)
{
    CMessageBoxHookScope hook;
    for (const ExchangeCase& c : kExchangeCases)
    {
        SCOPED_TRACE(std::string(c.pszName) + " / " + c.pszPort);
        g_arrShown.clear();
        CSampleDlg dlg;
        m_display.Then(
            [&](const win32::Screen&)
            {
                SetDlgItemTextA(dlg.m_hWnd, IDC_NAME, c.pszName);
                SetDlgItemTextA(dlg.m_hWnd, IDC_PORT, c.pszPort);
            });
        m_display.Enter();
        if (c.pszMessage != nullptr)
        {
            m_display.Then(
                [&](const win32::Screen&)
                {
                    ASSERT_EQ(g_arrShown.size(), 1u);
                    EXPECT_EQ(g_arrShown[0].strText, c.pszMessage);
                    EXPECT_EQ(g_arrShown[0].strCaption, AfxGetAppName());
                    EXPECT_EQ(g_arrShown[0].nType, UINT(MB_OK | MB_ICONEXCLAMATION));
                    EXPECT_EQ(g_arrShown[0].hOwner, dlg.m_hWnd);
                    HWND hField = GetDlgItem(dlg.m_hWnd, c.nFocus);
                    EXPECT_EQ(GetFocus(), hField);
                    DWORD dwStart = 1;
                    DWORD dwEnd = 0;
                    SendMessageA(hField, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                                 reinterpret_cast<LPARAM>(&dwEnd));
                    EXPECT_EQ(dwStart, 0u);
                    EXPECT_EQ(dwEnd, DWORD(GetWindowTextLengthA(hField)));
                });
            m_display.Escape();
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
            continue;
        }
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(g_arrShown.empty());
        EXPECT_EQ(dlg.m_strName, c.pszName);
    }
}

TEST_F(SampleDialogTest, IntegerExchangeReadsASignAndSurroundingBlanks)
{
    CSampleDlg dlg;
    m_display.Then([&](const win32::Screen&) { SetDlgItemTextA(dlg.m_hWnd, IDC_PORT, "\t-7 "); });
    m_display.Then(
        [&](const win32::Screen&)
        {
            int nPort = 0;
            CDataExchange dx(&dlg, TRUE);
            DDX_Text(&dx, IDC_PORT, nPort);
            EXPECT_EQ(nPort, -7);
        });
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(SampleDialogTest, CheckBoxShowsAnyNonzeroValueAsChecked)
{
    CSampleDlg dlg;
    dlg.m_bRemember = 5;
    m_display.Then([&](const win32::Screen&)
                   { EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_REMEMBER), UINT(BST_CHECKED)); });
    m_display.Enter();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_bRemember, BST_CHECKED);
}

TEST_F(SampleDialogTest, SubclassedTreeSeesTheClickAndStillSelectsWithNotifications)
{
    CSampleDlg dlg;
    std::vector<POINT> arrClicked;
    // Both labels stand where the first screen shows them; the clicks go after that look.
    m_display.Then(
        [&](const win32::Screen& screen)
        {
            for (const char* pszLabel : {"alpha", "beta"})
            {
                const POINT pt = FindOnScreen(screen, pszLabel);
                ASSERT_GE(pt.x, 0) << screen.ToText();
                arrClicked.push_back(pt);
                m_display.Click(pt.x, pt.y);
            }
            m_display.Then(
                [&](const win32::Screen&)
                {
                    EXPECT_EQ(dlg.m_tree.GetSelectedItem(), dlg.m_hBeta);
                    EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_tree.GetSelectedItem()), "beta");
                    EXPECT_EQ(GetFocus(), dlg.m_tree.m_hWnd);
                });
            m_display.Escape();
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    ASSERT_EQ(arrClicked.size(), 2u);
    ASSERT_EQ(dlg.m_tree.m_arrDowns.size(), 2u);
    // The handler got the point in the tree's own coordinates: the same cell the mouse hit.
    for (size_t i = 0; i < 2; ++i)
    {
        const POINT ptTree = dlg.m_tree.m_arrDowns[i];
        const POINT ptScreen = arrClicked[i];
        EXPECT_LT(ptTree.x, ptScreen.x);
        EXPECT_LT(ptTree.y, ptScreen.y);
    }
    EXPECT_EQ(dlg.m_tree.m_arrDowns[1].y - dlg.m_tree.m_arrDowns[0].y,
              arrClicked[1].y - arrClicked[0].y);
    const std::vector<std::pair<HTREEITEM, HTREEITEM>> arrExpected = {{nullptr, dlg.m_hAlpha},
                                                                      {dlg.m_hAlpha, dlg.m_hBeta}};
    EXPECT_EQ(dlg.m_arrSelChanges, arrExpected);
}

TEST_F(SampleDialogTest, ControlClassesWrapTheirControls)
{
    CSampleDlg dlg;
    m_display.Then(
        [&](const win32::Screen&)
        {
            // Controls nobody subclassed come as objects of their class; the tree is the member.
            CWnd* pName = dlg.GetDlgItem(IDC_NAME);
            ASSERT_TRUE(pName->IsKindOf(RUNTIME_CLASS(CEdit)));
            ASSERT_TRUE(dlg.GetDlgItem(IDC_REMEMBER)->IsKindOf(RUNTIME_CLASS(CButton)));
            EXPECT_EQ(dlg.GetDlgItem(IDC_TREE), &dlg.m_tree);

            auto* pEdit = static_cast<CEdit*>(pName);
            pEdit->SetSel(1, 3);
            int nStart = 0;
            int nEnd = 0;
            pEdit->GetSel(nStart, nEnd);
            EXPECT_EQ(nStart, 1);
            EXPECT_EQ(nEnd, 3);
            pEdit->ReplaceSel("XY");
            CString strText;
            pEdit->GetWindowText(strText);
            EXPECT_EQ(strText, "iXYt");
            // The exchange's DDV_MaxChars limited the field when it wrote it.
            EXPECT_EQ(pEdit->GetLimitText(), 8u);
            pEdit->SetLimitText(5);
            EXPECT_EQ(pEdit->GetLimitText(), 5u);

            auto* pCheck = static_cast<CButton*>(dlg.GetDlgItem(IDC_REMEMBER));
            EXPECT_EQ(pCheck->GetCheck(), BST_CHECKED);
            pCheck->SetCheck(BST_UNCHECKED);
            EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_REMEMBER), UINT(BST_UNCHECKED));

            CTreeCtrl& tree = dlg.m_tree;
            EXPECT_EQ(tree.GetRootItem(), dlg.m_hRoot);
            EXPECT_EQ(tree.GetChildItem(dlg.m_hRoot), dlg.m_hAlpha);
            EXPECT_EQ(tree.GetNextSiblingItem(dlg.m_hAlpha), dlg.m_hBeta);
            EXPECT_EQ(tree.GetPrevSiblingItem(dlg.m_hBeta), dlg.m_hAlpha);
            EXPECT_EQ(tree.GetParentItem(dlg.m_hBeta), dlg.m_hRoot);
            EXPECT_EQ(tree.GetCount(), 3u);
            EXPECT_TRUE(tree.ItemHasChildren(dlg.m_hRoot));
            EXPECT_FALSE(tree.ItemHasChildren(dlg.m_hBeta));
            EXPECT_TRUE(tree.SetItemData(dlg.m_hBeta, 0xBEEF));
            EXPECT_EQ(tree.GetItemData(dlg.m_hBeta), DWORD_PTR(0xBEEF));
            EXPECT_TRUE(tree.SetItemState(dlg.m_hBeta, TVIS_BOLD, TVIS_BOLD));
            EXPECT_EQ(tree.GetItemState(dlg.m_hBeta, TVIS_BOLD), UINT(TVIS_BOLD));
            EXPECT_EQ(tree.GetItemState(dlg.m_hAlpha, TVIS_BOLD), 0u);
            // Longer than the first buffer GetItemText tries.
            const std::string strLong(700, 'w');
            EXPECT_TRUE(tree.SetItemText(dlg.m_hAlpha, strLong.c_str()));
            EXPECT_EQ(std::string(tree.GetItemText(dlg.m_hAlpha)), strLong);
        });
    m_display.Then(
        [&](const win32::Screen& screen)
        {
            // Hit-testing the label cell of "beta" in the tree's own coordinates.
            POINT pt = FindOnScreen(screen, "beta");
            ASSERT_GE(pt.x, 0) << screen.ToText();
            dlg.m_tree.ScreenToClient(&pt);
            UINT nFlags = 0;
            EXPECT_EQ(dlg.m_tree.HitTest(CPoint(pt), &nFlags), dlg.m_hBeta);
            EXPECT_NE(nFlags & TVHT_ONITEMLABEL, 0u);
            EXPECT_TRUE(dlg.m_tree.DeleteItem(dlg.m_hBeta));
            EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_hBeta), "");
            EXPECT_TRUE(dlg.m_tree.DeleteAllItems());
            EXPECT_EQ(dlg.m_tree.GetCount(), 0u);
        });
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(TreeWithoutWindowTest, EveryCallFailsSafely)
{
    CTreeCtrl tree;
    EXPECT_EQ(tree.InsertItem("x"), nullptr);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(tree.SelectItem(nullptr));
    EXPECT_EQ(tree.GetItemText(TVI_ROOT), "");
    EXPECT_EQ(tree.GetCount(), 0u);
    UINT nFlags = TVHT_ONITEMLABEL;
    EXPECT_EQ(tree.HitTest(CPoint(1, 1), &nFlags), nullptr);
    EXPECT_EQ(nFlags & TVHT_ONITEM, 0u);
}

TEST_F(SampleDialogTest, TemplateComesFromALinkedExtensionModuleOnly)
{
    CDialog dlg(IDD_MODULE_ONLY);
    EXPECT_EQ(dlg.DoModal(), -1);
    CDialog missing(IDD_MISSING);
    EXPECT_EQ(missing.DoModal(), -1);

    const std::string strPath = BuildDir() + "/tests/lib/libsampletpl.so";
    HMODULE hModule = LoadLibraryA(strPath.c_str());
    ASSERT_NE(hModule, nullptr) << strPath;
    m_display.Then(
        [](const win32::Screen& screen)
        { EXPECT_NE(FindOnScreen(screen, "Found in the module").x, -1) << screen.ToText(); });
    m_display.Enter();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(FreeLibrary(hModule));
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(SampleDialogTest, ScreenShowsTheDialogAsText)
{
    CSampleDlg dlg;
    std::string strScreen;
    m_display.Then([&](const win32::Screen& screen) { strScreen = screen.ToText(); });
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const char* const kExpected =
        "\n\n\n\n"
        "              ┌─ Sample ──────────────────────────────────────[x]┐\n"
        "              │                                                  │\n"
        "              │  Name:      [init              ]                 │\n"
        "              │                                                  │\n"
        "              │  Port:      [21      ]  [x] Remember             │\n"
        "              │                                                  │\n"
        "              │  ┌────────────────────┐                          │\n"
        "              │  │- Stations          │     [ Ask ]              │\n"
        "              │  │  ├─alpha           │                          │\n"
        "              │  │  └─beta            │     [ Off ]              │\n"
        "              │  │                    │                          │\n"
        "              │  └────────────────────┘                          │\n"
        "              │                                                  │\n"
        "              │                           < OK >    [ Cancel ]   │\n"
        "              │                                                  │\n"
        "              │                                                  │\n"
        "              └──────────────────────────────────────────────────┘\n"
        "\n\n\n\n";
    EXPECT_EQ(strScreen, kExpected);
}

} // namespace
