// The scripted display of the tests.
#include "winscript.h"

#include "wndmgr.h"

namespace win32
{

CScriptedDisplay::CScriptedDisplay(int cols, int rows) : m_size{cols, rows}, m_screen(cols, rows) {}

SIZE CScriptedDisplay::GetSize() const
{
    return m_size;
}

void CScriptedDisplay::Present(const Screen& screen)
{
    m_screen = screen;
    ++m_nPresents;
}

bool CScriptedDisplay::NextEvent(InputEvent& ev)
{
    while (!m_steps.empty())
    {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        if (!step.bCheck)
        {
            ev = step.ev;
            if (ev.kind == InputKind::Resize)
                m_size = SIZE{ev.x, ev.y};
            return true;
        }
        if (step.fn)
            step.fn(m_screen);
    }
    if (!m_bDry)
    {
        m_bDry = true;
        if (m_fnDry)
            m_fnDry();
    }
    return false;
}

CScriptedDisplay& CScriptedDisplay::Event(const InputEvent& ev)
{
    Step step;
    step.ev = ev;
    if (step.ev.time == 0)
        step.ev.time = m_nClock;
    m_steps.push_back(std::move(step));
    m_bDry = false;
    return *this;
}

CScriptedDisplay& CScriptedDisplay::Key(UINT vk, bool shift, bool ctrl, bool alt)
{
    InputEvent ev;
    ev.kind = InputKind::Key;
    ev.vk = vk;
    ev.shift = shift;
    ev.ctrl = ctrl;
    ev.alt = alt;
    return Event(ev);
}

CScriptedDisplay& CScriptedDisplay::Char(char32_t ch)
{
    InputEvent ev;
    ev.kind = InputKind::Char;
    ev.ch = ch;
    return Event(ev);
}

CScriptedDisplay& CScriptedDisplay::Text(std::string_view utf8)
{
    // Decodes UTF-8 here, whatever the system code page is.
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t ch = b;
        size_t n = 1;
        if (b >= 0xF0)
        {
            ch = b & 0x07;
            n = 4;
        }
        else if (b >= 0xE0)
        {
            ch = b & 0x0F;
            n = 3;
        }
        else if (b >= 0xC0)
        {
            ch = b & 0x1F;
            n = 2;
        }
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        Char(ch);
    }
    return *this;
}

CScriptedDisplay& CScriptedDisplay::Alt(char32_t ch)
{
    InputEvent ev;
    ev.kind = InputKind::Char;
    ev.ch = ch;
    ev.alt = true;
    return Event(ev);
}

namespace
{

InputEvent Mouse(InputKind kind, int x, int y)
{
    InputEvent ev;
    ev.kind = kind;
    ev.x = x;
    ev.y = y;
    return ev;
}

} // namespace

CScriptedDisplay& CScriptedDisplay::Click(int x, int y)
{
    MouseDown(x, y);
    return MouseUp(x, y);
}

CScriptedDisplay& CScriptedDisplay::MouseDown(int x, int y)
{
    return Event(Mouse(InputKind::MouseDown, x, y));
}

CScriptedDisplay& CScriptedDisplay::MouseUp(int x, int y)
{
    return Event(Mouse(InputKind::MouseUp, x, y));
}

CScriptedDisplay& CScriptedDisplay::MouseMove(int x, int y)
{
    return Event(Mouse(InputKind::MouseMove, x, y));
}

CScriptedDisplay& CScriptedDisplay::Resize(int cols, int rows)
{
    return Event(Mouse(InputKind::Resize, cols, rows));
}

CScriptedDisplay& CScriptedDisplay::Wheel(int x, int y, int nNotches)
{
    InputEvent ev = Mouse(InputKind::MouseWheel, x, y);
    ev.wheel = nNotches;
    return Event(ev);
}

CScriptedDisplay& CScriptedDisplay::Wait(DWORD nMs)
{
    m_nClock += nMs;
    if (m_nClock == 0)
        m_nClock = 1;
    return *this;
}

CScriptedDisplay& CScriptedDisplay::Then(Check fn)
{
    Step step;
    step.bCheck = true;
    step.fn = std::move(fn);
    m_steps.push_back(std::move(step));
    m_bDry = false;
    return *this;
}

CDisplayScope::CDisplayScope(IDisplay* pDisplay) : m_pPrevious(GetDisplay())
{
    SetDisplay(pDisplay);
}

CDisplayScope::~CDisplayScope()
{
    SetDisplay(m_pPrevious);
}

} // namespace win32
