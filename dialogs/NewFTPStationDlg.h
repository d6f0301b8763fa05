// The dialog that asks for a new station's name, refusing an empty name and one that is taken.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CNewFTPStationDlg : public CDialog
{
public:
    enum
    {
        IDD = IDD_NEW_STATION
    };

    // Keeps its own copy of arrNames, the names a new station must not take.
    CNewFTPStationDlg(const CStringArray& arrNames, CWnd* pParent = nullptr);
    ~CNewFTPStationDlg() override;

    // The accepted name: not empty, no leading white space, at most 256 bytes, equal to none
    // of the names given, letter case ignored. Empty unless the dialog ended with IDOK.
    CString m_strNewName;
    CStringArray m_arrNames;
    CEdit m_editName;
    CString m_strEditName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};
