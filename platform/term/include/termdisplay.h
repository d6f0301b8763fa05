// The terminal as the window system's display: draws the Screen with curses, turns the keys and
// mouse reports the terminal sends into input events, and puts the terminal back as it found it
// on every way out (the destructor, exit, and fatal signals).
//
// While it is open, SIGTERM and SIGHUP (where the program left them at their default) end the
// input rather than the process: NextEvent returns false from then on, so every modal loop ends
// as cancelled and the program can finish and give the terminal back itself. A SIGTERM after
// that ends the process as before; another hang-up changes nothing. Ctrl+C, and a SIGINT, is
// the Escape key. Ctrl+Z suspends the program as a job (the terminal is given back meanwhile);
// once it is continued, NextEvent reports a resize so that everything is drawn again.
#pragma once

#include "windisplay.h"

#include <cstdio>
#include <string>

struct screen; // curses' SCREEN

class CTerminalDisplay : public win32::IDisplay
{
public:
    // Takes over the controlling terminal (/dev/tty, else standard input and output). Only one
    // display can be open at a time; see IsOpen.
    CTerminalDisplay();
    ~CTerminalDisplay() override;
    CTerminalDisplay(const CTerminalDisplay&) = delete;
    CTerminalDisplay& operator=(const CTerminalDisplay&) = delete;

    // False when there is no usable terminal; GetError says why. A display that is not open
    // has the size 0x0 and no events.
    bool IsOpen() const { return m_pScreen != nullptr; }
    const std::string& GetError() const { return m_strError; }

    // The size below which the windows cannot be shown: a smaller terminal shows what it needs
    // instead, and passes on only resizes and Escape until it is large enough.
    void SetMinimumSize(int cols, int rows);

    SIZE GetSize() const override;
    void Present(const win32::Screen& screen) override;
    bool NextEvent(win32::InputEvent& ev) override;

    // SIGTERM or SIGHUP when one ended the input of the display last open (a terminal that
    // hung up counts as SIGHUP, and SIGHUP is then left ignored), else 0. Kept after it
    // closed, so that the program can end by that signal once it has finished.
    static int EndSignal();

    // How long a lone Escape waits for the rest of an Alt key or a key sequence.
    static constexpr int ESCAPE_DELAY_MS = 25;

private:
    // What curses handed over: a character or a key code (KEY_*).
    struct Token
    {
        bool bKeyCode = false;
        unsigned int nValue = 0;
    };

    // What the signal handlers left: Escape for an interrupt, or bEnded once the input has
    // ended. False when there is nothing.
    static bool TakeSignalEvent(win32::InputEvent& ev, bool& bEnded);
    static bool SignalPending();
    // The terminal has hung up: taken as its SIGHUP, which may come after.
    static void NoteTerminalGone();
    // Readable when a signal handler has something for the wait for input.
    static int WakeFd();

    // Ctrl+Z: gives the terminal back, stops the process group and takes the terminal again
    // once continued. False when the program cannot be suspended (SIGTSTP ignored).
    bool Suspend();

    bool ReadToken(int nTimeoutMs, Token& tok);
    bool WaitForInput();
    bool Decode(const Token& tok, win32::InputEvent& ev);
    bool DecodeChar(char32_t ch, win32::InputEvent& ev);
    bool DecodeKeyCode(unsigned int code, win32::InputEvent& ev);
    bool DecodeEscape(win32::InputEvent& ev);
    bool DecodeCsi(win32::InputEvent& ev);
    bool DecodeSs3(win32::InputEvent& ev);
    bool DecodeMouse(const std::string& strParams, char chFinal, win32::InputEvent& ev);

    bool IsTooSmall(int cols, int rows) const;
    void DrawTooSmall();
    void DrawScreen(const win32::Screen& screen);

    screen* m_pScreen = nullptr;
    FILE* m_pIn = nullptr;
    FILE* m_pOut = nullptr;
    bool m_bOwnFiles = false;
    int m_nInFd = -1;
    bool m_bInputEnded = false;
    bool m_bCanSuspend = false;
    DWORD m_nArrivedAt = 0; // GetTickCount when the last wait for input ended; 0 before

    std::string m_strError;
    std::string m_strOldCtype;

    SIZE m_sizeMin = {0, 0};
    SIZE m_sizeNeeded = {0, 0}; // of the last screen presented, at least the minimum
    bool m_bTooSmall = false;
    bool m_bRepaint = true;
    int m_nCursor = -1; // what curs_set was last given
};
