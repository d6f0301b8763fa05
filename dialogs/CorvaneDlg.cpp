#include "CorvaneDlg.h"

#include "CorvaneMessages.h"
#include "ErrorWords.h"
#include "FTPInfo.h"
#include "NewFTPStationDlg.h"

#include <ZarvoCommon.h>
#include <dpapi.h>
#include <mbstring.h>

namespace
{

// Posted by the start-up, so that a problem with the station file is told over the dialog
// once it shows.
constexpr UINT WM_SHOWLOADPROBLEM = WM_USER + 0x78;
// Posted by the selection, so that the tree has its new selection drawn when the box shows.
constexpr UINT WM_SHOWPASSWORDSEALED = WM_USER + 0x79;

constexpr int kStationControls[] = {IDC_FTPNAME,   IDC_IP,       IDC_PORT,
                                    IDC_USERNAME,  IDC_PASSWORD, IDC_MEMO,
                                    IDC_ANONYMOUS, IDC_DELETE,   IDC_CONNECT};

CString LoadText(LPCTSTR lpszKey, LPCTSTR lpszDefault = "")
{
    return LoadStringFromFile("Corvane", lpszKey, lpszDefault);
}

BOOL SameIgnoringCase(const CString& str1, const CString& str2)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(str1)),
                    reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(str2))) == 0;
}

// Texts added later than the string file's first keys default to their own words, so that
// an older string file still shows them.
CString DescribeFileError(DWORD dwError)
{
    const CErrorWords* pWords = FindErrorWords(dwError);
    if (pWords != nullptr && pWords->pszKey != nullptr)
        return LoadText(pWords->pszKey, pWords->pszDialog);
    CString strReason = LoadText(kOtherErrorKey, kOtherErrorWords);
    CString strCode;
    strCode.Format("%lu", static_cast<unsigned long>(dwError));
    strReason.Replace("{code}", strCode);
    return strReason;
}

// After a save that met names another program added: which ones, "Foo and foo; ...".
CString DescribeClashes(const std::vector<CStationFile::CNameClash>& arrClashes)
{
    CString strNames;
    for (const CStationFile::CNameClash& nameClash : arrClashes)
    {
        if (!strNames.IsEmpty())
            strNames += "; ";
        strNames += nameClash.strMine + " and " + nameClash.strTheirs;
    }
    return strNames;
}

} // namespace

CCorvaneDlg::CCorvaneDlg(CWnd* pParent)
    : CDialog(UINT(IDD), pParent), m_hWndNotify(nullptr), m_nPort(0), m_bAnonymous(FALSE)
{
}

CCorvaneDlg::~CCorvaneDlg() = default;

void CCorvaneDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FTP_TREE, m_treeFTP);
    DDX_Text(pDX, IDC_FTPNAME, m_strFTPName);
    DDV_MaxChars(pDX, m_strFTPName, 256);
    DDX_Text(pDX, IDC_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 256);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, 256);
    DDX_Text(pDX, IDC_USERNAME, m_strUserName);
    DDV_MaxChars(pDX, m_strUserName, 256);
    DDX_Text(pDX, IDC_PORT, m_nPort);
    DDV_MinMaxInt(pDX, m_nPort, 0, 65536);
    DDX_Check(pDX, IDC_ANONYMOUS, m_bAnonymous);
    DDX_Text(pDX, IDC_IP, m_strIP);
    DDV_MaxChars(pDX, m_strIP, 256);
}

BEGIN_MESSAGE_MAP(CCorvaneDlg, CDialog)
ON_MESSAGE(WM_FTPINFO_APPLY, &CCorvaneDlg::OnFtpInfoApply)
ON_BN_CLICKED(IDC_ADD, &CCorvaneDlg::OnAdd)
ON_BN_CLICKED(IDC_APPLY, &CCorvaneDlg::OnApply)
ON_BN_CLICKED(IDC_CONNECT, &CCorvaneDlg::OnConnect)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_FTP_TREE, &CCorvaneDlg::OnSelchangedFtpTree)
ON_EN_CHANGE(IDC_FTPNAME, &CCorvaneDlg::OnChangeStationField)
ON_EN_CHANGE(IDC_MEMO, &CCorvaneDlg::OnChangeStationField)
ON_EN_CHANGE(IDC_PASSWORD, &CCorvaneDlg::OnChangeAccountField)
ON_EN_CHANGE(IDC_PORT, &CCorvaneDlg::OnChangeStationField)
ON_EN_CHANGE(IDC_USERNAME, &CCorvaneDlg::OnChangeAccountField)
ON_BN_CLICKED(IDC_DELETE, &CCorvaneDlg::OnDelete)
ON_BN_CLICKED(IDC_ANONYMOUS, &CCorvaneDlg::OnAnonymous)
ON_BN_CLICKED(IDC_CLOSE, &CCorvaneDlg::OnCloseButton)
ON_EN_CHANGE(IDC_IP, &CCorvaneDlg::OnChangeStationField)
ON_MESSAGE(WM_SHOWLOADPROBLEM, &CCorvaneDlg::OnShowLoadProblem)
ON_MESSAGE(WM_SHOWPASSWORDSEALED, &CCorvaneDlg::OnShowPasswordSealed)
END_MESSAGE_MAP()

BOOL CCorvaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetWindowText(LoadText("IDS_MANEGERDIALOG"));
    SetDlgItemText(IDC_ADD, LoadText("IDS_ADDFTPADDRESS"));
    SetDlgItemText(IDC_DELETE, LoadText("IDS_DELETE"));
    SetDlgItemText(IDC_APPLY, LoadText("IDS_APPLY"));
    SetDlgItemText(IDC_CONNECT, LoadText("IDS_CONNECT"));
    SetDlgItemText(IDC_CLOSE, LoadText("IDS_CLOSE"));
    SetDlgItemText(IDC_STATIC_FTPINFO, LoadText("IDS_FTPINFO"));
    SetDlgItemText(IDC_STATIC_FTPNAME, LoadText("IDS_FTPNAME"));
    SetDlgItemText(IDC_STATIC_IP, LoadText("IDS_IP"));
    SetDlgItemText(IDC_STATIC_PORT, LoadText("IDS_PORT"));
    SetDlgItemText(IDC_STATIC_USERNAME, LoadText("IDS_USERNAME"));
    SetDlgItemText(IDC_STATIC_PASSWORD, LoadText("IDS_PASSWORD"));
    SetDlgItemText(IDC_STATIC_MEMO, LoadText("IDS_MEMO"));

    GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);

    // The store lives for the whole run while others may write the file: its save needs what
    // this load read to tell their changes from the dialog's.
    m_treeFTP.GetStationFile().KeepLoadedFile();
    m_treeFTP.LoadTree();
    m_bLoaded = TRUE;

    const HTREEITEM hRoot = m_treeFTP.GetNextItem(nullptr, TVGN_ROOT);
    if (m_treeFTP.GetNextItem(hRoot, TVGN_CHILD) == nullptr)
    {
        GetDlgItem(IDC_CONNECT)->EnableWindow(FALSE);
        GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
    }

    if (m_treeFTP.GetStationFile().GetLoadError() != ERROR_SUCCESS ||
        m_treeFTP.GetStationFile().WasLoadDamaged())
        PostMessage(WM_SHOWLOADPROBLEM);
    return TRUE;
}

LRESULT CCorvaneDlg::OnShowLoadProblem(WPARAM, LPARAM)
{
    CString strCount;
    strCount.Format("%ld", static_cast<long>(m_treeFTP.m_mapFTPInfo.GetCount()));
    CString strText;
    if (m_treeFTP.GetStationFile().GetLoadError() != ERROR_SUCCESS)
    {
        strText = LoadText("IDS_LOADFAILED",
                           "The station file could not be read: {reason}. The list of stations "
                           "may be incomplete.");
        strText.Replace("{reason}", DescribeFileError(m_treeFTP.GetStationFile().GetLoadError()));
    }
    else
    {
        strText = LoadText("IDS_LOADDAMAGED",
                           "The station file is damaged. The {count} stations read before the "
                           "damage are shown. A copy of the damaged file will be kept beside it "
                           "before it is written again.");
    }
    strText.Replace("{count}", strCount);
    AfxMessageBox(strText, MB_OK, 0);
    return 0;
}

LRESULT CCorvaneDlg::OnShowPasswordSealed(WPARAM, LPARAM)
{
    char szKeyFile[4096] = {0};
    const DWORD nLength = CryptGetUserKeyFileName(szKeyFile, sizeof szKeyFile);
    CString strText = LoadText(
        "IDS_PASSWORDSEALED",
        "This station's password was sealed with another key than {keyfile}, so it cannot be "
        "shown. It is kept as it is: Apply keeps it unless you type a new one. To use it here, "
        "copy the key file from the machine it was sealed on.");
    strText.Replace("{keyfile}", nLength > 0 && nLength < sizeof szKeyFile
                                     ? CString(szKeyFile, static_cast<int>(nLength))
                                     : CString("win32/dpapi.key"));
    AfxMessageBox(strText, MB_OK, 0);
    return 0;
}

void CCorvaneDlg::EnableStationControls(BOOL bEnable)
{
    for (int nID : kStationControls)
        GetDlgItem(nID)->EnableWindow(bEnable);
}

void CCorvaneDlg::ClearStationFields()
{
    m_strFTPName.Empty();
    m_strIP.Empty();
    m_strUserName.Empty();
    m_strPassword.Empty();
    m_strMemo.Empty();
    m_nPort = 21;
}

void CCorvaneDlg::SetEdited(BOOL bEdited)
{
    CWnd* pApply = GetDlgItem(IDC_APPLY);
    // A disabled button would keep the focus and take no keys: it goes on as Tab takes it.
    const BOOL bHadFocus = !bEdited && CWnd::GetFocus() == pApply;
    pApply->EnableWindow(bEdited);
    if (bHadFocus)
        NextDlgCtrl();
    m_treeFTP.SetModified(bEdited);
}

void CCorvaneDlg::OnSelchangedFtpTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMTREEVIEW* pNMTreeView = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
    *pResult = 0;

    SetEdited(FALSE);

    m_bPasswordEdited = FALSE;

    const HTREEITEM hOld = pNMTreeView->itemOld.hItem;
    const HTREEITEM hNew = pNMTreeView->itemNew.hItem;
    if (hOld != nullptr)
        m_treeFTP.SetItem(hOld, TVIF_STATE, nullptr, 0, 0, 0, TVIS_BOLD, 0);
    if (hNew != nullptr)
    {
        m_treeFTP.SetItem(hNew, TVIF_STATE, nullptr, 0, 0, TVIS_BOLD, TVIS_BOLD, 0);
        m_treeFTP.EnsureVisible(hNew);
    }

    // No item at all (the selection was cleared) shows as the root does, and no item's text
    // is read.
    const HTREEITEM hRoot = m_treeFTP.GetNextItem(nullptr, TVGN_ROOT);
    if (hNew == nullptr || hNew == hRoot)
    {
        ClearStationFields();
        UpdateData(FALSE);
        EnableStationControls(FALSE);
        return;
    }

    const CString strItem = m_treeFTP.GetItemText(hNew);
    EnableStationControls(TRUE);
    if (CFTPInfo* pInfo = m_treeFTP.FindStation(strItem))
    {
        // A password that cannot be opened (sealed with another key) shows as empty and is
        // kept as it is; the user hears of it once.
        if (!pInfo->OpenPassword() && !m_bToldPasswordSealed)
        {
            m_bToldPasswordSealed = TRUE;
            PostMessage(WM_SHOWPASSWORDSEALED);
        }
        m_strFTPName = pInfo->m_strName;
        m_strIP = pInfo->m_strIP;
        m_nPort = pInfo->m_nPort;
        m_strUserName = pInfo->m_strUserName;
        m_strPassword = pInfo->m_strPassword;
        m_strMemo = pInfo->m_strMemo;
        m_bAnonymous = pInfo->m_bAnonymous;
        m_treeFTP.m_strCurFTPName = m_strFTPName;
    }
    else
    {
        // An unapplied new station: the name Add gave it, and the defaults.
        m_strFTPName = strItem;
        m_strIP.Empty();
        m_nPort = 21;
        m_strUserName.Empty();
        m_strPassword.Empty();
        m_strMemo.Empty();
        m_bAnonymous = TRUE;
    }
    UpdateData(FALSE);
}

void CCorvaneDlg::OnChangeStationField()
{
    SetEdited(TRUE);
}

void CCorvaneDlg::OnChangeAccountField()
{
    if (const MSG* pMsg = GetCurrentMessage();
        pMsg != nullptr && LOWORD(pMsg->wParam) == IDC_PASSWORD)
        m_bPasswordEdited = TRUE;
    SendDlgItemMessage(IDC_ANONYMOUS, BM_SETCHECK, BST_UNCHECKED, 0);
    SetEdited(TRUE);
}

void CCorvaneDlg::OnAnonymous()
{
    // A failed reading has told the user already; the members stand as far as they were read.
    UpdateData(TRUE);
    if (m_bAnonymous)
    {
        m_strUserName.Empty();
        m_strPassword.Empty();
        m_bPasswordEdited = TRUE;
        UpdateData(FALSE);
    }
    SetEdited(TRUE);
}

BOOL CCorvaneDlg::IsStationItem(HTREEITEM hItem)
{
    const HTREEITEM hRoot = m_treeFTP.GetRootItem();
    return hItem != nullptr && hItem != hRoot && m_treeFTP.GetParentItem(hItem) == hRoot;
}

void CCorvaneDlg::GetTreeNames(CStringArray& arrNames)
{
    arrNames.RemoveAll();
    for (HTREEITEM hItem = m_treeFTP.GetChildItem(m_treeFTP.GetRootItem()); hItem != nullptr;
         hItem = m_treeFTP.GetNextSiblingItem(hItem))
        arrNames.Add(m_treeFTP.GetItemText(hItem));
}

BOOL CCorvaneDlg::IsNameTaken(const CString& strName, HTREEITEM hOwn)
{
    for (HTREEITEM hItem = m_treeFTP.GetChildItem(m_treeFTP.GetRootItem()); hItem != nullptr;
         hItem = m_treeFTP.GetNextSiblingItem(hItem))
    {
        if (hItem != hOwn && SameIgnoringCase(m_treeFTP.GetItemText(hItem), strName))
            return TRUE;
    }
    // Every stored station has its item; the keys are asked all the same, so that no record
    // is ever lost to a rename.
    const CString strOwn = m_treeFTP.GetItemText(hOwn);
    POSITION pos = m_treeFTP.m_mapFTPInfo.GetStartPosition();
    CString strKey;
    CObject* pInfo = nullptr;
    while (pos != nullptr)
    {
        m_treeFTP.m_mapFTPInfo.GetNextAssoc(pos, strKey, pInfo);
        if (strKey != strOwn && SameIgnoringCase(strKey, strName))
            return TRUE;
    }
    return FALSE;
}

LRESULT CCorvaneDlg::OnFtpInfoApply(WPARAM, LPARAM)
{
    return OnApply() ? 1 : 0;
}

BOOL CCorvaneDlg::OnApply()
{
    // Without a station selected (none, or the root) there is nothing to store or rename.
    const HTREEITEM hSelected = m_treeFTP.GetSelectedItem();
    if (!IsStationItem(hSelected))
        return FALSE;
    const CString strOldName = m_treeFTP.GetItemText(hSelected);

    if (!UpdateData(TRUE))
        return FALSE;
    if (m_strFTPName.IsEmpty() || m_strIP.IsEmpty())
    {
        AfxMessageBox(LoadText("IDS_ERROR_EMPTY"), MB_OK, 0);
        return FALSE;
    }
    // A rename onto another station's name would lose that station's record.
    const BOOL bRename = !SameIgnoringCase(strOldName, m_strFTPName);
    if (bRename && IsNameTaken(m_strFTPName, hSelected))
    {
        AfxMessageBox(LoadText("IDS_RENAME"), MB_OK, 0);
        return FALSE;
    }

    CFTPInfo* pInfo = new CFTPInfo;
    m_treeFTP.m_strCurFTPName = m_strFTPName;
    pInfo->m_strName = m_strFTPName;
    pInfo->m_strIP = m_strIP;
    pInfo->m_nPort = m_nPort;
    pInfo->m_strUserName = m_strUserName;
    pInfo->m_strMemo = m_strMemo;
    pInfo->m_bAnonymous = m_bAnonymous;

    CFTPInfo* pOld = m_treeFTP.FindStation(strOldName);
    // The save merges by where each record came from: a rename carries what another program
    // changed meanwhile, a new station is judged against the names it added.
    const CString strFrom = pOld != nullptr ? strOldName : CString();
    // A password nobody touched is kept as it was stored, sealed form included: one that this
    // user's key cannot open shows as empty, and must not be destroyed by an Apply.
    if (pOld != nullptr && !m_bPasswordEdited)
        pInfo->TakeOverPassword(*pOld);
    else
        pInfo->m_strPassword = m_strPassword;

    delete pOld;
    if (bRename)
    {
        m_treeFTP.m_mapFTPInfo.RemoveKey(strOldName);
        m_treeFTP.m_mapFTPInfo.SetAt(m_strFTPName, pInfo);
        m_treeFTP.SetItem(hSelected, TVIF_TEXT, m_strFTPName, 0, 0, 0, 0, 0);
    }
    else
    {
        // The key and the item keep their letter case; the record takes the typed one.
        m_treeFTP.m_mapFTPInfo.SetAt(strOldName, pInfo);
    }
    m_treeFTP.GetStationFile().NoteStored(bRename ? m_strFTPName : strOldName, strFrom);

    SetEdited(FALSE);
    m_bPasswordEdited = FALSE;
    return TRUE;
}

void CCorvaneDlg::OnAdd()
{
    if (GetDlgItem(IDC_APPLY)->IsWindowEnabled())
    {
        if (!UpdateData(TRUE))
            return;
        if (AfxMessageBox(LoadText("IDS_SAVEWARNING"), MB_YESNO, 0) == IDYES && !OnApply())
            return;
        // An unapplied new station that was not stored goes. Its item's own text decides, not
        // the site name field: after a rename answered No the field names no key, and the
        // item of a stored station must stay.
        const HTREEITEM hSelected = m_treeFTP.GetSelectedItem();
        if (IsStationItem(hSelected) &&
            m_treeFTP.FindStation(m_treeFTP.GetItemText(hSelected)) == nullptr)
            m_treeFTP.DeleteItem(hSelected);
    }

    // Every item's name, stored or not: an unapplied new station left with the arrow keys
    // keeps its item, and a second item of its name would be one too many.
    CStringArray arrNames;
    GetTreeNames(arrNames);
    CNewFTPStationDlg dlg(arrNames, nullptr);
    if (dlg.DoModal() != IDOK)
    {
        m_treeFTP.SetFocus();
        return;
    }

    TVINSERTSTRUCT tvis = {};
    tvis.hParent = m_treeFTP.GetNextItem(nullptr, TVGN_ROOT);
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT;
    tvis.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(dlg.m_strNewName));
    const HTREEITEM hNew = m_treeFTP.InsertItem(&tvis);
    m_treeFTP.Select(hNew, TVGN_CARET);
    m_treeFTP.m_strCurFTPName = m_strFTPName;
    SetEdited(TRUE);
    GetDlgItem(IDC_CONNECT)->EnableWindow(TRUE);
    GetDlgItem(IDC_DELETE)->EnableWindow(TRUE);
    m_treeFTP.SetFocus();
}

void CCorvaneDlg::OnDelete()
{
    const HTREEITEM hSelected = m_treeFTP.GetNextItem(nullptr, TVGN_CARET);
    const HTREEITEM hRoot = m_treeFTP.GetNextItem(nullptr, TVGN_ROOT);
    // The root, an empty tree, and no item selected at all (after the first station was
    // deleted) have no station to delete.
    if (!IsStationItem(hSelected))
        AfxMessageBox(LoadText("IDS_DELETEROOT"), MB_OK, 0);
    else
    {
        const CString strName = m_treeFTP.GetItemText(hSelected);
        if (AfxMessageBox(LoadText("IDS_DELETEWARNING"), MB_YESNO, 0) == IDYES)
        {
            const HTREEITEM hPrevious = m_treeFTP.GetNextItem(hSelected, TVGN_PREVIOUS);
            // Moves the selection; the selection handler runs inside.
            m_treeFTP.DeleteItem(hSelected);
            // An unapplied new station has no entry.
            if (CFTPInfo* pInfo = m_treeFTP.FindStation(strName))
            {
                m_treeFTP.m_mapFTPInfo.RemoveKey(strName);
                delete pInfo;
            }
            // Without an item before it, the selection is cleared.
            m_treeFTP.Select(hPrevious, TVGN_CARET);
            m_treeFTP.SetFocus();
        }
    }

    if (m_treeFTP.GetNextItem(hRoot, TVGN_CHILD) == nullptr)
    {
        GetDlgItem(IDC_CONNECT)->EnableWindow(FALSE);
        GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
    }
}

void CCorvaneDlg::OnConnect()
{
    if (GetDlgItem(IDC_APPLY)->IsWindowEnabled() && !UpdateData(TRUE))
        return;
    // Always, so that the file names this station as the current one. Without a station
    // selected nothing is stored, and nothing is connected.
    if (!OnApply())
        return;
    // The name as the tree shows it.
    CString strName = m_treeFTP.GetItemText(m_treeFTP.GetNextItem(nullptr, TVGN_CARET));
    // Under the lock, merged with what others wrote meanwhile; the lock is released on return.
    // The station connected to is written whatever another program did to it, so that the
    // host finds it.
    if (!m_treeFTP.GetStationFile().SaveMerging(CStationFile::clashRefuse, strName))
    {
        if (TellNameClashes())
            return;
        // The host would read a station the file does not hold: it is told nothing, and the
        // station stays applied for the next try.
        CString strText = LoadText("IDS_CONNECTSAVEFAILED",
                                   "The station file could not be written: {reason}. Nothing "
                                   "was connected; the manager stays open so that you can try "
                                   "again.");
        strText.Replace("{reason}", DescribeFileError(m_treeFTP.GetStationFile().GetSaveError()));
        AfxMessageBox(strText, MB_OK, 0);
        return;
    }
    m_bEnded = TRUE;
    TellDamageAtSave();

    // The lock is free again: the host may call every export.
    ::SendMessage(m_hWndNotify, WM_FTPSTATION_CONNECT, 0, reinterpret_cast<LPARAM>(&strName));
    CDialog::OnOK();
}

void CCorvaneDlg::OnCancel()
{
    // After a load that failed nothing was read: with nothing added since, there is nothing to
    // write, and the file that could not be read is left as it is, without a question.
    if (m_treeFTP.GetStationFile().GetLoadError() != ERROR_SUCCESS &&
        m_treeFTP.m_mapFTPInfo.IsEmpty() && !GetDlgItem(IDC_APPLY)->IsWindowEnabled())
    {
        m_bEnded = TRUE;
        CDialog::OnCancel();
        return;
    }
    if (GetDlgItem(IDC_APPLY)->IsWindowEnabled() &&
        AfxMessageBox(LoadText("IDS_SAVEWARNING"), MB_YESNO, 0) == IDYES && !OnApply())
        return;
    if (!m_treeFTP.GetStationFile().SaveMerging())
    {
        if (TellNameClashes())
            return;
        // Ending now would lose every change of the run: the user decides, and No leaves the
        // dialog as it stands, so that the cause can be removed and Close pressed again.
        CString strText = LoadText("IDS_CLOSESAVEFAILED",
                                   "The station file could not be written: {reason}. Close "
                                   "without saving? The changes made here will be lost.");
        strText.Replace("{reason}", DescribeFileError(m_treeFTP.GetStationFile().GetSaveError()));
        if (AfxMessageBox(strText, MB_YESNO, 0) != IDYES)
            return;
    }
    else
        TellDamageAtSave();
    m_bEnded = TRUE;
    CDialog::OnCancel();
}

BOOL CCorvaneDlg::TellNameClashes()
{
    if (m_treeFTP.GetStationFile().GetNameClashes().empty())
        return FALSE;
    CString strText =
        LoadText("IDS_SAVECLASH", "While the manager was open another program added stations "
                                  "whose names differ only in letter case from names added or "
                                  "renamed here: {names}. Nothing was written; rename the station "
                                  "here and try again.");
    strText.Replace("{names}", DescribeClashes(m_treeFTP.GetStationFile().GetNameClashes()));
    AfxMessageBox(strText, MB_OK, 0);
    return TRUE;
}

void CCorvaneDlg::TellDamageAtSave()
{
    if (!m_treeFTP.GetStationFile().WasFoundDamagedAtSave())
        return;
    AfxMessageBox(LoadText("IDS_SAVEDAMAGED",
                           "The station file was damaged while the manager was open. A copy of "
                           "the damaged file was kept beside it, and every station the manager "
                           "holds was written, those missing from the damaged file included."),
                  MB_OK, 0);
}

void CCorvaneDlg::OnCloseButton()
{
    OnCancel();
}

INT_PTR CCorvaneDlg::DoModal()
{
    const INT_PTR nResult = CDialog::DoModal();
    // The display went away with the dialog open (the terminal closed, the host was told to
    // end): nobody is there to ask, so the unapplied edits go and the rest is kept. A save
    // that fails has nobody to tell either.
    // A station whose name another program added meanwhile in other letter case is saved under
    // a free name, and the host is told.
    if (m_bLoaded && !m_bEnded &&
        m_treeFTP.GetStationFile().SaveMerging(CStationFile::clashRename) &&
        m_hWndNotify != nullptr)
    {
        for (const CStationFile::CNameClash& nameClash :
             m_treeFTP.GetStationFile().GetNameClashes())
            ::SendMessage(m_hWndNotify, WM_FTPSTATION_RENAMED,
                          reinterpret_cast<WPARAM>(&nameClash.strMine),
                          reinterpret_cast<LPARAM>(&nameClash.strSavedAs));
    }
    return nResult;
}
