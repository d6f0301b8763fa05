// The standard controls: buttons, edits and static texts, as the messages they document.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)

/////////////////////////////////////////////////////////////////////////////
// CButton

CButton::CButton() = default;
CButton::~CButton() = default;

int CButton::GetCheck() const
{
    return int(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int nCheck)
{
    ::SendMessageA(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0);
}

UINT CButton::GetState() const
{
    return UINT(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0));
}

void CButton::SetState(BOOL bHighlight)
{
    ::SendMessageA(m_hWnd, BM_SETSTATE, WPARAM(bHighlight), 0);
}

UINT CButton::GetButtonStyle() const
{
    return UINT(::GetWindowLongA(m_hWnd, GWL_STYLE)) & 0xFFFF;
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, BM_SETSTYLE, WPARAM(nStyle), LPARAM(bRedraw));
}

/////////////////////////////////////////////////////////////////////////////
// CEdit

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

void CEdit::SetLimitText(UINT nMax)
{
    ::SendMessageA(m_hWnd, EM_SETLIMITTEXT, WPARAM(nMax), 0);
}

void CEdit::LimitText(int nChars)
{
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, WPARAM(nChars), 0);
}

UINT CEdit::GetLimitText() const
{
    return UINT(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

DWORD CEdit::GetSel() const
{
    return DWORD(::SendMessageA(m_hWnd, EM_GETSEL, 0, 0));
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD dwStart = 0;
    DWORD dwEnd = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                   reinterpret_cast<LPARAM>(&dwEnd));
    nStartChar = int(dwStart);
    nEndChar = int(dwEnd);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    ::SendMessageA(m_hWnd, EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
    if (!bNoScroll)
        ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    // Each half is a signed word, so that -1 keeps its meaning.
    SetSel(SHORT(LOWORD(dwSelection)), SHORT(HIWORD(dwSelection)), bNoScroll);
}

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo)
{
    ::SendMessageA(m_hWnd, EM_REPLACESEL, WPARAM(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}

int CEdit::GetLineCount() const
{
    return int(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

void CEdit::SetPasswordChar(TCHAR ch)
{
    ::SendMessageA(m_hWnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(ch)), 0);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    return BOOL(::SendMessageA(m_hWnd, EM_SETREADONLY, WPARAM(bReadOnly), 0));
}

BOOL CEdit::GetModify() const
{
    return BOOL(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0));
}

void CEdit::SetModify(BOOL bModified)
{
    ::SendMessageA(m_hWnd, EM_SETMODIFY, WPARAM(bModified), 0);
}

/////////////////////////////////////////////////////////////////////////////
// CStatic

CStatic::CStatic() = default;
CStatic::~CStatic() = default;
