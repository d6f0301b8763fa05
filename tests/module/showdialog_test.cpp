// The manager through the module's export, as the host runs it: the module's resources are
// current for the run and the caller's are back afterwards; the window given is told nothing
// when the user leaves with Escape, and is told of a Connect before the export returns, in
// time to read the station and to write the file through the exports.
#include "support/CorvaneModule.h"

#include <afxwin.h>
#include <winscript.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

int g_nConnects = 0;

LRESULT CALLBACK CountingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_FTPSTATION_CONNECT)
        ++g_nConnects;
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST(ShowCorvaneDlg, RunsOnTheModulesResourcesAndPutsTheCallersBack)
{
    CTempHome home;
    const CorvaneModule& module = CorvaneModule::Get();
    ASSERT_TRUE(module.pfnAdd("alpha", "a.example", 21, "", "", ""));
    const auto pfnShow = reinterpret_cast<PFN_SHOWCORVANEDLG>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.hModule, "ShowCorvaneDlg")));
    ASSERT_NE(pfnShow, nullptr);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "ShowDialogTestHost";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hHost = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(hHost, nullptr);

    // The caller's resource handle: the program's own, not the module's.
    const HINSTANCE hCaller = AfxGetResourceHandle();
    ASSERT_NE(hCaller, module.hModule);
    win32::CScriptedDisplay display(80, 28);
    win32::CDisplayScope scope(&display);
    display.OnDry([] { ADD_FAILURE() << "the dialog wanted input the script lacks"; });
    bool bShown = false;
    display.Then(
        [&](const win32::Screen& screen)
        {
            bShown = true;
            EXPECT_EQ(AfxGetResourceHandle(), module.hModule);
            EXPECT_NE(screen.ToText().find("FTP Station Manager"), std::string::npos)
                << screen.ToText();
            EXPECT_NE(screen.ToText().find("alpha"), std::string::npos);
            const HWND hDlg = GetActiveWindow();
            EXPECT_NE(hDlg, hHost);
            EXPECT_EQ(GetParent(hDlg), nullptr);
        });
    display.Escape();
    g_nConnects = 0;
    pfnShow(hHost);
    EXPECT_TRUE(bShown);
    EXPECT_EQ(AfxGetResourceHandle(), hCaller);
    EXPECT_EQ(g_nConnects, 0);
    EXPECT_TRUE(IsWindow(hHost));

    // A null window is allowed.
    display.Escape();
    pfnShow(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), hCaller);
    EXPECT_EQ(display.Pending(), 0u);

    DestroyWindow(hHost);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

// What the host's handler found, through the exports, while it was told.
struct CToldHost
{
    std::string strName;
    StationInfo info;
    bool bAdded = false;
};
CToldHost g_told;

LRESULT CALLBACK ReadingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_FTPSTATION_CONNECT)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    ++g_nConnects;
    const auto* pName = reinterpret_cast<const CString*>(lParam);
    g_told.strName.assign(*pName, static_cast<size_t>(pName->GetLength()));
    g_told.info = GetInfo(*pName);
    // An export that writes takes the lock: the dialog has let it go.
    g_told.bAdded = CorvaneModule::Get().pfnAdd("from-host", "h.example", 21, "", "", "");
    return 0;
}

TEST(ShowCorvaneDlg, ConnectTellsTheHostBeforeItReturns)
{
    CTempHome home;
    const CorvaneModule& module = CorvaneModule::Get();
    ASSERT_TRUE(module.pfnAdd("alpha", "a.example", 21, "", "", ""));
    ASSERT_TRUE(module.pfnAdd("beta", "b.example", 2121, "bob", "pw", ""));
    const auto pfnShow = reinterpret_cast<PFN_SHOWCORVANEDLG>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.hModule, "ShowCorvaneDlg")));
    ASSERT_NE(pfnShow, nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ReadingProc;
    wc.lpszClassName = "ShowDialogTestReadingHost";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hHost = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(hHost, nullptr);

    win32::CScriptedDisplay display(80, 28);
    win32::CDisplayScope scope(&display);
    display.OnDry([] { ADD_FAILURE() << "the dialog wanted input the script lacks"; });
    // Down to beta, then to its address, which is changed; Alt+N is Connect.
    display.Key(VK_DOWN).Tab().Tab().Tab().Tab().Key(VK_END).Text(".net").Alt(U'n');
    g_nConnects = 0;
    g_told = CToldHost();
    pfnShow(hHost);
    EXPECT_EQ(display.Pending(), 0u);
    EXPECT_EQ(g_nConnects, 1);
    EXPECT_EQ(g_told.strName, "beta");
    EXPECT_TRUE(g_told.info.found);
    EXPECT_EQ(g_told.info.ip, "b.example.net");
    EXPECT_EQ(g_told.info.port, 2121);
    EXPECT_EQ(g_told.info.user, "bob");
    EXPECT_EQ(g_told.info.password, "pw");
    EXPECT_TRUE(g_told.bAdded);
    // The dialog wrote nothing after the host's add.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"alpha", "beta", "from-host"}));

    DestroyWindow(hHost);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

} // namespace
