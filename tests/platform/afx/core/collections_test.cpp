// CMapStringToOb and CStringArray.
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Checks the order, lookup and removal rules of the string-keyed map, its stored form, and how the
// string array grows and shrinks. Keys() and Items() copy a container into a vector, so that
// content and order are compared in one step. Most map tests store plain numbers made by Tag() as
// values; only the serialization test needs real objects, which CTagged provides. That test writes
// the map through an archive into a CMemoryFile, compares the bytes and loads them back.
class CTagged : public CObject
{
    DECLARE_SERIAL(CTagged)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_n;
        else
            ar >> m_n;
    }
    int m_n = 0;
};
IMPLEMENT_SERIAL(CTagged, CObject, 1)

namespace
{

std::vector<std::string> Keys(const CMapStringToOb& map)
{
    std::vector<std::string> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        CString key;
        CObject* pValue = nullptr;
        // Hands out the entry at pos and moves pos on, to null after the last one, which ends the
        // loop. An empty map gives null at the start.
        map.GetNextAssoc(pos, key, pValue);
        keys.push_back(ToStd(key));
    }
    return keys;
}

CObject* Tag(intptr_t n)
{
    // The map never looks at its values: plain numbers will do.
    return reinterpret_cast<CObject*>(n);
}

TEST(MapStringToObTest, IteratesInFirstInsertionOrder)
{
    CMapStringToOb map;
    for (const char* key : {"delta", "alpha", "charlie", "bravo"})
        map.SetAt(key, Tag(1));
    map.SetAt("alpha", Tag(2)); // a present key keeps its place
    map["bravo"] = Tag(3);      // so does one set through operator[]
    EXPECT_TRUE(map.RemoveKey("charlie"));
    map.SetAt("charlie", Tag(4)); // a key removed and added again goes to the end
    map["echo"];                  // operator[] adds a new key with a null value
    EXPECT_TRUE(map.RemoveKey("delta"));
    EXPECT_FALSE(map.RemoveKey("delta"));

    EXPECT_EQ((std::vector<std::string>{"alpha", "bravo", "charlie", "echo"}), Keys(map));
    EXPECT_EQ(4, map.GetCount());
    CObject* p = nullptr;
    ASSERT_TRUE(map.Lookup("alpha", p));
    EXPECT_EQ(Tag(2), p);
    ASSERT_TRUE(map.Lookup("echo", p));
    EXPECT_EQ(nullptr, p);
    EXPECT_FALSE(map.Lookup("delta", p));
}

// Keys that differ only in case are separate entries, so removing "HOME" must leave "Home" with
// its own value. A null key is stored as the empty string and found again under "".
TEST(MapStringToObTest, KeysAreCaseSensitiveAndNullIsEmpty)
{
    CMapStringToOb map;
    map.SetAt("Home", Tag(1));
    map.SetAt("HOME", Tag(2));
    map.SetAt(nullptr, Tag(3));
    EXPECT_EQ(3, map.GetCount());
    CObject* p = nullptr;
    EXPECT_FALSE(map.Lookup("home", p));
    EXPECT_TRUE(map.Lookup("", p));
    EXPECT_EQ(Tag(3), p);
    EXPECT_TRUE(map.RemoveKey("HOME"));
    ASSERT_TRUE(map.Lookup("Home", p));
    EXPECT_EQ(Tag(1), p);
}

TEST(MapStringToObTest, TheEntryJustVisitedMayBeRemoved)
{
    CMapStringToOb map;
    for (int i = 0; i < 50; ++i)
        map.SetAt(std::to_string(i).c_str(), Tag(i));
    int nVisited = 0;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        CString key;
        CObject* pValue = nullptr;
        map.GetNextAssoc(pos, key, pValue);
        EXPECT_EQ(Tag(nVisited), pValue);
        // pos already stands on the next entry, so removing the one just returned does not disturb
        // the walk. The values count up from 0, which shows that no entry is skipped or visited
        // twice.
        EXPECT_TRUE(map.RemoveKey(key));
        ++nVisited;
    }
    EXPECT_EQ(50, nVisited);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(nullptr, map.GetStartPosition());
}

TEST(MapStringToObTest, HundredThousandEntries)
{
    constexpr int kCount = 100000;
    CMapStringToOb map;
    // Starting from 17 places makes the map grow many times on the way to 100000 entries, and
    // order and content must survive each step.
    map.InitHashTable(17);
    const auto Key = [](int i) { return "station-" + std::to_string(i); };
    for (int i = 0; i < kCount; ++i)
        map.SetAt(Key(i).c_str(), Tag(i + 1));
    ASSERT_EQ(kCount, map.GetCount());
    // The table grows with the map, so chains stay short.
    EXPECT_GE(map.GetHashTableSize(), static_cast<UINT>(kCount / 2));

    for (int i = 0; i < kCount; i += 2)
        ASSERT_TRUE(map.RemoveKey(Key(i).c_str()));
    // Of the even keys just removed, only the multiples of 4 return, now with negative values. Key
    // 2 stays absent, key 4 holds -4 and key 5 still holds 6.
    for (int i = 0; i < kCount; i += 4)
        map.SetAt(Key(i).c_str(), Tag(-i));

    // Odd keys in their first order, then the ones added again, in that order.
    std::vector<std::string> expected;
    for (int i = 1; i < kCount; i += 2)
        expected.push_back(Key(i));
    for (int i = 0; i < kCount; i += 4)
        expected.push_back(Key(i));
    EXPECT_EQ(expected, Keys(map));
    for (int i = 0; i < kCount; ++i)
    {
        CObject* p = nullptr;
        const bool bPresent = i % 2 == 1 || i % 4 == 0;
        // Lookup returns a BOOL; comparing it with FALSE makes it a bool that can be set against
        // bPresent.
        ASSERT_EQ(bPresent, map.Lookup(Key(i).c_str(), p) != FALSE) << i;
        if (bPresent)
        {
            ASSERT_EQ(i % 2 == 1 ? Tag(i + 1) : Tag(-i), p);
        }
    }
    // The map must be usable again after being emptied, with nothing left of the old order.
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    map.SetAt("again", Tag(1));
    EXPECT_EQ(std::vector<std::string>{"again"}, Keys(map));
}

// Small tables kept half full, so that runs of taken places are long and often wrap round the
// table's end: after each removal every other key is still found, in every order of removal.
TEST(MapStringToObTest, EveryRemovalLeavesTheOtherKeysReachable)
{
    constexpr int kKeys = 17;
    for (int nRound = 0; nRound < 300; ++nRound)
    {
        CMapStringToOb map;
        std::vector<std::string> keys;
        for (int i = 0; i < kKeys; ++i)
        {
            // The round number is part of the key, so each round fills the table with different
            // strings and with that different runs of places.
            keys.push_back(std::to_string(nRound) + "-" + std::to_string(i));
            map.SetAt(keys.back().c_str(), Tag(i + 1));
        }
        // A removal order that differs from round to round.
        for (size_t i = keys.size(); i > 1; --i)
            std::swap(keys[i - 1], keys[(static_cast<size_t>(nRound) * 7 + i * 13) % i]);
        for (size_t nRemoved = 0; nRemoved < keys.size(); ++nRemoved)
        {
            ASSERT_TRUE(map.RemoveKey(keys[nRemoved].c_str())) << keys[nRemoved];
            for (size_t i = 0; i < keys.size(); ++i)
            {
                CObject* p = nullptr;
                // Keys up to nRemoved must be gone and all later ones still found, checked after
                // every single removal.
                ASSERT_EQ(i > nRemoved, map.Lookup(keys[i].c_str(), p) != FALSE)
                    << keys[i] << " after removing " << keys[nRemoved];
            }
        }
        EXPECT_TRUE(map.IsEmpty());
    }
}

// The count is a word, then each key is followed by its object in insertion order. "b" brings the
// class and object 2 with value 5, "a" a null tag, and "c" only 02 00, since it shares that
// object. The map does not own its values, which is why shared can live on the stack.
TEST(MapStringToObTest, SerializeWritesCountThenKeysAndObjects)
{
    CTagged shared;
    shared.m_n = 5;
    CMapStringToOb map;
    map.SetAt("b", &shared);
    map.SetAt("a", nullptr);
    map.SetAt("c", &shared);

    CMemoryFile file;
    {
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(Hex("03 00") + Hex("01 62") + Hex("FF FF 01 00 07 00") + "CTagged" +
                  Hex("05 00 00 00") + Hex("01 61 00 00") + Hex("01 63 02 00"),
              file.Data());

    CMemoryFile in(file.Data());
    CArchive ar(&in, CArchive::load);
    CMapStringToOb loaded;
    loaded.Serialize(ar);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Keys(loaded));
    CObject* pB = nullptr;
    CObject* pA = &shared;
    CObject* pC = nullptr;
    ASSERT_TRUE(loaded.Lookup("b", pB) && loaded.Lookup("a", pA) && loaded.Lookup("c", pC));
    EXPECT_EQ(nullptr, pA);
    EXPECT_EQ(pB, pC);
    ASSERT_NE(nullptr, pB);
    EXPECT_EQ(5, static_cast<CTagged*>(pB)->m_n);
    // pC is the same object, so it is deleted once.
    delete pB;
}

std::vector<std::string> Items(const CStringArray& arr)
{
    std::vector<std::string> items;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        items.push_back(ToStd(arr[i]));
    return items;
}

// Shrinking to 1 and growing back to 4 must give empty strings where "b" and "d" stood, so dropped
// elements have to be cleared and not merely hidden by a smaller size.
TEST(StringArrayTest, SetSizeGivesEmptyElementsAndDropsOnShrink)
{
    CStringArray arr;
    EXPECT_EQ(-1, arr.GetUpperBound());
    EXPECT_EQ(0, arr.Add("a"));
    EXPECT_EQ(1, arr.Add(CString("b")));
    arr.SetSize(4);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "", ""}), Items(arr));
    arr.SetAt(3, "d");
    arr.SetSize(1);
    arr.SetSize(4);
    // What was dropped does not come back.
    EXPECT_EQ((std::vector<std::string>{"a", "", "", ""}), Items(arr));
    arr.SetSize(0);
    EXPECT_TRUE(arr.IsEmpty());
}

TEST(StringArrayTest, InsertAndRemove)
{
    CStringArray arr;
    arr.Add("a");
    arr.Add("d");
    arr.InsertAt(1, "b");
    // The last argument is a number of copies, so "d" moves from index 2 to 4.
    arr.InsertAt(2, "c", 2);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "c", "d"}), Items(arr));
    arr.RemoveAt(2, 2);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), Items(arr));
    // Inserting past the end grows the array with empty elements first.
    arr.InsertAt(5, "f");
    // With three elements and index 5, places 3 and 4 are filled with empty strings.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d", "", "", "f"}), Items(arr));
    arr.ElementAt(3) = "e";
    arr[4] = "x";
    // The array has six elements, so setting index 7 leaves an empty one at 6.
    arr.SetAtGrow(7, "h");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d", "e", "x", "f", "", "h"}), Items(arr));
    arr.RemoveAll();
    EXPECT_EQ(0, arr.GetCount());
}

} // namespace
