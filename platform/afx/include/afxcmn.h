// Common controls of the framework.
#pragma once

#include <afxwin.h>
#include <commctrl.h>

class CTreeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
};
