// Owns the scaling of points to columns and rows: two doubles worked on together, each lane the same
// IEEE operation or truncation as the scalar one.
#include "engine/scale.h"

#include <cstring>

#include "engine/plot.h"

typedef double DoublePair __attribute__((vector_size(16)));
typedef int64_t MaskPair __attribute__((vector_size(16)));
typedef int32_t IntPair __attribute__((vector_size(8)));

// Truncates two scaled values toward zero; a value outside (-2^31, 2^31), or no number, gives
// kNoPosition, which is also what truncation gives at exactly -2^31.
static inline IntPair truncatedPair(DoublePair value)
{
    const DoublePair low = {-2147483648.0, -2147483648.0};
    const DoublePair high = {2147483648.0, 2147483648.0};
    const MaskPair usable = (value > low) & (value < high);
    return __builtin_convertvector(usable ? value : low, IntPair);
}

static inline int32_t truncatedOne(double value)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return kNoPosition;
    return static_cast<int32_t>(value);
}

ChunkScale chunkScale()
{
    return {plotBounds.minX,
            plotBounds.minY,
            plotBounds.sizeX != 0.0f ? plotBounds.sizeX : 1.0,
            plotBounds.sizeY != 0.0f ? plotBounds.sizeY : 1.0,
            static_cast<double>(drawArea.width),
            static_cast<double>(drawArea.height),
            plotBounds.sizeX == 0.0f,
            plotBounds.sizeY == 0.0f};
}

// Two points share each division instruction, which is what this loop mostly waits on. A flat side's
// zeros are written afterwards, so the loop itself carries no mask that a 32-bit build would have to
// apply lane by lane.
void scaleChunk(const ChunkScale& scale, const float* x, const float* y, int32_t count, int32_t* columns, int32_t* rows)
{
    const DoublePair minX = {scale.minX, scale.minX};
    const DoublePair minY = {scale.minY, scale.minY};
    const DoublePair divisorX = {scale.divisorX, scale.divisorX};
    const DoublePair divisorY = {scale.divisorY, scale.divisorY};
    const DoublePair width = {scale.width, scale.width};
    const DoublePair height = {scale.height, scale.height};
    int32_t j = 0;
    for (; j + 2 <= count; j += 2) {
        const DoublePair pointX = {static_cast<double>(x[j]), static_cast<double>(x[j + 1])};
        const DoublePair pointY = {static_cast<double>(y[j]), static_cast<double>(y[j + 1])};
        const IntPair column = truncatedPair(((pointX - minX) / divisorX) * width);
        const IntPair row = truncatedPair(height - ((pointY - minY) / divisorY) * height);
        std::memcpy(columns + j, &column, sizeof(column));
        std::memcpy(rows + j, &row, sizeof(row));
    }
    for (; j < count; j++) {
        columns[j] = truncatedOne(((static_cast<double>(x[j]) - scale.minX) / scale.divisorX) * scale.width);
        rows[j] =
            truncatedOne(scale.height - ((static_cast<double>(y[j]) - scale.minY) / scale.divisorY) * scale.height);
    }
    if (scale.flatX)
        std::memset(columns, 0, sizeof(int32_t) * static_cast<size_t>(count));
    if (scale.flatY)
        std::memset(rows, 0, sizeof(int32_t) * static_cast<size_t>(count));
}
