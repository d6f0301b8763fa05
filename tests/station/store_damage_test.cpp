// A damaged station file loses nothing: what was read stays, the damaged file is kept aside
// before it is replaced, and a file that cannot be read at all is never written over.
#include "support/ArchiveBytes.h"
#include "support/StationStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class StoreDamage : public ::testing::Test
{
protected:
    CTempHome home;
};

std::vector<StationFields> ThreeStations()
{
    return {{.name = "alpha", .ip = "10.0.0.1", .port = 21, .user = "ann", .memo = "first"},
            {.name = "beta", .ip = "ftp.example.org", .port = 2121, .user = "bob"},
            {.name = "gamma", .ip = "::1", .port = 990, .memo = "third", .anonymous = TRUE}};
}

std::string SaveStations(const CTempHome& home, const std::vector<StationFields>& stations)
{
    CFTPTreeCtrl store;
    store.m_strCurFTPName = "beta";
    for (const auto& s : stations)
        PutStation(store, s);
    EXPECT_TRUE(store.SerializeStations(FALSE));
    return ReadFileBytes(home.StationFile());
}

TEST_F(StoreDamage, EveryPrefixKeepsTheCompleteStationsBeforeTheCut)
{
    const auto all = ThreeStations();
    const std::string file = SaveStations(home, all);
    // Where each station ends: the file of the first k stations is a prefix of the whole
    // file but for its count, which has the same width.
    std::vector<size_t> ends;
    for (size_t k = 1; k <= all.size(); ++k)
        ends.push_back(SaveStations(home, {all.begin(), all.begin() + long(k)}).size());
    const size_t nameEnd = 1 + 4; // "beta" and its prefix

    for (size_t cut = 0; cut < file.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileBytes(home.StationFile(), file.substr(0, cut)));
        auto pStore = LoadStore();
        std::vector<std::string> expected;
        for (size_t k = 0; k < ends.size(); ++k)
            if (ends[k] <= cut)
                expected.push_back(all[k].name);
        EXPECT_EQ(StoreNames(*pStore), expected);
        EXPECT_EQ(ToStd(pStore->m_strCurFTPName), cut >= nameEnd ? "beta" : "");
        for (const auto& name : expected)
        {
            const CFTPInfo* pInfo = FindStation(*pStore, name);
            ASSERT_NE(pInfo, nullptr);
            EXPECT_EQ(ToStd(pInfo->m_strName), name);
        }
    }
}

TEST_F(StoreDamage, ASecondRecordThatIsNotANewStationStopsTheLoad)
{
    struct Case
    {
        const char* what;
        std::string secondTag;
    } cases[] = {
        {"another class", CArchiveBytes().NewClass("CObList").Get()},
        {"an unknown class", CArchiveBytes().NewClass("CFTPInfX").Get()},
        {"schema 1", CArchiveBytes().NewClass("CFTPInfo", 1).Get()},
        {"a null reference", CArchiveBytes().Word(0).Get()},
        {"a reference back to the first record", CArchiveBytes().Word(2).Get()},
        {"a class index out of range", CArchiveBytes().ClassRef(9).Get()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = CArchiveBytes()
                                     .Str("cur")
                                     .Count(3)
                                     .Str("one")
                                     .NewClass()
                                     .Record("one", "1.1.1.1", 21)
                                     .Str("two")
                                     .Raw(c.secondTag)
                                     .Record("two", "2.2.2.2", 21)
                                     .Str("three")
                                     .ClassRef(1)
                                     .Record("three")
                                     .Get();
        ASSERT_TRUE(WriteFileBytes(home.StationFile(), file));
        auto pStore = LoadStore();
        EXPECT_EQ(ToStd(pStore->m_strCurFTPName), "cur");
        EXPECT_EQ(StoreNames(*pStore), std::vector<std::string>{"one"});
    }
}

TEST_F(StoreDamage, TheDamagedFileIsKeptAsideBeforeTheFirstSave)
{
    const std::string whole = SaveStations(home, ThreeStations());
    const std::string damaged = whole.substr(0, whole.size() - 3);
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), damaged));

    auto pStore = LoadStore();
    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile() + ".damaged"), damaged);
    // The store saved what it read: two whole stations.
    EXPECT_EQ(StoreNames(*LoadStore()), (std::vector<std::string>{"alpha", "beta"}));

    // A later save of the same store keeps no second copy; a second damaged file does not
    // replace the first copy.
    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    EXPECT_FALSE(std::filesystem::exists(home.StationFile() + ".damaged.1"));
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), damaged.substr(0, 20)));
    ASSERT_TRUE(LoadStore()->SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile() + ".damaged"), damaged);
    EXPECT_EQ(ReadFileBytes(home.StationFile() + ".damaged.1"), damaged.substr(0, 20));
}

TEST_F(StoreDamage, AWriterThatFindsTheLockBusyChangesNothing)
{
    const std::string file = SaveStations(home, ThreeStations());
    // Another writer holds the station file's lock for the whole wait.
    CFile holder;
    ASSERT_TRUE(holder.Open(CString(home.StationFile().c_str()) + ".lock",
                            CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    CStationFileLock::SetWaitForTesting(50);

    // A reader takes no lock and reads the whole file.
    CFTPTreeCtrl reader;
    EXPECT_TRUE(reader.SerializeStations(TRUE));
    EXPECT_EQ(reader.m_mapFTPInfo.GetCount(), 3);

    // A writer that must hold the lock from its load to its save does not start.
    CFTPTreeCtrl writer;
    EXPECT_FALSE(writer.GetStationFile().Lock());
    EXPECT_EQ(writer.GetStationFile().GetLoadError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // A save waits for the lock and gives up, saying why.
    PutStation(reader, {.name = "intruder"});
    EXPECT_FALSE(reader.SerializeStations(FALSE));
    EXPECT_EQ(reader.GetStationFile().GetSaveError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), file);
    holder.Close();
    CStationFileLock::SetWaitForTesting(CStationFileLock::kWaitMilliseconds);
}

TEST_F(StoreDamage, AStationFileThatIsADirectoryIsNotEmpty)
{
    std::filesystem::create_directories(home.StationFile());
    CFTPTreeCtrl store;
    EXPECT_FALSE(store.SerializeStations(TRUE));
    EXPECT_EQ(store.GetStationFile().GetLoadError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    PutStation(store, {.name = "x"});
    EXPECT_FALSE(store.SerializeStations(FALSE));
    EXPECT_TRUE(std::filesystem::is_directory(home.StationFile()));
}

} // namespace
