// Finding what a user sees on the window system's screen, for tests that click or check it.
#pragma once

#include <windows.h>
#include <winscript.h>

#include <string>
#include <string_view>

// The first cell where the text (UTF-8) begins, rows top to bottom; {-1, -1} if none.
inline POINT FindOnScreen(const win32::Screen& screen, std::string_view text)
{
    std::u32string chars;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t ch = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < n && i + k < text.size(); ++k)
            ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        chars.push_back(ch);
        i += n;
    }
    for (int y = 0; y < screen.Rows(); ++y)
        for (int x = 0; x + int(chars.size()) <= screen.Cols(); ++x)
        {
            bool bMatch = true;
            for (size_t i = 0; i < chars.size() && bMatch; ++i)
                bMatch = screen.At(x + int(i), y).ch == chars[i];
            if (bMatch)
                return POINT{x, y};
        }
    return POINT{-1, -1};
}

// The control id of the window with the focus.
inline int FocusId()
{
    return GetDlgCtrlID(GetFocus());
}
