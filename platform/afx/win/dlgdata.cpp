// Dialog data exchange: members to controls and back, with the framework's own checks and
// messages.
#include "winimpl.h"

#include <climits>

namespace
{

// The framework's own message texts.
constexpr char kParseInt[] = "Please enter an integer.";
constexpr char kParseIntRange[] = "Please enter an integer between %d and %d.";
constexpr char kParseStringSize[] = "Enter no more than %d characters.";

// Tells the user why the field was refused, then fails the exchange at that field.
[[noreturn]] void FailWith(CDataExchange* pDX, LPCTSTR lpszText)
{
    AfxMessageBox(lpszText, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// A decimal int with blanks around it and an optional sign; nothing else.
bool ParseInt(const CString& str, int& value)
{
    const char* p = str;
    const char* pEnd = p + str.GetLength();
    while (p < pEnd && IsBlank(*p))
        ++p;
    bool bNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-'))
        bNegative = *p++ == '-';
    const char* pDigits = p;
    long long nValue = 0;
    for (; p < pEnd && *p >= '0' && *p <= '9'; ++p)
    {
        nValue = nValue * 10 + (*p - '0');
        if (nValue > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (p == pDigits)
        return false;
    while (p < pEnd && IsBlank(*p))
        ++p;
    if (p != pEnd)
        return false;
    if (bNegative)
        nValue = -nValue;
    if (nValue > INT_MAX || nValue < INT_MIN)
        return false;
    value = static_cast<int>(nValue);
    return true;
}

} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0),
      m_bEditLastControl(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (hWndCtrl == nullptr)
        AfxThrowNotSupportedException();
    m_idLastControl = UINT(nIDC);
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWndCtrl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl != 0)
    {
        HWND hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, int(m_idLastControl));
        if (hWndLastControl != nullptr)
        {
            ::SetFocus(hWndLastControl);
            if (m_bEditLastControl)
                ::SendMessageA(hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd != nullptr)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWndCtrl))
        AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = detail::AfxGetWindowText(hWndCtrl);
    else
        detail::AfxSetWindowText(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        if (!ParseInt(detail::AfxGetWindowText(hWndCtrl), value))
            FailWith(pDX, kParseInt);
        return;
    }
    CString str;
    str.Format("%d", value);
    detail::AfxSetWindowText(hWndCtrl, str);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        value = int(::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0));
        return;
    }
    const DWORD dwType = DWORD(::GetWindowLongA(hWndCtrl, GWL_STYLE)) & BS_TYPEMASK;
    const bool b3State = dwType == BS_3STATE || dwType == BS_AUTO3STATE;
    WPARAM nCheck = BST_UNCHECKED;
    if (value == BST_INDETERMINATE && b3State)
        nCheck = BST_INDETERMINATE;
    else if (value != 0)
        nCheck = BST_CHECKED;
    ::SendMessageA(hWndCtrl, BM_SETCHECK, nCheck, 0);
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate)
    {
        // Counted in bytes of the multi-byte text, as the edit's own limit counts: what passes
        // fits a buffer of nChars bytes and its terminator.
        if (value.GetLength() > nChars)
        {
            CString strText;
            strText.Format(kParseStringSize, nChars);
            FailWith(pDX, strText);
        }
        return;
    }
    if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl)
    {
        HWND hWndLastControl = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, int(pDX->m_idLastControl));
        ::SendMessageA(hWndLastControl, EM_LIMITTEXT, WPARAM(nChars), 0);
    }
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString strText;
    strText.Format(kParseIntRange, minVal, maxVal);
    FailWith(pDX, strText);
}
