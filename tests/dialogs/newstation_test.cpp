// The new-station dialog run modally on a scripted display, on the template of the loaded
// module, as a user would drive it: typing, Enter or a click on OK, Escape, Cancel, the close box.
#include "support/ScreenSearch.h"
#include "support/CorvaneModule.h"
#include "support/TempHome.h"

#include "NewFTPStationDlg.h"

#include <winscript.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Texts unlike the template's, so the screen shows which one a control got.
const char kStrings[] = "[Corvane]\n"
                        "IDS_NEWFTPSTATION=New station\n"
                        "IDS_STATIONNAME=Name it:\n"
                        "IDS_OK=Take\n"
                        "IDS_CANCEL=Drop\n"
                        "IDS_ERROR_EMPTY=Type a name first.\n"
                        "IDS_RENAME=That name is taken.\n";

std::string ToStd(const CString& str)
{
    return std::string(static_cast<LPCSTR>(str), static_cast<size_t>(str.GetLength()));
}

std::string TextOf(HWND hWnd)
{
    CString str;
    if (CWnd* pWnd = CWnd::FromHandle(hWnd))
        pWnd->GetWindowText(str);
    return ToStd(str);
}

void SetNames(CStringArray& arr, const std::vector<std::string>& arrNames)
{
    arr.RemoveAll();
    for (const std::string& strName : arrNames)
        arr.Add(CString(strName.data(), static_cast<int>(strName.size())));
}

// Every box the dialog asks for, then shown for real so that the test answers it with a key.
struct ShownBox
{
    HWND hOwner;
    std::string strText;
    UINT nType;
};
std::vector<ShownBox> g_arrShown;

int CALLBACK RecordAndShow(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_arrShown.push_back({hWnd, lpText != nullptr ? lpText : "", uType});
    MSGBOXHOOKPROC pfnSelf = SetMessageBoxHook(nullptr);
    const int nAnswer = MessageBoxA(hWnd, lpText, lpCaption, uType);
    SetMessageBoxHook(pfnSelf);
    return nAnswer;
}

bool OnScreen(const win32::Screen& screen, const std::string& strText)
{
    return FindOnScreen(screen, strText).x >= 0;
}

enum class Press
{
    None, // typing only
    Enter,
    ClickOK,
};

enum class Leave
{
    Accepted, // the last press was accepted
    Escape,
    CancelButton,
    CloseBox,
};

struct Attempt
{
    int nBackspaces;
    std::string strType;
    std::string strShown; // the field after the typing
    Press press;
    const char* pszRefusal; // text of the box that refuses the press; null: accepted
};

struct NameCase
{
    const char* pszWhat;
    std::vector<std::string> arrNames;
    std::vector<Attempt> arrAttempts;
    Leave leave;
    std::string strAccepted = {};
};

class NewStationDialogTest : public ::testing::Test
{
protected:
    NewStationDialogTest() : m_scope(&m_display), m_pfnOldHook(SetMessageBoxHook(&RecordAndShow))
    {
        // Links the module's templates into the chain the dialog finds its own in.
        CorvaneModule::Get();
        g_arrShown.clear();
        m_display.OnDry([]
                        { ADD_FAILURE() << "the dialog wanted input the script does not have"; });
    }
    ~NewStationDialogTest() override { SetMessageBoxHook(m_pfnOldHook); }

    void WriteStrings(const std::string& strContent)
    {
        std::filesystem::create_directories(m_home.ZarvoDir());
        ASSERT_TRUE(WriteFileBytes(m_home.ZarvoDir() + "/strings.ini", strContent));
    }

    static HWND Item(const CDialog& dlg, int nID) { return GetDlgItem(dlg.m_hWnd, nID); }

    void ClickCentreOf(const CDialog& dlg, int nID)
    {
        RECT rc = {};
        GetWindowRect(Item(dlg, nID), &rc);
        m_display.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    // Queues the typing and the press of one attempt, and for a refusal the checks that its box
    // (number nBox of the run) shows, and that answering it leaves the dialog as it was.
    void QueueAttempt(CNewFTPStationDlg& dlg, const Attempt& a, size_t nBox)
    {
        for (int i = 0; i < a.nBackspaces; ++i)
            m_display.Key(VK_BACK);
        m_display.Text(a.strType).Then([&dlg, &a](const win32::Screen&)
                                       { EXPECT_EQ(TextOf(Item(dlg, IDC_NEWNAME)), a.strShown); });
        if (a.press == Press::Enter)
            m_display.Enter();
        else if (a.press == Press::ClickOK)
            ClickCentreOf(dlg, IDOK);
        if (a.pszRefusal == nullptr)
            return;
        m_display.Then(
            [&dlg, &a, nBox](const win32::Screen& screen)
            {
                EXPECT_TRUE(OnScreen(screen, a.pszRefusal)) << screen.ToText();
                ASSERT_EQ(g_arrShown.size(), nBox + 1);
                EXPECT_EQ(g_arrShown[nBox].strText, a.pszRefusal);
                EXPECT_EQ(g_arrShown[nBox].nType, UINT(MB_OK));
                EXPECT_EQ(g_arrShown[nBox].hOwner, dlg.m_hWnd);
            });
        m_display.Enter().Then(
            [&dlg, &a](const win32::Screen& screen)
            {
                EXPECT_FALSE(OnScreen(screen, a.pszRefusal)) << screen.ToText();
                ASSERT_NE(dlg.m_hWnd, nullptr);
                const HWND hEdit = Item(dlg, IDC_NEWNAME);
                EXPECT_EQ(TextOf(hEdit), a.strShown);
                // The focus is where the press left it, the caret still after the typing.
                EXPECT_EQ(GetFocus(), Item(dlg, a.press == Press::Enter ? IDC_NEWNAME : IDOK));
                DWORD dwStart = 0;
                DWORD dwEnd = 0;
                SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                             reinterpret_cast<LPARAM>(&dwEnd));
                EXPECT_EQ(dwStart, DWORD(a.strShown.size()));
                EXPECT_EQ(dwEnd, DWORD(a.strShown.size()));
                EXPECT_EQ(ToStd(dlg.m_strNewName), "");
            });
    }

    CTempHome m_home;
    win32::CScriptedDisplay m_display{80, 25};
    win32::CDisplayScope m_scope;
    MSGBOXHOOKPROC m_pfnOldHook;
};

const char kEmpty[] = "Type a name first.";
const char kTaken[] = "That name is taken.";
const std::string kA300(300, 'a');
const std::string kA256(256, 'a');

std::string Repeat(const std::string& str, int n)
{
    std::string strAll;
    for (int i = 0; i < n; ++i)
        strAll += str;
    return strAll;
}

const std::vector<NameCase> kNameCases = {
    {"blanks only are empty", {"alpha"}, {{0, "   ", "   ", Press::Enter, kEmpty}}, Leave::Escape},
    {"nothing typed is empty", {}, {{0, "", "", Press::ClickOK, kEmpty}}, Leave::CancelButton},
    {"leading blanks are trimmed",
     {"alpha"},
     {{0, "  beta", "  beta", Press::Enter, nullptr}},
     Leave::Accepted,
     "beta"},
    {"trailing blanks stay and make another name",
     {"alpha"},
     {{0, "alpha  ", "alpha  ", Press::Enter, nullptr}},
     Leave::Accepted,
     "alpha  "},
    {"other letter case is taken",
     {"alpha", "Beta"},
     {{0, "BETA", "BETA", Press::Enter, kTaken}},
     Leave::CloseBox},
    {"taken once the leading blanks are gone",
     {"alpha"},
     {{0, "   Alpha", "   Alpha", Press::Enter, kTaken}},
     Leave::Escape},
    {"letter case ignored in multi-byte letters too",
     {"\u00E9cole"},
     {{0, "\u00C9COLE", "\u00C9COLE", Press::Enter, kTaken}},
     Leave::Escape},
    // Names the store keeps apart may still both match: one refusal, not one per match.
    {"two matches refuse once",
     {"Alpha", "ALPHA"},
     {{0, "alpha", "alpha", Press::ClickOK, kTaken}},
     Leave::CloseBox},
    {"an empty list takes any name",
     {},
     {{0, "x", "x", Press::ClickOK, nullptr}},
     Leave::Accepted,
     "x"},
    {"a refused OK keeps the text; OK again checks the text as it is then",
     {"alpha"},
     {{0, " ALPHA", " ALPHA", Press::Enter, kTaken},
      {0, "", " ALPHA", Press::Enter, kTaken},
      {1, "2", " ALPH2", Press::Enter, nullptr}},
     Leave::Accepted,
     "ALPH2"},
    {"a name typed after an empty refusal",
     {},
     {{0, "  ", "  ", Press::Enter, kEmpty}, {0, "z", "  z", Press::Enter, nullptr}},
     Leave::Accepted,
     "z"},
    {"typing stops at 256 bytes",
     {},
     {{0, kA300, kA256, Press::Enter, nullptr}},
     Leave::Accepted,
     kA256},
    {"the bound counts bytes and keeps characters whole",
     {},
     {{0, Repeat("\u00E9", 129), Repeat("\u00E9", 128), Press::Enter, nullptr}},
     Leave::Accepted,
     Repeat("\u00E9", 128)},
    {"a good name typed, then Escape",
     {},
     {{0, "ftp1", "ftp1", Press::None, nullptr}},
     Leave::Escape},
    {"a good name typed, then the close box",
     {"alpha"},
     {{0, "ftp1", "ftp1", Press::None, nullptr}},
     Leave::CloseBox},
    {"cancelled after a refusal",
     {"alpha"},
     {{0, "ALPHA", "ALPHA", Press::Enter, kTaken}},
     Leave::CancelButton},
};

class NameCaseTest : public NewStationDialogTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(NameCaseTest, AcceptsANewNameAndRefusesAnEmptyOrTakenOne)
{
    const NameCase& c = GetParam();
    WriteStrings(kStrings);
    CStringArray arrNames;
    SetNames(arrNames, c.arrNames);
    CNewFTPStationDlg dlg(arrNames);
    size_t nRefusals = 0;
    // The script is queued once the dialog stands, so that clicks can find their places.
    m_display.Then(
        [&](const win32::Screen& screenFirst)
        {
            EXPECT_EQ(GetFocus(), Item(dlg, IDC_NEWNAME));
            for (const Attempt& a : c.arrAttempts)
                QueueAttempt(dlg, a, a.pszRefusal != nullptr ? nRefusals++ : 0);
            switch (c.leave)
            {
            case Leave::Accepted:
                break;
            case Leave::Escape:
                m_display.Escape();
                break;
            case Leave::CancelButton:
                ClickCentreOf(dlg, IDCANCEL);
                break;
            case Leave::CloseBox:
            {
                const POINT pt = FindOnScreen(screenFirst, "[x]");
                ASSERT_GE(pt.x, 0) << screenFirst.ToText();
                m_display.Click(pt.x + 1, pt.y);
                break;
            }
            }
        });

    const INT_PTR nResult = dlg.DoModal();
    EXPECT_EQ(m_display.Pending(), 0u);
    EXPECT_EQ(g_arrShown.size(), nRefusals);
    if (c.leave == Leave::Accepted)
    {
        EXPECT_EQ(nResult, IDOK);
        EXPECT_EQ(ToStd(dlg.m_strNewName), c.strAccepted);
        // The closing exchange read the field back as typed.
        EXPECT_EQ(ToStd(dlg.m_strEditName), c.arrAttempts.back().strShown);
    }
    else
    {
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_EQ(ToStd(dlg.m_strNewName), "");
    }
}

// The case's words as one test name: "a good name" becomes "AGoodName".
std::string CaseName(const ::testing::TestParamInfo<NameCase>& info)
{
    std::string strName;
    bool bStart = true;
    for (const char* p = info.param.pszWhat; *p != '\0'; ++p)
    {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (!std::isalnum(ch))
        {
            bStart = true;
            continue;
        }
        strName += bStart ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
        bStart = false;
    }
    return strName;
}

INSTANTIATE_TEST_SUITE_P(Names, NameCaseTest, ::testing::ValuesIn(kNameCases), CaseName);

struct TextsCase
{
    const char* pszWhat;
    std::string strFile;
    const char* pszCaption;
    const char* pszLabel;
    const char* pszOK;
    const char* pszCancel;
    const char* pszEmpty;
};

TEST_F(NewStationDialogTest, TextsComeFromTheStringFileAndAMissingKeyShowsEmpty)
{
    const TextsCase kCases[] = {
        {"all keys", kStrings, "New station", "Name it:", "Take", "Drop", kEmpty},
        {"no keys", "[Corvane]\n", "", "", "", "", ""},
    };
    for (const TextsCase& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        WriteStrings(c.strFile);
        g_arrShown.clear();
        CStringArray arrNames;
        SetNames(arrNames, {"alpha"});
        CNewFTPStationDlg dlg(arrNames);
        m_display.Then(
            [&](const win32::Screen& screen)
            {
                EXPECT_EQ(TextOf(dlg.m_hWnd), c.pszCaption);
                EXPECT_EQ(TextOf(Item(dlg, IDC_STATIC_NEWNAME)), c.pszLabel);
                EXPECT_EQ(TextOf(Item(dlg, IDOK)), c.pszOK);
                EXPECT_EQ(TextOf(Item(dlg, IDCANCEL)), c.pszCancel);
                EXPECT_FALSE(OnScreen(screen, "FTP Station")) << screen.ToText();
                const HWND hEdit = Item(dlg, IDC_NEWNAME);
                EXPECT_EQ(GetFocus(), hEdit);
                EXPECT_EQ(TextOf(hEdit), "");
                EXPECT_EQ(SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0), LRESULT(256));
            });
        // A refusal without its text is shown all the same.
        m_display.Enter().Then(
            [&](const win32::Screen&)
            {
                ASSERT_EQ(g_arrShown.size(), 1u);
                EXPECT_EQ(g_arrShown[0].strText, c.pszEmpty);
            });
        m_display.Enter().Escape();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(g_arrShown.size(), 1u);
    }
}

TEST_F(NewStationDialogTest, KeepsItsOwnCopyOfTheNamesInTheirOrder)
{
    WriteStrings(kStrings);
    CStringArray arrNames;
    SetNames(arrNames, {"beta", "alpha", "gamma"});
    CNewFTPStationDlg dlg(arrNames);
    arrNames.RemoveAll();
    ASSERT_EQ(dlg.m_arrNames.GetSize(), 3);
    EXPECT_EQ(ToStd(dlg.m_arrNames[0]), "beta");
    EXPECT_EQ(ToStd(dlg.m_arrNames[1]), "alpha");
    EXPECT_EQ(ToStd(dlg.m_arrNames[2]), "gamma");
    EXPECT_EQ(ToStd(dlg.m_strNewName), "");
    EXPECT_EQ(ToStd(dlg.m_strEditName), "");
    m_display.Text("Gamma").Enter().Then(
        [](const win32::Screen&)
        {
            ASSERT_EQ(g_arrShown.size(), 1u);
            EXPECT_EQ(g_arrShown[0].strText, kTaken);
        });
    m_display.Enter().Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(NewStationDialogTest, ScreenShowsTheDialogAsText)
{
    WriteStrings(kStrings);
    const CStringArray arrNone;
    CNewFTPStationDlg dlg(arrNone);
    std::string strScreen;
    m_display.Text("ftp").Then([&](const win32::Screen& screen) { strScreen = screen.ToText(); });
    m_display.Escape();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The template's texts never show; the label stands above its field, OK is the default.
    const char* const kExpected = "\n\n\n\n\n\n\n\n"
                                  "                    ┌─ New station ────────────────────[x]┐\n"
                                  "                    │                                     │\n"
                                  "                    │  Name it:                           │\n"
                                  "                    │  [ftp                          ]    │\n"
                                  "                    │                                     │\n"
                                  "                    │                                     │\n"
                                  "                    │    < Take >        [ Drop ]         │\n"
                                  "                    │                                     │\n"
                                  "                    └─────────────────────────────────────┘\n"
                                  "\n\n\n\n\n\n\n\n";
    EXPECT_EQ(strScreen, kExpected);
}

} // namespace
