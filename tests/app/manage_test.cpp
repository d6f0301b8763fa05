// corvane-host manage in a real terminal, used as a person would: it waits for a terminal of
// the size it needs, moves in the tree with the arrows, takes typing into a field, asks before
// a click with the mouse drops the edit, breaks a line in the memo with Ctrl+J, leaves with
// Escape, and gives the terminal back. Its save keeps what another manager or the command line
// did meanwhile, and a file-size limit is a failed write.
#include "support/HostProcess.h"
#include "support/TempHome.h"
#include "support/TmuxSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

class ManageInTmux : public testing::Test
{
protected:
    void SetUp() override
    {
        if (CTmuxSession::FindTmux().empty())
            GTEST_SKIP() << "tmux is not installed";
        // A station file of three, the current one alpha.
        for (const auto& args :
             {std::vector<std::string>{"add", "alpha", "--ip", "a.example"},
              std::vector<std::string>{"add", "beta", "--ip", "b.example", "--port", "2121"},
              std::vector<std::string>{"add", "gamma", "--ip", "g.example", "--user", "ann"}})
            ASSERT_EQ(RunHost(args, std::string()).nExit, 0);
        m_strBefore = ReadFileBytes(m_home.StationFile());
        ASSERT_FALSE(m_strBefore.empty());
    }

    // The text of the row that holds strLabel, from the label on.
    std::string RowFrom(const std::string& strLabel)
    {
        for (const std::string& line : m_tmux.Lines())
            if (size_t n = line.find(strLabel); n != std::string::npos)
                return line.substr(n);
        return "";
    }

    CTempHome m_home;
    CTmuxSession m_tmux;
    std::string m_strBefore;
};

TEST_F(ManageInTmux, BrowseEditAndLeave)
{
    // Too small at first: it says what it needs until the terminal grows.
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 70, 20)) << m_tmux.Screen();
    m_tmux.Type(HostPath() + " manage; echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("need 80x28")) << m_tmux.Screen();
    ASSERT_EQ(m_tmux.Tmux({"resize-window", "-t", "main", "-x", "80", "-y", "28"}), 0);
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();
    EXPECT_NE(RowFrom("Site Name:").find("[alpha "), std::string::npos) << m_tmux.Screen();

    // The arrows move in the tree, which has the focus.
    m_tmux.Press("Down");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[beta ") != std::string::npos; }))
        << m_tmux.Screen();
    EXPECT_NE(RowFrom("IP Address:").find("[b.example"), std::string::npos) << m_tmux.Screen();
    EXPECT_NE(RowFrom("IP Address:").find("[2121"), std::string::npos) << m_tmux.Screen();

    // Tab to the address (Add, Delete, the site name, then the address) and type into it.
    for (int i = 0; i < 4; ++i)
        m_tmux.Press("Tab");
    m_tmux.Press("End");
    m_tmux.Type(".net");
    ASSERT_TRUE(WaitUntil(
        [&] { return RowFrom("IP Address:").find("b.example.net") != std::string::npos; }))
        << m_tmux.Screen();

    // A click on another station's label asks first; No drops the edit.
    CAttachedClient client(m_tmux);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; }));
    const auto [x, y] = Locate(m_tmux.Screen(), "gamma");
    ASSERT_GE(x, 0) << m_tmux.Screen();
    client.Click(x, y);
    ASSERT_TRUE(m_tmux.WaitForScreen("are not applied")) << m_tmux.Screen();
    m_tmux.Press("n");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[gamma ") != std::string::npos; }))
        << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("are not applied"), std::string::npos);
    EXPECT_NE(RowFrom("UserName:").find("[ann "), std::string::npos) << m_tmux.Screen();
    // Back on beta with the arrows: the edit is gone.
    m_tmux.Press("Up");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[beta ") != std::string::npos; }))
        << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("b.example.net"), std::string::npos) << m_tmux.Screen();

    // A click in the memo focuses it; Ctrl+J breaks a line there.
    const auto [xMemo, yMemo] = Locate(m_tmux.Screen(), "Memo:");
    ASSERT_GE(xMemo, 0) << m_tmux.Screen();
    client.Click(xMemo + 16, yMemo);
    m_tmux.Type("one");
    m_tmux.Press("C-j");
    m_tmux.Type("two");
    ASSERT_TRUE(WaitUntil([&] { return RowFrom("Memo:").find("one") != std::string::npos; }))
        << m_tmux.Screen();
    const auto [xTwo, yTwo] = Locate(m_tmux.Screen(), "two");
    EXPECT_EQ(yTwo, yMemo + 1) << m_tmux.Screen();
    EXPECT_EQ(xTwo, Locate(m_tmux.Screen(), "one").first) << m_tmux.Screen();

    // Escape asks about the memo's edit; No leaves without it.
    m_tmux.Press("Escape");
    ASSERT_TRUE(m_tmux.WaitForScreen("are not applied")) << m_tmux.Screen();
    m_tmux.Press("n");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=0")) << m_tmux.Screen();
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
    // Nothing was applied: the stations are as they were, and beta, shown last, is current.
    const std::string strAfter = ReadFileBytes(m_home.StationFile());
    EXPECT_EQ(strAfter.find("b.example.net"), std::string::npos);
    EXPECT_EQ(strAfter.find("one"), std::string::npos);
    EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\n");
    EXPECT_EQ(strAfter.substr(0, 5), std::string("\x04"
                                                 "beta"));
}

// Add by keyboard, fill in the new station and Apply; Add another with the mouse; a name
// taken in other letter case is refused.
TEST_F(ManageInTmux, AddAndApply)
{
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 80, 28)) << m_tmux.Screen();
    m_tmux.Type(HostPath() + " manage; echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();

    m_tmux.Press("M-a"); // Add
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Name:")) << m_tmux.Screen();
    m_tmux.Type("epsilon");
    m_tmux.Press("Enter");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[epsilon ") != std::string::npos; }))
        << m_tmux.Screen();
    EXPECT_NE(RowFrom("Port:").find("[21 "), std::string::npos) << m_tmux.Screen();
    EXPECT_NE(RowFrom("UserName:").find("[x] Anonymous"), std::string::npos) << m_tmux.Screen();
    // The focus is on the tree: Add, Delete, the site name, then the address.
    for (int i = 0; i < 4; ++i)
        m_tmux.Press("Tab");
    m_tmux.Type("e.example");
    m_tmux.Press("M-p"); // Apply

    // Away and back with the mouse: no question, as nothing is left unapplied, and the fields
    // come from the store now, not from a new station's defaults.
    CAttachedClient client(m_tmux);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; }));
    const auto [xGamma, yGamma] = Locate(m_tmux.Screen(), "gamma");
    client.Click(xGamma, yGamma);
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[gamma ") != std::string::npos; }))
        << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("are not applied"), std::string::npos) << m_tmux.Screen();
    const auto [xNew, yNew] = Locate(m_tmux.Screen(), "epsilon");
    client.Click(xNew, yNew);
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("IP Address:").find("[e.example") != std::string::npos; }))
        << m_tmux.Screen();

    // Add with the mouse, then a name that is taken in other letter case.
    auto [xAdd, yAdd] = Locate(m_tmux.Screen(), "[ Add ]");
    ASSERT_GE(xAdd, 0) << m_tmux.Screen();
    client.Click(xAdd + 2, yAdd);
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Name:")) << m_tmux.Screen();
    m_tmux.Type("EPSILON");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("already exists")) << m_tmux.Screen();
    m_tmux.Press("Enter");
    ASSERT_TRUE(
        WaitUntil([&] { return m_tmux.Screen().find("already exists") == std::string::npos; }))
        << m_tmux.Screen();
    m_tmux.Press("BSpace");
    m_tmux.Type("2");
    m_tmux.Press("Enter");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[EPSILO2 ") != std::string::npos; }))
        << m_tmux.Screen();
    // The manager is drawn whole again once the small dialog has gone.
    EXPECT_EQ(m_tmux.Screen().find("FTP Station Name:"), std::string::npos) << m_tmux.Screen();
    EXPECT_NE(m_tmux.Screen().find("[ Delete ]"), std::string::npos) << m_tmux.Screen();

    // EPSILO2 is not applied: Escape asks, and No leaves it out of the file.
    m_tmux.Press("Escape");
    ASSERT_TRUE(m_tmux.WaitForScreen("are not applied")) << m_tmux.Screen();
    m_tmux.Press("n");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=0")) << m_tmux.Screen();
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
    EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\nepsilon\n");
}

// The text of the row of a screen that holds strLabel, from the label on.
std::string RowOf(const CTmuxSession& tmux, const std::string& strLabel)
{
    for (const std::string& line : tmux.Lines())
        if (size_t n = line.find(strLabel); n != std::string::npos)
            return line.substr(n);
    return "";
}

// One manager in a terminal of its own, driven with keys and the mouse.
class CManagerTerminal
{
public:
    explicit CManagerTerminal(const std::string& strRoot, const std::string& strBefore = "")
    {
        if (!m_tmux.Start(strRoot, 80, 28))
            return;
        m_tmux.Type(strBefore + HostPath() + " manage; echo manage-exit=$?");
        m_tmux.Press("Enter");
        m_bOpen = m_tmux.WaitForScreen("FTP Station Manager");
        m_pClient = std::make_unique<CAttachedClient>(m_tmux);
        m_bOpen = m_bOpen && m_pClient->Started() &&
                  WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; });
    }

    bool IsOpen() const { return m_bOpen; }
    CTmuxSession& Tmux() { return m_tmux; }

    // Clicks strText where the screen shows it, moved right by nRight cells.
    bool Click(const std::string& strText, int nRight = 0)
    {
        const auto [x, y] = Locate(m_tmux.Screen(), strText);
        if (x < 0)
            return false;
        m_pClient->Click(x + nRight, y);
        return true;
    }
    bool Select(const std::string& strStation)
    {
        return Click(strStation) &&
               WaitUntil(
                   [&] {
                       return RowOf(m_tmux, "Site Name:").find("[" + strStation + " ") !=
                              std::string::npos;
                   });
    }
    // Types into the field after strLabel and applies.
    bool TypeAndApply(const std::string& strLabel, const std::string& strText)
    {
        if (!Click(strLabel, 16))
            return false;
        m_tmux.Press("End");
        m_tmux.Type(strText);
        m_tmux.Press("M-p");
        return WaitUntil([&] { return m_tmux.Screen().find("[ Apply ]") != std::string::npos; });
    }

private:
    CTmuxSession m_tmux;
    std::unique_ptr<CAttachedClient> m_pClient;
    bool m_bOpen = false;
};

// Two managers open on one file: one changes gamma's password, the other its memo; whichever
// closes second keeps the first one's change.
TEST_F(ManageInTmux, TwoManagersKeepEachOthersFields)
{
    for (const bool bPasswordFirst : {true, false})
    {
        SCOPED_TRACE(bPasswordFirst ? "the password's manager closes first"
                                    : "the memo's manager closes first");
        ASSERT_TRUE(WriteFileBytes(m_home.StationFile(), m_strBefore));
        CManagerTerminal password(m_home.Root());
        CManagerTerminal memo(m_home.Root());
        ASSERT_TRUE(password.IsOpen()) << password.Tmux().Screen();
        ASSERT_TRUE(memo.IsOpen()) << memo.Tmux().Screen();
        ASSERT_TRUE(password.Select("gamma")) << password.Tmux().Screen();
        ASSERT_TRUE(password.TypeAndApply("Password:", "s3cret")) << password.Tmux().Screen();
        ASSERT_TRUE(memo.Select("gamma")) << memo.Tmux().Screen();
        ASSERT_TRUE(memo.TypeAndApply("Memo:", "the memo")) << memo.Tmux().Screen();
        for (CManagerTerminal* pManager :
             bPasswordFirst ? std::vector{&password, &memo} : std::vector{&memo, &password})
        {
            pManager->Tmux().Press("Escape");
            ASSERT_TRUE(pManager->Tmux().WaitForScreen("manage-exit=0"))
                << pManager->Tmux().Screen();
        }
        EXPECT_EQ(RunHost({"show", "gamma", "--password"}).strOut,
                  "address: g.example\nport: 21\nuser: ann\npassword: s3cret\nanonymous: "
                  "no\nmemo: the memo\n");
        EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\n");
    }
}

// The manager adds Foo while the command line adds foo: Close says so and stays open, and
// after a rename it saves; a manager told to end meanwhile saves its station as "Bar (2)" and
// the host says so.
TEST_F(ManageInTmux, AnAddMeetingTheCommandLinesAddInOtherLetterCase)
{
    CManagerTerminal manager(m_home.Root());
    ASSERT_TRUE(manager.IsOpen()) << manager.Tmux().Screen();
    CTmuxSession& tmux = manager.Tmux();
    const auto addHere = [&](const std::string& strName)
    {
        tmux.Press("M-a");
        ASSERT_TRUE(tmux.WaitForScreen("FTP Station Name:")) << tmux.Screen();
        tmux.Type(strName);
        tmux.Press("Enter");
        ASSERT_TRUE(WaitUntil(
            [&]
            { return RowOf(tmux, "Site Name:").find("[" + strName + " ") != std::string::npos; }))
            << tmux.Screen();
        ASSERT_TRUE(manager.TypeAndApply("IP Address:", "mine.example")) << tmux.Screen();
    };
    addHere("Foo");
    ASSERT_EQ(RunHost({"add", "foo", "--ip", "cli.example"}).nExit, 0);
    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForScreen("differ only in letter case")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Foo and foo"), std::string::npos) << tmux.Screen();
    tmux.Press("Enter");
    ASSERT_TRUE(WaitUntil([&] { return tmux.Screen().find("letter case") == std::string::npos; }))
        << tmux.Screen();
    EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\nfoo\n") << "nothing written";

    // Renamed, it is saved beside foo.
    ASSERT_TRUE(manager.TypeAndApply("Site Name:", "Two")) << tmux.Screen();
    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForScreen("manage-exit=0")) << tmux.Screen();
    EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\nfoo\nFooTwo\n");

    // Told to end, with nobody to ask.
    CManagerTerminal ending(m_home.Root());
    ASSERT_TRUE(ending.IsOpen()) << ending.Tmux().Screen();
    CTmuxSession& tmux2 = ending.Tmux();
    tmux2.Press("M-a");
    ASSERT_TRUE(tmux2.WaitForScreen("FTP Station Name:")) << tmux2.Screen();
    tmux2.Type("Bar");
    tmux2.Press("Enter");
    ASSERT_TRUE(
        WaitUntil([&] { return RowOf(tmux2, "Site Name:").find("[Bar ") != std::string::npos; }))
        << tmux2.Screen();
    ASSERT_TRUE(ending.TypeAndApply("IP Address:", "mine.example")) << tmux2.Screen();
    ASSERT_EQ(RunHost({"add", "bar", "--ip", "cli.example"}).nExit, 0);
    const pid_t pid = tmux2.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux2.WaitForScreen("manage-exit=143")) << tmux2.Screen();
    EXPECT_NE(tmux2.Screen().find("the station 'Bar' was saved as 'Bar (2)'"), std::string::npos)
        << tmux2.Screen();
    EXPECT_EQ(RunHost({"list"}).strOut, "alpha\nbeta\ngamma\nfoo\nFooTwo\nbar\nBar (2)\n");
}

// Under a file-size limit Close's save fails as on a full disk: the manager asks, No keeps it
// open, and the command line's add says why and exits 1; nothing is lost.
TEST_F(ManageInTmux, CloseUnderAFileSizeLimit)
{
    // Larger than the limit of one block.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(RunHost({"add", "s" + std::to_string(i), "--ip", "x.example", "--memo",
                           std::string(120, 'm')})
                      .nExit,
                  0);
    const std::string strFull = ReadFileBytes(m_home.StationFile());
    ASSERT_GT(strFull.size(), 1024u);
    CManagerTerminal manager(m_home.Root(), "ulimit -f 1; ");
    ASSERT_TRUE(manager.IsOpen()) << manager.Tmux().Screen();
    CTmuxSession& tmux = manager.Tmux();
    ASSERT_TRUE(manager.Select("beta")) << tmux.Screen();
    ASSERT_TRUE(manager.TypeAndApply("IP Address:", ".net")) << tmux.Screen();
    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForScreen("the disk is full")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Close without saving?"), std::string::npos) << tmux.Screen();
    tmux.Press("n");
    ASSERT_TRUE(WaitUntil([&] { return tmux.Screen().find("disk is full") == std::string::npos; }))
        << tmux.Screen();
    EXPECT_NE(RowOf(tmux, "IP Address:").find("b.example.net"), std::string::npos)
        << "still open with the edit applied: " << tmux.Screen();
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strFull);
    EXPECT_FALSE(std::filesystem::exists(m_home.StationFile() + ".new"));

    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForScreen("Close without saving?")) << tmux.Screen();
    tmux.Press("y");
    ASSERT_TRUE(tmux.WaitForScreen("manage-exit=0")) << tmux.Screen();
    // The command line under the same limit: HostImport.AFileSizeLimitIsAFailedWriteNotTheEnd.
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strFull);
}

// In the tree: letters typed at once select the station that starts with all of them; names
// wider than the tree get a scroll bar below it, and a click beside its thumb shows their ends.
TEST_F(ManageInTmux, TypeAheadAndNamesWiderThanTheTree)
{
    for (const char* pszName : {"mango", "mirror-main", "Work/Clients & Co/north",
                                "Work/Clients & Co/south", "Work/Clients & Co/east-side"})
        ASSERT_EQ(RunHost({"add", pszName, "--ip", "m.example"}).nExit, 0) << pszName;
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 80, 28)) << m_tmux.Screen();
    m_tmux.Type(HostPath() + " manage; echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();

    m_tmux.Type("mir");
    ASSERT_TRUE(
        WaitUntil([&] { return RowFrom("Site Name:").find("[mirror-main ") != std::string::npos; }))
        << m_tmux.Screen();
    // No station starts with "mirw": the "w" starts a new prefix.
    m_tmux.Type("w");
    ASSERT_TRUE(WaitUntil(
        [&]
        { return RowFrom("Site Name:").find("[Work/Clients & Co/north ") != std::string::npos; }))
        << m_tmux.Screen();

    // The three look the same, cut at the tree's edge, until the bar scrolls them.
    EXPECT_EQ(m_tmux.Screen().find("Co/south"), std::string::npos) << m_tmux.Screen();
    CAttachedClient client(m_tmux);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; }));
    // The track just after the thumb, which starts at the left.
    const auto [xThumbEnd, yBar] = Locate(m_tmux.Screen(), "\u2588\u2591");
    ASSERT_GE(xThumbEnd, 0) << m_tmux.Screen();
    client.Click(xThumbEnd + 1, yBar);
    ASSERT_TRUE(m_tmux.WaitForScreen("Co/south")) << m_tmux.Screen();
    EXPECT_NE(m_tmux.Screen().find("Co/east-side"), std::string::npos) << m_tmux.Screen();
    // North in the tree as well as in its field.
    const std::string strScreen = m_tmux.Screen();
    const size_t nNorth = strScreen.find("Co/north");
    EXPECT_NE(strScreen.find("Co/north", nNorth + 1), std::string::npos) << strScreen;

    m_tmux.Press("Escape");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=0")) << m_tmux.Screen();
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
}

// The wheel over the tree scrolls it, the selection staying where it was.
TEST_F(ManageInTmux, WheelScrollsTheTree)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(RunHost({"add", "station-" + std::to_string(100 + i), "--ip", "s.example"}).nExit,
                  0);
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 80, 28)) << m_tmux.Screen();
    m_tmux.Type(HostPath() + " manage; echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();
    const auto [x, y] = Locate(m_tmux.Screen(), "alpha");
    ASSERT_GE(x, 0) << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("station-129"), std::string::npos) << m_tmux.Screen();

    CAttachedClient client(m_tmux);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitUntil([&] { return m_tmux.Format("#{session_attached}") == "1"; }));
    // Three rows a notch, and no further than the last row.
    for (int i = 0; i < 10; ++i)
        client.Wheel(x, y, true);
    ASSERT_TRUE(m_tmux.WaitForScreen("station-129")) << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("\u2500alpha"), std::string::npos) << m_tmux.Screen();
    EXPECT_NE(RowFrom("Site Name:").find("[alpha "), std::string::npos) << m_tmux.Screen();
    client.Wheel(x, y, false);
    ASSERT_TRUE(WaitUntil([&] { return m_tmux.Screen().find("station-129") == std::string::npos; }))
        << m_tmux.Screen();

    m_tmux.Press("Escape");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=0")) << m_tmux.Screen();
}

// Ctrl+Z stops the manager as a job of the shell and gives the terminal back; fg draws the
// dialog again with nothing lost.
TEST_F(ManageInTmux, SuspendAndContinue)
{
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 80, 28)) << m_tmux.Screen();
    // Alone on its command line: a list would go on to its next command once the job stops.
    m_tmux.Type(HostPath() + " manage");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();
    for (int i = 0; i < 4; ++i)
        m_tmux.Press("Tab");
    m_tmux.Press("End");
    m_tmux.Type(".org");
    ASSERT_TRUE(WaitUntil(
        [&] { return RowFrom("IP Address:").find("a.example.org") != std::string::npos; }))
        << m_tmux.Screen();

    m_tmux.Press("C-z");
    // The shell has its terminal: the dialog is gone and what is typed runs as a command.
    ASSERT_TRUE(
        WaitUntil([&] { return m_tmux.Screen().find("FTP Station Manager") == std::string::npos; }))
        << m_tmux.Screen();
    m_tmux.Type("echo shell-is-back");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("\nshell-is-back")) << m_tmux.Screen();
    EXPECT_EQ(m_tmux.Screen().find("[a.example.org"), std::string::npos) << m_tmux.Screen();

    m_tmux.Type("fg");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("FTP Station Manager")) << m_tmux.Screen();
    EXPECT_NE(RowFrom("IP Address:").find("[a.example.org"), std::string::npos) << m_tmux.Screen();
    EXPECT_NE(m_tmux.Screen().find("[ Delete ]"), std::string::npos) << m_tmux.Screen();
    // The shell's words went to the shell, not into the field.
    EXPECT_EQ(m_tmux.Screen().find("shell-is-back"), std::string::npos) << m_tmux.Screen();

    // Typing goes on where it was; Apply keeps it.
    m_tmux.Type("x");
    m_tmux.Press("M-p");
    m_tmux.Press("Escape");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return m_tmux.Screen().find("corvane$ ") != std::string::npos &&
                   m_tmux.Screen().find("FTP Station") == std::string::npos;
        }))
        << m_tmux.Screen();
    m_tmux.Type("echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=0")) << m_tmux.Screen();
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
    EXPECT_NE(ReadFileBytes(m_home.StationFile()).find("a.example.orgx"), std::string::npos);
}

// A terminal that cannot move the cursor is refused before anything is drawn.
TEST_F(ManageInTmux, DumbTerminalIsRefused)
{
    // Wide enough for the message on one line.
    ASSERT_TRUE(m_tmux.Start(m_home.Root(), 132, 28)) << m_tmux.Screen();
    m_tmux.Type("TERM=dumb " + HostPath() + " manage; echo manage-exit=$?");
    m_tmux.Press("Enter");
    ASSERT_TRUE(m_tmux.WaitForScreen("manage-exit=1")) << m_tmux.Screen();
    EXPECT_NE(m_tmux.Screen().find("corvane-host: cannot use the terminal: TERM=dumb names a "
                                   "terminal that cannot move the cursor"),
              std::string::npos)
        << m_tmux.Screen();
    m_tmux.ExpectTerminalGivenBack(m_home.Root());
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), m_strBefore);
}

} // namespace
