// What the window-system tests share: a scripted display for the length of a test, and
// finding text on the screen.
#pragma once

#include "windows.h"
#include "winscript.h"

#include "support/ScreenSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Sets a scripted display for its lifetime. Running dry while a loop wants input fails the
// test, unless the test says otherwise with OnDry.
struct CScript
{
    win32::CScriptedDisplay m_display;
    win32::CDisplayScope m_scope;

    explicit CScript(int cols = 60, int rows = 20) : m_display(cols, rows), m_scope(&m_display)
    {
        m_display.OnDry([] { ADD_FAILURE() << "the script ran dry while a loop wanted input"; });
    }
    win32::CScriptedDisplay* operator->() { return &m_display; }
};

// The rows of the screen as text, for messages.
inline std::string ScreenText(const win32::Screen& screen)
{
    return "\n" + screen.ToText();
}
