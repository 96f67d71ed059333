// The point planner: a frame's changed pixels as points, as the engine's record lists them (with the
// frame's pixel of each, 16-bit pixels mapped through the visual's map when given; a listing past the
// room leaves the changes unlisted), grouped by pixel value so that each value is one drawing
// request; the choice between drawing them and putting the changed bands; and the bytes either
// sends the server. The X backend carries out the plan.
#pragma once

#include <cstdint>

// A pixel of the bitmap: its column and row.
struct PlanPoint {
    int16_t x, y;
};

constexpr int32_t kMostPoints = 1 << 17; // changed pixels one frame may draw as points
constexpr int kMostGroups = 512;         // distinct pixel values one frame may draw as points
constexpr int32_t kPointsUnlisted = -1;  // PointPlan::count when the changes are not all listed
constexpr int32_t kPointsBlitted = -2;   // PointPlan::count after a blit, before the next upload
// Pixels of a put that cost as much as one point, the saver's and the server's processor time
// together: a point placed from its element, sent and drawn, against a pixel copied into the image
// and put, both cold as a figure's are (the X benchmark's BM_PointOrPut: 17-18 at 1920x1080 and
// 3840x2160, where the server alone weighs 22-27).
constexpr int kPointPutPixels = 17;

// One bitmap's points: those of the last upload and, once grouped, their order by value.
struct PointPlan {
    int32_t room;                     // entries of the lists below
    int32_t count;                    // points listed, or kPointsUnlisted, or kPointsBlitted
    PlanPoint* at;                    // column and row of each changed pixel, in the order found
    uint32_t* pixel;                  // its new pixel value
    uint16_t* group;                  // its group of equal values
    int32_t* order;                   // the points by group, each group in the order found: indices into at
    int groups;                       // groups of the last grouping, in the order their values were first found
    uint32_t groupPixel[kMostGroups]; // each group's pixel value
    int32_t groupEnd[kMostGroups];    // where each group ends in order
};

// Room for the changes of a bitmap of pixels elements, nothing listed; false if refused.
bool pointsOpen(PointPlan& plan, int64_t pixels);
void pointsClose(PointPlan& plan); // frees what pointsOpen made
// Adds the elements (only those now black unless lit) with their pixels.
void pointsList(PointPlan& plan, const void* frame, int pixelBytes, const uint16_t* pixelMap, int width,
                const int32_t* elements, int32_t count, bool lit);
// Whether drawing points costs less than putting putPixels pixels, the saver and the server together.
bool pointsCheaper(int32_t points, int64_t putPixels);
// Groups the listed points by value into order; false when they hold more values than kMostGroups.
bool pointsGroup(PointPlan& plan);
bool blocksAsPoints(int size); // whether a block of size x size pixels is drawn as its points rather than filled
// What drawing points in groups of one value each, as blocks of size, sends, requests included.
int64_t pointsSentBytes(int32_t points, int groups, int size);
// What one put of width x height pixels sends, its request included.
int64_t putSentBytes(int width, int height, int pixelBytes);
