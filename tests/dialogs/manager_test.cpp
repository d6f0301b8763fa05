// The manager dialog on a scripted display: what it shows at start-up, what each selection
// shows, what typing and the Anonymous box do, and the checks of the fields.
#include "ManagerScript.h"

#include <filesystem>

namespace
{

const StationFields kAlpha = {"alpha", "ftp.example.org", 21, "joe", "secret", "the memo", FALSE};
const StationFields kBeta = {"beta", "10.0.0.2", 2121, "", "", "", TRUE};
const StationFields kGamma = {"gamma", "gamma.example.net", 990, "ann", "pw", "", FALSE};

// The nine controls that belong to a selected station.
constexpr int kStationControls[] = {IDC_FTPNAME,   IDC_IP,       IDC_PORT,
                                    IDC_USERNAME,  IDC_PASSWORD, IDC_MEMO,
                                    IDC_ANONYMOUS, IDC_DELETE,   IDC_CONNECT};

struct StartCase
{
    const char* pszName;
    bool bFile;
    std::string strCurrent;
    std::string strSelected;
    bool bStationControls; // the nine enabled
    std::string strSiteName;
    std::string strPort;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class StartUp : public ManagerTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartUp, SelectsTheCurrentStationOrStandsIn)
{
    const StartCase& c = GetParam();
    if (c.bFile)
        WriteStations({kAlpha, kGamma, kBeta}, c.strCurrent);
    Run(
        [&]
        {
            EXPECT_EQ(SelectedText(), c.strSelected);
            if (const HTREEITEM h = Tree().GetSelectedItem(); h != nullptr && h != Root())
            {
                EXPECT_TRUE(Bold(h));
            }
            for (int nID : kStationControls)
                EXPECT_EQ(Enabled(nID), c.bStationControls) << nID;
            EXPECT_FALSE(Enabled(IDC_APPLY));
            EXPECT_TRUE(Enabled(IDC_ADD));
            EXPECT_TRUE(Enabled(IDC_CLOSE));
            EXPECT_FALSE(Tree().m_bModified);
            EXPECT_EQ(Text(IDC_FTPNAME), c.strSiteName);
            EXPECT_EQ(Text(IDC_PORT), c.strPort);
            EXPECT_EQ(FocusId(), IDC_FTP_TREE);
            // The root is expanded and holds the stations in the file's order.
            EXPECT_TRUE(Tree().GetItemState(Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
            EXPECT_EQ(ToStd(Tree().GetItemText(Root())), "FTP Address");
            EXPECT_EQ(ItemTexts(), c.bFile ? (std::vector<std::string>{"alpha", "gamma", "beta"})
                                           : std::vector<std::string>{});
            EXPECT_EQ(DWORD(GetWindowLong(Tree().m_hWnd, GWL_STYLE)), 0x50810217u);
        });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(StartCase{"NoFile", false, "", "FTP Address", false, "", "21"},
                      StartCase{"CurrentMatches", true, "gamma", "gamma", true, "gamma", "990"},
                      StartCase{"CurrentInOtherCase", true, "GaMMA", "gamma", true, "gamma", "990"},
                      StartCase{"CurrentUnknown", true, "delta", "alpha", true, "alpha", "21"},
                      StartCase{"CurrentEmpty", true, "", "alpha", true, "alpha", "21"}),
    [](const auto& info) { return std::string(info.param.pszName); });

// The current name found in other letter case where the names are not ASCII alone: from the
// first character on, and after an ASCII start that matches.
TEST_F(ManagerTest, ACurrentNameBeyondAsciiInOtherCaseIsFound)
{
    for (const char* pszCurrent : {"\xC3\xA4rger", "X-\xC3\xA4"})
    {
        SCOPED_TRACE(pszCurrent);
        WriteStations({{.name = "x-\xC3\xA4"
                                "b"},
                       {.name = "\xC3\x84rger"},
                       {.name = "x-\xC3\x84"}},
                      pszCurrent);
        Run([&]
            { EXPECT_EQ(SelectedText(), pszCurrent[0] == 'X' ? "x-\xC3\x84" : "\xC3\x84rger"); });
    }

    // An ASCII current name in a name of another length that folds to it (the Kelvin sign
    // folds to k): ASCII names of another length are passed over, this one is not.
    WriteStations({{.name = "kelvins"},
                   {.name = "\xE2\x84\xAA"
                            "elvin"},
                   {.name = "kelvi"}},
                  "KELVIN");
    Run(
        [&]
        {
            EXPECT_EQ(SelectedText(), "\xE2\x84\xAA"
                                      "elvin");
        });
}

TEST_F(ManagerTest, ShowsTheCurrentStationsRecord)
{
    WriteStations({kAlpha, kBeta}, "alpha");
    Run(
        [&]
        {
            EXPECT_EQ(Text(IDC_FTPNAME), "alpha");
            EXPECT_EQ(Text(IDC_IP), "ftp.example.org");
            EXPECT_EQ(Text(IDC_PORT), "21");
            EXPECT_EQ(Text(IDC_USERNAME), "joe");
            EXPECT_EQ(Text(IDC_PASSWORD), "secret");
            EXPECT_EQ(Text(IDC_MEMO), "the memo");
            EXPECT_FALSE(Checked(IDC_ANONYMOUS));
            EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "alpha");
            EXPECT_FALSE(Bold(Item("beta")));
        });
    // Closing at once asked nothing.
    EXPECT_TRUE(m_boxes.m_shown.empty());
}

TEST_F(ManagerTest, MissingTextKeysGiveEmptyTextsButAnonymousStays)
{
    ASSERT_TRUE(WriteFileBytes(m_home.ZarvoDir() + "/strings.ini", "[Corvane]\n"));
    Run(
        [&]
        {
            EXPECT_EQ(ToStd(
                          [&]
                          {
                              CString str;
                              m_dlg.GetWindowText(str);
                              return str;
                          }()),
                      "");
            for (int nID : {IDC_ADD, IDC_DELETE, IDC_APPLY, IDC_CONNECT, IDC_CLOSE,
                            IDC_STATIC_FTPINFO, IDC_STATIC_FTPNAME, IDC_STATIC_IP, IDC_STATIC_PORT,
                            IDC_STATIC_USERNAME, IDC_STATIC_PASSWORD, IDC_STATIC_MEMO})
                EXPECT_EQ(Text(nID), "") << nID;
            EXPECT_EQ(Text(IDC_ANONYMOUS), "Anonymous");
        });
}

TEST_F(ManagerTest, TextsComeFromTheStringFile)
{
    ASSERT_TRUE(WriteFileBytes(m_home.ZarvoDir() + "/strings.ini",
                               "[Corvane]\nIDS_MANEGERDIALOG=Stations\nIDS_APPLY=App&ly\n"
                               "IDS_FTPINFO=Details\nIDS_MEMO=Notes:\n"));
    Run(
        [&]
        {
            CString strCaption;
            m_dlg.GetWindowText(strCaption);
            EXPECT_EQ(ToStd(strCaption), "Stations");
            EXPECT_EQ(Text(IDC_APPLY), "App&ly");
            EXPECT_EQ(Text(IDC_STATIC_FTPINFO), "Details");
            EXPECT_EQ(Text(IDC_STATIC_MEMO), "Notes:");
            EXPECT_EQ(Text(IDC_CLOSE), "");
        });
}

// What each kind of selected item shows, and that a selection always ends the edited state.
TEST_F(ManagerTest, SelectionShowsTheItemsStateAndClearsEdits)
{
    WriteStations({kAlpha, kBeta}, "beta");
    auto fnEdit = [&]
    {
        // An edit first, so each row shows that the selection clears it.
        Check(
            [&]
            {
                Tree().SetModified(TRUE);
                EnableWindow(Ctl(IDC_APPLY), TRUE);
            });
    };
    auto fnExpect = [&](const char* pszWhat, bool bControls, const std::string& strName,
                        const std::string& strIP, const std::string& strPort, bool bAnonymous,
                        const std::string& strCurrent)
    {
        Check(
            [=, this]
            {
                SCOPED_TRACE(pszWhat);
                for (int nID : kStationControls)
                    EXPECT_EQ(Enabled(nID), bControls) << nID;
                EXPECT_FALSE(Enabled(IDC_APPLY));
                EXPECT_FALSE(Tree().m_bModified);
                EXPECT_TRUE(Enabled(IDC_ADD));
                EXPECT_EQ(Text(IDC_FTPNAME), strName);
                EXPECT_EQ(Text(IDC_IP), strIP);
                EXPECT_EQ(Text(IDC_PORT), strPort);
                EXPECT_EQ(Text(IDC_USERNAME), "");
                EXPECT_EQ(Text(IDC_PASSWORD), "");
                EXPECT_EQ(Text(IDC_MEMO), "");
                EXPECT_EQ(Checked(IDC_ANONYMOUS), bAnonymous);
                EXPECT_EQ(ToStd(Tree().m_strCurFTPName), strCurrent);
                const HTREEITEM hSel = Tree().GetSelectedItem();
                for (HTREEITEM h : {Root(), Item("alpha"), Item("beta"), Item("fresh")})
                {
                    if (h != nullptr)
                    {
                        EXPECT_EQ(Bold(h), h == hSel) << ToStd(Tree().GetItemText(h));
                    }
                }
            });
    };
    Run(
        [&]
        {
            // An item whose text is no key of the store, as Add leaves one.
            const HTREEITEM hFresh = Tree().InsertItem("fresh", Root());
            ASSERT_NE(hFresh, nullptr);

            fnEdit();
            m_display.Key(VK_HOME);
            // The root: empty texts, port 21, Anonymous kept as beta had it, all disabled.
            fnExpect("root", false, "", "", "21", true, "beta");

            fnEdit();
            m_display.Key(VK_END);
            fnExpect("unapplied new station", true, "fresh", "", "21", true, "beta");

            fnEdit();
            m_display.Key(VK_UP);
            fnExpect("stored station", true, "beta", "10.0.0.2", "2121", true, "beta");

            fnEdit();
            Check([&] { Tree().SelectItem(nullptr); });
            // Selecting nothing makes no item bold; the last one loses its mark.
            fnExpect("no item", false, "", "", "21", true, "beta");
        });
}

TEST_F(ManagerTest, ARecordNameInOtherLetterCaseBecomesTheCurrentName)
{
    // The key says "Alpha", the record "ALPHA": what a letter-case rename leaves.
    {
        CFTPTreeCtrl store;
        PutStation(store, kBeta);
        CFTPInfo* pInfo = new CFTPInfo;
        pInfo->m_strName = "ALPHA";
        pInfo->m_strIP = "a.example";
        pInfo->m_nPort = 21;
        store.m_mapFTPInfo.SetAt("Alpha", pInfo);
        store.m_strCurFTPName = "beta";
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    Run(
        [&]
        {
            m_display.Key(VK_DOWN);
            Check(
                [&]
                {
                    EXPECT_EQ(SelectedText(), "Alpha");
                    EXPECT_EQ(Text(IDC_FTPNAME), "ALPHA");
                    EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "ALPHA");
                });
        });
}

// One character typed into each field marks the station as edited; the dialog's own writes
// never do.
TEST_F(ManagerTest, TypingInAnyFieldMarksTheStationEdited)
{
    WriteStations({kAlpha, kBeta}, "alpha");
    for (int nID : {IDC_FTPNAME, IDC_IP, IDC_PORT, IDC_USERNAME, IDC_PASSWORD, IDC_MEMO})
    {
        SCOPED_TRACE(nID);
        // Escape asks about the edit.
        m_boxes.m_answers = {IDNO};
        CCorvaneDlg dlg;
        m_display.Then(
            [&, nID](const win32::Screen&)
            {
                EXPECT_FALSE(IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_APPLY)));
                EXPECT_FALSE(dlg.m_treeFTP.m_bModified);
                ::SetFocus(::GetDlgItem(dlg.m_hWnd, nID));
            });
        m_display.Text("7");
        m_display.Then(
            [&](const win32::Screen&)
            {
                EXPECT_TRUE(IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_APPLY)));
                EXPECT_TRUE(dlg.m_treeFTP.m_bModified);
            });
        m_display.Escape();
        dlg.DoModal();
    }
}

TEST_F(ManagerTest, TypingAnAccountUnchecksAnonymousAndCheckingItEmptiesTheAccount)
{
    WriteStations({kAlpha, kBeta}, "beta");
    Run(
        [&]
        {
            Check([&] { EXPECT_TRUE(Checked(IDC_ANONYMOUS)); });
            Check([&] { ::SetFocus(Ctl(IDC_USERNAME)); });
            m_display.Text("u");
            Check(
                [&]
                {
                    EXPECT_FALSE(Checked(IDC_ANONYMOUS));
                    EXPECT_TRUE(Enabled(IDC_APPLY));
                    // The member follows at the next reading.
                    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
                    EXPECT_FALSE(m_dlg.m_bAnonymous);
                });
            Check([&] { ::SetFocus(Ctl(IDC_PASSWORD)); });
            m_display.Text("pw");
            Check([&] { Tree().SetModified(FALSE); });
            ClickControl(IDC_ANONYMOUS);
            Check(
                [&]
                {
                    EXPECT_TRUE(Checked(IDC_ANONYMOUS));
                    EXPECT_EQ(Text(IDC_USERNAME), "");
                    EXPECT_EQ(Text(IDC_PASSWORD), "");
                    EXPECT_TRUE(Enabled(IDC_USERNAME));
                    EXPECT_TRUE(Enabled(IDC_APPLY));
                    EXPECT_TRUE(Tree().m_bModified);
                });
            // Unchecking leaves them as they are: empty.
            Check([&] { ::SetFocus(Ctl(IDC_ANONYMOUS)); });
            m_display.Space();
            Check(
                [&]
                {
                    EXPECT_FALSE(Checked(IDC_ANONYMOUS));
                    EXPECT_EQ(Text(IDC_USERNAME), "");
                    EXPECT_EQ(Text(IDC_PASSWORD), "");
                });
        });
}

struct PortCase
{
    const char* pszText;
    bool bAccepted;
    const char* pszMessage;
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << '"' << c.pszText << '"';
}

class PortField : public ManagerTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(PortField, IsCheckedAtEveryReading)
{
    const PortCase& c = GetParam();
    WriteStations({kAlpha}, "alpha");
    if (!c.bAccepted)
        m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            Check(
                [&]
                {
                    m_dlg.SetDlgItemText(IDC_PORT, c.pszText);
                    EXPECT_EQ(m_dlg.UpdateData(TRUE) != FALSE, c.bAccepted);
                    if (c.bAccepted)
                    {
                        EXPECT_EQ(m_dlg.m_nPort, atoi(c.pszText));
                        return;
                    }
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    EXPECT_EQ(m_boxes.m_shown[0].strText, c.pszMessage);
                    EXPECT_EQ(FocusId(), IDC_PORT);
                });
        });
}

INSTANTIATE_TEST_SUITE_P(Cases, PortField,
                         ::testing::Values(PortCase{"65536", true, ""}, PortCase{"0", true, ""},
                                           PortCase{"65537", false,
                                                    "Please enter an integer between 0 and 65536."},
                                           PortCase{"", false, "Please enter an integer."}),
                         [](const auto& info) {
                             return std::string(*info.param.pszText ? info.param.pszText : "empty");
                         });

// A field stored longer than the dialog allows (through the exports) is shown whole, and every
// reading stops at it until the user has shortened it.
TEST_F(ManagerTest, AStoredFieldOverTheLimitIsShownWholeAndRefusedUntilShortened)
{
    StationFields f = kAlpha;
    f.memo = std::string(300, 'm');
    WriteStations({f}, "alpha");
    m_boxes.m_answers = {IDOK, IDOK};
    Run(
        [&]
        {
            Check(
                [&]
                {
                    EXPECT_EQ(Text(IDC_MEMO), f.memo);
                    EXPECT_FALSE(m_dlg.UpdateData(TRUE));
                    EXPECT_FALSE(m_dlg.UpdateData(TRUE));
                    ASSERT_EQ(m_boxes.m_shown.size(), 2u);
                    EXPECT_EQ(m_boxes.m_shown[1].strText, "Enter no more than 256 characters.");
                    EXPECT_EQ(FocusId(), IDC_MEMO);
                    // The port after the memo was never read.
                    EXPECT_EQ(m_dlg.m_nPort, 21);
                });
            // The user deletes the characters past the limit, from the end.
            Check([&] { Tree().m_bModified = FALSE; });
            m_display.Key(VK_END, false, true);
            for (int i = 0; i < 44; ++i)
                m_display.Key(VK_BACK);
            Check(
                [&]
                {
                    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
                    EXPECT_EQ(ToStd(m_dlg.m_strMemo), std::string(256, 'm'));
                });
        });
}

TEST_F(ManagerTest, APasswordIsMaskedOnTheScreen)
{
    WriteStations({kAlpha}, "alpha");
    Run(
        [&]
        {
            m_display.Then(
                [&](const win32::Screen& screen)
                {
                    const std::string strScreen = screen.ToText();
                    EXPECT_EQ(strScreen.find("secret"), std::string::npos) << strScreen;
                    const POINT pt = FindOnScreen(screen, "******");
                    EXPECT_GE(pt.x, 0) << strScreen;
                    EXPECT_EQ(FindOnScreen(screen, "*******").x, -1) << strScreen;
                });
        });
}

// A file that could not be read, or that was damaged part-way, is told once over the open
// dialog, which shows what was read.
TEST_F(ManagerTest, ADamagedFileIsToldWithWhatWasKept)
{
    WriteStations({kAlpha, kBeta, kGamma}, "alpha");
    std::string strBytes = ReadFileBytes(m_home.StationFile());
    ASSERT_GT(strBytes.size(), 20u);
    // Cut inside the last station.
    ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), strBytes.substr(0, strBytes.size() - 8)));
    m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            Check(
                [&]
                {
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_OK));
                    const std::string& str = m_boxes.m_shown[0].strText;
                    EXPECT_NE(str.find("damaged"), std::string::npos) << str;
                    EXPECT_NE(str.find(" 2 stations"), std::string::npos) << str;
                    EXPECT_NE(str.find("copy"), std::string::npos) << str;
                    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "beta"}));
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                });
        });
}

// Close after it asks nothing while nothing was added: there is nothing to write. A station
// applied since cannot be written either, and Close says so before it is lost.
TEST_F(ManagerTest, AFileThatCannotBeReadIsToldWithTheReason)
{
    // A directory where the file should be: not missing, and never readable.
    std::filesystem::create_directories(m_home.StationFile());
    // An older string file without the newer keys: the texts are their own defaults.
    ASSERT_TRUE(WriteFileBytes(m_home.ZarvoDir() + "/strings.ini", "[Corvane]\n"));
    for (const bool bAdd : {false, true})
    {
        SCOPED_TRACE(bAdd ? "a station added and applied" : "nothing added");
        m_boxes.m_shown.clear();
        // Leaving after the Add cannot write: the question is answered Yes, closing anyway.
        m_boxes.m_answers = {IDOK, IDYES};
        CCorvaneDlg dlg;
        m_display.Then(
            [&](const win32::Screen&)
            {
                ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                const std::string& str = m_boxes.m_shown[0].strText;
                EXPECT_NE(str.find("could not be read: it is not a regular file."),
                          std::string::npos)
                    << str;
                EXPECT_NE(str.find("incomplete"), std::string::npos) << str;
                EXPECT_EQ(ToStd(dlg.m_treeFTP.GetItemText(dlg.m_treeFTP.GetSelectedItem())),
                          "FTP Address");
                if (bAdd)
                {
                    ClickControl(dlg.m_hWnd, IDC_ADD);
                    m_display.Text("delta").Enter();
                    m_display.Then([&](const win32::Screen&)
                                   { dlg.SetDlgItemText(IDC_IP, "d.example"); });
                    ClickControl(dlg.m_hWnd, IDC_APPLY);
                }
                m_display.Then([&](const win32::Screen&) { ClickControl(dlg.m_hWnd, IDC_CLOSE); });
            });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(m_display.Pending(), 0u);
        ASSERT_EQ(m_boxes.m_shown.size(), bAdd ? 2u : 1u);
        if (bAdd)
        {
            EXPECT_EQ(m_boxes.m_shown[1].nType, UINT(MB_YESNO));
            EXPECT_NE(
                m_boxes.m_shown[1].strText.find("could not be written: it is not a regular file."),
                std::string::npos)
                << m_boxes.m_shown[1].strText;
        }
        EXPECT_TRUE(std::filesystem::is_empty(m_home.StationFile()));
    }
}

TEST_F(ManagerTest, AMissingOrEmptyFileIsNotAProblem)
{
    for (bool bEmpty : {false, true})
    {
        if (bEmpty)
        {
            ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), ""));
        }
        CCorvaneDlg dlg;
        m_display.Then([&](const win32::Screen&) { EXPECT_TRUE(m_boxes.m_shown.empty()); });
        m_display.Escape();
        dlg.DoModal();
    }
}

} // namespace

namespace
{

// A name longer than any fixed buffer of the tree, of two-byte characters: the tree and the
// field hold it whole, and the screen cuts it only where a character ends.
TEST_F(ManagerTest, ALongNameIsShownWhole)
{
    std::string strName;
    for (int i = 0; i < 150; ++i)
        strName += "\xC3\xA9"; // é
    WriteStations({{strName, "h.example", 21, "", "", "", FALSE}}, strName);
    Run(
        [&]
        {
            EXPECT_EQ(ItemTexts(), std::vector<std::string>{strName});
            EXPECT_EQ(Text(IDC_FTPNAME), strName);
            m_display.Then(
                [&](const win32::Screen& screen)
                {
                    CRect rc;
                    ASSERT_TRUE(Tree().GetItemRect(Item(strName), rc, TRUE));
                    CPoint pt = rc.TopLeft();
                    Tree().ClientToScreen(&pt);
                    CRect rcTree;
                    Tree().GetWindowRect(rcTree);
                    // From the label to the tree's right border: whole é characters only.
                    for (int x = pt.x; x < rcTree.right - 1; ++x)
                        EXPECT_EQ(screen.At(x, pt.y).ch, U'\u00E9') << x;
                });
        });
}

// What a user sees of the states: the selected station bold and, while the tree has the focus,
// reversed; disabled controls dimmed.
TEST_F(ManagerTest, StatesShowOnTheScreen)
{
    WriteStations({{"alpha", "a.example", 21, "", "", "", FALSE}}, "alpha");
    Run(
        [&]
        {
            m_display.Then(
                [&](const win32::Screen& screen)
                {
                    const POINT ptAlpha = FindOnScreen(screen, "alpha");
                    ASSERT_GE(ptAlpha.x, 0);
                    const uint8_t nAttrs = screen.At(ptAlpha.x, ptAlpha.y).attrs;
                    EXPECT_TRUE(nAttrs & win32::CELL_BOLD);
                    EXPECT_TRUE(nAttrs & win32::CELL_REVERSE);
                    const POINT ptApply = FindOnScreen(screen, "Apply");
                    ASSERT_GE(ptApply.x, 0);
                    EXPECT_TRUE(screen.At(ptApply.x, ptApply.y).attrs & win32::CELL_DIM);
                    const POINT ptAdd = FindOnScreen(screen, "Add");
                    EXPECT_FALSE(screen.At(ptAdd.x, ptAdd.y).attrs & win32::CELL_DIM);
                });
            // The root selected: the station's fields are dimmed, its label is not bold.
            m_display.Key(VK_HOME);
            m_display.Then(
                [&](const win32::Screen& screen)
                {
                    const POINT ptAlpha = FindOnScreen(screen, "alpha");
                    EXPECT_FALSE(screen.At(ptAlpha.x, ptAlpha.y).attrs & win32::CELL_BOLD);
                    RECT rc = {};
                    GetWindowRect(Ctl(IDC_IP), &rc);
                    EXPECT_TRUE(screen.At(rc.left + 1, rc.top).attrs & win32::CELL_DIM);
                });
        });
}

} // namespace
