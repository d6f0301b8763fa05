// The tree's guard of unapplied edits, clicked with the mouse as a user would: where a click
// lands, whether the question comes, how it is answered, and what the tree and the fields
// show afterwards.
#include "ManagerScript.h"

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "", FALSE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};
const StationFields kBeta = {"beta", "b.example", 2121, "", "", "", TRUE};

enum class Edit
{
    None,
    Type,  // "x" before the address
    Clear, // the address deleted
};

enum class Target
{
    Label,      // the label of m_pszClicked
    RootButton, // the root's minus box
    Indent,     // the indentation of m_pszClicked's row
    Right,      // right of m_pszClicked's label
    Nowhere,    // below the last row
};

struct GuardCase
{
    const char* pszName;
    // Before the click: a new item "fresh" (no key of the store) inserted after this station
    // and selected, when set; else this station is selected.
    const char* pszFreshAfter;
    const char* pszSelect;
    Edit edit; // what the user does to the address field first
    Target target;
    const char* pszClicked;
    int nAnswer; // 0: no question expected
    // After the click:
    const char* pszSelected;
    std::vector<std::string> items;
    bool bEdited; // Apply enabled, m_bModified, the edited address still shown
    // alpha's address in the store, and whether Apply refused with its empty-field message
    const char* pszStoredIP;
    bool bRefused;
};

void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const std::vector<std::string> kAll = {"alpha", "gamma", "beta"};
const std::vector<std::string> kWithFreshLast = {"alpha", "gamma", "beta", "fresh"};

class Guard : public ManagerTest, public ::testing::WithParamInterface<GuardCase>
{
};

TEST_P(Guard, ClickOutcome)
{
    const GuardCase& c = GetParam();
    WriteStations({kAlpha, kGamma, kBeta}, "alpha");
    if (c.nAnswer != 0)
        m_boxes.m_answers = {c.nAnswer};
    if (c.bRefused)
        m_boxes.m_answers.push_back(IDOK);
    Run(
        [&]
        {
            if (c.pszFreshAfter != nullptr)
            {
                ASSERT_NE(Tree().InsertItem("fresh", Root(), Item(c.pszFreshAfter)), nullptr);
                Tree().SelectItem(Item("fresh"));
            }
            else
            {
                Tree().SelectItem(Item(c.pszSelect));
            }
            const std::string strShown = Text(IDC_IP);
            const std::string strShownIP = c.edit == Edit::Type    ? "x" + strShown
                                           : c.edit == Edit::Clear ? ""
                                                                   : strShown;
            if (c.edit != Edit::None)
                Check([&] { ::SetFocus(Ctl(IDC_IP)); });
            if (c.edit == Edit::Type)
                m_display.Text("x");
            for (size_t i = 0; c.edit == Edit::Clear && i < strShown.size(); ++i)
                m_display.Key(VK_DELETE);
            Check(
                [&, strShownIP]
                {
                    const HTREEITEM hClicked =
                        std::string(c.pszClicked) == "FTP Address" ? Root() : Item(c.pszClicked);
                    ASSERT_NE(hClicked, nullptr);
                    POINT pt = {-1, -1};
                    switch (c.target)
                    {
                    case Target::Label:
                        pt = TreeCell(hClicked, TVHT_ONITEMLABEL);
                        break;
                    case Target::RootButton:
                        pt = TreeCell(Root(), TVHT_ONITEMBUTTON);
                        break;
                    case Target::Indent:
                        pt = TreeCell(hClicked, TVHT_ONITEMINDENT);
                        break;
                    case Target::Right:
                        pt = TreeCell(hClicked, TVHT_ONITEMRIGHT);
                        break;
                    case Target::Nowhere:
                    {
                        CRect rc;
                        Tree().GetItemRect(hClicked, rc, TRUE);
                        CPoint ptBelow(rc.left, rc.top + 2);
                        UINT nFlags = 0;
                        Tree().HitTest(ptBelow, &nFlags);
                        EXPECT_TRUE(nFlags & TVHT_NOWHERE);
                        Tree().ClientToScreen(&ptBelow);
                        pt = ptBelow;
                        break;
                    }
                    }
                    ASSERT_GE(pt.x, 0);
                    m_display.Click(pt.x, pt.y);
                    Check(
                        [&, strShownIP]
                        {
                            if (c.nAnswer == 0)
                            {
                                EXPECT_TRUE(m_boxes.m_shown.empty());
                            }
                            else
                            {
                                ASSERT_EQ(m_boxes.m_shown.size(), c.bRefused ? 2u : 1u);
                                EXPECT_EQ(m_boxes.m_shown[0].strText,
                                          "The station has changes that are not applied. Apply "
                                          "them now?");
                                EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_YESNO));
                                if (c.bRefused)
                                {
                                    EXPECT_EQ(m_boxes.m_shown[1].strText,
                                              "The name or the IP address is empty. Please "
                                              "enter it.");
                                    EXPECT_EQ(m_boxes.m_shown[1].nType, UINT(MB_OK));
                                }
                            }
                            EXPECT_EQ(SelectedText(), c.pszSelected);
                            EXPECT_EQ(ItemTexts(), c.items);
                            EXPECT_EQ(Enabled(IDC_APPLY), c.bEdited);
                            EXPECT_EQ(Tree().m_bModified != FALSE, c.bEdited);
                            if (c.bEdited)
                            {
                                EXPECT_EQ(Text(IDC_IP), strShownIP);
                            }
                            // Only an Apply that was asked for and passed reached the store.
                            const CFTPInfo* pAlpha = FindStation(Tree(), "alpha");
                            ASSERT_NE(pAlpha, nullptr);
                            EXPECT_EQ(ToStd(pAlpha->m_strIP), c.pszStoredIP);
                            // The fields show what is selected.
                            if (!c.bEdited && std::string(c.pszSelected) == "gamma")
                            {
                                EXPECT_EQ(Text(IDC_IP), "g.example");
                            }
                            // The bold mark follows the selection.
                            for (HTREEITEM h = Tree().GetChildItem(Root()); h != nullptr;
                                 h = Tree().GetNextSiblingItem(h))
                            {
                                EXPECT_EQ(Bold(h), h == Tree().GetSelectedItem());
                            }
                        });
                });
        });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Guard,
    ::testing::Values(
        GuardCase{"LabelWithoutEdits", nullptr, "alpha", Edit::None, Target::Label, "gamma", 0,
                  "gamma", kAll, false, "a.example", false},
        GuardCase{"IndentWithEdits", nullptr, "alpha", Edit::Type, Target::Indent, "gamma", 0,
                  "alpha", kAll, true, "a.example", false},
        GuardCase{"RightOfLabelWithEdits", nullptr, "alpha", Edit::Type, Target::Right, "gamma", 0,
                  "alpha", kAll, true, "a.example", false},
        GuardCase{"NowhereWithEdits", nullptr, "alpha", Edit::Type, Target::Nowhere, "beta", 0,
                  "alpha", kAll, true, "a.example", false},
        GuardCase{"NoOnAStoredStation", nullptr, "alpha", Edit::Type, Target::Label, "gamma", IDNO,
                  "gamma", kAll, false, "a.example", false},
        GuardCase{"NoOnAnUnappliedNewStation", "beta", nullptr, Edit::Type, Target::Label, "gamma",
                  IDNO, "gamma", kAll, false, "a.example", false},
        // The new item lies above the clicked one: removing it moves the clicked one up, and
        // the click still means the item that was clicked.
        GuardCase{"NoWithTheNewItemAboveTheClickedOne", "alpha", nullptr, Edit::Type, Target::Label,
                  "gamma", IDNO, "gamma", kAll, false, "a.example", false},
        GuardCase{"YesStoresThenMoves", nullptr, "alpha", Edit::Type, Target::Label, "gamma", IDYES,
                  "gamma", kAll, false, "xa.example", false},
        // An empty address: Apply refuses and the click is dropped, the edit kept.
        GuardCase{"YesRefused", nullptr, "alpha", Edit::Clear, Target::Label, "gamma", IDYES,
                  "alpha", kAll, true, "a.example", true},
        // Yes on an unapplied new station stores it: its item stays.
        GuardCase{"YesStoresAnUnappliedNewStation", "beta", nullptr, Edit::Type, Target::Label,
                  "gamma", IDYES, "gamma", kWithFreshLast, false, "a.example", false},
        GuardCase{"NoOnTheCurrentStationItself", nullptr, "alpha", Edit::Type, Target::Label,
                  "alpha", IDNO, "alpha", kAll, true, "a.example", false},
        GuardCase{"LabelOfTheRootWithEdits", nullptr, "gamma", Edit::Type, Target::Label,
                  "FTP Address", IDNO, "FTP Address", kAll, false, "a.example", false}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(ManagerTest, AClickOnTheMinusBoxCollapsesWithoutAsking)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    Run(
        [&]
        {
            Check([&] { ::SetFocus(Ctl(IDC_MEMO)); });
            m_display.Text("m");
            Check(
                [&]
                {
                    const POINT pt = TreeCell(Root(), TVHT_ONITEMBUTTON);
                    ASSERT_GE(pt.x, 0);
                    m_display.Click(pt.x, pt.y);
                    Check(
                        [&]
                        {
                            EXPECT_TRUE(m_boxes.m_shown.empty());
                            EXPECT_FALSE(Tree().GetItemState(Root(), TVIS_EXPANDED) &
                                         TVIS_EXPANDED);
                        });
                    m_display.Click(pt.x, pt.y);
                    Check(
                        [&] {
                            EXPECT_TRUE(Tree().GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
                        });
                });
        });
}

TEST_F(ManagerTest, ArrowKeysDropEditsWithoutAsking)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    Run(
        [&]
        {
            Check([&] { ::SetFocus(Ctl(IDC_IP)); });
            m_display.Text("zz");
            Check([&] { ::SetFocus(Tree().m_hWnd); });
            m_display.Key(VK_DOWN);
            Check(
                [&]
                {
                    EXPECT_TRUE(m_boxes.m_shown.empty());
                    EXPECT_EQ(SelectedText(), "gamma");
                    EXPECT_EQ(Text(IDC_IP), "g.example");
                    EXPECT_FALSE(Enabled(IDC_APPLY));
                });
            m_display.Key(VK_UP);
            Check([&] { EXPECT_EQ(Text(IDC_IP), "a.example"); });
        });
}

// A stored station whose record name differs from its key in letter case alone is stored all
// the same: leaving it after an edit answered No keeps its item.
TEST_F(ManagerTest, NoNeverDropsAStoredStationWhoseRecordNameDiffersInCase)
{
    {
        CFTPTreeCtrl store;
        CFTPInfo* pInfo = new CFTPInfo;
        pInfo->m_strName = "ALPHA";
        pInfo->m_strIP = "a.example";
        store.m_mapFTPInfo.SetAt("alpha", pInfo);
        PutStation(store, kGamma);
        store.m_strCurFTPName = "alpha";
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    m_boxes.m_answers = {IDNO};
    Run(
        [&]
        {
            Check([&] { EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "ALPHA"); });
            Check([&] { ::SetFocus(Ctl(IDC_MEMO)); });
            m_display.Text("m");
            Check(
                [&]
                {
                    ClickLabel("gamma");
                    Check(
                        [&]
                        {
                            EXPECT_EQ(m_boxes.m_shown.size(), 1u);
                            EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                            EXPECT_EQ(SelectedText(), "gamma");
                        });
                });
        });
}

// The clicked item is the unapplied new station itself: it goes, and nothing uses it after.
TEST_F(ManagerTest, NoOnTheUnappliedNewStationItselfRemovesIt)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    m_boxes.m_answers = {IDNO};
    Run(
        [&]
        {
            Tree().InsertItem("fresh", Root());
            Tree().SelectItem(Item("fresh"));
            Check([&] { ::SetFocus(Ctl(IDC_IP)); });
            m_display.Text("x");
            Check(
                [&]
                {
                    ClickLabel("fresh");
                    Check(
                        [&]
                        {
                            EXPECT_EQ(m_boxes.m_shown.size(), 1u);
                            EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                            EXPECT_NE(SelectedText(), "fresh");
                            EXPECT_FALSE(Tree().m_bModified);
                        });
                });
        });
}

} // namespace
