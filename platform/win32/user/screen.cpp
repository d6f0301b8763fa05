// The cell grid, the display the window system uses, and how text is measured in cells.
#include "wndmgr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace win32
{

namespace
{

IDisplay* g_pDisplay = nullptr;

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80)
        out += char(ch);
    else if (ch < 0x800)
    {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    }
    else if (ch < 0x10000)
    {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
    else
    {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

// Used when the C library has no UTF-8 locale to ask: the East Asian wide blocks.
int TableCells(char32_t ch)
{
    if ((ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x200B && ch <= 0x200F) ||
        (ch >= 0xFE20 && ch <= 0xFE2F))
        return 0;
    if ((ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0x303E) ||
        (ch >= 0x3041 && ch <= 0x33FF) || (ch >= 0x3400 && ch <= 0x4DBF) ||
        (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xA000 && ch <= 0xA4CF) ||
        (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) ||
        (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
        (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x1F300 && ch <= 0x1F64F) ||
        (ch >= 0x20000 && ch <= 0x3FFFD))
        return 2;
    return 1;
}

locale_t Utf8Locale()
{
    static const locale_t s_locale = []
    {
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (loc == locale_t(0))
            loc = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
        return loc;
    }();
    return s_locale;
}

} // namespace

void SetDisplay(IDisplay* pDisplay)
{
    g_pDisplay = pDisplay;
    auto& st = detail::State();
    st.m_bInputEnded = false;
    st.m_bDirty = true;
}

IDisplay* GetDisplay()
{
    return g_pDisplay;
}

Screen::Screen(int cols, int rows) : m_nCols(0), m_nRows(0)
{
    Resize(cols, rows);
}

void Screen::Resize(int cols, int rows)
{
    m_nCols = cols > 0 ? cols : 0;
    m_nRows = rows > 0 ? rows : 0;
    m_cells.assign(size_t(m_nCols) * size_t(m_nRows), Cell{});
    m_bCaretVisible = false;
}

void Screen::Clear()
{
    std::fill(m_cells.begin(), m_cells.end(), Cell{});
    m_bCaretVisible = false;
}

namespace
{

// Writes one cell, mending the halves of a wide character it overwrites.
void SetCell(Screen& screen, int x, int y, char32_t ch, uint8_t attrs, bool bTail)
{
    Cell& cell = screen.At(x, y);
    if (cell.wideTail && !bTail && x > 0)
        screen.At(x - 1, y) = Cell{U' ', screen.At(x - 1, y).attrs, false};
    if (!cell.wideTail && x + 1 < screen.Cols() && screen.At(x + 1, y).wideTail && !bTail)
        screen.At(x + 1, y) = Cell{U' ', screen.At(x + 1, y).attrs, false};
    cell = Cell{ch, attrs, bTail};
}

RECT ClipToScreen(const Screen& screen, const RECT& rc)
{
    RECT r = rc;
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > screen.Cols())
        r.right = screen.Cols();
    if (r.bottom > screen.Rows())
        r.bottom = screen.Rows();
    return r;
}

} // namespace

int Screen::PutText(int x, int y, std::string_view text, uint8_t attrs, const RECT& rcClip)
{
    const RECT rc = ClipToScreen(*this, rcClip);
    const std::u32string chars = detail::ToCodePoints(text);
    const int x0 = x;
    for (char32_t ch : chars)
    {
        const int w = detail::CharCells(ch);
        if (w == 0)
            continue;
        if (ch < 0x20 || ch == 0x7F)
            ch = U' ';
        if (y >= rc.top && y < rc.bottom && x >= rc.left && x + w <= rc.right)
        {
            SetCell(*this, x, y, ch, attrs, false);
            if (w == 2)
                SetCell(*this, x + 1, y, U' ', attrs, true);
        }
        x += w;
    }
    return x - x0;
}

void Screen::Fill(const RECT& rcFill, char32_t ch, uint8_t attrs)
{
    const RECT rc = ClipToScreen(*this, rcFill);
    if (rc.left >= rc.right || rc.top >= rc.bottom)
        return;
    for (int y = rc.top; y < rc.bottom; ++y)
    {
        // Only the ends can cut a double-width character that goes on outside the rectangle:
        // its other half becomes a blank, as when each cell is set by itself.
        if (At(rc.left, y).wideTail && rc.left > 0)
            At(rc.left - 1, y) = Cell{U' ', At(rc.left - 1, y).attrs, false};
        if (rc.right < m_nCols && At(rc.right, y).wideTail)
            At(rc.right, y) = Cell{U' ', At(rc.right, y).attrs, false};
        Cell* pRow = &At(0, y);
        std::fill(pRow + rc.left, pRow + rc.right, Cell{ch, attrs, false});
    }
}

void Screen::PutChar(int x, int y, char32_t ch, uint8_t attrs)
{
    if (x >= 0 && y >= 0 && x < m_nCols && y < m_nRows)
        SetCell(*this, x, y, ch, attrs, false);
}

std::string Screen::ToText() const
{
    std::string out;
    for (int y = 0; y < m_nRows; ++y)
    {
        std::string line;
        for (int x = 0; x < m_nCols; ++x)
        {
            const Cell& cell = At(x, y);
            if (!cell.wideTail)
                AppendUtf8(line, cell.ch);
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

namespace detail
{

namespace
{

// The widths of the characters below U+3000 (lines, boxes, arrows, most alphabets) once
// asked, so painting a frame does not switch the thread's locale for each cell: the width plus
// one, 0 while not yet asked.
constexpr char32_t kKnownWidths = 0x3000;
std::array<std::atomic<uint8_t>, kKnownWidths> g_arrWidths{};

int AskedCells(char32_t ch)
{
    if (const locale_t loc = Utf8Locale(); loc != locale_t(0))
    {
        const locale_t old = uselocale(loc);
        const int w = wcwidth(wchar_t(ch));
        uselocale(old);
        if (w >= 0)
            return w > 2 ? 2 : w;
        return 1;
    }
    return TableCells(ch);
}

} // namespace

int CharCells(char32_t ch)
{
    // ASCII, control characters included, takes one cell.
    if (ch <= 0x7F)
        return 1;
    if (ch < kKnownWidths)
    {
        std::atomic<uint8_t>& known = g_arrWidths[ch];
        uint8_t w = known.load(std::memory_order_relaxed);
        if (w == 0)
        {
            w = static_cast<uint8_t>(AskedCells(ch) + 1);
            known.store(w, std::memory_order_relaxed);
        }
        return w - 1;
    }
    return AskedCells(ch);
}

int TextCells(std::string_view text)
{
    // An ASCII byte is the same character in every code page, and takes one cell.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return int(text.size());
    int n = 0;
    for (char32_t ch : ToCodePoints(text))
        n += CharCells(ch);
    return n;
}

std::u32string ToCodePoints(std::string_view text)
{
    std::u32string out;
    if (text.empty())
        return out;
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(),
                                      int(wide.size()));
    if (n <= 0)
        return out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out += char32_t(wide[size_t(i)]);
    return out;
}

std::string FromCodePoints(std::u32string_view text)
{
    std::string out;
    for (char32_t ch : text)
        AppendCodePoint(out, ch);
    return out;
}

bool AppendCodePoint(std::string& text, char32_t ch)
{
    if (ch < 0x80)
    {
        text += char(ch);
        return true;
    }
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return false;
    const wchar_t wide[1] = {wchar_t(ch)};
    char bytes[8];
    const int n =
        WideCharToMultiByte(CP_ACP, 0, wide, 1, bytes, int(sizeof bytes), nullptr, nullptr);
    if (n <= 0)
        return false;
    // A code page without the character puts in a stand-in; the way back tells.
    wchar_t back[2] = {0, 0};
    if (MultiByteToWideChar(CP_ACP, 0, bytes, n, back, 2) != 1 || back[0] != wide[0])
        return false;
    text.append(bytes, size_t(n));
    return true;
}

char32_t FoldCase(char32_t ch)
{
    if (ch < 0x80)
        return (ch >= U'A' && ch <= U'Z') ? ch + 32 : ch;
    if (const locale_t loc = Utf8Locale(); loc != locale_t(0))
        return char32_t(towlower_l(wint_t(ch), loc));
    return ch;
}

size_t WholeCharsWithin(const char* psz, size_t cbMax)
{
    size_t cb = 0;
    while (psz[cb] != '\0')
    {
        const size_t cbNext = size_t(CharNextA(psz + cb) - psz);
        if (cbNext <= cb || cbNext > cbMax)
            break;
        cb = cbNext;
    }
    return cb;
}

size_t CopyTextOut(const std::string& text, char* pBuf, size_t cbBuf)
{
    const size_t cb = WholeCharsWithin(text.c_str(), cbBuf - 1);
    std::memcpy(pBuf, text.data(), cb);
    pBuf[cb] = '\0';
    return cb;
}

char32_t Mnemonic(std::string_view text)
{
    const std::u32string chars = ToCodePoints(text);
    for (size_t i = 0; i + 1 < chars.size(); ++i)
    {
        if (chars[i] != U'&')
            continue;
        if (chars[i + 1] == U'&')
        {
            ++i;
            continue;
        }
        return FoldCase(chars[i + 1]);
    }
    return 0;
}

std::vector<std::string> WrapText(std::string_view text, int nWidth, bool bPrefix)
{
    // Works on code points so that a line never ends inside a character.
    std::vector<std::string> lines;
    const std::u32string chars = ToCodePoints(text);
    if (nWidth < 1)
        nWidth = 1;
    size_t i = 0;
    while (i <= chars.size())
    {
        // One source line up to '\n'.
        size_t nEnd = chars.find(U'\n', i);
        if (nEnd == std::u32string::npos)
            nEnd = chars.size();
        std::u32string_view line(chars.data() + i, nEnd - i);
        if (!line.empty() && line.back() == U'\r')
            line.remove_suffix(1);
        do
        {
            // Take characters while they fit; break at the last space if there was one.
            int nCells = 0;
            size_t n = 0;
            size_t nBreak = std::u32string::npos;
            while (n < line.size())
            {
                char32_t ch = line[n];
                size_t nStep = 1;
                if (bPrefix && ch == U'&' && n + 1 < line.size())
                {
                    ch = line[n + 1];
                    nStep = 2;
                }
                const int w = CharCells(ch);
                if (nCells + w > nWidth && n > 0)
                    break;
                if (ch == U' ')
                    nBreak = n;
                nCells += w;
                n += nStep;
            }
            size_t nTake = n;
            size_t nSkip = n;
            if (n < line.size())
            {
                if (line[n] == U' ')
                    nSkip = n + 1;
                else if (nBreak != std::u32string::npos && nBreak > 0)
                {
                    nTake = nBreak;
                    nSkip = nBreak + 1;
                }
            }
            std::u32string_view piece = line.substr(0, nTake);
            while (!piece.empty() && piece.back() == U' ')
                piece.remove_suffix(1);
            lines.push_back(FromCodePoints(piece));
            line.remove_prefix(nSkip);
        } while (!line.empty());
        i = nEnd + 1;
    }
    return lines;
}

} // namespace detail

} // namespace win32
