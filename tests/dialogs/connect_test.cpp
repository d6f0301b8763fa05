// Connect as a user runs it: the station is stored, the file written, and only then is the
// host window told, while the dialog is still up; a refused Apply or a failed save tells the
// host nothing and keeps the dialog open. The station is written whatever another writer did
// to it meanwhile.
#include "ManagerScript.h"

#include "CorvaneMessages.h"

#include <winfault.h>

namespace
{

const StationFields kAlpha = {"alpha", "a.example", 21, "joe", "pw", "", FALSE};
const StationFields kGamma = {"gamma", "g.example", 990, "", "", "", TRUE};

constexpr char kEmpty[] = "The name or the IP address is empty. Please enter it.";

// What the host window saw when it was told, read inside its handler.
struct CToldHost
{
    int nCalls = 0;
    WPARAM wParam = 1;
    std::string strName;
    bool bDialogUp = false;
    std::string strFileCurrent;
    std::string strFileIP; // the told station's address as the file holds it
    bool bLockFree = false;
};

CToldHost g_told;
HWND g_hDialog = nullptr;

LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_FTPSTATION_CONNECT)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    ++g_told.nCalls;
    g_told.wParam = wParam;
    g_told.strName = ToStd(*reinterpret_cast<const CString*>(lParam));
    g_told.bDialogUp = IsWindow(g_hDialog) && IsWindowVisible(g_hDialog);
    CFTPTreeCtrl file;
    // An export's load and save hold the lock: the dialog must have let it go.
    g_told.bLockFree = file.GetStationFile().Lock() != FALSE;
    file.SerializeStations(TRUE);
    g_told.strFileCurrent = ToStd(file.m_strCurFTPName);
    if (const CFTPInfo* pInfo = FindStation(file, g_told.strName))
        g_told.strFileIP = ToStd(pInfo->m_strIP);
    return 0;
}

class ConnectTest : public ManagerTest
{
protected:
    ConnectTest()
    {
        g_told = CToldHost();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ConnectTestHost";
        RegisterClassA(&wc);
        m_hHost = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, nullptr, nullptr);
        m_dlg.m_hWndNotify = m_hHost;
        WriteStations({kAlpha, kGamma}, "gamma");
        m_strBefore = ReadFileBytes(m_home.StationFile());
    }
    ~ConnectTest() override
    {
        ClearFileFaultsForTesting();
        DestroyWindow(m_hHost);
        UnregisterClassA("ConnectTestHost", nullptr);
    }

    // Runs the dialog until the script's Connect ends it.
    INT_PTR RunToConnect(const std::function<void()>& fnScript)
    {
        m_display.Then(
            [&](const win32::Screen&)
            {
                g_hDialog = m_dlg.m_hWnd;
                fnScript();
                ClickControl(IDC_CONNECT);
            });
        const INT_PTR nResult = m_dlg.DoModal();
        EXPECT_EQ(m_display.Pending(), 0u) << "Connect did not end the dialog";
        return nResult;
    }

    HWND m_hHost = nullptr;
    std::string m_strBefore;
};

struct ConnectCase
{
    const char* pszName;
    const char* pszSiteName; // typed over the site name, when set
    const char* pszIP;       // typed over the address, when set
    bool bHost;              // a host window is given
    const char* pszTold;     // the name the host is told
    const char* pszCurrent;  // the file's current name
    const char* pszFileIP;   // the told station's address in the file
};

void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class ConnectButton : public ConnectTest, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(ConnectButton, StoresWritesTellsAndEnds)
{
    const ConnectCase& c = GetParam();
    if (!c.bHost)
        m_dlg.m_hWndNotify = nullptr;
    const INT_PTR nResult = RunToConnect(
        [&]
        {
            if (c.pszSiteName != nullptr)
                m_dlg.SetDlgItemText(IDC_FTPNAME, c.pszSiteName);
            if (c.pszIP != nullptr)
                m_dlg.SetDlgItemText(IDC_IP, c.pszIP);
        });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_TRUE(m_boxes.m_shown.empty());
    auto pFile = LoadStore();
    EXPECT_EQ(ToStd(pFile->m_strCurFTPName), c.pszCurrent);
    if (!c.bHost)
    {
        EXPECT_EQ(g_told.nCalls, 0);
        return;
    }
    ASSERT_EQ(g_told.nCalls, 1);
    EXPECT_EQ(g_told.wParam, 0u);
    EXPECT_EQ(g_told.strName, c.pszTold);
    // Told while the dialog was up, with the file already written and the lock free.
    EXPECT_TRUE(g_told.bDialogUp);
    EXPECT_TRUE(g_told.bLockFree);
    EXPECT_EQ(g_told.strFileCurrent, c.pszCurrent);
    EXPECT_EQ(g_told.strFileIP, c.pszFileIP);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectButton,
    ::testing::Values(
        // Stored again as it was: the file names it current.
        ConnectCase{"NothingEdited", nullptr, nullptr, true, "gamma", "gamma", "g.example"},
        ConnectCase{"EditedAddress", nullptr, "new.example", true, "gamma", "gamma", "new.example"},
        ConnectCase{"Renamed", "delta", nullptr, true, "delta", "delta", "g.example"},
        // The tree keeps the letter case of the key; the record takes the typed one.
        ConnectCase{"LetterCaseOnly", "GAMMA", nullptr, true, "gamma", "GAMMA", "g.example"},
        ConnectCase{"NoHostWindow", nullptr, "new.example", false, nullptr, "gamma", nullptr}),
    [](const auto& info) { return std::string(info.param.pszName); });

// An unapplied new station without an address: Apply refuses, and nothing else happens.
TEST_F(ConnectTest, ARefusedApplyTellsNothingAndWritesNothing)
{
    m_boxes.m_answers = {IDOK};
    Run(
        [&]
        {
            ClickControl(IDC_ADD);
            m_display.Text("delta").Enter();
            ClickControl(IDC_CONNECT);
            Check(
                [&]
                {
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    EXPECT_EQ(m_boxes.m_shown[0].strText, kEmpty);
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                    EXPECT_EQ(SelectedText(), "delta");
                    EXPECT_EQ(g_told.nCalls, 0);
                    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
                });
        });
    EXPECT_EQ(g_told.nCalls, 0);
}

// A save that fails: the reason is told, the dialog stays with the station applied, the host
// hears nothing; the next Connect, with the disk free again, goes through.
TEST_F(ConnectTest, AFailedSaveTellsTheReasonAndTheHostNothing)
{
    m_boxes.m_answers = {IDOK};
    const INT_PTR nResult = RunToConnect(
        [&]
        {
            m_dlg.SetDlgItemText(IDC_IP, "new.example");
            SetFileFaultForTesting(FILEFAULT_MOVE, 0, ERROR_DISK_FULL);
            ClickControl(IDC_CONNECT);
            Check(
                [&]
                {
                    ASSERT_EQ(m_boxes.m_shown.size(), 1u);
                    EXPECT_EQ(m_boxes.m_shown[0].nType, UINT(MB_OK));
                    const std::string& str = m_boxes.m_shown[0].strText;
                    EXPECT_NE(str.find("could not be written: the disk is full."),
                              std::string::npos)
                        << str;
                    EXPECT_TRUE(IsWindowVisible(m_dlg.m_hWnd));
                    EXPECT_EQ(g_told.nCalls, 0);
                    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
                    EXPECT_EQ(ToStd(FindStation(Tree(), "gamma")->m_strIP), "new.example");
                    EXPECT_FALSE(Enabled(IDC_APPLY));
                });
        });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(g_told.nCalls, 1);
    EXPECT_EQ(g_told.strFileIP, "new.example");
}

// Another writer deleted gamma while the dialog showed it, untouched: Connect writes it again,
// and the host finds it.
TEST_F(ConnectTest, AStationAnotherWriterDeletedIsWrittenForTheHost)
{
    const INT_PTR nResult = RunToConnect(
        [&]
        {
            CFTPTreeCtrl other;
            ASSERT_TRUE(other.GetStationFile().Lock());
            ASSERT_TRUE(other.SerializeStations(TRUE));
            delete FindStation(other, "gamma");
            other.m_mapFTPInfo.RemoveKey("gamma");
            ASSERT_TRUE(other.SerializeStations(FALSE));
        });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_TRUE(m_boxes.m_shown.empty());
    ASSERT_EQ(g_told.nCalls, 1);
    EXPECT_EQ(g_told.strName, "gamma");
    EXPECT_EQ(g_told.strFileIP, "g.example");
    EXPECT_EQ(StoreNames(*LoadStore()), (std::vector<std::string>{"alpha", "gamma"}));
}

} // namespace
