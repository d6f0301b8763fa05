#include <afxwin.h>
#include <afxcmn.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

CWnd::CWnd() : m_hWnd(nullptr) {}
CWnd::~CWnd() = default;

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;
