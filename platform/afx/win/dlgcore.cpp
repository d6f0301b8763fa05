// Dialogs: modal runs from templates found through the module state, the framework's dialog
// procedure, and message boxes.
#include "winimpl.h"

#include <string>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

/////////////////////////////////////////////////////////////////////////////
// The application

LPCTSTR AFXAPI AfxGetAppName()
{
    static const std::string s_strName = []
    {
        char szPath[MAX_PATH] = {};
        const DWORD nLength = ::GetModuleFileNameA(nullptr, szPath, DWORD(sizeof(szPath)));
        std::string strPath(szPath, nLength < sizeof(szPath) ? nLength : 0);
        const size_t nSlash = strPath.find_last_of('/');
        std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
        return strName.empty() ? std::string("Application") : strName;
    }();
    return s_strName.c_str();
}

CWnd* AFXAPI AfxGetMainWnd()
{
    return nullptr;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    return ::MessageBoxA(::GetActiveWindow(), lpszText, AfxGetAppName(), nType);
}

/////////////////////////////////////////////////////////////////////////////
// CDialog

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate),
      m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pParentWnd(pParentWnd)
{
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD(lpszTemplateName);
}

CDialog::~CDialog() = default;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace
{

// The template and the module it was found in; null when no module has it.
LPCDLGTEMPLATEA FindTemplate(LPCTSTR lpszTemplateName, HINSTANCE* phInst)
{
    if (lpszTemplateName == nullptr)
        return nullptr;
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    HRSRC hResource = ::FindResourceA(hInst, lpszTemplateName, RT_DIALOG);
    if (hResource == nullptr)
        return nullptr;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    if (hTemplate == nullptr)
        return nullptr;
    *phInst = hInst;
    return static_cast<LPCDLGTEMPLATEA>(::LockResource(hTemplate));
}

} // namespace

HWND CDialog::OwnerForModal() const
{
    HWND hWnd = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (hWnd == nullptr)
    {
        CWnd* pMainWnd = AfxGetMainWnd();
        // Without a parent the dialog or message box running now owns the new dialog, as the
        // main window's last active popup would.
        hWnd = pMainWnd != nullptr ? pMainWnd->m_hWnd : ::GetActiveWindow();
    }
    // A popup cannot be owned by a child window.
    while (hWnd != nullptr && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) != 0)
        hWnd = ::GetParent(hWnd);
    return hWnd;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATEA lpTemplate = FindTemplate(m_lpszTemplateName, &hInst);
    if (lpTemplate == nullptr)
        return -1;
    const INT_PTR nResult = ::DialogBoxIndirectParamA(hInst, lpTemplate, OwnerForModal(),
                                                      &AfxDlgProc, reinterpret_cast<LPARAM>(this));
    // The tie ends with the dialog's last message; never leave it to a window that is gone.
    if (m_hWnd != nullptr)
        UnsubclassWindow();
    return nResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr)
        return FALSE;
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATEA lpTemplate = FindTemplate(lpszTemplateName, &hInst);
    if (lpTemplate == nullptr)
        return FALSE;
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpTemplate,
                                             pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                                             &AfxDlgProc, reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr && m_hWnd == hWnd;
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE))
    {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// The dialog class's own procedure calls this one first for every message. Only
// WM_INITDIALOG is taken here: it ties the window to its CDialog (lParam), after which the
// dialog's messages come through AfxWndProc and the message map, and reach this procedure
// again only as the dialog's own processing, where it has nothing more to do.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg != WM_INITDIALOG)
        return FALSE;
    auto* pDlg = reinterpret_cast<CDialog*>(lParam);
    if (pDlg == nullptr)
        return TRUE;
    // The dialog's own processing of WM_INITDIALOG (Default in OnInitDialog).
    if (CWnd::FromHandlePermanent(hWnd) == pDlg)
        return FALSE;
    if (!pDlg->SubclassWindow(hWnd))
        return TRUE;
    detail::CMessageFrame frame(hWnd, nMsg, wParam, lParam);
    try
    {
        return pDlg->OnInitDialog();
    }
    catch (CException* e)
    {
        e->Delete();
        ::EndDialog(hWnd, -1);
        return FALSE;
    }
}
