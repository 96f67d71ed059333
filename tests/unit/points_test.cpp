// The point planner: the listed elements become points at their column and row with the frame's
// pixel (mapped at 16 bits), the black ones alone from a clear, until the room runs out; the
// grouping puts equal values together in the order first found and gives up past the most groups,
// leaving its table free; the choice between points and puts; and the bytes each way sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/points.h"

namespace {

// A plan opened for a bitmap of the given elements, closed at the end of the test.
struct Plan {
    PointPlan plan = {};
    explicit Plan(int64_t pixels) { EXPECT_TRUE(pointsOpen(plan, pixels)); }
    ~Plan() { pointsClose(plan); }
};

// The values of the points in grouped order.
std::vector<uint32_t> groupedValues(const PointPlan& plan)
{
    std::vector<uint32_t> values;
    for (int32_t k = 0; k < plan.count; k++)
        values.push_back(plan.pixel[plan.order[k]]);
    return values;
}

TEST(Points, ListedElementsBecomePointsWithTheirPixels)
{
    const int width = 7;
    std::vector<uint32_t> frame(static_cast<size_t>(width) * 5, 0);
    frame[3] = 0x112233;
    frame[width * 2 + 6] = 0x445566;
    frame[width * 4] = 0x778899;
    Plan open(static_cast<int64_t>(frame.size()));
    PointPlan& plan = open.plan;
    EXPECT_EQ(plan.count, kPointsUnlisted) << "a new plan lists nothing";
    plan.count = 0;
    const int32_t cleared[] = {1, width * 4, width * 3 + 2}; // two now black, one stored again
    const int32_t stored[] = {3, width * 2 + 6, width * 4};
    pointsList(plan, frame.data(), 4, nullptr, width, cleared, 3, false);
    pointsList(plan, frame.data(), 4, nullptr, width, stored, 3, true);
    ASSERT_EQ(plan.count, 5);
    const PlanPoint at[] = {{1, 0}, {2, 3}, {3, 0}, {6, 2}, {0, 4}};
    const uint32_t pixel[] = {0, 0, 0x112233, 0x445566, 0x778899};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.at[i].x, at[i].x);
        EXPECT_EQ(plan.at[i].y, at[i].y);
        EXPECT_EQ(plan.pixel[i], pixel[i]);
    }
}

TEST(Points, SixteenBitPixelsGoThroughTheMap)
{
    std::vector<uint16_t> map(65536);
    for (size_t p = 0; p < map.size(); p++)
        map[p] = static_cast<uint16_t>(p ^ 0x5555);
    const uint16_t frame[] = {0, 0x1234, 0x5555};
    Plan open(8);
    PointPlan& plan = open.plan;
    plan.count = 0;
    const int32_t listed[] = {0, 1, 2};
    pointsList(plan, frame, 2, map.data(), 3, listed, 3, false); // only 0x5555 maps to black
    ASSERT_EQ(plan.count, 1);
    EXPECT_EQ(plan.at[0].x, 2);
    pointsList(plan, frame, 2, map.data(), 3, listed, 3, true);
    ASSERT_EQ(plan.count, 4);
    EXPECT_EQ(plan.pixel[1], 0x5555u);
    EXPECT_EQ(plan.pixel[2], 0x1234u ^ 0x5555u);
    EXPECT_EQ(plan.pixel[3], 0u);
    plan.count = 0;
    pointsList(plan, frame, 2, nullptr, 3, listed, 3, true);
    EXPECT_EQ(plan.pixel[1], 0x1234u) << "without a map the frame's own pixel";
}

// The room is the bitmap's elements up to kMostPoints; a listing past it leaves nothing listed,
// and so does any listing after.
TEST(Points, PastTheRoomNothingIsListed)
{
    Plan small(4);
    EXPECT_EQ(small.plan.room, 4);
    Plan large(int64_t{1} << 30);
    EXPECT_EQ(large.plan.room, kMostPoints);
    const uint32_t frame[4] = {1, 2, 3, 4};
    const int32_t listed[] = {0, 1, 2, 3, 0};
    PointPlan& plan = small.plan;
    plan.count = 0;
    pointsList(plan, frame, 4, nullptr, 4, listed, 4, true);
    EXPECT_EQ(plan.count, 4);
    pointsList(plan, frame, 4, nullptr, 4, listed + 4, 1, true);
    EXPECT_EQ(plan.count, kPointsUnlisted);
    pointsList(plan, frame, 4, nullptr, 4, listed, 1, true);
    EXPECT_EQ(plan.count, kPointsUnlisted);
}

TEST(Points, GroupingPutsEqualValuesTogetherInTheOrderFound)
{
    Plan open(16);
    PointPlan& plan = open.plan;
    const uint32_t values[] = {7, 3, 7, 0, 3, 7, 9, 0};
    plan.count = 8;
    for (int i = 0; i < 8; i++) {
        plan.at[i] = {static_cast<int16_t>(i), 0};
        plan.pixel[i] = values[i];
    }
    ASSERT_TRUE(pointsGroup(plan));
    ASSERT_EQ(plan.groups, 4);
    const uint32_t groupPixel[] = {7, 3, 0, 9};
    const int32_t groupEnd[] = {3, 5, 7, 8};
    for (int g = 0; g < 4; g++) {
        EXPECT_EQ(plan.groupPixel[g], groupPixel[g]);
        EXPECT_EQ(plan.groupEnd[g], groupEnd[g]);
    }
    const int32_t order[] = {0, 2, 5, 1, 4, 3, 7, 6};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(plan.order[k], order[k]) << k;
}

// One value more than the groups: refused, nothing grouped, and the table is free for the next
// frame, whose values all find their own groups again.
TEST(Points, MoreValuesThanGroupsAreRefusedAndTheTableIsLeftFree)
{
    Plan open(kMostGroups + 1);
    PointPlan& plan = open.plan;
    plan.count = kMostGroups + 1;
    for (int32_t i = 0; i < plan.count; i++) {
        plan.at[i] = {static_cast<int16_t>(i), 0};
        plan.pixel[i] = static_cast<uint32_t>(i) * 1024u; // values that share first slots
    }
    EXPECT_FALSE(pointsGroup(plan));
    EXPECT_EQ(plan.groups, 0);
    plan.count = kMostGroups;
    ASSERT_TRUE(pointsGroup(plan));
    EXPECT_EQ(plan.groups, kMostGroups);
    for (int32_t i = 0; i < plan.count; i++)
        EXPECT_EQ(plan.pixel[plan.order[i]], static_cast<uint32_t>(i) * 1024u);
    for (int32_t i = 0; i < plan.count; i++)
        plan.pixel[i] = 5;
    ASSERT_TRUE(pointsGroup(plan));
    EXPECT_EQ(plan.groups, 1) << "a value left in the table would split the group";
    EXPECT_EQ(groupedValues(plan), std::vector<uint32_t>(static_cast<size_t>(kMostGroups), 5u));
}

// A point costs the server as much as 24 pixels of a put: points while they cost no more.
TEST(Points, PointsWhileTheyCostNoMoreThanThePuts)
{
    struct Case {
        int32_t points;
        int64_t putPixels;
        bool cheaper;
    };
    const Case cases[] = {
        {0, 0, true},
        {1, kPointPutPixels - 1, false},
        {1, kPointPutPixels, true},
        {1000, 1000 * kPointPutPixels, true},
        {1000, 1000 * kPointPutPixels - 1, false},
        {kMostPoints, int64_t{kMostPoints} * kPointPutPixels, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointsCheaper(c.points, c.putPixels), c.cheaper)
            << c.points << " points, " << c.putPixels << " pixels";
}

// Four bytes a point, eight a filled block, and 28 a group for the request and the change of the
// drawing pixel; blocks of up to four pixels go as their points. A put is its pixels and 40 bytes.
TEST(Points, TheBytesEachWaySends)
{
    Plan open(100);
    PointPlan& plan = open.plan;
    plan.count = 10;
    for (int i = 0; i < 10; i++)
        plan.pixel[i] = static_cast<uint32_t>(i % 3);
    ASSERT_TRUE(pointsGroup(plan));
    struct Case {
        int size;
        bool asPoints;
        int64_t bytes;
    };
    const Case cases[] = {
        {1, true, 10 * 4 + 3 * 28},
        {2, true, 10 * 16 + 3 * 28},
        {3, false, 10 * 8 + 3 * 28},
        {8, false, 10 * 8 + 3 * 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(blocksAsPoints(c.size), c.asPoints);
        EXPECT_EQ(pointsSentBytes(plan.count, plan.groups, c.size), c.bytes);
    }
    EXPECT_EQ(putSentBytes(16, 4, 4), 40 + 16 * 4 * 4);
    EXPECT_EQ(putSentBytes(3, 2, 2), 40 + 3 * 2 * 2);
}

} // namespace
