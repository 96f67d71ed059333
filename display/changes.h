// What a bitmap's copies on the way to the screen may still lack, band by band: the one record of
// change that every backend copying only parts of a frame keeps. A backend asks it which parts an
// upload and a blit must copy, and copies just those. What changed in a frame comes from the engine's
// record of its stores where it has one, and from a scan of the frame where it has not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/bands.h"
#include "display/present.h"

// One bitmap's record. The lit columns of the frame at hand come from the frame record's list of the
// engine's stores (changesListLit), from a scan of its pixels (changesScanFrame) or from whoever knows
// them already, written into lit before changesToUpload; changesToUploadFrame picks the first two by itself.
struct ChangeTracker {
    int width, height;         // the bitmap's size
    int bands;                 // bands of rows of the bitmap
    int history;               // blits the target of a blit lags behind: 1 when it is what is shown, 2 behind a flip
    ColumnSpan* lit;           // per band, the columns of the frame at hand that can differ from black
    ColumnSpan* drawn;         // per band, where the last upload may differ from black
    ColumnSpan* changed;       // per band, what the uploads since the last blit copied
    ColumnSpan* changedBefore; // per band, what they copied between the two blits before (history 2)
    ColumnSpan* spans;         // per band, what the upload or blit at hand copies
    BandRect* parts;           // the parts at hand, at most one a band
    int placeX, placeY, placeWidth, placeHeight; // where the last blit put the bitmap
    int wholeBlitsLeft;                          // blits still to put the whole bitmap before the target is known
    uint64_t serial;                             // the engine's serial of the frame the bitmap holds, 0 when unknown
};

// Nothing known yet: the first upload and blits copy it all; false if refused.
bool changesOpen(ChangeTracker& changes, int width, int height, int history);
void changesClose(ChangeTracker& changes); // frees what changesOpen made
// Lit from the frame's own pixels.
void changesScanFrame(ChangeTracker& changes, const void* pixels, size_t rowBytes, int pixelBytes);
// Lit from the elements stored in the frame, in the time of count and the bands.
void changesListLit(ChangeTracker& changes, const int32_t* stored, int32_t count);
// The parts an upload of the lit frame copies, into parts; drawn and changed follow.
int changesToUpload(ChangeTracker& changes, int partCost);
// ChangesToUpload of the frame, lit as its record tells; none if held.
int changesToUploadFrame(ChangeTracker& changes, const PresentFrame& frame, size_t rowBytes, int pixelBytes,
                         int partCost);
// The bitmap within part may hold anything: the next upload copies its bands whole.
void changesUnknown(ChangeTracker& changes, const BandRect& part);
// The blit's target may hold anything: the next blits put the whole bitmap.
void changesTargetUnknown(ChangeTracker& changes);
// The parts a blit of width x height at (x, y) puts, into parts; the history moves on a blit.
int changesToBlit(ChangeTracker& changes, int x, int y, int width, int height, int partCost);

// A bitmap that takes a frame by its lists alone leaves its own copy stale, per band in stale, where
// the frame changed, and brings those columns up to date from that frame before anything reads the
// copy. This brings a bitmap of height rows up to date within its first rows: each band's stale
// columns there go to copy as a part; every span is emptied (kNoColumns) and anyStale cleared, the
// rows below left as they are, as a short upload leaves them.
template <typename CopyPart>
void changesCatchUpStale(ColumnSpan* stale, bool& anyStale, int height, int rows, CopyPart copy)
{
    if (!anyStale)
        return;
    for (int band = 0; band < bandCount(height); band++) {
        const int top = band * kBandRows;
        const int bottom = top + kBandRows < rows ? top + kBandRows : rows;
        if (stale[band].first < stale[band].end && top < bottom)
            copy(BandRect{stale[band].first, top, stale[band].end, bottom});
        stale[band] = kNoColumns;
    }
    anyStale = false;
}
