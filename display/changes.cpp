// Owns the change record of a bitmap: the lit columns of its last upload, what the uploads since the
// blits the target may lag behind have copied, and where the last blit went.
#include "display/changes.h"

#include <cstdlib>
#include <cstring>

bool changesOpen(ChangeTracker& changes, int width, int height, int history)
{
    changes = ChangeTracker{};
    changes.width = width;
    changes.height = height;
    changes.bands = bandCount(height);
    changes.history = history;
    const size_t bands = changes.bands > 0 ? static_cast<size_t>(changes.bands) : 1;
    changes.lit = static_cast<ColumnSpan*>(std::calloc(bands, sizeof(ColumnSpan)));
    changes.drawn = static_cast<ColumnSpan*>(std::calloc(bands, sizeof(ColumnSpan)));
    changes.changed = static_cast<ColumnSpan*>(std::calloc(bands, sizeof(ColumnSpan)));
    changes.changedBefore = static_cast<ColumnSpan*>(std::calloc(bands, sizeof(ColumnSpan)));
    changes.spans = static_cast<ColumnSpan*>(std::calloc(bands, sizeof(ColumnSpan)));
    changes.parts = static_cast<BandRect*>(std::calloc(bands, sizeof(BandRect)));
    if (!changes.lit || !changes.drawn || !changes.changed || !changes.changedBefore || !changes.spans
        || !changes.parts) {
        changesClose(changes);
        return false;
    }
    // Nothing is known of the bitmap yet, so the first upload copies it all, and of the target, so
    // the first blits put it all.
    for (int band = 0; band < changes.bands; band++)
        changes.drawn[band] = {0, width};
    changes.wholeBlitsLeft = history;
    return true;
}

void changesClose(ChangeTracker& changes)
{
    std::free(changes.lit);
    std::free(changes.drawn);
    std::free(changes.changed);
    std::free(changes.changedBefore);
    std::free(changes.spans);
    std::free(changes.parts);
    changes = ChangeTracker{};
}

void changesScanFrame(ChangeTracker& changes, const void* pixels, size_t rowBytes, int pixelBytes)
{
    const char* frame = static_cast<const char*>(pixels);
    for (int band = 0; band < changes.bands; band++) {
        const int top = band * kBandRows;
        const int count = changes.height - top < kBandRows ? changes.height - top : kBandRows;
        changes.lit[band] =
            litColumns(frame + static_cast<size_t>(top) * rowBytes, rowBytes, count, changes.width, pixelBytes);
    }
}

void changesListLit(ChangeTracker& changes, const int32_t* stored, int32_t count)
{
    const int width = changes.width;
    for (int band = 0; band < changes.bands; band++)
        changes.lit[band] = {width, 0};
    const uint64_t reciprocal = rowReciprocal(width);
    const int64_t elements = static_cast<int64_t>(width) * changes.height;
    for (int32_t i = 0; i < count; i++) {
        const int32_t index = stored[i];
        if (index < 0 || index >= elements)
            continue;
        const int row = rowOfElement(index, reciprocal);
        const int column = index - row * width;
        ColumnSpan& lit = changes.lit[row / kBandRows];
        lit.first = column < lit.first ? column : lit.first;
        lit.end = column + 1 > lit.end ? column + 1 : lit.end;
    }
    for (int band = 0; band < changes.bands; band++) {
        if (changes.lit[band].first >= changes.lit[band].end)
            changes.lit[band] = {0, 0};
    }
}

// The engine's lists index a frame of the bitmap's own size only.
int changesToUploadFrame(ChangeTracker& changes, const PresentFrame& frame, size_t rowBytes, int pixelBytes,
                         int partCost)
{
    const bool fits = frame.width == changes.width && frame.height == changes.height;
    const FrameChange change = fits ? presentChangeSince(frame, changes.serial) : FrameUnknown;
    if (change == FrameUnchanged)
        return 0;
    if (change == FrameListed)
        changesListLit(changes, frame.stored, frame.storedCount);
    else
        changesScanFrame(changes, frame.pixels, rowBytes, pixelBytes);
    changes.serial = fits ? frame.serial : 0;
    return changesToUpload(changes, partCost);
}

int changesToUpload(ChangeTracker& changes, int partCost)
{
    for (int band = 0; band < changes.bands; band++)
        changes.spans[band] = spanToCopy(changes.lit[band], changes.drawn[band], changes.changed[band]);
    return joinBands(changes.spans, changes.bands, changes.height, changes.width, partCost, changes.parts);
}

void changesUnknown(ChangeTracker& changes, const BandRect& part)
{
    for (int band = part.top / kBandRows; band < changes.bands && band * kBandRows < part.bottom; band++)
        changes.drawn[band] = {0, changes.width};
    changes.serial = 0;
}

void changesTargetUnknown(ChangeTracker& changes)
{
    changes.wholeBlitsLeft = changes.history;
}

// A blit to another place than the last leaves the target unknown there. With a history of two the
// target holds the frame before last, so a blit puts what changed since either of the last two.
int changesToBlit(ChangeTracker& changes, int x, int y, int width, int height, int partCost)
{
    if (x != changes.placeX || y != changes.placeY || width != changes.placeWidth || height != changes.placeHeight) {
        changes.placeX = x;
        changes.placeY = y;
        changes.placeWidth = width;
        changes.placeHeight = height;
        changesTargetUnknown(changes);
    }
    int count = 0;
    if (width < 0 || height < 0) {
        count = 0; // nothing to put
    } else if (changes.wholeBlitsLeft > 0 || width == 0 || height == 0) {
        // A size of 0 is taken as the bitmap's own.
        changes.parts[0] = {0, 0, width == 0 ? changes.width : width, height == 0 ? changes.height : height};
        count = 1;
        changes.wholeBlitsLeft -= changes.wholeBlitsLeft > 0;
    } else {
        for (int band = 0; band < changes.bands; band++)
            changes.spans[band] = changes.history > 1 ? spanHull(changes.changed[band], changes.changedBefore[band])
                                                      : changes.changed[band];
        const int rows = height < changes.height ? height : changes.height;
        count = joinBands(changes.spans, changes.bands, rows, width, partCost, changes.parts);
    }
    const size_t bandBytes = static_cast<size_t>(changes.bands) * sizeof(ColumnSpan);
    if (changes.history > 1)
        std::memcpy(changes.changedBefore, changes.changed, bandBytes);
    std::memset(changes.changed, 0, bandBytes);
    return count;
}
