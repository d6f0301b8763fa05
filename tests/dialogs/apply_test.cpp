// Apply as a user runs it: edit the fields of a station, press Apply, and see what the store
// and the tree hold afterwards.
#include "ManagerScript.h"

#include <filesystem>

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "memo", FALSE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};

constexpr char kEmpty[] = "The name or the IP address is empty. Please enter it.";
constexpr char kTaken[] = "A station with this name already exists. Choose another name.";

struct ApplyCase
{
    const char* pszName;
    const char* pszSiteName; // typed over the site name, when set
    const char* pszIP;       // typed over the address, when set
    const char* pszPort;     // typed over the port, when set
    const char* pszMessage;  // the one message Apply shows, or null when it stores
    // After a successful Apply: the keys in the store's order, the items, alpha's record
    std::vector<std::string> keys = {};
    std::vector<std::string> items = {};
    const char* pszKey = nullptr;    // where the edited record is stored
    const char* pszRecord = nullptr; // its m_strName, and the current name
    int nPort = 0;
};

void PrintTo(const ApplyCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class ApplyButton : public ManagerTest, public ::testing::WithParamInterface<ApplyCase>
{
};

TEST_P(ApplyButton, StoresOrRefuses)
{
    const ApplyCase& c = GetParam();
    WriteStations({kAlpha, kGamma}, "alpha");
    if (c.pszMessage != nullptr)
        m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            Check(
                [&]
                {
                    if (c.pszSiteName != nullptr)
                        m_dlg.SetDlgItemText(IDC_FTPNAME, c.pszSiteName);
                    if (c.pszIP != nullptr)
                        m_dlg.SetDlgItemText(IDC_IP, c.pszIP);
                    if (c.pszPort != nullptr)
                        m_dlg.SetDlgItemText(IDC_PORT, c.pszPort);
                    EXPECT_TRUE(Enabled(IDC_APPLY));
                });
            ClickControl(IDC_APPLY);
            Check(
                [&]
                {
                    if (c.pszMessage != nullptr)
                    {
                        ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                        EXPECT_EQ(m_boxes.m_shown[0].strText, c.pszMessage);
                        EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_OK));
                        // Nothing stored, nothing renamed; the edits stay for the user.
                        EXPECT_EQ(StoreNames(Tree()), (std::vector<std::string>{"alpha", "gamma"}));
                        EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                        EXPECT_EQ(ToStd(FindStation(Tree(), "alpha")->m_strIP), "a.example");
                        EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "alpha");
                        EXPECT_TRUE(Enabled(IDC_APPLY));
                        EXPECT_TRUE(Tree().m_bModified);
                        return;
                    }
                    EXPECT_TRUE(m_boxes.m_shown.empty());
                    EXPECT_EQ(StoreNames(Tree()), c.keys);
                    EXPECT_EQ(ItemTexts(), c.items);
                    EXPECT_EQ(SelectedText(), c.items[0]);
                    const CFTPInfo* pInfo = FindStation(Tree(), c.pszKey);
                    ASSERT_NE(pInfo, nullptr);
                    EXPECT_EQ(ToStd(pInfo->m_strName), c.pszRecord);
                    EXPECT_EQ(ToStd(Tree().m_strCurFTPName), c.pszRecord);
                    EXPECT_EQ(pInfo->m_nPort, c.nPort);
                    EXPECT_EQ(ToStd(pInfo->m_strIP), c.pszIP ? c.pszIP : "a.example");
                    EXPECT_EQ(ToStd(pInfo->m_strUserName), "joe");
                    EXPECT_EQ(ToStd(pInfo->m_strMemo), "memo");
                    EXPECT_FALSE(Enabled(IDC_APPLY));
                    EXPECT_FALSE(Tree().m_bModified);
                });
        });
}

const std::vector<std::string> kStored = {"alpha", "gamma"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyButton,
    ::testing::Values(ApplyCase{"EmptySiteName", "", nullptr, nullptr, kEmpty},
                      ApplyCase{"EmptyAddress", nullptr, "", nullptr, kEmpty},
                      // Both empty: one message.
                      ApplyCase{"BothEmpty", "", "", nullptr, kEmpty},
                      ApplyCase{"RenameOntoAnotherInOtherCase", "GAMMA", nullptr, nullptr, kTaken},
                      ApplyCase{"Rename",
                                "delta",
                                nullptr,
                                nullptr,
                                nullptr,
                                {"gamma", "delta"},
                                {"delta", "gamma"},
                                "delta",
                                "delta",
                                21},
                      ApplyCase{"LetterCaseOnly", "ALPHA", nullptr, nullptr, nullptr, kStored,
                                kStored, "alpha", "ALPHA", 21},
                      ApplyCase{"BlanksAreNotEmpty", nullptr, " ", nullptr, nullptr, kStored,
                                kStored, "alpha", "alpha", 21},
                      ApplyCase{"PortAtTheTopOfTheRange", nullptr, nullptr, "65536", nullptr,
                                kStored, kStored, "alpha", "alpha", 65536}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(ManagerTest, ApplyWithNothingEditedStoresAnEqualNewRecord)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    Run(
        [&]
        {
            const CFTPInfo* pBefore = FindStation(Tree(), "alpha");
            EXPECT_TRUE(m_dlg.OnApply());
            const CFTPInfo* pAfter = FindStation(Tree(), "alpha");
            ASSERT_NE(pAfter, nullptr);
            EXPECT_NE(pAfter, pBefore);
            EXPECT_EQ(ToStd(pAfter->m_strName), "alpha");
            EXPECT_EQ(ToStd(pAfter->m_strIP), "a.example");
            EXPECT_EQ(pAfter->m_nPort, 21);
            EXPECT_EQ(ToStd(pAfter->m_strUserName), "joe");
            EXPECT_EQ(ToStd(pAfter->m_strPassword), "pw");
            EXPECT_FALSE(pAfter->m_bAnonymous);
            EXPECT_FALSE(Enabled(IDC_APPLY));
            EXPECT_FALSE(Tree().m_bModified);
        });
}

// With the root or no item selected there is no station to store: nothing is renamed or
// removed, and nothing is said.
TEST_F(ManagerTest, ApplyWithoutAStationSelectedDoesNothing)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    Run(
        [&]
        {
            for (HTREEITEM hSelect : {Root(), HTREEITEM(nullptr)})
            {
                Tree().SelectItem(hSelect);
                EXPECT_FALSE(m_dlg.OnApply());
                EXPECT_FALSE(m_dlg.SendMessage(WM_FTPINFO_APPLY));
                EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"alpha", "gamma"}));
                EXPECT_EQ(StoreNames(Tree()), (std::vector<std::string>{"alpha", "gamma"}));
                EXPECT_EQ(ToStd(Tree().m_strCurFTPName), "alpha");
            }
            EXPECT_TRUE(m_boxes.m_shown.empty());
        });
}

// A stored password that this user's key cannot open shows as empty, and the user is told once
// per run, naming the key file looked for. An Apply that did not touch it keeps it as it was
// stored, so that the file, written again, still holds it; typing a password replaces it.
TEST_F(ManagerTest, ApplyKeepsAPasswordItCouldNotOpenUnlessReplaced)
{
    const StationFields kBeta = {"beta", "b.example", 21, "ann", "pw2", "", FALSE};
    WriteStations({kAlpha, kBeta, kGamma}, "alpha");
    // Another key: the sealed password of the file can no longer be opened.
    std::filesystem::remove_all(m_home.DataDir());
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            EXPECT_EQ(Text(IDC_PASSWORD), "");
            m_dlg.SetDlgItemText(IDC_MEMO, "memo");
            EXPECT_TRUE(m_dlg.OnApply());
            ASSERT_TRUE(Tree().SerializeStations(FALSE));
            EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
            // Only a save that seals a new password makes a key file.
            EXPECT_FALSE(std::filesystem::exists(m_home.DataDir() + "/win32/dpapi.key"));

            // Another such station says nothing more.
            Tree().SelectItem(Item("beta"));
            EXPECT_EQ(Text(IDC_PASSWORD), "");
            Tree().SelectItem(Item("alpha"));
            Check(
                [&]
                {
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    const std::string& strText = m_boxes.m_shown[0].strText;
                    EXPECT_NE(strText.find("sealed with another key"), std::string::npos)
                        << strText;
                    EXPECT_NE(strText.find(m_home.DataDir() + "/win32/dpapi.key"),
                              std::string::npos)
                        << strText;
                    ::SetFocus(Ctl(IDC_PASSWORD));
                    m_display.Text("new");
                    Check(
                        [&]
                        {
                            EXPECT_TRUE(m_dlg.OnApply());
                            EXPECT_EQ(ToStd(FindStation(Tree(), "alpha")->m_strPassword), "new");
                        });
                });
        });
}

} // namespace

namespace
{

// Apply disables itself: when it had the focus, the focus goes on to the next control in Tab
// order (Connect), so that the keys still reach the dialog; elsewhere it stays where it is.
TEST_F(ManagerTest, ApplyMovesTheFocusItTookOnToTheNextControl)
{
    WriteStations({kAlpha, kGamma}, "alpha");
    const struct
    {
        const char* pszHow;
        std::function<void()> fnApply;
        int nFocusAfter;
    } ways[] = {
        {"clicked", [this] { ClickControl(IDC_APPLY); }, IDC_CONNECT},
        {"pressed with Space once focused",
         [this]
         {
             Check([this] { ::SetFocus(Ctl(IDC_APPLY)); });
             m_display.Space();
         },
         IDC_CONNECT},
        {"by its mnemonic, which focuses it", [this] { m_display.Alt(U'p'); }, IDC_CONNECT},
        {"by the question a click on another station asks",
         [this]
         {
             m_boxes.m_answers = {IDYES};
             ClickLabel("gamma");
         },
         IDC_FTP_TREE},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.pszHow);
        const std::string strIP = std::string(way.pszHow).substr(0, 3) + ".example";
        Run(
            [&]
            {
                Check(
                    [&]
                    {
                        m_dlg.SetDlgItemText(IDC_IP, strIP.c_str());
                        ::SetFocus(Ctl(IDC_IP));
                    });
                way.fnApply();
                Check(
                    [&]
                    {
                        EXPECT_FALSE(Enabled(IDC_APPLY));
                        EXPECT_EQ(::GetFocus(), Ctl(way.nFocusAfter));
                        EXPECT_EQ(ToStd(FindStation(Tree(), "alpha")->m_strIP), strIP);
                    });
                // The keys go on working: Tab from there reaches the next control again.
                m_display.Tab();
                Check([&] { EXPECT_NE(::GetFocus(), Ctl(way.nFocusAfter)); });
            });
    }
}

} // namespace
