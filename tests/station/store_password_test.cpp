// Passwords never stand in the station file in the clear, and a password that cannot be
// opened is kept, never destroyed.
#include "support/ArchiveBytes.h"
#include "support/StationStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace
{

class StorePassword : public ::testing::Test
{
protected:
    CTempHome home;
};

const std::string kSecret = "s3cr3t-Pa55word";

TEST_F(StorePassword, SavedPasswordsAreSealedAndLoadClear)
{
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "one", .user = "u", .password = kSecret});
        PutStation(store, {.name = "two", .password = ""});
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    const std::string file = ReadFileBytes(home.StationFile());
    EXPECT_EQ(file.find(kSecret), std::string::npos);
    // The second record's password is an empty string: just its zero length.
    EXPECT_NE(file.find(CArchiveBytes()
                            .Str("two")
                            .ClassRef(1)
                            .Str("two")
                            .Str("")
                            .Dword(0)
                            .Str("")
                            .Str("")
                            .Get()),
              std::string::npos);

    auto pStore = LoadStore();
    ASSERT_NE(FindStation(*pStore, "one"), nullptr);
    EXPECT_EQ(PasswordOf(*pStore, "one"), kSecret);
    EXPECT_EQ(PasswordOf(*pStore, "two"), "");
}

// Short sealed forms are kept in the record, long ones apart: every length reads back, and is
// written back unchanged, wherever the file's reading cuts it.
TEST_F(StorePassword, PasswordsOfEveryLengthReadBackAndAreWrittenBackUnchanged)
{
    for (const size_t nLength : {1, 33, 34, 203, 204, 1000})
    {
        SCOPED_TRACE(nLength);
        const std::string password = std::string(nLength - 1, 'p') + "!";
        {
            CFTPTreeCtrl store;
            for (int i = 0; i < 60; ++i)
                PutStation(store, {.name = "s" + std::to_string(i), .password = password});
            ASSERT_TRUE(store.SerializeStations(FALSE));
        }
        const std::string file = ReadFileBytes(home.StationFile());
        ASSERT_TRUE(LoadStore()->SerializeStations(FALSE));
        EXPECT_EQ(ReadFileBytes(home.StationFile()), file);

        auto pStore = LoadStore();
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(PasswordOf(*pStore, "s" + std::to_string(i)), password) << i;
    }
}

TEST_F(StorePassword, ClearPasswordsOfAnOlderFileAreReadAndWrittenSealed)
{
    const std::string older = CArchiveBytes()
                                  .Str("old")
                                  .Count(1)
                                  .Str("old")
                                  .NewClass()
                                  .Record("old", "host", 21, "me", kSecret, "memo")
                                  .Get();
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), older));
    auto pStore = LoadStore();
    ASSERT_NE(FindStation(*pStore, "old"), nullptr);
    EXPECT_EQ(PasswordOf(*pStore, "old"), kSecret);

    ASSERT_TRUE(pStore->SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile()).find(kSecret), std::string::npos);
    EXPECT_EQ(PasswordOf(*LoadStore(), "old"), kSecret);
}

// A loaded store looks the key up once, at the first password opened, and keeps it while it
// lives: later passwords open with it even when the key file is gone meanwhile. A store loaded
// after that finds no key and opens nothing.
TEST_F(StorePassword, ALoadedStoreKeepsTheKeyItFirstUsed)
{
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "one", .password = kSecret});
        PutStation(store, {.name = "two", .password = "second"});
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    auto pStore = LoadStore();
    EXPECT_EQ(PasswordOf(*pStore, "one"), kSecret);
    std::filesystem::remove_all(home.DataDir());
    EXPECT_EQ(PasswordOf(*pStore, "two"), "second");
    pStore.reset();

    EXPECT_EQ(PasswordOf(*LoadStore(), "two"), "");
}

TEST_F(StorePassword, APasswordOfAnotherKeyReadsEmptyAndIsWrittenBackUnchanged)
{
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "theirs", .password = kSecret});
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    const std::string sealedFile = ReadFileBytes(home.StationFile());

    // Another user: the same station file, another key.
    const std::string savedData = getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (home.Root() + "/other-user").c_str(), 1);
    {
        auto pStore = LoadStore();
        CFTPInfo* pInfo = FindStation(*pStore, "theirs");
        ASSERT_NE(pInfo, nullptr);
        EXPECT_FALSE(pInfo->OpenPassword());
        EXPECT_TRUE(pInfo->m_strPassword.IsEmpty());
        PutStation(*pStore, {.name = "mine", .password = "other"});
        ASSERT_TRUE(pStore->SerializeStations(FALSE));
    }
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);

    // Back with the first key, the first password opens again.
    auto pStore = LoadStore();
    ASSERT_NE(FindStation(*pStore, "theirs"), nullptr);
    EXPECT_EQ(PasswordOf(*pStore, "theirs"), kSecret);
    EXPECT_FALSE(FindStation(*pStore, "mine")->OpenPassword()) << "sealed with the other key";
}

TEST_F(StorePassword, AKeyOthersCanReadIsRefusedAndNothingIsWritten)
{
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "keep", .password = kSecret});
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    const std::string before = ReadFileBytes(home.StationFile());

    // Find the key file the platform made and open it up to everyone.
    std::filesystem::path keyFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.DataDir()))
        if (entry.is_regular_file())
            keyFile = entry.path();
    ASSERT_FALSE(keyFile.empty());
    ASSERT_EQ(chmod(keyFile.c_str(), 0644), 0);

    auto pStore = LoadStore();
    PutStation(*pStore, {.name = "new", .password = "fresh secret"});
    EXPECT_FALSE(pStore->SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), before);
    EXPECT_FALSE(std::filesystem::exists(home.StationFile() + ".new"));
}

TEST_F(StorePassword, PasswordsAreOpenedOnlyOnDemandAndWrittenBackAsRead)
{
    {
        CFTPTreeCtrl store;
        PutStation(store, {.name = "a", .password = "first"});
        PutStation(store, {.name = "b", .password = "second"});
        PutStation(store, {.name = "c", .password = "third"});
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }
    const std::string file = ReadFileBytes(home.StationFile());

    // Nobody asked: not one password is sealed anew, so the file comes back byte for byte
    // (a new seal would draw a new nonce).
    ASSERT_TRUE(LoadStore()->SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), file);

    // Opened but unchanged, and taken over by another record opened or not: still the same
    // bytes.
    {
        auto pStore = LoadStore();
        EXPECT_EQ(PasswordOf(*pStore, "a"), "first");
        EXPECT_EQ(PasswordOf(*pStore, "c"), "third");
        for (const char* pszName : {"b", "c"})
        {
            CFTPInfo* pCopy = new CFTPInfo;
            pCopy->m_strName = pszName;
            pCopy->TakeOverPassword(*FindStation(*pStore, pszName));
            delete FindStation(*pStore, pszName);
            pStore->m_mapFTPInfo.SetAt(pszName, pCopy);
        }
        ASSERT_TRUE(pStore->SerializeStations(FALSE));
    }
    EXPECT_EQ(ReadFileBytes(home.StationFile()), file);

    // A changed password is sealed anew; the others still open after the load that opened
    // none of them.
    {
        auto pStore = LoadStore();
        CFTPInfo* pInfo = FindStation(*pStore, "c");
        ASSERT_TRUE(pInfo->OpenPassword());
        pInfo->m_strPassword = "changed";
        ASSERT_TRUE(pStore->SerializeStations(FALSE));
    }
    EXPECT_NE(ReadFileBytes(home.StationFile()), file);
    auto pStore = LoadStore();
    EXPECT_EQ(PasswordOf(*pStore, "a"), "first");
    EXPECT_EQ(PasswordOf(*pStore, "b"), "second");
    EXPECT_EQ(PasswordOf(*pStore, "c"), "changed");
}

} // namespace
