// The non-window half of the framework: objects and their runtime classes, strings,
// collections, files, archives and the exceptions they throw.
//
// The framework throws pointers to heap exception objects (CException*). Whoever catches one
// calls its Delete().
#pragma once

#include <windows.h>

#include <bit>
#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <memory>
#include <vector>

#define AFXAPI
#define AFX_CDECL
#ifndef PASCAL
#define PASCAL
#endif

typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef UINT* PUINT;

#ifndef ASSERT
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif

class CObject;
class CArchive;
class CString;
class CFile;

/////////////////////////////////////////////////////////////////////////////
// Runtime classes

// One per class that declares itself dynamic. Serializable classes enter theirs into the
// framework's list of classes at start-up (AfxClassInit), so that an archive can create an
// object from the class name it reads.
struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF: the class cannot be serialized.
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    // Next class in the list this class is entered in.
    CRuntimeClass* m_pNextClass;

    // A new object of the class; null when the class cannot be created dynamically or memory
    // runs out.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Reads the schema and the class name as an archive stores them and finds the class among
    // the known ones; null when there is no class of that name.
    static CRuntimeClass* PASCAL Load(CArchive& ar, UINT* pwSchemaNum);
    // Writes the schema, the length of the name and the name.
    void Store(CArchive& ar) const;
    // The known class of that name (the main program's, then the linked extension modules'),
    // or null.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
};

// Enters a class into the list of the module being started: the main program's, or that of
// the extension module whose start-up hook is running (afxdllx.h).
void AFXAPI AfxClassInit(CRuntimeClass* pNewClass);

// A static object of this type enters one class at start-up; it takes the class out of the
// list again when its module goes away, so that no list points into unloaded code.
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

    CRuntimeClass* m_pClass;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name)                                                                 \
    DECLARE_DYNCREATE(class_name)                                                                  \
    friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                       \
    CRuntimeClass class_name::class##class_name = {#class_name,                                    \
                                                   static_cast<int>(sizeof(class class_name)),     \
                                                   wSchema,                                        \
                                                   pfnNew,                                         \
                                                   RUNTIME_CLASS(base_class_name),                 \
                                                   nullptr};                                       \
    CRuntimeClass* class_name::GetRuntimeClass() const                                             \
    {                                                                                              \
        return RUNTIME_CLASS(class_name);                                                          \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* PASCAL class_name::CreateObject()                                                     \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                     \
    CObject* PASCAL class_name::CreateObject()                                                     \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)         \
    static const AFX_CLASSINIT afxClassInit##class_name(RUNTIME_CLASS(class_name));                \
    CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb)                                    \
    {                                                                                              \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                  \
        return ar;                                                                                 \
    }

/////////////////////////////////////////////////////////////////////////////
// CFixedAlloc (platform addition, not part of the framework's documented interface): objects
// of one size, carved from blocks that the allocator keeps until it is destroyed. An object
// freed is the next one given out, so a class whose objects come and go by the thousand (a
// file's records, loaded and dropped again) neither calls the heap per object nor has the
// system take the memory back and fault it in afresh. Each thread keeps the objects it freed in
// a list of its own; a thread that ends gives its list back. Every object must be freed before
// the allocator is destroyed.
//
// DECLARE_FIXED_ALLOC gives a class its operator new and delete over one allocator of its own,
// made with the module that holds the class (IMPLEMENT_FIXED_ALLOC) and destroyed with it; a
// derived class of another size goes to the heap as usual.

class CFixedAlloc
{
public:
    // nAllocSize bytes an object (at least a pointer's), nBlockSize objects a block.
    explicit CFixedAlloc(UINT nAllocSize, UINT nBlockSize = 64);
    ~CFixedAlloc();
    CFixedAlloc(const CFixedAlloc&) = delete;
    CFixedAlloc& operator=(const CFixedAlloc&) = delete;

    UINT GetAllocSize() const { return m_nAllocSize; }
    // Throws std::bad_alloc when no block can be had.
    void* Alloc();
    // p from this allocator's Alloc, or null.
    void Free(void* p);

    // The working, known only to the allocator's source.
    struct CImpl;

private:
    const UINT m_nAllocSize;
    CImpl* m_pImpl;
};

#define DECLARE_FIXED_ALLOC(class_name)                                                            \
public:                                                                                            \
    static void* operator new(size_t nSize)                                                        \
    {                                                                                              \
        return nSize == sizeof(class_name) ? s_alloc.Alloc() : ::operator new(nSize);              \
    }                                                                                              \
    static void operator delete(void* p, size_t nSize)                                             \
    {                                                                                              \
        if (nSize == sizeof(class_name))                                                           \
            s_alloc.Free(p);                                                                       \
        else                                                                                       \
            ::operator delete(p);                                                                  \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    static CFixedAlloc s_alloc;

#define IMPLEMENT_FIXED_ALLOC(class_name, block_size)                                              \
    CFixedAlloc class_name::s_alloc(sizeof(class_name), block_size);

/////////////////////////////////////////////////////////////////////////////
// CObject

class CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();

    // Writes or reads the object's own data; the base has none.
    virtual void Serialize(CArchive& ar);

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

/////////////////////////////////////////////////////////////////////////////
// CString: a byte string in the system's multi-byte code page. The length is kept, so zero
// bytes inside the string are kept too; LPCTSTR arguments end at their first zero. A string of
// up to 23 bytes (most names and addresses) is kept inside the object, a longer one on the
// heap; either way the text is followed by a zero.

class CString
{
public:
    CString() noexcept = default;
    CString(const CString& stringSrc)
    {
        if (!stringSrc.IsOnHeap())
        {
            // The whole inline buffer at once: the text, its terminator and the length are in it.
            std::memcpy(m_achLocal, stringSrc.m_achLocal, sizeof m_achLocal);
        }
        else
            SetString(stringSrc.m_heap.pText, stringSrc.GetLength());
    }
    CString(CString&& stringSrc) noexcept;
    CString(LPCSTR lpsz);
    CString(const unsigned char* psz);
    CString(LPCSTR lpch, int nLength) { SetString(lpch, nLength); }
    CString(char ch, int nRepeat = 1);
    ~CString()
    {
        if (IsOnHeap())
            delete[] m_heap.pText;
    }

    CString& operator=(const CString& stringSrc)
    {
        if (this != &stringSrc)
            SetString(stringSrc.Data(), stringSrc.GetLength());
        return *this;
    }
    CString& operator=(CString&& stringSrc) noexcept;
    CString& operator=(LPCSTR lpsz);
    CString& operator=(const unsigned char* psz);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(Length()); }
    BOOL IsEmpty() const { return Length() == 0; }
    void Empty() { SetLength(0); }

    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCTSTR() const { return Data(); }
    LPCTSTR GetString() const { return Data(); }

    // A buffer of at least nMinBufLength characters plus the terminator, holding the current
    // text; ReleaseBuffer sets the length again (-1: up to the first zero).
    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);
    void FreeExtra();
    // Replaces the text with nLength characters from pszSrc (which may lie in this string), in
    // the string's own storage when it has room.
    void SetString(LPCTSTR pszSrc, int nLength)
    {
        const UINT n = pszSrc == nullptr || nLength <= 0 ? 0 : static_cast<UINT>(nLength);
        if (n > Capacity())
        {
            AssignLonger(pszSrc, n);
            return;
        }
        // memmove takes no null pointer, even for no bytes.
        if (n > 0)
            std::memmove(Data(), pszSrc, n);
        SetLength(n);
    }

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Index of the first match from nStart on, or -1.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCTSTR lpszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCTSTR lpszCharSet) const;

    // Byte-wise: negative, zero or positive.
    int Compare(LPCTSTR lpsz) const;
    int Compare(const CString& str) const;
    // Ignores the case of ASCII letters; double-byte characters compare as they are.
    int CompareNoCase(LPCTSTR lpsz) const;

    CString& operator+=(const CString& str);
    CString& operator+=(LPCTSTR lpsz);
    CString& operator+=(char ch);

    void Format(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCTSTR lpszFormat, va_list argList);

    // Remove white space (or the given characters) from one end.
    void TrimLeft();
    void TrimLeft(char chTarget);
    void TrimLeft(LPCTSTR lpszTargets);
    void TrimRight();
    void TrimRight(char chTarget);
    void TrimRight(LPCTSTR lpszTargets);
    void Trim()
    {
        TrimRight();
        TrimLeft();
    }

    // ASCII letters only; the trail bytes of double-byte characters are left alone.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    int Replace(char chOld, char chNew);
    int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);

private:
    // The longest text kept inside the object.
    static constexpr UINT kLocalLength = 23;
    // The object's last byte tells where the text is. Inside: kLocalLength less its length, so
    // that a text of kLocalLength bytes has its terminator there. On the heap: kOnHeap.
    static constexpr UINT kTag = kLocalLength;
    static constexpr unsigned char kOnHeap = 0x80;

    unsigned char Tag() const { return static_cast<unsigned char>(m_achLocal[kTag]); }
    bool IsOnHeap() const { return Tag() == kOnHeap; }
    UINT Length() const { return IsOnHeap() ? m_heap.nLength : kLocalLength - Tag(); }
    UINT Capacity() const { return IsOnHeap() ? m_heap.nCapacity : kLocalLength; }
    char* Data() { return IsOnHeap() ? m_heap.pText : m_achLocal; }
    const char* Data() const { return IsOnHeap() ? m_heap.pText : m_achLocal; }
    std::string_view View() const { return std::string_view(Data(), Length()); }
    // The length set to n (at most the capacity), the terminator after it.
    void SetLength(UINT n)
    {
        if (IsOnHeap())
        {
            m_heap.pText[n] = '\0';
            m_heap.nLength = n;
        }
        else
            SetInlineLength(n);
    }
    // For a text inside the object: its length set to n (at most kLocalLength).
    void SetInlineLength(UINT n)
    {
        m_achLocal[n] = '\0';
        m_achLocal[kTag] = static_cast<char>(kLocalLength - n);
    }
    // SetString for more text than the storage holds: new storage, then the old let go.
    void AssignLonger(const char* p, UINT n);
    // Takes pHeap (of nCapacity characters, more than kLocalLength, and the terminator after
    // its nLength characters) as the storage, the old heap storage freed.
    void Adopt(char* pHeap, size_t nLength, size_t nCapacity);
    // Room for at least n characters and the terminator, the text kept.
    void Reserve(size_t n);
    // The length set to n, new characters ch.
    void Resize(size_t n, char ch);
    void Append(const char* p, size_t n);
    void Erase(size_t nStart, size_t nCount);

    struct CHeapText
    {
        char* pText;
        UINT nLength;
        UINT nCapacity;
    };
    static_assert(sizeof(CHeapText) <= kTag, "the tag byte stays clear of the heap text's members");
    // An empty text inside the object to begin with.
    union
    {
        char m_achLocal[kLocalLength + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLocalLength};
        CHeapText m_heap;
    };
};
static_assert(sizeof(CString) == 24, "a CString is three words");

CString AFXAPI operator+(const CString& string1, const CString& string2);
CString AFXAPI operator+(const CString& string, LPCTSTR lpsz);
CString AFXAPI operator+(LPCTSTR lpsz, const CString& string);
CString AFXAPI operator+(const CString& string, char ch);
CString AFXAPI operator+(char ch, const CString& string);

bool AFXAPI operator==(const CString& s1, const CString& s2);
bool AFXAPI operator==(const CString& s1, LPCTSTR s2);
bool AFXAPI operator==(LPCTSTR s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, LPCTSTR s2);
bool AFXAPI operator<(LPCTSTR s1, const CString& s2);
bool AFXAPI operator>(const CString& s1, const CString& s2);
bool AFXAPI operator<=(const CString& s1, const CString& s2);
bool AFXAPI operator>=(const CString& s1, const CString& s2);

/////////////////////////////////////////////////////////////////////////////
// Exceptions

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    // An exception made with bAutoDelete is on the heap and Delete() frees it; one made
    // without (on the stack, or a static one) is left alone by Delete().
    explicit CException(BOOL bAutoDelete = TRUE);
    ~CException() override;

    void Delete();
    // A short description for the user; never the contents of a file.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE);
    ~CMemoryException() override;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };

    explicit CFileException(int cause = CFileException::none, LONG lOsError = -1,
                            LPCTSTR lpszArchiveName = nullptr);
    ~CFileException() override;

    // The cause that stands for a system error code.
    static int PASCAL OsErrorToException(LONG lOsError);
    [[noreturn]] static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause = CArchiveException::none,
                               LPCTSTR lpszArchiveName = nullptr);
    ~CArchiveException() override;

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1,
                                               LPCTSTR lpszFileName = nullptr);
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);

/////////////////////////////////////////////////////////////////////////////
// Collections

// Iteration position of a collection; null past the end.
struct tagPOSITION
{
};
typedef tagPOSITION* POSITION;

class CStringArray : public CObject
{
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray();
    ~CStringArray() override;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_arr.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_arr.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are empty; shrinking drops the elements past the new end. nGrowBy is
    // accepted and has no effect: growth is amortised anyway.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void FreeExtra() { m_arr.shrink_to_fit(); }
    void RemoveAll() { m_arr.clear(); }

    const CString& GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, LPCTSTR newElement);
    void SetAt(INT_PTR nIndex, const CString& newElement);
    CString& ElementAt(INT_PTR nIndex);
    const CString* GetData() const { return m_arr.data(); }
    CString* GetData() { return m_arr.data(); }
    // Sets the element, growing the array first when nIndex is past the end.
    void SetAtGrow(INT_PTR nIndex, const CString& newElement);
    INT_PTR Add(LPCTSTR newElement);
    INT_PTR Add(const CString& newElement);
    INT_PTR Append(const CStringArray& src);
    void Copy(const CStringArray& src);

    const CString& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    CString& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Inserting past the end grows the array first.
    void InsertAt(INT_PTR nIndex, const CString& newElement, INT_PTR nCount = 1);
    void InsertAt(INT_PTR nStartIndex, const CStringArray* pNewArray);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

    // The count, then each string.
    void Serialize(CArchive& ar) override;

private:
    std::vector<CString> m_arr;
};

namespace detail
{

// The hash of the framework's maps: keyed with a secret drawn once per process, so that keys
// from a file cannot be chosen to fall into one bucket.
UINT HashKeyBytes(const char* p, size_t n);

} // namespace detail

// A map from string keys to object pointers. Look-ups are hashed; iteration visits the keys in
// the order they were first inserted: SetAt on a present key keeps its place, a key removed
// and inserted again goes to the end. The map does not own the objects.
class CMapStringToOb : public CObject
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    // nBlockSize is accepted; the entries' blocks grow with the map instead.
    explicit CMapStringToOb(INT_PTR nBlockSize = 10);
    ~CMapStringToOb() override;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(LPCTSTR key, CObject*& rValue) const;
    // The value slot of key, added with a null value when the key is new.
    CObject*& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, CObject* newValue);
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const;
    // Gives the entry at rNextPosition and moves it on. Removing the entry just given is
    // allowed while iterating.
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CObject*& rValue) const;

    // Sizes the table for hashSize entries before the first entry goes in; the table still
    // grows with the map. bAllocNow is accepted; the table is made at the first insert either
    // way.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
    // The number of places in the table: at least twice the number of entries once made.
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // The key's hash. Once the table is made, the key's place in it is also fetched towards
    // the processor: a caller that asks for it some work ahead of a look-up or an insert of the
    // key finds that place at hand.
    UINT HashKey(LPCTSTR key) const;

    // Storing: the count, then for each entry the key and the object (WriteObject). Loading:
    // the count, then each key and object, entered at once.
    void Serialize(CArchive& ar) override;

private:
    // An entry, in a list in insertion order. Entries are named by their number in the
    // blocks plus one, so that 0 names none: four bytes where a pointer takes eight, in every
    // link and every place of the table.
    struct CAssoc
    {
        UINT nPrev;
        UINT nNext; // the next free entry while it is free
        CString key;
        CObject* value;
    };
    // A place in the table, open-addressed: an entry's key hash is kept beside it, so a look-up
    // passes other keys without reading their entries. Empty when nAssoc is 0.
    struct CSlot
    {
        UINT nHash;
        UINT nAssoc;
    };

    // Entry n, in the blocks: entry n is place n - 1 of blocks that double as the map grows, so
    // a large map has few blocks, its entries in insertion order.
    CAssoc* Assoc(UINT n) const;

    // The place of key: the one holding it, else the empty one where it would go (bFound
    // false). Only once the table is made.
    size_t FindSlot(LPCTSTR key, size_t nLength, UINT nHash, bool& bFound) const;
    size_t HomeOf(UINT nHash) const;
    // Enters a new key at the empty place nSlot that FindSlot gave; returns its entry.
    CAssoc* NewAssoc(LPCTSTR key, size_t nLength, UINT nHash, size_t nSlot);
    void FreeAssoc(UINT n);
    void Rehash(size_t nSlots);

    std::vector<CSlot> m_arrSlots;
    UINT m_nHashTableSize;
    INT_PTR m_nCount;
    UINT m_nHead;
    UINT m_nTail;
    UINT m_nFree;
    // Entries handed out so far, in use or free: [1, m_nMade].
    UINT m_nMade;
    // Raw storage, released all together by RemoveAll.
    std::vector<CAssoc*> m_arrBlocks;
};

/////////////////////////////////////////////////////////////////////////////
// CFile: a file over the kernel's file calls

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition
    {
        begin = 0x0,
        current = 0x1,
        end = 0x2
    };

    static const HANDLE hFileNull;

    CFile();
    // Takes over an open handle; it is not closed with the object.
    explicit CFile(HANDLE hFile);
    // Opens the file or throws a CFileException*.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the file if it is still open, reporting nothing.
    ~CFile() override;

    // FALSE on failure, with the cause, the system error and the file name in *pError.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // The number of bytes read, less than nCount only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes or throws (diskFull when the disk takes fewer).
    virtual void Write(const void* lpBuf, UINT nCount);
    // Puts the written data on the disk.
    virtual void Flush();

    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG dwNewLen);

    // Closes the file; throws when the system reports an error.
    virtual void Close();
    // Closes the file and never throws.
    virtual void Abort();

    // The full path of the open file.
    virtual CString GetFilePath() const { return m_strFileName; }
    // The name after the last separator.
    virtual CString GetFileName() const;

    // Direct buffering, for an archive: with bufferCheck, bufferDirect when the file's bytes
    // can be read where they lie; with bufferRead, up to nCount of the bytes at the position,
    // [*ppBufStart, *ppBufMax), taken as read. A file on disk has no such bytes and gives 0.
    enum BufferCommand
    {
        bufferRead,
        bufferWrite,
        bufferCommit,
        bufferCheck
    };
    enum BufferFlags
    {
        bufferDirect = 0x01,
        bufferBlocking = 0x02
    };
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                              void** ppBufMax = nullptr);

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// A file in memory. Over a caller's buffer (nGrowBytes 0) it reads and writes within that
// buffer, which stays the caller's; otherwise it grows its own, by at least nGrowBytes.
class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    UINT Read(void* lpBuf, UINT nCount) override;
    // Past a caller's fixed buffer: CMemoryException.
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override {}
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void SetLength(ULONGLONG dwNewLen) override;
    void Close() override;
    void Abort() override;
    CString GetFilePath() const override { return CString(); }
    // Reading only: a loading archive takes the bytes where they lie. Writes go through
    // Write, which may move the buffer.
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                      void** ppBufMax = nullptr) override;

private:
    void GrowTo(size_t nSize);

    BYTE* m_lpBuffer;
    size_t m_nBufferSize;
    size_t m_nFileSize;
    size_t m_nPosition;
    UINT m_nGrowBytes;
    bool m_bOwnsBuffer;
};

/////////////////////////////////////////////////////////////////////////////
// CArchive: the framework's persistent format over a CFile, little-endian, buffered.

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    // nBufSize bytes of buffer (lpBuf, or one of the archive's own); every read and write
    // goes through it.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // A storing archive still open is flushed unless made with bNoFlushOnDelete.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_nBufCur == m_nBufMax; }
    CFile* GetFile() const { return m_pFile; }
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read gives fewer than nMax bytes only at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Storing: writes the buffer to the file. Loading: gives back to the file what was
    // buffered and not read, so that its position is the archive's.
    void Flush();
    // Flushes and detaches from the file, which stays open.
    void Close();
    // Detaches from the file, dropping what is buffered; never throws.
    void Abort();

    CArchive& operator<<(BYTE by) { return Put<BYTE>(by); }
    CArchive& operator<<(WORD w) { return Put<WORD>(w); }
    CArchive& operator<<(short w) { return Put<short>(w); }
    CArchive& operator<<(char ch) { return Put<BYTE>(ch); }
    // int and LONG are both 32 bits here, as are UINT and DWORD.
    CArchive& operator<<(int i) { return Put<int32_t>(i); }
    CArchive& operator<<(DWORD dw) { return Put<DWORD>(dw); }
    CArchive& operator<<(LONGLONG dwdw) { return Put<LONGLONG>(dwdw); }
    CArchive& operator<<(ULONGLONG dwdw) { return Put<ULONGLONG>(dwdw); }

    CArchive& operator>>(BYTE& by) { return Get<BYTE>(by); }
    CArchive& operator>>(WORD& w) { return Get<WORD>(w); }
    CArchive& operator>>(short& w) { return Get<short>(w); }
    CArchive& operator>>(char& ch) { return Get<BYTE>(ch); }
    CArchive& operator>>(int& i) { return Get<int32_t>(i); }
    CArchive& operator>>(DWORD& dw) { return Get<DWORD>(dw); }
    CArchive& operator>>(LONGLONG& dwdw) { return Get<LONGLONG>(dwdw); }
    CArchive& operator>>(ULONGLONG& dwdw) { return Get<ULONGLONG>(dwdw); }

    // Counts: below 0xFFFF one WORD, else 0xFFFF and a DWORD.
    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Objects with their class tags and back-references. ReadObject refuses (badClass) an
    // object not derived from pClass when pClass is given.
    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteObject(const CObject* pOb);
    // A class tag alone. With pObTag null an object tag is refused (badIndex).
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr,
                             UINT* pSchema = nullptr, DWORD* pObTag = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Counts an object as stored or read without writing or reading it, so that later
    // references to it are back-references.
    void MapObject(const CObject* pOb);
    // Storing: room for nHashSize objects and classes in the table of those written, made
    // before the first is written, so that a large store does not make it grow step by step.
    // nBlockSize is accepted; the table has no blocks.
    void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);
    // Loading: room for nGrowBy more objects and classes in the table of those read, made at
    // once, so that a large load does not make it grow step by step.
    void SetLoadParams(UINT nGrowBy = 1024);
    // Storing: a hint that pOb is written soon; changes nothing that is written.
    void PrepareToStore(const CObject* pOb) const;

    // The schema of the object being read, while its Serialize runs; (UINT)-1 otherwise.
    UINT m_nObjectSchema;
    CString m_strFileName;

    // String length prefixes (used by CString's operators).
    UINT ReadStringLength(int& nCharSize);
    void WriteStringLength(DWORD_PTR nLength);
    // Platform addition, not part of the framework's documented interface: reads a string
    // stored as operator<<(CString) stores it, for a caller that keeps short ones in storage of
    // its own. A byte string of at most nRoom bytes is copied to pDest and its length returned;
    // any other (longer, or wide and converted as operator>> converts it) is read into strOther
    // and -1 returned.
    int ReadStringInto(char* pDest, UINT nRoom, CString& strOther);
    // Platform addition: writes nLength bytes from p as operator<<(CString) writes a string of
    // them.
    void WriteStringFrom(const char* p, UINT nLength);

private:
    enum class LoadKind : BYTE
    {
        null,
        cls,
        object,
        // An object whose Serialize failed: it was destroyed.
        dead
    };
    struct LoadEntry
    {
        void* p;
        UINT nSchema;
        LoadKind kind;
    };
    void FillBuffer(UINT nBytesNeeded);
    void EnsureReadable(UINT nBytes);
    void EnsureWritable(UINT nBytes);
    // Whether nBytes can be read straight from the buffer: a loading archive that holds them.
    bool HasBuffered(UINT nBytes) const { return IsLoading() && m_nBufMax - m_nBufCur >= nBytes; }
    // Whether nBytes can go straight into the buffer: a storing archive with a file, and room.
    bool HasRoomToStore(UINT nBytes) const
    {
        return IsStoring() && m_pFile != nullptr && m_nBufSize - m_nBufCur >= nBytes;
    }
    // Throws unless this is a storing archive with a file: EnsureWritable(0), without the call
    // when all is well.
    void CheckStoring()
    {
        if (!HasRoomToStore(0))
            EnsureWritable(0);
    }
    void WriteBuffer();
    void CheckMapCount() const;
    void ReadBytesExactly(void* p, UINT n);
    // A byte string of at most nMax bytes that lies in the buffer whole with its one-byte
    // length: taken (nLength set), its bytes where they lie; null, nothing taken, otherwise.
    const char* TakeShortString(UINT nMax, UINT& nLength);
    // The rest of WriteStringFrom and of the string operators: a string that is long, wide or
    // not in the buffer whole.
    void PutLongString(const char* p, UINT nLength);
    void ReadLongString(CString& string);
    // The text of a string whose length prefix was read.
    void ReadStringText(UINT nLength, int nCharSize, CString& string);
    [[noreturn]] void ThrowEndOfFile() const;

    // Numbers little-endian, straight in the buffer while it has room; inline, as a record's
    // fields are read and written by the million.
    template <typename T> void WriteLE(T value);
    template <typename T> T ReadLE();
    // The operators: a value as the archive's type Wire.
    template <typename Wire, typename T> CArchive& Put(T value)
    {
        WriteLE(static_cast<Wire>(value));
        return *this;
    }
    template <typename Wire, typename T> CArchive& Get(T& value)
    {
        value = static_cast<T>(ReadLE<Wire>());
        return *this;
    }

    friend CArchive& AFXAPI operator>>(CArchive& ar, CString& string);
    friend CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);

    UINT m_nMode;
    CFile* m_pFile;
    // Not cleared when made: only bytes read or written are ever used.
    std::unique_ptr<BYTE[]> m_pOwnBuffer;
    BYTE* m_pBuf;
    UINT m_nBufSize;
    // Loading: bytes [m_nBufCur, m_nBufMax) are read and not yet used. Storing: bytes
    // [0, m_nBufCur) wait to be written.
    UINT m_nBufCur;
    UINT m_nBufMax;
    // Loading from a file whose bytes are read where they lie (CFile::bufferDirect): m_pBuf
    // points into the file, no own buffer.
    bool m_bDirect = false;
    // Index 0 is the null reference; each new class and object takes the next.
    DWORD m_nMapCount;
    // What a storing archive has written, by address, with its index; made by the first
    // object or class stored.
    struct CStoredTable;
    struct CStoredTableDelete
    {
        void operator()(CStoredTable* p) const;
    };
    std::unique_ptr<CStoredTable, CStoredTableDelete> m_pStored;
    CStoredTable& Stored();
    // The class written last and its index, once it was written.
    const CRuntimeClass* m_pLastClass = nullptr;
    DWORD m_nLastClassIndex = 0;
    std::vector<LoadEntry> m_arrLoaded;
};

template <typename T> inline void CArchive::WriteLE(T value)
{
    // Into the buffer without further checks while it has room: only a storing archive's
    // buffer holds bytes to write.
    if (!HasRoomToStore(sizeof(T)))
        EnsureWritable(sizeof(T));
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    // Through a local pointer: a store through a byte pointer could change the archive's own
    // members, which the compiler would then read again after every byte.
    BYTE* p = m_pBuf + m_nBufCur;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(p, &u, sizeof(T));
    else
        for (size_t i = 0; i < sizeof(T); ++i)
        {
            p[i] = static_cast<BYTE>(u & 0xFF);
            u = static_cast<U>(u >> 8);
        }
    m_nBufCur += sizeof(T);
}

template <typename T> inline T CArchive::ReadLE()
{
    // What the buffer holds is read without further checks: only a loading archive has any.
    if (!HasBuffered(sizeof(T)))
        EnsureReadable(sizeof(T));
    using U = std::make_unsigned_t<T>;
    U u = 0;
    const BYTE* p = m_pBuf + m_nBufCur;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&u, p, sizeof(T));
    else
        for (size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | (static_cast<U>(p[i]) << (8 * i)));
    m_nBufCur += sizeof(T);
    return static_cast<T>(u);
}

inline const char* CArchive::TakeShortString(UINT nMax, UINT& nLength)
{
    // Most strings are short and in the buffer whole, their one-byte length with them.
    if (!HasBuffered(1))
        return nullptr;
    const UINT nShort = m_pBuf[m_nBufCur];
    if (nShort >= 0xFF || nShort > nMax || !HasBuffered(nShort + 1))
        return nullptr;
    const char* p = reinterpret_cast<const char*>(m_pBuf + m_nBufCur + 1);
    m_nBufCur += nShort + 1;
    nLength = nShort;
    return p;
}

inline void CArchive::WriteStringFrom(const char* p, UINT nLength)
{
    // A short string with room in the buffer: its one-byte length and its bytes at once.
    if (nLength < 0xFF && HasRoomToStore(nLength + 1))
    {
        // Through a local pointer, as WriteLE does: the byte stored could be the archive's own.
        BYTE* pOut = m_pBuf + m_nBufCur;
        m_nBufCur += nLength + 1;
        pOut[0] = static_cast<BYTE>(nLength);
        if (nLength > 0)
            std::memmove(pOut + 1, p, nLength);
        return;
    }
    PutLongString(p, nLength);
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb);
CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb);
CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb);
// Length prefix, then the bytes. Reading takes wide strings too, converted to the system code
// page. A short string is read and written inline: a record's fields are strings, by the
// million in a large file.
inline CArchive& AFXAPI operator<<(CArchive& ar, const CString& string)
{
    ar.WriteStringFrom(string, static_cast<UINT>(string.GetLength()));
    return ar;
}
inline CArchive& AFXAPI operator>>(CArchive& ar, CString& string)
{
    UINT nShort = 0;
    if (const char* p = ar.TakeShortString(0xFE, nShort))
        // Straight into the string's storage.
        string.SetString(p, static_cast<int>(nShort));
    else
        ar.ReadLongString(string);
    return ar;
}
