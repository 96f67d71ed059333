// The scaling of a chunk of points to the columns and rows of the drawing area, two points at a time.
#pragma once

#include <cstdint>

// What turns a point into its column and row: the box, its divisors and the area, and whether a
// zero-sized box side puts every point in column 0 or row 0.
struct ChunkScale {
    double minX, minY, divisorX, divisorY, width, height;
    bool flatX, flatY;
};

// A column or row that no truncation can give a usable index for: the scaled value was no number or
// lay at or beyond 2^31 either way.
constexpr int32_t kNoPosition = INT32_MIN;

ChunkScale chunkScale(); // the scale of plotBounds onto drawArea
// Trunc(((x - minX) / sizeX) * W) and trunc(H - ((y - minY) / sizeY) * H) of count points.
void scaleChunk(const ChunkScale& scale, const float* x, const float* y, int32_t count, int32_t* columns,
                int32_t* rows);
