// The engine's record of what changed in a frame: a copy of the frame before, brought up to date
// with only the elements the record lists, equals the frame now, in every store mode and depth, and
// through the render loop; where the record cannot tell, it says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/present_null.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "engine/shade.h"
#include "engine/stores.h"
#include "settings/settings.h"
#include "tests/unit/plot_case.h"

namespace {

// The plotting's fixture, and the render loop's run and the null backend's hook put back too.
class Stores : public PlotCase {
protected:
    void TearDown() override
    {
        nullPresentOnUpload = nullptr;
        setUpRun(RunSetup{});
        PlotCase::TearDown();
    }
};

// A copy of a frame kept up to date through the record alone, as a backend keeps what it shows.
template <typename Pixel> struct Mirror {
    std::vector<Pixel> pixels;
    uint64_t serial = 0;
    int32_t listed = 0; // entries the last update walked
};

// The record of a frame of the drawing area as the render loop hands it to the display.
template <typename Pixel> PresentFrame recordOf(const Pixel* frame)
{
    return frameRecord(frame, drawArea.width, drawArea.height, sizeof(Pixel) * 8,
                       static_cast<int32_t>(sizeof(Pixel) * static_cast<size_t>(drawArea.pixelCount)));
}

// What the record of the frame tells a display holding the frame of held.
FrameChange told(const void* frame, uint64_t held)
{
    return presentChangeSince(recordOf(static_cast<const uint32_t*>(frame)), held);
}

// Brings the mirror up to the frame by its record alone, as a display does; false when the record
// could not tell.
template <typename Pixel> bool follow(Mirror<Pixel>& mirror, const PresentFrame& record)
{
    const Pixel* frame = static_cast<const Pixel*>(record.pixels);
    const FrameChange change = presentChangeSince(record, mirror.serial);
    mirror.listed = 0;
    if (change == FrameUnknown)
        return false;
    if (change == FrameListed) {
        for (int32_t i = 0; i < record.clearedCount; i++)
            mirror.pixels[record.cleared[i]] = frame[record.cleared[i]];
        for (int32_t i = 0; i < record.storedCount; i++)
            mirror.pixels[record.stored[i]] = frame[record.stored[i]];
        mirror.listed = record.clearedCount + record.storedCount;
    }
    mirror.serial = record.serial;
    return true;
}

// Whether the record's groups, drawn in order onto black, give the frame at every stored element and
// hold nothing else.
template <typename Pixel>::testing::AssertionResult groupsGiveTheFrame(const PresentFrame& record)
{
    const Pixel* frame = static_cast<const Pixel*>(record.pixels);
    const FrameGroups& groups = record.groups;
    if (groups.count <= 0)
        return ::testing::AssertionFailure() << "the stores are not grouped";
    std::vector<Pixel> drawn(static_cast<size_t>(record.byteCount) / sizeof(Pixel), 0);
    std::vector<int32_t> grouped;
    int32_t first = 0;
    for (int g = 0; g < groups.count; g++) {
        if (groups.end[g] <= first)
            return ::testing::AssertionFailure() << "group " << g << " is empty";
        for (int32_t i = first; i < groups.end[g]; i++) {
            drawn[groups.grouped[i]] = static_cast<Pixel>(groups.pixel[g]);
            grouped.push_back(groups.grouped[i]);
        }
        first = groups.end[g];
    }
    std::vector<int32_t> stored(record.stored, record.stored + record.storedCount);
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    std::sort(grouped.begin(), grouped.end());
    grouped.erase(std::unique(grouped.begin(), grouped.end()), grouped.end());
    if (stored != grouped)
        return ::testing::AssertionFailure()
               << "the groups hold " << grouped.size() << " elements, the stores " << stored.size();
    for (const int32_t element : stored) {
        if (drawn[element] != frame[element])
            return ::testing::AssertionFailure()
                   << "element " << element << " is drawn " << drawn[element] << ", the frame holds " << frame[element];
    }
    return ::testing::AssertionSuccess();
}

// The mirror taken whole from the frame, as a display does when the record cannot tell.
template <typename Pixel> void takeWhole(Mirror<Pixel>& mirror, const PresentFrame& record)
{
    const Pixel* frame = static_cast<const Pixel*>(record.pixels);
    mirror.pixels.assign(frame, frame + record.byteCount / static_cast<int32_t>(sizeof(Pixel)));
    mirror.serial = record.serial;
}

struct RecordCase {
    const char* name;
    int width, height, quality;
    int32_t reserved; // points the lists have room for
    bool known;       // the record tells the changes from the second frame on
    bool depth32, lighting;
};

template <typename Pixel> void followFrames(const RecordCase& c)
{
    drawArea = {static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), c.width * c.height};
    saverSettings.quality.value = static_cast<int16_t>(c.quality);
    saverSettings.on3D = c.lighting;
    ASSERT_TRUE(plotReserve(c.reserved));
    std::vector<Pixel> frame(static_cast<size_t>(drawArea.pixelCount), 0);
    const PlotFrame plotted = {frame.data(), c.depth32};
    Mirror<Pixel> mirror;
    // Figures in turn, each shape twice as the render loop draws them, the second time cleared and
    // plotted again.
    const int figures[] = {3, 3, 8, 19, 19, 0, 25, 12};
    for (size_t k = 0; k < sizeof(figures) / sizeof(figures[0]); k++) {
        SCOPED_TRACE(k);
        colourSigns = {1, static_cast<int16_t>(k % 3 == 0 ? -1 : 1), static_cast<int16_t>(k % 2)};
        drawFigure(kFigureCatalogue[figures[k]], plotted, k > 0);
        const bool followed = k > 0 && follow(mirror, recordOf(frame.data()));
        EXPECT_EQ(followed, k > 0 && c.known);
        if (!followed) {
            takeWhole<Pixel>(mirror, recordOf(frame.data()));
            continue;
        }
        ASSERT_TRUE(mirror.pixels == frame) << "the record left out a changed element";
        if (recordOf(frame.data()).storedCount > 0) {
            EXPECT_TRUE(groupsGiveTheFrame<Pixel>(recordOf(frame.data())));
        }
        EXPECT_LE(mirror.listed, 2 * 200 * c.quality);
        // Asked again with nothing drawn since, the record says that nothing changed.
        EXPECT_EQ(presentChangeSince(recordOf(frame.data()), mirror.serial), FrameUnchanged);
    }
    plotRelease();
}

} // namespace

TEST_F(Stores, AMirrorFollowsEveryFrameByTheRecordAlone)
{
    const RecordCase cases[] = {
        {"listed, 32-bit", 320, 240, 40, 8000, true, true, false},
        {"listed, 16-bit with lighting", 317, 211, 40, 8000, true, false, true},
        {"sorted, 32-bit with lighting", 2049, 1025, 60, 12000, true, true, true},
        {"sorted, 16-bit", 2049, 1025, 60, 12000, true, false, false},
        {"more points than the lists hold", 320, 240, 40, 4000, false, true, false},
        {"no points", 64, 48, 0, 0, true, true, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.depth32)
            followFrames<uint32_t>(c);
        else
            followFrames<uint16_t>(c);
    }
}

// A serial older than the frame before, a buffer the record does not describe, a whole clear or a
// plot over a frame that was not cleared: the record cannot tell, and says so.
TEST_F(Stores, TheRecordSaysWhenItCannotTell)
{
    drawArea = {200, 150, 200 * 150};
    ASSERT_TRUE(plotReserve(plotPointCount()));
    std::vector<uint32_t> frame(200 * 150, 0), other(200 * 150, 0);
    const PlotFrame plotted = {frame.data(), true};
    drawFigure(kFigureCatalogue[5], plotted, false);
    const uint64_t first = storeRecord(frame.data()).serial;
    EXPECT_NE(first, 0u);
    drawFigure(kFigureCatalogue[6], plotted, true);
    EXPECT_EQ(told(frame.data(), first), FrameListed);
    const uint64_t second = storeRecord(frame.data()).serial;
    drawFigure(kFigureCatalogue[7], plotted, true);
    EXPECT_EQ(told(frame.data(), first), FrameUnknown) << "two frames behind";
    EXPECT_EQ(told(frame.data(), second), FrameListed);
    EXPECT_EQ(told(other.data(), second), FrameUnknown) << "another buffer";
    EXPECT_EQ(storeRecord(other.data()).serial, 0u);

    const uint64_t third = storeRecord(frame.data()).serial;
    FrameBuffer32 whole = {other.data()};
    clearFrame32(whole); // the record now describes the other buffer
    EXPECT_EQ(told(frame.data(), third), FrameUnknown) << "the record moved to another buffer";

    drawFigure(kFigureCatalogue[8], plotted, false);
    const uint64_t fourth = storeRecord(frame.data()).serial;
    plotFigure(kFigureCatalogue[9], plotted);
    EXPECT_EQ(told(frame.data(), fourth), FrameUnknown) << "a plot over a frame not cleared";
    plotRelease();
}

// A point beside the area that lands on an element of it (a row wrapped over) is shaded by where it
// fell, not by its element, so the groups end with it at the value the frame holds; a plot with more
// such points than the engine gives again is not grouped.
TEST_F(Stores, StoresFromBesideTheAreaStillGroupToTheFrame)
{
    drawArea = {64, 48, 64 * 48};
    saverSettings.on3D = 1;
    ASSERT_TRUE(plotReserve(64));
    std::vector<uint32_t> frame(64 * 48, 0);
    FrameBuffer32 buffer = {frame.data()};
    uint32_t packed[256];
    for (int shade = 0; shade < 256; shade++)
        packed[shade] = packPixel32(shade);
    prepareShades(200);
    const StoreArea<uint32_t> area = {frame.data(), drawArea.pixelCount, 64, 48, 200, packed};
    // Row 8's first element, stored from inside and, wrapped, from row 7's column 64, in both orders.
    const struct {
        const char* name;
        std::vector<int32_t> columns, rows;
        bool grouped;
    } cases[] = {
        {"inside", {5, 63}, {7, 47}, true},
        {"wrapped after", {0, 64}, {8, 7}, true},
        {"wrapped before", {64, 0}, {7, 8}, true},
        {"wrapped from before the first column", {-1, 63}, {9, 8}, true},
        {"below the last row, not stored", {0}, {48}, true},
        {"16 wrapped", std::vector<int32_t>(16, 64), std::vector<int32_t>(16, 3), true},
        {"17 wrapped", std::vector<int32_t>(17, 64), std::vector<int32_t>(17, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame32(buffer);
        clearFrame32(buffer);
        const int32_t count = static_cast<int32_t>(c.columns.size());
        const int32_t stored = storeChunk(StoreListed, true, area, c.columns.data(), c.rows.data(), count, 0);
        finishStores(StoreListed, frame.data(), packed, stored);
        const PresentFrame record = recordOf(frame.data());
        ASSERT_EQ(record.storedCount, stored);
        if (c.grouped && stored > 0)
            EXPECT_TRUE(groupsGiveTheFrame<uint32_t>(record));
        else
            EXPECT_EQ(record.groups.count, 0);
    }
    EXPECT_NE(packPixel32((rowShade[8] + columnShade[0]) >> 1),
              packPixel32((shadeAt(200, 7, 24) + shadeAt(200, 64, 32)) / 2))
        << "the fixture's two ways to row 8's first element must differ in value";
    plotRelease();
}

namespace {

Mirror<uint32_t> shownMirror; // what the render loop's uploads have shown, kept by the record
int32_t uploadsSeen;          // uploads so far, the screen clear included
int32_t framesFollowed;       // frames the record told
int32_t framesUnchanged;      // frames the record told nothing changed in
int32_t mirrorMismatches;     // frames the mirror did not equal
int32_t framesIdentical;      // frames equal to the one before, byte for byte
std::vector<uint32_t> lastFrame;

void followUpload(const PresentFrame& record)
{
    if (uploadsSeen++ == 0)
        return; // the screen clear: a buffer of its own
    const uint32_t* frame = static_cast<const uint32_t*>(record.pixels);
    const std::vector<uint32_t> now(frame, frame + record.byteCount / 4);
    framesIdentical += now == lastFrame;
    lastFrame = now;
    if (follow<uint32_t>(shownMirror, record)) {
        framesFollowed++;
        framesUnchanged += shownMirror.listed == 0;
        mirrorMismatches += shownMirror.pixels != now;
    } else {
        takeWhole<uint32_t>(shownMirror, record);
    }
}

} // namespace

// Through the render loop: from the second frame on the record tells every frame's changes, and a
// frame that shows the same picture again (every deformed shape is shown twice) lists nothing.
TEST_F(Stores, TheRenderLoopsFramesAreToldAndRepeatsListNothing)
{
    saverSettings.quality.value = 20;
    shownMirror = {};
    uploadsSeen = framesFollowed = framesUnchanged = mirrorMismatches = framesIdentical = 0;
    lastFrame.clear();
    nullPresentOnUpload = followUpload;
    const int64_t frames = 40;
    setUpRun({{160, 120, 32}, 1700000000, 30, frames});
    keepRunning.store(true, std::memory_order_relaxed);
    renderThreadMain(nullptr);
    EXPECT_EQ(mirrorMismatches, 0);
    EXPECT_EQ(framesFollowed, frames - 1);
    EXPECT_GE(framesIdentical, 10);
    EXPECT_EQ(framesUnchanged, framesIdentical);
}
