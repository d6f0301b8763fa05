// The names read without the stations are exactly those a load enters, in its order, whatever
// form or damage the file has.
#include "support/ArchiveBytes.h"
#include "support/StationStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

struct CNamesRead
{
    DWORD dwError = ERROR_SUCCESS;
    std::vector<std::string> names;
};

CNamesRead ReadNamesAlone()
{
    CStringArray arr;
    CNamesRead read;
    read.dwError = CStationFile::ReadStationNames(arr);
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        read.names.push_back(ToStd(arr[i]));
    return read;
}

CNamesRead ReadNamesByLoad()
{
    CFTPTreeCtrl store;
    CNamesRead read;
    read.dwError =
        store.SerializeStations(TRUE) ? ERROR_SUCCESS : store.GetStationFile().GetLoadError();
    if (read.dwError == ERROR_SUCCESS)
        read.names = StoreNames(store);
    return read;
}

// Two plain stations after the current name.
CArchiveBytes Plain(uint32_t nCount = 2)
{
    CArchiveBytes b;
    b.Str("beta").Count(nCount);
    b.Str("alpha").NewClass().Record("alpha", "10.0.0.1", 21);
    b.Str("beta").ClassRef().Record("beta", "ftp.example.org", 2121, "bob");
    return b;
}

struct NamesCase
{
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
};

// Stations of the names given, in that order.
std::string StationsNamed(const std::vector<std::string>& names)
{
    CArchiveBytes b;
    b.Str("").Count(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        b.Str(names[i]);
        if (i == 0)
            b.NewClass();
        else
            b.ClassRef();
        b.Record(names[i], "h" + std::to_string(i));
    }
    return b.Get();
}

TEST(StoreNames, AreThoseTheLoadEnters)
{
    // Names met again right after, a few stations later and many stations later, the first
    // and the last among them.
    std::vector<std::string> many;
    std::vector<std::string> manyOnce;
    for (int i = 0; i < 60; ++i)
    {
        many.push_back("s" + std::to_string(i));
        manyOnce.push_back(many.back());
    }
    for (const char* again : {"s0", "s0", "s49", "s3", "s40", "s45"})
        many.insert(many.begin() + 50, again);
    many.push_back("s1");
    many.push_back("s60");
    manyOnce.push_back("s60");

    std::string wide = Plain(3).Get();
    // A wide string: 0xFF, 0xFFFE, then the length in characters and UTF-16.
    wide += CArchiveBytes().Str("gamma").ClassRef().Get();
    wide += CArchiveBytes().Byte(0xFF).Word(0xFFFE).Byte(1).Word('g').Get();
    wide += CArchiveBytes().Str("").Dword(21).Str("").Str("").Str("").Dword(0).Get();

    const NamesCase cases[] = {
        {"plain", Plain().Get(), {"alpha", "beta"}},
        {"empty file", "", {}},
        {"no stations", CArchiveBytes().Str("").Count(0).Get(), {}},
        {"a name twice keeps its first place",
         Plain(3).Str("alpha").ClassRef().Record("alpha", "10.0.0.9").Get(),
         {"alpha", "beta"}},
        {"names equal up to a zero byte",
         Plain(3).Str(std::string("alpha\0x", 7)).ClassRef().Record("x").Get(),
         {"alpha", "beta"}},
        {"a name with a zero byte is cut there",
         CArchiveBytes()
             .Str("")
             .Count(1)
             .Str(std::string("ab\0c", 4))
             .NewClass()
             .Record("ab")
             .Get(),
         {"ab"}},
        {"bytes after the last station", Plain().Raw("xyz").Get(), {"alpha", "beta"}},
        {"cut inside the second station", Plain().Get().substr(0, Plain().Size() - 3), {"alpha"}},
        {"a count larger than the file", Plain(0x7FFFFFFF).Get(), {"alpha", "beta"}},
        {"a wide string in a record", wide, {"alpha", "beta", "gamma"}},
        {"a record referring back to the first",
         Plain(3).Str("gamma").Word(2).Get(),
         {"alpha", "beta"}},
        {"the class named again",
         Plain(3).Str("gamma").NewClass().Record("gamma").Get(),
         {"alpha", "beta", "gamma"}},
        {"many stations, some names again", StationsNamed(many), manyOnce},
        {"an unknown class",
         CArchiveBytes().Str("").Count(1).Str("a").NewClass("CNothing").Get(),
         {}},
    };
    for (const NamesCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTempHome home;
        ASSERT_TRUE(WriteFileBytes(home.StationFile(), c.bytes));
        const CNamesRead alone = ReadNamesAlone();
        const CNamesRead byLoad = ReadNamesByLoad();
        EXPECT_EQ(alone.dwError, ERROR_SUCCESS);
        EXPECT_EQ(alone.names, c.names);
        EXPECT_EQ(byLoad.names, c.names);
    }
}

TEST(StoreNames, ReadPieceByPieceAcrossALongName)
{
    // More bytes than one read takes, and one name longer than that: every station still
    // comes whole and in order.
    CTempHome home;
    CFTPTreeCtrl store;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i)
    {
        std::string name = "station-" + std::to_string(i);
        if (i == 1500)
            name += std::string(200000, 'x');
        PutStation(store, {.name = name, .ip = "ftp.example.org", .port = 21, .password = "pw"});
        expected.push_back(name);
    }
    ASSERT_TRUE(store.SerializeStations(FALSE));
    const CNamesRead alone = ReadNamesAlone();
    EXPECT_EQ(alone.dwError, ERROR_SUCCESS);
    EXPECT_EQ(alone.names, expected);
}

TEST(StoreNames, MissingUnreadableAndNotAFile)
{
    CTempHome home;
    EXPECT_EQ(ReadNamesAlone().dwError, ERROR_SUCCESS);
    EXPECT_TRUE(ReadNamesAlone().names.empty());

    ASSERT_EQ(mkdir(home.ZarvoDir().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.StationFile().c_str(), 0700), 0);
    EXPECT_EQ(ReadNamesAlone().dwError, DWORD(ERROR_BAD_FILE_TYPE));
    EXPECT_EQ(ReadNamesAlone().dwError, ReadNamesByLoad().dwError);
}

} // namespace
