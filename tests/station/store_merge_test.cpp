// The long-lived store's save keeps what other writers did meanwhile: the file as it is now,
// plus every station this store added, changed or deleted, this store winning every conflict.
#include "support/StationStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

// A station as the merge compares it, in the order the file lists them.
std::string Describe(CFTPTreeCtrl& store)
{
    std::string str = "current=" + ToStd(store.m_strCurFTPName);
    for (const std::string& name : StoreNames(store))
    {
        CFTPInfo* p = FindStation(store, name);
        str += " " + name + ":" + ToStd(p->m_strIP) + "/" + PasswordOf(store, name);
    }
    return str;
}

void Save(const std::vector<StationFields>& stations, const std::string& current = "")
{
    CFTPTreeCtrl store;
    store.m_strCurFTPName = current.c_str();
    for (const auto& s : stations)
        PutStation(store, s);
    ASSERT_TRUE(store.SerializeStations(FALSE));
}

// What an export does: load, change, save under the lock.
void OtherWriter(const std::function<void(CFTPTreeCtrl&)>& change)
{
    CFTPTreeCtrl store;
    ASSERT_TRUE(store.LockStationFile());
    ASSERT_TRUE(store.SerializeStations(TRUE));
    change(store);
    ASSERT_TRUE(store.SerializeStations(FALSE));
}

void Remove(CFTPTreeCtrl& store, const char* pszName)
{
    delete FindStation(store, pszName);
    store.m_mapFTPInfo.RemoveKey(pszName);
}

TEST(StoreMerge, EachSideKeepsWhatItDid)
{
    struct Case
    {
        const char* pszWhat;
        std::function<void(CFTPTreeCtrl&)> mine;
        std::function<void(CFTPTreeCtrl&)> theirs;
        std::string strExpected;
    };
    const auto set = [](const char* pszName, const char* pszIP, const char* pszPassword = "pw")
    {
        return [=](CFTPTreeCtrl& s)
        { PutStation(s, {.name = pszName, .ip = pszIP, .password = pszPassword}); };
    };
    const auto remove = [](const char* pszName)
    { return [=](CFTPTreeCtrl& s) { Remove(s, pszName); }; };
    const auto nothing = [](CFTPTreeCtrl&) {};
    const auto both = [](std::function<void(CFTPTreeCtrl&)> f, std::function<void(CFTPTreeCtrl&)> g)
    {
        return [=](CFTPTreeCtrl& s)
        {
            f(s);
            g(s);
        };
    };
    const Case cases[] = {
        {"nobody else wrote", set("a", "A2"), nothing, "current=mine a:A2/pw b:B/pw"},
        {"they added", nothing, set("c", "C"), "current=mine a:A/pw b:B/pw c:C/pw"},
        {"both added", set("d", "D"), set("c", "C"), "current=mine a:A/pw b:B/pw c:C/pw d:D/pw"},
        {"they changed, I did not", nothing, set("a", "THEIRS"), "current=mine a:THEIRS/pw b:B/pw"},
        {"I changed, they changed another", set("a", "MINE"), set("b", "THEIRS"),
         "current=mine a:MINE/pw b:THEIRS/pw"},
        {"both changed one: mine wins", set("a", "MINE"), set("a", "THEIRS"),
         "current=mine a:MINE/pw b:B/pw"},
        {"a new password is a change", set("a", "A", "new"), set("a", "THEIRS"),
         "current=mine a:A/new b:B/pw"},
        {"they deleted, I did not touch it", nothing, remove("a"), "current=mine b:B/pw"},
        {"they deleted, I changed it: mine wins", set("a", "MINE"), remove("a"),
         "current=mine b:B/pw a:MINE/pw"},
        {"I deleted, they changed it: mine wins", remove("a"), set("a", "THEIRS"),
         "current=mine b:B/pw"},
        {"I renamed, they added", both(remove("a"), set("z", "A")), set("c", "C"),
         "current=mine b:B/pw c:C/pw z:A/pw"},
        {"both deleted", remove("b"), remove("b"), "current=mine a:A/pw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CTempHome home;
        Save({{.name = "a", .ip = "A", .password = "pw"},
              {.name = "b", .ip = "B", .password = "pw"}},
             "theirs");
        CFTPTreeCtrl dialog;
        dialog.KeepLoadedFile();
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        c.mine(dialog);
        dialog.m_strCurFTPName = "mine";
        OtherWriter(c.theirs);
        ASSERT_TRUE(dialog.SaveMerging()) << dialog.GetSaveError();
        EXPECT_EQ(Describe(*LoadStore()), c.strExpected);
    }
}

TEST(StoreMerge, WhenNobodyElseWroteTheSaveIsThePlainOne)
{
    CTempHome home;
    Save({{.name = "a", .ip = "A", .password = "pw"}});
    CFTPTreeCtrl dialog;
    dialog.KeepLoadedFile();
    ASSERT_TRUE(dialog.SerializeStations(TRUE));
    PutStation(dialog, {.name = "b", .ip = "B"});
    ASSERT_TRUE(dialog.SaveMerging());
    const std::string strMerged = ReadFileBytes(home.StationFile());
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), strMerged));
    // The plain save of the same store writes the same bytes: the unopened password is
    // written back as read by both.
    ASSERT_TRUE(dialog.SerializeStations(FALSE));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), strMerged);
}

TEST(StoreMerge, AStoreThatCouldNotReadTheFileMergesOntoIt)
{
    CTempHome home;
    Save({{.name = "a", .ip = "A"}});
    const std::string strFile = ReadFileBytes(home.StationFile());
    // The file cannot be read when the dialog starts; later it can.
    std::filesystem::rename(home.StationFile(), home.StationFile() + ".away");
    std::filesystem::create_directory(home.StationFile());
    CFTPTreeCtrl dialog;
    dialog.KeepLoadedFile();
    EXPECT_FALSE(dialog.SerializeStations(TRUE));
    PutStation(dialog, {.name = "b", .ip = "B"});
    EXPECT_FALSE(dialog.SaveMerging()) << "still unreadable: nothing is written";
    EXPECT_EQ(dialog.GetSaveError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    std::filesystem::remove(home.StationFile());
    std::filesystem::rename(home.StationFile() + ".away", home.StationFile());
    ASSERT_TRUE(dialog.SaveMerging());
    EXPECT_EQ(Describe(*LoadStore()), "current= a:A/ b:B/");
}

} // namespace
