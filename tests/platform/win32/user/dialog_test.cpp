// The dialog manager driven the way a user drives it: keys and clicks through a scripted
// display, against a small dialog built here.

#include "ScriptedInput.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

enum : WORD
{
    IDC_LABEL = 101,
    IDC_NAME = 102,
    IDC_REMEMBER = 103,
    IDC_LOCKED = 104,
    IDC_HELP = 105,
    IDC_ASK = 106,
};

const DLGITEMTEMPLATEA SAMPLE_ITEMS[] = {
    {"STATIC", "&Name:", WS_VISIBLE | SS_LEFT, 0, 8, 10, 28, 8, IDC_LABEL},
    {"EDIT", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 8, 100, 12, IDC_NAME},
    {"BUTTON", "&Remember", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 40, 26, 60, 10,
     IDC_REMEMBER},
    {"BUTTON", "&Locked", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 8, 40, 40, 14, IDC_LOCKED},
    // No tab stop: Tab passes it by, its mnemonic still works.
    {"BUTTON", "&Help", WS_VISIBLE, 0, 56, 40, 40, 14, IDC_HELP},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 8, 60, 40, 14, IDOK},
    {"BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 56, 60, 40, 14, IDCANCEL},
    {"BUTTON", "&Ask", WS_VISIBLE | WS_TABSTOP, 0, 104, 60, 40, 14, IDC_ASK},
};

const DLGTEMPLATEA SAMPLE_DIALOG = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    160,
    80,
    "Sample",
    UINT(sizeof(SAMPLE_ITEMS) / sizeof(SAMPLE_ITEMS[0])),
    SAMPLE_ITEMS,
};

// What the sample dialog saw.
struct CRun
{
    HWND hDlg = nullptr;
    std::vector<std::pair<int, int>> commands; // id, notification code
    std::vector<int> answers;                  // of the message box behind Ask
    std::function<void(HWND)> fnInit;
};

CRun g_run;

INT_PTR CALLBACK SampleProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        g_run.hDlg = hDlg;
        if (g_run.fnInit)
            g_run.fnInit(hDlg);
        return TRUE;
    case WM_COMMAND:
    {
        const int nId = LOWORD(wParam);
        g_run.commands.emplace_back(nId, HIWORD(wParam));
        if (nId == IDOK || nId == IDCANCEL)
            EndDialog(hDlg, nId);
        else if (nId == IDC_ASK)
            g_run.answers.push_back(MessageBoxA(hDlg, "Sure?", "Ask", MB_YESNO));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR RunSample(HWND hOwner = nullptr)
{
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &SAMPLE_DIALOG, hOwner, SampleProc,
                                   0);
}

// The buttons pressed, in order; the edit's own notifications left out.
std::vector<int> Presses()
{
    std::vector<int> ids;
    for (const auto& [id, code] : g_run.commands)
        if (code == BN_CLICKED)
            ids.push_back(id);
    return ids;
}

int ClicksOf(int nId)
{
    int n = 0;
    for (const auto& [id, code] : g_run.commands)
        n += id == nId && code == BN_CLICKED;
    return n;
}

POINT CentreOf(int nId)
{
    RECT rc;
    GetWindowRect(GetDlgItem(g_run.hDlg, nId), &rc);
    return POINT{(rc.left + rc.right - 1) / 2, (rc.top + rc.bottom - 1) / 2};
}

win32::CScriptedDisplay::Check ExpectFocus(int nId, std::string strWhen)
{
    return [nId, strWhen](const win32::Screen&) { EXPECT_EQ(FocusId(), nId) << strWhen; };
}

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override { g_run = CRun{}; }
    void TearDown() override { g_run = CRun{}; }
};

TEST_F(DialogTest, TabCyclesOverEnabledTabStopsBothWaysAndWraps)
{
    // The label, the disabled button and the button without a tab stop are passed by.
    struct
    {
        bool bShift;
        int nExpect;
    } const steps[] = {
        {false, IDC_REMEMBER}, {false, IDOK},    {false, IDCANCEL}, {false, IDC_ASK},
        {false, IDC_NAME},     {true, IDC_ASK},  {true, IDCANCEL},  {true, IDOK},
        {true, IDC_REMEMBER},  {true, IDC_NAME},
    };
    CScript script;
    script->Then(ExpectFocus(IDC_NAME, "at the start"));
    int i = 0;
    for (const auto& step : steps)
    {
        if (step.bShift)
            script->ShiftTab();
        else
            script->Tab();
        script->Then(ExpectFocus(step.nExpect, "after step " + std::to_string(i++)));
    }
    script->Escape();
    EXPECT_EQ(RunSample(), IDCANCEL);
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonElseTheDefaultOne)
{
    struct
    {
        const char* pszWhere;
        int nTabs;
        INT_PTR nExpect;
    } const cases[] = {
        {"in the edit", 0, IDOK},
        {"on the check box", 1, IDOK},
        {"on OK", 2, IDOK},
        {"on Cancel", 3, IDCANCEL},
    };
    for (const auto& c : cases)
    {
        g_run = CRun{};
        CScript script;
        for (int i = 0; i < c.nTabs; ++i)
            script->Tab();
        script->Enter();
        EXPECT_EQ(RunSample(), c.nExpect) << c.pszWhere;
        EXPECT_EQ(Presses(), std::vector<int>{int(c.nExpect)}) << c.pszWhere;
    }
}

TEST_F(DialogTest, EnterDoesNothingWhileTheDefaultButtonIsDisabled)
{
    g_run.fnInit = [](HWND hDlg) { EnableWindow(GetDlgItem(hDlg, IDOK), FALSE); };
    CScript script;
    script->Enter().Then(
        [](const win32::Screen&)
        {
            EXPECT_TRUE(Presses().empty());
            EXPECT_TRUE(IsWindow(g_run.hDlg));
        });
    script->Escape();
    EXPECT_EQ(RunSample(), IDCANCEL);
}

TEST_F(DialogTest, FocusedPushButtonShowsAsTheDefault)
{
    CScript script;
    script->Then(
        [](const win32::Screen& screen)
        {
            EXPECT_GE(FindOnScreen(screen, "< OK >").x, 0) << ScreenText(screen);
            EXPECT_GE(FindOnScreen(screen, "[ Cancel ]").x, 0) << ScreenText(screen);
        });
    script->Tab().Tab().Tab().Then(
        [](const win32::Screen& screen)
        {
            ASSERT_EQ(FocusId(), IDCANCEL);
            EXPECT_GE(FindOnScreen(screen, "[ OK ]").x, 0) << ScreenText(screen);
            EXPECT_GE(FindOnScreen(screen, "< Cancel >").x, 0) << ScreenText(screen);
        });
    script->Escape();
    RunSample();
}

TEST_F(DialogTest, EscapeAltF4CloseBoxAndCloseMessageAllCancel)
{
    struct
    {
        const char* pszHow;
        std::function<void(win32::CScriptedDisplay&)> fnQueue;
    } const cases[] = {
        {"Escape", [](win32::CScriptedDisplay& d) { d.Escape(); }},
        {"Alt+F4", [](win32::CScriptedDisplay& d) { d.Key(VK_F4, false, false, true); }},
        {"the close box",
         [](win32::CScriptedDisplay& d)
         {
             d.Then(
                 [&d](const win32::Screen& screen)
                 {
                     RECT rc;
                     GetWindowRect(g_run.hDlg, &rc);
                     ASSERT_EQ(screen.At(int(rc.right) - 3, int(rc.top)).ch, U'x');
                     d.Click(int(rc.right) - 3, int(rc.top));
                 });
         }},
        {"WM_CLOSE",
         [](win32::CScriptedDisplay& d)
         {
             d.Then([](const win32::Screen&) { SendMessageA(g_run.hDlg, WM_CLOSE, 0, 0); });
             // The answer is posted; any input lets the loop go on to it.
             d.MouseMove(0, 0);
         }},
    };
    for (const auto& c : cases)
    {
        g_run = CRun{};
        CScript script;
        c.fnQueue(script.m_display);
        EXPECT_EQ(RunSample(), IDCANCEL) << c.pszHow;
        EXPECT_EQ(ClicksOf(IDCANCEL), 1) << c.pszHow;
        EXPECT_FALSE(IsWindow(g_run.hDlg)) << c.pszHow;
    }
}

TEST_F(DialogTest, CloseBoxWantsTheButtonLetGoOverIt)
{
    CScript script;
    script->Then(
        [&](const win32::Screen&)
        {
            RECT rc;
            GetWindowRect(g_run.hDlg, &rc);
            script->MouseDown(int(rc.right) - 3, int(rc.top));
            script->MouseUp(int(rc.left) + 3, int(rc.top) + 3);
            script->Then([](const win32::Screen&) { EXPECT_TRUE(Presses().empty()); });
            script->Escape();
        });
    RunSample();
    EXPECT_EQ(Presses(), std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, MnemonicsPressButtonsAndLabelsLeadToTheirControl)
{
    struct
    {
        const char* pszCase;
        std::function<void(win32::CScriptedDisplay&)> fnInput;
        int nFocus;
        UINT nChecked;
        std::vector<int> presses;
        const char* pszName;
    } const cases[] = {
        {"Alt+R toggles the check box",
         [](win32::CScriptedDisplay& d) { d.Alt(U'r'); },
         IDC_REMEMBER,
         BST_CHECKED,
         {IDC_REMEMBER},
         ""},
        {"Alt+N on the label focuses the edit after it",
         [](win32::CScriptedDisplay& d) { d.Tab().Tab().Alt(U'N'); },
         IDC_NAME,
         BST_UNCHECKED,
         {},
         ""},
        {"Alt+H presses a button without a tab stop",
         [](win32::CScriptedDisplay& d) { d.Alt(U'h'); },
         IDC_HELP,
         BST_UNCHECKED,
         {IDC_HELP},
         ""},
        {"Alt+L on a disabled button does nothing",
         [](win32::CScriptedDisplay& d) { d.Alt(U'l'); },
         IDC_NAME,
         BST_UNCHECKED,
         {},
         ""},
        {"a plain letter is a mnemonic where the focus takes no characters",
         [](win32::CScriptedDisplay& d) { d.Tab().Tab().Char(U'R'); },
         IDC_REMEMBER,
         BST_CHECKED,
         {IDC_REMEMBER},
         ""},
        {"a plain letter in the edit is typed",
         [](win32::CScriptedDisplay& d) { d.Char(U'r'); },
         IDC_NAME,
         BST_UNCHECKED,
         {},
         "r"},
    };
    for (const auto& c : cases)
    {
        g_run = CRun{};
        CScript script;
        c.fnInput(script.m_display);
        script->Then(
            [&c](const win32::Screen&)
            {
                EXPECT_EQ(FocusId(), c.nFocus) << c.pszCase;
                EXPECT_EQ(IsDlgButtonChecked(g_run.hDlg, IDC_REMEMBER), c.nChecked) << c.pszCase;
                EXPECT_EQ(Presses(), c.presses) << c.pszCase;
                char szText[16];
                GetDlgItemTextA(g_run.hDlg, IDC_NAME, szText, int(sizeof szText));
                EXPECT_STREQ(szText, c.pszName) << c.pszCase;
            });
        script->Escape();
        RunSample();
    }
}

TEST_F(DialogTest, DisabledControlsIgnoreKeysAndClicks)
{
    CScript script;
    script->Then(
        [&](const win32::Screen&)
        {
            const POINT pt = CentreOf(IDC_LOCKED);
            script->Click(pt.x, pt.y);
            script->Then(
                [](const win32::Screen&)
                {
                    EXPECT_TRUE(Presses().empty());
                    EXPECT_EQ(FocusId(), IDC_NAME);
                    // Nor can a program give it the focus.
                    EXPECT_EQ(SetFocus(GetDlgItem(g_run.hDlg, IDC_LOCKED)), nullptr);
                    EXPECT_EQ(FocusId(), IDC_NAME);
                });
            // Disabling the focus window leaves the focus there, but it hears no keys; the dialog
            // keys still work.
            script->Tab().Then(
                [](const win32::Screen&)
                {
                    ASSERT_EQ(FocusId(), IDC_REMEMBER);
                    EnableWindow(GetDlgItem(g_run.hDlg, IDC_REMEMBER), FALSE);
                    EXPECT_EQ(FocusId(), IDC_REMEMBER);
                });
            script->Space().Then(
                [](const win32::Screen&)
                {
                    EXPECT_EQ(IsDlgButtonChecked(g_run.hDlg, IDC_REMEMBER), UINT(BST_UNCHECKED));
                    EXPECT_TRUE(Presses().empty());
                });
            script->Tab().Then(
                [&script, pt](const win32::Screen&)
                {
                    EXPECT_EQ(FocusId(), IDOK);
                    // Enabled again, the button takes the same click.
                    EnableWindow(GetDlgItem(g_run.hDlg, IDC_LOCKED), TRUE);
                    script->Click(pt.x, pt.y);
                    script->Then(
                        [](const win32::Screen&)
                        {
                            EXPECT_EQ(ClicksOf(IDC_LOCKED), 1);
                            EXPECT_EQ(FocusId(), IDC_LOCKED);
                        });
                    script->Escape();
                });
        });
    EXPECT_EQ(RunSample(), IDCANCEL);
}

TEST_F(DialogTest, CheckBoxTogglesOnClickAndSpaceWithBNClicked)
{
    struct
    {
        const char* pszCase;
        std::function<void(win32::CScriptedDisplay&, POINT)> fnInput;
        UINT nChecked;
        int nClicks;
    } const cases[] = {
        {"one click", [](win32::CScriptedDisplay& d, POINT pt) { d.Click(pt.x, pt.y); },
         BST_CHECKED, 1},
        {"two clicks",
         [](win32::CScriptedDisplay& d, POINT pt) { d.Click(pt.x, pt.y).Click(pt.x, pt.y); },
         BST_UNCHECKED, 2},
        {"Space on the focused box", [](win32::CScriptedDisplay& d, POINT) { d.Tab().Space(); },
         BST_CHECKED, 1},
        {"pressed on it, let go elsewhere",
         [](win32::CScriptedDisplay& d, POINT pt)
         { d.MouseDown(pt.x, pt.y).MouseMove(0, 0).MouseUp(0, 0); },
         BST_UNCHECKED, 0},
    };
    for (const auto& c : cases)
    {
        g_run = CRun{};
        CScript script;
        script->Then(
            [&](const win32::Screen&)
            {
                c.fnInput(script.m_display, CentreOf(IDC_REMEMBER));
                script->Then(
                    [&c](const win32::Screen&)
                    {
                        EXPECT_EQ(IsDlgButtonChecked(g_run.hDlg, IDC_REMEMBER), c.nChecked)
                            << c.pszCase;
                        EXPECT_EQ(ClicksOf(IDC_REMEMBER), c.nClicks) << c.pszCase;
                    });
                script->Escape();
            });
        RunSample();
    }
}

// ---------------------------------------------------------------------------------------------
// Modal loops

std::vector<UINT> g_ownerCommands;

LRESULT CALLBACK OwnerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND)
        g_ownerCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRunsThenEnabledAndRefocused)
{
    g_ownerCommands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DialogTestOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hOwner = CreateWindowExA(0, "DialogTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 60,
                                        20, nullptr, nullptr, wc.hInstance, nullptr);
    const HWND hButton = CreateWindowExA(0, "BUTTON", "Owner", WS_CHILD | WS_VISIBLE, 1, 1, 8, 1,
                                         hOwner, reinterpret_cast<HMENU>(7), wc.hInstance, nullptr);
    ASSERT_NE(hButton, nullptr);
    SetFocus(hButton);
    ASSERT_EQ(GetFocus(), hButton);

    CScript script;
    script->Then(
        [&](const win32::Screen&)
        {
            EXPECT_FALSE(IsWindowEnabled(hOwner));
            EXPECT_EQ(GetActiveWindow(), g_run.hDlg);
            EXPECT_TRUE(IsChild(g_run.hDlg, GetFocus()));
            // The owner's button lies outside the dialog; a click on it goes nowhere.
            script->Click(2, 1);
            script->Then([](const win32::Screen&) { EXPECT_TRUE(g_ownerCommands.empty()); });
            script->Escape();
        });
    // A child as the owner stands for its top-level window.
    EXPECT_EQ(RunSample(hButton), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(hOwner));
    EXPECT_EQ(GetActiveWindow(), hOwner);
    EXPECT_EQ(GetFocus(), hButton);

    DestroyWindow(hOwner);
    UnregisterClassA("DialogTestOwner", wc.hInstance);
}

const char* g_pszHookText = nullptr;
UINT g_uHookType = 0;
HWND g_hHookOwner = nullptr;

int CALLBACK AnswerNo(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_hHookOwner = hWnd;
    g_pszHookText = lpText;
    g_uHookType = uType;
    EXPECT_STREQ(lpCaption, "Ask");
    return IDNO;
}

TEST_F(DialogTest, MessageBoxNestedInAButtonHandlerAnsweredByKeys)
{
    CScript script;
    script->Alt(U'a').Then(
        [](const win32::Screen& screen)
        {
            // The box runs its own loop inside the button's handler.
            EXPECT_GE(FindOnScreen(screen, "Sure?").x, 0) << ScreenText(screen);
            EXPECT_FALSE(IsWindowEnabled(g_run.hDlg));
            EXPECT_TRUE(g_run.answers.empty());
        });
    script->Char(U'y').Then(
        [](const win32::Screen& screen)
        {
            EXPECT_EQ(g_run.answers, std::vector<int>{IDYES});
            EXPECT_TRUE(IsWindowEnabled(g_run.hDlg));
            EXPECT_EQ(FocusId(), IDC_ASK);
            EXPECT_LT(FindOnScreen(screen, "Sure?").x, 0) << ScreenText(screen);
        });
    script->Escape();
    EXPECT_EQ(RunSample(), IDCANCEL);
}

TEST_F(DialogTest, MessageBoxNestedInAButtonHandlerAnsweredByTheHook)
{
    const MSGBOXHOOKPROC pOld = SetMessageBoxHook(AnswerNo);
    CScript script;
    script->Alt(U'a').Then(
        [](const win32::Screen&)
        {
            EXPECT_EQ(g_run.answers, std::vector<int>{IDNO});
            EXPECT_STREQ(g_pszHookText, "Sure?");
            EXPECT_EQ(g_uHookType, UINT(MB_YESNO));
            EXPECT_EQ(g_hHookOwner, g_run.hDlg);
        });
    script->Escape();
    EXPECT_EQ(RunSample(), IDCANCEL);
    SetMessageBoxHook(pOld);
}

TEST_F(DialogTest, InputRunningOutEndsEveryLoopAsCancelled)
{
    {
        CScript script;
        bool bDry = false;
        script->OnDry([&] { bDry = true; });
        script->Alt(U'a');
        EXPECT_EQ(RunSample(), IDCANCEL);
        EXPECT_TRUE(bDry);
        // The box had no answer: Yes/No without Cancel means No.
        EXPECT_EQ(g_run.answers, std::vector<int>{IDNO});
        // Ended from outside, the dialog was told nothing.
        EXPECT_EQ(ClicksOf(IDCANCEL), 0);
    }
    // The next dialog runs on new input as usual.
    g_run = CRun{};
    CScript script;
    script->Tab().Escape();
    EXPECT_EQ(RunSample(), IDCANCEL);
    EXPECT_EQ(ClicksOf(IDCANCEL), 1);
}

// ---------------------------------------------------------------------------------------------
// Layout and the screen

TEST_F(DialogTest, DialogUnitsMapFourToAColumnEightToARow)
{
    struct
    {
        RECT rcUnits;
        RECT rcCells;
    } const cases[] = {
        {{0, 0, 4, 8}, {0, 0, 1, 1}},
        // Rounded half up at both edges, so neighbours never overlap.
        {{2, 0, 6, 8}, {1, 0, 2, 1}},
        {{8, 10, 36, 18}, {2, 1, 9, 2}},
        // Lower than two rows: the row that holds the vertical centre.
        {{40, 8, 140, 20}, {10, 1, 35, 2}},
        {{40, 35, 80, 49}, {10, 5, 20, 6}},
        {{40, 37, 80, 45}, {10, 5, 20, 6}},
        // Taller: both edges rounded.
        {{9, 5, 97, 170}, {2, 1, 24, 21}},
        {{165, 98, 296, 162}, {41, 12, 74, 20}},
    };
    CScript script;
    g_run.fnInit = [&](HWND hDlg)
    {
        for (const auto& c : cases)
        {
            RECT rc = c.rcUnits;
            ASSERT_TRUE(MapDialogRect(hDlg, &rc));
            EXPECT_EQ(rc.left, c.rcCells.left);
            EXPECT_EQ(rc.top, c.rcCells.top);
            EXPECT_EQ(rc.right, c.rcCells.right);
            EXPECT_EQ(rc.bottom, c.rcCells.bottom);
        }
        // The label (8 units high at y 10) and the edit (12 high at y 8) share a row.
        RECT rcLabel, rcEdit;
        GetWindowRect(GetDlgItem(hDlg, IDC_LABEL), &rcLabel);
        GetWindowRect(GetDlgItem(hDlg, IDC_NAME), &rcEdit);
        EXPECT_EQ(rcLabel.top, rcEdit.top);
        EXPECT_EQ(rcLabel.bottom - rcLabel.top, 1);
        EXPECT_EQ(rcEdit.bottom - rcEdit.top, 1);
        EXPECT_LE(rcLabel.right, rcEdit.left);
        EndDialog(hDlg, IDOK);
    };
    EXPECT_EQ(RunSample(), IDOK);
}

const DLGITEMTEMPLATEA SMALL_ITEMS[] = {
    {"STATIC", "&Name:", WS_VISIBLE | SS_LEFT, 0, 4, 0, 24, 8, 1},
    {"BUTTON", "&Remember", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 16, 60, 8, 2},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 32, 40, 8, IDOK},
    {"BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 56, 32, 48, 8, IDCANCEL},
};

const DLGTEMPLATEA SMALL_DIALOG = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 112, 40, "Hi", 4, SMALL_ITEMS,
};

INT_PTR CALLBACK EndOnCommand(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM)
{
    if (uMsg == WM_COMMAND)
        EndDialog(hDlg, LOWORD(wParam));
    return uMsg == WM_INITDIALOG;
}

TEST_F(DialogTest, SmallDialogOnTheScreen)
{
    const char* const pszExpected = "\n"
                                    " ┌─ Hi ────────────────────[x]┐\n"
                                    " │ Name:                      │\n"
                                    " │                            │\n"
                                    " │ [ ] Remember               │\n"
                                    " │                            │\n"
                                    " │   < OK >      [ Cancel ]   │\n"
                                    " └────────────────────────────┘\n"
                                    "\n";
    CScript script(32, 9);
    script->Then(
        [&](const win32::Screen& screen)
        {
            EXPECT_EQ(screen.ToText(), pszExpected);
            // The mnemonics are underlined; the focused check box's text is reversed.
            const POINT ptName = FindOnScreen(screen, "Name:");
            EXPECT_TRUE(screen.At(ptName.x, ptName.y).attrs & win32::CELL_UNDERLINE);
            EXPECT_FALSE(screen.At(ptName.x + 1, ptName.y).attrs & win32::CELL_UNDERLINE);
            const POINT ptBox = FindOnScreen(screen, "Remember");
            EXPECT_TRUE(screen.At(ptBox.x, ptBox.y).attrs & win32::CELL_REVERSE);
        });
    script->Escape();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &SMALL_DIALOG, nullptr, EndOnCommand, 0), IDCANCEL);
}

} // namespace

// The program's own resources: the sample dialog under id 200.
extern "C" const RESOURCETABLE ModuleResourceTable;
namespace
{
const RESOURCEENTRY RESOURCE_ENTRIES[] = {
    {RT_DIALOG, MAKEINTRESOURCE(200), &SAMPLE_DIALOG, DWORD(sizeof SAMPLE_DIALOG)},
};
} // namespace
extern "C" const RESOURCETABLE ModuleResourceTable = {1, RESOURCE_ENTRIES};

namespace
{

TEST_F(DialogTest, DialogBoxParamFindsItsTemplateInTheResources)
{
    {
        CScript script;
        script->Then(ExpectFocus(IDC_NAME, "from the resource")).Enter();
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(200), nullptr,
                                  SampleProc, 0),
                  IDOK);
    }
    g_run = CRun{};
    EXPECT_EQ(
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(201), nullptr, SampleProc, 0),
        -1);
    EXPECT_EQ(g_run.hDlg, nullptr);
}

TEST_F(DialogTest, ArrowsMoveAmongTheButtonsOfAGroupPassingLabelsBy)
{
    struct
    {
        UINT vk;
        int nExpect;
    } const steps[] = {
        {VK_RIGHT, IDCANCEL}, {VK_DOWN, IDC_ASK}, {VK_RIGHT, IDC_NAME}, // wraps, past the label
    };
    CScript script;
    script->Tab().Tab().Then(ExpectFocus(IDOK, "to start"));
    int i = 0;
    for (const auto& step : steps)
        script->Key(step.vk).Then(ExpectFocus(step.nExpect, "arrow " + std::to_string(i++)));
    script->Escape();
    RunSample();
}

TEST_F(DialogTest, QuitMessageEndsTheLoopAndIsPostedAgain)
{
    g_run.fnInit = [](HWND) { PostQuitMessage(3); };
    CScript script;
    EXPECT_EQ(RunSample(), IDCANCEL);
    EXPECT_FALSE(IsWindow(g_run.hDlg));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));
}

TEST_F(DialogTest, ResizedDisplayCentresTheDialogAgain)
{
    CScript script(60, 20);
    script->Then(
        [](const win32::Screen&)
        {
            RECT rc;
            GetWindowRect(g_run.hDlg, &rc);
            EXPECT_EQ(rc.left, (60 - (rc.right - rc.left)) / 2);
            EXPECT_EQ(rc.top, (20 - (rc.bottom - rc.top)) / 2);
        });
    script->Resize(100, 40).Then(
        [](const win32::Screen& screen)
        {
            EXPECT_EQ(screen.Cols(), 100);
            EXPECT_EQ(screen.Rows(), 40);
            RECT rc;
            GetWindowRect(g_run.hDlg, &rc);
            EXPECT_EQ(rc.left, (100 - (rc.right - rc.left)) / 2);
            EXPECT_EQ(rc.top, (40 - (rc.bottom - rc.top)) / 2);
            const POINT pt = FindOnScreen(screen, "Sample");
            EXPECT_EQ(pt.y, rc.top) << ScreenText(screen);
        });
    script->Escape();
    RunSample();
}

TEST_F(DialogTest, GetDlgItemIntReadsADecimalNumber)
{
    struct
    {
        const char* pszText;
        BOOL bSigned;
        UINT nExpect;
        BOOL bTranslated;
    } const cases[] = {
        {"42", FALSE, 42, TRUE},
        {"  42  ", FALSE, 42, TRUE},
        {"-42", TRUE, UINT(-42), TRUE},
        {"-42", FALSE, 0, FALSE},
        {"4x2", FALSE, 0, FALSE},
        {"", FALSE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE},
        {"-2147483648", TRUE, 0x80000000u, TRUE},
    };
    g_run.fnInit = [&](HWND hDlg)
    {
        for (const auto& c : cases)
        {
            SetDlgItemTextA(hDlg, IDC_LABEL, c.pszText);
            BOOL bTranslated = -1;
            EXPECT_EQ(GetDlgItemInt(hDlg, IDC_LABEL, &bTranslated, c.bSigned), c.nExpect)
                << c.pszText;
            EXPECT_EQ(bTranslated, c.bTranslated) << c.pszText;
        }
        SetDlgItemInt(hDlg, IDC_LABEL, UINT(-7), TRUE);
        EXPECT_EQ(GetDlgItemInt(hDlg, IDC_LABEL, nullptr, TRUE), UINT(-7));
        EndDialog(hDlg, IDOK);
    };
    CScript script;
    EXPECT_EQ(RunSample(), IDOK);
}

} // namespace
