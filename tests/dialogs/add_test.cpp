// Add as a user runs it: the question about edits first, the new-station dialog over the
// manager, and the unapplied new station it leaves in the tree.
#include "ManagerScript.h"

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "", FALSE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};

constexpr char kQuestion[] = "The station has changes that are not applied. Apply them now?";
constexpr char kEmpty[] = "The name or the IP address is empty. Please enter it.";
constexpr char kTaken[] = "A station with this name already exists. Choose another name.";

class AddTest : public ManagerTest
{
protected:
    AddTest() { WriteStations({kAlpha, kGamma}, "alpha"); }

    // Queues a check that the new-station dialog is up (the active window is not the
    // manager) or not.
    void ExpectNameDialog(bool bUp)
    {
        Check(
            [this, bUp]
            {
                const HWND hActive = GetActiveWindow();
                EXPECT_EQ(hActive != m_dlg.m_hWnd, bUp);
                if (bUp)
                {
                    EXPECT_TRUE(::GetDlgItem(hActive, IDC_NEWNAME) != nullptr);
                }
            });
    }

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_boxes.m_shown)
            texts.push_back(box.strText);
        return texts;
    }
};

TEST_F(AddTest, AcceptedLeavesAnUnappliedNewStationSelected)
{
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            m_display.Text("delta").Enter();
            Check(
                [&]
                {
                    EXPECT_TRUE(m_boxes.m_shown.empty());
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma", "delta"}));
                    EXPECT_EQ(SelectedText(), "delta");
                    EXPECT_TRUE(Bold(Item("delta")));
                    EXPECT_FALSE(Bold(Item("alpha")));
                    EXPECT_EQ(Text(IDC_FTPNAME), "delta");
                    EXPECT_EQ(Text(IDC_PORT), "21");
                    EXPECT_TRUE(Checked(IDC_ANONYMOUS));
                    for (int nID : {IDC_IP, IDC_USERNAME, IDC_PASSWORD, IDC_MEMO})
                        EXPECT_EQ(Text(nID), "") << nID;
                    for (int nID : {IDC_APPLY, IDC_CONNECT, IDC_DELETE, IDC_FTPNAME})
                        EXPECT_TRUE(Enabled(nID)) << nID;
                    EXPECT_TRUE(Tree().m_bModified);
                    EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "delta");
                    EXPECT_EQ(StoreNames(Tree()), (std::vector<std::string>{"alpha", "gamma"}));
                    EXPECT_EQ(FocusId(), IDC_FTP_TREE);
                });
        });
}

TEST_F(AddTest, CancelledChangesNothingAndFocusesTheTree)
{
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            m_display.Text("delta").Escape();
            Check(
                [&]
                {
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                    EXPECT_EQ(SelectedText(), "alpha");
                    EXPECT_FALSE(Enabled(IDC_APPLY));
                    EXPECT_EQ(FocusId(), IDC_FTP_TREE);
                });
        });
}

// An unapplied new station, answered No when Add asks: its item goes before the dialog opens.
TEST_F(AddTest, NoDropsAnUnappliedNewStation)
{
    m_boxes.m_answers = {IDNO};
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            m_display.Text("delta").Enter();
            ClickControl(IDC_ADD);
            Check(
                [&]
                {
                    EXPECT_EQ(Shown(), std::vector<std::string>{kQuestion});
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                });
            ExpectNameDialog(true);
            m_display.Escape();
        });
}

// Yes with an empty address: Apply refuses, and the new-station dialog never opens.
TEST_F(AddTest, YesWithAnEmptyAddressOpensNothing)
{
    m_boxes.m_answers = {IDYES, IDOK};
    Run(
        [&]
        {
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, ""); });
            ClickControl(IDC_ADD);
            ExpectNameDialog(false);
            Check(
                [&]
                {
                    EXPECT_EQ(Shown(), (std::vector<std::string>{kQuestion, kEmpty}));
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                    EXPECT_TRUE(Enabled(IDC_APPLY));
                    EXPECT_EQ(Text(IDC_IP), "");
                });
        });
}

// Yes with valid fields stores the station, then asks for the new one.
TEST_F(AddTest, YesStoresTheEditsFirst)
{
    m_boxes.m_answers = {IDYES};
    Run(
        [&]
        {
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, "new.example"); });
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            Check([&] { EXPECT_EQ(ToStd(FindStation(Tree(), "alpha")->m_strIP), "new.example"); });
            m_display.Escape();
        });
}

// A rename answered No leaves a site name that is no key: the stored station keeps its item.
TEST_F(AddTest, NoAfterARenameKeepsTheStoredStationsItem)
{
    m_boxes.m_answers = {IDNO};
    Run(
        [&]
        {
            Check([&] { m_dlg.SetDlgItemText(IDC_FTPNAME, "zeta"); });
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            Check(
                [&]
                {
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                    EXPECT_EQ(StoreNames(Tree()), (std::vector<std::string>{"alpha", "gamma"}));
                });
            m_display.Escape();
        });
}

// An unapplied new station left with the arrow keys keeps its item: its name is taken too.
TEST_F(AddTest, TheNameOfAnUnappliedItemIsTaken)
{
    m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            m_display.Text("delta").Enter();
            m_display.Key(VK_UP); // to gamma: the edit of delta is dropped, its item stays
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            m_display.Text("DELTA").Enter();
            Check(
                [&]
                {
                    EXPECT_EQ(Shown(), std::vector<std::string>{kTaken});
                    EXPECT_NE(GetActiveWindow(), m_dlg.m_hWnd);
                });
            m_display.Escape();
            Check(
                [&] {
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma", "delta"}));
                });
        });
}

// Apply stores the new station under its name; the next Add no longer asks.
TEST_F(AddTest, ApplyStoresTheNewStation)
{
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            m_display.Text("delta").Enter();
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, "d.example"); });
            ClickControl(IDC_APPLY);
            Check(
                [&]
                {
                    EXPECT_EQ(StoreNames(Tree()),
                              (std::vector<std::string>{"alpha", "gamma", "delta"}));
                    const CFTPInfo* pInfo = FindStation(Tree(), "delta");
                    ASSERT_NE(pInfo, nullptr);
                    EXPECT_EQ(ToStd(pInfo->m_strIP), "d.example");
                    EXPECT_EQ(pInfo->m_nPort, 21);
                    EXPECT_TRUE(pInfo->m_bAnonymous);
                    EXPECT_FALSE(Enabled(IDC_APPLY));
                });
            ClickControl(IDC_ADD);
            ExpectNameDialog(true);
            m_display.Escape();
            Check([&] { EXPECT_TRUE(m_boxes.m_shown.empty()); });
        });
}

} // namespace
