// What the window half's own sources share and nobody else sees.
#pragma once

#include <afxwin.h>

namespace detail
{

// Keeps a message as the current one (CWnd::GetCurrentMessage, Default) while it is handled;
// handlers nest, so the messages form a stack.
class CMessageFrame
{
public:
    CMessageFrame(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    ~CMessageFrame();
    CMessageFrame(const CMessageFrame&) = delete;
    CMessageFrame& operator=(const CMessageFrame&) = delete;
};

// Sets a window's text only when it differs, so that an unchanged field keeps its caret and
// selection and sends no change notification.
void AfxSetWindowText(HWND hWnd, LPCTSTR lpszNew);
// A window's whole text.
CString AfxGetWindowText(HWND hWnd);

} // namespace detail
