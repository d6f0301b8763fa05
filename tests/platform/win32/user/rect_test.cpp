// The rectangle calls: which edges are inside, what an empty result looks like, and a
// destination that is also a source.

#include "windows.h"

#include <gtest/gtest.h>

#include <ostream>

// Beside RECT itself, where the assertions look for them.
static bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

static std::ostream& operator<<(std::ostream& os, const RECT& rc)
{
    return os << '{' << rc.left << ',' << rc.top << ',' << rc.right << ',' << rc.bottom << '}';
}

namespace
{

struct CRectCase
{
    const char* pszName;
    RECT rc1;
    RECT rc2;
    BOOL bIntersects;
    RECT rcIntersection;
    RECT rcUnion;
};

const CRectCase kCases[] = {
    {"overlapping", {0, 0, 10, 5}, {4, 2, 20, 8}, TRUE, {4, 2, 10, 5}, {0, 0, 20, 8}},
    {"nested", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, {0, 0, 10, 10}},
    // Sharing an edge is no overlap: the right edge is outside.
    {"touching", {0, 0, 5, 5}, {5, 0, 9, 5}, FALSE, {0, 0, 0, 0}, {0, 0, 9, 5}},
    {"apart", {0, 0, 2, 2}, {6, 7, 8, 9}, FALSE, {0, 0, 0, 0}, {0, 0, 8, 9}},
    // An empty rectangle counts for nothing in a union, wherever it lies.
    {"empty away from the other",
     {30, 30, 30, 40},
     {1, 1, 3, 3},
     FALSE,
     {0, 0, 0, 0},
     {1, 1, 3, 3}},
    {"inverted", {9, 9, 1, 1}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
    {"both empty", {3, 3, 3, 3}, {5, 1, 2, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"negative coordinates",
     {-5, -5, 0, 0},
     {-2, -8, 3, -1},
     TRUE,
     {-2, -5, 0, -1},
     {-5, -8, 3, 0}},
};

TEST(RectTest, IntersectAndUnion)
{
    for (const CRectCase& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        RECT rc = {7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&rc, &c.rc1, &c.rc2), c.bIntersects);
        EXPECT_EQ(rc, c.rcIntersection);
        EXPECT_EQ(IntersectRect(&rc, &c.rc2, &c.rc1), c.bIntersects);
        EXPECT_EQ(rc, c.rcIntersection);

        const BOOL bUnion = !IsRectEmpty(&c.rcUnion);
        EXPECT_EQ(UnionRect(&rc, &c.rc1, &c.rc2), bUnion);
        EXPECT_EQ(rc, c.rcUnion);
        EXPECT_EQ(UnionRect(&rc, &c.rc2, &c.rc1), bUnion);
        EXPECT_EQ(rc, c.rcUnion);
    }
}

TEST(RectTest, DestinationMayBeASource)
{
    RECT rc = {0, 0, 10, 10};
    const RECT rcOther = {5, 6, 20, 20};
    EXPECT_TRUE(IntersectRect(&rc, &rc, &rcOther));
    EXPECT_EQ(rc, (RECT{5, 6, 10, 10}));

    rc = {0, 0, 10, 10};
    EXPECT_TRUE(UnionRect(&rc, &rcOther, &rc));
    EXPECT_EQ(rc, (RECT{0, 0, 20, 20}));
}

TEST(RectTest, PointsOnTheEdges)
{
    const RECT rc = {2, 3, 12, 8};
    struct
    {
        POINT pt;
        BOOL bInside;
    } const kPoints[] = {
        {{2, 3}, TRUE},  {{11, 7}, TRUE}, {{12, 3}, FALSE}, {{2, 8}, FALSE},
        {{1, 5}, FALSE}, {{5, 2}, FALSE}, {{6, 5}, TRUE},
    };
    for (const auto& p : kPoints)
        EXPECT_EQ(PtInRect(&rc, p.pt), p.bInside) << p.pt.x << ',' << p.pt.y;

    const RECT rcEmpty = {4, 4, 4, 9};
    EXPECT_FALSE(PtInRect(&rcEmpty, POINT{4, 5}));
}

TEST(RectTest, SettingMovingAndGrowing)
{
    RECT rc;
    EXPECT_TRUE(SetRect(&rc, 1, 2, 5, 7));
    EXPECT_EQ(rc, (RECT{1, 2, 5, 7}));
    EXPECT_TRUE(OffsetRect(&rc, -3, 4));
    EXPECT_EQ(rc, (RECT{-2, 6, 2, 11}));
    EXPECT_TRUE(InflateRect(&rc, 1, -2));
    EXPECT_EQ(rc, (RECT{-3, 8, 3, 9}));
    EXPECT_FALSE(IsRectEmpty(&rc));
    // Shrinking past nothing leaves an inverted rectangle, which is empty.
    EXPECT_TRUE(InflateRect(&rc, 0, -1));
    EXPECT_EQ(rc, (RECT{-3, 9, 3, 8}));
    EXPECT_TRUE(IsRectEmpty(&rc));

    RECT rcCopy;
    EXPECT_TRUE(CopyRect(&rcCopy, &rc));
    EXPECT_EQ(rcCopy, rc);
    EXPECT_TRUE(SetRectEmpty(&rcCopy));
    EXPECT_EQ(rcCopy, (RECT{0, 0, 0, 0}));
    EXPECT_TRUE(IsRectEmpty(&rcCopy));
}

TEST(RectTest, NullPointersAreRefused)
{
    RECT rc = {0, 0, 4, 4};
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(SetRectEmpty(nullptr));
    EXPECT_FALSE(CopyRect(nullptr, &rc));
    EXPECT_FALSE(CopyRect(&rc, nullptr));
    EXPECT_FALSE(EqualRect(&rc, nullptr));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(IntersectRect(nullptr, &rc, &rc));
    EXPECT_FALSE(IntersectRect(&rc, nullptr, &rc));
    EXPECT_FALSE(UnionRect(&rc, &rc, nullptr));
    EXPECT_EQ(rc, (RECT{0, 0, 4, 4}));
}

} // namespace
