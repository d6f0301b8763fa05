#include "NewFTPStationDlg.h"

#include <mbstring.h>

#include "ZarvoCommon.h"

namespace
{

constexpr int kMaxNameBytes = 256;

CString LoadText(LPCTSTR lpszKey)
{
    return LoadStringFromFile("Corvane", lpszKey, "");
}

const unsigned char* MbText(const CString& str)
{
    return reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(str));
}

} // namespace

CNewFTPStationDlg::CNewFTPStationDlg(const CStringArray& arrNames, CWnd* pParent)
    : CDialog(UINT(IDD), pParent)
{
    m_strEditName = "";
    m_arrNames.SetSize(arrNames.GetSize());
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
        m_arrNames.SetAt(i, arrNames.GetAt(i));
    m_strNewName = "";
}

CNewFTPStationDlg::~CNewFTPStationDlg() = default;

BEGIN_MESSAGE_MAP(CNewFTPStationDlg, CDialog)
END_MESSAGE_MAP()

void CNewFTPStationDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NEWNAME, m_editName);
    DDX_Text(pDX, IDC_NEWNAME, m_strEditName);
    // Writing the field limits it, so typing stops at the bound the caller relies on.
    DDV_MaxChars(pDX, m_strEditName, kMaxNameBytes);
}

BOOL CNewFTPStationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadText("IDS_NEWFTPSTATION"));
    SetDlgItemText(IDC_STATIC_NEWNAME, LoadText("IDS_STATIONNAME"));
    SetDlgItemText(IDOK, LoadText("IDS_OK"));
    SetDlgItemText(IDCANCEL, LoadText("IDS_CANCEL"));
    return TRUE;
}

void CNewFTPStationDlg::OnOK()
{
    // Read the field itself: a saving exchange would also check the length, and its message
    // would come before ours.
    m_editName.GetWindowText(m_strEditName);
    m_strEditName.TrimLeft();
    // A refusal leaves the field as typed, with its focus and selection, for the user to fix.
    if (m_strEditName.IsEmpty())
    {
        AfxMessageBox(LoadText("IDS_ERROR_EMPTY"), MB_OK, 0);
        return;
    }
    for (INT_PTR i = 0; i < m_arrNames.GetSize(); ++i)
    {
        if (_mbsicmp(MbText(m_strEditName), MbText(m_arrNames.GetAt(i))) == 0)
        {
            AfxMessageBox(LoadText("IDS_RENAME"), MB_OK, 0);
            return;
        }
    }
    m_strNewName = m_strEditName;
    // Reads the untrimmed text back into m_strEditName and ends with IDOK.
    CDialog::OnOK();
}

void CNewFTPStationDlg::OnCancel()
{
    CDialog::OnCancel();
}
