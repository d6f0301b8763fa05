// A display for tests: a fixed size and a queue of steps, each an input event or a check run
// on the screen as it stands when the window system reaches it. When a modal loop wants input
// and the queue is empty, the "when dry" callback runs (a test fails there) and the display
// reports that no input will come, so every modal loop ends as if cancelled.
#pragma once

#include "windisplay.h"

#include <deque>
#include <functional>
#include <string_view>

namespace win32
{

class CScriptedDisplay : public IDisplay
{
public:
    using Check = std::function<void(const Screen&)>;

    explicit CScriptedDisplay(int cols = 80, int rows = 25);

    SIZE GetSize() const override;
    void Present(const Screen& screen) override;
    bool NextEvent(InputEvent& ev) override;

    // Steps, run in the order they were queued. Each returns *this to chain.
    CScriptedDisplay& Event(const InputEvent& ev);
    CScriptedDisplay& Key(UINT vk, bool shift = false, bool ctrl = false, bool alt = false);
    // One Char event per code point of UTF-8 text.
    CScriptedDisplay& Text(std::string_view utf8);
    CScriptedDisplay& Char(char32_t ch);
    // Alt with a letter, as a terminal reports it: a Char event with alt set.
    CScriptedDisplay& Alt(char32_t ch);
    CScriptedDisplay& Tab() { return Key(0x09); }
    CScriptedDisplay& ShiftTab() { return Key(0x09, true); }
    CScriptedDisplay& Enter() { return Key(0x0D); }
    CScriptedDisplay& Escape() { return Key(0x1B); }
    CScriptedDisplay& Space() { return Char(U' '); }
    // Left button down and up at the screen cell (x, y).
    CScriptedDisplay& Click(int x, int y);
    CScriptedDisplay& MouseDown(int x, int y);
    CScriptedDisplay& MouseUp(int x, int y);
    CScriptedDisplay& MouseMove(int x, int y);
    // The display becomes cols by rows.
    CScriptedDisplay& Resize(int cols, int rows);
    // The wheel turned nNotches (away from the user > 0) at the screen cell (x, y).
    CScriptedDisplay& Wheel(int x, int y, int nNotches);
    // The events queued after it happen nMs later: the clock that GetMessageTime reads. It
    // stands still otherwise, so that everything scripted happens in one instant.
    CScriptedDisplay& Wait(DWORD nMs);
    // Runs fn on the screen as it stands when the window system next asks for input.
    CScriptedDisplay& Then(Check fn);

    // Called once when a loop wants input and no step is left.
    void OnDry(std::function<void()> fn) { m_fnDry = std::move(fn); }

    // Steps not yet taken.
    size_t Pending() const { return m_steps.size(); }
    // The screen last presented.
    const Screen& LastScreen() const { return m_screen; }
    int Presents() const { return m_nPresents; }

private:
    struct Step
    {
        bool bCheck = false;
        InputEvent ev;
        Check fn;
    };

    SIZE m_size;
    DWORD m_nClock = 1; // never 0, which would mean "now"
    Screen m_screen;
    int m_nPresents = 0;
    std::deque<Step> m_steps;
    std::function<void()> m_fnDry;
    bool m_bDry = false;
};

// Sets the display for a scope and puts the previous one back.
class CDisplayScope
{
public:
    explicit CDisplayScope(IDisplay* pDisplay);
    ~CDisplayScope();
    CDisplayScope(const CDisplayScope&) = delete;
    CDisplayScope& operator=(const CDisplayScope&) = delete;

private:
    IDisplay* m_pPrevious;
};

} // namespace win32
