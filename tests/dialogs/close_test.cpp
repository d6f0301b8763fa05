// Leaving the manager other than by Connect: every way out writes the file, unapplied edits are
// asked about first, a save that fails asks before anything is lost, input that ends keeps what
// was applied, and what another writer did meanwhile stays in the file: a name it added in other
// letter case keeps the dialog open (or, with nobody to ask, renames the dialog's station), and
// damage it left deletes nothing.
#include "ManagerScript.h"

#include "CorvaneMessages.h"

#include <winfault.h>

#include <filesystem>

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "", FALSE};
const StationFields kBeta = {"beta", "b.example", 2121, "", "", "", TRUE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};

constexpr char kQuestion[] = "The station has changes that are not applied. Apply them now?";
constexpr char kEmpty[] = "The name or the IP address is empty. Please enter it.";

using Names = std::vector<std::string>;

// A station as the file holds it: its address and memo, "-" when the file lacks it.
std::string FileStation(const std::string& strName)
{
    auto pStore = LoadStore();
    const CFTPInfo* pInfo = FindStation(*pStore, strName);
    return pInfo == nullptr ? "-" : ToStd(pInfo->m_strIP) + "|" + ToStd(pInfo->m_strMemo);
}

class CloseTest : public ManagerTest
{
protected:
    CloseTest()
    {
        WriteStations({kAlpha, kBeta, kGamma}, "alpha");
        m_strBefore = ReadFileBytes(m_home.StationFile());
    }
    ~CloseTest() override { ClearFileFaultsForTesting(); }

    // Queues: alpha's address changed and applied, then beta's memo typed and left unapplied.
    void ApplyOneLeaveOne(CCorvaneDlg& dlg)
    {
        dlg.SetDlgItemText(IDC_IP, "applied.example");
        ClickControl(dlg.m_hWnd, IDC_APPLY);
        m_display.Then([&dlg](const win32::Screen&) { dlg.m_treeFTP.SetFocus(); });
        m_display.Key(VK_DOWN);
        m_display.Then([&dlg](const win32::Screen&)
                       { ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDC_MEMO)); });
        m_display.Text("unapplied");
    }

    // Runs the dialog until the script ends it; fnScript queues what the user does.
    INT_PTR RunToEnd(const std::function<void()>& fnScript)
    {
        m_display.Then([&](const win32::Screen&) { fnScript(); });
        const INT_PTR nResult = m_dlg.DoModal();
        EXPECT_EQ(m_display.Pending(), 0u) << "the dialog ended before the script did";
        return nResult;
    }

    std::string m_strBefore;
};

// Each way out is Close: it ends with IDCANCEL and writes what was applied.
TEST_F(CloseTest, EveryWayOutWritesTheFile)
{
    using Leave = std::function<void(CCorvaneDlg&)>;
    const std::vector<std::pair<const char*, Leave>> kWays = {
        {"the Close button", [this](CCorvaneDlg& dlg) { ClickControl(dlg.m_hWnd, IDC_CLOSE); }},
        {"Alt+C", [this](CCorvaneDlg&) { m_display.Alt(U'c'); }},
        {"Escape", [this](CCorvaneDlg&) { m_display.Escape(); }},
        {"the close box",
         [this](CCorvaneDlg&)
         {
             const POINT pt = FindOnScreen(m_display.LastScreen(), "[x]");
             ASSERT_GE(pt.x, 0) << m_display.LastScreen().ToText();
             m_display.Click(pt.x + 1, pt.y);
         }},
        {"Enter in the site name",
         [this](CCorvaneDlg& dlg)
         {
             ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDC_FTPNAME));
             m_display.Enter();
         }},
        {"Enter in the memo",
         [this](CCorvaneDlg& dlg)
         {
             ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDC_MEMO));
             m_display.Enter();
         }},
    };
    int nRun = 0;
    // Named, not bound: Clang 14 cannot capture a structured binding in a lambda.
    for (const auto& way : kWays)
    {
        const Leave& fnLeave = way.second;
        SCOPED_TRACE(way.first);
        const std::string strIP = "run" + std::to_string(++nRun) + ".example";
        CCorvaneDlg dlg;
        m_display.Then(
            [&](const win32::Screen&)
            {
                dlg.SetDlgItemText(IDC_IP, strIP.c_str());
                EXPECT_TRUE(dlg.OnApply());
                fnLeave(dlg);
            });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(m_display.Pending(), 0u);
        EXPECT_EQ(FileStation("alpha"), strIP + "|");
    }
    EXPECT_TRUE(m_boxes.m_shown.empty());
}

struct QuestionCase
{
    const char* pszName;
    bool bEdit; // an unapplied edit of beta's memo, and of its address when set
    const char* pszIP;
    int nAnswer;         // to the question, when asked
    bool bEnds;          // Close ended the dialog
    std::string strBeta; // beta in the file once Close has run (unchanged when not ended)
};

void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class CloseQuestion : public CloseTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(CloseQuestion, AsksAboutUnappliedEditsOnly)
{
    const QuestionCase& c = GetParam();
    m_boxes.m_answers = {c.nAnswer, IDOK};
    const auto fnClose = [&]
    {
        m_display.Key(VK_DOWN);
        if (c.bEdit)
            Check(
                [&]
                {
                    if (c.pszIP != nullptr)
                        m_dlg.SetDlgItemText(IDC_IP, c.pszIP);
                    ::SetFocus(Ctl(IDC_MEMO));
                });
        if (c.bEdit)
            m_display.Text("edited");
        ClickControl(IDC_CLOSE);
    };
    if (c.bEnds)
        EXPECT_EQ(RunToEnd(fnClose), IDCANCEL);
    else
        Run(
            [&]
            {
                fnClose();
                Check(
                    [&]
                    {
                        EXPECT_EQ(m_boxes.m_shown.size(), 2u);
                        EXPECT_EQ(m_boxes.m_shown.back().strText, kEmpty);
                        EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
                        EXPECT_EQ(Text(IDC_MEMO), "edited");
                        // The harness's Escape then finds the edit and answers No.
                    });
            });
    if (c.bEdit)
    {
        ASSERT_FALSE(m_boxes.m_shown.empty());
        EXPECT_EQ(m_boxes.m_shown[0].strText, kQuestion);
        EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_YESNO));
    }
    else
    {
        EXPECT_TRUE(m_boxes.m_shown.empty());
    }
    EXPECT_EQ(FileStation("beta"), c.strBeta);
    // Beta was current when the dialog ended.
    EXPECT_EQ(ToStd(LoadStore()->m_strCurFTPName), "beta");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQuestion,
    ::testing::Values(
        QuestionCase{"NothingEdited", false, nullptr, 0, true, "b.example|"},
        QuestionCase{"EditsAnsweredNo", true, nullptr, IDNO, true, "b.example|"},
        QuestionCase{"EditsAnsweredYes", true, nullptr, IDYES, true, "b.example|edited"},
        // Apply refuses: nothing written, the dialog stays with the edits.
        QuestionCase{"EmptyAddressAnsweredYes", true, "", IDYES, false, "b.example|"}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(CloseTest, AnUnappliedNewStationAnsweredNoIsNotWritten)
{
    m_boxes.m_answers = {IDNO};
    RunToEnd(
        [&]
        {
            ClickControl(IDC_ADD);
            m_display.Text("delta").Enter();
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, "d.example"); });
            ClickControl(IDC_CLOSE);
        });
    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"alpha", "beta", "gamma"}));
}

// The save fails at Close: the question names the reason. No keeps the dialog as it was, and
// a second Close, with the disk free again, writes everything; Yes ends without writing.
class CloseSaveFails : public CloseTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CloseSaveFails, AsksWhetherToCloseWithoutSaving)
{
    const int nAnswer = GetParam();
    // The question about beta's memo each time, then the one about the failed save.
    m_boxes.m_answers = {IDNO, nAnswer, IDNO};
    const INT_PTR nResult = RunToEnd(
        [&]
        {
            ApplyOneLeaveOne(m_dlg);
            Check([] { SetFileFaultForTesting(FILEFAULT_MOVE, 0, ERROR_DISK_FULL); });
            ClickControl(IDC_CLOSE);
            if (nAnswer == IDYES)
                return;
            Check(
                [&]
                {
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
                    // Everything as it was: the applied change in the store, the unapplied
                    // one still in its field.
                    EXPECT_EQ(ToStd(FindStation(Tree(), "alpha")->m_strIP), "applied.example");
                    EXPECT_EQ(SelectedText(), "beta");
                    EXPECT_EQ(Text(IDC_MEMO), "unapplied");
                    EXPECT_TRUE(Enabled(IDC_APPLY));
                    EXPECT_TRUE(Tree().m_bModified);
                });
            ClickControl(IDC_CLOSE);
        });
    EXPECT_EQ(nResult, IDCANCEL);
    ASSERT_GE(m_boxes.m_shown.size(), 2u);
    EXPECT_EQ(m_boxes.m_shown[1].nType, UINT(MB_YESNO));
    const std::string& str = m_boxes.m_shown[1].strText;
    EXPECT_NE(str.find("could not be written: the disk is full."), std::string::npos) << str;
    EXPECT_NE(str.find("Close without saving?"), std::string::npos) << str;
    if (nAnswer == IDYES)
    {
        EXPECT_EQ(m_boxes.m_shown.size(), 2u);
        EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
    }
    else
    {
        EXPECT_EQ(m_boxes.m_shown.size(), 3u);
        EXPECT_EQ(FileStation("alpha"), "applied.example|");
        EXPECT_EQ(FileStation("beta"), "b.example|");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseSaveFails, ::testing::Values(IDNO, IDYES),
                         [](const auto& info)
                         { return std::string(info.param == IDYES ? "Yes" : "No"); });

// The display reports that no more input will come (the terminal went away): the dialog ends
// as Close answered No would, wherever it was waiting.
TEST_F(CloseTest, InputThatEndsKeepsWhatWasAppliedAndDropsTheRest)
{
    using Last = std::function<void(CCorvaneDlg&)>;
    const std::vector<std::pair<const char*, Last>> kWhere = {
        {"in the manager", [](CCorvaneDlg&) {}},
        {"in the new-station dialog",
         [this](CCorvaneDlg& dlg)
         {
             // Add asks about the memo first.
             m_boxes.m_answers = {IDNO};
             ClickControl(dlg.m_hWnd, IDC_ADD);
             m_display.Text("delta");
         }},
        // No hook: the real box, which answers No when input ends.
        {"in the question at Close",
         [this](CCorvaneDlg& dlg)
         {
             m_display.Then([](const win32::Screen&) { SetMessageBoxHook(nullptr); });
             ClickControl(dlg.m_hWnd, IDC_CLOSE);
         }},
    };
    m_display.OnDry([] {});
    for (const auto& where : kWhere)
    {
        const Last& fnLast = where.second;
        SCOPED_TRACE(where.first);
        WriteStations({kAlpha, kBeta, kGamma}, "alpha");
        CCorvaneDlg dlg;
        m_display.Then(
            [&](const win32::Screen&)
            {
                ApplyOneLeaveOne(dlg);
                fnLast(dlg);
            });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(m_display.Pending(), 0u);
        EXPECT_EQ(FileStation("alpha"), "applied.example|");
        EXPECT_EQ(FileStation("beta"), "b.example|");
        EXPECT_EQ(FileStation("delta"), "-");
        EXPECT_TRUE(m_boxes.m_answers.empty());
        EXPECT_EQ(ToStd(LoadStore()->m_strCurFTPName), "beta");
        EXPECT_FALSE(std::filesystem::exists(m_home.StationFile() + ".new"));
    }
}

// Another writer (an export, as it works: lock, load, change, save) changes the file while
// the dialog is open. Close keeps both sides' changes; where both changed a station, the
// dialog's wins.
TEST_F(CloseTest, WhatAnotherWriterDidMeanwhileStays)
{
    RunToEnd(
        [&]
        {
            Check(
                [&]
                {
                    CFTPTreeCtrl other;
                    ASSERT_TRUE(other.GetStationFile().Lock());
                    ASSERT_TRUE(other.SerializeStations(TRUE));
                    PutStation(other, {"zeta", "z.example", 21, "", "", "", TRUE});
                    PutStation(other, {"gamma", "theirs.example", 990, "", "", "", TRUE});
                    PutStation(other, {"alpha", "theirs.example", 21, "", "", "", TRUE});
                    ASSERT_TRUE(other.SerializeStations(FALSE));
                });
            // Alpha changed here too, beta deleted here.
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, "mine.example"); });
            ClickControl(IDC_APPLY);
            m_boxes.m_answers = {IDYES};
            Check([&] { Tree().SetFocus(); });
            m_display.Key(VK_DOWN);
            ClickControl(IDC_DELETE);
            ClickControl(IDC_CLOSE);
        });
    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"alpha", "gamma", "zeta"}));
    EXPECT_EQ(FileStation("alpha"), "mine.example|");
    EXPECT_EQ(FileStation("gamma"), "theirs.example|");
    EXPECT_EQ(FileStation("zeta"), "z.example|");
}

// What another writer does, as an export does it: lock, load, change, save.
void OtherWriter(const std::function<void(CFTPTreeCtrl&)>& change)
{
    CFTPTreeCtrl other;
    ASSERT_TRUE(other.GetStationFile().Lock());
    ASSERT_TRUE(other.SerializeStations(TRUE));
    change(other);
    ASSERT_TRUE(other.SerializeStations(FALSE));
}

class CloseClashTest : public CloseTest
{
public:
    void AddApplied(const char* pszName)
    {
        ClickControl(IDC_ADD);
        m_display.Text(pszName).Enter();
        Check([this] { m_dlg.SetDlgItemText(IDC_IP, "mine.example"); });
        ClickControl(IDC_APPLY);
    }
};

TEST_F(CloseClashTest, ANameTheyAddedInOtherLetterCaseKeepsTheDialogOpen)
{
    m_boxes.m_answers = {IDOK};
    RunToEnd(
        [&]
        {
            AddApplied("Delta");
            Check([] { OtherWriter([](CFTPTreeCtrl& s) { PutStation(s, {"delta", "d"}); }); });
            ClickControl(IDC_CLOSE);
            Check(
                [&]
                {
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_OK));
                    EXPECT_NE(m_boxes.m_shown[0].strText.find(": Delta and delta. Nothing was "
                                                              "written"),
                              std::string::npos)
                        << m_boxes.m_shown[0].strText;
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"alpha", "beta", "gamma", "delta"}));
                    EXPECT_EQ(ItemTexts(), (Names{"alpha", "beta", "gamma", "Delta"}));
                    m_dlg.SetDlgItemText(IDC_FTPNAME, "Delta2");
                });
            ClickControl(IDC_APPLY);
            ClickControl(IDC_CLOSE);
        });
    EXPECT_EQ(m_boxes.m_shown.size(), 1u);
    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"alpha", "beta", "gamma", "delta", "Delta2"}));
    EXPECT_EQ(FileStation("Delta2"), "mine.example|");
}

// What the host window was told of renames.
std::vector<std::string> g_renamed;

LRESULT CALLBACK RenameHostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_FTPSTATION_RENAMED)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    g_renamed.push_back(ToStd(*reinterpret_cast<const CString*>(wParam)) + " -> " +
                        ToStd(*reinterpret_cast<const CString*>(lParam)));
    return 0;
}

TEST_F(CloseClashTest, InputThatEndsSavesAClashingStationUnderAFreeName)
{
    g_renamed.clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RenameHostProc;
    wc.lpszClassName = "RenameTestHost";
    RegisterClassA(&wc);
    const HWND hHost = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, nullptr, nullptr);
    m_dlg.m_hWndNotify = hHost;
    m_display.OnDry([] {});
    m_display.Then(
        [&](const win32::Screen&)
        {
            AddApplied("Delta");
            Check(
                []
                {
                    OtherWriter(
                        [](CFTPTreeCtrl& s)
                        {
                            PutStation(s, {"DELTA", "d"});
                            PutStation(s, {"Delta (2)", "d2"});
                        });
                });
        });
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    DestroyWindow(hHost);
    UnregisterClassA("RenameTestHost", nullptr);
    EXPECT_TRUE(m_boxes.m_shown.empty());
    EXPECT_EQ(StoreNames(*LoadStore()),
              (Names{"alpha", "beta", "gamma", "DELTA", "Delta (2)", "Delta (3)"}));
    EXPECT_EQ(FileStation("Delta (3)"), "mine.example|");
    EXPECT_EQ(g_renamed, (std::vector<std::string>{"Delta -> Delta (3)"}));
}

// The file is cut inside gamma's record while the dialog is open, gamma untouched here: Close
// keeps gamma, keeps the cut file aside and says so.
TEST_F(CloseTest, DamageThatAppearedMeanwhileIsToldAndDeletesNothing)
{
    m_boxes.m_answers = {IDOK};
    std::string strCut;
    RunToEnd(
        [&]
        {
            Check([&] { m_dlg.SetDlgItemText(IDC_IP, "mine.example"); });
            ClickControl(IDC_APPLY);
            Check(
                [&]
                {
                    const std::string strWhole = ReadFileBytes(m_home.StationFile());
                    const size_t nGamma = strWhole.rfind("g.example");
                    ASSERT_NE(nGamma, std::string::npos);
                    strCut = strWhole.substr(0, nGamma + 2);
                    ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), strCut));
                });
            ClickControl(IDC_CLOSE);
        });
    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
    EXPECT_NE(m_boxes.m_shown[0].strText.find("damaged while the manager was open"),
              std::string::npos)
        << m_boxes.m_shown[0].strText;
    EXPECT_EQ(ReadFileBytes(m_home.StationFile() + ".damaged"), strCut);
    EXPECT_EQ(StoreNames(*LoadStore()), (Names{"alpha", "beta", "gamma"}));
    EXPECT_EQ(FileStation("alpha"), "mine.example|");
    EXPECT_EQ(FileStation("gamma"), "g.example|");
}

} // namespace
