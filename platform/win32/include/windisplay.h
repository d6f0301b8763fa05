// What the window system shows and what it is told: the screen as a grid of character cells,
// the input events a display hands over, and the display itself. The terminal display
// (platform/term) and the scripted display of the tests both implement IDisplay; the window
// system paints into one Screen and reads one stream of events through it.
#pragma once

#include "windows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win32
{

enum : uint8_t
{
    CELL_BOLD = 0x01,
    CELL_REVERSE = 0x02,
    CELL_UNDERLINE = 0x04,
    CELL_DIM = 0x08,
};

struct Cell
{
    char32_t ch = U' ';
    uint8_t attrs = 0;
    // The right half of a double-width character drawn in the cell before it.
    bool wideTail = false;

    bool operator==(const Cell&) const = default;
};

class Screen
{
public:
    explicit Screen(int cols = 80, int rows = 25);

    int Cols() const { return m_nCols; }
    int Rows() const { return m_nRows; }
    void Resize(int cols, int rows);
    void Clear();

    const Cell& At(int x, int y) const { return m_cells[size_t(y) * size_t(m_nCols) + size_t(x)]; }
    Cell& At(int x, int y) { return m_cells[size_t(y) * size_t(m_nCols) + size_t(x)]; }

    // Draws text of the system code page from (x, y) rightwards, clipped to rcClip and to the
    // screen; a double-width character that does not fit whole is not drawn. Returns the
    // number of cells the text advanced.
    int PutText(int x, int y, std::string_view text, uint8_t attrs, const RECT& rcClip);
    void Fill(const RECT& rc, char32_t ch, uint8_t attrs);
    // One cell, as Fill of a one-cell rectangle sets it; nothing outside the screen.
    void PutChar(int x, int y, char32_t ch, uint8_t attrs);

    // Where the terminal's cursor goes (the focus window's caret), if anywhere.
    bool m_bCaretVisible = false;
    POINT m_ptCaret = {0, 0};

    // The whole screen as UTF-8 text: one line a row, trailing spaces of each row removed.
    std::string ToText() const;

private:
    int m_nCols;
    int m_nRows;
    std::vector<Cell> m_cells;
};

enum class InputKind
{
    Key,       // a key that is not a character, or any key with Ctrl or Alt held: vk
    Char,      // a typed character: ch
    MouseDown, // button pressed at the cell (x, y) of the screen
    MouseUp,
    MouseMove,
    MouseWheel, // the wheel turned at the cell (x, y): wheel notches, away from the user > 0
    Resize,     // the display is now x columns by y rows
};

struct InputEvent
{
    InputKind kind = InputKind::Key;
    UINT vk = 0;     // VK_* of winuser.h
    char32_t ch = 0; // Unicode
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    int x = 0;
    int y = 0;
    int button = 0; // 0 left, 1 middle, 2 right
    int wheel = 0;
    // When it happened, in GetTickCount's milliseconds (GetMessageTime gives it to the window
    // that handles it); 0: when the window system takes it.
    DWORD time = 0;
};

class IDisplay
{
public:
    virtual ~IDisplay() = default;
    // The size the window system lays out against.
    virtual SIZE GetSize() const = 0;
    // Shows the screen as it now stands.
    virtual void Present(const Screen& screen) = 0;
    // Waits for the next event. False when there will be none (a scripted display that ran
    // dry, a terminal that went away): every modal loop then ends as if cancelled.
    virtual bool NextEvent(InputEvent& ev) = 0;
};

// The display the window system uses; null until the host sets one. Not owned.
void SetDisplay(IDisplay* pDisplay);
IDisplay* GetDisplay();

} // namespace win32
