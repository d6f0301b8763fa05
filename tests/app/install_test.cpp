// The installed tree: `cmake --install` into a temporary prefix, run from there.
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include "CorvaneVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct CShellResult
{
    int nExit = -1;
    std::string strOut;
};

// Runs a command through /bin/sh in the test's environment; standard error goes with the
// output when bErrors.
CShellResult Shell(const std::string& strCommand, bool bErrors = false)
{
    CShellResult result;
    FILE* pPipe = popen((strCommand + (bErrors ? " 2>&1" : "")).c_str(), "r");
    if (pPipe == nullptr)
        return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pPipe)) > 0;)
        result.strOut.append(buffer, n);
    const int nStatus = pclose(pPipe);
    result.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return result;
}

std::string Quoted(const std::string& str)
{
    std::string strOut = "'";
    for (const char c : str)
        strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strOut + "'";
}

// One installation for the whole suite: installing is the slow part.
class Installed : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pHome = new CTempHome;
        // A prefix named unlike any the build knows, moved after the install: nothing may
        // lead back to where it was built or first installed.
        const std::string strFirst = s_pHome->Root() + "/first";
        const CShellResult r = Shell(std::string(CORVANE_CMAKE) + " --install " +
                                         Quoted(BuildDir()) + " --prefix " + Quoted(strFirst),
                                     true);
        ASSERT_EQ(r.nExit, 0) << r.strOut;
        s_strPrefix = s_pHome->Root() + "/moved prefix";
        fs::rename(strFirst, s_strPrefix);
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
    }

    // The installed host run from the home's root, not from the prefix or the build tree.
    static CShellResult Host(const std::string& strArguments, bool bErrors = false)
    {
        return Shell("cd " + Quoted(s_pHome->Root()) + " && " +
                         Quoted(s_strPrefix + "/bin/corvane-host") + " " + strArguments +
                         " </dev/null",
                     bErrors);
    }

    static CTempHome* s_pHome;
    static std::string s_strPrefix;
};

CTempHome* Installed::s_pHome = nullptr;
std::string Installed::s_strPrefix;

TEST_F(Installed, KeepsTheLibrariesInADirectoryOfTheirOwn)
{
    std::vector<std::string> arrFiles;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s_strPrefix))
        if (!entry.is_directory())
            arrFiles.push_back(fs::relative(entry.path(), s_strPrefix).string());
    std::sort(arrFiles.begin(), arrFiles.end());
    const std::vector<std::string> arrExpected = {
        "bin/corvane-host",
        "lib/corvane/libCorvane.so",
        "lib/corvane/libZarvoCommon.so",
        "lib/corvane/libafx.so",
        "lib/corvane/libcorvane-ftp.so",
        "lib/corvane/libterm.so",
        "lib/corvane/libwin32.so",
        "share/bash-completion/completions/corvane-host",
        "share/man/man1/corvane-host.1",
        "share/zarvo/strings.ini",
        "share/zsh/site-functions/_corvane-host",
    };
    EXPECT_EQ(arrFiles, arrExpected);
}

TEST_F(Installed, RunsFromItsPrefixWithItsOwnLibraries)
{
    const CTempHome home;
    EXPECT_EQ(Host("--version").strOut, "corvane-host " CORVANE_VERSION "\n");
    ASSERT_EQ(Host("add 'My Site' --ip h", true).nExit, 0);
    // The loader says what it starts: every library of the project, the module included,
    // from the installed tree.
    const CShellResult r =
        Host("list 2>/dev/null; LD_DEBUG=libs " + Quoted(s_strPrefix + "/bin/corvane-host") +
                 " list 2>&1 >/dev/null",
             false);
    EXPECT_EQ(r.strOut.rfind("My Site\n", 0), 0u) << r.strOut;
    for (const char* pszLibrary :
         {"libwin32.so", "libafx.so", "libterm.so", "libZarvoCommon.so", "libCorvane.so"})
    {
        // Found through the program's RUNPATH, $ORIGIN/../lib/corvane.
        const std::string strInit =
            "calling init: " + s_strPrefix + "/bin/../lib/corvane/" + pszLibrary + "\n";
        EXPECT_NE(r.strOut.find(strInit), std::string::npos) << pszLibrary << "\n" << r.strOut;
    }
    EXPECT_EQ(r.strOut.find(BuildDir()), std::string::npos) << r.strOut;
    // libcurl and its TLS libraries come only with connecting.
    EXPECT_EQ(r.strOut.find("libcurl"), std::string::npos) << r.strOut;
}

TEST_F(Installed, ConnectsThroughItsOwnFtpLibrary)
{
    const CTempHome home;
    // Nothing listens on port 1 of the loopback: the library is loaded, and the login fails.
    ASSERT_EQ(Host("add Closed --ip 127.0.0.1 --port 1", true).nExit, 0);
    const CShellResult r = Host("connect Closed --timeout 5 2>&1 >/dev/null; echo \"exit $?\"; "
                                "LD_DEBUG=libs " +
                                    Quoted(s_strPrefix + "/bin/corvane-host") +
                                    " connect Closed --timeout 5 2>&1 >/dev/null",
                                false);
    EXPECT_NE(r.strOut.find("corvane-host: cannot connect to Closed: "), std::string::npos)
        << r.strOut;
    EXPECT_NE(r.strOut.find("exit 1\n"), std::string::npos) << r.strOut;
    EXPECT_NE(
        r.strOut.find("calling init: " + s_strPrefix + "/bin/../lib/corvane/libcorvane-ftp.so\n"),
        std::string::npos)
        << r.strOut;
}

TEST_F(Installed, TheManPageRenders)
{
    const std::string strErrors = s_pHome->Root() + "/man.err";
    const CShellResult r =
        Shell("MANWIDTH=80 MANPAGER=cat man --warnings -l " +
              Quoted(s_strPrefix + "/share/man/man1/corvane-host.1") + " 2>" + Quoted(strErrors));
    EXPECT_EQ(r.nExit, 0) << r.strOut;
    EXPECT_EQ(r.strOut.rfind("CORVANE-HOST(1)", 0), 0u) << r.strOut;
    // Nothing on standard error: groff's warnings would be there.
    EXPECT_EQ(ReadFileBytes(strErrors), "");
    for (const char* pszPart :
         {"SYNOPSIS", "COMMANDS", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES",
          "CORVANE_EXEC", "--password-stdin", "corvane-host import FORMAT FILE"})
        EXPECT_NE(r.strOut.find(pszPart), std::string::npos) << pszPart;
}

TEST_F(Installed, BashCompletesCommandsAndStationNames)
{
    const CTempHome home;
    ASSERT_EQ(Host("add 'My Site' --ip h", true).nExit, 0);
    ASSERT_EQ(Host("add Mirror --ip h", true).nExit, 0);
    ASSERT_EQ(Host("add Other --ip h", true).nExit, 0);
    struct Case
    {
        std::vector<std::string> arrWords; // after the program, the last one being completed
        std::string strReply;
    };
    const Case cases[] = {
        {{"co"}, "[connect]"},
        {{"show", "M"}, "[My\\ Site][Mirror]"},
        {{"--port", "21", "delete", "O"}, "[Other]"},
        {{"import", "netrc", "f", "--on-conflict", "re"}, "[rename][replace]"},
        {{"export", "w"}, ""},
        {{"add", "x", "--anon"}, "[--anonymous]"},
    };
    for (const Case& c : cases)
    {
        std::string strWords = Quoted(s_strPrefix + "/bin/corvane-host");
        for (const std::string& strWord : c.arrWords)
            strWords += " " + Quoted(strWord);
        const CShellResult r = Shell(
            "bash --norc --noprofile -c " +
                Quoted("source " +
                       Quoted(s_strPrefix + "/share/bash-completion/completions/corvane-host") +
                       " && COMP_WORDS=(" + strWords +
                       ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) " +
                       "&& _corvane_host; printf '[%s]' \"${COMPREPLY[@]}\""),
            true);
        EXPECT_EQ(r.nExit, 0) << r.strOut;
        EXPECT_EQ(r.strOut, c.strReply == "" ? "[]" : c.strReply) << c.arrWords.back();
    }
}

} // namespace
