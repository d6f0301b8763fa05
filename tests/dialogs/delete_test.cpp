// Delete as a user runs it: the question, what the tree and the store hold afterwards, where
// the selection goes, and what the file holds once the dialog is closed.
#include "ManagerScript.h"

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "", FALSE};
const StationFields kBeta = {"beta", "b.example", 2121, "", "", "", TRUE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};

constexpr char kWarning[] = "Delete the selected station?";
constexpr char kRoot[] = "Select a station to delete first.";

using Names = std::vector<std::string>;

struct DeleteCase
{
    const char* pszName;
    std::vector<StationFields> stations;
    const char* pszCurrent;
    // Before Delete: "root" selects the root, "none" clears the selection, "add" adds an
    // unapplied new station "delta"; null leaves the current station selected.
    const char* pszBefore;
    std::vector<int> answers;       // to the message boxes Delete shows
    std::vector<std::string> shown; // the texts they showed
    Names items;                    // the tree afterwards
    Names store;                    // the store afterwards, and the file after Close
    const char* pszSelected;        // the selected item afterwards ("<none>" for none)
    bool bButtons;                  // Connect and Delete enabled afterwards
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class DeleteButton : public ManagerTest, public ::testing::WithParamInterface<DeleteCase>
{
protected:
    // The command as the button sends it: also where the button is disabled (the root
    // selected, no item selected), which only a stray command can reach.
    void PressDelete()
    {
        m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DELETE, BN_CLICKED),
                          reinterpret_cast<LPARAM>(Ctl(IDC_DELETE)));
    }
};

TEST_P(DeleteButton, RemovesTheSelectedStationOrNothing)
{
    const DeleteCase& c = GetParam();
    if (!c.stations.empty())
        WriteStations(c.stations, c.pszCurrent);
    m_boxes.m_answers.assign(c.answers.begin(), c.answers.end());
    Run(
        [&]
        {
            const std::string strBefore = c.pszBefore ? c.pszBefore : "";
            if (strBefore == "root")
                Check([&] { Tree().SelectItem(Root()); });
            else if (strBefore == "none")
                Check([&] { Tree().SelectItem(nullptr); });
            else if (strBefore == "add")
            {
                ClickControl(IDC_ADD);
                m_display.Text("delta").Enter();
            }
            Check([&] { PressDelete(); });
            Check(
                [&]
                {
                    std::vector<std::string> shown;
                    for (const ShownBox& box : m_boxes.m_shown)
                        shown.push_back(box.strText);
                    EXPECT_EQ(shown, c.shown);
                    EXPECT_EQ(ItemTexts(), c.items);
                    EXPECT_EQ(StoreNames(Tree()), c.store);
                    EXPECT_EQ(SelectedText(), c.pszSelected);
                    EXPECT_EQ(Enabled(IDC_CONNECT), c.bButtons);
                    EXPECT_EQ(Enabled(IDC_DELETE), c.bButtons);
                    if (c.shown == std::vector<std::string>{kWarning} && c.answers[0] == IDYES)
                    {
                        EXPECT_EQ(FocusId(), IDC_FTP_TREE);
                    }
                    // Delete alone writes nothing.
                    EXPECT_EQ(StoreNames(*LoadStore()).size(), c.stations.size());
                });
        });
    // Close wrote what Delete left.
    EXPECT_EQ(StoreNames(*LoadStore()), c.store);
}

const std::vector<StationFields> kThree = {kAlpha, kBeta, kGamma};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteButton,
    ::testing::Values(DeleteCase{"RootSelected",
                                 kThree,
                                 "alpha",
                                 "root",
                                 {IDOK},
                                 {kRoot},
                                 Names{"alpha", "beta", "gamma"},
                                 Names{"alpha", "beta", "gamma"},
                                 "FTP Address",
                                 false},
                      DeleteCase{"NoStationAtAll",
                                 {},
                                 "",
                                 nullptr,
                                 {IDOK},
                                 {kRoot},
                                 Names{},
                                 Names{},
                                 "FTP Address",
                                 false},
                      DeleteCase{"NoItemSelected",
                                 kThree,
                                 "alpha",
                                 "none",
                                 {IDOK},
                                 {kRoot},
                                 Names{"alpha", "beta", "gamma"},
                                 Names{"alpha", "beta", "gamma"},
                                 "<none>",
                                 false},
                      // The item before the deleted one becomes selected.
                      DeleteCase{"SecondChild",
                                 kThree,
                                 "beta",
                                 nullptr,
                                 {IDYES},
                                 {kWarning},
                                 Names{"alpha", "gamma"},
                                 Names{"alpha", "gamma"},
                                 "alpha",
                                 true},
                      DeleteCase{"LastChild",
                                 kThree,
                                 "gamma",
                                 nullptr,
                                 {IDYES},
                                 {kWarning},
                                 Names{"alpha", "beta"},
                                 Names{"alpha", "beta"},
                                 "beta",
                                 true},
                      // No item before it: the selection is cleared, the station controls with it.
                      DeleteCase{"FirstChild",
                                 kThree,
                                 "alpha",
                                 nullptr,
                                 {IDYES},
                                 {kWarning},
                                 Names{"beta", "gamma"},
                                 Names{"beta", "gamma"},
                                 "<none>",
                                 false},
                      DeleteCase{"OnlyStation",
                                 {kAlpha},
                                 "alpha",
                                 nullptr,
                                 {IDYES},
                                 {kWarning},
                                 Names{},
                                 Names{},
                                 "<none>",
                                 false},
                      DeleteCase{"AnsweredNo",
                                 kThree,
                                 "beta",
                                 nullptr,
                                 {IDNO},
                                 {kWarning},
                                 Names{"alpha", "beta", "gamma"},
                                 Names{"alpha", "beta", "gamma"},
                                 "beta",
                                 true},
                      // Only a tree item: the store has nothing to remove.
                      DeleteCase{"UnappliedNewStation",
                                 kThree,
                                 "alpha",
                                 "add",
                                 {IDYES},
                                 {kWarning},
                                 Names{"alpha", "beta", "gamma"},
                                 Names{"alpha", "beta", "gamma"},
                                 "gamma",
                                 true}),
    [](const auto& info) { return std::string(info.param.pszName); });

// After the first station is deleted nothing is selected: a second Delete (a stray command,
// the button is disabled) deletes nothing, and Close still writes the first deletion.
TEST_F(ManagerTest, DeleteWithNothingSelectedAfterADeletionDeletesNothing)
{
    WriteStations(kThree, "alpha");
    m_boxes.m_answers = {IDYES, IDOK};
    Run(
        [&]
        {
            ClickControl(IDC_DELETE);
            Check(
                [&]
                {
                    EXPECT_EQ(SelectedText(), "<none>");
                    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DELETE, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(Ctl(IDC_DELETE)));
                    ASSERT_EQ(m_boxes.m_shown.size(), 2u);
                    EXPECT_EQ(m_boxes.m_shown[1].strText, kRoot);
                    EXPECT_EQ(m_boxes.m_shown[1].nType, UINT(MB_OK));
                    EXPECT_EQ(ItemTexts(), (Names{"beta", "gamma"}));
                    EXPECT_EQ(StoreNames(Tree()), (Names{"beta", "gamma"}));
                    // Connect has no station either, and stores none.
                    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(Ctl(IDC_CONNECT)));
                    EXPECT_EQ(m_boxes.m_shown.size(), 2u);
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                    EXPECT_EQ(StoreNames(Tree()), (Names{"beta", "gamma"}));
                });
        });
    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"beta", "gamma"}));
}

} // namespace
