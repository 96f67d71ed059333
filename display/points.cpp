// Owns the point planner: the listing of a frame's changed elements as points, their grouping by
// pixel value through a small open table, the choice between points and puts, and the bytes sent.
#include "display/points.h"

#include <cstdlib>

#include "display/bands.h"

// The requests' own bytes, as the protocol sizes them.
constexpr int kPutRequestBytes = 40;        // one image put, shared or not
constexpr int kPointsRequestBytes = 12;     // a request of points or of blocks, these apart
constexpr int kForegroundRequestBytes = 16; // the change of the drawing pixel before a group of points
constexpr int kPointBytes = 4;              // one point in a request of points
constexpr int kBlockBytes = 8;              // one filled block in a request of rectangles
constexpr int kMostBlockPoints = 4;         // pixels of a block small enough to draw as points

// The value table: a frame holds at most one value per intensity and black, so the groups never
// run out in practice. A slot holds its value's group plus one, 0 when free; every grouping leaves
// the table free again.
constexpr int kGroupSlots = 1024;       // slots, a power of two
static uint16_t slotGroup[kGroupSlots]; // the group of each slot's value, plus one

bool pointsOpen(PointPlan& plan, int64_t pixels)
{
    plan.room = static_cast<int32_t>(pixels < kMostPoints ? pixels : kMostPoints);
    plan.count = kPointsUnlisted;
    plan.groups = 0;
    const size_t room = static_cast<size_t>(plan.room > 0 ? plan.room : 1);
    plan.at = static_cast<PlanPoint*>(std::malloc(room * sizeof(PlanPoint)));
    plan.pixel = static_cast<uint32_t*>(std::malloc(room * sizeof(uint32_t)));
    plan.group = static_cast<uint16_t*>(std::malloc(room * sizeof(uint16_t)));
    plan.order = static_cast<int32_t*>(std::malloc(room * sizeof(int32_t)));
    if (plan.at && plan.pixel && plan.group && plan.order)
        return true;
    pointsClose(plan);
    return false;
}

void pointsClose(PointPlan& plan)
{
    std::free(plan.at);
    std::free(plan.pixel);
    std::free(plan.group);
    std::free(plan.order);
    plan.at = nullptr;
    plan.pixel = nullptr;
    plan.group = nullptr;
    plan.order = nullptr;
    plan.room = 0;
    plan.count = kPointsUnlisted;
}

static uint32_t pixelAt(const void* frame, int32_t index, int pixelBytes, const uint16_t* pixelMap)
{
    if (pixelBytes == 4)
        return static_cast<const uint32_t*>(frame)[index];
    const uint16_t pixel = static_cast<const uint16_t*>(frame)[index];
    return pixelMap ? pixelMap[pixel] : pixel;
}

// The elements lie anywhere in a frame far larger than the caches, so they go in batches: every
// address of a batch is asked for before it is read.
void pointsList(PointPlan& plan, const void* frame, int pixelBytes, const uint16_t* pixelMap, int width,
                const int32_t* elements, int32_t count, bool lit)
{
    constexpr int32_t kBatch = 32;
    const char* bytes = static_cast<const char*>(frame);
    const uint64_t reciprocal = rowReciprocal(width);
    int32_t points = plan.count;
    for (int32_t first = 0; first < count && points >= 0; first += kBatch) {
        const int32_t batch = count - first < kBatch ? count - first : kBatch;
        for (int32_t j = 0; j < batch; j++)
            __builtin_prefetch(bytes + static_cast<size_t>(elements[first + j]) * pixelBytes);
        for (int32_t j = 0; j < batch; j++) {
            const int32_t index = elements[first + j];
            const uint32_t pixel = pixelAt(frame, index, pixelBytes, pixelMap);
            if (!lit && pixel != 0)
                continue;
            if (points == plan.room) {
                points = kPointsUnlisted;
                break;
            }
            const int row = rowOfElement(index, reciprocal);
            plan.at[points] = {static_cast<int16_t>(index - row * width), static_cast<int16_t>(row)};
            plan.pixel[points] = pixel;
            points++;
        }
    }
    plan.count = points;
}

bool pointsCheaper(int32_t points, int64_t putPixels)
{
    return int64_t{points} * kPointPutPixels <= putPixels;
}

static unsigned firstSlot(uint32_t pixel)
{
    return (pixel * 2654435761u) >> 22;
}

bool pointsGroup(PointPlan& plan)
{
    int groups = 0;
    bool fits = true;
    int32_t* const sizes = plan.groupEnd; // each group's size, then where it starts, then where it ends
    for (int32_t i = 0; i < plan.count; i++) {
        const uint32_t pixel = plan.pixel[i];
        unsigned slot = firstSlot(pixel);
        while (slotGroup[slot] != 0 && plan.groupPixel[slotGroup[slot] - 1] != pixel)
            slot = (slot + 1) & (kGroupSlots - 1);
        if (slotGroup[slot] == 0) {
            if (groups == kMostGroups) {
                fits = false;
                break;
            }
            slotGroup[slot] = static_cast<uint16_t>(groups + 1);
            plan.groupPixel[groups] = pixel;
            sizes[groups] = 0;
            groups++;
        }
        plan.group[i] = static_cast<uint16_t>(slotGroup[slot] - 1);
        sizes[slotGroup[slot] - 1]++;
    }
    // The table is made free again through the values it holds.
    for (int g = 0; g < groups; g++) {
        unsigned slot = firstSlot(plan.groupPixel[g]);
        while (slotGroup[slot] != g + 1)
            slot = (slot + 1) & (kGroupSlots - 1);
        slotGroup[slot] = 0;
    }
    plan.groups = fits ? groups : 0;
    if (!fits)
        return false;
    int32_t position = 0;
    for (int g = 0; g < groups; g++) {
        const int32_t inGroup = sizes[g];
        sizes[g] = position;
        position += inGroup;
    }
    for (int32_t i = 0; i < plan.count; i++)
        plan.order[plan.groupEnd[plan.group[i]]++] = i;
    return true;
}

bool blocksAsPoints(int size)
{
    return size * size <= kMostBlockPoints;
}

int64_t pointsSentBytes(int32_t points, int groups, int size)
{
    const int64_t perPoint = blocksAsPoints(size) ? int64_t{kPointBytes} * size * size : kBlockBytes;
    return int64_t{points} * perPoint + int64_t{groups} * (kPointsRequestBytes + kForegroundRequestBytes);
}

int64_t putSentBytes(int width, int height, int pixelBytes)
{
    return kPutRequestBytes + int64_t{width} * height * pixelBytes;
}
