// The four windowless exports, through LoadLibraryA and GetProcAddress as the host calls them.
#include "support/ArchiveBytes.h"
#include "support/CorvaneModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace
{

class Exports : public ::testing::Test
{
protected:
    const CorvaneModule& m = CorvaneModule::Get();
    CTempHome home;
};

ino_t Inode(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(Exports, WithoutAStationFile)
{
    CStringArray arr;
    arr.Add("left over");
    m.pfnList(arr);
    EXPECT_EQ(arr.GetSize(), 0);
    EXPECT_FALSE(GetInfo("any").found);
    EXPECT_FALSE(std::filesystem::exists(home.StationFile())) << "reading writes nothing";

    m.pfnDelete("any");
    EXPECT_EQ(ReadFileBytes(home.StationFile()), std::string(3, '\0'));
    std::filesystem::remove(home.StationFile());

    ASSERT_TRUE(m.pfnAdd("first", "10.1.1.1", 2121, "user", "pw", "memo"));
    EXPECT_EQ(ListNames(), std::vector<std::string>{"first"});
    const std::string file = ReadFileBytes(home.StationFile());
    EXPECT_EQ(file.substr(0, 3), std::string("\x00\x01\x00", 3))
        << "empty current name, one station";
}

TEST_F(Exports, AddRefusesANameTakenInAnyLetterCase)
{
    ASSERT_TRUE(m.pfnAdd("HOME", "h", 21, "", "", ""));
    const std::string before = ReadFileBytes(home.StationFile());
    for (const char* name : {"Home", "home", "HOME"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m.pfnAdd(name, "x", 21, "", "", ""));
        EXPECT_EQ(ReadFileBytes(home.StationFile()), before);
    }
    // Letters beyond ASCII fold too.
    ASSERT_TRUE(m.pfnAdd("\xC3\x89t\xC3\xA9", "x", 21, "", "", ""));  // Été
    EXPECT_FALSE(m.pfnAdd("\xC3\xA9T\xC3\x89", "x", 21, "", "", "")); // éTÉ

    EXPECT_TRUE(m.pfnAdd("", "e", 21, "", "", ""));
    EXPECT_FALSE(m.pfnAdd("", "e", 21, "", "", ""));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"HOME", "\xC3\x89t\xC3\xA9", ""}));
}

TEST_F(Exports, LookupAndDeleteMatchTheNameExactly)
{
    ASSERT_TRUE(m.pfnAdd("Home", "ftp.home", 21, "me", "pw", ""));
    EXPECT_FALSE(GetInfo("home").found);
    const ino_t before = Inode(home.StationFile());
    m.pfnDelete("home");
    EXPECT_NE(Inode(home.StationFile()), before) << "the delete still rewrites the file";
    EXPECT_EQ(ListNames(), std::vector<std::string>{"Home"});
    m.pfnDelete("Home");
    EXPECT_TRUE(ListNames().empty());
}

TEST_F(Exports, AnAddedStationGivesBackWhatWasPassed)
{
    ASSERT_TRUE(m.pfnAdd(" padded ", " 192.168.0.1 ", 70000, " user ", "p\xC3\xA4ss", ""));
    const StationInfo info = GetInfo(" padded ");
    ASSERT_TRUE(info.found);
    EXPECT_EQ(info.ip, " 192.168.0.1 ");
    EXPECT_EQ(info.port, 70000);
    EXPECT_EQ(info.user, " user ");
    EXPECT_EQ(info.password, "p\xC3\xA4ss");
}

// A password sealed with a key that is not the user's reads as empty, the rest of the station as
// stored, and the last error tells it from an empty password; asked without the password, the
// station reads as ever. No key file is made by any of it.
TEST_F(Exports, APasswordSealedWithAnotherKeyIsToldApart)
{
    ASSERT_TRUE(m.pfnAdd("sealed", "h.example", 21, "joe", "secret", ""));
    const std::string strKey = home.DataDir() + "/win32/dpapi.key";
    for (const bool bKeyReplaced : {false, true})
    {
        SCOPED_TRACE(bKeyReplaced ? "another key" : "no key");
        std::filesystem::remove(strKey);
        if (bKeyReplaced)
        {
            ASSERT_TRUE(WriteFileBytes(strKey, std::string(32, '\x11')));
            ASSERT_EQ(chmod(strKey.c_str(), 0600), 0);
        }
        SetLastError(0);
        const StationInfo info = GetInfo("sealed");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DECRYPTION_FAILED));
        ASSERT_TRUE(info.found);
        EXPECT_EQ(info.ip, "h.example");
        EXPECT_EQ(info.user, "joe");
        EXPECT_EQ(info.password, "");
        EXPECT_EQ(std::filesystem::exists(strKey), bKeyReplaced);

        char szIP[FTPINFO_FIELD_BUFFER], szUser[FTPINFO_FIELD_BUFFER];
        int nPort = 0;
        m.pfnInfo("sealed", szIP, &nPort, szUser, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    }
}

TEST_F(Exports, AnAnonymousStationHidesItsAccount)
{
    const std::string file =
        CArchiveBytes()
            .Str("anon")
            .Count(1)
            .Str("anon")
            .NewClass()
            .Record("anon", "ftp.example.org", 2100, "stored", "secret", "m", 2)
            .Get();
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), file));
    const StationInfo info = GetInfo("anon");
    ASSERT_TRUE(info.found);
    EXPECT_EQ(info.ip, "ftp.example.org");
    EXPECT_EQ(info.port, 2100);
    EXPECT_EQ(info.user, "anonymous");
    EXPECT_EQ(info.password, "");
}

TEST_F(Exports, DeleteKeepsTheCurrentNameItRead)
{
    const std::string file = CArchiveBytes()
                                 .Str("gone")
                                 .Count(2)
                                 .Str("gone")
                                 .NewClass()
                                 .Record("gone")
                                 .Str("stays")
                                 .ClassRef(1)
                                 .Record("stays")
                                 .Get();
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), file));
    m.pfnDelete("gone");
    EXPECT_EQ(ReadFileBytes(home.StationFile()),
              CArchiveBytes().Str("gone").Count(1).Str("stays").NewClass().Record("stays").Get());
}

TEST_F(Exports, LongFieldsAreCutOnACharacterBoundary)
{
    std::string ip(300, 'i');
    std::string user = "u";
    for (int i = 0; i < 150; ++i)
        user += "\xC3\xA9"; // é: a cut at 256 bytes would split one
    ASSERT_TRUE(m.pfnAdd("long", ip.c_str(), 21, user.c_str(), "", ""));
    const StationInfo info = GetInfo("long");
    ASSERT_TRUE(info.found);
    EXPECT_EQ(info.ip, std::string(256, 'i'));
    EXPECT_EQ(info.user, user.substr(0, 255));
}

TEST_F(Exports, NullArgumentsAreRefusedQuietly)
{
    EXPECT_FALSE(m.pfnAdd(nullptr, "x", 21, "", "", ""));
    ASSERT_TRUE(m.pfnAdd("n", nullptr, 21, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetInfo("n").ip, "");
    m.pfnDelete(nullptr);
    m.pfnInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ListNames(), std::vector<std::string>{"n"});
}

TEST_F(Exports, TheModuleExportsExactlyItsInterface)
{
    FILE* pipe = popen(("nm -D --defined-only " + CorvaneModule::Path()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, pipe))
    {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        names.insert(s.substr(s.rfind(' ') + 1));
    }
    pclose(pipe);
    EXPECT_EQ(names, (std::set<std::string>{"AddNewFTPStation", "ApplyFTPStationChanges",
                                            "DeleteFTPStation", "DllMain", "FindFTPStationRecord",
                                            "ModuleResourceTable", "RetriveFTPInfoFromName",
                                            "RetriveFTPStation", "RetriveFTPStationRecords",
                                            "ShowCorvaneDlg"}));
}

} // namespace

namespace
{

TEST_F(Exports, EachCallLeavesItsOutcomeInTheLastError)
{
    ASSERT_TRUE(m.pfnAdd("Home", "h", 21, "u", "p", ""));
    char szIP[FTPINFO_FIELD_BUFFER], szUser[FTPINFO_FIELD_BUFFER], szPassword[FTPINFO_FIELD_BUFFER];
    int nPort = 0;
    struct Case
    {
        const char* pszWhat;
        std::function<void()> call;
        DWORD dwError;
    };
    const Case cases[] = {
        {"list",
         [&]
         {
             CStringArray arr;
             m.pfnList(arr);
         },
         ERROR_SUCCESS},
        {"found", [&] { m.pfnInfo("Home", szIP, &nPort, szUser, szPassword); }, ERROR_SUCCESS},
        {"found, no password asked", [&] { m.pfnInfo("Home", szIP, &nPort, szUser, nullptr); },
         ERROR_SUCCESS},
        {"not found", [&] { m.pfnInfo("home", szIP, &nPort, szUser, szPassword); },
         ERROR_NOT_FOUND},
        {"taken", [&] { m.pfnAdd("HOME", "h", 21, "", "", ""); }, ERROR_ALREADY_EXISTS},
        {"added", [&] { m.pfnAdd("Other", "h", 21, "", "", ""); }, ERROR_SUCCESS},
        {"delete of a missing name", [&] { m.pfnDelete("nobody"); }, ERROR_NOT_FOUND},
        {"deleted", [&] { m.pfnDelete("Other"); }, ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SetLastError(12345);
        c.call();
        EXPECT_EQ(GetLastError(), c.dwError) << c.pszWhat;
    }
    EXPECT_EQ(ListNames(), std::vector<std::string>{"Home"});
}

TEST_F(Exports, AFileThatCannotBeReadIsAFailureNotAnEmptyStore)
{
    std::filesystem::create_directories(home.StationFile());
    char szIP[FTPINFO_FIELD_BUFFER] = "untouched", szUser[FTPINFO_FIELD_BUFFER] = "";
    int nPort = 7;
    CStringArray arr;
    m.pfnList(arr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    m.pfnInfo("x", szIP, &nPort, szUser, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    EXPECT_STREQ(szIP, "untouched");
    EXPECT_FALSE(m.pfnAdd("x", "h", 21, "", "", ""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    m.pfnDelete("x");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    EXPECT_TRUE(std::filesystem::is_directory(home.StationFile()));
}

} // namespace
