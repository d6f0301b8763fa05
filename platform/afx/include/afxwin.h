// The window half of the framework: command targets, windows, dialogs and data exchange.
#pragma once

#include <afx.h>
#include <windows.h>

#include "afxstat_.h"

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
};

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd;

    CWnd();
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
};

#include "afxdll_.h"
