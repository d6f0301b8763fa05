// The archive's persistent format against bytes written out by hand, and how it fails.
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A record with a value and an optional child it owns; counts live instances so tests see
// what the archive leaves behind.
class CTestRecord : public CObject
{
    // The macro pair gives the class its runtime class and its typed operator>>. Loading creates
    // the object through the default constructor and then calls Serialize.
    DECLARE_SERIAL(CTestRecord)
public:
    CTestRecord() { ++s_nLive; }
    explicit CTestRecord(int nValue) : m_nValue(nValue) { ++s_nLive; }
    ~CTestRecord() override
    {
        // The child goes with its parent, so a test that loads a parent deletes only the parent,
        // even when it also holds a pointer to the child.
        delete m_pChild;
        --s_nLive;
    }

    void Serialize(CArchive& ar) override
    {
        // Both branches must keep the same order, value then child, since nothing in the stream
        // names the fields. A record without a child takes 6 bytes after its tag: 4 for the value
        // and 2 for the null.
        if (ar.IsStoring())
            ar << m_nValue << m_pChild;
        else
        {
            // Asked for before the child is read, because the child's own load runs through the
            // same archive.
            m_nSchemaRead = ar.GetObjectSchema();
            ar >> m_nValue >> m_pChild;
        }
    }

    int m_nValue = 0;
    CObject* m_pChild = nullptr;
    UINT m_nSchemaRead = 0;
    static int s_nLive;
};
// Schema 3 is written with the class, as the 03 00 in kRecordClass. The "other schema" case feeds
// 4 and expects a refusal.
IMPLEMENT_SERIAL(CTestRecord, CObject, 3)
int CTestRecord::s_nLive = 0;

class CTestOther : public CObject
{
    DECLARE_SERIAL(CTestOther)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_w;
        else
            ar >> m_w;
    }
    WORD m_w = 0;
};
IMPLEMENT_SERIAL(CTestOther, CObject, 0)

namespace
{

std::string Store(const std::function<void(CArchive&)>& write)
{
    CMemoryFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    // The archive holds bytes back in its buffer until it is closed or flushed, so Data() is taken
    // only after this.
    ar.Close();
    return file.Data();
}

// The bytes as a file on its own (read through the archive's buffer) and as a CMemFile (read
// where they lie); the tests read each the same way.
struct CLoadFiles
{
    // m_direct is attached to the storage of m_strBytes and does not copy it. So m_strBytes must
    // be declared before it, and must not change or move while the files are in use.
    explicit CLoadFiles(const std::string& bytes)
        : m_strBytes(bytes), m_buffered(bytes),
          m_direct(reinterpret_cast<BYTE*>(m_strBytes.data()), static_cast<UINT>(bytes.size()))
    {
    }
    std::string m_strBytes;
    CMemoryFile m_buffered;
    CMemFile m_direct;
};

// Runs read over the bytes and checks that it used them all.
void Load(const std::string& bytes, const std::function<void(CArchive&)>& read)
{
    // The callback runs twice, once for each file. It must free what it loads and must not depend
    // on what the first run left behind.
    CLoadFiles files(bytes);
    for (CFile* pFile :
         {static_cast<CFile*>(&files.m_buffered), static_cast<CFile*>(&files.m_direct)})
    {
        CArchive ar(pFile, CArchive::load);
        read(ar);
        BYTE by = 0;
        // Read reports a short count instead of throwing at the end, so asking for one byte more
        // gives 0 exactly when the callback consumed everything.
        EXPECT_EQ(0u, ar.Read(&by, 1)) << "bytes left over";
        ar.Close();
    }
}

// The cause of the archive exception that read raises, or -1 when it raises none; the same
// whether the bytes are read through the buffer or where they lie.
int ArchiveCause(const std::string& bytes, const std::function<void(CArchive&)>& read)
{
    CLoadFiles files(bytes);
    // Each file has its own slot, and -1 stays there when the callback returns normally.
    int arrCauses[2] = {-1, -1};
    int i = 0;
    for (CFile* pFile :
         {static_cast<CFile*>(&files.m_buffered), static_cast<CFile*>(&files.m_direct)})
    {
        // The archive goes out of scope without a Close, often right after a throw, and the flag
        // keeps its destructor from flushing.
        CArchive ar(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
        try
        {
            read(ar);
        }
        catch (CArchiveException* e)
        {
            // The cause is copied out first, because Delete frees the exception. Exceptions of
            // other types are not caught here and fail the test.
            arrCauses[i] = e->m_cause;
            e->Delete();
        }
        // Outside the try, so that the slot moves on with the file whether or not something was
        // thrown.
        ++i;
    }
    EXPECT_EQ(arrCauses[0], arrCauses[1]) << "buffered and direct loads differ";
    return arrCauses[0];
}

// A string whose bytes run through every value, zero among them.
std::string Body(size_t n)
{
    std::string s(n, '\0');
    // 7 and 256 have no common factor, so any 256 bytes in a row hold every value once. The bytes
    // start 3, 10, 17, and the first zero is at index 219 (219 * 7 + 3 = 1536 = 6 * 256); shorter
    // bodies contain none.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + 3) % 256);
    return s;
}

// A class seen for the first time is written as the tag FF FF, its schema as a word, the length of
// its name as a word and the name without a terminator. Here that is 3 and 0x0B = 11 characters.
const std::string kRecordClass = Hex("FF FF 03 00 0B 00") + "CTestRecord";
const std::string kOtherClass = Hex("FF FF 00 00 0A 00") + "CTestOther";

// A length up to 254 takes one byte. FF announces a word, and FF FF FF announces a double word.
// The word FFFE marks wide strings, so 65533 is the last length in the word form and 65534 already
// needs the long one. 300 is 0x012C, hence FF 2C 01.
TEST(ArchiveFormatTest, StringLengthPrefixes)
{
    const struct
    {
        size_t nLength;
        const char* pszPrefix;
    } cases[] = {
        {0, "00"},
        {1, "01"},
        // Short strings are copied in pieces of 16, 8, 4 and single bytes: each size at the
        // edges of its piece.
        {3, "03"},
        {4, "04"},
        {7, "07"},
        {8, "08"},
        {15, "0F"},
        {16, "10"},
        {17, "11"},
        {32, "20"},
        {33, "21"},
        {254, "FE"},
        {255, "FF FF 00"},
        {300, "FF 2C 01"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {70000, "FF FF FF 70 11 01 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nLength);
        const std::string body = Body(c.nLength);
        const std::string bytes = Store([&](CArchive& ar) { ar << FromStd(body); });
        EXPECT_EQ(Hex(c.pszPrefix) + body, bytes);
        Load(bytes,
             [&](CArchive& ar)
             {
                 // Starting from a filled string shows that the load replaces the content, above
                 // all in the case of length 0, where no characters follow the prefix.
                 CString str("stale");
                 ar >> str;
                 EXPECT_EQ(body, ToStd(str));
             });
        // Into a caller's room: there when it fits exactly, in the string when one byte short;
        // as the first thing read and after a byte, when the string is in the buffer already.
        for (const size_t nRoom : {c.nLength, c.nLength - 1})
            for (const bool bAfterByte : {false, true})
            {
                // For length 0, nLength - 1 wraps round to the largest size_t, and there is no
                // room one byte short to try.
                if (nRoom > c.nLength)
                    continue;
                SCOPED_TRACE(nRoom);
                SCOPED_TRACE(bAfterByte);
                // The extra 2A in front makes the archive fetch data for the byte first, so the
                // string is then met in the middle of what it holds.
                Load(bAfterByte ? Hex("2A") + bytes : bytes,
                     [&](CArchive& ar)
                     {
                         BYTE by = 0;
                         if (bAfterByte)
                             ar >> by;
                         // One byte more than the archive is told about. The '#' in that last
                         // place is the guard checked at the end.
                         std::string room(nRoom + 1, '#');
                         CString strOther("stale");
                         const int n =
                             ar.ReadStringInto(room.data(), static_cast<UINT>(nRoom), strOther);
                         // A string that fits returns its length and leaves strOther alone. One
                         // that does not returns -1 and arrives whole in strOther, so the caller
                         // loses nothing by offering too little room.
                         if (nRoom == c.nLength)
                         {
                             ASSERT_EQ(static_cast<int>(c.nLength), n);
                             EXPECT_EQ(body, room.substr(0, c.nLength));
                             EXPECT_EQ("stale", ToStd(strOther));
                         }
                         else
                         {
                             ASSERT_EQ(-1, n);
                             EXPECT_EQ(body, ToStd(strOther));
                         }
                         EXPECT_EQ('#', room[nRoom]) << "written past the room";
                     });
            }
    }
}

// A count takes a word up to 65534. FFFF is the sign that a double word follows, so 65535 itself
// cannot use the short form and takes six bytes.
TEST(ArchiveFormatTest, CountPrefixes)
{
    const struct
    {
        DWORD_PTR nCount;
        const char* pszBytes;
    } cases[] = {
        {0, "00 00"},
        {65534, "FE FF"},
        {65535, "FF FF FF FF 00 00"},
        {70000, "FF FF 70 11 01 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nCount);
        const std::string bytes = Store([&](CArchive& ar) { ar.WriteCount(c.nCount); });
        EXPECT_EQ(Hex(c.pszBytes), bytes);
        Load(bytes, [&](CArchive& ar) { EXPECT_EQ(c.nCount, ar.ReadCount()); });
    }
}

// The fields take 1, 2, 2, 4, 4 and 8 bytes with no padding, 21 in all. The two -2 values show the
// width: FE FF as a short, FE FF FF FF as an int.
TEST(ArchiveFormatTest, NumbersAreLittleEndian)
{
    const std::string bytes = Store(
        [](CArchive& ar)
        {
            ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<short>(-2)
               << -2 << static_cast<DWORD>(0x89ABCDEF) << static_cast<LONGLONG>(-3);
        });
    EXPECT_EQ(Hex("AB 34 12 FE FF FE FF FF FF EF CD AB 89 FD FF FF FF FF FF FF FF"), bytes);
    Load(bytes,
         [](CArchive& ar)
         {
             BYTE by;
             WORD w;
             short s;
             int i;
             DWORD dw;
             LONGLONG ll;
             // The order and the types must match the writing side exactly, as the stream holds no
             // mark of either; one wrong width would shift everything after it.
             ar >> by >> w >> s >> i >> dw >> ll;
             EXPECT_EQ(0xAB, by);
             EXPECT_EQ(0x1234, w);
             EXPECT_EQ(-2, s);
             EXPECT_EQ(-2, i);
             EXPECT_EQ(0x89ABCDEFu, dw);
             EXPECT_EQ(-3, ll);
         });
}

// FF FE FF announces a wide string, and the length after it counts UTF-16 units, not bytes: 05 is
// followed by 10 bytes, and a surrogate pair counts as 2. The expected strings are UTF-8, so the
// test relies on that being the system code page.
TEST(ArchiveFormatTest, WideStringsAreReadInTheSystemCodePage)
{
    const struct
    {
        std::string bytes;
        std::string expected;
    } cases[] = {
        // "héllo" in UTF-16.
        {Hex("FF FE FF 05 68 00 E9 00 6C 00 6C 00 6F 00"), "h\xC3\xA9llo"},
        // A character outside the basic plane, as a surrogate pair.
        {Hex("FF FE FF 02 3D D8 00 DE"), "\xF0\x9F\x98\x80"},
        // The wide length takes the long forms too: 300 characters.
        {Hex("FF FE FF FF 2C 01") +
             []
             {
                 // 300 units of 0x0041 make 600 bytes. The length in front is FF 2C 01, the same
                 // escape that narrow strings use.
                 std::string s;
                 for (int i = 0; i < 300; ++i)
                     s += Hex("41 00");
                 return s;
             }(),
         std::string(300, 'A')},
        {Hex("FF FE FF 00"), ""},
    };
    for (const auto& c : cases)
    {
        Load(c.bytes,
             [&](CArchive& ar)
             {
                 CString str;
                 ar >> str;
                 EXPECT_EQ(c.expected, ToStd(str));
             });
        // Never copied as bytes into a caller's room, however much there is.
        Load(c.bytes,
             [&](CArchive& ar)
             {
                 // Larger than the longest expected result, 300 bytes, so the -1 comes from the
                 // string being wide and not from a lack of room.
                 char room[1024];
                 CString str;
                 EXPECT_EQ(-1, ar.ReadStringInto(room, sizeof room, str));
                 EXPECT_EQ(c.expected, ToStd(str));
             });
    }
}

// Classes and objects are numbered in one sequence from 1, in the order they first appear. A tag
// with the top bit set names a class, so 01 80 is 0x8001, class 1, and a new object of it follows.
// A tag without that bit names an object already met, and 00 00 is null.
TEST(ArchiveObjectTest, ClassAndObjectTags)
{
    CTestRecord first(1);
    CTestRecord second(2);
    const std::string bytes = Store(
        [&](CArchive& ar) { ar << &first << &second << &first << static_cast<CObject*>(nullptr); });
    // New class (index 1) and object 2 with its value and null child; then a back-reference
    // to class 1 for object 3; then object 2 again; then null.
    EXPECT_EQ(kRecordClass + Hex("01 00 00 00 00 00") + Hex("01 80 02 00 00 00 00 00") +
                  Hex("02 00") + Hex("00 00"),
              bytes);

    Load(bytes,
         [](CArchive& ar)
         {
             CTestRecord* p1 = nullptr;
             CTestRecord* p2 = nullptr;
             CTestRecord* p3 = nullptr;
             // A non-null start value proves that reading the null tag really overwrites the
             // pointer.
             CTestOther stale;
             CObject* pNull = &stale;
             ar >> p1 >> p2 >> p3 >> pNull;
             ASSERT_NE(nullptr, p1);
             ASSERT_NE(nullptr, p2);
             EXPECT_EQ(1, p1->m_nValue);
             EXPECT_EQ(2, p2->m_nValue);
             EXPECT_EQ(3u, p1->m_nSchemaRead);
             EXPECT_EQ(p1, p3);
             EXPECT_EQ(nullptr, pNull);
             // p3 is the same object as p1, so there are only two to delete.
             delete p1;
             delete p2;
         });
    // The two left are first and second on the stack; the loaded ones are gone after each of the
    // two runs.
    EXPECT_EQ(2, CTestRecord::s_nLive);
}

TEST(ArchiveObjectTest, NestedObjectsShareTheIndexSequence)
{
    CTestRecord parent(1);
    // On the heap because the parent deletes its child. The member is a plain CObject*, so the
    // child may be of another class than the parent.
    parent.m_pChild = new CTestOther;
    static_cast<CTestOther*>(parent.m_pChild)->m_w = 0x0102;
    CTestRecord sibling(2);
    // The parent has its index before its contents are written, so whatever turns up inside it is
    // numbered after it. The third item is already known by then and costs only the tag 04 00.
    const std::string bytes =
        Store([&](CArchive& ar) { ar << &parent << parent.m_pChild << &sibling; });
    // Record class 1, parent 2, other class 3, child 4: the child's second appearance is
    // object 4 and the sibling's class is class 1 again.
    EXPECT_EQ(kRecordClass + Hex("01 00 00 00") + kOtherClass + Hex("02 01") + Hex("04 00") +
                  Hex("01 80 02 00 00 00 00 00"),
              bytes);
    Load(bytes,
         [](CArchive& ar)
         {
             CObject* pParent = nullptr;
             CObject* pChild = nullptr;
             CObject* pSibling = nullptr;
             ar >> pParent >> pChild >> pSibling;
             ASSERT_TRUE(pParent->IsKindOf(RUNTIME_CLASS(CTestRecord)));
             EXPECT_EQ(static_cast<CTestRecord*>(pParent)->m_pChild, pChild);
             EXPECT_TRUE(pChild->IsKindOf(RUNTIME_CLASS(CTestOther)));
             EXPECT_EQ(2, static_cast<CTestRecord*>(pSibling)->m_nValue);
             // pChild belongs to pParent and goes with it; deleting it here as well would free it
             // twice.
             delete pParent;
             delete pSibling;
         });
}

// 0x7FFF is the sign for a big tag, so 0x7FFE is the last index that fits a small one. The big
// form is FF 7F and a double word whose top bit marks a class: object 0x8000 gives FF 7F 00 80 00
// 00, and class 0x8001 gives FF 7F 01 80 00 80.
TEST(ArchiveObjectTest, IndexesPast0x7FFEUseBigTags)
{
    // Class 1, then objects 2 .. 0x8000: the last one no longer fits in a 15-bit tag.
    std::vector<std::unique_ptr<CTestRecord>> records;
    for (int i = 0; i < 0x7FFF; ++i)
        records.push_back(std::make_unique<CTestRecord>(i));
    CTestOther other1;
    CTestOther other2;

    std::string head;
    const std::string bytes = Store(
        [&](CArchive& ar)
        {
            for (const auto& p : records)
                ar << p.get();
            // Data() is read while the archive is still open, so the buffer has to go out first,
            // or head would miss its last bytes.
            ar.Flush();
            head = static_cast<CMemoryFile*>(ar.GetFile())->Data();
            ar << records.front().get() << records.back().get() << &other1 << &other2 << &other1;
        });
    // The first record carries the class description, and the other 0x7FFE carry a 2-byte class
    // tag; each of the 0x7FFF has 6 bytes of content. With a description of 17 bytes that is
    // 262151. Object 0x8000 needs no big tag here, because a new object's own index is not
    // written.
    ASSERT_EQ(kRecordClass.size() + 0x7FFF * 6 + 0x7FFE * 2, head.size());
    // Object 2 again; object 0x8000 again; a new class (0x8001) with object 0x8002; a
    // reference to class 0x8001 for object 0x8003; object 0x8002 again.
    EXPECT_EQ(Hex("02 00") + Hex("FF 7F 00 80 00 00") + kOtherClass + Hex("00 00") +
                  Hex("FF 7F 01 80 00 80") + Hex("00 00") + Hex("FF 7F 02 80 00 00"),
              bytes.substr(head.size()));

    Load(bytes,
         [&](CArchive& ar)
         {
             // Owns each loaded object once. The back-references below return pointers to objects
             // already owned, so they are only compared and not stored.
             std::vector<std::unique_ptr<CObject>> loaded;
             for (size_t i = 0; i < records.size(); ++i)
                 loaded.emplace_back(ar.ReadObject(RUNTIME_CLASS(CTestRecord)));
             // Record i has index i + 2, so the last one, index 0x8000, holds the value 0x7FFE.
             EXPECT_EQ(0x7FFE, static_cast<CTestRecord*>(loaded.back().get())->m_nValue);
             EXPECT_EQ(loaded.front().get(), ar.ReadObject(nullptr));
             EXPECT_EQ(loaded.back().get(), ar.ReadObject(nullptr));
             std::unique_ptr<CObject> pOther1(ar.ReadObject(RUNTIME_CLASS(CTestOther)));
             std::unique_ptr<CObject> pOther2(ar.ReadObject(RUNTIME_CLASS(CTestOther)));
             EXPECT_NE(pOther1, pOther2);
             EXPECT_EQ(pOther1.get(), ar.ReadObject(nullptr));
         });
}

TEST(ArchiveObjectTest, DamagedTagsRaiseTheirCause)
{
    // After record1, index 1 is a class and index 2 an object. The tag 02 80 thus asks for a class
    // where an object stands, and 01 00 for an object where a class stands. In the big form, FF 7F
    // 09 00 00 80 is 0x80000009, class 9 of a sequence still empty.
    const std::string record1 = kRecordClass + Hex("01 00 00 00 00 00");
    const struct
    {
        const char* pszWhat;
        std::string bytes;
        // The first object is read as any class, so that a later tag can refer back to it.
        bool bFirstAsAny;
        int nCause;
    } cases[] = {
        {"unknown class", Hex("FF FF 03 00 0C 00") + "CNoSuchClass", false,
         CArchiveException::badClass},
        {"other schema", Hex("FF FF 04 00 0B 00") + "CTestRecord", false,
         CArchiveException::badSchema},
        {"class not derived from the one asked for", kOtherClass + Hex("00 00"), false,
         CArchiveException::badClass},
        {"overlong class name", Hex("FF FF 03 00 40 00") + std::string(64, 'C'), false,
         CArchiveException::badClass},
        {"class index never read", Hex("01 80"), false, CArchiveException::badIndex},
        {"class index naming an object", record1 + Hex("02 80"), false,
         CArchiveException::badIndex},
        {"big class index out of range", Hex("FF 7F 09 00 00 80"), false,
         CArchiveException::badIndex},
        {"object index never read", Hex("05 00"), false, CArchiveException::badIndex},
        {"object index naming a class", record1 + Hex("01 00"), false, CArchiveException::badIndex},
        {"back-reference of another class", kOtherClass + Hex("00 00") + Hex("02 00"), true,
         CArchiveException::badClass},
        {"empty", "", false, CArchiveException::endOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Owns the objects read before the damage was met and frees them at the end of each case.
        std::vector<std::unique_ptr<CObject>> read;
        const int nCause = ArchiveCause(
            c.bytes,
            [&](CArchive& ar)
            {
                // Only an exception ends this loop. Bytes that were accepted by mistake would run
                // on to endOfFile, which differs from the cause expected of each case but the
                // empty one.
                for (;;)
                {
                    const bool bAny = c.bFirstAsAny && read.empty();
                    read.emplace_back(ar.ReadObject(bAny ? nullptr : RUNTIME_CLASS(CTestRecord)));
                }
            });
        EXPECT_EQ(c.nCause, nCause);
    }
    // This test creates no record of its own on the stack, so the count must be back at zero.
    EXPECT_EQ(0, CTestRecord::s_nLive);
}

// The stream is 44 bytes: 5 for the string, 2 for the count, 29 for the parent with its child and
// 8 for the second record. Cutting it at each length from 0 to 43 stops the load inside every
// field once, for example at 30 with the parent half loaded.
TEST(ArchiveObjectTest, EveryCutRaisesEndOfFileAndLeavesNothingBehind)
{
    CTestRecord parent(7);
    parent.m_pChild = new CTestRecord(8);
    CTestRecord second(9);
    const std::string bytes = Store(
        [&](CArchive& ar)
        {
            ar << CString("name");
            ar.WriteCount(2);
            ar << &parent << &second;
        });
    // Three records are alive here: parent, its child and second.
    const int nLiveBefore = CTestRecord::s_nLive;
    // The pointers free the records whose load completed. One still being loaded has not been
    // returned yet, so the count below also checks that the archive itself disposes of it.
    const auto read = [](CArchive& ar)
    {
        CString str;
        ar >> str;
        ar.ReadCount();
        std::unique_ptr<CObject> p1(ar.ReadObject(RUNTIME_CLASS(CTestRecord)));
        std::unique_ptr<CObject> p2(ar.ReadObject(RUNTIME_CLASS(CTestRecord)));
    };
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause(bytes.substr(0, n), read));
        EXPECT_EQ(nLiveBefore, CTestRecord::s_nLive);
    }
    // The whole stream loads without an exception, so the failures above come from the cuts and
    // not from the reader.
    EXPECT_EQ(-1, ArchiveCause(bytes, read));
}

// Each record takes 16 bytes: 8 for the string, 2 for the class tag and 6 of content. With the
// 6-byte count and the longer first record that makes 1600021, so the limit is 781 + 2 = 783
// calls, where one call a record would be 100000.
TEST(ArchiveBufferTest, ReadsAndWritesGoThroughTheBuffer)
{
    std::vector<std::unique_ptr<CTestRecord>> records;
    for (int i = 0; i < 100000; ++i)
        records.push_back(std::make_unique<CTestRecord>(i));

    CMemoryFile out;
    {
        CArchive ar(&out, CArchive::store, 4096);
        ar.WriteCount(records.size());
        for (const auto& p : records)
            ar << CString("station") << p.get();
        ar.Close();
    }
    const size_t nSize = out.Data().size();
    // Whole buffers, not records, reach the file.
    EXPECT_LE(out.Writes(), static_cast<int>(nSize / 2048 + 2));

    CMemoryFile in(out.Data());
    CArchive ar(&in, CArchive::load, 4096);
    const DWORD_PTR nCount = ar.ReadCount();
    ASSERT_EQ(records.size(), nCount);
    for (DWORD_PTR i = 0; i < nCount; ++i)
    {
        CString str;
        ar >> str;
        // Freed at the end of each turn, which is possible because no later tag in this stream
        // refers back to an earlier record.
        std::unique_ptr<CObject> p(ar.ReadObject(RUNTIME_CLASS(CTestRecord)));
        ASSERT_EQ(static_cast<int>(i), static_cast<CTestRecord*>(p.get())->m_nValue);
    }
    EXPECT_LE(in.Reads(), static_cast<int>(nSize / 2048 + 2));
}

// Four bytes do not fill the buffer, so they reach the file only if the destructor sends them. The
// inner scope ends the archive before the file is looked at.
TEST(ArchiveBufferTest, DestroyedStoringArchiveFlushesUnlessTold)
{
    for (const UINT nMode : {static_cast<UINT>(CArchive::store),
                             static_cast<UINT>(CArchive::store | CArchive::bNoFlushOnDelete)})
    {
        CMemoryFile file;
        {
            CArchive ar(&file, nMode);
            ar << static_cast<DWORD>(0x01020304);
        }
        EXPECT_EQ(nMode & CArchive::bNoFlushOnDelete ? "" : Hex("04 03 02 01"), file.Data());
    }
}

// A load may fetch more than was asked for, so the file can stand past the 2 bytes used. Close
// moves it back, and whoever reads the file next starts at the third byte. It also lets go of the
// file, hence the null.
TEST(ArchiveBufferTest, CloseLeavesTheFileAtTheArchivePosition)
{
    CMemoryFile file(Hex("01 02 03 04 05 06"));
    {
        CArchive ar(&file, CArchive::load);
        WORD w = 0;
        ar >> w;
        ar.Close();
        EXPECT_EQ(nullptr, ar.GetFile());
    }
    EXPECT_EQ(2u, file.GetPosition());
}

// The strings hold 6 and 100007 bytes with their prefixes, then come 100000 raw bytes, a double
// word and a word. Both big reads are far larger than the 512-byte buffer and must still come back
// complete.
TEST(ArchiveBufferTest, BytesInMemoryAreReadWhereTheyLie)
{
    const std::string strLong = Body(100000);
    std::string bytes = Store(
        [&](CArchive& ar)
        {
            ar << CString("short") << CString(strLong.data(), static_cast<int>(strLong.size()));
            // Raw bytes go out without a length, so the reader has to ask for the exact size.
            ar.Write(strLong.data(), static_cast<UINT>(strLong.size()));
            ar << static_cast<DWORD>(0x01020304) << static_cast<WORD>(0x0506);
        });
    // The file uses the storage of bytes itself, so that string must stay unchanged until the end.
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    {
        // A buffer smaller than what one read asks for.
        CArchive ar(&file, CArchive::load, 512);
        CString strShort, strBig;
        ar >> strShort >> strBig;
        EXPECT_EQ("short", std::string(strShort));
        // Built with the length, since strLong contains zero bytes and would otherwise end at the
        // first one.
        EXPECT_EQ(strLong, std::string(strBig, static_cast<size_t>(strBig.GetLength())));
        std::string strRead(strLong.size(), '\0');
        EXPECT_EQ(strRead.size(), ar.Read(strRead.data(), static_cast<UINT>(strRead.size())));
        EXPECT_EQ(strLong, strRead);
        DWORD dw = 0;
        ar >> dw;
        EXPECT_EQ(0x01020304u, dw);
        // The last word is left unread on purpose, which puts the position 2 bytes before the end.
        ar.Close();
    }
    // What the archive did not use stays in the file.
    EXPECT_EQ(bytes.size() - 2, file.GetPosition());
}

// The cause names what the archive is, not what was tried: writing to a loading archive gives
// readOnly, reading from a storing one gives writeOnly.
TEST(ArchiveBufferTest, WrongDirectionIsRefused)
{
    CMemoryFile file(Hex("01 02"));
    CArchive loading(&file, CArchive::load);
    EXPECT_EQ(CArchiveException::readOnly,
              [&]
              {
                  try
                  {
                      loading << static_cast<BYTE>(1);
                  }
                  catch (CArchiveException* e)
                  {
                      const int n = e->m_cause;
                      e->Delete();
                      return n;
                  }
                  // Reached only when nothing was thrown; -1 equals neither cause, so the
                  // comparison fails.
                  return -1;
              }());
    CMemoryFile out;
    CArchive storing(&out, CArchive::store);
    EXPECT_EQ(CArchiveException::writeOnly,
              [&]
              {
                  try
                  {
                      BYTE by;
                      storing >> by;
                  }
                  catch (CArchiveException* e)
                  {
                      const int n = e->m_cause;
                      e->Delete();
                      return n;
                  }
                  return -1;
              }());
}

} // namespace
