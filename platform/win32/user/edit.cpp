// The edit control ("EDIT"): single-line and multi-line.
//
// The text is bytes of the system code page. Positions (the caret, EM_GETSEL, EM_SETSEL) are
// byte offsets that always fall between characters; the limit of EM_LIMITTEXT counts bytes, and
// a typed character that would cross it is refused whole. Keys arrive as WM_KEYDOWN (Backspace,
// Delete, Enter and the moving keys act there, so a character the window system makes of them
// is ignored) and typed characters as WM_CHAR code points.

#include "user_internal.h"
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace win32::detail
{
namespace
{

// Before EM_LIMITTEXT, as documented: 32,767 (here bytes).
constexpr size_t kDefaultLimit = 32767;
// EM_LIMITTEXT with 0.
constexpr size_t kMaxLimitSingle = 0x7FFFFFFE;
constexpr size_t kMaxLimitMulti = 0xFFFFFFFF;

// One character of the text as laid out.
struct CGlyph
{
    size_t nByte = 0;
    size_t cb = 0;
    char32_t ch = 0;
    int nCells = 1;
    bool bBreak = false; // "\r\n" or "\n" in a multi-line edit
};

// A row shows the glyphs [nFirst, nEnd); a line break glyph ends a row without showing.
struct CRow
{
    size_t nFirst = 0;
    size_t nEnd = 0;
};

struct CLayout
{
    std::vector<CGlyph> glyphs;
    std::vector<CRow> rows;
    RECT rcText = {0, 0, 0, 0}; // client cells the text shows in
    bool bBrackets = false;     // "[" and "]" around the text row(s)
    bool bFrame = false;
    int nTextRow = 0; // single-line: the row of the text

    int Width() const { return std::max<LONG>(1, rcText.right - rcText.left); }
    int Height() const { return std::max<LONG>(1, rcText.bottom - rcText.top); }
};

class CEditControl
{
public:
    explicit CEditControl(HWND hWnd) : m_hWnd(hWnd) {}

    LRESULT WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return DWORD(GetWindowLongA(m_hWnd, GWL_STYLE)); }
    bool IsMultiLine() const { return (Style() & ES_MULTILINE) != 0; }
    bool IsMasked() const { return (Style() & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD; }
    bool Wraps() const { return (Style() & (ES_MULTILINE | ES_AUTOHSCROLL)) == ES_MULTILINE; }

    std::vector<CGlyph> Glyphs(const std::string& text) const;
    CLayout Layout(const std::string& text) const;
    CLayout Layout() const { return Layout(m_strText); }
    static size_t GlyphAt(const CLayout& layout, size_t nByte);
    static size_t ByteOf(const CLayout& layout, size_t nGlyph);
    static size_t RowOf(const CLayout& layout, size_t nGlyph);
    static int CellsBetween(const CLayout& layout, size_t nFirst, size_t nEnd);
    size_t SnapToChar(size_t nByte) const;
    bool Fits(const std::string& text) const;

    size_t SelStart() const { return std::min(m_nCaret, m_nAnchor); }
    size_t SelEnd() const { return std::max(m_nCaret, m_nAnchor); }

    // Changes
    bool ReplaceSelection(std::string ins, bool bTyped);
    void DeleteRange(size_t nStart, size_t nEnd);
    void Changed(bool bNotify);
    void SetText(const char* psz);
    void MoveCaret(size_t nByte, bool bExtend);
    void ScrollToCaret();
    void UpdateCaret();
    void UpdateScrollBar(const CLayout& layout);
    void Invalidate() { InvalidateRect(m_hWnd, nullptr, FALSE); }

    // Input and painting
    void OnKeyDown(UINT vk);
    void OnChar(char32_t ch);
    void OnMouse(POINT pt, bool bExtend);
    size_t ByteAtPoint(POINT pt) const;
    void OnVScroll(int nCode);
    void Paint(CPainter& painter);

    HWND m_hWnd;
    std::string m_strText;
    size_t m_nCaret = 0;  // byte offset of the caret
    size_t m_nAnchor = 0; // the other end of the selection
    size_t m_nLimit = kDefaultLimit;
    char32_t m_chPassword = U'*';
    int m_nScrollX = 0; // first cell shown
    int m_nScrollY = 0; // first row shown
    bool m_bFocus = false;
    bool m_bModify = false;
    bool m_bDead = false;
    bool m_bDragging = false;
};

// ---------------------------------------------------------------------------------------------
// Layout

std::vector<CGlyph> CEditControl::Glyphs(const std::string& text) const
{
    std::vector<CGlyph> glyphs;
    bool bMulti = IsMultiLine();
    bool bMasked = IsMasked();
    int nMaskCells = CharCells(m_chPassword);
    const char* psz = text.c_str();
    size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        CGlyph g;
        g.nByte = i;
        if (bMulti && psz[i] == '\r' && i + 1 < n && psz[i + 1] == '\n')
        {
            g.cb = 2;
            g.bBreak = true;
        }
        else if (bMulti && psz[i] == '\n')
        {
            g.cb = 1;
            g.bBreak = true;
        }
        else
        {
            const char* pNext = CharNextA(psz + i);
            g.cb = std::max<size_t>(1, size_t(pNext - (psz + i)));
            g.cb = std::min(g.cb, n - i);
            std::u32string cps = ToCodePoints(std::string_view(psz + i, g.cb));
            g.ch = cps.empty() ? U'\uFFFD' : cps[0];
            if (g.ch < 0x20 || g.ch == 0x7F)
                g.ch = U' ';
        }
        g.nCells = g.bBreak ? 0 : bMasked ? nMaskCells : CharCells(g.ch);
        glyphs.push_back(g);
        i += g.cb;
    }
    return glyphs;
}

CLayout CEditControl::Layout(const std::string& text) const
{
    CLayout layout;
    DWORD dwStyle = Style();
    RECT rc = {0, 0, 0, 0};
    GetClientRect(m_hWnd, &rc);
    RECT rcWindow = {0, 0, 0, 0};
    GetWindowRect(m_hWnd, &rcWindow);
    // The border is ours to draw unless the window system already keeps it outside the client
    // area (it then takes a column on each side).
    bool bOwnBorder = (dwStyle & WS_BORDER) != 0 &&
                      rc.right - rc.left == rcWindow.right - rcWindow.left &&
                      rc.right - rc.left >= 3;
    int nRows = std::max<LONG>(1, rc.bottom - rc.top);
    bool bMulti = (dwStyle & ES_MULTILINE) != 0;
    if (bOwnBorder && bMulti && nRows >= 3)
    {
        layout.bFrame = true;
        rc = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    }
    else if (bOwnBorder)
    {
        layout.bBrackets = true;
        rc.left += 1;
        rc.right -= 1;
    }
    layout.rcText = rc;
    // A single line sits on the row that holds the control's vertical centre.
    layout.nTextRow = bMulti ? 0 : (nRows - 1) / 2;

    layout.glyphs = Glyphs(text);
    const auto& glyphs = layout.glyphs;
    bool bWrap = (dwStyle & (ES_MULTILINE | ES_AUTOHSCROLL)) == ES_MULTILINE;
    int nWidth = layout.Width();
    size_t nStart = 0;
    int nCells = 0;
    size_t nAfterSpace = SIZE_MAX; // the glyph after the last space of the row
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        const CGlyph& g = glyphs[i];
        if (g.bBreak)
        {
            layout.rows.push_back({nStart, i});
            nStart = i + 1;
            nCells = 0;
            nAfterSpace = SIZE_MAX;
            continue;
        }
        if (bWrap && nCells + g.nCells > nWidth && i > nStart)
        {
            // Wrap after the last space of the row, or else before this character.
            size_t nBreak = nAfterSpace != SIZE_MAX && nAfterSpace > nStart ? nAfterSpace : i;
            layout.rows.push_back({nStart, nBreak});
            nStart = nBreak;
            nCells = CellsBetween(layout, nBreak, i);
            nAfterSpace = SIZE_MAX;
            if (nCells + g.nCells > nWidth && i > nStart)
            {
                layout.rows.push_back({nStart, i});
                nStart = i;
                nCells = 0;
            }
        }
        nCells += g.nCells;
        if (g.ch == U' ')
            nAfterSpace = i + 1;
    }
    layout.rows.push_back({nStart, glyphs.size()});
    return layout;
}

// The glyph that starts at nByte, or the first after it (the count at the end).
size_t CEditControl::GlyphAt(const CLayout& layout, size_t nByte)
{
    auto it = std::lower_bound(layout.glyphs.begin(), layout.glyphs.end(), nByte,
                               [](const CGlyph& g, size_t n) { return g.nByte < n; });
    return size_t(it - layout.glyphs.begin());
}

size_t CEditControl::ByteOf(const CLayout& layout, size_t nGlyph)
{
    if (nGlyph >= layout.glyphs.size())
        return layout.glyphs.empty() ? 0 : layout.glyphs.back().nByte + layout.glyphs.back().cb;
    return layout.glyphs[nGlyph].nByte;
}

// The row the caret stands in when it is before glyph nGlyph: at a wrap, the row below.
size_t CEditControl::RowOf(const CLayout& layout, size_t nGlyph)
{
    auto it = std::upper_bound(layout.rows.begin(), layout.rows.end(), nGlyph,
                               [](size_t n, const CRow& r) { return n < r.nFirst; });
    return it == layout.rows.begin() ? 0 : size_t(it - layout.rows.begin()) - 1;
}

int CEditControl::CellsBetween(const CLayout& layout, size_t nFirst, size_t nEnd)
{
    int n = 0;
    for (size_t i = nFirst; i < nEnd && i < layout.glyphs.size(); ++i)
        n += layout.glyphs[i].nCells;
    return n;
}

size_t CEditControl::SnapToChar(size_t nByte) const
{
    if (nByte >= m_strText.size())
        return m_strText.size();
    CLayout layout;
    layout.glyphs = Glyphs(m_strText);
    size_t i = GlyphAt(layout, nByte);
    if (i < layout.glyphs.size() && layout.glyphs[i].nByte == nByte)
        return nByte;
    return i == 0 ? 0 : layout.glyphs[i - 1].nByte;
}

// Whether the text fits a control that does not scroll: without ES_AUTOHSCROLL a single line
// stops at the width, without ES_AUTOVSCROLL a multi-line edit stops at the height.
bool CEditControl::Fits(const std::string& text) const
{
    DWORD dwStyle = Style();
    CLayout layout = Layout(text);
    if ((dwStyle & ES_MULTILINE) == 0)
    {
        if ((dwStyle & ES_AUTOHSCROLL) != 0)
            return true;
        // The caret after the last character needs a cell too.
        return CellsBetween(layout, 0, layout.glyphs.size()) < layout.Width();
    }
    if ((dwStyle & ES_AUTOVSCROLL) != 0)
        return true;
    return int(layout.rows.size()) <= layout.Height();
}

// ---------------------------------------------------------------------------------------------
// Changes

// Puts ins in place of the selection. A typed text is refused whole when it would cross the
// limit; EM_REPLACESEL cuts it to the limit at a character boundary.
bool CEditControl::ReplaceSelection(std::string ins, bool bTyped)
{
    size_t nStart = SelStart();
    size_t nEnd = SelEnd();
    size_t cbKept = m_strText.size() - (nEnd - nStart);
    bool bOver = cbKept + ins.size() > m_nLimit;
    if (bOver)
    {
        if (bTyped)
        {
            NotifyParentCommand(m_hWnd, EN_MAXTEXT);
            return false;
        }
        size_t cbRoom = m_nLimit > cbKept ? m_nLimit - cbKept : 0;
        ins.resize(WholeCharsWithin(ins.c_str(), cbRoom));
    }
    std::string text = m_strText;
    text.replace(nStart, nEnd - nStart, ins);
    if (!Fits(text))
    {
        NotifyParentCommand(m_hWnd, EN_MAXTEXT);
        return false;
    }
    if (ins.empty() && nStart == nEnd)
    {
        if (bOver && !m_bDead)
            NotifyParentCommand(m_hWnd, EN_MAXTEXT);
        return false;
    }
    m_strText = std::move(text);
    m_nCaret = m_nAnchor = nStart + ins.size();
    m_bModify = true;
    Changed(true);
    if (bOver && !m_bDead)
        NotifyParentCommand(m_hWnd, EN_MAXTEXT);
    return true;
}

void CEditControl::DeleteRange(size_t nStart, size_t nEnd)
{
    if (nStart >= nEnd)
        return;
    m_strText.erase(nStart, nEnd - nStart);
    m_nCaret = m_nAnchor = nStart;
    m_bModify = true;
    Changed(true);
}

// After every change of the text: the window system's copy, the view, then the parent.
void CEditControl::Changed(bool bNotify)
{
    DefWindowProcA(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_strText.c_str()));
    ScrollToCaret();
    Invalidate();
    if (!bNotify)
        return;
    NotifyParentCommand(m_hWnd, EN_UPDATE);
    if (!m_bDead)
        NotifyParentCommand(m_hWnd, EN_CHANGE);
}

// WM_SETTEXT: the limit does not apply. A single-line edit reports the change; a multi-line
// one does not, as documented.
void CEditControl::SetText(const char* psz)
{
    m_strText = psz != nullptr ? psz : "";
    m_nCaret = m_nAnchor = 0;
    m_nScrollX = m_nScrollY = 0;
    m_bModify = false;
    Changed(!IsMultiLine());
}

void CEditControl::MoveCaret(size_t nByte, bool bExtend)
{
    m_nCaret = std::min(nByte, m_strText.size());
    if (!bExtend)
        m_nAnchor = m_nCaret;
    ScrollToCaret();
    Invalidate();
}

void CEditControl::ScrollToCaret()
{
    CLayout layout = Layout();
    size_t nGlyph = GlyphAt(layout, m_nCaret);
    size_t nRow = RowOf(layout, nGlyph);
    const CRow& row = layout.rows[nRow];
    int x = CellsBetween(layout, row.nFirst, nGlyph);
    int nWidth = layout.Width();
    if (!Wraps())
    {
        int nRowCells = CellsBetween(layout, row.nFirst, row.nEnd);
        if (x < m_nScrollX)
            m_nScrollX = x;
        else if (x >= m_nScrollX + nWidth)
            m_nScrollX = x - nWidth + 1;
        // No empty cells left of the text when it fits again.
        m_nScrollX = std::max(0, std::min(m_nScrollX, nRowCells + 1 - nWidth));
    }
    else
    {
        m_nScrollX = 0;
    }
    if (IsMultiLine())
    {
        int nHeight = layout.Height();
        if (int(nRow) < m_nScrollY)
            m_nScrollY = int(nRow);
        else if (int(nRow) >= m_nScrollY + nHeight)
            m_nScrollY = int(nRow) - nHeight + 1;
        m_nScrollY = std::max(0, std::min(m_nScrollY, int(layout.rows.size()) - nHeight));
        UpdateScrollBar(layout);
    }
    UpdateCaret();
}

void CEditControl::UpdateCaret()
{
    if (!m_bFocus)
        return;
    CLayout layout = Layout();
    size_t nGlyph = GlyphAt(layout, m_nCaret);
    size_t nRow = RowOf(layout, nGlyph);
    int x = CellsBetween(layout, layout.rows[nRow].nFirst, nGlyph) - m_nScrollX;
    x = std::clamp(x, 0, layout.Width() - 1);
    int y = IsMultiLine() ? int(nRow) - m_nScrollY : layout.nTextRow;
    SetCaretPos(layout.rcText.left + x, layout.rcText.top + y);
}

// A WS_VSCROLL edit keeps the window system's scroll bar in step with its rows.
void CEditControl::UpdateScrollBar(const CLayout& layout)
{
    if ((Style() & WS_VSCROLL) == 0)
        return;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, int(layout.rows.size()) - 1);
    si.nPage = UINT(layout.Height());
    si.nPos = m_nScrollY;
    SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

// ---------------------------------------------------------------------------------------------
// Input

void CEditControl::OnKeyDown(UINT vk)
{
    bool bShift = GetKeyState(VK_SHIFT) < 0;
    bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    bool bReadOnly = (Style() & ES_READONLY) != 0;
    CLayout layout = Layout();
    size_t nGlyph = GlyphAt(layout, m_nCaret);
    size_t nRow = RowOf(layout, nGlyph);
    const CRow& row = layout.rows[nRow];
    bool bHasSel = m_nCaret != m_nAnchor;
    switch (vk)
    {
    case VK_LEFT:
        if (bHasSel && !bShift)
            MoveCaret(SelStart(), false);
        else if (nGlyph > 0)
            MoveCaret(layout.glyphs[nGlyph - 1].nByte, bShift);
        break;
    case VK_RIGHT:
        if (bHasSel && !bShift)
            MoveCaret(SelEnd(), false);
        else if (nGlyph < layout.glyphs.size())
            MoveCaret(ByteOf(layout, nGlyph + 1), bShift);
        break;
    case VK_HOME:
        MoveCaret(bCtrl || !IsMultiLine() ? 0 : ByteOf(layout, row.nFirst), bShift);
        break;
    case VK_END:
    {
        if (bCtrl || !IsMultiLine())
        {
            MoveCaret(m_strText.size(), bShift);
            break;
        }
        // At a wrap the end of a row is the start of the next: stop before the row's last
        // character (the space the row was wrapped at) to stay in this row.
        size_t nEnd = row.nEnd;
        if (nEnd > row.nFirst && nRow + 1 < layout.rows.size() &&
            layout.rows[nRow + 1].nFirst == nEnd)
            --nEnd;
        MoveCaret(ByteOf(layout, nEnd), bShift);
        break;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    {
        if (!IsMultiLine())
            break;
        int nStep = vk == VK_UP || vk == VK_DOWN ? 1 : std::max(1, layout.Height() - 1);
        int nTo = int(nRow) + (vk == VK_UP || vk == VK_PRIOR ? -nStep : nStep);
        nTo = std::clamp(nTo, 0, int(layout.rows.size()) - 1);
        if (nTo == int(nRow))
            break;
        // The same column in the other row, or its end when it is shorter.
        int x = CellsBetween(layout, row.nFirst, nGlyph);
        const CRow& to = layout.rows[size_t(nTo)];
        size_t i = to.nFirst;
        int nCells = 0;
        while (i < to.nEnd && nCells + layout.glyphs[i].nCells <= x)
            nCells += layout.glyphs[i++].nCells;
        // At a wrap the end of a row is the start of the next: stay in this row.
        if (i == to.nEnd && i > to.nFirst && size_t(nTo) + 1 < layout.rows.size() &&
            layout.rows[size_t(nTo) + 1].nFirst == i)
            --i;
        MoveCaret(ByteOf(layout, i), bShift);
        break;
    }
    case VK_BACK:
        if (bReadOnly)
            break;
        if (bHasSel)
            ReplaceSelection(std::string(), false);
        else if (nGlyph > 0)
            DeleteRange(layout.glyphs[nGlyph - 1].nByte, m_nCaret);
        break;
    case VK_DELETE:
        if (bReadOnly)
            break;
        if (bHasSel)
            ReplaceSelection(std::string(), false);
        else if (nGlyph < layout.glyphs.size())
            DeleteRange(m_nCaret, ByteOf(layout, nGlyph + 1));
        break;
    case VK_RETURN:
        // Ctrl+Enter breaks the line; Enter alone only with ES_WANTRETURN (otherwise it is the
        // dialog's).
        if (IsMultiLine() && !bReadOnly && (bCtrl || (Style() & ES_WANTRETURN) != 0))
            ReplaceSelection("\r\n", true);
        break;
    default:
        break;
    }
}

void CEditControl::OnChar(char32_t ch)
{
    if (ch < 0x20 || ch == 0x7F)
        return;
    DWORD dwStyle = Style();
    if ((dwStyle & ES_READONLY) != 0)
        return;
    // Digits only, and without a beep.
    if ((dwStyle & ES_NUMBER) != 0 && (ch < U'0' || ch > U'9'))
        return;
    if ((dwStyle & ES_UPPERCASE) != 0 && ch >= U'a' && ch <= U'z')
        ch = ch - U'a' + U'A';
    else if ((dwStyle & ES_LOWERCASE) != 0 && ch >= U'A' && ch <= U'Z')
        ch = ch - U'A' + U'a';
    std::string ins;
    if (!AppendCodePoint(ins, ch))
        return;
    ReplaceSelection(ins, true);
}

size_t CEditControl::ByteAtPoint(POINT pt) const
{
    CLayout layout = Layout();
    size_t nRow = 0;
    if (IsMultiLine())
        nRow = size_t(std::clamp<LONG>(pt.y - layout.rcText.top + m_nScrollY, 0,
                                       LONG(layout.rows.size()) - 1));
    const CRow& row = layout.rows[nRow];
    int x = std::max<LONG>(0, pt.x - layout.rcText.left) + m_nScrollX;
    size_t i = row.nFirst;
    int nCells = 0;
    // A click on the right half of a wide character puts the caret after it.
    while (i < row.nEnd && nCells + (layout.glyphs[i].nCells + 1) / 2 <= x)
        nCells += layout.glyphs[i++].nCells;
    return ByteOf(layout, i);
}

void CEditControl::OnMouse(POINT pt, bool bExtend)
{
    MoveCaret(ByteAtPoint(pt), bExtend);
}

void CEditControl::OnVScroll(int nCode)
{
    if (!IsMultiLine())
        return;
    CLayout layout = Layout();
    int nHeight = layout.Height();
    int nMax = std::max(0, int(layout.rows.size()) - nHeight);
    int nTo = m_nScrollY;
    switch (nCode)
    {
    case SB_LINEUP:
        nTo -= 1;
        break;
    case SB_LINEDOWN:
        nTo += 1;
        break;
    case SB_PAGEUP:
        nTo -= nHeight;
        break;
    case SB_PAGEDOWN:
        nTo += nHeight;
        break;
    case SB_TOP:
        nTo = 0;
        break;
    case SB_BOTTOM:
        nTo = nMax;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS | SIF_POS;
        if (GetScrollInfo(m_hWnd, SB_VERT, &si))
            nTo = nCode == SB_THUMBTRACK ? si.nTrackPos : si.nPos;
        break;
    }
    default:
        return;
    }
    m_nScrollY = std::clamp(nTo, 0, nMax);
    UpdateScrollBar(layout);
    UpdateCaret();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CEditControl::Paint(CPainter& painter)
{
    DWORD dwStyle = Style();
    bool bEnabled = IsWindowEnabled(m_hWnd) != FALSE;
    uint8_t nBase = bEnabled ? 0 : CELL_DIM;
    painter.Clear(nBase);
    CLayout layout = Layout();
    const RECT& rc = layout.rcText;
    bool bMulti = (dwStyle & ES_MULTILINE) != 0;
    if (layout.bFrame)
        painter.Frame({0, 0, painter.Cols(), painter.Rows()}, nBase);

    size_t nSelStart = SelStart();
    size_t nSelEnd = SelEnd();
    bool bShowSel = m_bFocus || (dwStyle & ES_NOHIDESEL) != 0;
    int nRows = bMulti ? layout.Height() : 1;
    for (int r = 0; r < nRows; ++r)
    {
        int y = rc.top + (bMulti ? r : layout.nTextRow);
        if (layout.bBrackets)
        {
            painter.Char(rc.left - 1, y, U'[', nBase);
            painter.Char(rc.right, y, U']', nBase);
        }
        size_t nRow = bMulti ? size_t(m_nScrollY + r) : 0;
        if (nRow >= layout.rows.size())
            continue;
        const CRow& row = layout.rows[nRow];
        int xCell = 0; // cells of the row before glyph i
        for (size_t i = row.nFirst; i < row.nEnd; ++i)
        {
            const CGlyph& g = layout.glyphs[i];
            int x = xCell - m_nScrollX;
            xCell += g.nCells;
            if (x < 0)
                continue;
            if (x + g.nCells > layout.Width())
                break;
            uint8_t nAttrs = nBase;
            if (bShowSel && g.nByte >= nSelStart && g.nByte < nSelEnd)
                nAttrs |= CELL_REVERSE;
            painter.Char(rc.left + x, y, IsMasked() ? m_chPassword : g.ch, nAttrs);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The window procedure

LRESULT CEditControl::WndProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_CREATE:
    {
        auto* pcs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        m_strText = pcs != nullptr && pcs->lpszName != nullptr ? pcs->lpszName : "";
        DefWindowProcA(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_strText.c_str()));
        return 0;
    }
    case WM_SETTEXT:
        SetText(reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT:
    {
        char* pBuf = reinterpret_cast<char*>(lParam);
        if (pBuf == nullptr || wParam == 0)
            return 0;
        return LRESULT(CopyTextOut(m_strText, pBuf, size_t(wParam)));
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(m_strText.size());

    case EM_GETSEL:
    {
        DWORD nStart = DWORD(SelStart());
        DWORD nEnd = DWORD(SelEnd());
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = nStart;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = nEnd;
        return MAKELRESULT(std::min<DWORD>(nStart, 0xFFFF), std::min<DWORD>(nEnd, 0xFFFF));
    }
    case EM_SETSEL:
    {
        // A start of -1 keeps the caret and drops the selection; an end of -1 is the end.
        auto nStart = LONG_PTR(INT(wParam));
        auto nEnd = LONG_PTR(INT(lParam));
        if (nStart < 0)
        {
            m_nAnchor = m_nCaret;
            Invalidate();
            return 0;
        }
        size_t cb = m_strText.size();
        size_t nA = SnapToChar(std::min(size_t(nStart), cb));
        size_t nB = nEnd < 0 ? cb : SnapToChar(std::min(size_t(nEnd), cb));
        m_nAnchor = nA;
        m_nCaret = nB;
        ScrollToCaret();
        Invalidate();
        return 0;
    }
    case EM_REPLACESEL:
    {
        // Programs may replace text in a read-only edit too.
        const char* psz = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(psz != nullptr ? psz : "", false);
        return 0;
    }
    case EM_LIMITTEXT:
        m_nLimit = wParam != 0 ? size_t(wParam) : IsMultiLine() ? kMaxLimitMulti : kMaxLimitSingle;
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(m_nLimit);
    case EM_SETPASSWORDCHAR:
    {
        // A zero shows the text; any other character masks with it.
        DWORD dwStyle = Style();
        m_chPassword = char32_t(wParam);
        if (wParam == 0)
            SetWindowLongA(m_hWnd, GWL_STYLE, LONG(dwStyle & ~DWORD(ES_PASSWORD)));
        else
            SetWindowLongA(m_hWnd, GWL_STYLE, LONG(dwStyle | ES_PASSWORD));
        ScrollToCaret();
        Invalidate();
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return (Style() & ES_PASSWORD) != 0 ? LRESULT(m_chPassword) : 0;
    case EM_GETMODIFY:
        return m_bModify;
    case EM_SETMODIFY:
        m_bModify = wParam != 0;
        return 0;
    case EM_SETREADONLY:
    {
        DWORD dwStyle = Style();
        dwStyle = wParam != 0 ? (dwStyle | ES_READONLY) : (dwStyle & ~DWORD(ES_READONLY));
        SetWindowLongA(m_hWnd, GWL_STYLE, LONG(dwStyle));
        Invalidate();
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return IsMultiLine() ? LRESULT(Layout().rows.size()) : 1;
    case EM_GETFIRSTVISIBLELINE:
        return IsMultiLine() ? m_nScrollY : 0;
    case EM_LINEINDEX:
    {
        CLayout layout = Layout();
        size_t nLine = INT(wParam) < 0 ? RowOf(layout, GlyphAt(layout, m_nCaret)) : wParam;
        if (nLine >= layout.rows.size())
            return -1;
        return LRESULT(ByteOf(layout, layout.rows[nLine].nFirst));
    }
    case EM_LINEFROMCHAR:
    {
        CLayout layout = Layout();
        size_t nByte = INT(wParam) < 0 ? m_nCaret : std::min(size_t(wParam), m_strText.size());
        return LRESULT(RowOf(layout, GlyphAt(layout, nByte)));
    }
    case EM_LINELENGTH:
    {
        CLayout layout = Layout();
        size_t nByte = INT(wParam) < 0 ? m_nCaret : std::min(size_t(wParam), m_strText.size());
        const CRow& row = layout.rows[RowOf(layout, GlyphAt(layout, nByte))];
        return LRESULT(ByteOf(layout, row.nEnd) - ByteOf(layout, row.nFirst));
    }
    case EM_GETLINE:
    {
        // The buffer's first WORD gives its size; the line is copied without a terminator.
        CLayout layout = Layout();
        char* pBuf = reinterpret_cast<char*>(lParam);
        if (pBuf == nullptr || wParam >= layout.rows.size())
            return 0;
        WORD cbBuf;
        std::memcpy(&cbBuf, pBuf, sizeof(cbBuf));
        const CRow& row = layout.rows[wParam];
        size_t nFirst = ByteOf(layout, row.nFirst);
        size_t cb = std::min<size_t>(ByteOf(layout, row.nEnd) - nFirst, cbBuf);
        std::memcpy(pBuf, m_strText.data() + nFirst, cb);
        return LRESULT(cb);
    }
    case EM_SCROLLCARET:
        ScrollToCaret();
        Invalidate();
        return TRUE;
    case EM_CANUNDO:
    case EM_UNDO:
        return FALSE;
    case EM_EMPTYUNDOBUFFER:
        return 0;

    case WM_GETDLGCODE:
    {
        LRESULT nCode = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        // Enter belongs to the dialog unless a multi-line edit wants it: with ES_WANTRETURN,
        // or as Ctrl+Enter.
        const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
        if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN &&
            IsMultiLine() && ((Style() & ES_WANTRETURN) != 0 || GetKeyState(VK_CONTROL) < 0))
            nCode |= DLGC_WANTMESSAGE;
        return nCode;
    }
    case WM_SETFOCUS:
        m_bFocus = true;
        CreateCaret(m_hWnd, nullptr, 1, 1);
        UpdateCaret();
        ShowCaret(m_hWnd);
        Invalidate();
        NotifyParentCommand(m_hWnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_bFocus = false;
        m_bDragging = false;
        DestroyCaret();
        Invalidate();
        NotifyParentCommand(m_hWnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
    case WM_SIZE:
        ScrollToCaret();
        Invalidate();
        return 0;
    case WM_PAINT:
        PaintClient(m_hWnd, [this](CPainter& painter) { Paint(painter); });
        UpdateCaret();
        return 0;
    case WM_KEYDOWN:
        if (IsWindowEnabled(m_hWnd))
            OnKeyDown(UINT(wParam));
        return 0;
    case WM_CHAR:
        if (IsWindowEnabled(m_hWnd))
            OnChar(char32_t(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(m_hWnd))
            return 0;
        if (GetFocus() != m_hWnd)
        {
            SetFocus(m_hWnd);
            if (m_bDead)
                return 0;
        }
        OnMouse({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, (wParam & MK_SHIFT) != 0);
        m_bDragging = true;
        SetCapture(m_hWnd);
        return 0;
    case WM_MOUSEMOVE:
        if (m_bDragging && (wParam & MK_LBUTTON) != 0)
            OnMouse({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
        return 0;
    case WM_LBUTTONUP:
        if (m_bDragging)
        {
            m_bDragging = false;
            if (GetCapture() == m_hWnd)
                ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        OnVScroll(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    case WM_DESTROY:
        m_bDead = true;
        if (m_bFocus)
            DestroyCaret();
        break;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}

WNDCLASSA EditClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ControlWndProc<CEditControl>;
    wc.lpszClassName = "EDIT";
    return wc;
}

const CSystemClass s_editClass(EditClass());

} // namespace
} // namespace win32::detail
