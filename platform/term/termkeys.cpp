// Turning what the terminal sends into input events.
//
// curses decodes the keys its terminal description knows (keypad mode). Everything else that
// starts with Escape comes here byte by byte and is decoded by hand: Alt+key (Escape then the
// key), the common CSI and SS3 key sequences that a description may lack (Home as "ESC [ H" or
// "ESC [ 1 ~", modified arrows, "CSI u" keys), and the mouse, whose SGR reports we always read
// ourselves so that every terminal reports the same way, whatever its description claims.
//
// Terminals send no code of their own for Ctrl+Enter. With the newline translation off, Enter
// arrives as CR, so Ctrl+J (LF) is taken as Ctrl+Enter; a terminal that reports modified keys
// ("CSI 13;5u" or "CSI 27;5;13~") is understood as well.

#include "termdisplay.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <unistd.h>

using win32::InputEvent;
using win32::InputKind;

namespace
{

// The modifier parameter of xterm-style sequences: 1 + a bit set.
struct Modifiers
{
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

Modifiers ModifiersFromParam(int n)
{
    Modifiers mods;
    if (n < 2)
        return mods;
    int bits = n - 1;
    mods.shift = (bits & 1) != 0;
    mods.alt = (bits & (2 | 8)) != 0; // Alt, or Meta
    mods.ctrl = (bits & 4) != 0;
    return mods;
}

void SetKey(InputEvent& ev, UINT vk, Modifiers mods = {})
{
    ev = InputEvent{};
    ev.kind = InputKind::Key;
    ev.vk = vk;
    ev.shift = mods.shift;
    ev.ctrl = mods.ctrl;
    ev.alt = mods.alt;
}

void SetChar(InputEvent& ev, char32_t ch)
{
    ev = InputEvent{};
    ev.kind = InputKind::Char;
    ev.ch = ch;
}

// Alt held: the key still types its character, as the terminal sent it; the window system
// makes a mnemonic of it (WM_SYSCHAR).
void ApplyAlt(InputEvent& ev)
{
    ev.alt = true;
}

// A key given by its character code with modifiers, as "CSI u" and xterm's modifyOtherKeys
// report it.
bool KeyFromCode(int code, Modifiers mods, InputEvent& ev)
{
    switch (code)
    {
    case 8:
    case 127:
        SetKey(ev, VK_BACK, mods);
        return true;
    case 9:
        SetKey(ev, VK_TAB, mods);
        return true;
    case 13:
        SetKey(ev, VK_RETURN, mods);
        return true;
    case 27:
        SetKey(ev, VK_ESCAPE, mods);
        return true;
    }
    if (code < 0x20 || code > 0x10FFFF)
        return false;
    if (!mods.ctrl)
    {
        SetChar(ev, char32_t(code));
        ev.shift = mods.shift;
        ev.alt = mods.alt;
        return true;
    }
    if (code >= 'a' && code <= 'z')
        SetKey(ev, UINT(code - 'a' + 'A'), mods);
    else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        SetKey(ev, UINT(code), mods);
    else if (code == ' ')
        SetKey(ev, VK_SPACE, mods);
    else
    {
        SetChar(ev, char32_t(code));
        ev.shift = mods.shift;
        ev.ctrl = mods.ctrl;
        ev.alt = mods.alt;
    }
    return true;
}

// Parameters of a CSI sequence, "1;5" -> {1, 5}; missing ones are 0.
std::vector<int> SplitParams(const std::string& str)
{
    std::vector<int> params(1, 0);
    for (char c : str)
    {
        if (c == ';' || c == ':')
            params.push_back(0);
        else if (c >= '0' && c <= '9')
        {
            int& n = params.back();
            if (n < 100000)
                n = n * 10 + (c - '0');
        }
        else
            return {};
    }
    return params;
}

// F1..F12 from the number of a "CSI n ~" sequence.
int FunctionKeyFromTilde(int n)
{
    static const int s_anCodes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int i = 0; i < 12; ++i)
    {
        if (s_anCodes[i] == n)
            return i;
    }
    return -1;
}

} // namespace

bool CTerminalDisplay::NextEvent(InputEvent& ev)
{
    if (!IsOpen() || m_bInputEnded)
        return false;
    for (;;)
    {
        bool bEnded = false;
        if (TakeSignalEvent(ev, bEnded))
        {
            m_bInputEnded = bEnded;
            return !bEnded;
        }
        Token tok;
        if (!ReadToken(-1, tok))
        {
            if (SignalPending())
                continue;
            NoteTerminalGone();
            m_bInputEnded = true;
            return false;
        }
        InputEvent next;
        if (!tok.bKeyCode && tok.nValue == 26 && Suspend())
        {
            // Continued after Ctrl+Z: whatever was on the terminal is the shell's now.
            next.kind = InputKind::Resize;
            next.x = COLS;
            next.y = LINES;
        }
        else if (!Decode(tok, next))
            continue;
        if (next.kind == InputKind::Resize)
        {
            // Whatever the window system draws next must replace all that was on the
            // terminal: after a resize its contents are anyone's guess.
            m_bRepaint = true;
            if (m_bTooSmall)
            {
                m_bTooSmall = IsTooSmall(next.x, next.y);
                if (m_bTooSmall)
                    DrawTooSmall();
            }
        }
        else if (m_bTooSmall)
        {
            // Nothing the user sees belongs to the windows; only Escape still goes through so
            // that a terminal that cannot grow does not keep the user in.
            bool bEscape = next.kind == InputKind::Key && next.vk == VK_ESCAPE;
            if (!bEscape)
                continue;
        }
        ev = next;
        // What was read without waiting came with the bytes before it, however long the
        // program took over those: a burst of typing stays one burst.
        ev.time = m_nArrivedAt;
        return true;
    }
}

bool CTerminalDisplay::ReadToken(int nTimeoutMs, Token& tok)
{
    for (;;)
    {
        wtimeout(stdscr, nTimeoutMs < 0 ? 0 : nTimeoutMs);
        wint_t wch = 0;
        int r = wget_wch(stdscr, &wch);
        if (r != ERR)
        {
            tok.bKeyCode = r == KEY_CODE_YES;
            tok.nValue = unsigned(wch);
            return true;
        }
        if (nTimeoutMs >= 0 || SignalPending() || !WaitForInput())
            return false;
        m_nArrivedAt = GetTickCount();
    }
}

// Blocks until the terminal has input or a signal arrives (a resize shows up at the next
// read; one of ours has left a byte in the wake pipe, so it cannot slip in before the wait).
// False when the terminal is gone.
bool CTerminalDisplay::WaitForInput()
{
    pollfd afd[2] = {{m_nInFd, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    int r = poll(afd, 2, -1);
    if (r < 0)
        return errno == EINTR;
    if (afd[1].revents & POLLIN)
    {
        char buf[64];
        while (read(afd[1].fd, buf, sizeof(buf)) > 0)
        {
        }
        return true;
    }
    const pollfd& pfd = afd[0];
    if ((pfd.revents & POLLIN) == 0)
        return false; // hang-up or error with nothing left to read
    // Readable with nothing to read is the end of the input.
    int nPending = 0;
    if (ioctl(m_nInFd, FIONREAD, &nPending) < 0 || nPending <= 0)
        return false;
    return true;
}

bool CTerminalDisplay::Decode(const Token& tok, InputEvent& ev)
{
    if (tok.bKeyCode)
        return DecodeKeyCode(tok.nValue, ev);
    if (tok.nValue == 27)
        return DecodeEscape(ev);
    return DecodeChar(char32_t(tok.nValue), ev);
}

bool CTerminalDisplay::DecodeChar(char32_t ch, InputEvent& ev)
{
    switch (ch)
    {
    case 0:
        SetKey(ev, VK_SPACE, {.ctrl = true});
        return true;
    case 8:
    case 127:
        SetKey(ev, VK_BACK);
        return true;
    case 9:
        SetKey(ev, VK_TAB);
        return true;
    case 3:
        // Ctrl+C, which raw mode keeps from becoming SIGINT, leaves the way Escape does.
        SetKey(ev, VK_ESCAPE);
        return true;
    case 10:
        SetKey(ev, VK_RETURN, {.ctrl = true});
        return true;
    case 13:
        SetKey(ev, VK_RETURN);
        return true;
    case 27:
        SetKey(ev, VK_ESCAPE);
        return true;
    }
    if (ch < 27)
    {
        SetKey(ev, UINT('A' + ch - 1), {.ctrl = true});
        return true;
    }
    if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0) || ch > 0x10FFFF)
        return false;
    SetChar(ev, ch);
    return true;
}

bool CTerminalDisplay::DecodeKeyCode(unsigned int code, InputEvent& ev)
{
    const Modifiers shift = {.shift = true};
    switch (code)
    {
    case KEY_UP:
        SetKey(ev, VK_UP);
        return true;
    case KEY_DOWN:
        SetKey(ev, VK_DOWN);
        return true;
    case KEY_LEFT:
        SetKey(ev, VK_LEFT);
        return true;
    case KEY_RIGHT:
        SetKey(ev, VK_RIGHT);
        return true;
    case KEY_SR:
        SetKey(ev, VK_UP, shift);
        return true;
    case KEY_SF:
        SetKey(ev, VK_DOWN, shift);
        return true;
    case KEY_SLEFT:
        SetKey(ev, VK_LEFT, shift);
        return true;
    case KEY_SRIGHT:
        SetKey(ev, VK_RIGHT, shift);
        return true;
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
        SetKey(ev, VK_HOME);
        return true;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
        SetKey(ev, VK_END);
        return true;
    case KEY_SHOME:
        SetKey(ev, VK_HOME, shift);
        return true;
    case KEY_SEND:
        SetKey(ev, VK_END, shift);
        return true;
    case KEY_PPAGE:
    case KEY_A3:
        SetKey(ev, VK_PRIOR);
        return true;
    case KEY_NPAGE:
    case KEY_C3:
        SetKey(ev, VK_NEXT);
        return true;
    case KEY_SPREVIOUS:
        SetKey(ev, VK_PRIOR, shift);
        return true;
    case KEY_SNEXT:
        SetKey(ev, VK_NEXT, shift);
        return true;
    case KEY_IC:
        SetKey(ev, VK_INSERT);
        return true;
    case KEY_SIC:
        SetKey(ev, VK_INSERT, shift);
        return true;
    case KEY_DC:
        SetKey(ev, VK_DELETE);
        return true;
    case KEY_SDC:
        SetKey(ev, VK_DELETE, shift);
        return true;
    case KEY_BTAB:
        SetKey(ev, VK_TAB, shift);
        return true;
    case KEY_ENTER:
        SetKey(ev, VK_RETURN);
        return true;
    case KEY_BACKSPACE:
        SetKey(ev, VK_BACK);
        return true;
    case KEY_RESIZE:
        ev = InputEvent{};
        ev.kind = InputKind::Resize;
        ev.x = COLS;
        ev.y = LINES;
        return true;
    }
    if (code >= unsigned(KEY_F(1)) && code <= unsigned(KEY_F(63)))
    {
        // Terminals number the modified function keys on: 13-24 Shift, 25-36 Ctrl, 37-48
        // Ctrl+Shift, 49-60 Alt.
        int n = int(code) - KEY_F(1);
        int group = n / 12;
        Modifiers mods;
        mods.shift = group == 1 || group == 3 || group == 5;
        mods.ctrl = group == 2 || group == 3;
        mods.alt = group >= 4;
        SetKey(ev, UINT(VK_F1 + n % 12), mods);
        return true;
    }
    if (code > KEY_MAX)
    {
        // Keys from the description's extended capabilities, named like "kUP5": the base
        // key, then the modifier parameter.
        static const struct
        {
            const char* pszName;
            UINT vk;
        } s_keys[] = {{"kUP", VK_UP},     {"kDN", VK_DOWN},  {"kLFT", VK_LEFT},  {"kRIT", VK_RIGHT},
                      {"kHOM", VK_HOME},  {"kEND", VK_END},  {"kPRV", VK_PRIOR}, {"kNXT", VK_NEXT},
                      {"kDC", VK_DELETE}, {"kIC", VK_INSERT}};
        const char* pszName = keyname(int(code));
        if (pszName == nullptr)
            return false;
        // The keypad's keys beyond its corners, laid out as on a PC keypad; its operators and
        // digits as the characters they type.
        static const struct
        {
            const char* pszName;
            UINT vk;
            char32_t ch;
        } s_keypad[] = {{"ka2", VK_UP, 0},   {"kb1", VK_LEFT, 0}, {"kb3", VK_RIGHT, 0},
                        {"kc2", VK_DOWN, 0}, {"kpADD", 0, U'+'},  {"kpSUB", 0, U'-'},
                        {"kpMUL", 0, U'*'},  {"kpDIV", 0, U'/'},  {"kpDOT", 0, U'.'},
                        {"kpCMA", 0, U','},  {"kpZRO", 0, U'0'}};
        for (const auto& key : s_keypad)
        {
            if (strcmp(pszName, key.pszName) != 0)
                continue;
            if (key.ch != 0)
                SetChar(ev, key.ch);
            else
                SetKey(ev, key.vk);
            return true;
        }
        for (const auto& key : s_keys)
        {
            size_t cch = strlen(key.pszName);
            if (strncmp(pszName, key.pszName, cch) == 0 && pszName[cch] >= '2' &&
                pszName[cch] <= '8' && pszName[cch + 1] == '\0')
            {
                SetKey(ev, key.vk, ModifiersFromParam(pszName[cch] - '0'));
                return true;
            }
        }
    }
    return false;
}

bool CTerminalDisplay::DecodeEscape(InputEvent& ev)
{
    Token next;
    if (!ReadToken(ESCAPE_DELAY_MS, next))
    {
        SetKey(ev, VK_ESCAPE);
        return true;
    }
    if (!next.bKeyCode && next.nValue == '[')
        return DecodeCsi(ev);
    if (!next.bKeyCode && next.nValue == 'O')
        return DecodeSs3(ev);
    if (!Decode(next, ev))
        return false;
    ApplyAlt(ev);
    return true;
}

bool CTerminalDisplay::DecodeCsi(InputEvent& ev)
{
    std::string strParams;
    for (;;)
    {
        Token tok;
        if (!ReadToken(ESCAPE_DELAY_MS, tok))
        {
            if (!strParams.empty())
                return false; // a sequence cut short: drop it
            SetChar(ev, U'[');
            ApplyAlt(ev);
            return true;
        }
        if (tok.bKeyCode || tok.nValue < 0x20 || tok.nValue > 0x7E)
            return false;
        char c = char(tok.nValue);
        if (c >= 0x40)
        {
            if (!strParams.empty() && strParams[0] == '<')
                return DecodeMouse(strParams.substr(1), c, ev);
            std::vector<int> params = SplitParams(strParams);
            if (params.empty())
                return false;
            Modifiers mods = ModifiersFromParam(params.size() > 1 ? params[1] : 0);
            switch (c)
            {
            case 'A':
                SetKey(ev, VK_UP, mods);
                return true;
            case 'B':
                SetKey(ev, VK_DOWN, mods);
                return true;
            case 'C':
                SetKey(ev, VK_RIGHT, mods);
                return true;
            case 'D':
                SetKey(ev, VK_LEFT, mods);
                return true;
            case 'H':
                SetKey(ev, VK_HOME, mods);
                return true;
            case 'F':
                SetKey(ev, VK_END, mods);
                return true;
            case 'P':
            case 'Q':
            case 'R':
            case 'S':
                SetKey(ev, UINT(VK_F1 + (c - 'P')), mods);
                return true;
            case 'Z':
                SetKey(ev, VK_TAB, {.shift = true});
                return true;
            case 'u':
                return KeyFromCode(params[0], mods, ev);
            case '~':
                break;
            default:
                return false;
            }
            switch (params[0])
            {
            case 1:
            case 7:
                SetKey(ev, VK_HOME, mods);
                return true;
            case 2:
                SetKey(ev, VK_INSERT, mods);
                return true;
            case 3:
                SetKey(ev, VK_DELETE, mods);
                return true;
            case 4:
            case 8:
                SetKey(ev, VK_END, mods);
                return true;
            case 5:
                SetKey(ev, VK_PRIOR, mods);
                return true;
            case 6:
                SetKey(ev, VK_NEXT, mods);
                return true;
            case 27:
                // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
                return params.size() > 2 && KeyFromCode(params[2], mods, ev);
            }
            int nFKey = FunctionKeyFromTilde(params[0]);
            if (nFKey < 0)
                return false;
            SetKey(ev, UINT(VK_F1 + nFKey), mods);
            return true;
        }
        if (strParams.size() >= 32)
            return false;
        strParams += c;
    }
}

bool CTerminalDisplay::DecodeSs3(InputEvent& ev)
{
    Token tok;
    if (!ReadToken(ESCAPE_DELAY_MS, tok))
    {
        SetChar(ev, U'O');
        ApplyAlt(ev);
        return true;
    }
    if (tok.bKeyCode)
        return false;
    unsigned c = tok.nValue;
    switch (c)
    {
    case 'A':
        SetKey(ev, VK_UP);
        return true;
    case 'B':
        SetKey(ev, VK_DOWN);
        return true;
    case 'C':
        SetKey(ev, VK_RIGHT);
        return true;
    case 'D':
        SetKey(ev, VK_LEFT);
        return true;
    case 'H':
        SetKey(ev, VK_HOME);
        return true;
    case 'F':
        SetKey(ev, VK_END);
        return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        SetKey(ev, UINT(VK_F1 + (c - 'P')));
        return true;
    case 'M':
        SetKey(ev, VK_RETURN);
        return true;
    }
    // The keypad in application mode. Its keys are given as the characters they type: that is
    // what an edit wants, and the tree takes '+' and '-' as characters too.
    static const char s_szKeypad[] = "*+,-./0123456789"; // 'j' .. 'y'
    if (c >= 'j' && c <= 'y')
    {
        SetChar(ev, char32_t(s_szKeypad[c - 'j']));
        return true;
    }
    if (c == 'X')
    {
        SetChar(ev, U'=');
        return true;
    }
    return false;
}

bool CTerminalDisplay::DecodeMouse(const std::string& strParams, char chFinal, InputEvent& ev)
{
    // SGR report: ESC [ < button ; column ; row M (press or motion) or m (release), the
    // column and the row counted from 1.
    if (chFinal != 'M' && chFinal != 'm')
        return false;
    std::vector<int> params = SplitParams(strParams);
    if (params.size() != 3 || params[1] < 1 || params[2] < 1)
        return false;
    int b = params[0];
    // What every report says besides its kind: the keys held and the cell.
    const auto where = [&]
    {
        ev.shift = (b & 4) != 0;
        ev.alt = (b & 8) != 0;
        ev.ctrl = (b & 16) != 0;
        ev.x = params[1] - 1;
        ev.y = params[2] - 1;
        return true;
    };
    if (b & 64)
    {
        // The wheel: 64 away from the user, 65 towards; a wheel turned sideways (66, 67) is
        // not passed on. It has no release.
        if ((b & 3) > 1 || chFinal != 'M')
            return false;
        ev = InputEvent{};
        ev.kind = InputKind::MouseWheel;
        ev.wheel = (b & 1) != 0 ? -1 : 1;
        return where();
    }
    ev = InputEvent{};
    if (chFinal == 'm')
        ev.kind = InputKind::MouseUp;
    else if (b & 32)
        ev.kind = InputKind::MouseMove;
    else
        ev.kind = InputKind::MouseDown;
    if ((b & 3) == 3 && ev.kind != InputKind::MouseMove)
        return false;
    ev.button = (b & 3) == 3 ? 0 : (b & 3);
    return where();
}
