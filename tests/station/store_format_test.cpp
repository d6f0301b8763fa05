// The station file, byte for byte, as the store writes and reads it.
#include "support/ArchiveBytes.h"
#include "support/StationStore.h"

#include <gtest/gtest.h>

namespace
{

class StoreFormat : public ::testing::Test
{
protected:
    // Saves a store whose current name and stations are given, and returns the file.
    std::string Save(const std::string& current, const std::vector<StationFields>& stations)
    {
        CFTPTreeCtrl store;
        store.m_strCurFTPName = CString(current.data(), static_cast<int>(current.size()));
        for (const auto& s : stations)
            PutStation(store, s);
        EXPECT_TRUE(store.SerializeStations(FALSE));
        return ReadFileBytes(home.StationFile());
    }

    CTempHome home;
};

TEST_F(StoreFormat, OneEmptyStationIsThirtyThreeBytes)
{
    const std::string expected("\x01"
                               "a"
                               "\x01\x00"
                               "\x01"
                               "a"
                               "\xFF\xFF\x00\x00\x08\x00"
                               "CFTPInfo"
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                               33);
    // The key is the name the station is stored under; its record's own name is empty here.
    CFTPTreeCtrl store;
    store.m_strCurFTPName = "a";
    store.m_mapFTPInfo.SetAt("a", new CFTPInfo);
    ASSERT_TRUE(store.SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), expected);

    auto pLoaded = LoadStore();
    EXPECT_EQ(ToStd(pLoaded->m_strCurFTPName), "a");
    const CFTPInfo* pInfo = FindStation(*pLoaded, "a");
    ASSERT_NE(pInfo, nullptr);
    EXPECT_TRUE(pInfo->m_strName.IsEmpty());
    EXPECT_EQ(pInfo->m_nPort, 0);
    EXPECT_FALSE(pInfo->m_bAnonymous);
}

TEST_F(StoreFormat, EmptyStoreIsThreeZeroBytes)
{
    EXPECT_EQ(Save("", {}), std::string(3, '\0'));
    CFTPTreeCtrl store;
    ASSERT_TRUE(store.SerializeStations(TRUE));
    EXPECT_TRUE(store.m_strCurFTPName.IsEmpty());
    EXPECT_EQ(store.m_mapFTPInfo.GetCount(), 0);
}

TEST_F(StoreFormat, LaterRecordsReferBackToTheFirstClassEntry)
{
    const std::string file = Save("", {{.name = "x", .ip = "1.2.3.4", .port = 21},
                                       {.name = "y", .port = -5, .anonymous = 2}});
    const std::string expected = CArchiveBytes()
                                     .Str("")
                                     .Count(2)
                                     .Str("x")
                                     .NewClass()
                                     .Record("x", "1.2.3.4", 21)
                                     .Str("y")
                                     .ClassRef(1)
                                     .Record("y", "", -5, "", "", "", 2)
                                     .Get();
    EXPECT_EQ(file, expected);
    auto pStore = LoadStore();
    ASSERT_NE(FindStation(*pStore, "y"), nullptr);
    EXPECT_EQ(FindStation(*pStore, "y")->m_nPort, -5);
    EXPECT_EQ(FindStation(*pStore, "y")->m_bAnonymous, 2) << "a flag is kept as read";
}

TEST_F(StoreFormat, LengthPrefixesFollowTheTextSize)
{
    struct Case
    {
        size_t length;
        std::string prefix;
    } cases[] = {
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, std::string("\xFF\x2C\x01", 3)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string name(c.length, 'n');
        const std::string memo(c.length, 'm');
        const std::string file = Save(name, {{.name = name, .memo = memo}});
        // The current name opens the file.
        EXPECT_EQ(file.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(file.substr(c.prefix.size(), c.length), name);
        // The memo is the sixth member, just before the flag.
        const size_t memoAt = file.size() - 4 - c.length - c.prefix.size();
        EXPECT_EQ(file.substr(memoAt, c.prefix.size()), c.prefix);

        auto pStore = LoadStore();
        EXPECT_EQ(ToStd(pStore->m_strCurFTPName), name);
        const CFTPInfo* pInfo = FindStation(*pStore, name);
        ASSERT_NE(pInfo, nullptr);
        EXPECT_EQ(ToStd(pInfo->m_strMemo), memo);
    }
}

TEST_F(StoreFormat, SeventyThousandStationsUseTheLongCount)
{
    CFTPTreeCtrl store;
    for (int i = 0; i < 70000; ++i)
        PutStation(store, {.name = "s" + std::to_string(i), .port = i});
    ASSERT_TRUE(store.SerializeStations(FALSE));
    const std::string file = ReadFileBytes(home.StationFile());
    EXPECT_EQ(file.substr(0, 7), std::string("\x00\xFF\xFF\x70\x11\x01\x00", 7));

    auto pLoaded = LoadStore();
    const auto names = StoreNames(*pLoaded);
    ASSERT_EQ(names.size(), 70000u);
    EXPECT_EQ(names.front(), "s0");
    EXPECT_EQ(names.back(), "s69999");
    ASSERT_NE(FindStation(*pLoaded, "s4242"), nullptr);
    EXPECT_EQ(FindStation(*pLoaded, "s4242")->m_nPort, 4242);
}

TEST_F(StoreFormat, CurrentNameWithoutStationAndNamesDifferingInCaseSurvive)
{
    Save("nobody", {{.name = "Home"}, {.name = "HOME"}, {.name = "home"}});
    auto pStore = LoadStore();
    EXPECT_EQ(ToStd(pStore->m_strCurFTPName), "nobody");
    EXPECT_EQ(StoreNames(*pStore), (std::vector<std::string>{"Home", "HOME", "home"}));
    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    auto pAgain = LoadStore();
    EXPECT_EQ(ToStd(pAgain->m_strCurFTPName), "nobody");
    EXPECT_EQ(StoreNames(*pAgain), (std::vector<std::string>{"Home", "HOME", "home"}));
}

TEST_F(StoreFormat, NamesListFollowsTheFileOrder)
{
    const std::vector<std::string> order = {"zeta", "alpha", "Mid", "beta", "0"};
    std::vector<StationFields> stations;
    for (const auto& n : order)
        stations.push_back({.name = n});
    const std::string file = Save("", stations);
    auto pStore = LoadStore();
    EXPECT_EQ(StoreNames(*pStore), order);

    // The file lists the keys in the same order.
    size_t at = 0;
    for (const auto& n : order)
    {
        const size_t found = file.find(std::string(1, char(n.size())) + n, at);
        ASSERT_NE(found, std::string::npos) << n;
        at = found + 1 + n.size();
    }

    CFTPTreeCtrl empty;
    CStringArray arr;
    arr.Add("stale");
    arr.Add("entries");
    empty.GetStationNames(arr);
    EXPECT_EQ(arr.GetSize(), 0);
}

TEST_F(StoreFormat, MissingAndZeroByteFilesLoadEmpty)
{
    auto pMissing = LoadStore();
    EXPECT_EQ(pMissing->m_mapFTPInfo.GetCount(), 0);
    ASSERT_TRUE(pMissing->SerializeStations(FALSE)) << "a missing file does not block saving";

    ASSERT_TRUE(WriteFileBytes(home.StationFile(), ""));
    CFTPTreeCtrl store;
    EXPECT_TRUE(store.SerializeStations(TRUE));
    EXPECT_EQ(store.m_mapFTPInfo.GetCount(), 0);
    EXPECT_TRUE(store.m_strCurFTPName.IsEmpty());
    EXPECT_FALSE(store.GetStationFile().WasLoadDamaged()) << "an empty file is not a damaged one";
    EXPECT_EQ(store.GetStationFile().GetLoadError(), DWORD(ERROR_SUCCESS));
}

} // namespace
