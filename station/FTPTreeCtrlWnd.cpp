// The window half of the station tree: filling the tree from the station file, and the
// question about unapplied edits when the user clicks another station.
#include "FTPTreeCtrl.h"

#include <ZarvoCommon.h>
#include <mbstring.h>

#include <cstring>

namespace
{

constexpr DWORD kTreeStyles = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                              TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP |
                              TVS_TRACKSELECT;
constexpr UINT kItemMask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;

bool IsAscii(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Whether a station's name is the current one, its letter case aside, as _mbsicmp decides.
// Between two ASCII texts it folds only ASCII letters, so a name of another length cannot be
// the current one: most names are passed without the comparison.
class CCurrentName
{
public:
    explicit CCurrentName(const CString& strCurrent)
        : m_psz(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(strCurrent))),
          m_nLength(std::strlen(strCurrent)), m_bAscii(IsAscii(strCurrent, m_nLength))
    {
    }
    // strName has no zero byte inside (it is a key of the map).
    bool Matches(const CString& strName) const
    {
        const size_t nLength = static_cast<size_t>(strName.GetLength());
        if (m_bAscii && nLength != m_nLength && IsAscii(strName, nLength))
            return false;
        return _mbsicmp(m_psz,
                        reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(strName))) == 0;
    }

private:
    const unsigned char* m_psz;
    size_t m_nLength;
    bool m_bAscii;
};

} // namespace

BEGIN_MESSAGE_MAP(CFTPTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CFTPTreeCtrl::LoadTree()
{
    ::SetWindowLong(m_hWnd, GWL_STYLE, ::GetWindowLong(m_hWnd, GWL_STYLE) | LONG(kTreeStyles));

    const HTREEITEM hRoot =
        InsertItem(kItemMask, "FTP Address", 0, 0, 0, 0, LPARAM(-1), TVI_ROOT, TVI_LAST);

    SerializeStations(TRUE);

    // The name goes to the tree whole, never through a fixed buffer: a station added through
    // the exports may have a name of any length. The items go straight to the tree's own
    // procedure: this class handles none of them, and a file of many stations opens in about
    // the time its load takes.
    TVINSERTSTRUCT tvis = {};
    tvis.hParent = hRoot;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = kItemMask;
    HTREEITEM hCurrent = nullptr;
    HTREEITEM hFirst = nullptr;
    const CCurrentName current(m_strCurFTPName);
    CString strName;
    CObject* pInfo = nullptr;
    POSITION pos = m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        m_mapFTPInfo.GetNextAssoc(pos, strName, pInfo);
        tvis.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(strName));
        const HTREEITEM hItem = reinterpret_cast<HTREEITEM>(
            DefWindowProc(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tvis)));
        if (hFirst == nullptr)
            hFirst = hItem;
        if (current.Matches(strName))
            hCurrent = hItem;
    }

    Expand(hRoot, TVE_EXPAND);

    // When no station bears the current name, the first station stands in for it; without
    // stations the root is selected, so the fields show the root's state.
    if (hCurrent == nullptr)
        hCurrent = hFirst != nullptr ? hFirst : hRoot;
    if (hCurrent != nullptr)
        Select(hCurrent, TVGN_CARET);
}

void CFTPTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    UINT nHitFlags = 0;
    const HTREEITEM hClicked = HitTest(point, &nHitFlags);
    if ((nHitFlags & TVHT_ONITEMLABEL) == 0)
    {
        Default();
        return;
    }
    if (!m_bModified)
    {
        Select(hClicked, TVGN_CARET);
        Default();
        return;
    }

    const CString strQuestion = LoadStringFromFile("Corvane", "IDS_SAVEWARNING", "");
    if (AfxMessageBox(strQuestion, MB_YESNO, 0) == IDYES)
    {
        // The parent has told the user why it refused: the click is dropped, the edits stay.
        if (::SendMessage(::GetParent(m_hWnd), WM_FTPINFO_APPLY, 0, 0) == 0)
            return;
    }
    if (m_hWnd == nullptr)
        return;

    // The selected item is an unapplied new station when its own text is no key of the
    // store. Its text, not the current name, decides: a stored station whose record name
    // differs from its key in letter case alone must keep its item.
    const HTREEITEM hSelected = GetSelectedItem();
    const HTREEITEM hRoot = GetRootItem();
    if (hSelected != nullptr && hSelected != hRoot && GetParentItem(hSelected) == hRoot &&
        FindStation(GetItemText(hSelected)) == nullptr)
        DeleteItem(hSelected);

    // The clicked item may be the one just removed; then nothing is selected for it and the
    // tree's own handling is not run for a point that now shows another item.
    if (!Select(hClicked, TVGN_CARET))
    {
        SetFocus();
        return;
    }
    // Removing an item above the clicked one moves the clicked one up a row: the tree's own
    // handling gets the point where the clicked label now is.
    CRect rcLabel;
    if (GetItemRect(hClicked, rcLabel, TRUE) && !rcLabel.PtInRect(point))
        point = rcLabel.TopLeft();
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}
