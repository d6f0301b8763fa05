// The station manager's template as the window system lays it out at the size the host asks
// for: every control inside the dialog, none over another or over the group box's frame, and
// every text of the default string file shown whole.
#include "ManagerScript.h"

#include <string_view>

namespace
{

struct Placed
{
    int nID;
    RECT rc; // dialog client cells
};

// The controls in template order: creation order is child order.
std::vector<Placed> Controls(HWND hDlg)
{
    std::vector<Placed> placed;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
    {
        RECT rc = {};
        GetWindowRect(h, &rc);
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
        placed.push_back({GetDlgCtrlID(h), rc});
    }
    return placed;
}

// The cells a text takes: its characters but the mnemonic marks.
int TextCells(std::string_view str)
{
    int n = 0;
    for (size_t i = 0; i < str.size(); ++i)
    {
        if (str[i] == '&' && i + 1 < str.size() && str[i + 1] != '&')
            continue;
        n += (static_cast<unsigned char>(str[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

TEST_F(ManagerTest, TheTemplateIsLaidOutLegibly)
{
    Run(
        [&]
        {
            const std::vector<Placed> placed = Controls(m_dlg.m_hWnd);
            const std::vector<int> order = {IDC_FTP_TREE,
                                            IDC_ADD,
                                            IDC_DELETE,
                                            IDC_FTPNAME,
                                            IDC_IP,
                                            IDC_PORT,
                                            IDC_USERNAME,
                                            IDC_ANONYMOUS,
                                            IDC_PASSWORD,
                                            IDC_MEMO,
                                            IDC_APPLY,
                                            IDC_CONNECT,
                                            IDC_CLOSE,
                                            IDC_STATIC_FTPNAME,
                                            IDC_STATIC_FTPINFO,
                                            IDC_STATIC_IP,
                                            IDC_STATIC_PORT,
                                            IDC_STATIC_PASSWORD,
                                            IDC_STATIC_MEMO,
                                            IDC_STATIC_USERNAME};
            std::vector<int> ids;
            for (const Placed& p : placed)
                ids.push_back(p.nID);
            EXPECT_EQ(ids, order);

            RECT rcClient = {};
            GetClientRect(m_dlg.m_hWnd, &rcClient);
            RECT rcBox = {};
            for (const Placed& p : placed)
                if (p.nID == IDC_STATIC_FTPINFO)
                    rcBox = p.rc;
            // The box's inside: off its frame, which carries its text on the top row.
            const RECT rcInside = {rcBox.left + 1, rcBox.top + 1, rcBox.right - 1,
                                   rcBox.bottom - 1};
            for (const Placed& p : placed)
            {
                SCOPED_TRACE(p.nID);
                RECT rcIn = {};
                EXPECT_TRUE(IntersectRect(&rcIn, &p.rc, &rcClient) && EqualRect(&rcIn, &p.rc));
                if (p.nID == IDC_STATIC_FTPINFO)
                    continue;
                RECT rcOver = {};
                if (IntersectRect(&rcOver, &p.rc, &rcBox))
                {
                    EXPECT_TRUE(IntersectRect(&rcIn, &p.rc, &rcInside) && EqualRect(&rcIn, &p.rc))
                        << "on the group box's frame";
                }
                for (const Placed& q : placed)
                {
                    if (q.nID != p.nID && q.nID != IDC_STATIC_FTPINFO)
                    {
                        EXPECT_FALSE(IntersectRect(&rcOver, &p.rc, &q.rc)) << "over " << q.nID;
                    }
                }
            }

            // Labels, the check box and the push buttons show their whole text. A push
            // button draws two cells of frame on each side, a check box four before it.
            for (const Placed& p : placed)
            {
                const std::string strText = Text(p.nID);
                const int nWidth = int(p.rc.right - p.rc.left);
                int nNeeded = TextCells(strText);
                if (p.nID == IDC_ADD || p.nID == IDC_DELETE || p.nID == IDC_APPLY ||
                    p.nID == IDC_CONNECT || p.nID == IDC_CLOSE)
                    nNeeded += 4;
                else if (p.nID == IDC_ANONYMOUS)
                    nNeeded += 4;
                else if (p.nID == IDC_STATIC_FTPINFO)
                    nNeeded += 4;
                else if (strText.empty())
                    continue;
                EXPECT_LE(nNeeded, nWidth) << p.nID << " '" << strText << "'";
            }
            // The dialog fills the 80 by 28 the host asks for, and no more.
            RECT rcDlg = {};
            GetWindowRect(m_dlg.m_hWnd, &rcDlg);
            EXPECT_LE(rcDlg.right - rcDlg.left, 80);
            EXPECT_LE(rcDlg.bottom - rcDlg.top, 28);
            EXPECT_GE(rcDlg.left, 0);
            EXPECT_GE(rcDlg.top, 0);
        });
}

// The template as the module holds it: what the window system does not show.
TEST(StationManagerTemplate, KeepsItsIdsStylesAndSize)
{
    const HRSRC hRes =
        FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_STATION_MANAGER), RT_DIALOG);
    ASSERT_NE(hRes, nullptr);
    const auto* pTpl = static_cast<const DLGTEMPLATEA*>(
        LockResource(LoadResource(GetModuleHandleA(nullptr), hRes)));
    ASSERT_NE(pTpl, nullptr);
    EXPECT_EQ(pTpl->style, 0x80C800C0u);
    EXPECT_EQ(pTpl->cx, 311);
    EXPECT_EQ(pTpl->cy, 209);
    EXPECT_STREQ(pTpl->lpszCaption, "Corvane");
    ASSERT_EQ(pTpl->cItems, 20u);
    const DLGITEMTEMPLATEA& tree = pTpl->pItems[0];
    EXPECT_STREQ(tree.lpszClass, "SysTreeView32");
    EXPECT_EQ(tree.style, 0x50810000u);
    EXPECT_EQ(pTpl->pItems[12].id, IDC_CLOSE);
    EXPECT_EQ(pTpl->pItems[12].style & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
    EXPECT_EQ(pTpl->pItems[5].style & ES_NUMBER, DWORD(ES_NUMBER));
    EXPECT_EQ(pTpl->pItems[8].style & ES_PASSWORD, DWORD(ES_PASSWORD));
    EXPECT_EQ(pTpl->pItems[9].style & (ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL),
              DWORD(ES_MULTILINE | WS_VSCROLL));
    EXPECT_STREQ(pTpl->pItems[14].lpszText, "FTP  Infomation");
    // The other template is not this one's business, and no control is IDOK or IDCANCEL.
    for (UINT i = 0; i < pTpl->cItems; ++i)
    {
        EXPECT_NE(pTpl->pItems[i].id, IDOK);
        EXPECT_NE(pTpl->pItems[i].id, IDCANCEL);
        EXPECT_FALSE(pTpl->pItems[i].style & WS_DISABLED);
    }
}

} // namespace
