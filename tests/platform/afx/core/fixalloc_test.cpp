// CFixedAlloc and the operators DECLARE_FIXED_ALLOC gives a class.
#include <afx.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{

class CPooled
{
    DECLARE_FIXED_ALLOC(CPooled)
public:
    virtual ~CPooled() = default;
    char m_szText[40] = {};
};
IMPLEMENT_FIXED_ALLOC(CPooled, 4)

// Larger than its base: the heap's, not the base's allocator.
class CLarger : public CPooled
{
public:
    std::vector<int> m_arr = std::vector<int>(100, 7);
};

// Aligned as any type of that size can need: its size is a multiple of its alignment.
TEST(FixedAlloc, AlignsEachObjectAsATypeOfItsSizeNeeds)
{
    for (const UINT nSize : {8u, 24u, 32u, 48u, 152u})
    {
        SCOPED_TRACE(nSize);
        const uintptr_t nNeeded =
            std::min<uintptr_t>(nSize & ~(nSize - 1), alignof(std::max_align_t));
        CFixedAlloc alloc(nSize, 5);
        std::vector<void*> arr;
        for (int i = 0; i < 12; ++i)
        {
            arr.push_back(alloc.Alloc());
            EXPECT_EQ(reinterpret_cast<uintptr_t>(arr.back()) % nNeeded, 0u);
        }
        for (void* p : arr)
            alloc.Free(p);
    }
}

TEST(FixedAlloc, GivesDistinctObjectsAndTakesFreedOnesFirst)
{
    CFixedAlloc alloc(24, 3);
    std::set<void*> setSeen;
    std::vector<void*> arr;
    // Across several blocks of three.
    for (int i = 0; i < 10; ++i)
    {
        void* p = alloc.Alloc();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
        std::memset(p, i, 24);
        EXPECT_TRUE(setSeen.insert(p).second);
        arr.push_back(p);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(arr[size_t(i)])[23], i);
    alloc.Free(arr[4]);
    alloc.Free(arr[7]);
    alloc.Free(nullptr);
    EXPECT_EQ(alloc.Alloc(), arr[7]);
    EXPECT_EQ(alloc.Alloc(), arr[4]);
    for (void* p : arr)
        alloc.Free(p);
}

TEST(FixedAlloc, ClassObjectsComeFromThePoolAndDerivedOnesFromTheHeap)
{
    std::vector<CPooled*> arr;
    for (int i = 0; i < 9; ++i)
        arr.push_back(new CPooled);
    CPooled* pFreed = arr.back();
    arr.pop_back();
    delete pFreed;
    CPooled* pAgain = new CPooled;
    EXPECT_EQ(pAgain, pFreed);
    arr.push_back(pAgain);

    // Deleted through the base, with its own size: back to the heap (a sanitizer build fails
    // here if it went to the pool).
    CPooled* pLarger = new CLarger;
    EXPECT_EQ(static_cast<CLarger*>(pLarger)->m_arr[99], 7);
    delete pLarger;
    for (CPooled* p : arr)
        delete p;
}

TEST(FixedAlloc, ObjectsFreedOnAThreadThatEndedAreGivenOutAgain)
{
    CFixedAlloc alloc(64, 8);
    std::vector<void*> arr;
    for (int i = 0; i < 20; ++i)
        arr.push_back(alloc.Alloc());
    const std::set<void*> setMade(arr.begin(), arr.end());
    // This thread's own list is empty once it takes back what another thread freed.
    std::thread(
        [&]
        {
            for (void* p : arr)
                alloc.Free(p);
        })
        .join();
    // Four left of this thread's last block, then the twenty the other thread gave back.
    std::set<void*> setAgain;
    for (int i = 0; i < 24; ++i)
        setAgain.insert(alloc.Alloc());
    for (void* p : setMade)
        EXPECT_EQ(setAgain.count(p), 1u);
    EXPECT_EQ(setAgain.size(), 24u);
    for (void* p : setAgain)
        alloc.Free(p);
}

TEST(FixedAlloc, AThreadEndingAfterTheAllocatorWasDestroyedLeavesItAlone)
{
    auto pAlloc = std::make_unique<CFixedAlloc>(32, 4);
    std::promise<void> used;
    std::promise<void> destroyed;
    std::thread thread(
        [&]
        {
            pAlloc->Free(pAlloc->Alloc());
            used.set_value();
            destroyed.get_future().wait();
        });
    used.get_future().wait();
    pAlloc.reset();
    // A new allocator may take the old one's place in memory; the thread's list is not its.
    CFixedAlloc again(32, 4);
    void* p = again.Alloc();
    destroyed.set_value();
    thread.join();
    void* q = again.Alloc();
    EXPECT_NE(p, q);
    again.Free(p);
    again.Free(q);
}

} // namespace
