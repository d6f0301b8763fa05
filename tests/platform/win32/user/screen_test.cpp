// The screen as a grid of cells, and controls that paint themselves into it.

#include "ScriptedInput.h"

#include <string>
#include <vector>

namespace
{

std::string Row(const win32::Screen& screen, int y)
{
    const std::string text = screen.ToText();
    size_t nStart = 0;
    for (int i = 0; i < y; ++i)
        nStart = text.find('\n', nStart) + 1;
    return text.substr(nStart, text.find('\n', nStart) - nStart);
}

TEST(ScreenTest, TextIsPutCellByCellWithWideCharactersTakingTwo)
{
    const RECT rcAll{0, 0, 10, 1};
    struct
    {
        const char* pszCase;
        int x;
        const char* pszText; // UTF-8, the system code page
        RECT rcClip;
        const char* pszRow;
        int nAdvance;
    } const cases[] = {
        {"plain", 1, "abc", rcAll, " abc", 3},
        {"wide", 0, "\xE4\xB8\xAD\xE6\x96\x87", rcAll, "\xE4\xB8\xAD\xE6\x96\x87", 4},
        {"a wide character that would be cut is left out",
         0,
         "a\xE4\xB8\xAD",
         {0, 0, 2, 1},
         "a",
         3},
        {"left of the clip", -1, "abc", rcAll, "bc", 3},
        {"past the right edge", 8, "abcd", rcAll, "        ab", 4},
        {"combining marks take no cell", 0, "e\xCC\x81x", rcAll, "ex", 2},
    };
    for (const auto& c : cases)
    {
        win32::Screen screen(10, 1);
        EXPECT_EQ(screen.PutText(c.x, 0, c.pszText, 0, c.rcClip), c.nAdvance) << c.pszCase;
        EXPECT_EQ(Row(screen, 0), c.pszRow) << c.pszCase;
    }
}

TEST(ScreenTest, OverwritingHalfAWideCharacterClearsTheOtherHalf)
{
    const RECT rc{0, 0, 6, 1};
    win32::Screen screen(6, 1);
    screen.PutText(0, 0, "\xE4\xB8\xAD\xE4\xB8\xAD", 0, rc);
    screen.PutText(1, 0, "x", 0, rc); // over the tail of the first
    screen.PutText(2, 0, "y", 0, rc); // over the head of the second
    EXPECT_EQ(Row(screen, 0), " xy");
    for (int x = 0; x < 4; ++x)
        EXPECT_FALSE(screen.At(x, 0).wideTail) << x;
}

TEST(ScreenTest, FillIsClippedToTheScreen)
{
    win32::Screen screen(4, 2);
    screen.Fill(RECT{-2, 1, 2, 5}, U'#', win32::CELL_REVERSE);
    EXPECT_EQ(screen.ToText(), "\n##\n");
    EXPECT_EQ(screen.At(1, 1).attrs, win32::CELL_REVERSE);
    screen.Resize(3, 1);
    EXPECT_EQ(screen.ToText(), "\n");
}

// Controls on a bare popup window, painted through the scripted display.
class PaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PaintTestParent";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_hParent = CreateWindowExA(0, "PaintTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 6,
                                    nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_hParent);
        UnregisterClassA("PaintTestParent", nullptr);
    }
    HWND Control(const char* pszClass, const char* pszText, DWORD dwStyle, int cx, int cy)
    {
        return CreateWindowExA(0, pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, cx, cy,
                               m_hParent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    }
    const win32::Screen& Painted(HWND hWnd)
    {
        UpdateWindow(hWnd);
        return m_script->LastScreen();
    }

    CScript m_script{20, 6};
    HWND m_hParent = nullptr;
};

TEST_F(PaintTest, StaticTextWrapsAndAligns)
{
    struct
    {
        const char* pszCase;
        DWORD dwStyle;
        const char* pszText;
        std::vector<const char*> rows;
    } const cases[] = {
        {"left, wrapped at spaces", SS_LEFT, "one two three", {"one two", "three", ""}},
        {"right", SS_RIGHT, "one two three", {"one two", "  three", ""}},
        {"centred", SS_CENTER, "ab", {"  ab", "", ""}},
        {"a long word is broken", SS_LEFT, "abcdefghij", {"abcdefg", "hij", ""}},
        {"line breaks kept", SS_LEFT, "a\nb", {"a", "b", ""}},
        {"the prefix is hidden", SS_LEFT, "&Save && go", {"Save &", "go", ""}},
        {"unless told", SS_LEFT | SS_NOPREFIX, "&Save", {"&Save", "", ""}},
        {"what does not fit is cut",
         SS_LEFT,
         "a b c d e f g h i j k l m n",
         {"a b c d", "e f g h", "i j k l"}},
    };
    for (const auto& c : cases)
    {
        const HWND h = Control("STATIC", c.pszText, c.dwStyle, 7, 3);
        const win32::Screen& screen = Painted(h);
        for (size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(Row(screen, int(y)), c.rows[y]) << c.pszCase << " row " << y;
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, MnemonicIsUnderlinedAndDisabledTextDim)
{
    const HWND h = Control("STATIC", "Sa&ve", SS_LEFT, 7, 1);
    const win32::Screen& screen = Painted(h);
    EXPECT_EQ(Row(screen, 0), "Save");
    EXPECT_EQ(screen.At(1, 0).attrs, 0);
    EXPECT_EQ(screen.At(2, 0).attrs, win32::CELL_UNDERLINE);
    EnableWindow(h, FALSE);
    EXPECT_EQ(Painted(h).At(0, 0).attrs, win32::CELL_DIM);
}

TEST_F(PaintTest, ButtonsDrawTheirKind)
{
    struct
    {
        const char* pszCase;
        DWORD dwStyle;
        UINT nCheck;
        int cy;
        std::vector<const char*> rows;
    } const cases[] = {
        {"push button", BS_PUSHBUTTON, 0, 1, {" [ Go ]"}},
        {"check box", BS_AUTOCHECKBOX, BST_UNCHECKED, 1, {"[ ] Go"}},
        {"checked", BS_AUTOCHECKBOX, BST_CHECKED, 1, {"[x] Go"}},
        {"text on the left", BS_AUTOCHECKBOX | BS_LEFTTEXT, BST_CHECKED, 1, {"   Go [x]"}},
        {"group box", BS_GROUPBOX, 0, 3, {"┌ Go ───┐", "│       │", "└───────┘"}},
    };
    for (const auto& c : cases)
    {
        const HWND h = Control("BUTTON", "&Go", c.dwStyle, 9, c.cy);
        SendMessageA(h, BM_SETCHECK, c.nCheck, 0);
        const win32::Screen& screen = Painted(h);
        for (size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(Row(screen, int(y)), c.rows[y]) << c.pszCase << " row " << y;
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, BorderIsABoxOrBracketsAndScrollBarLiesOutsideTheClient)
{
    struct
    {
        const char* pszCase;
        DWORD dwStyle;
        int cy;
        RECT rcClient;
        std::vector<const char*> rows;
    } const cases[] = {
        {"one row", WS_BORDER, 1, {0, 0, 4, 1}, {"[    ]"}},
        {"three rows", WS_BORDER, 3, {0, 0, 4, 1}, {"┌────┐", "│    │", "└────┘"}},
        {"scroll bar",
         WS_BORDER | WS_VSCROLL,
         4,
         {0, 0, 3, 2},
         {"┌────┐", "│   ▲│", "│   ▼│", "└────┘"}},
    };
    for (const auto& c : cases)
    {
        const HWND h = Control("STATIC", "", c.dwStyle | SS_LEFT, 6, c.cy);
        RECT rc;
        GetClientRect(h, &rc);
        EXPECT_EQ(rc.right, c.rcClient.right) << c.pszCase;
        EXPECT_EQ(rc.bottom, c.rcClient.bottom) << c.pszCase;
        const win32::Screen& screen = Painted(h);
        for (size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(Row(screen, int(y)), c.rows[y]) << c.pszCase << " row " << y;
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, ThumbFollowsTheScrollPosition)
{
    const HWND h = Control("STATIC", "", WS_VSCROLL, 2, 6);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 2, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    struct
    {
        int nPos;
        const char* pszColumn; // the bar from top to bottom
    } const cases[] = {
        {0, "▲█░░░▼"}, {8, "▲░░░█▼"}, {99, "▲░░░█▼"}, // past the end: held at the last page
    };
    for (const auto& c : cases)
    {
        SetScrollPos(h, SB_VERT, c.nPos, TRUE);
        const win32::Screen& screen = Painted(h);
        std::string column;
        for (int y = 0; y < 6; ++y)
            column += Row(screen, y).substr(1);
        EXPECT_EQ(column, c.pszColumn) << c.nPos;
    }
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 8);
}

} // namespace
