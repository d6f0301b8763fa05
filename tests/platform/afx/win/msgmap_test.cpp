// Message maps, routing, Default and the tie between window objects and windows, on plain
// windows sent messages directly.
#include <afxwin.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Windows get their messages straight from SendMessage, so a handler has finished and its result
// is known when the call returns, and no message loop is needed. Handlers in CProbeWnd and
// CDerivedWnd write to m_arrLog, while RecordingProc, the procedure of the test's own window
// class, writes to g_arrRecorded. Comparing the two shows whether a message was taken by a message
// map or handed on to the window's original procedure. The recorded list is global, so the fixture
// clears it before each test; the logs belong to their window objects.
constexpr UINT WM_PING = WM_APP + 1;
constexpr UINT IDC_BUTTON = 100;
constexpr UINT IDC_EDIT = 101;
constexpr UINT ID_MENU_CMD = 200;

// What the recording window class's own procedure saw.
std::vector<MSG> g_arrRecorded;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Just these three are recorded, so messages the system sends on its own, such as those at
    // creation, do not upset the counts.
    if (nMsg == WM_LBUTTONDOWN || nMsg == WM_PING || nMsg == WM_USER)
    {
        MSG msg = {};
        msg.hwnd = hWnd;
        msg.message = nMsg;
        msg.wParam = wParam;
        msg.lParam = lParam;
        g_arrRecorded.push_back(msg);
        // 99 marks a result as coming from this procedure and not from a handler or DefWindowProc.
        return 99;
    }
    return DefWindowProcA(hWnd, nMsg, wParam, lParam);
}

constexpr char kRecordingClass[] = "AfxTestRecording";

void RegisterRecordingClass()
{
    WNDCLASSA wc = {};
    // SetUp calls this for each test, and registering the same class name twice would fail.
    if (GetClassInfoA(GetModuleHandleA(nullptr), kRecordingClass, &wc))
        return;
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kRecordingClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
}

HWND MakeRecordingWindow(HWND hParent = nullptr, UINT nID = 0)
{
    // For a child window the menu argument carries the control id, which GetDlgItem and WM_COMMAND
    // routing rely on. Without a parent the window is a popup.
    return CreateWindowExA(0, kRecordingClass, "", hParent ? WS_CHILD | WS_VISIBLE : WS_POPUP, 0, 0,
                           10, 5, hParent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                           GetModuleHandleA(nullptr), nullptr);
}

// Each handler logs its name, and some their decoded arguments, so a test can check who ran, in
// what order and with what. The two flags make the window send itself a message at an awkward
// moment: inside a handler or inside a data exchange.
class CProbeWnd : public CWnd
{
public:
    std::vector<std::string> m_arrLog;
    // Sent from inside OnLButtonDown before Default, to show Default keeps its own message.
    bool m_bNestBeforeDefault = false;
    bool m_bNotifyInExchange = false;

    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM lParam)
    {
        m_arrLog.push_back("ping");
        // The sum shows that both parameters arrived: 40 and 2 give 42.
        return LRESULT(wParam + WPARAM(lParam));
    }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point)
    {
        m_arrLog.push_back("down " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," +
                           std::to_string(point.y));
        if (m_bNestBeforeDefault)
            SendMessage(WM_USER, 5, 6);
        // Default takes no arguments and works from the message the framework remembers as
        // current. A nested send replaces that for a while, so it has to be restored before this
        // call.
        Default();
    }
    afx_msg void OnButtonClicked() { m_arrLog.push_back("clicked"); }
    afx_msg void OnEditChange() { m_arrLog.push_back("changed"); }
    afx_msg void OnMenuCommand() { m_arrLog.push_back("command"); }
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        m_arrLog.push_back("selchanged " + std::to_string(pNMHDR->idFrom));
        *pResult = 7;
    }

protected:
    // The notification goes out before Fail, since Fail throws and ends the exchange. Failing just
    // when saving lets one class show both results of UpdateData.
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (m_bNotifyInExchange)
        {
            HWND hChild = ::GetDlgItem(m_hWnd, IDC_BUTTON);
            ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED),
                           reinterpret_cast<LPARAM>(hChild));
        }
        if (pDX->m_bSaveAndValidate)
            pDX->Fail();
    }

    DECLARE_MESSAGE_MAP()
};

// ON_WM_LBUTTONDOWN takes no function, so the handler must be called OnLButtonDown and have that
// signature; the other entries name theirs. CWnd is where the lookup goes on when no entry
// matches.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
ON_MESSAGE(WM_PING, &CProbeWnd::OnPing)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_BUTTON, &CProbeWnd::OnButtonClicked)
ON_EN_CHANGE(IDC_EDIT, &CProbeWnd::OnEditChange)
ON_COMMAND(ID_MENU_CMD, &CProbeWnd::OnMenuCommand)
ON_NOTIFY(TVN_SELCHANGED, IDC_BUTTON, &CProbeWnd::OnSelChanged)
END_MESSAGE_MAP()

// Its own entry for the button takes the place of the base class's; the rest is inherited.
class CDerivedWnd : public CProbeWnd
{
public:
    afx_msg void OnDerivedClicked() { m_arrLog.push_back("derived clicked"); }

    DECLARE_MESSAGE_MAP()
};

// Naming CProbeWnd as the base links the two maps. This one is searched first, so its button entry
// hides the inherited one.
BEGIN_MESSAGE_MAP(CDerivedWnd, CProbeWnd)
ON_BN_CLICKED(IDC_BUTTON, &CDerivedWnd::OnDerivedClicked)
END_MESSAGE_MAP()

class CThrowingWnd : public CWnd
{
public:
    // The call throws and does not come back, so no value is returned.
    afx_msg LRESULT OnPing(WPARAM, LPARAM) { AfxThrowUserException(); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
ON_MESSAGE(WM_PING, &CThrowingWnd::OnPing)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRecordingClass();
        g_arrRecorded.clear();
    }
};

// One message and what it must lead to: a single log entry or none, and the result SendMessage
// gives back.
struct RouteCase
{
    const char* pszName;
    UINT nMsg;
    WPARAM wParam;
    bool bFromChild; // lParam is the child control (WM_COMMAND) or NMHDR of it (WM_NOTIFY)
    UINT nNotifyId;
    const char* pszLog; // "" when no handler may run
    LRESULT nResult;
};

// A handled command returns 1 and an unhandled one 0, while the notification returns the 7 its
// handler stored. "code of another entry" pairs the button's id with the edit's code, so id and
// code must both match. "accelerator" has 1 in the high word where a menu has 0, and both reach
// the same ON_COMMAND entry.
const RouteCase kRoutes[] = {
    {"message", WM_PING, 40, false, 0, "ping", 42},
    {"button clicked", WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED), true, 0, "clicked", 1},
    {"edit change", WM_COMMAND, MAKEWPARAM(IDC_EDIT, EN_CHANGE), true, 0, "changed", 1},
    {"code of another entry", WM_COMMAND, MAKEWPARAM(IDC_BUTTON, EN_CHANGE), true, 0, "", 0},
    {"menu item", WM_COMMAND, MAKEWPARAM(ID_MENU_CMD, 0), false, 0, "command", 1},
    {"accelerator", WM_COMMAND, MAKEWPARAM(ID_MENU_CMD, 1), false, 0, "command", 1},
    {"unknown id", WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), true, 0, "", 0},
    {"notify", WM_NOTIFY, IDC_BUTTON, true, IDC_BUTTON, "selchanged 100", 7},
    {"notify of another id", WM_NOTIFY, IDC_EDIT, true, IDC_EDIT, "", 0},
};

TEST_F(MessageMapTest, RoutesEachMessageToItsEntryOnly)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "probe", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    HWND hChild = MakeRecordingWindow(wnd.m_hWnd, IDC_BUTTON);
    ASSERT_NE(hChild, nullptr);
    for (const RouteCase& c : kRoutes)
    {
        SCOPED_TRACE(c.pszName);
        wnd.m_arrLog.clear();
        // The header lives on the stack, which is enough because SendMessage returns after the
        // handler is done with it.
        NMHDR hdr = {hChild, c.nNotifyId, TVN_SELCHANGED};
        LPARAM lParam = 0;
        if (c.nMsg == WM_NOTIFY)
            lParam = reinterpret_cast<LPARAM>(&hdr);
        else if (c.bFromChild)
            lParam = reinterpret_cast<LPARAM>(hChild);
        else if (c.nMsg == WM_PING)
            lParam = 2;
        EXPECT_EQ(wnd.SendMessage(c.nMsg, c.wParam, lParam), c.nResult);
        // The whole log is compared, so a second handler running for the same message fails the
        // row as well.
        const std::vector<std::string> arrExpected =
            *c.pszLog ? std::vector<std::string>{c.pszLog} : std::vector<std::string>{};
        EXPECT_EQ(wnd.m_arrLog, arrExpected);
    }
}

TEST_F(MessageMapTest, DerivedEntryReplacesTheBaseEntryAndInheritsTheRest)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "derived", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    HWND hChild = MakeRecordingWindow(wnd.m_hWnd, IDC_BUTTON);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED),
                    reinterpret_cast<LPARAM>(hChild));
    // The handle is still the button's, but the id in wParam says IDC_EDIT, and the id is what
    // picks the entry.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT, EN_CHANGE), reinterpret_cast<LPARAM>(hChild));
    EXPECT_EQ(wnd.SendMessage(WM_PING, 1, 1), 2);
    EXPECT_EQ(wnd.m_arrLog, (std::vector<std::string>{"derived clicked", "changed", "ping"}));
}

TEST_F(MessageMapTest, DefaultHandsTheCurrentMessageToTheSubclassedProcedure)
{
    HWND hWnd = MakeRecordingWindow();
    ASSERT_NE(hWnd, nullptr);
    // Read before subclassing, to check later that UnsubclassWindow puts back this very procedure.
    const LONG_PTR nOldProc = GetWindowLongPtrA(hWnd, GWLP_WNDPROC);
    {
        CProbeWnd wnd;
        ASSERT_TRUE(wnd.SubclassWindow(hWnd));
        wnd.m_bNestBeforeDefault = true;
        // Unhandled by the map: straight to the class's procedure.
        EXPECT_EQ(::SendMessageA(hWnd, WM_USER, 1, 2), 99);
        // Handled, nesting WM_USER before Default: Default still passes the button-down on.
        EXPECT_EQ(::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)), 0);
        EXPECT_EQ(wnd.m_arrLog, std::vector<std::string>{"down 1 3,4"});
        // The three are the direct WM_USER, the nested WM_USER and then the button-down passed on
        // by Default. The send above returned 0 although the procedure answered 99, because the
        // handler is void and drops that result.
        ASSERT_EQ(g_arrRecorded.size(), 3u);
        EXPECT_EQ(g_arrRecorded[1].message, UINT(WM_USER));
        EXPECT_EQ(g_arrRecorded[2].message, UINT(WM_LBUTTONDOWN));
        EXPECT_EQ(g_arrRecorded[2].wParam, WPARAM(MK_LBUTTON));
        EXPECT_EQ(g_arrRecorded[2].lParam, MAKELPARAM(3, 4));
        // No message is being handled out here, so there is no current one.
        EXPECT_EQ(CWnd::GetCurrentMessage(), nullptr);

        EXPECT_EQ(wnd.UnsubclassWindow(), hWnd);
        EXPECT_EQ(GetWindowLongPtrA(hWnd, GWLP_WNDPROC), nOldProc);
        EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
        wnd.m_arrLog.clear();
        // The class's procedure now answers directly: 99 instead of the handler's 0, and the log
        // stays empty.
        EXPECT_EQ(::SendMessageA(hWnd, WM_LBUTTONDOWN, 0, 0), 99);
        EXPECT_TRUE(wnd.m_arrLog.empty());
    }
    // Given back before the object went: the window outlives it.
    EXPECT_TRUE(IsWindow(hWnd));
    DestroyWindow(hWnd);
}

TEST_F(MessageMapTest, PermanentAndTemporaryObjects)
{
    HWND hWnd = MakeRecordingWindow();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);

    // FromHandle makes a temporary object for a window that has none and returns the same one when
    // asked again. It does not count as permanent.
    CWnd* pTemp = CWnd::FromHandle(hWnd);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hWnd, hWnd);
    EXPECT_EQ(CWnd::FromHandle(hWnd), pTemp);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);

    CWnd wnd;
    CWnd other;
    ASSERT_TRUE(wnd.Attach(hWnd));
    // From Attach on, the permanent object is found in place of the temporary one.
    EXPECT_EQ(CWnd::FromHandle(hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
    // A window has at most one permanent object, and an object holds at most one window, so this
    // Attach and the next are both refused.
    EXPECT_FALSE(other.Attach(hWnd));
    EXPECT_FALSE(wnd.Attach(MakeRecordingWindow()));
    EXPECT_EQ(other.m_hWnd, nullptr);

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    // A destroyed window does not even get a temporary object.
    EXPECT_EQ(CWnd::FromHandle(hWnd), nullptr);
}

TEST_F(MessageMapTest, WindowEndsTieAndObjectEndsWindow)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "first", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    // Saved because m_hWnd is cleared with the window and the lookup below needs the old handle.
    HWND hFirst = wnd.m_hWnd;
    // Destroyed from outside: the object hears the last message and lets go.
    ::DestroyWindow(hFirst);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hFirst), nullptr);

    // The same object takes a new window, and takes it along when it goes.
    HWND hSecond = nullptr;
    {
        CProbeWnd again;
        ASSERT_TRUE(again.CreateEx(0, nullptr, "second", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
        hSecond = again.m_hWnd;
        HWND hChild = MakeRecordingWindow(hSecond, IDC_EDIT);
        CWnd child;
        ASSERT_TRUE(child.SubclassWindow(hChild));
        EXPECT_EQ(again.GetDlgItem(IDC_EDIT), &child);
        EXPECT_EQ(child.GetParent(), &again);
        // Untied here, the child object leaves the window alone when it is destroyed; the system
        // then destroys the window along with its parent.
        child.Detach();
    }
    EXPECT_FALSE(IsWindow(hSecond));
}

TEST_F(MessageMapTest, DataExchangeLocksOutNotificationsAndReportsFailure)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "probe", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    // DoDataExchange looks this child up by its id to name it as the sender.
    ASSERT_NE(MakeRecordingWindow(wnd.m_hWnd, IDC_BUTTON), nullptr);
    wnd.m_bNotifyInExchange = true;
    EXPECT_TRUE(wnd.UpdateData(FALSE));
    // Saving reaches Fail, whose exception UpdateData turns into FALSE. The click sent during both
    // exchanges must leave no trace in the log.
    EXPECT_FALSE(wnd.UpdateData(TRUE));
    EXPECT_TRUE(wnd.m_arrLog.empty());
    // Outside the exchange the same notification is handled.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(wnd.m_hWnd, IDC_BUTTON)));
    EXPECT_EQ(wnd.m_arrLog, std::vector<std::string>{"clicked"});
}

TEST_F(MessageMapTest, FrameworkExceptionFromHandlerEndsThere)
{
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "throws", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    // The exception is caught before it can pass through the system's own call frames, and the
    // sender sees 0.
    EXPECT_EQ(wnd.SendMessage(WM_PING, 1, 1), 0);
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
}

TEST(CoordinatesTest, PointFromMousePositionAndRectangles)
{
    // Each half is packed into 16 bits, so -3 travels as 0xFFFD and must be read back with its
    // sign; mouse positions left of or above a window need this.
    EXPECT_EQ(CPoint(MAKELPARAM(-3, 7)), CPoint(-3, 7));
    CRect rc(2, 3, 12, 8);
    EXPECT_EQ(rc.Width(), 10);
    EXPECT_EQ(rc.Height(), 5);
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so x = 12
    // and y = 8 are outside.
    EXPECT_TRUE(rc.PtInRect(CPoint(2, 3)));
    EXPECT_FALSE(rc.PtInRect(CPoint(12, 3)));
    EXPECT_FALSE(rc.PtInRect(CPoint(2, 8)));
    CRect rcOverlap;
    // The overlap takes the larger left and top, 10 and 3, and the smaller right and bottom, 12
    // and 4.
    EXPECT_TRUE(rcOverlap.IntersectRect(rc, CRect(10, 0, 20, 4)));
    EXPECT_EQ(rcOverlap, CRect(10, 3, 12, 4));
    // The two meet at x = 12 without sharing a point, so the result is FALSE and the old overlap
    // is reset to zeros.
    EXPECT_FALSE(rcOverlap.IntersectRect(rc, CRect(12, 0, 20, 4)));
    EXPECT_TRUE(rcOverlap.IsRectNull());
    CRect rcUnion;
    // An empty rectangle is left out of the union; otherwise its corner would stretch the result
    // to start at 0,0.
    EXPECT_TRUE(rcUnion.UnionRect(rc, CRect(0, 0, 0, 0)));
    EXPECT_EQ(rcUnion, rc);
}

} // namespace
