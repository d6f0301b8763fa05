// The other clients' formats on their own: each reader over a small file of what its client
// writes, malformed entries passed over one by one, each writer read back by its reader, and
// the cap on a source file.
#include "SourceFile.h"
#include "formats/SiteFormats.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A site in one line, so that a table of them compares at a glance and a mismatch shows whole.
std::string Describe(const CSite& site)
{
    std::string str = site.m_strName + " @ " + site.m_strWhere;
    if (!site.m_strSkip.empty())
        return str + " skipped: " + site.m_strSkip;
    str += " = " + site.m_strHost + ":" + std::to_string(site.m_nPort);
    str += site.m_bAnonymous ? " anonymous" : " user '" + site.m_strUser + "'";
    if (!site.m_strPassword.empty())
        str += " password '" + site.m_strPassword + "'";
    if (!site.m_strMemo.empty())
        str += " memo '" + site.m_strMemo + "'";
    if (!site.m_strNote.empty())
        str += " note: " + site.m_strNote;
    return str;
}

std::vector<std::string> Read(const char* pszFormat, const std::string& strText,
                              std::vector<std::string>* pNotes = nullptr)
{
    CSiteFile file;
    CSiteFileError error;
    if (!FindSiteFormat(pszFormat)->pfnRead(strText, file, error))
        return {"failed: " + error.m_strWhere + ": " + error.m_strReason};
    std::vector<std::string> arrSites;
    for (const CSite& site : file.m_arrSites)
        arrSites.push_back(Describe(site));
    if (pNotes != nullptr)
        *pNotes = file.m_arrNotes;
    return arrSites;
}

using Lines = std::vector<std::string>;

TEST(SiteFormats, EachReaderTakesWhatItsClientWrites)
{
    struct Case
    {
        const char* pszFormat;
        std::string strText;
        Lines arrSites;
        Lines arrNotes;
    };
    const Case cases[] = {
        // lftp leaves reserved characters raw in the user part; the host is decoded once.
        {"lftp",
         "name ftp://bob:p%40ss%3Aw%2Frd#1%20x@localhost:2121/pub\n"
         "plainhost ftp.gnu.org\n"
         "v6\tftp://[::1]:2121/\n"
         "at\tftp://me@mail.example:pw@files.example/\n"
         "once\tftp://ex%2541mple.org/\n"
         "named\tftp://anonymous@ftp.example/\n"
         "secure\tftps://u@secure.example/\n"
         "shell\tsftp://u@shell.example/\n",
         {"name @ line 1 = localhost:2121 user 'bob' password 'p@ss:w/rd#1 x'",
          "plainhost @ line 2 = ftp.gnu.org:21 anonymous", "v6 @ line 3 = ::1:2121 anonymous",
          "at @ line 4 = files.example:21 user 'me@mail.example' password 'pw'",
          "once @ line 5 = ex%41mple.org:21 anonymous", "named @ line 6 = ftp.example:21 anonymous",
          "secure @ line 7 skipped: an FTP site over implicit TLS, which a station cannot say",
          "shell @ line 8 skipped: a site of another protocol (sftp)"},
         {}},
        // A token that begins with '#' comments out its line; CR LF ends lines.
        {"netrc",
         "machine a.example login joe password real\r\n"
         "#machine b.example login bob password oldsecret\r\n"
         "machine c.example login anonymous # as ftp(1) logs in\r\n"
         "machine d.example login \"#hash\" password p#w\r\n",
         {"a.example @ line 1 = a.example:21 user 'joe' password 'real'",
          "c.example @ line 3 = c.example:21 anonymous",
          "d.example @ line 4 = d.example:21 user '#hash' password 'p#w'"},
         {}},
        // Nested folders, a comment, an anonymous logon and a site that requires TLS.
        {"filezilla",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
         "<FileZilla3 version=\"3.66.1\" platform=\"linux\">\n"
         "  <Servers>\n"
         "    <Folder expanded=\"1\">Work\n"
         "      <Folder expanded=\"0\">Clients &amp; more\n"
         "        <Server>\n"
         "          <Host>files.example.org</Host>\n"
         "          <Port>2121</Port>\n"
         "          <Protocol>4</Protocol>\n"
         "          <Type>0</Type>\n"
         "          <User>carol</User>\n"
         "          <Pass encoding=\"base64\">ZnotU2VjcmV0LTE=</Pass>\n"
         "          <Logontype>1</Logontype>\n"
         "          <Name>Caf&#xE9;</Name>\n"
         "          <Comments>two&#13;\nlines</Comments>\n"
         "        </Server>\n"
         "      </Folder>\n"
         "      <Server>\n"
         "        <Host>mirror.example.net</Host>\n"
         "        <Protocol>0</Protocol>\n"
         "        <User>ignored</User>\n"
         "        <Logontype>0</Logontype>\n"
         "        <Name>Mirror</Name>\n"
         "        <Comments />\n"
         "      </Server>\n"
         "    </Folder>\n"
         "  </Servers>\n"
         "</FileZilla3>\n",
         {"Work/Clients & more/Caf\xC3\xA9 @ line 6, <Server> = files.example.org:2121 user "
          "'carol' password 'fz-Secret-1' memo 'two\r\nlines' note: the site requires TLS; the "
          "station does not keep that requirement",
          "Work/Mirror @ line 19, <Server> = mirror.example.net:21 anonymous"},
         {}},
        {"winscp",
         "[Sessions\\Work/Box%20One]\r\n"
         "HostName=ftp.example.org\r\n"
         "PortNumber=2121\r\n"
         "UserName=bob\r\n"
         "Password=A35C435F2425263E333E3A282C7239243D312C303972332E3B0B"
         "3532783F2C7C0F393F2E39281D1D1D1D1D1D1D1D1D1D1D1D\r\n"
         "FSProtocol=5\r\n"
         "Ftps=3\r\n"
         "\r\n"
         "[Sessions\\Anonymous]\r\n"
         "HostName=ftp.example.net\r\n"
         "UserName=anonymous\r\n"
         "FSProtocol=5\r\n",
         {"Work/Box One @ [Sessions\\Work/Box%20One] = ftp.example.org:2121 user 'bob' password "
          "'Win$cp Secret' note: the site requires TLS; the station does not keep that "
          "requirement",
          "Anonymous @ [Sessions\\Anonymous] = ftp.example.net:21 anonymous"},
         {}},
    };
    for (const Case& c : cases)
    {
        Lines arrNotes;
        EXPECT_EQ(Read(c.pszFormat, c.strText, &arrNotes), c.arrSites) << c.pszFormat;
        EXPECT_EQ(arrNotes, c.arrNotes) << c.pszFormat;
    }
}

TEST(SiteFormats, AMalformedEntryIsSkippedWithWhereAndTheRestIsRead)
{
    struct Case
    {
        const char* pszFormat;
        std::string strText;
        Lines arrSites;
    };
    const std::string strGoodLftp = "good\tftp://u@good.example/\n";
    const std::string strGoodWinScp = "[Sessions\\good]\nHostName=good.example\nFSProtocol=5\n";
    const Case cases[] = {
        {"lftp",
         "x\n" + strGoodLftp,
         {"x @ line 1 skipped: the bookmark has no URL",
          "good @ line 2 = good.example:21 user 'u'"}},
        {"lftp",
         "x%zz\tftp://h/\nhost\tftp:///pub\nport\tftp://u:SECRET@h:99999/\nzero\tftp://h:0/\n" +
             strGoodLftp,
         {"x%zz @ line 1 skipped: the bookmark's name has a bad percent-encoding",
          "host @ line 2 skipped: the URL has no host",
          "port @ line 3 skipped: the port is not a number from 1 to 65535",
          "zero @ line 4 skipped: the port is not a number from 1 to 65535",
          "good @ line 5 = good.example:21 user 'u'"}},
        {"lftp",
         "v6\tftp://::1/\nopen\tftp://[::1/\npw\tftp://u:a%2@h/\nscheme\t://h/\n" + strGoodLftp,
         {"v6 @ line 1 skipped: an IPv6 address must stand in brackets",
          "open @ line 2 skipped: the IPv6 address has no closing ']'",
          "pw @ line 3 skipped: the password has a bad percent-encoding",
          "scheme @ line 4 skipped: the URL has no scheme such as ftp://",
          "good @ line 5 = good.example:21 user 'u'"}},
        {"netrc",
         "login SECRET\nmachine good.example login g\n",
         {" @ line 1 skipped: 'login' comes before any machine",
          "good.example @ line 2 = good.example:21 user 'g'"}},
        {"netrc",
         "machine good.example login g\nmachine h login",
         {"good.example @ line 1 = good.example:21 user 'g'",
          "h @ line 2 skipped: 'login' has no value: the file is cut short"}},
        {"netrc",
         "machine good.example login g\nmachine h\npassword \"SECRET and more",
         {"good.example @ line 1 = good.example:21 user 'g'",
          "h @ line 3 skipped: a quoted token is not closed: the file is cut short"}},
        {"netrc",
         "machine good.example login g\nmachine",
         {"good.example @ line 1 = good.example:21 user 'g'",
          " @ line 2 skipped: 'machine' has no value: the file is cut short"}},
        {"winscp",
         "[Sessions\\a]\nHostName=h\nFSProtocol=5\nno separator\n" + strGoodWinScp,
         {"a @ [Sessions\\a] skipped: line 4 is no KEY=VALUE",
          "good @ [Sessions\\good] = good.example:21 user ''"}},
        {"winscp",
         "[Sessions\\a]\nHostName=h\nFSProtocol=5\nHostName=g\n" + strGoodWinScp +
             "[Sessions\\a]\nHostName=i\n",
         {"a @ [Sessions\\a] skipped: HostName is given twice",
          "good @ [Sessions\\good] = good.example:21 user ''",
          "a @ [Sessions\\a] skipped: a second section of that name"}},
        {"winscp",
         "[Sessions\\a]\nHostName=h\nFSProtocol=5\nPortNumber=0\n"
         "[Sessions\\b]\nHostName=h\nFSProtocol=5\nPassword=SECRET\n"
         "[Sessions\\c%zz]\nHostName=h\nFSProtocol=5\n"
         "[Sessions\\d\nHostName=h\nFSProtocol=5\n"
         "[Sessions\\e]\nFSProtocol=5\nUserName=u\n" +
             strGoodWinScp,
         {"a @ [Sessions\\a] skipped: PortNumber is not a number from 1 to 65535",
          "b @ [Sessions\\b] skipped: Password is not in the obfuscated form",
          "c%zz @ [Sessions\\c%zz] skipped: the session's name has a bad percent-encoding",
          "d @ line 12 skipped: the section's name has no closing ']'",
          "e @ [Sessions\\e] skipped: the session has no HostName",
          "good @ [Sessions\\good] = good.example:21 user ''"}},
        // Well-formed XML: a bad site is skipped as the line formats skip theirs.
        {"filezilla",
         "<FileZilla3><Servers>\n<Server><Name>ok</Name><Host>h</Host></Server>\n"
         "<Server><Name>a</Name><Host>h</Host>\n<Port>70000</Port></Server>\n"
         "<Server><Name>b</Name><Host>h</Host><Pass encoding=\"base64\">SECRET*</Pass></Server>"
         "\n<Server><Name>c</Name></Server></Servers></FileZilla3>",
         {"ok @ line 2, <Server> = h:21 user ''",
          "a @ line 4, <Port> skipped: the port is not a number from 1 to 65535",
          "b @ line 5, <Pass> skipped: the password is not valid base64",
          "c @ line 6, <Server> skipped: the site has no host"}},
        // Not well formed: the whole file.
        {"filezilla",
         "<FileZilla3>\n<Servers>\n<Server><Name>a</Name><Host>h</Host></Servers>",
         {"failed: line 3: malformed XML: Start-end tags mismatch"}},
    };
    for (const Case& c : cases)
    {
        const Lines arrSites = Read(c.pszFormat, c.strText);
        EXPECT_EQ(arrSites, c.arrSites) << c.strText;
        for (const std::string& strSite : arrSites)
            EXPECT_EQ(strSite.find("SECRET"), std::string::npos) << strSite;
    }
}

TEST(SiteFormats, ANetrcMacroOrDefaultIsNeverASite)
{
    Lines arrNotes;
    EXPECT_EQ(Read("netrc",
                   "default login anonymous password guest@\n"
                   "machine a.example login u\n"
                   "macdef init\r\ncd /pub\r\nmachine inside.example\r\n\r\n"
                   "machine b.example\n"
                   "macdef last\ncd /\n",
                   &arrNotes),
              (Lines{"a.example @ line 2 = a.example:21 user 'u'",
                     "b.example @ line 7 = b.example:21 user ''"}));
    EXPECT_EQ(arrNotes,
              (Lines{"line 1: the default entry names no machine and is passed over",
                     "line 3: the macro 'init' is passed over, never run",
                     "line 8: the macro 'last' is passed over, never run; with no empty line "
                     "after it, it runs to the end of the file"}));
}

TEST(SiteFormats, AFileZillaSiteWithACharacterXmlForbidsIsSkippedWhole)
{
    const std::string strServer = "<Server><Host>h</Host><Name>ok</Name></Server>\n";
    struct Case
    {
        std::string strText;
        std::string strSkipped;
    };
    const Case cases[] = {
        {"<Server><Host>h</Host><User>a&#0;b</User><Name>zero</Name></Server>",
         "zero @ line 1, <User>"},
        {"<Server><Host>h</Host><Pass>&#x1;pw</Pass><Name>one</Name></Server>",
         "one @ line 1, <Pass>"},
        {"<Server><Host>h\x02</Host><Name>raw</Name></Server>", "raw @ line 1, <Host>"},
        {"<Server><Host>h</Host><Name>n&#xFFFE;</Name></Server>", "n&#xFFFE; @ line 1, <Name>"},
        {"<Server><Host>h</Host><Comments>&#55296;</Comments><Name>surrogate</Name></Server>",
         "surrogate @ line 1, <Comments>"},
        {"<Folder>f&#27;<Server><Host>h</Host><Name>in</Name></Server></Folder>",
         "f&#27;/in @ line 1, <Name>"},
    };
    for (const Case& c : cases)
    {
        const Lines arrSites = Read("filezilla", "<FileZilla3><Servers>" + c.strText + "\n" +
                                                     strServer + "</Servers></FileZilla3>");
        EXPECT_EQ(arrSites,
                  (Lines{c.strSkipped + " skipped: it holds a character that XML 1.0 forbids "
                                        "(such as &#0;), which would cut it short",
                         "ok @ line 2, <Server> = h:21 user ''"}))
            << c.strText;
    }
}

TEST(SiteFormats, AFileZillaDocumentTypeNeverDefinesAnEntity)
{
    EXPECT_EQ(Read("filezilla", "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE FileZilla3 [<!ENTITY x \"inner\">"
                                "<!ENTITY y SYSTEM \"file:///etc/hostname\">]>\n"
                                "<FileZilla3><Servers><Server><Host>h</Host>"
                                "<User>&x;&y;&amp;&#65;</User><Name>n</Name></Server></Servers>"
                                "</FileZilla3>\n"),
              Lines{"n @ line 3, <Server> = h:21 user '&x;&y;&A'"});
}

TEST(SiteFormats, FileZillaFoldersNestAsDeepForReadingAsForWriting)
{
    // One folder more than a file may hold: skipped, with the sites beside it read.
    std::string strDeep;
    for (int i = 0; i <= kFileZillaMaxFolders; ++i)
        strDeep += "<Folder>f";
    strDeep += "<Server><Host>h</Host><Name>deep</Name></Server>";
    for (int i = 0; i <= kFileZillaMaxFolders; ++i)
        strDeep += "</Folder>";
    const Lines arrSites = Read("filezilla", "<FileZilla3><Servers>" + strDeep +
                                                 "<Server><Host>h</Host><Name>top</Name></Server>"
                                                 "</Servers></FileZilla3>");
    ASSERT_EQ(arrSites.size(), 2u);
    EXPECT_NE(arrSites[0].find(" skipped: its sites lie in more than 100 nested folders"),
              std::string::npos)
        << arrSites[0];
    EXPECT_EQ(arrSites[1], "top @ line 1, <Server> = h:21 user ''");

    // A name of more parts is written as deep as reading goes, the rest in the site's name.
    std::string strName;
    for (int i = 0; i <= kFileZillaMaxFolders + 1; ++i)
        strName += "f/";
    strName += "site";
    CStationOut station;
    station.m_strName = strName;
    station.m_strHost = "h";
    std::vector<CExportSkip> arrSkipped;
    const std::string strText = WriteFileZillaSites({station}, arrSkipped);
    EXPECT_TRUE(arrSkipped.empty());
    const Lines arrBack = Read("filezilla", strText);
    ASSERT_EQ(arrBack.size(), 1u);
    EXPECT_EQ(arrBack[0].substr(0, arrBack[0].find(" @ ")), strName);
    EXPECT_EQ(arrBack[0].find("skipped"), std::string::npos) << arrBack[0];
}

CStationOut Station(std::string strName, std::string strHost, int nPort, std::string strUser,
                    std::string strPassword, std::string strMemo = std::string())
{
    CStationOut station;
    station.m_strName = std::move(strName);
    station.m_strHost = std::move(strHost);
    station.m_nPort = nPort;
    station.m_strUser = std::move(strUser);
    station.m_strPassword = std::move(strPassword);
    station.m_strMemo = std::move(strMemo);
    return station;
}

// What the writer's reader gives back of what the writer was given, one line a site.
struct WriterCase
{
    const char* pszFormat;
    std::vector<CStationOut> arrStations;
    Lines arrBack;
    Lines arrSkipped;
};

void ExpectWrittenAndReadBack(const WriterCase& c)
{
    std::vector<CExportSkip> arrSkipped;
    const std::string strText = FindSiteFormat(c.pszFormat)->pfnWrite(c.arrStations, arrSkipped);
    Lines arrBack = Read(c.pszFormat, strText);
    // Places differ by format and say nothing of the fields.
    for (std::string& strSite : arrBack)
        strSite.erase(strSite.find(" @ "), strSite.find(" = ") - strSite.find(" @ "));
    EXPECT_EQ(arrBack, c.arrBack) << c.pszFormat << ":\n" << strText;
    Lines arrSkippedLines;
    for (const CExportSkip& skip : arrSkipped)
        arrSkippedLines.push_back(skip.m_strName + ": " + skip.m_strReason);
    EXPECT_EQ(arrSkippedLines, c.arrSkipped) << c.pszFormat;
}

TEST(SiteFormats, EachWriterIsReadBackToTheSameStations)
{
    CStationOut anonymous = Station("Anon", "anon.example", 21, "", "");
    anonymous.m_bAnonymous = true;
    CStationOut leftOut = Station("Left out", "left.example", 21, "lou", "");
    leftOut.m_bPasswordLeftOut = true;
    const std::vector<CStationOut> arrStations = {
        Station("Plain", "ftp.example.com", 21, "alice", "Rt-Secret-1", "a memo"),
        Station("Work/Clients/Caf\xC3\xA9", "files.example.org", 2121, "b@b:c",
                "pw with \"quotes\", \\ # and \r\n", "two\r\nlines\n"),
        Station("a//b/ lead/c", "odd.example", 990, "", "", "  "),
        Station("100% #1 name", "2001:db8::7", 65535, "#user", "p@ss:w/rd#1 x"),
        Station("Blanks", "blank.example", 21, " ", "  "),
        anonymous,
        Station("Named anonymous", "named.example", 21, "anonymous", ""),
        leftOut,
    };
    const WriterCase cases[] = {
        {"filezilla",
         arrStations,
         {"Plain = ftp.example.com:21 user 'alice' password 'Rt-Secret-1' memo 'a memo'",
          "Work/Clients/Caf\xC3\xA9 = files.example.org:2121 user 'b@b:c' password 'pw with "
          "\"quotes\", \\ # and \r\n' memo 'two\r\nlines\n'",
          "a//b/ lead/c = odd.example:990 user '' memo '  '",
          "100% #1 name = 2001:db8::7:65535 user '#user' password 'p@ss:w/rd#1 x'",
          "Blanks = blank.example:21 user ' ' password '  '", "Anon = anon.example:21 anonymous",
          "Named anonymous = named.example:21 anonymous", "Left out = left.example:21 user 'lou'"},
         {}},
        {"lftp",
         arrStations,
         {"Plain = ftp.example.com:21 user 'alice' password 'Rt-Secret-1'",
          "Work/Clients/Caf\xC3\xA9 = files.example.org:2121 user 'b@b:c' password 'pw with "
          "\"quotes\", \\ # and \r\n'",
          "a//b/ lead/c = odd.example:990 user ''",
          "100% #1 name = 2001:db8::7:65535 user '#user' password 'p@ss:w/rd#1 x'",
          "Blanks = blank.example:21 user ' ' password '  '", "Anon = anon.example:21 anonymous",
          "Named anonymous = named.example:21 anonymous", "Left out = left.example:21 user 'lou'"},
         {}},
        // No name, no port: a machine is its address.
        {"netrc",
         arrStations,
         {"ftp.example.com = ftp.example.com:21 user 'alice' password 'Rt-Secret-1'",
          "odd.example = odd.example:21 user ''",
          "2001:db8::7 = 2001:db8::7:21 user '#user' password 'p@ss:w/rd#1 x'",
          "blank.example = blank.example:21 user ' ' password '  '",
          "anon.example = anon.example:21 anonymous", "named.example = named.example:21 anonymous",
          "left.example = left.example:21 user 'lou'"},
         {"Work/Clients/Caf\xC3\xA9: a line break in a netrc entry is not read back as one"}},
    };
    for (const WriterCase& c : cases)
        ExpectWrittenAndReadBack(c);
}

TEST(SiteFormats, WritersSkipWhatTheirFormatCannotCarry)
{
    const WriterCase cases[] = {
        {"netrc",
         {Station("First", "Host.example", 21, "a", "pa"),
          Station("Other port", "host.example", 2121, "b", "pb"),
          Station("Other", "other.example", 21, "c", "")},
         {"Host.example = Host.example:21 user 'a' password 'pa'",
          "other.example = other.example:21 user 'c'"},
         {"Other port: a netrc keeps one entry per address (ports and users are not told apart) "
          "and an earlier station has this address"}},
        {"lftp",
         {Station("Colon", "a:b", 21, "u", ""), Station("Ok", "ok.example", 21, "u", ""),
          Station("", "noname.example", 21, "u", ""),
          // An IPv6 address up to a zero byte, and more after it.
          Station("Zero", std::string("::\0:1", 5), 21, "u", "")},
         {"Ok = ok.example:21 user 'u'"},
         {"Colon: a URL holds an address with ':' only as an IPv6 address, and this is none",
          ": a bookmark needs a name",
          "Zero: a URL holds an address with ':' only as an IPv6 address, and this is none"}},
        {"filezilla",
         {Station("Zero", "h", 21, std::string("a\0b", 3), ""),
          Station("Escape", "h", 21, "u", "", "memo\x1B"), Station("Ok", "h", 21, "u", "p\x01")},
         {"Ok = h:21 user 'u' password 'p\x01'"},
         {"Zero: it holds a character that XML 1.0 forbids (a control character such as a zero "
          "byte)",
          "Escape: it holds a character that XML 1.0 forbids (a control character such as a "
          "zero byte)"}},
    };
    for (const WriterCase& c : cases)
        ExpectWrittenAndReadBack(c);
}

class SourceFileCap : public ::testing::Test
{
protected:
    // A file that claims nSize bytes without taking the disk for them.
    std::string SparseFile(off_t nSize)
    {
        const std::string strPath = m_home.Root() + "/sparse";
        const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, nSize), 0);
        close(fd);
        return strPath;
    }

    CTempHome m_home;
};

TEST_F(SourceFileCap, AFileOverTheCapIsRefusedWhateverItClaims)
{
    std::string strText, strError;
    EXPECT_TRUE(ReadSourceFile(SparseFile(kMaxSourceBytes), strText, strError)) << strError;
    EXPECT_EQ(strText.size(), kMaxSourceBytes);

    strText = "stale";
    EXPECT_FALSE(ReadSourceFile(SparseFile(kMaxSourceBytes + 1), strText, strError));
    EXPECT_EQ(strError, "larger than 64 MiB");
    EXPECT_TRUE(strText.empty());

    // A file of /proc claims no size; what it holds is read, up to the cap and no further.
    EXPECT_TRUE(ReadSourceFile("/proc/self/maps", strText, strError)) << strError;
    EXPECT_NE(strText.find("\n"), std::string::npos);
    const size_t nSize = strText.size();
    EXPECT_FALSE(ReadSourceFile("/proc/self/maps", strText, strError, nSize / 2));
    EXPECT_EQ(strError, "larger than " + std::to_string(nSize / 2) + " bytes");
}

} // namespace
