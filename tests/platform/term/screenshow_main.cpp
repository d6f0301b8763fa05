// Presents a fixed Screen on the terminal display, sized to the terminal, and presents it again
// after every resize. Keys: h hides the caret, s shows it, q quits.
//
// Row 0: "plain", then "bold", "reverse", "under" and "dim" with their attributes.
// Row 1: "é字x", the wide character with its right half.
// Row 2: a wide character in the last column, where only its left half would fit.
// Row 3: a wide character in the last two columns.
// The caret sits at column 5 of row 4.

#include "termdisplay.h"

#include <string_view>

namespace
{

void PutAscii(win32::Screen& screen, int x, int y, std::string_view text, uint8_t attrs)
{
    for (char c : text)
    {
        win32::Cell& cell = screen.At(x++, y);
        cell.ch = char32_t(c);
        cell.attrs = attrs;
    }
}

void PutWide(win32::Screen& screen, int x, int y, char32_t ch)
{
    screen.At(x, y).ch = ch;
    if (x + 1 < screen.Cols())
    {
        screen.At(x + 1, y).ch = U' ';
        screen.At(x + 1, y).wideTail = true;
    }
}

void Show(CTerminalDisplay& display, bool bCaret)
{
    SIZE size = display.GetSize();
    win32::Screen screen(int(size.cx), int(size.cy));
    if (size.cx >= 50 && size.cy >= 5)
    {
        PutAscii(screen, 0, 0, "plain", 0);
        PutAscii(screen, 10, 0, "bold", win32::CELL_BOLD);
        PutAscii(screen, 20, 0, "reverse", win32::CELL_REVERSE);
        PutAscii(screen, 30, 0, "under", win32::CELL_UNDERLINE);
        PutAscii(screen, 40, 0, "dim", win32::CELL_DIM);
        screen.At(0, 1).ch = U'é';
        PutWide(screen, 1, 1, U'字');
        screen.At(3, 1).ch = U'x';
        PutAscii(screen, int(size.cx) - 4, 2, "end", 0);
        PutWide(screen, int(size.cx) - 1, 2, U'字');
        PutWide(screen, int(size.cx) - 2, 3, U'字');
        screen.m_bCaretVisible = bCaret;
        screen.m_ptCaret = {5, 4};
    }
    display.Present(screen);
}

} // namespace

int main()
{
    CTerminalDisplay display;
    if (!display.IsOpen())
        return 2;
    bool bCaret = true;
    Show(display, bCaret);
    win32::InputEvent ev;
    while (display.NextEvent(ev))
    {
        if (ev.kind == win32::InputKind::Char && ev.ch == U'q')
            break;
        if (ev.kind == win32::InputKind::Char && (ev.ch == U'h' || ev.ch == U's'))
            bCaret = ev.ch == U's';
        Show(display, bCaret);
    }
    return 0;
}
