// The station manager: the module's modal dialog. Its tree is also its station store for the
// run; the fields always belong to the item selected in the tree.
#pragma once

#include <afxwin.h>

#include "FTPTreeCtrl.h"
#include "resource.h"

class CCorvaneDlg : public CDialog
{
public:
    explicit CCorvaneDlg(CWnd* pParent = nullptr);
    // Writes nothing: every way out of the dialog has saved before.
    ~CCorvaneDlg() override;

    // The modal run. A run that the display ended (its input went away) without Connect or
    // Close ends as Close answered No would: what was applied or deleted is saved, unapplied
    // edits are not.
    INT_PTR DoModal() override;

    enum
    {
        IDD = IDD_STATION_MANAGER
    };

    // The host window that hears of a connection; set before the run.
    HWND m_hWndNotify;
    CFTPTreeCtrl m_treeFTP;
    CString m_strFTPName;
    CString m_strMemo;
    CString m_strPassword;
    CString m_strUserName;
    int m_nPort;
    BOOL m_bAnonymous;
    CString m_strIP;

    // Stores the fields as a new record of the selected station, under its name; renames the
    // station when the name changed. FALSE when nothing was stored (the user has been told
    // why, unless no station is selected).
    afx_msg BOOL OnApply();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Close, Escape and the close box: offers to apply unapplied edits, writes the station
    // file and ends the dialog. A refused Apply keeps it open; so does a save that failed,
    // unless the user chooses to close without saving.
    void OnCancel() override;

    afx_msg LRESULT OnFtpInfoApply(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAdd();
    // Stores the selected station, writes the station file, tells the host window and ends the
    // dialog; a refused Apply or a failed save keeps it open and tells the host nothing.
    afx_msg void OnConnect();
    afx_msg void OnSelchangedFtpTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnChangeStationField();
    afx_msg void OnChangeAccountField();
    afx_msg void OnDelete();
    afx_msg void OnAnonymous();
    afx_msg void OnCloseButton();
    afx_msg LRESULT OnShowLoadProblem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowPasswordSealed(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // The site name, address, port, user name, password, memo, Anonymous, Delete and Connect.
    void EnableStationControls(BOOL bEnable);
    void ClearStationFields();
    void SetEdited(BOOL bEdited);
    // A child of the root: a station's item, stored or not.
    BOOL IsStationItem(HTREEITEM hItem);
    // Every station item's text, in tree order: the stored stations and those Add left.
    void GetTreeNames(CStringArray& arrNames);
    // Another station (stored, or an item of the tree but hOwn) bears strName, letter case
    // ignored.
    BOOL IsNameTaken(const CString& strName, HTREEITEM hOwn);

    // After a failed save: the names another program added that clash with names added or
    // renamed here are told, and TRUE; FALSE when the save failed otherwise.
    BOOL TellNameClashes();
    // After a save: tells that the file was found damaged, if it was.
    void TellDamageAtSave();

    // The user typed into the password since the selection filled it, or checked Anonymous:
    // until then Apply keeps the stored password as it was read.
    BOOL m_bPasswordEdited = FALSE;
    // The store was loaded: from then on every end of the run saves it.
    BOOL m_bLoaded = FALSE;
    // Connect or Close ended the run and saved (or the user chose to close without saving).
    BOOL m_bEnded = FALSE;
    // A station's password could not be opened and the user was told so, once for the run.
    BOOL m_bToldPasswordSealed = FALSE;
};
