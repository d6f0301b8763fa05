// Message boxes: a real modal window answered by keys and the mouse, or by the test hook.

#include "ScriptedInput.h"

#include <functional>
#include <string>

namespace
{

using Input = std::function<void(win32::CScriptedDisplay&)>;

TEST(MessageBoxTest, AnswersToKeys)
{
    struct
    {
        const char* pszCase;
        UINT uType;
        Input fnInput;
        int nExpect;
    } const cases[] = {
        {"OK: Enter", MB_OK, [](auto& d) { d.Enter(); }, IDOK},
        {"OK: Escape answers OK", MB_OK, [](auto& d) { d.Escape(); }, IDOK},
        {"OK: Space on the button", MB_OK, [](auto& d) { d.Space(); }, IDOK},
        {"Yes/No: y", MB_YESNO, [](auto& d) { d.Char(U'y'); }, IDYES},
        {"Yes/No: N", MB_YESNO, [](auto& d) { d.Char(U'N'); }, IDNO},
        {"Yes/No: Enter takes the first button", MB_YESNO, [](auto& d) { d.Enter(); }, IDYES},
        {"Yes/No: Enter takes the second when it is the default", MB_YESNO | MB_DEFBUTTON2,
         [](auto& d) { d.Enter(); }, IDNO},
        {"Yes/No: Tab then Enter", MB_YESNO, [](auto& d) { d.Tab().Enter(); }, IDNO},
        {"Yes/No: Escape does nothing", MB_YESNO, [](auto& d) { d.Escape().Char(U'n'); }, IDNO},
        {"OK/Cancel: Escape cancels", MB_OKCANCEL, [](auto& d) { d.Escape(); }, IDCANCEL},
        {"Yes/No/Cancel: Escape cancels", MB_YESNOCANCEL, [](auto& d) { d.Escape(); }, IDCANCEL},
    };
    for (const auto& c : cases)
    {
        CScript script;
        c.fnInput(script.m_display);
        EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Box", c.uType), c.nExpect) << c.pszCase;
        // Every step was taken: nothing answered early.
        EXPECT_EQ(script->Pending(), 0u) << c.pszCase;
    }
}

TEST(MessageBoxTest, AnswersToTheMouse)
{
    struct
    {
        const char* pszCase;
        UINT uType;
        const char* pszAt;
        int nDx;
        int nExpect;
    } const cases[] = {
        {"the No button", MB_YESNO, "[ No ]", 3, IDNO},
        {"the Yes button", MB_YESNO | MB_DEFBUTTON2, "[ Yes ]", 3, IDYES},
        {"the close box of an OK box", MB_OK, "[x]", 1, IDOK},
    };
    for (const auto& c : cases)
    {
        CScript script;
        script->Then(
            [&](const win32::Screen& screen)
            {
                const POINT pt = FindOnScreen(screen, c.pszAt);
                ASSERT_GE(pt.x, 0) << c.pszCase << ScreenText(screen);
                script->Click(pt.x + c.nDx, pt.y);
            });
        EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Box", c.uType), c.nExpect) << c.pszCase;
    }
}

TEST(MessageBoxTest, YesNoBoxHasNoCloseBox)
{
    CScript script;
    script->Then([](const win32::Screen& screen)
                 { EXPECT_LT(FindOnScreen(screen, "[x]").x, 0) << ScreenText(screen); });
    script->Char(U'n');
    EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Box", MB_YESNO), IDNO);
}

TEST(MessageBoxTest, WithoutInputABoxGivesTheAnswerThatMeansNo)
{
    struct
    {
        UINT uType;
        int nExpect;
    } const cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDNO},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
    };
    for (const auto& c : cases)
    {
        CScript script;
        script->OnDry([] {});
        EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Box", c.uType), c.nExpect) << c.uType;
    }
}

struct CHookCall
{
    HWND hWnd = nullptr;
    std::string strText;
    std::string strCaption;
    UINT uType = 0;
    int nCalls = 0;
};

CHookCall g_call;

int CALLBACK RecordingHook(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_call.hWnd = hWnd;
    g_call.strText = lpText;
    g_call.strCaption = lpCaption;
    g_call.uType = uType;
    ++g_call.nCalls;
    return IDYES;
}

TEST(MessageBoxTest, HookAnswersInsteadOfAWindow)
{
    g_call = CHookCall{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MessageBoxTestOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hOwner = CreateWindowExA(0, "MessageBoxTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                        10, 5, nullptr, nullptr, nullptr, nullptr);
    // No input at all: a window would run dry and fail the test.
    CScript script;
    const MSGBOXHOOKPROC pOld = SetMessageBoxHook(RecordingHook);
    EXPECT_EQ(MessageBoxA(hOwner, "Save changes?", "Corvane", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(SetMessageBoxHook(pOld), RecordingHook);
    EXPECT_EQ(g_call.nCalls, 1);
    EXPECT_EQ(g_call.hWnd, hOwner);
    EXPECT_EQ(g_call.strText, "Save changes?");
    EXPECT_EQ(g_call.strCaption, "Corvane");
    EXPECT_EQ(g_call.uType, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(IsWindowEnabled(hOwner));
    DestroyWindow(hOwner);
    UnregisterClassA("MessageBoxTestOwner", nullptr);
}

TEST(MessageBoxTest, OwnerIsDisabledWhileTheBoxIsUp)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MessageBoxTestOwner2";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hOwner = CreateWindowExA(0, "MessageBoxTestOwner2", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                        10, 5, nullptr, nullptr, nullptr, nullptr);
    CScript script;
    script->Then(
        [&](const win32::Screen&)
        {
            EXPECT_FALSE(IsWindowEnabled(hOwner));
            EXPECT_NE(GetActiveWindow(), hOwner);
        });
    script->Enter();
    EXPECT_EQ(MessageBoxA(hOwner, "Done.", "Box", MB_OK), IDOK);
    EXPECT_TRUE(IsWindowEnabled(hOwner));
    EXPECT_EQ(GetActiveWindow(), hOwner);
    DestroyWindow(hOwner);
    UnregisterClassA("MessageBoxTestOwner2", nullptr);
}

int g_nDropAnswer = 0;

// Takes the mouse on a press and asks, as a tree asks before it lets a click change stations.
LRESULT CALLBACK GrabbingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_LBUTTONDOWN)
    {
        SetCapture(hWnd);
        g_nDropAnswer = MessageBoxA(GetParent(hWnd), "Drop?", "Box", MB_YESNO | MB_DEFBUTTON2);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST(MessageBoxTest, BoxOpenedWhileTheMouseIsCapturedStillTakesClicks)
{
    g_nDropAnswer = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MessageBoxTestFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    wc.lpfnWndProc = GrabbingProc;
    wc.lpszClassName = "MessageBoxTestGrabber";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hFrame = CreateWindowExA(0, "MessageBoxTestFrame", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                        60, 20, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "MessageBoxTestGrabber", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 3, hFrame,
                    nullptr, nullptr, nullptr);
    CScript script;
    script->Click(1, 1).Then(
        [&](const win32::Screen& screen)
        {
            // Yes, as running out of input would answer No.
            const POINT pt = FindOnScreen(screen, "[ Yes ]");
            ASSERT_GE(pt.x, 0) << ScreenText(screen);
            script->Click(pt.x + 2, pt.y);
        });
    script->OnDry([] {});
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    EXPECT_EQ(g_nDropAnswer, IDYES);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(script->Pending(), 0u);
    DestroyWindow(hFrame);
    UnregisterClassA("MessageBoxTestGrabber", nullptr);
    UnregisterClassA("MessageBoxTestFrame", nullptr);
}

TEST(MessageBoxTest, LongTextIsWrappedInACentredBox)
{
    const char* const pszExpected = "\n"
                                    "  ┌─ Corvane ────────────────────[x]┐\n"
                                    "  │                                 │\n"
                                    "  │  The station list could not be  │\n"
                                    "  │  read from the disk.            │\n"
                                    "  │                                 │\n"
                                    "  │             < OK >              │\n"
                                    "  └─────────────────────────────────┘\n"
                                    "\n"
                                    "\n";
    CScript script(40, 10);
    script->Then([&](const win32::Screen& screen) { EXPECT_EQ(screen.ToText(), pszExpected); });
    script->Enter();
    EXPECT_EQ(
        MessageBoxA(nullptr, "The station list could not be read from the disk.", "Corvane", MB_OK),
        IDOK);
}

} // namespace
