// A load's outcome is one of a few, the same whichever way the file is read (straight into the
// store, or through the bytes kept for a later merge), and it decides what a save may do.
#include "support/StationStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

class StoreOutcome : public ::testing::TestWithParam<bool>
{
protected:
    // The store to load: one that keeps the loaded bytes, as the manager's, or one that does
    // not, as an export's.
    std::unique_ptr<CFTPTreeCtrl> NewStore()
    {
        auto pStore = std::make_unique<CFTPTreeCtrl>();
        if (GetParam())
            pStore->GetStationFile().KeepLoadedFile();
        return pStore;
    }

    std::string SaveTwo()
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "alpha", .ip = "10.0.0.1", .port = 21});
        PutStation(store, {.name = "beta", .ip = "ftp.example.org", .port = 2121});
        EXPECT_TRUE(store.SerializeStations(FALSE));
        return ReadFileBytes(home.StationFile());
    }

    CTempHome home;
};

TEST_P(StoreOutcome, SaysWhatTheLoadMet)
{
    const std::string two = SaveTwo();
    struct Case
    {
        const char* what;
        // Puts the station file in place; nullptr: no file at all.
        std::function<void(const std::string&)> make;
        CStationFile::LoadOutcome outcome;
        size_t nStations;
    };
    const Case cases[] = {
        {"no file", nullptr, CStationFile::loadMissing, 0},
        {"an empty file", [](const std::string& path) { WriteFileBytes(path, ""); },
         CStationFile::loadRead, 0},
        {"a whole file", [&](const std::string& path) { WriteFileBytes(path, two); },
         CStationFile::loadRead, 2},
        {"a file cut inside its second station",
         [&](const std::string& path) { WriteFileBytes(path, two.substr(0, two.size() - 3)); },
         CStationFile::loadDamaged, 1},
        {"a directory", [](const std::string& path) { std::filesystem::create_directories(path); },
         CStationFile::loadFailed, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home.StationFile());
        if (c.make)
            c.make(home.StationFile());
        auto pStore = NewStore();
        CStationFile& file = pStore->GetStationFile();
        EXPECT_EQ(file.GetLoadOutcome(), CStationFile::loadNone);
        EXPECT_EQ(pStore->SerializeStations(TRUE) != FALSE, c.outcome != CStationFile::loadFailed);
        EXPECT_EQ(file.GetLoadOutcome(), c.outcome);
        EXPECT_EQ(file.WasLoadDamaged() != FALSE, c.outcome == CStationFile::loadDamaged);
        EXPECT_EQ(static_cast<size_t>(pStore->m_mapFTPInfo.GetCount()), c.nStations);
    }
}

TEST_P(StoreOutcome, ADamagedFileIsKeptAsideOnceThenTheLoadStillSaysDamaged)
{
    const std::string two = SaveTwo();
    const std::string cut = two.substr(0, two.size() - 3);
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), cut));
    auto pStore = NewStore();
    CStationFile& file = pStore->GetStationFile();
    ASSERT_TRUE(pStore->SerializeStations(TRUE));
    ASSERT_EQ(file.GetLoadOutcome(), CStationFile::loadDamaged);

    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    EXPECT_EQ(file.GetLoadOutcome(), CStationFile::loadDamagedKept);
    EXPECT_TRUE(file.WasLoadDamaged());
    EXPECT_EQ(ReadFileBytes(home.StationFile() + ".damaged"), cut);
    // The copy is made once: a second save keeps no second one.
    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    EXPECT_FALSE(std::filesystem::exists(home.StationFile() + ".damaged.1"));
}

TEST_P(StoreOutcome, AFailedLoadStaysFailedThroughALaterLoad)
{
    std::filesystem::create_directories(home.StationFile());
    auto pStore = NewStore();
    CStationFile& file = pStore->GetStationFile();
    EXPECT_FALSE(pStore->SerializeStations(TRUE));

    // The file is readable now, and loaded; the store still writes nothing, as it would over
    // stations it never read.
    std::filesystem::remove_all(home.StationFile());
    const std::string two = SaveTwo();
    pStore->SerializeStations(TRUE);
    EXPECT_EQ(file.GetLoadOutcome(), CStationFile::loadFailed);
    PutStation(*pStore, {.name = "gamma"});
    EXPECT_FALSE(pStore->SerializeStations(FALSE)) << "a save that writes nothing fails";
    EXPECT_EQ(file.GetSaveError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE))
        << "the first load's reason";
    EXPECT_EQ(ReadFileBytes(home.StationFile()), two);
}

INSTANTIATE_TEST_SUITE_P(ReadStraightOrKept, StoreOutcome, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Kept" : "Straight"; });

} // namespace
