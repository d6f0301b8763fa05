// Every station whole from one load, and a batch of changes in one transaction, through the
// module's exports as the host calls them.
#include "support/ArchiveBytes.h"
#include "support/CorvaneModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace
{

struct Record
{
    std::string name, ip;
    int port = 0;
    std::string user, password, memo;
    bool anonymous = false;
    DWORD passwordState = 0;

    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r)
{
    return os << r.name << "/" << r.ip << ":" << r.port << "/" << r.user << "/" << r.password << "/"
              << r.memo << "/" << r.anonymous << "/" << r.passwordState;
}

struct Records
{
    std::vector<Record> list;
    size_t stopAfter = SIZE_MAX;
    // How many stations the file holds, as each record says.
    DWORD expectedCount = 0;
};

BOOL Collect(const FTPSTATIONRECORD* p, LPARAM lParam)
{
    auto& records = *reinterpret_cast<Records*>(lParam);
    EXPECT_GE(p->cbSize, sizeof(FTPSTATIONRECORD));
    EXPECT_EQ(p->dwIndex, records.list.size());
    EXPECT_EQ(p->dwCount, records.expectedCount);
    records.list.push_back(
        {std::string(p->lpszName, p->cchName), std::string(p->lpszIP, p->cchIP), p->nPort,
         std::string(p->lpszUserName, p->cchUserName), std::string(p->lpszPassword, p->cchPassword),
         std::string(p->lpszMemo, p->cchMemo), p->bAnonymous != FALSE, p->dwPasswordState});
    return records.list.size() < records.stopAfter;
}

class StationRecords : public ::testing::Test
{
protected:
    std::vector<Record> All(DWORD dwFlags = 0, DWORD* pdwError = nullptr)
    {
        Records records;
        records.expectedCount = static_cast<DWORD>(ListNames().size());
        const DWORD dwError = m.pfnRecords(dwFlags, Collect, reinterpret_cast<LPARAM>(&records));
        if (pdwError != nullptr)
            *pdwError = dwError;
        else
            EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_SUCCESS));
        return records.list;
    }

    // Each station of All() found by its name alone, and a name not there not found.
    void ExpectEachFoundAsListed(DWORD dwFlags)
    {
        for (const Record& listed : All(dwFlags))
        {
            Records found;
            found.expectedCount = 1;
            EXPECT_EQ(
                m.pfnFind(listed.name.c_str(), dwFlags, Collect, reinterpret_cast<LPARAM>(&found)),
                static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(found.list, std::vector<Record>{listed});
        }
        Records none;
        EXPECT_EQ(m.pfnFind("not there", dwFlags, Collect, reinterpret_cast<LPARAM>(&none)),
                  static_cast<DWORD>(ERROR_NOT_FOUND));
        EXPECT_TRUE(none.list.empty());
    }

    const CorvaneModule& m = CorvaneModule::Get();
    CTempHome home;
};

// A change as a caller builds one, with room for the name its outcome concerns.
struct Change
{
    FTPSTATIONCHANGE c = {};
    char szResult[64] = {0};

    Change(DWORD dwAction, const char* name, DWORD dwFlags = 0)
    {
        c.cbSize = sizeof c;
        c.dwAction = dwAction;
        c.dwFlags = dwFlags;
        c.lpszName = name;
        c.nPort = 21;
        c.lpszResultName = szResult;
        c.cchResultName = sizeof szResult;
        c.dwOutcome = 0xDEAD;
    }
    Change(const Change& other) : c(other.c)
    {
        memcpy(szResult, other.szResult, sizeof szResult);
        c.lpszResultName = szResult;
    }
    // A copy points at its own result buffer, not at the other's.
    Change& operator=(const Change& other)
    {
        c = other.c;
        memcpy(szResult, other.szResult, sizeof szResult);
        c.lpszResultName = szResult;
        return *this;
    }
};

DWORD ApplyAll(std::vector<Change>& changes, DWORD dwFlags = 0)
{
    std::vector<FTPSTATIONCHANGE> arr;
    for (Change& change : changes)
        arr.push_back(change.c);
    const DWORD dwError =
        CorvaneModule::Get().pfnApply(dwFlags, arr.data(), static_cast<DWORD>(arr.size()));
    for (size_t i = 0; i < arr.size(); ++i)
        changes[i].c = arr[i];
    return dwError;
}

ino_t Inode(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(StationRecords, EveryStationWholeInTheStoresOrderPasswordsOnlyWhenAsked)
{
    ASSERT_TRUE(m.pfnAdd("beta", "10.0.0.2", 2121, "bob", "pw-b", "memo b"));
    ASSERT_TRUE(m.pfnAdd("alpha", "ftp.example.org", 21, "joe", "", "line one\r\nline two"));
    std::vector<Change> anon = {Change(FTPCHANGE_ADD, "gamma")};
    anon[0].c.lpszIP = "g";
    anon[0].c.lpszUserName = "ignored";
    anon[0].c.lpszPassword = "ignored";
    anon[0].c.bAnonymous = TRUE;
    ASSERT_EQ(ApplyAll(anon), static_cast<DWORD>(ERROR_SUCCESS));

    const std::vector<Record> expected = {
        {"beta", "10.0.0.2", 2121, "bob", "", "memo b", false, FTPPASSWORD_STORED},
        {"alpha", "ftp.example.org", 21, "joe", "", "line one\r\nline two", false,
         FTPPASSWORD_NONE},
        // An anonymous station keeps no account, as the manager makes one.
        {"gamma", "g", 21, "", "", "", true, FTPPASSWORD_NONE},
    };
    EXPECT_EQ(All(), expected);

    std::vector<Record> withPasswords = expected;
    withPasswords[0].password = "pw-b";
    withPasswords[0].passwordState = FTPPASSWORD_OPENED;
    EXPECT_EQ(All(FTPRECORD_WITH_PASSWORDS), withPasswords);
    ExpectEachFoundAsListed(0);
    ExpectEachFoundAsListed(FTPRECORD_WITH_PASSWORDS);

    // The callback stops the walk.
    Records records;
    records.stopAfter = 1;
    records.expectedCount = 3;
    EXPECT_EQ(m.pfnRecords(0, Collect, reinterpret_cast<LPARAM>(&records)),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(records.list.size(), 1u);
}

TEST_F(StationRecords, APasswordSealedWithAnotherKeyIsToldNeverGivenEmpty)
{
    ASSERT_TRUE(m.pfnAdd("theirs", "h", 21, "u", "secret", ""));
    const std::string savedData = getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (home.Root() + "/other-user").c_str(), 1);
    const std::vector<Record> records = All(FTPRECORD_WITH_PASSWORDS);
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].passwordState, static_cast<DWORD>(FTPPASSWORD_OTHER_KEY));
    EXPECT_EQ(records[0].password, "");
}

TEST_F(StationRecords, AFileThatCannotBeReadGivesNoRecordAndSaysWhy)
{
    // A missing file holds no station, and is no failure to read.
    ExpectEachFoundAsListed(0);
    std::filesystem::create_directories(home.StationFile());
    DWORD dwError = ERROR_SUCCESS;
    EXPECT_TRUE(All(0, &dwError).empty());
    EXPECT_NE(dwError, static_cast<DWORD>(ERROR_SUCCESS));
    Records found;
    const DWORD dwFindError = m.pfnFind("a", 0, Collect, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(dwFindError, dwError);
    EXPECT_TRUE(found.list.empty());
}

TEST_F(StationRecords, ABatchDecidesEachChangeAgainstTheOnesBeforeIt)
{
    ASSERT_TRUE(m.pfnAdd("Home", "h", 21, "u", "p", "m"));
    ASSERT_TRUE(m.pfnAdd("Work", "w", 21, "", "", ""));
    ASSERT_TRUE(m.pfnAdd("Work (2)", "w2", 21, "", "", ""));

    std::vector<Change> changes = {
        Change(FTPCHANGE_ADD, "home", FTPTAKEN_SKIP),    // taken in other letters
        Change(FTPCHANGE_ADD, "WORK", FTPTAKEN_RENAME),  // (2) is taken: (3)
        Change(FTPCHANGE_ADD, "work", FTPTAKEN_RENAME),  // (3) is taken now: (4)
        Change(FTPCHANGE_ADD, "HOME", FTPTAKEN_REPLACE), // takes Home's place
        Change(FTPCHANGE_ADD, "new", FTPTAKEN_REPLACE),  // nothing to replace
        Change(FTPCHANGE_ADD, "NEW", FTPTAKEN_SKIP),     // added just before
        Change(FTPCHANGE_DELETE, "Work (2)"),
        Change(FTPCHANGE_DELETE, "work (2)"), // exact names only
        Change(FTPCHANGE_RENAME, "new"),
        Change(FTPCHANGE_RENAME, "WORK (3)"),
        Change(FTPCHANGE_EDIT, "Work", FTPFIELD_PORT | FTPFIELD_MEMO),
        Change(FTPCHANGE_EDIT, "nosuch", FTPFIELD_PORT),
    };
    changes[3].c.lpszIP = "replaced";
    changes[3].c.lpszMemo = "its own memo";
    changes[3].c.bAnonymous = TRUE;
    changes[8].c.lpszNewName = "Work";    // taken
    changes[9].c.lpszNewName = "renamed"; // the second add's station
    changes[10].c.nPort = 2121;
    changes[10].c.lpszMemo = "edited";
    ASSERT_EQ(ApplyAll(changes), static_cast<DWORD>(ERROR_SUCCESS));

    struct Outcome
    {
        DWORD dwOutcome;
        DWORD dwError;
        std::string result;
    };
    const Outcome expected[] = {
        {FTPOUTCOME_SKIPPED, ERROR_ALREADY_EXISTS, "Home"},
        {FTPOUTCOME_RENAMED, ERROR_SUCCESS, "WORK (3)"},
        {FTPOUTCOME_RENAMED, ERROR_SUCCESS, "work (4)"},
        {FTPOUTCOME_REPLACED, ERROR_SUCCESS, "Home"},
        {FTPOUTCOME_DONE, ERROR_SUCCESS, ""},
        {FTPOUTCOME_SKIPPED, ERROR_ALREADY_EXISTS, "new"},
        {FTPOUTCOME_DONE, ERROR_SUCCESS, ""},
        {FTPOUTCOME_FAILED, ERROR_NOT_FOUND, ""},
        {FTPOUTCOME_SKIPPED, ERROR_ALREADY_EXISTS, "Work"},
        {FTPOUTCOME_DONE, ERROR_SUCCESS, ""},
        {FTPOUTCOME_DONE, ERROR_SUCCESS, ""},
        {FTPOUTCOME_FAILED, ERROR_NOT_FOUND, ""},
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].c.dwOutcome, expected[i].dwOutcome);
        EXPECT_EQ(changes[i].c.dwError, expected[i].dwError);
        EXPECT_EQ(changes[i].szResult, expected[i].result);
    }

    const std::vector<Record> after = {
        {"Work", "w", 2121, "", "", "edited", false, FTPPASSWORD_NONE},
        {"work (4)", "", 21, "", "", "", false, FTPPASSWORD_NONE},
        // A replaced station takes the new memo and flag.
        {"HOME", "replaced", 21, "", "", "its own memo", true, FTPPASSWORD_NONE},
        {"new", "", 21, "", "", "", false, FTPPASSWORD_NONE},
        {"renamed", "", 21, "", "", "", false, FTPPASSWORD_NONE},
    };
    std::vector<Record> records = All();
    std::sort(records.begin(), records.end(),
              [&](const Record& a, const Record& b)
              {
                  auto rank = [&](const Record& r)
                  {
                      for (size_t i = 0; i < after.size(); ++i)
                          if (after[i].name == r.name)
                              return i;
                      return after.size();
                  };
                  return rank(a) < rank(b);
              });
    EXPECT_EQ(records, after);
}

TEST_F(StationRecords, EditKeepsWhatItIsNotGivenAndRefusesAnotherStationsName)
{
    ASSERT_TRUE(m.pfnAdd("site", "h", 990, "joe", "secret", "memo"));
    ASSERT_TRUE(m.pfnAdd("other", "o", 21, "", "", ""));
    std::vector<Change> changes = {
        Change(FTPCHANGE_EDIT, "site", FTPFIELD_NAME | FTPFIELD_IP),
        Change(FTPCHANGE_EDIT, "SITE", FTPFIELD_NAME),
        Change(FTPCHANGE_EDIT, "SITE", FTPFIELD_PASSWORD),
    };
    changes[0].c.lpszNewName = "SITE"; // its own name in other letters
    changes[0].c.lpszIP = "new.example";
    changes[1].c.lpszNewName = "Other";
    changes[2].c.lpszPassword = "changed";
    ASSERT_EQ(ApplyAll(changes), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(changes[0].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_DONE));
    EXPECT_EQ(changes[1].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_SKIPPED));
    EXPECT_STREQ(changes[1].szResult, "other");
    EXPECT_EQ(changes[2].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_DONE));

    // A renamed station goes to the end, as a rename in the manager does.
    const std::vector<Record> records = All(FTPRECORD_WITH_PASSWORDS);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (Record{"SITE", "new.example", 990, "joe", "changed", "memo", false,
                                  FTPPASSWORD_OPENED}));
}

TEST_F(StationRecords, ABatchThatChangesNothingWritesNothingAndADryRunCreatesNothing)
{
    std::vector<Change> changes = {Change(FTPCHANGE_ADD, "a")};
    ASSERT_EQ(ApplyAll(changes, FTPBATCH_DRY_RUN), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(changes[0].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_DONE));
    EXPECT_FALSE(std::filesystem::exists(home.ZarvoDir())) << "no file, no lock";

    ASSERT_TRUE(m.pfnAdd("a", "h", 21, "", "", ""));
    const std::string before = ReadFileBytes(home.StationFile());
    const ino_t inode = Inode(home.StationFile());
    changes = {Change(FTPCHANGE_ADD, "A"), Change(FTPCHANGE_DELETE, "nosuch")};
    ASSERT_EQ(ApplyAll(changes), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(changes[0].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_SKIPPED));
    EXPECT_EQ(changes[1].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_FAILED));
    EXPECT_EQ(Inode(home.StationFile()), inode) << "not replaced";
    EXPECT_EQ(ReadFileBytes(home.StationFile()), before);
}

TEST_F(StationRecords, AFailedSaveLeavesTheFileAsItWasAndNothingDone)
{
    ASSERT_TRUE(m.pfnAdd("kept", "h", 21, "", "", "memo"));
    const std::string before = ReadFileBytes(home.StationFile());

    std::vector<Change> changes = {Change(FTPCHANGE_ADD, "new"), Change(FTPCHANGE_DELETE, "kept"),
                                   Change(FTPCHANGE_ADD, "KEPT")};
    const std::string strLongMemo(2000, 'm');
    changes[0].c.lpszMemo = strLongMemo.c_str();
    // A file-size limit below the new file: the write fails as on a full disk.
    struct rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = before.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const DWORD dwError = ApplyAll(changes);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_NE(dwError, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileBytes(home.StationFile()), before);
    EXPECT_FALSE(std::filesystem::exists(home.StationFile() + ".new"));
    // The add after the delete was to be done too: the name had been freed.
    for (const Change& change : changes)
    {
        EXPECT_EQ(change.c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_FAILED));
        EXPECT_EQ(change.c.dwError, dwError);
    }
    EXPECT_EQ(ListNames(), std::vector<std::string>{"kept"});
}

} // namespace

namespace
{

// A file may hold names that differ only in letter case: each still blocks the name, and when
// one goes the other stands for it.
TEST_F(StationRecords, NamesEqualInLetterCaseInTheFileEachBlockTheName)
{
    std::filesystem::create_directories(home.ZarvoDir());
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), CArchiveBytes()
                                                       .Str("")
                                                       .Count(2)
                                                       .Str("Foo")
                                                       .NewClass()
                                                       .Record("Foo", "a", 21)
                                                       .Str("foo")
                                                       .ClassRef()
                                                       .Record("foo", "b", 21)
                                                       .Get()));
    std::vector<Change> changes = {Change(FTPCHANGE_ADD, "FOO"), Change(FTPCHANGE_DELETE, "Foo"),
                                   Change(FTPCHANGE_ADD, "FOO"), Change(FTPCHANGE_DELETE, "foo"),
                                   Change(FTPCHANGE_ADD, "FOO")};
    ASSERT_EQ(ApplyAll(changes), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(changes[0].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_SKIPPED));
    EXPECT_STREQ(changes[0].szResult, "Foo");
    EXPECT_EQ(changes[2].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_SKIPPED));
    EXPECT_STREQ(changes[2].szResult, "foo");
    EXPECT_EQ(changes[4].c.dwOutcome, static_cast<DWORD>(FTPOUTCOME_DONE));
    EXPECT_EQ(ListNames(), std::vector<std::string>{"FOO"});
}

} // namespace

namespace
{

// The records are those a load keeps, whichever way the file is read: a name stored twice
// gives the later record in the first one's place, and a file cut short the stations before
// the cut.
// A batch of adds alone is written from the file's bytes; with any other change in it, it goes
// through a store. Either way the file must come out the same, byte for byte.
TEST_F(StationRecords, AddsAloneLeaveTheFileAStoreWould)
{
    // Stations with sealed passwords, as the module seals them.
    ASSERT_TRUE(m.pfnAdd("Home", "h.example", 21, "u", "secret", "kept memo"));
    ASSERT_TRUE(m.pfnAdd("Work", "w.example", 2121, "w", "other", ""));
    const std::string sealed = ReadFileBytes(home.StationFile());
    struct Case
    {
        const char* what;
        std::string bytes; // empty: no file
        // A password the save seals anew, each time with a nonce of its own.
        bool bSealsAnew = false;
    };
    const Case cases[] = {
        {"no file yet", ""},
        {"stations the module wrote", sealed},
        {"a current name, a name written the long way and a key cut at a zero byte",
         CArchiveBytes()
             .Str("b")
             .Count(3)
             .Str("a")
             .NewClass()
             .Record("a", "a.example", 21, "u", "", "m", 0)
             .Byte(0xFF)
             .Word(1)
             .Raw("b")
             .ClassRef()
             // Its address written the long way too.
             .Str("b")
             .Byte(0xFF)
             .Word(9)
             .Raw("b.example")
             .Dword(2121)
             .Str("")
             .Str("")
             .Str("")
             .Dword(1)
             .Str(std::string("c\0tail", 6))
             .ClassRef()
             .Record(std::string("c\0tail", 6), "c.example", 990)
             .Get()},
        // A load seals it at the next save: the bytes are no way to write this file.
        {"a clear password from an older program",
         CArchiveBytes()
             .Str("")
             .Count(1)
             .Str("old")
             .NewClass()
             .Record("old", "o.example", 21, "u", "clear old pw")
             .Get(),
         true},
    };
    const auto adds = []
    {
        std::vector<Change> changes = {
            Change(FTPCHANGE_ADD, "new", FTPTAKEN_SKIP),
            Change(FTPCHANGE_ADD, "HOME", FTPTAKEN_REPLACE), // the first station's place
            Change(FTPCHANGE_ADD, "A", FTPTAKEN_REPLACE),
            Change(FTPCHANGE_ADD, "work", FTPTAKEN_RENAME),
            Change(FTPCHANGE_ADD, "x", FTPTAKEN_SKIP),
            Change(FTPCHANGE_ADD, "X", FTPTAKEN_REPLACE), // one added just before
            Change(FTPCHANGE_ADD, "NEW", FTPTAKEN_SKIP),
            Change(FTPCHANGE_ADD, "anon", FTPTAKEN_SKIP),
        };
        changes[1].c.lpszIP = "replaced.example";
        changes[1].c.lpszMemo = "its own";
        changes[7].c.lpszUserName = "dropped";
        changes[7].c.bAnonymous = TRUE;
        return changes;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = [&](bool bWithOther)
        {
            std::filesystem::remove(home.StationFile());
            if (!c.bytes.empty())
            {
                EXPECT_TRUE(WriteFileBytes(home.StationFile(), c.bytes));
            }
            std::vector<Change> changes = adds();
            if (bWithOther)
                changes.push_back(Change(FTPCHANGE_DELETE, "no such station"));
            EXPECT_EQ(ApplyAll(changes), static_cast<DWORD>(ERROR_SUCCESS));
            if (bWithOther)
                changes.pop_back();
            const std::string bytes = ReadFileBytes(home.StationFile());
            EXPECT_EQ(bytes.find("clear old pw"), std::string::npos);
            return std::make_tuple(changes, bytes, All(FTPRECORD_WITH_PASSWORDS));
        };
        const auto [alone, bytesAlone, recordsAlone] = run(false);
        const auto [withOther, bytesWithOther, recordsWithOther] = run(true);
        if (!c.bSealsAnew)
        {
            EXPECT_EQ(bytesAlone, bytesWithOther);
        }
        EXPECT_EQ(recordsAlone, recordsWithOther);
        for (size_t i = 0; i < alone.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(alone[i].c.dwOutcome, withOther[i].c.dwOutcome);
            EXPECT_EQ(alone[i].c.dwError, withOther[i].c.dwError);
            EXPECT_STREQ(alone[i].szResult, withOther[i].szResult);
        }
    }
}

TEST_F(StationRecords, RecordsAreWhatALoadKeeps)
{
    std::filesystem::create_directories(home.ZarvoDir());
    const std::string twice = CArchiveBytes()
                                  .Str("")
                                  .Count(3)
                                  .Str("a")
                                  .NewClass()
                                  .Record("a", "first", 21)
                                  .Str("b")
                                  .ClassRef()
                                  .Record("b", "b.example", 2121, "u", "clear old pw", "m", 1)
                                  .Str("a")
                                  .ClassRef()
                                  .Record("a", "second", 990)
                                  .Get();
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), twice));
    const std::vector<Record> expected = {
        {"a", "second", 990, "", "", "", false, FTPPASSWORD_NONE},
        {"b", "b.example", 2121, "u", "clear old pw", "m", true, FTPPASSWORD_OPENED},
    };
    EXPECT_EQ(All(FTPRECORD_WITH_PASSWORDS), expected);
    ExpectEachFoundAsListed(FTPRECORD_WITH_PASSWORDS);

    // Cut inside the third record: a load keeps the first two.
    ASSERT_TRUE(WriteFileBytes(home.StationFile(), twice.substr(0, twice.size() - 3)));
    const std::vector<Record> cut = {
        {"a", "first", 21, "", "", "", false, FTPPASSWORD_NONE},
        {"b", "b.example", 2121, "u", "clear old pw", "m", true, FTPPASSWORD_OPENED},
    };
    EXPECT_EQ(All(FTPRECORD_WITH_PASSWORDS), cut);
    ExpectEachFoundAsListed(FTPRECORD_WITH_PASSWORDS);
}

} // namespace
