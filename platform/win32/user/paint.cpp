// Painting: the screen is recomposed from nothing whenever something changed, top-level windows
// bottom to top, each window's frame, then its client area (WM_PAINT), then its children.
#include "wndmgr.h"

#include <algorithm>

using namespace win32;
using namespace win32::detail;

namespace
{

// Paints in progress; an HDC is an index into this list plus one.
std::vector<std::unique_ptr<CPainter>>& Painters()
{
    // The painters are held by pointer, so one obtained from PainterFromDC stays where it is when
    // a nested BeginPaint makes the list grow.
    static std::vector<std::unique_ptr<CPainter>> s_painters;
    return s_painters;
}

// Set while Compose runs. RepaintIfDirty then returns early, so a WM_PAINT handler that calls
// UpdateWindow does not start a second composition inside the first.
bool g_bComposing = false;

} // namespace

namespace win32::detail
{

CPainter::CPainter(Screen& screen, const RECT& rcClient, const RECT& rcClip)
    : m_screen(screen), m_rcClient(rcClient)
{
    // Drawing is limited to the part of the client area that shows. If the two do not meet, the
    // clip is empty and nothing is drawn.
    IntersectRect(&m_rcClip, &rcClient, &rcClip);
}

int CPainter::Text(int x, int y, std::string_view text, uint8_t attrs)
{
    return m_screen.PutText(int(m_rcClient.left) + x, int(m_rcClient.top) + y, text, attrs,
                            m_rcClip);
}

// The width is returned even when nothing is drawn, so that a caller advances correctly past
// clipped cells. A character two cells wide is drawn whole or not at all.
int CPainter::Char(int x, int y, char32_t ch, uint8_t attrs)
{
    const int w = CharCells(ch);
    const int sx = int(m_rcClient.left) + x;
    const int sy = int(m_rcClient.top) + y;
    if (w > 0 && sy >= m_rcClip.top && sy < m_rcClip.bottom && sx >= m_rcClip.left &&
        sx + w <= m_rcClip.right && sx >= 0 && sy >= 0 && sx + w <= m_screen.Cols() &&
        sy < m_screen.Rows())
    {
        m_screen.PutChar(sx, sy, ch, attrs);
        // The second cell is blanked and marked as the tail of the wide character, so the pair can
        // be told from a character followed by a space.
        if (w == 2)
        {
            m_screen.PutChar(sx + 1, sy, U' ', attrs);
            m_screen.At(sx + 1, sy).wideTail = true;
        }
    }
    return w;
}

// An '&' is dropped and the character after it underlined, but only for the first such mark. "&&"
// draws one '&', and a single '&' at the end is drawn as it is. The advance counts the cells after
// this, so "&Yes" gives 3.
int CPainter::MnemonicText(int x, int y, std::string_view text, uint8_t attrs)
{
    const std::u32string chars = ToCodePoints(text);
    int nAdvance = 0;
    bool bUnderlined = false;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        char32_t ch = chars[i];
        uint8_t a = attrs;
        if (ch == U'&' && i + 1 < chars.size())
        {
            ch = chars[++i];
            if (ch != U'&' && !bUnderlined)
            {
                a |= CELL_UNDERLINE;
                bUnderlined = true;
            }
        }
        nAdvance += Char(x + nAdvance, y, ch, a);
    }
    return nAdvance;
}

void CPainter::Fill(const RECT& rc, char32_t ch, uint8_t attrs)
{
    RECT r{m_rcClient.left + rc.left, m_rcClient.top + rc.top, m_rcClient.left + rc.right,
           m_rcClient.top + rc.bottom};
    IntersectRect(&r, &r, &m_rcClip);
    m_screen.Fill(r, ch, attrs);
}

void CPainter::Clear(uint8_t attrs)
{
    Fill(RECT{0, 0, Cols(), Rows()}, U' ', attrs);
}

void CPainter::Frame(const RECT& rc, uint8_t attrs)
{
    const int l = int(rc.left), t = int(rc.top), r = int(rc.right) - 1, b = int(rc.bottom) - 1;
    // The right and bottom edges are exclusive, so r and b are the last cells inside. A frame
    // needs at least two cells each way. For 10 by 3 the horizontal lines fill columns 1 to 8 and
    // the vertical ones row 1, leaving the corners to the end.
    if (r <= l || b <= t)
        return;
    // The lines are one cell wide, so each is a clipped fill of its cells.
    Fill(RECT{l + 1, t, r, t + 1}, U'─', attrs);
    Fill(RECT{l + 1, b, r, b + 1}, U'─', attrs);
    Fill(RECT{l, t + 1, l + 1, b}, U'│', attrs);
    Fill(RECT{r, t + 1, r + 1, b}, U'│', attrs);
    Char(l, t, U'┌', attrs);
    Char(r, t, U'┐', attrs);
    Char(l, b, U'└', attrs);
    Char(r, b, U'┘', attrs);
}

CPainter* PainterFromDC(HDC hdc)
{
    const uintptr_t n = reinterpret_cast<uintptr_t>(hdc);
    auto& painters = Painters();
    // Zero is the null handle, and a number past the end belongs to a paint that has ended. Places
    // are used again, so a handle means something only between its BeginPaint and EndPaint.
    if (n == 0 || n > painters.size())
        return nullptr;
    return painters[n - 1].get();
}

// Used for drawing the bar and for clicks on it, so that both agree on where the thumb is. It
// returns false, with the outputs untouched, when everything fits on one page or there is no
// track.
bool ScrollThumb(const SCROLLINFO& si, int nTrack, int* pnAt, int* pnSize)
{
    const int nRange = si.nMax - si.nMin + 1;
    // A page size of 0, as in a bar whose owner never set one, counts as 1.
    const int nPage = std::max<int>(1, int(si.nPage));
    if (nRange <= nPage || nTrack <= 0)
        return false;
    // The thumb keeps the proportion of page to range but never vanishes. With a range of 50, a
    // page of 10 and a track of 20 it is 4 cells; at position 40, the last full page, it starts at
    // 16 * 40 / 40 = 16 and just reaches the end.
    const int nThumb = std::max(1, nTrack * nPage / nRange);
    *pnSize = nThumb;
    *pnAt = (nTrack - nThumb) * (si.nPos - si.nMin) / std::max(1, nRange - nPage);
    return true;
}

void DrawNonClient(CWindow& wnd)
{
    Screen& screen = State().m_screen;
    const RECT rcWindow = WindowRectOnScreen(wnd);
    RECT rcClip = VisibleClipOnScreen(wnd);
    IntersectRect(&rcClip, &rcClip, &rcWindow);
    const RECT in = NonClientInsets(wnd);
    const RECT rcClient = ClientRectOnScreen(wnd);
    // This painter's origin is the window's corner, not that of its client area, so the
    // coordinates below count from the frame.
    CPainter painter(screen, rcWindow, rcClip);
    const int cx = int(rcWindow.right - rcWindow.left);
    const int cy = int(rcWindow.bottom - rcWindow.top);
    const bool bCaption = (wnd.m_dwStyle & WS_CAPTION) == WS_CAPTION;

    // The insets decide the border: room on the left and top gives a full frame, room on the left
    // alone gives brackets at both ends of the rows.
    if (in.left > 0 && in.top > 0)
        painter.Frame(RECT{0, 0, cx, cy});
    else if (in.left > 0)
        for (int y = 0; y < cy; ++y)
        {
            painter.Char(0, y, U'[');
            painter.Char(cx - 1, y, U']');
        }
    if (bCaption && !wnd.IsChild())
    {
        const bool bClose = (wnd.m_dwStyle & WS_SYSMENU) != 0;
        // The title stops short of the close box and the corner. In a window 20 cells wide with a
        // close box it may use columns 2 to 14, and "[x]" stands in 16 to 18.
        const int nRight = cx - (bClose ? 5 : 2);
        if (!wnd.m_strText.empty() && nRight > 3)
        {
            // A painter of its own, with the title's strip as its area, cuts a long caption off at
            // the edge.
            CPainter title(
                screen,
                RECT{rcWindow.left + 2, rcWindow.top, rcWindow.left + nRight, rcWindow.top + 1},
                rcClip);
            const uint8_t attrs = State().m_hActive == wnd.m_hWnd ? CELL_BOLD : 0;
            title.Char(0, 0, U' ', attrs);
            const int n = title.Text(1, 0, wnd.m_strText, attrs);
            title.Char(1 + n, 0, U' ', attrs);
        }
        if (bClose && cx >= 6)
            painter.Text(cx - 4, 0, "[x]");
    }
    // Scroll bars lie just outside the client area.
    auto drawBar = [&](bool bVert)
    {
        const SCROLLINFO& si = bVert ? wnd.m_siVert : wnd.m_siHorz;
        const int nLength =
            bVert ? int(rcClient.bottom - rcClient.top) : int(rcClient.right - rcClient.left);
        if (nLength <= 0)
            return;
        const int x0 =
            bVert ? int(rcClient.right - rcWindow.left) : int(rcClient.left - rcWindow.left);
        const int y0 =
            bVert ? int(rcClient.top - rcWindow.top) : int(rcClient.bottom - rcWindow.top);
        auto at = [&](int i, char32_t ch, uint8_t a)
        { painter.Char(bVert ? x0 : x0 + i, bVert ? y0 + i : y0, ch, a); };
        int nThumbAt = 0, nThumb = 0;
        const bool bThumb = ScrollThumb(si, nLength - 2, &nThumbAt, &nThumb);
        // Without a thumb there is nothing to scroll, and the arrows are dimmed to show it.
        const uint8_t aArrow = bThumb ? 0 : CELL_DIM;
        // The track is laid over the full length first; the thumb and the arrows then overwrite
        // their cells.
        for (int i = 0; i < nLength; ++i)
            at(i, U'░', CELL_DIM);
        if (bThumb)
            for (int i = 0; i < nThumb; ++i)
                at(1 + nThumbAt + i, U'█', 0);
        if (nLength >= 2)
        {
            at(0, bVert ? U'▲' : U'◄', aArrow);
            at(nLength - 1, bVert ? U'▼' : U'►', aArrow);
        }
    };
    if (wnd.m_dwStyle & WS_VSCROLL)
        drawBar(true);
    // A frame already takes one row at the bottom, so the bar is drawn only if the insets leave a
    // row besides it.
    if ((wnd.m_dwStyle & WS_HSCROLL) && in.bottom > (in.top > 0 ? 1 : 0))
        drawBar(false);
}

} // namespace win32::detail

namespace
{

void PaintWindow(HWND hWnd)
{
    // The handler of WM_PAINT may destroy the window, so its memory is held until this call ends.
    // A hidden window returns here and takes its children with it.
    std::shared_ptr<CWindow> pWnd = HoldWindow(hWnd);
    if (!pWnd || !(pWnd->m_dwStyle & WS_VISIBLE))
        return;
    // A top-level window blanks its whole area, so that those below do not show through. A child
    // is drawn over what its parent has painted.
    if (!pWnd->IsChild())
        State().m_screen.Fill(WindowRectOnScreen(*pWnd), U' ', 0);
    DrawNonClient(*pWnd);
    SendMessageA(hWnd, WM_PAINT, 0, 0);
    if (!IsWindow(hWnd))
        return;
    // A copy, because painting a child may create or destroy windows and so change the list. A
    // handle that has died meanwhile is turned away at the top of the nested call.
    for (HWND h : std::vector<HWND>(pWnd->m_arrChildren))
        PaintWindow(h);
}

void Compose()
{
    auto& st = State();
    g_bComposing = true;
    st.m_bDirty = false;
    st.m_screen.Clear();
    for (HWND h : std::vector<HWND>(st.m_arrTopLevel))
        PaintWindow(h);
    // The terminal's cursor goes to the caret of the focus window.
    const CCaret& caret = st.m_caret;
    // The caret shows only while its own window has the focus and is visible, and no HideCaret is
    // outstanding.
    if (caret.m_hWnd != nullptr && caret.m_nHide <= 0 && caret.m_hWnd == st.m_hFocus &&
        IsVisibleChain(caret.m_hWnd))
    {
        const CWindow* p = LookupWindow(caret.m_hWnd);
        const RECT rcClient = ClientRectOnScreen(*p);
        RECT rcClip = VisibleClipOnScreen(*p);
        IntersectRect(&rcClip, &rcClip, &rcClient);
        // The caret's position is relative to the client area; outside the visible part of that
        // area it is not shown.
        const POINT pt{rcClient.left + caret.m_pt.x, rcClient.top + caret.m_pt.y};
        if (PtInRect(&rcClip, pt))
        {
            st.m_screen.m_bCaretVisible = true;
            st.m_screen.m_ptCaret = pt;
        }
    }
    g_bComposing = false;
    // What the WM_PAINT handlers did while painting is on the screen already.
    st.m_bDirty = false;
}

} // namespace

namespace win32::detail
{

// Acts only when the display and the screen differ in size. MessageBoxA calls it before laying out
// a box, and RepaintIfDirty before looking at the dirty flag.
void SyncScreenSize()
{
    auto& st = State();
    IDisplay* pDisplay = GetDisplay();
    if (pDisplay == nullptr)
        return;
    const SIZE size = pDisplay->GetSize();
    if (size.cx != st.m_screen.Cols() || size.cy != st.m_screen.Rows())
    {
        st.m_screen.Resize(int(size.cx), int(size.cy));
        CenterDialogs();
        st.m_bDirty = true;
    }
}

void RepaintIfDirty()
{
    auto& st = State();
    IDisplay* pDisplay = GetDisplay();
    // Must come before the test below, because a change of size sets the dirty flag.
    SyncScreenSize();
    if (!st.m_bDirty || g_bComposing)
        return;
    // Runs even without a display: the windows still get WM_PAINT and the flag is cleared, but
    // nothing is presented.
    Compose();
    if (pDisplay != nullptr)
        pDisplay->Present(st.m_screen);
}

} // namespace win32::detail

extern "C" HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    const CWindow* p = LookupWindow(hWnd);
    if (p == nullptr || lpPaint == nullptr)
        return nullptr;
    const RECT rcClient = ClientRectOnScreen(*p);
    auto& painters = Painters();
    painters.push_back(
        std::make_unique<CPainter>(State().m_screen, rcClient, VisibleClipOnScreen(*p)));
    *lpPaint = PAINTSTRUCT{};
    // The new painter is the last in the list, so the list's size is its index plus one. The first
    // paint gets 1, which leaves null free to mean failure.
    lpPaint->hdc = reinterpret_cast<HDC>(painters.size());
    // The whole client area, since the screen is always composed anew and no smaller update region
    // is kept.
    lpPaint->rcPaint = RECT{0, 0, rcClient.right - rcClient.left, rcClient.bottom - rcClient.top};
    return lpPaint->hdc;
}

extern "C" BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    auto& painters = Painters();
    if (lpPaint == nullptr)
        return FALSE;
    // With three paints open, ending the second leaves only the first.
    const uintptr_t n = reinterpret_cast<uintptr_t>(lpPaint->hdc);
    if (n == 0 || n > painters.size())
        return FALSE;
    // Paints end in the reverse order they began; drop this one and any left open inside it.
    painters.resize(n - 1);
    return TRUE;
}

// The rectangle and the erase flag are ignored. This only marks the screen; painting waits for
// RepaintIfDirty, which NextMessage calls when its queues are empty. A null window is accepted.
extern "C" BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    if (hWnd != nullptr && !IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MarkDirty();
    return TRUE;
}

extern "C" BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Repaints the whole screen, not just this window, and only if something has marked it dirty.
    RepaintIfDirty();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The caret: one, owned by a window; shown where the terminal puts its cursor.

extern "C" BOOL CreateCaret(HWND hWnd, HBITMAP, int, int)
{
    if (!IsWindow(hWnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& caret = State().m_caret;
    // There is one caret for all windows, so a new one replaces the old, together with its
    // position and hide count.
    caret = CCaret{};
    caret.m_hWnd = hWnd;
    MarkDirty();
    return TRUE;
}

extern "C" BOOL DestroyCaret(void)
{
    State().m_caret = CCaret{};
    MarkDirty();
    return TRUE;
}

extern "C" BOOL SetCaretPos(int X, int Y)
{
    auto& caret = State().m_caret;
    if (caret.m_hWnd == nullptr)
        return FALSE;
    // A caret set to the place it already has does not cause a repaint.
    if (caret.m_pt.x != X || caret.m_pt.y != Y)
    {
        caret.m_pt = POINT{X, Y};
        MarkDirty();
    }
    return TRUE;
}

extern "C" BOOL GetCaretPos(LPPOINT lpPoint)
{
    const auto& caret = State().m_caret;
    if (lpPoint == nullptr || caret.m_hWnd == nullptr)
        return FALSE;
    *lpPoint = caret.m_pt;
    return TRUE;
}

// Null stands for whichever window owns the caret; naming another window fails.
extern "C" BOOL ShowCaret(HWND hWnd)
{
    auto& caret = State().m_caret;
    if (caret.m_hWnd == nullptr || (hWnd != nullptr && hWnd != caret.m_hWnd))
        return FALSE;
    // Calls of HideCaret add up, so two of them need two of ShowCaret. Extra calls of ShowCaret
    // are not saved up, as the count is lowered only while above zero.
    if (caret.m_nHide > 0)
        --caret.m_nHide;
    MarkDirty();
    return TRUE;
}

extern "C" BOOL HideCaret(HWND hWnd)
{
    auto& caret = State().m_caret;
    if (caret.m_hWnd == nullptr || (hWnd != nullptr && hWnd != caret.m_hWnd))
        return FALSE;
    ++caret.m_nHide;
    MarkDirty();
    return TRUE;
}
