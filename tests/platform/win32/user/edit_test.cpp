// The edit control: what it tells its parent, its byte limit, digits only, caret editing by
// whole characters, line breaks and wrapping, and what it shows on the screen.

#include "ScriptedInput.h"
#include "platform/win32/kernel/codepage_setting.h"
#include "windows.h"
#include "winscript.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{

struct CCommand
{
    WORD id;
    WORD code;
};

std::vector<CCommand> g_commands;

LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND)
        g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

int CountOf(WORD code)
{
    int n = 0;
    for (const CCommand& c : g_commands)
        n += c.code == code ? 1 : 0;
    return n;
}

class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_commands.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "EditTestParent";
        RegisterClassA(&wc);
        m_hParent = CreateWindowExA(0, "EditTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 20,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hParent, nullptr);
    }

    void TearDown() override
    {
        if (IsWindow(m_hParent))
            DestroyWindow(m_hParent);
    }

    HWND MakeEdit(DWORD dwStyle, int cx = 20, int cy = 1)
    {
        HWND hEdit =
            CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, cx, cy, m_hParent,
                            reinterpret_cast<HMENU>(intptr_t(200)), nullptr, nullptr);
        EXPECT_NE(hEdit, nullptr);
        g_commands.clear();
        return hEdit;
    }

    static void Type(HWND hEdit, const std::u32string& text)
    {
        for (char32_t ch : text)
            SendMessageA(hEdit, WM_CHAR, WPARAM(ch), 0);
    }

    static void Key(HWND hEdit, UINT vk) { SendMessageA(hEdit, WM_KEYDOWN, vk, 0); }

    static std::string Text(HWND hEdit)
    {
        char sz[256] = {};
        SendMessageA(hEdit, WM_GETTEXT, sizeof(sz), reinterpret_cast<LPARAM>(sz));
        return sz;
    }

    static void SetText(HWND hEdit, const char* psz)
    {
        SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(psz));
    }

    static std::pair<DWORD, DWORD> Sel(HWND hEdit)
    {
        DWORD nStart = 0;
        DWORD nEnd = 0;
        SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart),
                     reinterpret_cast<LPARAM>(&nEnd));
        return {nStart, nEnd};
    }

    HWND m_hParent = nullptr;
};

TEST_F(EditTest, ReportsChangesButNotASetTextOfAMultiLineEdit)
{
    struct Case
    {
        const char* pszWhat;
        DWORD dwStyle;
        void (*fnDo)(HWND);
        int nChanges;
    };
    const Case cases[] = {
        {"set text, single line", ES_AUTOHSCROLL,
         [](HWND h) { SendMessageA(h, WM_SETTEXT, 0, LPARAM("abc")); }, 1},
        {"set text, multi-line", ES_MULTILINE | ES_AUTOVSCROLL,
         [](HWND h) { SendMessageA(h, WM_SETTEXT, 0, LPARAM("abc")); }, 0},
        {"typing, single line", ES_AUTOHSCROLL, [](HWND h) { Type(h, U"ab"); }, 2},
        {"typing, multi-line", ES_MULTILINE | ES_AUTOVSCROLL, [](HWND h) { Type(h, U"ab"); }, 2},
        {"backspace", ES_AUTOHSCROLL,
         [](HWND h)
         {
             Type(h, U"ab");
             g_commands.clear();
             Key(h, VK_BACK);
         },
         1},
        {"backspace at the start", ES_AUTOHSCROLL, [](HWND h) { Key(h, VK_BACK); }, 0},
        {"delete, multi-line", ES_MULTILINE | ES_AUTOVSCROLL,
         [](HWND h)
         {
             Type(h, U"ab");
             Key(h, VK_HOME);
             g_commands.clear();
             Key(h, VK_DELETE);
         },
         1},
        {"moving and selecting", ES_AUTOHSCROLL,
         [](HWND h)
         {
             Type(h, U"ab");
             g_commands.clear();
             Key(h, VK_LEFT);
             Key(h, VK_HOME);
             SendMessageA(h, EM_SETSEL, 0, -1);
         },
         0},
        {"replace the selection", ES_MULTILINE,
         [](HWND h) { SendMessageA(h, EM_REPLACESEL, FALSE, LPARAM("xy")); }, 1},
    };
    for (const Case& c : cases)
    {
        HWND hEdit = MakeEdit(c.dwStyle, 20, 3);
        c.fnDo(hEdit);
        EXPECT_EQ(CountOf(EN_CHANGE), c.nChanges) << c.pszWhat;
        for (const CCommand& cmd : g_commands)
            EXPECT_EQ(cmd.id, 200) << c.pszWhat;
        DestroyWindow(hEdit);
    }
}

TEST_F(EditTest, TheLimitCountsBytesAndNeverSplitsACharacter)
{
    // "é" takes two bytes of UTF-8, "中" three.
    struct Case
    {
        size_t nLimit;
        std::u32string typed;
        const char* pszExpected;
        int nMaxText;
    };
    const Case cases[] = {
        {3, U"a\u00e9\u00e9", "a\xC3\xA9", 1},
        {4, U"a\u00e9\u00e9", "a\xC3\xA9", 1},
        {5, U"a\u00e9\u00e9", "a\xC3\xA9\xC3\xA9", 0},
        {2, U"\u00e9a", "\xC3\xA9", 1},
        {1, U"\u00e9", "", 1},
        {4, U"\u4e2d\u4e2d", "\xE4\xB8\xAD", 1},
    };
    for (const Case& c : cases)
    {
        HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
        SendMessageA(hEdit, EM_LIMITTEXT, c.nLimit, 0);
        EXPECT_EQ(size_t(SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0)), c.nLimit);
        Type(hEdit, c.typed);
        EXPECT_EQ(Text(hEdit), c.pszExpected) << "limit " << c.nLimit;
        EXPECT_EQ(CountOf(EN_MAXTEXT), c.nMaxText) << "limit " << c.nLimit;
        DestroyWindow(hEdit);
    }
}

TEST_F(EditTest, ADoubleByteCodePageKeepsItsCharactersWhole)
{
    CCodePageSetting setting("932");
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
    SendMessageA(hEdit, EM_LIMITTEXT, 3, 0);
    // "あ" and "い" are two bytes each in code page 932.
    Type(hEdit, U"a\u3042\u3044");
    EXPECT_EQ(Text(hEdit), "a\x82\xA0");
    EXPECT_EQ(CountOf(EN_MAXTEXT), 1);
    // A trail byte that looks like an ASCII letter is no character of its own.
    SetText(hEdit, "\x83\x41"
                   "b"); // "ア" then "b"
    Key(hEdit, VK_END);
    Key(hEdit, VK_LEFT);
    Key(hEdit, VK_LEFT);
    EXPECT_EQ(Sel(hEdit), std::make_pair(DWORD(0), DWORD(0)));
    Key(hEdit, VK_RIGHT);
    EXPECT_EQ(Sel(hEdit), std::make_pair(DWORD(2), DWORD(2)));
    Key(hEdit, VK_BACK);
    EXPECT_EQ(Text(hEdit), "b");
}

TEST_F(EditTest, SetTextAndReplaceSelTreatTheLimitAsDocumented)
{
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0), 32767) << "the documented default";
    SendMessageA(hEdit, EM_LIMITTEXT, 3, 0);

    // WM_SETTEXT ignores the limit, and typing stays refused while the text is over it.
    SetText(hEdit, "abcdef");
    EXPECT_EQ(Text(hEdit), "abcdef");
    Type(hEdit, U"g");
    EXPECT_EQ(Text(hEdit), "abcdef");

    // EM_REPLACESEL cuts what it inserts to the limit, at a character boundary.
    SetText(hEdit, "");
    SendMessageA(hEdit, EM_REPLACESEL, FALSE, LPARAM("a\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(Text(hEdit), "a\xC3\xA9");
}

TEST_F(EditTest, NumberStyleTakesOnlyDigitsFromTheKeyboard)
{
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL | ES_NUMBER);
    Type(hEdit, U"1a2-3 4\u0663"); // U+0663 is a digit, but not one of 0-9
    EXPECT_EQ(Text(hEdit), "1234");
    EXPECT_EQ(CountOf(EN_CHANGE), 4);
    EXPECT_EQ(CountOf(EN_MAXTEXT), 0) << "refusing a letter is not a full edit";
    // A program may still set any text.
    SetText(hEdit, "x1");
    EXPECT_EQ(Text(hEdit), "x1");
}

TEST_F(EditTest, TheCaretMovesAndDeletesWholeCharacters)
{
    struct Case
    {
        const char* pszStart;
        std::vector<UINT> keys;
        std::u32string typed;
        const char* pszExpected;
        DWORD nCaret; // byte offset afterwards
    };
    const Case cases[] = {
        {"a\xC3\xA9", {VK_END, VK_BACK}, U"", "a", 1},
        {"\xC3\xA9"
         "b",
         {VK_HOME, VK_DELETE},
         U"",
         "b",
         0},
        {"a\xC3\xA9"
         "b",
         {VK_END, VK_LEFT, VK_BACK},
         U"",
         "ab",
         1},
        {"a\xE4\xB8\xAD"
         "b",
         {VK_HOME, VK_RIGHT, VK_RIGHT},
         U"",
         "a\xE4\xB8\xAD"
         "b",
         4},
        {"a\xE4\xB8\xAD"
         "b",
         {VK_HOME, VK_RIGHT, VK_DELETE},
         U"",
         "ab",
         1},
        {"ac", {VK_HOME, VK_RIGHT}, U"b", "abc", 2},
        {"ab", {VK_END, VK_RIGHT, VK_DELETE}, U"", "ab", 2},
        {"ab", {VK_HOME, VK_LEFT, VK_BACK}, U"", "ab", 0},
    };
    for (const Case& c : cases)
    {
        HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
        SetText(hEdit, c.pszStart);
        for (UINT vk : c.keys)
            Key(hEdit, vk);
        Type(hEdit, c.typed);
        EXPECT_EQ(Text(hEdit), c.pszExpected) << c.pszStart;
        EXPECT_EQ(Sel(hEdit), std::make_pair(c.nCaret, c.nCaret)) << c.pszStart;
        DestroyWindow(hEdit);
    }
}

TEST_F(EditTest, TypingReplacesTheSelection)
{
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
    SetText(hEdit, "hello");
    SendMessageA(hEdit, EM_SETSEL, 1, 3);
    EXPECT_EQ(Sel(hEdit), std::make_pair(DWORD(1), DWORD(3)));
    Type(hEdit, U"Y");
    EXPECT_EQ(Text(hEdit), "hYlo");

    // What the dialog manager does when it moves the focus to an edit.
    SendMessageA(hEdit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(hEdit), std::make_pair(DWORD(0), DWORD(4)));
    Type(hEdit, U"x");
    EXPECT_EQ(Text(hEdit), "x");

    // A position inside a character is moved to its start.
    SetText(hEdit, "\xC3\xA9"
                   "a");
    SendMessageA(hEdit, EM_SETSEL, 1, 1);
    EXPECT_EQ(Sel(hEdit), std::make_pair(DWORD(0), DWORD(0)));
    // Backspace with a selection removes just the selection.
    SendMessageA(hEdit, EM_SETSEL, 0, 2);
    Key(hEdit, VK_BACK);
    EXPECT_EQ(Text(hEdit), "a");
}

TEST_F(EditTest, ASingleLineWithoutAutoScrollStopsAtItsWidth)
{
    HWND hFixed = MakeEdit(0, 5);
    Type(hFixed, U"abcdefg");
    EXPECT_EQ(Text(hFixed), "abcd") << "the caret keeps the last cell";
    EXPECT_EQ(CountOf(EN_MAXTEXT), 3);

    HWND hScrolling = MakeEdit(ES_AUTOHSCROLL, 5);
    Type(hScrolling, U"abcdefg");
    EXPECT_EQ(Text(hScrolling), "abcdefg");
}

TEST_F(EditTest, MultiLineBreaksWrapsAndMovesBetweenRows)
{
    HWND hMemo = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL, 10, 4);
    // Enter alone belongs to the dialog without ES_WANTRETURN.
    Type(hMemo, U"ab");
    Key(hMemo, VK_RETURN);
    EXPECT_EQ(Text(hMemo), "ab");

    HWND hWants = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 10, 4);
    Type(hWants, U"ab");
    Key(hWants, VK_RETURN);
    Type(hWants, U"c");
    EXPECT_EQ(Text(hWants), "ab\r\nc");
    EXPECT_EQ(SendMessageA(hWants, EM_GETLINECOUNT, 0, 0), 2);
    // The line break goes as one character.
    Key(hWants, VK_LEFT);
    Key(hWants, VK_BACK);
    EXPECT_EQ(Text(hWants), "abc");

    // Words wrap at the width: "hello " / "world " / "again".
    SetText(hMemo, "hello world again");
    EXPECT_EQ(SendMessageA(hMemo, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(hMemo, EM_LINEINDEX, 1, 0), 6);
    EXPECT_EQ(SendMessageA(hMemo, EM_LINEINDEX, 2, 0), 12);
    SendMessageA(hMemo, EM_SETSEL, 14, 14); // "ag|ain"
    Key(hMemo, VK_UP);
    EXPECT_EQ(Sel(hMemo).first, 8u) << "the same column one row up: \"wo|rld\"";
    Key(hMemo, VK_END);
    EXPECT_EQ(SendMessageA(hMemo, EM_LINEFROMCHAR, WPARAM(-1), 0), 1) << "end of the row";
    Key(hMemo, VK_DOWN);
    Key(hMemo, VK_DOWN);
    EXPECT_EQ(SendMessageA(hMemo, EM_LINEFROMCHAR, WPARAM(-1), 0), 2);
}

TEST_F(EditTest, ADisabledEditTakesNoInput)
{
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL);
    SetText(hEdit, "ab");
    EnableWindow(hEdit, FALSE);
    g_commands.clear();
    Type(hEdit, U"c");
    Key(hEdit, VK_BACK);
    EXPECT_EQ(Text(hEdit), "ab");
    EXPECT_EQ(CountOf(EN_CHANGE), 0);
}

TEST_F(EditTest, AsksForEnterOnlyWhenItWantsIt)
{
    MSG msg = {};
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    struct Case
    {
        DWORD dwStyle;
        bool bWantsEnter;
    };
    for (const Case& c : {Case{ES_AUTOHSCROLL, false}, Case{ES_MULTILINE, false},
                          Case{ES_MULTILINE | ES_WANTRETURN, true}})
    {
        HWND hEdit = MakeEdit(c.dwStyle, 10, 3);
        msg.hwnd = hEdit;
        LRESULT nCode = SendMessageA(hEdit, WM_GETDLGCODE, VK_RETURN, LPARAM(&msg));
        EXPECT_NE(nCode & DLGC_HASSETSEL, 0) << c.dwStyle;
        EXPECT_NE(nCode & DLGC_WANTCHARS, 0) << c.dwStyle;
        EXPECT_EQ((nCode & DLGC_WANTMESSAGE) != 0, c.bWantsEnter) << c.dwStyle;
        DestroyWindow(hEdit);
    }
}

TEST_F(EditTest, APasswordGivesItsTextButShowsNone)
{
    HWND hEdit = MakeEdit(ES_AUTOHSCROLL | ES_PASSWORD);
    Type(hEdit, U"s\u00e9cret");
    EXPECT_EQ(Text(hEdit), "s\xC3\xA9"
                           "cret");
    EXPECT_EQ(SendMessageA(hEdit, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(GetWindowTextLengthA(hEdit), 7);
}

// ---------------------------------------------------------------------------------------------
// In a dialog, with the user's keys

constexpr WORD kPassword = 301;
constexpr WORD kMemo = 302;

const DLGITEMTEMPLATEA kItems[] = {
    {"EDIT", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 0, 8, 8, 80,
     12, kPassword},
    {"EDIT", "old",
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 8, 24, 80,
     40, kMemo},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 8, 40, 14, IDOK},
};
const DLGTEMPLATEA kTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                0,
                                0,
                                0,
                                160,
                                96,
                                "Edits",
                                UINT(std::size(kItems)),
                                kItems};

HWND g_hDlg = nullptr;

INT_PTR CALLBACK EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        g_hDlg = hDlg;
        return TRUE;
    case WM_COMMAND:
        g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

int ChangesOf(WORD id)
{
    int n = 0;
    for (const CCommand& c : g_commands)
        n += c.id == id && c.code == EN_CHANGE ? 1 : 0;
    return n;
}

std::string DlgText(WORD id)
{
    char sz[128] = {};
    GetDlgItemTextA(g_hDlg, id, sz, sizeof(sz));
    return sz;
}

// The client area of a control as text, one string a row, trailing spaces removed.
std::vector<std::string> ClientText(const win32::Screen& screen, HWND hCtl)
{
    RECT rc = {};
    GetClientRect(hCtl, &rc);
    POINT org = {0, 0};
    ClientToScreen(hCtl, &org);
    std::vector<std::string> rows;
    for (LONG y = 0; y < rc.bottom; ++y)
    {
        std::u32string row;
        for (LONG x = 0; x < rc.right; ++x)
            row += screen.At(org.x + x, org.y + y).ch;
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        std::string utf8;
        for (char32_t ch : row)
            utf8 += ch < 0x80 ? std::string(1, char(ch)) : std::string("?");
        rows.push_back(utf8);
    }
    return rows;
}

TEST(EditInDialogTest, MasksPasswordsBreaksLinesWithCtrlEnterAndLeavesEnterToTheDialog)
{
    g_commands.clear();
    CScript script(60, 20);
    script->Text("p\u00e9")
        .Then(
            [](const win32::Screen& screen)
            {
                HWND hPassword = GetDlgItem(g_hDlg, kPassword);
                EXPECT_EQ(DlgText(kPassword), "p\xC3\xA9");
                EXPECT_EQ(ClientText(screen, hPassword)[0], "**") << ScreenText(screen);
                EXPECT_EQ(FindOnScreen(screen, "p").x, -1) << ScreenText(screen);
                // The caret stands after the last star.
                POINT org = {0, 0};
                ClientToScreen(hPassword, &org);
                EXPECT_TRUE(screen.m_bCaretVisible);
                EXPECT_EQ(screen.m_ptCaret.x, org.x + 2);
                EXPECT_EQ(screen.m_ptCaret.y, org.y);
            })
        .Tab() // into the memo, which selects its text: typing replaces it
        .Text("ab")
        .Key(VK_RETURN, false, true)
        .Text("cd")
        .Then(
            [](const win32::Screen& screen)
            {
                EXPECT_EQ(DlgText(kMemo), "ab\r\ncd");
                EXPECT_EQ(ChangesOf(kMemo), 5);
                std::vector<std::string> rows = ClientText(screen, GetDlgItem(g_hDlg, kMemo));
                ASSERT_GE(rows.size(), 3u);
                EXPECT_EQ(rows[0], "ab") << ScreenText(screen);
                EXPECT_EQ(rows[1], "cd") << ScreenText(screen);
                EXPECT_EQ(rows[2], "") << ScreenText(screen);
            })
        .Enter(); // Enter alone in the memo presses the default button
    INT_PTR nResult = DialogBoxIndirectParamA(nullptr, &kTemplate, nullptr, EditDlgProc, 0);
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(script->Pending(), 0u);
}

} // namespace
