// LocalAlloc and LocalFree: fixed blocks, and a free that refuses what it never handed out.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

TEST(LocalMemory, BlocksAreFixedAndFreedOnce)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;
    memset(p, 0xAB, 64);
    // A block of no bytes is a block of its own all the same.
    HLOCAL hEmpty = LocalAlloc(LMEM_FIXED, 0);
    HLOCAL hOtherEmpty = LocalAlloc(LMEM_FIXED, 0);
    ASSERT_NE(hEmpty, nullptr);
    EXPECT_NE(hEmpty, hOtherEmpty);

    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalFree(hEmpty), nullptr);
    EXPECT_EQ(LocalFree(hOtherEmpty), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    // Freed twice, or never handed out: refused, the handle given back, the heap intact.
    int nLocal = 0;
    for (HLOCAL hBad : {static_cast<HLOCAL>(p), static_cast<HLOCAL>(&nLocal)})
    {
        SetLastError(0);
        EXPECT_EQ(LocalFree(hBad), hBad);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // Moveable memory does not exist here.
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(0x0002, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocalMemory, ManyBlocksFreedInAnyOrderAreEachKnownUntilFreed)
{
    // Enough blocks that the table of known blocks grows and its entries move as others go.
    std::vector<HLOCAL> arrBlocks;
    for (int i = 0; i < 5000; ++i)
    {
        arrBlocks.push_back(LocalAlloc(LMEM_FIXED, static_cast<size_t>(i % 97)));
        ASSERT_NE(arrBlocks.back(), nullptr);
    }
    std::mt19937 random(7);
    std::shuffle(arrBlocks.begin(), arrBlocks.end(), random);
    for (size_t i = 0; i < arrBlocks.size(); ++i)
    {
        ASSERT_EQ(LocalFree(arrBlocks[i]), nullptr) << i;
        // Every block already freed is refused; every later one is still known (checked at
        // the end, when each is freed in turn).
        if (i % 500 == 0)
        {
            for (size_t j = 0; j <= i; ++j)
                ASSERT_EQ(LocalFree(arrBlocks[j]), arrBlocks[j]) << j;
        }
    }
}

} // namespace
