// A station file from anyone, and the faults of the machine it lives on, never corrupt memory,
// hang a command or lose a station.
#include "support/ArchiveBytes.h"
#include "support/StationStore.h"

#include <winfault.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class StoreHardening : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(home.ZarvoDir()); }
    void TearDown() override { ClearFileFaultsForTesting(); }

    std::string SaveOne(const std::string& name)
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = name, .ip = "h", .port = 21});
        EXPECT_TRUE(store.SerializeStations(FALSE));
        return ReadFileBytes(home.StationFile());
    }

    CTempHome home;
};

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST_F(StoreHardening, AReferenceToAReplacedRecordIsDamageNotAFreedObject)
{
    struct Case
    {
        const char* pszWhat;
        std::string strFile;
    };
    const Case cases[] = {
        // "A", "A" again (replacing the first), then "B" as a reference to the first record.
        {"the same name twice",
         FromHex("0003000141ffff0000080043465450496e666f00000000000000000000000000014101800000"
                 "000000000000000000000001420200")},
        // Names that differ after a zero byte reach the same key.
        {"names equal up to a zero byte", CArchiveBytes()
                                              .Str("")
                                              .Count(3)
                                              .Str(std::string("A\0x", 3))
                                              .NewClass()
                                              .Record("first")
                                              .Str(std::string("A\0y", 3))
                                              .ClassRef()
                                              .Record("second")
                                              .Str("B")
                                              .Word(2) // object 2: the first record
                                              .Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(WriteFileBytes(home.StationFile(), c.strFile));
        CFTPTreeCtrl store;
        EXPECT_TRUE(store.SerializeStations(TRUE));
        EXPECT_TRUE(store.GetStationFile().WasLoadDamaged());
        // The later record of the name wins; the reference is refused.
        EXPECT_EQ(StoreNames(store), std::vector<std::string>{"A"});
        EXPECT_EQ(FindStation(store, "B"), nullptr);
        fs::remove(home.StationFile() + ".damaged");
    }
}

TEST_F(StoreHardening, OnlyARegularFileIsReadAndNothingElseIsReplaced)
{
    ASSERT_EQ(mkfifo(home.StationFile().c_str(), 0600), 0);
    // Would wait for a writer forever if the open blocked.
    CFTPTreeCtrl store;
    EXPECT_FALSE(store.SerializeStations(TRUE));
    EXPECT_EQ(store.GetStationFile().GetLoadError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    PutStation(store, {.name = "x"});
    EXPECT_FALSE(store.SerializeStations(FALSE));
    struct stat st = {};
    ASSERT_EQ(lstat(home.StationFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(StoreHardening, AStaleAsideFileIsNeverWrittenThrough)
{
    const std::string strVictim = home.Root() + "/victim";
    ASSERT_TRUE(WriteFileBytes(strVictim, "precious"));
    fs::create_symlink(strVictim, home.StationFile() + ".new");

    const std::string strFile = SaveOne("s");
    EXPECT_EQ(ReadFileBytes(strVictim), "precious");
    EXPECT_FALSE(fs::is_symlink(home.StationFile()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.StationFile() + ".new")));
    CFTPTreeCtrl store;
    ASSERT_TRUE(store.SerializeStations(TRUE));
    EXPECT_EQ(StoreNames(store), std::vector<std::string>{"s"});
    struct stat st = {};
    ASSERT_EQ(stat(home.StationFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreHardening, ALinkedStationFileIsSavedThroughItsLink)
{
    const std::string strLinked = home.Root() + "/elsewhere/ftpstation.dat";
    fs::create_directories(home.Root() + "/elsewhere");
    ASSERT_TRUE(WriteFileBytes(strLinked, std::string(3, '\0')));
    fs::create_symlink(strLinked, home.StationFile());

    const std::string strFile = SaveOne("s");
    EXPECT_TRUE(fs::is_symlink(home.StationFile()));
    EXPECT_EQ(ReadFileBytes(strLinked), strFile);
    EXPECT_NE(strFile, std::string(3, '\0'));
    EXPECT_FALSE(fs::exists(strLinked + ".new"));
}

// A link whose file is missing is saved through as a live one: its target is made, each link
// of a chain read from its own directory, and the lock stays beside the station file's name.
TEST_F(StoreHardening, ADanglingLinkGetsItsTargetMade)
{
    const std::string strElsewhere = home.Root() + "/elsewhere";
    const std::string strChain = home.Root() + "/chain";
    fs::create_directories(strElsewhere);
    fs::create_directories(strChain);
    struct Case
    {
        const char* pszName;
        std::string strLink;   // what the station file's link says
        std::string strTarget; // the file the save must make
    };
    const Case cases[] = {
        {"absolute", strElsewhere + "/abs.dat", strElsewhere + "/abs.dat"},
        {"relative to the link", "../elsewhere/rel.dat", strElsewhere + "/rel.dat"},
        {"a chain", "../chain/next", strChain + "/end.dat"},
    };
    fs::create_symlink("end.dat", strChain + "/next");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        fs::remove(home.StationFile());
        fs::create_symlink(c.strLink, home.StationFile());
        const std::string strFile = SaveOne("s");
        EXPECT_TRUE(fs::is_symlink(home.StationFile()));
        EXPECT_EQ(fs::read_symlink(home.StationFile()), c.strLink);
        EXPECT_FALSE(strFile.empty());
        EXPECT_EQ(ReadFileBytes(c.strTarget), strFile);
        EXPECT_TRUE(fs::exists(home.StationFile() + ".lock"));
        EXPECT_FALSE(fs::exists(c.strTarget + ".lock"));
        EXPECT_FALSE(fs::exists(c.strTarget + ".new"));
    }
}

TEST_F(StoreHardening, ALinkThatLoopsIsReportedAndLeftAsItIs)
{
    const std::string strOther = home.ZarvoDir() + "/other";
    fs::create_symlink("other", home.StationFile());
    fs::create_symlink("ftpstation.dat", strOther);
    CFTPTreeCtrl store;
    EXPECT_FALSE(store.SerializeStations(TRUE));
    EXPECT_EQ(store.GetStationFile().GetLoadError(),
              static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    CFTPTreeCtrl writer;
    PutStation(writer, {.name = "s", .ip = "h", .port = 21});
    EXPECT_FALSE(writer.SerializeStations(FALSE));
    EXPECT_EQ(writer.GetStationFile().GetSaveError(),
              static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_EQ(fs::read_symlink(home.StationFile()), "other");
    EXPECT_EQ(fs::read_symlink(strOther), "ftpstation.dat");
}

TEST_F(StoreHardening, ReadersShareTheFileAndWritersMakeTheDirectory)
{
    fs::remove_all(home.ZarvoDir());
    CFTPTreeCtrl reader;
    EXPECT_TRUE(reader.SerializeStations(TRUE));
    EXPECT_FALSE(fs::exists(home.ZarvoDir())) << "a reader creates nothing";

    const std::string strFile = SaveOne("s");
    struct stat st = {};
    ASSERT_EQ(stat(home.ZarvoDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another reader holds the file open meanwhile.
    CFile other;
    ASSERT_TRUE(other.Open(home.StationFile().c_str(), CFile::modeRead | CFile::shareDenyWrite));
    CFTPTreeCtrl second;
    EXPECT_TRUE(second.SerializeStations(TRUE));
    EXPECT_EQ(StoreNames(second), std::vector<std::string>{"s"});
    // And a writer replaces it by a rename while it is open.
    PutStation(second, {.name = "t"});
    EXPECT_TRUE(second.SerializeStations(FALSE));
    other.Close();
}

TEST_F(StoreHardening, ASaveThatFailsAtAnyStepLeavesTheOldFile)
{
    const std::string strOld = SaveOne("old");
    struct Case
    {
        const char* pszWhat;
        int nOperation;
        DWORD nSkip;
        DWORD dwError;
    };
    const Case cases[] = {
        {"creating the aside file", FILEFAULT_CREATE, 0, ERROR_ACCESS_DENIED},
        {"the first write", FILEFAULT_WRITE, 0, ERROR_DISK_FULL},
        {"the flush", FILEFAULT_FLUSH, 0, ERROR_WRITE_FAULT},
        {"closing the aside file", FILEFAULT_CLOSE, 0, ERROR_WRITE_FAULT},
        {"the rename", FILEFAULT_MOVE, 0, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CFTPTreeCtrl store;
        ASSERT_TRUE(store.GetStationFile().Lock());
        ASSERT_TRUE(store.SerializeStations(TRUE));
        PutStation(store, {.name = "new", .ip = "n", .port = 1, .password = "secret"});
        SetFileFaultForTesting(c.nOperation, c.nSkip, c.dwError);
        EXPECT_FALSE(store.SerializeStations(FALSE));
        EXPECT_EQ(store.GetStationFile().GetSaveError(), c.dwError);
        ClearFileFaultsForTesting();
        EXPECT_EQ(ReadFileBytes(home.StationFile()), strOld);
        EXPECT_FALSE(fs::exists(home.StationFile() + ".new"));
        // Nothing is lost in memory either: the next save writes it.
        EXPECT_TRUE(store.SerializeStations(FALSE));
        EXPECT_EQ(StoreNames(*LoadStore()), (std::vector<std::string>{"old", "new"}));
        ASSERT_TRUE(WriteFileBytes(home.StationFile(), strOld));
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define CORVANE_LIMITS_MEMORY 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define CORVANE_LIMITS_MEMORY 1
#endif
#endif

TEST_F(StoreHardening, RunningOutOfMemoryFailsTheLoadInsteadOfTheProcess)
{
#ifndef CORVANE_LIMITS_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
    // A name of 256 MiB, in a file that takes no room on the disk.
    constexpr uint32_t kNameBytes = 256u << 20;
    ASSERT_TRUE(WriteFileBytes(
        home.StationFile(),
        CArchiveBytes().Str("").Count(1).Byte(0xFF).Word(0xFFFF).Dword(kNameBytes).Get()));
    fs::resize_file(home.StationFile(), fs::file_size(home.StationFile()) + kNameBytes);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // Room for the process as it stands and a little more, far less than the name.
        rlim_t nInUse = 0;
        FILE* pStatus = fopen("/proc/self/status", "r");
        char szLine[256];
        while (pStatus != nullptr && fgets(szLine, sizeof szLine, pStatus) != nullptr)
            if (sscanf(szLine, "VmSize: %lu kB", &nInUse) == 1)
                break;
        if (pStatus != nullptr)
            fclose(pStatus);
        const rlim_t nLimit = (nInUse << 10) + (64u << 20);
        const rlimit limit = {nLimit, nLimit};
        if (nInUse == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        CFTPTreeCtrl store;
        const BOOL bLoaded = store.SerializeStations(TRUE);
        _exit(!bLoaded && store.GetStationFile().GetLoadError() == ERROR_NOT_ENOUGH_MEMORY ? 0 : 3);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << WTERMSIG(nStatus);
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
#endif
}

} // namespace
