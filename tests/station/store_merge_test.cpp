// The long-lived store's save keeps what other writers did meanwhile: the file as it is now,
// with every field this store changed since its load, the stations it added, and its deletes;
// a name it adds never lands beside one another writer added in other letter case, and damage
// that appears meanwhile deletes nothing.
#include "support/StationStore.h"

#include <winfault.h>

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
    ASSERT_TRUE(store.GetStationFile().Lock());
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
        {"both changed one field: mine wins", set("a", "MINE"), set("a", "THEIRS"),
         "current=mine a:MINE/pw b:B/pw"},
        {"a new password is a change, their address stays", set("a", "A", "new"),
         set("a", "THEIRS"), "current=mine a:THEIRS/new b:B/pw"},
        {"they deleted, I did not touch it", nothing, remove("a"), "current=mine b:B/pw"},
        {"they deleted, I changed it: mine wins", set("a", "MINE"), remove("a"),
         "current=mine b:B/pw a:MINE/pw"},
        {"I deleted, they changed it: it stays deleted", remove("a"), set("a", "THEIRS"),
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
        dialog.GetStationFile().KeepLoadedFile();
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        c.mine(dialog);
        dialog.m_strCurFTPName = "mine";
        OtherWriter(c.theirs);
        ASSERT_TRUE(dialog.GetStationFile().SaveMerging())
            << dialog.GetStationFile().GetSaveError();
        EXPECT_EQ(Describe(*LoadStore()), c.strExpected);
    }
}

TEST(StoreMerge, WhenNobodyElseWroteTheSaveIsThePlainOne)
{
    CTempHome home;
    Save({{.name = "a", .ip = "A", .password = "pw"}});
    CFTPTreeCtrl dialog;
    dialog.GetStationFile().KeepLoadedFile();
    ASSERT_TRUE(dialog.SerializeStations(TRUE));
    PutStation(dialog, {.name = "b", .ip = "B"});
    ASSERT_TRUE(dialog.GetStationFile().SaveMerging());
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
    dialog.GetStationFile().KeepLoadedFile();
    EXPECT_FALSE(dialog.SerializeStations(TRUE));
    PutStation(dialog, {.name = "b", .ip = "B"});
    EXPECT_FALSE(dialog.GetStationFile().SaveMerging()) << "still unreadable: nothing is written";
    EXPECT_EQ(dialog.GetStationFile().GetSaveError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
    std::filesystem::remove(home.StationFile());
    std::filesystem::rename(home.StationFile() + ".away", home.StationFile());
    ASSERT_TRUE(dialog.GetStationFile().SaveMerging());
    EXPECT_EQ(Describe(*LoadStore()), "current= a:A/ b:B/");
}

// Every field of a station as the file holds it: name|address|port|user|password|memo|anonymous.
std::string Fields(CFTPTreeCtrl& store, const std::string& name)
{
    CFTPInfo* p = FindStation(store, name);
    if (p == nullptr)
        return "-";
    return ToStd(p->m_strName) + "|" + ToStd(p->m_strIP) + "|" + std::to_string(p->m_nPort) + "|" +
           ToStd(p->m_strUserName) + "|" + PasswordOf(store, name) + "|" + ToStd(p->m_strMemo) +
           "|" + (p->m_bAnonymous ? "anon" : "user");
}

// As Apply stores a station: a new record of the shown fields, the password taken over as
// stored unless one was typed.
void Edit(CFTPTreeCtrl& store, const char* pszName, const std::function<void(CFTPInfo&)>& change,
          const char* pszTyped = nullptr)
{
    CFTPInfo* pOld = FindStation(store, pszName);
    ASSERT_NE(pOld, nullptr);
    CFTPInfo* pNew = new CFTPInfo;
    pNew->m_strName = pOld->m_strName;
    pNew->m_strIP = pOld->m_strIP;
    pNew->m_nPort = pOld->m_nPort;
    pNew->m_strUserName = pOld->m_strUserName;
    pNew->m_strMemo = pOld->m_strMemo;
    pNew->m_bAnonymous = pOld->m_bAnonymous;
    if (pszTyped != nullptr)
        pNew->m_strPassword = pszTyped;
    else
        pNew->TakeOverPassword(*pOld);
    change(*pNew);
    delete pOld;
    store.m_mapFTPInfo.SetAt(pszName, pNew);
}

void Rename(CFTPTreeCtrl& store, const char* pszOld, const char* pszNew)
{
    Edit(store, pszOld, [&](CFTPInfo& info) { info.m_strName = pszNew; });
    CFTPInfo* pInfo = FindStation(store, pszOld);
    store.m_mapFTPInfo.RemoveKey(pszOld);
    store.m_mapFTPInfo.SetAt(pszNew, pInfo);
    store.GetStationFile().NoteStored(pszNew, pszOld);
}

void Add(CFTPTreeCtrl& store, const char* pszName)
{
    PutStation(store, {.name = pszName, .ip = "mine.example"});
    store.GetStationFile().NoteStored(pszName, "");
}

using Change = std::function<void(CFTPTreeCtrl&)>;

// The manager's store loads the file, mine changes it, another writer changes the file, and the
// manager saves; x starts as x|X|21|u|pw|m|user.
struct MergeRun
{
    explicit MergeRun(const Change& mine, const Change& theirs,
                      CStationFile::SaveClash clash = CStationFile::clashRefuse)
    {
        Save({{.name = "x", .ip = "X", .port = 21, .user = "u", .password = "pw", .memo = "m"},
              {.name = "other", .ip = "O"}});
        dialog.GetStationFile().KeepLoadedFile();
        EXPECT_TRUE(dialog.SerializeStations(TRUE));
        mine(dialog);
        OtherWriter(theirs);
        strTheirs = ReadFileBytes(home.StationFile());
        bSaved = dialog.GetStationFile().SaveMerging(clash);
    }

    CTempHome home;
    CFTPTreeCtrl dialog;
    std::string strTheirs;
    BOOL bSaved = FALSE;
};

TEST(StoreMerge, WhatTheStoreLoadedStaysKnownThoughTheFileIsRewrittenInPlace)
{
    // Kept in a copy beside the file; in memory when no copy can be made there, or when the
    // disk fills while it is made.
    enum class Kept
    {
        copy,
        memory,
        cutShort
    };
    for (const Kept kept : {Kept::copy, Kept::memory, Kept::cutShort})
    {
        SCOPED_TRACE(static_cast<int>(kept));
        CTempHome home;
        // More than one piece of the copy: it can stop part-way.
        Save(
            {{.name = "a", .ip = "A", .memo = std::string(200000, 'm')}, {.name = "b", .ip = "B"}});
        const std::string strLoadedFile = home.StationFile() + ".loaded-here";
        std::filesystem::create_hard_link(home.StationFile(), strLoadedFile);
        CFTPTreeCtrl dialog;
        dialog.GetStationFile().KeepLoadedFile();
        if (kept == Kept::memory)
            // The station file opens; the copy cannot be made.
            SetFileFaultForTesting(FILEFAULT_CREATE, 1, ERROR_DISK_FULL);
        if (kept == Kept::cutShort)
            SetFileFaultForTesting(FILEFAULT_WRITE, 1, ERROR_DISK_FULL);
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        ClearFileFaultsForTesting();
        // Nothing beside the file but what was there.
        size_t nFiles = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(home.ZarvoDir()))
            ++nFiles;
        EXPECT_EQ(nFiles, 3u) << "the station file, its lock and the link";
        Edit(dialog, "a", [](CFTPInfo& info) { info.m_strIP = "MINE"; });

        // Another program changes b, and writes its bytes over the very file the store read.
        OtherWriter([](CFTPTreeCtrl& s) { FindStation(s, "b")->m_strIP = "THEIRS"; });
        ASSERT_TRUE(WriteFileBytes(strLoadedFile, ReadFileBytes(home.StationFile())));
        std::filesystem::rename(strLoadedFile, home.StationFile());

        ASSERT_TRUE(dialog.GetStationFile().SaveMerging())
            << dialog.GetStationFile().GetSaveError();
        EXPECT_EQ(Describe(*LoadStore()), "current= a:MINE/ b:THEIRS/");
    }
}

// The copy goes with the store, and with the load that made it when the store loads again:
// nothing stays open, holding the copy's room on the disk until the process ends.
TEST(StoreMerge, WhatTheStoreLoadedIsLetGoWithIt)
{
    const auto OpenFiles = []
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    CTempHome home;
    Save({{.name = "a", .ip = "A"}, {.name = "b", .ip = "B"}});
    const size_t nBefore = OpenFiles();
    {
        CFTPTreeCtrl dialog;
        dialog.GetStationFile().KeepLoadedFile();
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        const size_t nLoaded = OpenFiles();
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        EXPECT_EQ(OpenFiles(), nLoaded) << "a second load keeps one copy";
    }
    EXPECT_EQ(OpenFiles(), nBefore);
}

TEST(StoreMerge, EachFieldTakesTheSideThatChangedIt)
{
    struct Case
    {
        const char* pszWhat;
        Change mine;
        Change theirs;
        std::string strExpected;
    };
    const auto mine = [](std::function<void(CFTPInfo&)> change, const char* pszTyped = nullptr)
    { return [=](CFTPTreeCtrl& s) { Edit(s, "x", change, pszTyped); }; };
    const auto theirs = [](std::function<void(CFTPInfo&)> change)
    {
        return [=](CFTPTreeCtrl& s)
        {
            CFTPInfo* p = FindStation(s, "x");
            p->OpenPassword();
            change(*p);
        };
    };
    const auto ip = [](const char* psz) { return [=](CFTPInfo& i) { i.m_strIP = psz; }; };
    const auto port = [](int n) { return [=](CFTPInfo& i) { i.m_nPort = n; }; };
    const auto user = [](const char* psz) { return [=](CFTPInfo& i) { i.m_strUserName = psz; }; };
    const auto memo = [](const char* psz) { return [=](CFTPInfo& i) { i.m_strMemo = psz; }; };
    const auto password = [](const char* psz)
    { return [=](CFTPInfo& i) { i.m_strPassword = psz; }; };
    const auto anonymous = [](CFTPInfo& i) { i.m_bAnonymous = TRUE; };
    const auto name = [](const char* psz) { return [=](CFTPInfo& i) { i.m_strName = psz; }; };
    const auto nothing = [](CFTPInfo&) {};
    const Case cases[] = {
        {"my password, their memo", mine(nothing, "mine"), theirs(memo("theirs")),
         "x|X|21|u|mine|theirs|user"},
        {"my memo, their password", mine(memo("mine")), theirs(password("theirs")),
         "x|X|21|u|theirs|mine|user"},
        {"my address, their port", mine(ip("MINE")), theirs(port(2121)), "x|MINE|2121|u|pw|m|user"},
        {"my user, their anonymous flag", mine(user("me")), theirs(anonymous),
         "x|X|21|me|pw|m|anon"},
        {"my record name, their address", mine(name("X")), theirs(ip("THEIRS")),
         "X|THEIRS|21|u|pw|m|user"},
        {"both the address: mine", mine(ip("MINE")), theirs(ip("THEIRS")), "x|MINE|21|u|pw|m|user"},
        {"the same password typed again is no change", mine(memo("mine"), "pw"),
         theirs(password("theirs")), "x|X|21|u|theirs|mine|user"},
        {"applied unchanged, they changed all", mine(nothing),
         theirs(
             [](CFTPInfo& i)
             {
                 i.m_strIP = "T";
                 i.m_nPort = 1;
                 i.m_strUserName = "t";
                 i.m_strPassword = "tp";
                 i.m_strMemo = "tm";
             }),
         "x|T|1|t|tp|tm|user"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        MergeRun run(c.mine, c.theirs);
        ASSERT_TRUE(run.bSaved) << run.dialog.GetStationFile().GetSaveError();
        EXPECT_EQ(Fields(*LoadStore(), "x"), c.strExpected);
        EXPECT_EQ(Fields(*LoadStore(), "other"), "other|O|0||||user");
    }
}

TEST(StoreMerge, ARenameCarriesTheirChangesAndStandsWhenTheyDeletedTheOldName)
{
    struct Case
    {
        const char* pszWhat;
        Change theirs;
        std::vector<std::string> names;
        std::string strY;
    };
    const Case cases[] = {
        {"they changed the memo",
         [](CFTPTreeCtrl& s) { FindStation(s, "x")->m_strMemo = "t"; },
         {"other", "y"},
         "y|X|21|u|pw|t|user"},
        {"they deleted it",
         [](CFTPTreeCtrl& s) { Remove(s, "x"); },
         {"other", "y"},
         "y|X|21|u|pw|m|user"},
        {"they renamed it too",
         [](CFTPTreeCtrl& s)
         {
             CFTPInfo* p = FindStation(s, "x");
             s.m_mapFTPInfo.RemoveKey("x");
             s.m_mapFTPInfo.SetAt("z", p);
         },
         {"other", "z", "y"},
         "y|X|21|u|pw|m|user"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        MergeRun run([](CFTPTreeCtrl& s) { Rename(s, "x", "y"); }, c.theirs);
        ASSERT_TRUE(run.bSaved) << run.dialog.GetStationFile().GetSaveError();
        EXPECT_EQ(StoreNames(*LoadStore()), c.names);
        EXPECT_EQ(Fields(*LoadStore(), "y"), c.strY);
    }
}

TEST(StoreMerge, ANameAddedHereNeverLandsBesideOneTheyAddedInOtherLetterCase)
{
    const auto add = [](const char* pszName)
    { return [=](CFTPTreeCtrl& s) { PutStation(s, {.name = pszName, .ip = "theirs.example"}); }; };
    struct Case
    {
        const char* pszWhat;
        Change mine;
        Change theirs;
        // Mine and theirs of the clash; none when the save goes ahead as is.
        std::string strClash;
        // The names after the save that renames a clash.
        std::vector<std::string> renamed;
    };
    const Case cases[] = {
        {"we both added it",
         [](CFTPTreeCtrl& s) { Add(s, "Foo"); },
         add("foo"),
         "Foo/foo",
         {"x", "other", "foo", "Foo (2)"}},
        {"the same spelling",
         [](CFTPTreeCtrl& s) { Add(s, "c"); },
         add("c"),
         "c/c",
         {"x", "other", "c", "c (2)"}},
        {"the free number is the next",
         [](CFTPTreeCtrl& s) { Add(s, "h"); },
         [&](CFTPTreeCtrl& s)
         {
             add("H")(s);
             add("h (2)")(s);
         },
         "h/H",
         {"x", "other", "H", "h (2)", "h (3)"}},
        {"I renamed onto it",
         [](CFTPTreeCtrl& s) { Rename(s, "x", "Y"); },
         add("y"),
         "Y/y",
         {"other", "y", "Y (2)"}},
        // A station added without a note is judged the same way.
        {"added without a note",
         [](CFTPTreeCtrl& s) { PutStation(s, {.name = "E1", .ip = "e"}); },
         add("e1"),
         "E1/e1",
         {"x", "other", "e1", "E1 (2)"}},
        {"a name unlike theirs",
         [](CFTPTreeCtrl& s) { Add(s, "Foo"); },
         add("Food"),
         "",
         {"x", "other", "Food", "Foo"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        {
            MergeRun run(c.mine, c.theirs);
            const auto& arrClashes = run.dialog.GetStationFile().GetNameClashes();
            if (c.strClash.empty())
            {
                EXPECT_TRUE(run.bSaved);
                EXPECT_TRUE(arrClashes.empty());
                EXPECT_EQ(StoreNames(*LoadStore()), c.renamed);
                continue;
            }
            EXPECT_FALSE(run.bSaved);
            EXPECT_EQ(run.dialog.GetStationFile().GetSaveError(),
                      static_cast<DWORD>(ERROR_ALREADY_EXISTS));
            ASSERT_EQ(arrClashes.size(), 1u);
            EXPECT_EQ(ToStd(arrClashes[0].strMine) + "/" + ToStd(arrClashes[0].strTheirs),
                      c.strClash);
            EXPECT_TRUE(arrClashes[0].strSavedAs.IsEmpty());
            EXPECT_EQ(ReadFileBytes(run.home.StationFile()), run.strTheirs) << "nothing written";
            // The store is as it was: once the name is changed the save goes ahead.
            ASSERT_TRUE(run.dialog.GetStationFile().SaveMerging(CStationFile::clashRename));
            ASSERT_EQ(run.dialog.GetStationFile().GetNameClashes().size(), 1u);
            EXPECT_EQ(ToStd(run.dialog.GetStationFile().GetNameClashes()[0].strSavedAs),
                      c.renamed.back());
            EXPECT_EQ(StoreNames(*LoadStore()), c.renamed);
            EXPECT_EQ(ToStd(FindStation(*LoadStore(), c.renamed.back())->m_strName),
                      c.renamed.back());
        }
    }
}

TEST(StoreMerge, NamesAlreadyInTheFileInOtherLetterCaseStayAsTheyAre)
{
    CTempHome home;
    Save({{.name = "h005.one", .ip = "1"}, {.name = "h005.ONE", .ip = "2"}});
    CFTPTreeCtrl dialog;
    dialog.GetStationFile().KeepLoadedFile();
    ASSERT_TRUE(dialog.SerializeStations(TRUE));
    Edit(dialog, "h005.ONE", [](CFTPInfo& i) { i.m_strMemo = "mine"; });
    OtherWriter([](CFTPTreeCtrl& s) { PutStation(s, {.name = "new", .ip = "3"}); });
    ASSERT_TRUE(dialog.GetStationFile().SaveMerging());
    EXPECT_TRUE(dialog.GetStationFile().GetNameClashes().empty());
    EXPECT_EQ(StoreNames(*LoadStore()), (std::vector<std::string>{"h005.one", "h005.ONE", "new"}));
}

// The file is cut inside a station's record while the manager is open: no station it hides is
// taken for deleted, and what was read of it is merged as any file is.
TEST(StoreMerge, DamageThatAppearedMeanwhileDeletesNothing)
{
    CTempHome home;
    Save({{.name = "a", .ip = "A", .password = "pw", .memo = "m"},
          {.name = "b", .ip = "B"},
          {.name = "c", .ip = "C"},
          {.name = "d", .ip = "D", .memo = "the last"}});
    CFTPTreeCtrl dialog;
    dialog.GetStationFile().KeepLoadedFile();
    ASSERT_TRUE(dialog.SerializeStations(TRUE));
    Edit(
        dialog, "a", [](CFTPInfo&) {}, "mine");
    Remove(dialog, "c");
    OtherWriter([](CFTPTreeCtrl& s) { FindStation(s, "a")->m_strMemo = "theirs"; });
    const std::string strWhole = ReadFileBytes(home.StationFile());
    const size_t nD = strWhole.rfind("the last");
    ASSERT_NE(nD, std::string::npos);
    const std::string strCut = strWhole.substr(0, nD + 3);
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), strCut));

    ASSERT_TRUE(dialog.GetStationFile().SaveMerging()) << dialog.GetStationFile().GetSaveError();
    EXPECT_TRUE(dialog.GetStationFile().WasFoundDamagedAtSave());
    EXPECT_EQ(ReadFileBytes(home.StationFile() + ".damaged"), strCut);
    auto pAfter = LoadStore();
    EXPECT_FALSE(pAfter->GetStationFile().WasLoadDamaged());
    EXPECT_EQ(StoreNames(*pAfter), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(Fields(*pAfter, "a"), "a|A|0||mine|theirs|user");
    EXPECT_EQ(Fields(*pAfter, "d"), "d|D|0|||the last|user");

    // A save that met no damage says none.
    ASSERT_TRUE(dialog.GetStationFile().SaveMerging());
    EXPECT_FALSE(dialog.GetStationFile().WasFoundDamagedAtSave());
}

// Connect's save writes the station it connects to, whatever another writer did to it.
TEST(StoreMerge, TheStationToKeepIsWrittenThoughTheyDeletedIt)
{
    for (const bool bKeep : {false, true})
    {
        SCOPED_TRACE(bKeep ? "kept" : "not kept");
        CTempHome home;
        Save({{.name = "P", .ip = "p.example"}, {.name = "q", .ip = "Q"}});
        CFTPTreeCtrl dialog;
        dialog.GetStationFile().KeepLoadedFile();
        ASSERT_TRUE(dialog.SerializeStations(TRUE));
        Edit(dialog, "P", [](CFTPInfo&) {});
        OtherWriter(
            [](CFTPTreeCtrl& s)
            {
                Remove(s, "P");
                PutStation(s, {.name = "r", .ip = "R"});
            });
        ASSERT_TRUE(
            dialog.GetStationFile().SaveMerging(CStationFile::clashRefuse, bKeep ? "P" : nullptr));
        EXPECT_EQ(StoreNames(*LoadStore()), bKeep ? (std::vector<std::string>{"q", "r", "P"})
                                                  : (std::vector<std::string>{"q", "r"}));
    }
}

} // namespace
