// Windows through the C API: checked handles, destruction, subclassing, styles, the enabled
// state, the focus, texts, and where the mouse goes.

#include "ScriptedInput.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;

std::string Name(HWND hWnd)
{
    char sz[32];
    GetWindowTextA(hWnd, sz, int(sizeof sz));
    return sz;
}

// Logs what a window is told, under the window's text.
LRESULT CALLBACK LoggingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_DESTROY:
        g_log.push_back(Name(hWnd) + " destroy");
        break;
    case WM_NCDESTROY:
        g_log.push_back(Name(hWnd) + " ncdestroy");
        break;
    case WM_ENABLE:
        g_log.push_back(Name(hWnd) + (wParam ? " enable" : " disable"));
        break;
    case WM_SETFOCUS:
        g_log.push_back(Name(hWnd) + " setfocus from " + (wParam ? Name(HWND(wParam)) : "none"));
        break;
    case WM_KILLFOCUS:
        g_log.push_back(Name(hWnd) + " killfocus to " + (wParam ? Name(HWND(wParam)) : "none"));
        break;
    case WM_LBUTTONDOWN:
        g_log.push_back(Name(hWnd) + " down " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                        std::to_string(GET_Y_LPARAM(lParam)) +
                        ((wParam & MK_LBUTTON) ? " left" : ""));
        break;
    case WM_MOUSEMOVE:
        g_log.push_back(Name(hWnd) + " move " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                        std::to_string(GET_Y_LPARAM(lParam)));
        break;
    case WM_USER:
        // Destroys itself, then touches its own data as a handler might after that.
        DestroyWindow(hWnd);
        g_log.push_back(IsWindow(hWnd) ? "still a window" : "gone inside its handler");
        g_log.push_back(GetWindowLongA(hWnd, GWL_STYLE) == 0 &&
                                GetLastError() == ERROR_INVALID_WINDOW_HANDLE
                            ? "refused inside its handler"
                            : "answered inside its handler");
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = LoggingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "WindowTestLogging";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override
    {
        for (HWND h : m_arrTop)
            if (IsWindow(h))
                DestroyWindow(h);
        UnregisterClassA("WindowTestLogging", GetModuleHandleA(nullptr));
    }

    HWND Top(const char* pszName, int x, int y, int cx, int cy, DWORD dwStyle = WS_VISIBLE)
    {
        const HWND h = CreateWindowExA(0, "WindowTestLogging", pszName, WS_POPUP | dwStyle, x, y,
                                       cx, cy, nullptr, nullptr, nullptr, nullptr);
        m_arrTop.push_back(h);
        return h;
    }
    static HWND Child(HWND hParent, const char* pszName, int nId, int x, int y, int cx, int cy,
                      DWORD dwStyle = WS_VISIBLE)
    {
        return CreateWindowExA(0, "WindowTestLogging", pszName, WS_CHILD | dwStyle, x, y, cx, cy,
                               hParent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), nullptr,
                               nullptr);
    }

    std::vector<HWND> m_arrTop;
};

TEST_F(WindowTest, DestroyedHandleIsRefusedAndNotReused)
{
    const HWND hTop = Top("top", 0, 0, 10, 5);
    const HWND hChild = Child(hTop, "child", 3, 0, 0, 2, 2);
    ASSERT_EQ(GetDlgItem(hTop, 3), hChild);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(hTop));

    for (HWND h : {hTop, hChild})
    {
        EXPECT_FALSE(IsWindow(h));
        SetLastError(0);
        EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(SetWindowTextA(h, "x"));
        EXPECT_EQ(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
        EXPECT_FALSE(DestroyWindow(h));
    }
    // Nothing was sent to the dead windows by the calls above.
    EXPECT_EQ(g_log, (std::vector<std::string>{"top destroy", "child destroy", "child ncdestroy",
                                               "top ncdestroy"}));
    // New windows get new handles.
    for (int i = 0; i < 50; ++i)
    {
        const HWND h = Top("again", 0, 0, 1, 1);
        EXPECT_NE(h, hTop);
        EXPECT_NE(h, hChild);
        DestroyWindow(h);
    }
}

TEST_F(WindowTest, WindowMayDestroyItselfInsideItsOwnHandler)
{
    const HWND hTop = Top("top", 0, 0, 10, 5);
    const HWND hChild = Child(hTop, "kid", 1, 0, 0, 2, 2);
    g_log.clear();
    EXPECT_EQ(SendMessageA(hTop, WM_USER, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hTop));
    EXPECT_FALSE(IsWindow(hChild));
    EXPECT_EQ(g_log, (std::vector<std::string>{"top destroy", "kid destroy", "kid ncdestroy",
                                               "top ncdestroy", "gone inside its handler",
                                               "refused inside its handler"}));
}

// Subclassing: each procedure logs and passes on to the one it replaced.
WNDPROC g_pfnFirstOld = nullptr;
WNDPROC g_pfnSecondOld = nullptr;

LRESULT CALLBACK FirstSubclass(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_APP)
        g_log.push_back("first");
    return CallWindowProcA(g_pfnFirstOld, hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK SecondSubclass(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_APP)
    {
        g_log.push_back("second");
        // Changes what it passes on; the older procedures see the change.
        return CallWindowProcA(g_pfnSecondOld, hWnd, uMsg, wParam + 1, lParam);
    }
    return CallWindowProcA(g_pfnSecondOld, hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK BaseProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_APP)
    {
        g_log.push_back("base");
        return LRESULT(wParam * 10);
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = BaseProc;
    wc.lpszClassName = "WindowTestBase";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND h = CreateWindowExA(0, "WindowTestBase", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
    g_pfnFirstOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FirstSubclass)));
    EXPECT_EQ(g_pfnFirstOld, BaseProc);
    g_pfnSecondOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecondSubclass)));
    EXPECT_EQ(g_pfnSecondOld, FirstSubclass);

    EXPECT_EQ(SendMessageA(h, WM_APP, 4, 0), 50);
    EXPECT_EQ(g_log, (std::vector<std::string>{"second", "first", "base"}));

    // Taking the newest one out leaves the rest of the chain.
    g_log.clear();
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pfnSecondOld));
    EXPECT_EQ(SendMessageA(h, WM_APP, 4, 0), 40);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first", "base"}));
    DestroyWindow(h);
    UnregisterClassA("WindowTestBase", nullptr);
}

TEST_F(WindowTest, StyleBitsAreKeptAsGivenAndDisabledByStyleMeansDisabled)
{
    const HWND hTop = Top("top", 0, 0, 10, 5);
    const HWND h = Child(hTop, "c", 1, 0, 0, 2, 2);
    const LONG nStyle = LONG(WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | 0x1234);
    SetWindowLongA(h, GWL_STYLE, nStyle);
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), nStyle);
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_EQ(GetWindowLongA(h, GWL_ID), 1);
    // Extra bytes a class did not ask for are refused.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(h, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, EnableWindowTellsOnlyChangesAndAnswersThePreviousState)
{
    const HWND h = Top("w", 0, 0, 10, 5);
    struct
    {
        BOOL bEnable;
        BOOL bWasDisabled;
        const char* pszLogged;
    } const steps[] = {
        {TRUE, FALSE, nullptr},
        {FALSE, FALSE, "w disable"},
        {FALSE, TRUE, nullptr},
        {TRUE, TRUE, "w enable"},
    };
    for (const auto& step : steps)
    {
        g_log.clear();
        EXPECT_EQ(EnableWindow(h, step.bEnable) != FALSE, step.bWasDisabled != FALSE);
        EXPECT_EQ(IsWindowEnabled(h) != FALSE, step.bEnable != FALSE);
        EXPECT_EQ(g_log, step.pszLogged ? std::vector<std::string>{step.pszLogged}
                                        : std::vector<std::string>{});
    }
}

TEST_F(WindowTest, FocusMovesWithKillAndSetAndOnlyToEnabledShownWindows)
{
    const HWND hTop = Top("top", 0, 0, 20, 5);
    const HWND hA = Child(hTop, "a", 1, 0, 0, 2, 1);
    const HWND hB = Child(hTop, "b", 2, 3, 0, 2, 1);
    const HWND hOff = Child(hTop, "off", 3, 6, 0, 2, 1, WS_VISIBLE | WS_DISABLED);
    const HWND hHidden = Child(hTop, "hidden", 4, 9, 0, 2, 1, 0);
    SetFocus(hA);
    ASSERT_EQ(GetFocus(), hA);
    g_log.clear();

    EXPECT_EQ(SetFocus(hB), hA);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a killfocus to b", "b setfocus from a"}));
    for (HWND h : {hOff, hHidden})
    {
        g_log.clear();
        EXPECT_EQ(SetFocus(h), nullptr);
        EXPECT_EQ(GetFocus(), hB);
        EXPECT_TRUE(g_log.empty());
    }
    // Disabling the focus window does not move the focus.
    EnableWindow(hB, FALSE);
    EXPECT_EQ(GetFocus(), hB);
    // A destroyed focus window leaves no focus behind.
    DestroyWindow(hB);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, TextsAreBytesAndNeverCutInsideACharacter)
{
    const HWND h = Top("", 0, 0, 10, 5);
    ASSERT_TRUE(SetWindowTextA(h, "h\xC3\xA9llo")); // "héllo" in UTF-8
    EXPECT_EQ(GetWindowTextLengthA(h), 6);
    struct
    {
        int nBuffer;
        const char* pszExpect;
        int nCopied;
    } const cases[] = {
        {1, "", 0},
        {2, "h", 1},
        {3, "h", 1}, // the é needs two bytes
        {4, "h\xC3\xA9", 3},
        {7, "h\xC3\xA9llo", 6},
        {64, "h\xC3\xA9llo", 6},
    };
    for (const auto& c : cases)
    {
        char sz[64];
        memset(sz, 'X', sizeof sz);
        EXPECT_EQ(GetWindowTextA(h, sz, c.nBuffer), c.nCopied) << c.nBuffer;
        EXPECT_STREQ(sz, c.pszExpect) << c.nBuffer;
    }
}

TEST_F(WindowTest, MouseGoesToTheTopmostWindowUnderItInClientCells)
{
    CScript script(40, 12);
    const HWND hLow = Top("low", 0, 0, 20, 8);
    const HWND hHigh = Top("high", 10, 2, 20, 8);
    Child(hHigh, "kid", 1, 4, 1, 4, 2);
    (void)hLow;
    g_log.clear();
    script->Click(12, 3);  // the upper window covers the lower one
    script->Click(15, 4);  // its child, in the child's own cells
    script->Click(35, 11); // nobody
    script->Click(5, 1);   // only the lower window is there: it comes to the top
    script->Click(12, 3);
    script->Then(
        [](const win32::Screen&)
        {
            std::vector<std::string> downs;
            for (const std::string& s : g_log)
                if (s.find(" down ") != std::string::npos)
                    downs.push_back(s);
            EXPECT_EQ(downs, (std::vector<std::string>{"high down 2,1 left", "kid down 1,1 left",
                                                       "low down 5,1 left", "low down 12,3 left"}));
        });
    // The program's own loop ends when the script does.
    script->OnDry([] {});
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST_F(WindowTest, CaptureTakesTheMouseWhereverItGoes)
{
    CScript script(40, 12);
    const HWND hA = Top("a", 0, 0, 10, 5);
    const HWND hB = Top("b", 20, 0, 10, 5);
    (void)hB;
    SetCapture(hA);
    g_log.clear();
    script->MouseMove(25, 2).Then(
        [&](const win32::Screen&)
        {
            EXPECT_EQ(g_log, (std::vector<std::string>{"a move 25,2"}));
            ReleaseCapture();
            g_log.clear();
        });
    script->MouseMove(25, 2).Then([](const win32::Screen&)
                                  { EXPECT_EQ(g_log, (std::vector<std::string>{"b move 5,2"})); });
    script->OnDry([] {});
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
}

HHOOK g_hHook = nullptr;

LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND)
    {
        const auto* pCbt = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        const std::string strName = pCbt->lpcs->lpszName ? pCbt->lpcs->lpszName : "";
        // Before the window has heard anything: a framework subclasses it here.
        g_log.push_back("hook " + strName + (IsWindow(HWND(wParam)) ? " window" : " none"));
        if (strName == "refused")
            return 1;
    }
    return CallNextHookEx(g_hHook, nCode, wParam, lParam);
}

LRESULT CALLBACK CreateLogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_NCCREATE || uMsg == WM_CREATE)
        g_log.push_back(uMsg == WM_CREATE ? "create" : "nccreate");
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST_F(WindowTest, CreationHookRunsFirstAndMayRefuse)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = CreateLogProc;
    wc.lpszClassName = "WindowTestCreate";
    ASSERT_NE(RegisterClassA(&wc), 0);
    g_hHook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, 0);
    ASSERT_NE(g_hHook, nullptr);
    const HWND h = CreateWindowExA(0, "WindowTestCreate", "ok", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, nullptr, nullptr);
    const HWND hRefused = CreateWindowExA(0, "WindowTestCreate", "refused", WS_POPUP, 0, 0, 1, 1,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(UnhookWindowsHookEx(g_hHook));
    const HWND hAfter = CreateWindowExA(0, "WindowTestCreate", "after", WS_POPUP, 0, 0, 1, 1,
                                        nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(hRefused, nullptr);
    EXPECT_NE(hAfter, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hook ok window", "nccreate", "create",
                                               "hook refused window", "nccreate", "create"}));
    DestroyWindow(h);
    DestroyWindow(hAfter);
    UnregisterClassA("WindowTestCreate", nullptr);
}

} // namespace
