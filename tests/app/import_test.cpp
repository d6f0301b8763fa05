// corvane-host import and export, run as a child process in a private home, with small files
// of each client written from the formats' public descriptions.
#include "support/ArchiveBytes.h"
#include "support/HostProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Site manager file as the client writes it: nested folders, the settings a site carries
// beside its login (passive mode, encoding, colour, remote directory, ...), a base64 and a plain
// password, an anonymous logon that still carries a user, an SFTP site, a site over implicit
// TLS, and a site of an older file, named by its own text, whose password is sealed with a
// master password.
constexpr const char kFileZilla[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<FileZilla3 version="3.66.1" platform="linux">
  <Servers>
    <Server>
      <Host>ftp.example.com</Host>
      <Port>2121</Port>
      <Protocol>0</Protocol>
      <Type>0</Type>
      <User>alice</User>
      <Pass encoding="base64">ZnotU2VjcmV0LTE=</Pass>
      <Logontype>1</Logontype>
      <PasvMode>MODE_DEFAULT</PasvMode>
      <EncodingType>Auto</EncodingType>
      <BypassProxy>0</BypassProxy>
      <Name>Home</Name>
      <Comments>two
lines</Comments>
      <Colour>0</Colour>
      <LocalDir />
      <RemoteDir>1 0 3 pub</RemoteDir>
      <SyncBrowsing>0</SyncBrowsing>
      <DirectoryComparison>0</DirectoryComparison>
    </Server>
    <Folder expanded="1">Work
      <Folder expanded="0">Clients
        <Server>
          <Host>files.example.org</Host>
          <Protocol>4</Protocol>
          <User>carol</User>
          <Pass>plain &amp; simple</Pass>
          <Logontype>1</Logontype>
          <Name>Caf&#xE9;</Name>
        </Server>
      </Folder>
      <Server>
        <Host>mirror.example.net</Host>
        <Port>21</Port>
        <Protocol>0</Protocol>
        <User>ignored</User>
        <Pass>ignored-too</Pass>
        <Logontype>0</Logontype>
        <Name>Mirror</Name>
      </Server>
      <Server>
        <Host>shell.example.net</Host>
        <Port>22</Port>
        <Protocol>1</Protocol>
        <Name>Shell</Name>
      </Server>
    </Folder>
    <Server>
      <Host>secure.example.net</Host>
      <Port>990</Port>
      <Protocol>3</Protocol>
      <Name>Secure</Name>
    </Server>
    <Server>
      <Host>old.example.net</Host>
      <User>dan</User>
      <Pass encoding="crypt" pubkey="QUFBQQ==">QkJCQg==</Pass>
      <Logontype>1</Logontype>
      Old Style
    </Server>
  </Servers>
</FileZilla3>
)";

// ftp(1)'s tokens: a quoted password with a blank and an escaped quote, a default entry and a
// macro that must be passed over, an account, commas as separators, words it does not know.
constexpr const char kNetrc[] = R"(machine ftp.example.com login alice password "nr Secret \"2\""
default login anonymous password guest@
machine files.example.org
	login bob
	password plain
	account acct1
macdef init
cd /pub
binary

machine mirror.example.net,login,anonymous
# the end, passwrd typo
)";

// Bookmarks: percent-encoded user, password and name, a port, no user (anonymous), an IPv6
// address, an SFTP site, a comment.
constexpr const char kLftp[] = "# lftp bookmarks\n"
                               "home\tftp://alice:lf%20Secret%403@ftp.example.com:2121/pub\n"
                               "Caf%C3%A9%20Bar\tftp://b%3Ab@files.example.org/\n"
                               "mirror   ftp://mirror.example.net\n"
                               "v6\tftp://carol:x@[2001:db8::1]:21/\n"
                               "shell\tsftp://dave@shell.example.net/\n";

// Sessions: the default settings, a folder with a percent-encoded name and an obfuscated
// password ("Win$cp Secret" for bob at ftp.example.org), an SFTP session (no FSProtocol is
// SFTP), an FTP session over implicit TLS, and one whose password was kept for another host.
constexpr const char kWinScp[] = "[Configuration\\Interface]\r\n"
                                 "Updates=0\r\n"
                                 "\r\n"
                                 "[Sessions\\Default%20Settings]\r\n"
                                 "HostName=\r\n"
                                 "\r\n"
                                 "[Sessions\\Work/Box%20One]\r\n"
                                 "HostName=ftp.example.org\r\n"
                                 "PortNumber=2121\r\n"
                                 "UserName=bob\r\n"
                                 "Password=A35C435F2425263E333E3A282C7239243D312C303972332E3B0B"
                                 "3532783F2C7C0F393F2E39281D1D1D1D1D1D1D1D1D1D1D1D\r\n"
                                 "FSProtocol=5\r\n"
                                 "\r\n"
                                 "[Sessions\\Shell]\r\n"
                                 "HostName=shell.example.net\r\n"
                                 "UserName=dave\r\n"
                                 "\r\n"
                                 "[Sessions\\Secure]\r\n"
                                 "HostName=secure.example.net\r\n"
                                 "FSProtocol=5\r\n"
                                 "Ftps=1\r\n"
                                 "\r\n"
                                 "[Sessions\\Moved]\r\n"
                                 "HostName=new.example.org\r\n"
                                 "UserName=bob\r\n"
                                 "Password=A35C435F2425263E333E3A282C7239243D312C303972332E3B0B"
                                 "3532783F2C7C0F393F2E39281D1D1D1D1D1D1D1D1D1D1D1D\r\n"
                                 "FSProtocol=5\r\n";

struct Station
{
    std::string strName;
    // What show --password prints for it.
    std::string strShown;
};

std::string Shown(const std::string& strIP, int nPort, const std::string& strUser,
                  const std::string& strPassword, const std::string& strMemo = "",
                  bool bAnonymous = false)
{
    return "address: " + strIP + "\nport: " + std::to_string(nPort) + "\nuser: " + strUser +
           "\npassword: " + strPassword + "\nanonymous: " + (bAnonymous ? "yes" : "no") +
           "\nmemo: " + strMemo + "\n";
}

// An anonymous station as show prints it.
std::string ShownAnonymous(const std::string& strIP, int nPort = 21)
{
    return Shown(strIP, nPort, "anonymous", "", "", true);
}

class HostImport : public ::testing::Test
{
protected:
    std::string WriteInput(const std::string& strText, const std::string& strName = "input")
    {
        const std::string strPath = m_home.Root() + "/" + strName;
        EXPECT_TRUE(WriteFileBytes(strPath, strText));
        return strPath;
    }
    void Add(const std::string& strName, const std::string& strIP, const std::string& strUser,
             const std::string& strPassword, int nPort = 21)
    {
        const RunResult r = RunHost({"add", "--password-stdin", "--ip", strIP, "--user", strUser,
                                     "--port", std::to_string(nPort), "--", strName},
                                    strPassword + "\n");
        ASSERT_EQ(r.nExit, 0) << r.strErr;
    }
    std::vector<std::string> List()
    {
        const RunResult r = RunHost({"list"});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        std::vector<std::string> arrNames;
        for (size_t nStart = 0, nEnd; (nEnd = r.strOut.find('\n', nStart)) != std::string::npos;
             nStart = nEnd + 1)
            arrNames.push_back(r.strOut.substr(nStart, nEnd - nStart));
        return arrNames;
    }
    std::string Show(const std::string& strName)
    {
        return RunHost({"show", "--password", "--", strName}).strOut;
    }
    // Every station in order, with what show prints for it.
    std::vector<Station> Stations()
    {
        std::vector<Station> arrStations;
        for (const std::string& strName : List())
            arrStations.push_back({strName, Show(strName)});
        return arrStations;
    }

    CTempHome m_home;
};

void ExpectStations(const std::vector<Station>& arrActual, const std::vector<Station>& arrExpected,
                    const std::string& strWhat)
{
    ASSERT_EQ(arrActual.size(), arrExpected.size()) << strWhat;
    for (size_t i = 0; i < arrActual.size(); ++i)
    {
        EXPECT_EQ(arrActual[i].strName, arrExpected[i].strName) << strWhat;
        EXPECT_EQ(arrActual[i].strShown, arrExpected[i].strShown)
            << strWhat << ": " << arrActual[i].strName;
    }
}

TEST_F(HostImport, ReadsOneFileOfEachFormat)
{
    struct Case
    {
        const char* pszFormat;
        std::string strText;
        std::vector<Station> arrStations;
        std::string strSummary;
    };
    const Case cases[] = {
        {"filezilla",
         kFileZilla,
         {{"Home", Shown("ftp.example.com", 2121, "alice", "fz-Secret-1", "two\\nlines")},
          {"Work/Clients/Caf\xC3\xA9", Shown("files.example.org", 21, "carol", "plain & simple")},
          {"Work/Mirror", ShownAnonymous("mirror.example.net")},
          {"Old Style", Shown("old.example.net", 21, "dan", "")}},
         "added 'Home'\n"
         "added 'Work/Clients/Caf\xC3\xA9'\n"
         "note: 'Work/Clients/Caf\xC3\xA9' (line 26, <Server>): the site requires TLS; the "
         "station does not keep that requirement\n"
         "added 'Work/Mirror'\n"
         "skipped 'Work/Shell' (line 44, <Server>): an SFTP site\n"
         "skipped 'Secure' (line 51, <Server>): an FTP site over implicit TLS, which a station "
         "cannot say\n"
         "added 'Old Style'\n"
         "note: line 57, <Server>: the password is sealed with a master password and is not "
         "brought over\n"
         "4 added, 0 renamed, 0 replaced, 2 skipped\n"},
        {"netrc",
         kNetrc,
         {{"ftp.example.com", Shown("ftp.example.com", 21, "alice", "nr Secret \"2\"")},
          {"files.example.org", Shown("files.example.org", 21, "bob", "plain")},
          {"mirror.example.net", ShownAnonymous("mirror.example.net")}},
         "added 'ftp.example.com'\n"
         "added 'files.example.org'\n"
         "added 'mirror.example.net'\n"
         "note: line 2: the default entry names no machine and is passed over\n"
         "note: line 6: the account of a machine is not kept\n"
         "note: line 7: the macro 'init' is passed over, never run\n"
         "3 added, 0 renamed, 0 replaced, 0 skipped\n"},
        {"lftp",
         kLftp,
         {{"home", Shown("ftp.example.com", 2121, "alice", "lf Secret@3")},
          {"Caf\xC3\xA9 Bar", Shown("files.example.org", 21, "b:b", "")},
          {"mirror", ShownAnonymous("mirror.example.net")},
          {"v6", Shown("2001:db8::1", 21, "carol", "x")}},
         "added 'home'\n"
         "added 'Caf\xC3\xA9 Bar'\n"
         "added 'mirror'\n"
         "added 'v6'\n"
         "skipped 'shell' (line 6): a site of another protocol (sftp)\n"
         "4 added, 0 renamed, 0 replaced, 1 skipped\n"},
        {"winscp",
         kWinScp,
         {{"Work/Box One", Shown("ftp.example.org", 2121, "bob", "Win$cp Secret")},
          {"Moved", Shown("new.example.org", 21, "bob", "")}},
         "added 'Work/Box One'\n"
         "skipped 'Shell' ([Sessions\\\\Shell]): an SFTP site\n"
         "skipped 'Secure' ([Sessions\\\\Secure]): an FTP site over implicit TLS, which a "
         "station cannot say\n"
         "added 'Moved'\n"
         "note: [Sessions\\\\Default%20Settings]: the default settings are passed over\n"
         "note: [Sessions\\\\Moved]: the password was kept for another user or host and is not "
         "brought over\n"
         "2 added, 0 renamed, 0 replaced, 2 skipped\n"},
    };
    for (const Case& c : cases)
    {
        CTempHome home;
        const std::string strPath = home.Root() + "/sites";
        ASSERT_TRUE(WriteFileBytes(strPath, c.strText));

        const RunResult dry = RunHost({"import", "--dry-run", c.pszFormat, strPath});
        EXPECT_EQ(dry.nExit, 0) << c.pszFormat << ": " << dry.strErr;
        EXPECT_EQ(dry.strOut, c.strSummary.substr(0, c.strSummary.size() - 1) +
                                  " (dry run: nothing was written)\n")
            << c.pszFormat;
        EXPECT_FALSE(fs::exists(home.StationFile())) << c.pszFormat;

        const RunResult r = RunHost({"import", c.pszFormat, strPath});
        EXPECT_EQ(r.nExit, 0) << c.pszFormat << ": " << r.strErr;
        EXPECT_EQ(r.strOut, c.strSummary) << c.pszFormat;
        EXPECT_EQ(r.strErr, "") << c.pszFormat;
        ExpectStations(Stations(), c.arrStations, c.pszFormat);
        // Sealed like every other password.
        const std::string strFile = ReadFileBytes(home.StationFile());
        for (const Station& station : c.arrStations)
        {
            const std::string strPassword =
                station.strShown.substr(station.strShown.rfind("password: ") + 10);
            if (strPassword.size() > 2)
            {
                EXPECT_EQ(strFile.find(strPassword.substr(0, strPassword.size() - 1)),
                          std::string::npos)
                    << c.pszFormat;
            }
        }
    }
}

// XML that is not well formed, or no site file at all, is refused whole; every other fault is
// one skipped entry with its place and reason, and the rest comes in. No password is shown.
TEST_F(HostImport, BadEntriesAreSkippedWithWhereAndWhyAndBadXmlRefusedWhole)
{
    Add("Keep", "keep.example", "k", "");
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    const std::string strGood = "machine good.example login g\n";

    struct Case
    {
        const char* pszFormat;
        std::string strText;
        std::string strMessage;
    };
    const Case whole[] = {
        {"filezilla", "<FileZilla3><Servers><Server><Host>h</Host>\n", ": line 1: malformed XML: "},
        {"filezilla", "<FileZilla3>\n<Servers>\n<Server><Name>a</Name><Host>h</Host></Servers>",
         ": line 3: malformed XML: "},
        {"filezilla", "<Sites><Servers/></Sites>", ": line 1, <Sites>: not a FileZilla site"},
    };
    for (const Case& c : whole)
    {
        const std::string strPath = WriteInput(c.strText);
        const RunResult r = RunHost({"import", c.pszFormat, strPath});
        EXPECT_EQ(r.nExit, 1) << c.strText;
        EXPECT_EQ(r.strOut, "") << c.strText;
        EXPECT_EQ(r.strErr.rfind("corvane-host: " + strPath + c.strMessage, 0), 0u)
            << c.strText << "\n"
            << r.strErr;
        EXPECT_NE(r.strErr.find("nothing was imported"), std::string::npos) << r.strErr;
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);

    const std::string strServer = "<Server><Name>good.example</Name><Host>good.example</Host>"
                                  "</Server>\n";
    const Case skipped[] = {
        {"filezilla",
         "<FileZilla3><Servers>\n" + strServer +
             "<Server><Name>a</Name><Host>h</Host>\n<Port>70000</Port></Server></Servers>"
             "</FileZilla3>",
         "skipped 'a' (line 4, <Port>): the port is not a number from 1 to 65535"},
        {"filezilla",
         "<FileZilla3><Servers>" + strServer +
             "<Server><Name>a</Name><Host>h</Host><Pass encoding=\"base64\">SECRET*</Pass>"
             "</Server></Servers></FileZilla3>",
         "skipped 'a' (line 2, <Pass>): the password is not valid base64"},
        {"netrc", strGood + "machine h login",
         "skipped 'h' (line 2): 'login' has no value: the file is cut short"},
        {"netrc", strGood + "machine h\npassword \"SECRET and more",
         "skipped 'h' (line 3): a quoted token is not closed: the file is cut short"},
        {"netrc", "login SECRET\n" + strGood, "skipped (line 1): 'login' comes before any machine"},
        {"lftp", "good.example\tftp://good.example/\nx\tftp:///pub\n",
         "skipped 'x' (line 2): the URL has no host"},
        {"lftp", "x\tftp://u:SECRET@h:99999/\ngood.example\tgood.example\n",
         "skipped 'x' (line 1): the port is not a number from 1 to 65535"},
        {"lftp", "x\ngood.example\tgood.example\n",
         "skipped 'x' (line 1): the bookmark has no URL"},
        {"winscp",
         "[Sessions\\a]\nHostName=h\nFSProtocol=5\nPassword=SECRET\n"
         "[Sessions\\good.example]\nHostName=good.example\nFSProtocol=5\n",
         "skipped 'a' ([Sessions\\\\a]): Password is not in the obfuscated form"},
        {"winscp",
         "[Sessions\\a]\nHostName=h\nno separator\n"
         "[Sessions\\good.example]\nHostName=good.example\nFSProtocol=5\n",
         "skipped 'a' ([Sessions\\\\a]): line 3 is no KEY=VALUE"},
    };
    for (const Case& c : skipped)
    {
        const std::string strPath = WriteInput(c.strText);
        const RunResult r = RunHost({"import", c.pszFormat, strPath, "--dry-run"});
        EXPECT_EQ(r.nExit, 0) << c.strText << "\n" << r.strErr;
        EXPECT_NE(r.strOut.find(c.strMessage + "\n"), std::string::npos) << c.strText << "\n"
                                                                         << r.strOut;
        EXPECT_NE(r.strOut.find("added 'good.example'\n"), std::string::npos) << r.strOut;
        EXPECT_EQ(r.strOut.find("SECRET"), std::string::npos) << r.strOut;
        EXPECT_EQ(r.strErr.find("SECRET"), std::string::npos) << r.strErr;
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
}

// A text the station file cannot hold skips its site; the others come in.
TEST_F(HostImport, ASiteTheSystemCodePageCannotHoldIsSkipped)
{
    const std::string strPath =
        WriteInput("machine caf\xC3\xA9.example\nmachine caf\xE9\nmachine plain.example\n");
    setenv("WIN32_ACP", "932", 1);
    const RunResult r = RunHost({"import", "netrc", strPath});
    unsetenv("WIN32_ACP");
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "skipped 'caf\xC3\xA9.example' (line 1): the name cannot be represented "
                        "in the system code page\n"
                        "skipped 'caf\xE9' (line 2): the name is not valid UTF-8\n"
                        "added 'plain.example'\n"
                        "1 added, 0 renamed, 0 replaced, 2 skipped\n");
}

TEST_F(HostImport, FilesThatCannotBeReadAreRefused)
{
    const std::string strFifo = m_home.Root() + "/fifo";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    struct Case
    {
        std::string strPath;
        std::string strReason;
    };
    const Case cases[] = {
        {m_home.Root() + "/missing", "No such file or directory"},
        {m_home.Root(), "not a regular file"},
        // Refused without waiting for a writer.
        {strFifo, "not a regular file"},
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunHost({"import", "netrc", c.strPath});
        EXPECT_EQ(r.nExit, 1) << c.strPath;
        EXPECT_EQ(r.strErr, "corvane-host: cannot read " + c.strPath + ": " + c.strReason + "\n");
    }
    EXPECT_FALSE(fs::exists(m_home.StationFile()));
}

TEST_F(HostImport, SitesTheHostWouldRefuseAreSkippedWithTheReason)
{
    const std::string strLong(257, 'h');
    const std::string strPath = WriteInput("ok\tftp://ok.example/\n"
                                           "bell%07\tftp://h.example/\n"
                                           "tab\tftp://u%09v@h.example/\n"
                                           "long\tftp://" +
                                           strLong +
                                           "/\n"
                                           "nul\tftp://u:a%00b@h.example/\n");
    const RunResult r = RunHost({"import", "lftp", strPath});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "added 'ok'\n"
                        "skipped 'bell\\x07' (line 2): the name must not hold control characters "
                        "(such as a line break or escape)\n"
                        "skipped 'tab' (line 3): the user name must not hold control characters "
                        "(such as a line break or escape)\n"
                        "skipped 'long' (line 4): the address is longer than 256 bytes\n"
                        "skipped 'nul' (line 5): the password must be at most 256 bytes and "
                        "hold no zero byte\n"
                        "1 added, 0 renamed, 0 replaced, 4 skipped\n");
    EXPECT_EQ(List(), std::vector<std::string>{"ok"});
}

TEST_F(HostImport, TakenNamesInAnyLetterCaseAreSkippedRenamedOrReplaced)
{
    const std::string strNetrc = "machine HOME.example login new password newpw\n"
                                 "machine fresh.example\n"
                                 "machine home.EXAMPLE login newer\n";
    struct Case
    {
        const char* pszConflict;
        std::string strSummary;
        std::vector<Station> arrStations;
    };
    const std::string strOld = Shown("old.example", 2121, "old", "oldpw");
    const std::string strTwo = Shown("two.example", 21, "t", "");
    const Case cases[] = {
        {"skip",
         "skipped 'HOME.example' (line 1): a station named 'home.example' exists\n"
         "added 'fresh.example'\n"
         "skipped 'home.EXAMPLE' (line 3): a station named 'home.example' exists\n"
         "1 added, 0 renamed, 0 replaced, 2 skipped\n",
         {{"home.example", strOld},
          {"Home.Example (2)", strTwo},
          {"fresh.example", Shown("fresh.example", 21, "", "")}}},
        {"rename",
         "renamed 'HOME.example' to 'HOME.example (3)'\n"
         "added 'fresh.example'\n"
         "renamed 'home.EXAMPLE' to 'home.EXAMPLE (4)'\n"
         "1 added, 2 renamed, 0 replaced, 0 skipped\n",
         {{"home.example", strOld},
          {"Home.Example (2)", strTwo},
          {"HOME.example (3)", Shown("HOME.example", 21, "new", "newpw")},
          {"fresh.example", Shown("fresh.example", 21, "", "")},
          {"home.EXAMPLE (4)", Shown("home.EXAMPLE", 21, "newer", "")}}},
        {"replace",
         "replaced 'home.example' with 'HOME.example'\n"
         "added 'fresh.example'\n"
         "replaced 'HOME.example' with 'home.EXAMPLE'\n"
         "1 added, 0 renamed, 2 replaced, 0 skipped\n",
         {{"Home.Example (2)", strTwo},
          {"fresh.example", Shown("fresh.example", 21, "", "")},
          {"home.EXAMPLE", Shown("home.EXAMPLE", 21, "newer", "")}}},
    };
    for (const Case& c : cases)
    {
        CTempHome home;
        Add("home.example", "old.example", "old", "oldpw", 2121);
        Add("Home.Example (2)", "two.example", "t", "");
        const std::string strPath = home.Root() + "/netrc";
        ASSERT_TRUE(WriteFileBytes(strPath, strNetrc));
        const std::string strBefore = ReadFileBytes(home.StationFile());

        const RunResult dry =
            RunHost({"import", "netrc", strPath, "--dry-run", "--on-conflict", c.pszConflict});
        EXPECT_EQ(dry.strOut, c.strSummary.substr(0, c.strSummary.size() - 1) +
                                  " (dry run: nothing was written)\n")
            << c.pszConflict;
        EXPECT_EQ(ReadFileBytes(home.StationFile()), strBefore) << c.pszConflict;

        const RunResult r =
            RunHost({"import", "netrc", strPath, "--on-conflict=" + std::string(c.pszConflict)});
        EXPECT_EQ(r.nExit, 0) << c.pszConflict << ": " << r.strErr;
        EXPECT_EQ(r.strOut, c.strSummary) << c.pszConflict;
        ExpectStations(Stations(), c.arrStations, c.pszConflict);
    }
}

TEST_F(HostImport, ExportThenImportGivesTheStationsBack)
{
    struct Input
    {
        std::string strName;
        std::string strIP;
        int nPort;
        std::string strUser;
        std::string strPassword;
    };
    const std::vector<Input> arrInputs = {
        {"Plain", "ftp.example.com", 21, "alice", "Rt-Secret-1"},
        {"Work/Clients/Caf\xC3\xA9", "files.example.org", 2121, "b@b:c", "pw with \"quotes\", \\"},
        {"a//b/ lead", "odd.example", 990, "", ""},
        {"100% #1 name", "2001:db8::7", 65535, "anonymous", ""},
        {"Tabs and spaces", "tabs.example", 21, "u", "p\tq"},
    };

    struct Case
    {
        const char* pszFormat;
        bool bNamesKept;
    };
    for (const Case& c : {Case{"filezilla", true}, Case{"lftp", true}, Case{"netrc", false}})
    {
        for (bool bPasswords : {true, false})
        {
            const std::string strWhat =
                std::string(c.pszFormat) + (bPasswords ? " with passwords" : "");
            std::vector<Station> arrExpected;
            std::string strFile;
            {
                CTempHome source;
                for (const Input& in : arrInputs)
                    Add(in.strName, in.strIP, in.strUser, in.strPassword, in.nPort);
                for (const Station& station : Stations())
                {
                    Station expected = station;
                    if (!c.bNamesKept)
                    {
                        const std::string strIP =
                            station.strShown.substr(9, station.strShown.find('\n') - 9);
                        expected.strName = strIP;
                        expected.strShown.replace(station.strShown.find("port: "),
                                                  station.strShown.find("\nuser") -
                                                      station.strShown.find("port: "),
                                                  "port: 21");
                    }
                    if (!bPasswords)
                    {
                        const size_t nPassword = expected.strShown.find("password: ");
                        expected.strShown.replace(
                            nPassword, expected.strShown.find('\n', nPassword) - nPassword,
                            "password: ");
                    }
                    // User "anonymous" without a password comes back as an anonymous station.
                    const std::string strAnonymous = "user: anonymous\npassword: \nanonymous: no";
                    if (const size_t nAt = expected.strShown.find(strAnonymous);
                        nAt != std::string::npos)
                        expected.strShown.replace(nAt, strAnonymous.size(),
                                                  "user: anonymous\npassword: \nanonymous: yes");
                    arrExpected.push_back(expected);
                }
                strFile = source.Root() + "/exported";
                std::vector<std::string> args = {"export", c.pszFormat, strFile};
                if (bPasswords)
                    args.push_back("--with-passwords");
                const RunResult r = RunHost(args);
                ASSERT_EQ(r.nExit, 0) << strWhat << ": " << r.strErr;
                struct stat st;
                ASSERT_EQ(stat(strFile.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u) << strWhat;
                const std::string strText = ReadFileBytes(strFile);
                // Neither in clear nor in base64 without --with-passwords.
                if (!bPasswords)
                {
                    EXPECT_EQ(strText.find("Rt-Secret-1"), std::string::npos) << strWhat;
                    EXPECT_EQ(strText.find("UnQtU2VjcmV0LTE="), std::string::npos) << strWhat;
                }
                WriteFileBytes(m_home.Root() + "/" + c.pszFormat, strText);
            }
            CTempHome target;
            const std::string strPath = target.Root() + "/in";
            ASSERT_TRUE(WriteFileBytes(strPath, ReadFileBytes(m_home.Root() + "/" + c.pszFormat)));
            const RunResult r = RunHost({"import", c.pszFormat, strPath});
            EXPECT_EQ(r.nExit, 0) << strWhat << ": " << r.strErr;
            ExpectStations(Stations(), arrExpected, strWhat);
        }
    }
}

TEST_F(HostImport, ExportWritesNothingOverAFileUnlessForced)
{
    Add("Home", "ftp.example.com", "alice", "Ex-Secret-1");
    const std::string strPath = WriteInput("precious\n", "out");
    chmod(strPath.c_str(), 0644);

    const RunResult refused = RunHost({"export", "lftp", strPath});
    EXPECT_EQ(refused.nExit, 1);
    EXPECT_EQ(refused.strErr,
              "corvane-host: cannot write " + strPath + ": it exists; --force writes over it\n");
    EXPECT_EQ(ReadFileBytes(strPath), "precious\n");

    const RunResult forced = RunHost({"export", "lftp", strPath, "--force"});
    EXPECT_EQ(forced.nExit, 0) << forced.strErr;
    EXPECT_EQ(ReadFileBytes(strPath), "Home\tftp://alice@ftp.example.com:21/\n");
    struct stat st;
    ASSERT_EQ(stat(strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(forced.strErr, "1 exported to " + strPath +
                                 ", 0 skipped; 1 passwords left out (--with-passwords writes "
                                 "them)\n");

    const RunResult toStdout = RunHost({"export", "netrc", "-", "--with-passwords"});
    EXPECT_EQ(toStdout.nExit, 0) << toStdout.strErr;
    EXPECT_EQ(toStdout.strOut, "machine ftp.example.com login alice password Ex-Secret-1\n");
    EXPECT_EQ(toStdout.strErr, "1 exported to standard output, 0 skipped\n");

    const RunResult noDir = RunHost({"export", "netrc", m_home.Root() + "/none/out"});
    EXPECT_EQ(noDir.nExit, 1);
    EXPECT_NE(noDir.strErr.find("No such file or directory"), std::string::npos) << noDir.strErr;
}

TEST_F(HostImport, BadArgumentsAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"import"},
        {"import", "netrc"},
        {"import", "netrc", "a", "b"},
        {"import", "putty", "f"},
        {"import", "NETRC", "f"},
        {"import", "netrc", "f", "--on-conflict", "merge"},
        {"import", "netrc", "f", "--on-conflict"},
        {"import", "netrc", "f", "--force"},
        {"export", "winscp", "f"},
        {"export", "netrc", "-", "--force"},
        {"export", "netrc", "f", "--dry-run"},
    };
    for (const std::vector<std::string>& args : cases)
    {
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 2) << args.size();
        EXPECT_TRUE(r.strErr.ends_with("; see 'corvane-host help " + args[0] + "'\n")) << r.strErr;
    }
    EXPECT_FALSE(fs::exists(m_home.StationFile()));
}

} // namespace

namespace
{

TEST_F(HostImport, AStationFileThatCannotBeReadStopsBothBeforeAnyChange)
{
    const std::string strInput = WriteInput("machine h.example\n");
    // A directory where the file should be can be neither read nor replaced, even by root.
    fs::create_directories(m_home.StationFile());
    const std::string strOut = m_home.Root() + "/out";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "netrc", strInput},
          std::vector<std::string>{"export", "netrc", strOut}})
    {
        const RunResult r = RunHost(args);
        EXPECT_EQ(r.nExit, 1) << args[0];
        EXPECT_EQ(r.strErr.rfind("corvane-host: cannot read the station file: ", 0), 0u)
            << r.strErr;
        EXPECT_EQ(r.strOut, "") << args[0];
    }
    EXPECT_FALSE(fs::exists(strOut));
    EXPECT_TRUE(fs::is_empty(m_home.StationFile()));
}

} // namespace

namespace
{

TEST_F(HostImport, NothingInAFileReadsAnotherFile)
{
    const std::string strSecret = WriteInput("Other-File-Secret\n", "other");
    const std::string strPath = WriteInput(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE FileZilla3 [<!ENTITY x SYSTEM \"file://" + strSecret +
        "\">]>\n<FileZilla3><Servers><Server><Host>h.example</Host>"
        "<User>&x;</User><Name>n</Name></Server></Servers></FileZilla3>\n");
    const RunResult r = RunHost({"import", "filezilla", strPath});
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    // The entity stays the text it is.
    EXPECT_EQ(Show("n"), Shown("h.example", 21, "&x;", ""));
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()).find("Other-File"), std::string::npos);
}

} // namespace

namespace
{

// Another writer adds a station between the import's reading of its source and its save: the
// import meets it under the lock, and decides as asked instead of stopping halfway.
TEST_F(HostImport, AStationAddedMeanwhileIsDecidedUnderTheLock)
{
    const std::string strPath =
        WriteInput("machine racer.example login a\nmachine other.example login b\n");
    fs::create_directories(m_home.ZarvoDir());
    const int fdLock =
        open((m_home.StationFile() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fdLock, 0);
    ASSERT_EQ(flock(fdLock, LOCK_EX), 0);

    RunResult r;
    std::thread import(
        [&] {
            r = RunHost({"import", "netrc", strPath, "--on-conflict", "rename"});
        });
    // Written while the lock is held, as a writer that finishes just then.
    const bool bWritten = WriteFileBytes(m_home.StationFile(), CArchiveBytes()
                                                                   .Str("")
                                                                   .Count(1)
                                                                   .Str("RACER.example")
                                                                   .NewClass()
                                                                   .Record("RACER.example", "r", 21)
                                                                   .Get());
    close(fdLock);
    import.join();
    ASSERT_TRUE(bWritten);

    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "renamed 'racer.example' to 'racer.example (2)'\n"
                        "added 'other.example'\n"
                        "1 added, 1 renamed, 0 replaced, 0 skipped\n");
    EXPECT_EQ(List(),
              (std::vector<std::string>{"RACER.example", "racer.example (2)", "other.example"}));
}

TEST_F(HostImport, ExportNeverWritesOverTheStationFileOrWhatLivesByIt)
{
    Add("keep", "h.example", "u", "pw");
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    // A key exists once a password was sealed; the lock once a save was made.
    const std::string strKey = m_home.DataDir() + "/win32/dpapi.key";
    ASSERT_TRUE(fs::exists(strKey));
    const std::string strLink = m_home.Root() + "/link-to-stations";
    fs::create_symlink(m_home.StationFile(), strLink);
    const std::string strDamaged = m_home.StationFile() + ".damaged.1";
    ASSERT_TRUE(WriteFileBytes(strDamaged, "old damage"));
    for (const std::string& strTarget :
         {m_home.StationFile(), strLink, m_home.StationFile() + ".lock", strKey, strDamaged,
          // Not there yet, but a save would write it.
          m_home.StationFile() + ".new", m_home.ZarvoDir() + "/../zarvo/ftpstation.dat.damaged"})
    {
        for (const char* pszFormat : {"netrc", "filezilla"})
        {
            const RunResult r = RunHost({"export", pszFormat, strTarget, "--force"});
            EXPECT_EQ(r.nExit, 1) << strTarget;
            EXPECT_NE(r.strErr.find("is the station file"), std::string::npos)
                << strTarget << ": " << r.strErr;
        }
    }
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
    EXPECT_EQ(ReadFileBytes(strDamaged), "old damage");
    EXPECT_FALSE(fs::exists(m_home.StationFile() + ".new"));
    EXPECT_FALSE(fs::exists(m_home.StationFile() + ".damaged"));
    EXPECT_EQ(List(), std::vector<std::string>{"keep"});
}

} // namespace

namespace
{

// Under a file-size limit every write past it fails as on a full disk: the command says so and
// leaves nothing behind, where the limit's signal used to end it halfway.
TEST_F(HostImport, AFileSizeLimitIsAFailedWriteNotTheEnd)
{
    for (int i = 0; i < 20; ++i)
        Add("station " + std::to_string(i), "h" + std::to_string(i) + ".example", "u", "pw");
    const std::string strBefore = ReadFileBytes(m_home.StationFile());
    const std::string strOut = m_home.Root() + "/out.xml";

    struct rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = strBefore.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const RunResult add = RunHost({"add", "one more", "--ip", "h.example", "--memo", "m"});
    const RunResult exported = RunHost({"export", "filezilla", strOut, "--with-passwords"});
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(add.nExit, 1) << add.strErr;
    EXPECT_NE(add.strErr.find("cannot update the station file"), std::string::npos) << add.strErr;
    EXPECT_EQ(ReadFileBytes(m_home.StationFile()), strBefore);
    EXPECT_EQ(exported.nExit, 1) << exported.strErr;
    EXPECT_NE(exported.strErr.find("cannot write " + strOut), std::string::npos) << exported.strErr;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_home.Root()))
        EXPECT_EQ(entry.path().filename().string().find(".corvane-export"), std::string::npos)
            << entry.path();
    EXPECT_FALSE(fs::exists(strOut));
    EXPECT_FALSE(fs::exists(m_home.StationFile() + ".new"));
}

} // namespace

namespace
{

// A station file moved without its key: where a password is needed it is an error that names
// the key file, never an empty password, and nothing makes a new key.
TEST_F(HostImport, APasswordSealedWithAnotherKeyIsToldWhereItIsNeeded)
{
    Add("sealed", "s.example", "u", "secret");
    Add("open", "o.example", "u", "");
    const std::string strKey = m_home.DataDir() + "/win32/dpapi.key";
    fs::remove_all(m_home.DataDir());
    const std::string strReason =
        "the password was sealed with another key; looked for it in " + strKey;

    const RunResult show = RunHost({"show", "sealed", "--password"});
    EXPECT_EQ(show.nExit, 1);
    EXPECT_EQ(show.strErr,
              "corvane-host: cannot show the password of 'sealed': " + strReason + "\n");
    EXPECT_EQ(show.strOut, "");

    const std::string strOut = m_home.Root() + "/out.netrc";
    const RunResult exported = RunHost({"export", "netrc", strOut, "--with-passwords"});
    EXPECT_EQ(exported.nExit, 1);
    EXPECT_EQ(exported.strErr,
              "skipped 'sealed': " + strReason + "\n1 exported to " + strOut + ", 1 skipped\n");
    EXPECT_EQ(ReadFileBytes(strOut), "machine o.example login u\n");
    // Without passwords nothing needs opening.
    EXPECT_EQ(RunHost({"export", "netrc", "-"}).nExit, 0);
    EXPECT_FALSE(fs::exists(strKey));
}

} // namespace
