// What the built-in controls of the window system use: painting into the screen, registering
// their classes, notifying their parents, and measuring text in cells.
#pragma once

#include "windisplay.h"
#include "windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace win32::detail
{

// ---------------------------------------------------------------------------------------------
// Painting

// What a WM_PAINT handler draws with. BeginPaint hands one out and ps.hdc names it; find it
// again with PainterFromDC. Coordinates are cells of the window's client area, and everything
// drawn is clipped to that area (and to the client areas of the window's parents). The whole
// client area is to be drawn on every WM_PAINT: the screen is recomposed from nothing.
//
// The caret is set with the real calls: CreateCaret, SetCaretPos (client cells of the caret's
// window), ShowCaret; the terminal's cursor goes there while the caret's window has the focus.
class CPainter
{
public:
    CPainter(Screen& screen, const RECT& rcClient, const RECT& rcClip);

    // The client area's size in cells.
    int Cols() const { return int(m_rcClient.right - m_rcClient.left); }
    int Rows() const { return int(m_rcClient.bottom - m_rcClient.top); }

    // Draws text of the system code page from (x, y) rightwards; returns the cells it
    // advanced (a double-width character counts 2, clipped or not).
    int Text(int x, int y, std::string_view text, uint8_t attrs = 0);
    // Draws one character given as a code point; returns its width in cells.
    int Char(int x, int y, char32_t ch, uint8_t attrs = 0);
    // Draws text in which "&x" marks the mnemonic: the "&" is not shown and the character after
    // it is underlined; "&&" shows one "&". Returns the cells advanced.
    int MnemonicText(int x, int y, std::string_view text, uint8_t attrs = 0);
    void Fill(const RECT& rc, char32_t ch = U' ', uint8_t attrs = 0);
    // Fills the whole client area.
    void Clear(uint8_t attrs = 0);
    // A box of light lines on the edges of rc (at least 2 by 2 cells).
    void Frame(const RECT& rc, uint8_t attrs = 0);

private:
    Screen& m_screen;
    RECT m_rcClient; // the client area in screen cells
    RECT m_rcClip;   // in screen cells
};

// The painter of a paint in progress, or null when hdc names none.
CPainter* PainterFromDC(HDC hdc);

// Answers WM_PAINT: calls paint(CPainter&) between BeginPaint and EndPaint.
template <class TPaint> void PaintClient(HWND hWnd, TPaint&& paint)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hWnd, &ps);
    if (CPainter* pPainter = PainterFromDC(hdc))
        paint(*pPainter);
    EndPaint(hWnd, &ps);
}

// ---------------------------------------------------------------------------------------------
// Classes

// Registers a class of the window system itself ("BUTTON", "EDIT", ...): known to every module,
// whatever hInstance it passes. Safe to call from the constructor of a static object in any
// file of this library. Returns the class atom, 0 when the name is taken.
ATOM RegisterSystemClass(const WNDCLASSA& wc);

// Registers a system class while the library loads:
//   static const win32::detail::CSystemClass s_class(wc);
struct CSystemClass
{
    explicit CSystemClass(const WNDCLASSA& wc) { RegisterSystemClass(wc); }
};

// The window procedure of a control that keeps one object a window: made at the window's first
// message, dropped at WM_NCDESTROY. Each call holds its object, so a window destroyed from inside
// a notification keeps its object until the outermost call returns.
//   wc.lpfnWndProc = win32::detail::ControlWndProc<CMyControl>;
// where CMyControl is made from the HWND and has LRESULT WndProc(UINT, WPARAM, LPARAM).
template <class TControl>
LRESULT CALLBACK ControlWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    static std::unordered_map<HWND, std::shared_ptr<TControl>> s_mapControls;
    auto it = s_mapControls.find(hWnd);
    std::shared_ptr<TControl> pControl;
    if (it != s_mapControls.end())
    {
        pControl = it->second;
    }
    else
    {
        if (uMsg == WM_NCDESTROY)
            return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        pControl = std::make_shared<TControl>(hWnd);
        s_mapControls.emplace(hWnd, pControl);
    }
    if (uMsg == WM_NCDESTROY)
    {
        s_mapControls.erase(hWnd);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    return pControl->WndProc(uMsg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Notifications

// Sends the parent WM_COMMAND with MAKEWPARAM(the control's id, nCode) and the control's
// handle. Returns what the parent answered (0 when there is no parent). May destroy hCtl.
LRESULT NotifyParentCommand(HWND hCtl, UINT nCode);
// Fills hdr.hwndFrom and hdr.idFrom from hCtl and sends the parent WM_NOTIFY with the id in
// wParam. Returns what the parent answered. May destroy hCtl.
LRESULT NotifyParent(HWND hCtl, NMHDR& hdr);

// The dialog manager, moving the focus to a control by Tab, by a mnemonic or at the start of a
// dialog, sends it EM_SETSEL(0, -1) when its WM_GETDLGCODE answer has DLGC_HASSETSEL: an edit
// selects all its text then, and only then.

// True while the window shows as its dialog's default push button: a push button that has
// the focus, or the dialog's default button while no push button has the focus.
bool IsShownAsDefault(HWND hButton);

// ---------------------------------------------------------------------------------------------
// Text

// Cells a character takes: 2 for wide characters, 0 for combining marks, else 1.
int CharCells(char32_t ch);
// Cells a text of the system code page takes.
int TextCells(std::string_view text);
// The system code page and code points, both ways. A byte that starts no valid character
// becomes U+FFFD.
std::u32string ToCodePoints(std::string_view text);
// Appends ch in the system code page; false (and nothing appended) when it has no encoding.
bool AppendCodePoint(std::string& text, char32_t ch);
std::string FromCodePoints(std::u32string_view text);
// The mnemonic of a text ("&File" -> 'f'), lower-cased; 0 when there is none. "&&" is no
// mnemonic.
char32_t Mnemonic(std::string_view text);
// Lower-cases a character for comparing mnemonics and type-ahead.
char32_t FoldCase(char32_t ch);
// The bytes of the longest run of whole characters that starts psz, ends at or before its NUL
// and takes at most cbMax bytes: where a text may be cut without splitting a character.
size_t WholeCharsWithin(const char* psz, size_t cbMax);
// Copies text into a caller's buffer of cbBuf bytes (at least 1) as WM_GETTEXT does: cut to
// whole characters, NUL-terminated. Returns the bytes copied, the NUL not counted.
size_t CopyTextOut(const std::string& text, char* pBuf, size_t cbBuf);

} // namespace win32::detail
