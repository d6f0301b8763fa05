// The "STATIC" class: text labels, left, centred or right, wrapped within their rectangle.
#include "wndmgr.h"

#include <algorithm>

using namespace win32;
using namespace win32::detail;

namespace
{

LRESULT CALLBACK StaticProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

const CSystemClass s_staticClass(
    []
    {
        WNDCLASSA wc{};
        wc.style = CS_PARENTDC;
        wc.lpfnWndProc = StaticProc;
        wc.lpszClassName = "STATIC";
        return wc;
    }());

void Paint(HWND hWnd, CPainter& painter)
{
    const DWORD dwStyle = DWORD(GetWindowLongA(hWnd, GWL_STYLE));
    const DWORD type = dwStyle & SS_TYPEMASK;
    const bool bPrefix = !(dwStyle & SS_NOPREFIX);
    const uint8_t attrs = IsWindowEnabled(hWnd) ? 0 : CELL_DIM;
    painter.Clear();
    const int nLength = GetWindowTextLengthA(hWnd);
    std::string text(size_t(nLength) + 1, '\0');
    GetWindowTextA(hWnd, text.data(), nLength + 1);
    text.resize(size_t(nLength));

    std::vector<std::string> lines;
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        lines.push_back(text);
    else
        lines = WrapText(text, painter.Cols(), bPrefix);
    int y = 0;
    for (const std::string& line : lines)
    {
        if (y >= painter.Rows())
            break;
        const int w = TextCells(line) - (bPrefix && Mnemonic(line) ? 1 : 0);
        int x = 0;
        if (type == SS_CENTER)
            x = std::max(0, (painter.Cols() - w) / 2);
        else if (type == SS_RIGHT)
            x = std::max(0, painter.Cols() - w);
        if (bPrefix)
            painter.MnemonicText(x, y, line, attrs);
        else
            painter.Text(x, y, line, attrs);
        ++y;
    }
}

LRESULT CALLBACK StaticProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg)
    {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ENABLE:
        MarkDirty();
        return 0;
    case WM_LBUTTONDOWN:
        if (GetWindowLongA(hWnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParentCommand(hWnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (GetWindowLongA(hWnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParentCommand(hWnd, STN_DBLCLK);
        return 0;
    case WM_PAINT:
        PaintClient(hWnd, [hWnd](CPainter& painter) { Paint(hWnd, painter); });
        return 0;
    default:
        return DefWindowProcA(hWnd, Msg, wParam, lParam);
    }
}

} // namespace
