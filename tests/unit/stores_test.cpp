// The engine's record of what changed in a frame: a copy of the frame before, brought up to date
// with only the elements the record lists, equals the frame now, in every store mode and depth, and
// through the render loop; where the record cannot tell, it says so.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/present_null.h"
#include "engine/plot.h"
#include "engine/render.h"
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
template <typename Pixel>
struct Mirror {
    std::vector<Pixel> pixels;
    uint64_t serial = 0;
    int32_t listed = 0; // entries the last update walked
};

// Brings the mirror up to the frame by the record; false when the record could not tell.
template <typename Pixel>
bool follow(Mirror<Pixel>& mirror, const Pixel* frame)
{
    const FrameChanges changes = frameChanges(frame, mirror.serial);
    mirror.listed = 0;
    if (!changes.known)
        return false;
    for (int32_t i = 0; i < changes.clearedCount; i++)
        mirror.pixels[changes.cleared[i]] = frame[changes.cleared[i]];
    for (int32_t i = 0; i < changes.storedCount; i++)
        mirror.pixels[changes.stored[i]] = frame[changes.stored[i]];
    mirror.listed = changes.clearedCount + changes.storedCount;
    mirror.serial = changes.serial;
    return true;
}

// The mirror taken whole from the frame, as a backend does when the record cannot tell.
template <typename Pixel>
void takeWhole(Mirror<Pixel>& mirror, const Pixel* frame, size_t count)
{
    mirror.pixels.assign(frame, frame + count);
    mirror.serial = frameChanges(frame, 0).serial;
}

struct RecordCase {
    const char* name;
    int width, height, quality;
    int32_t reserved; // points the lists have room for
    bool known;       // the record tells the changes from the second frame on
    bool depth32, lighting;
};

template <typename Pixel>
void followFrames(const RecordCase& c)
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
        const bool followed = k > 0 && follow(mirror, frame.data());
        EXPECT_EQ(followed, k > 0 && c.known);
        if (!followed) {
            takeWhole(mirror, frame.data(), frame.size());
            continue;
        }
        ASSERT_TRUE(mirror.pixels == frame) << "the record left out a changed element";
        EXPECT_LE(mirror.listed, 2 * 200 * c.quality);
        // Asked again with nothing drawn since, the record says that nothing changed.
        const FrameChanges again = frameChanges(frame.data(), mirror.serial);
        EXPECT_TRUE(again.known);
        EXPECT_EQ(again.clearedCount + again.storedCount, 0);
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
    const uint64_t first = frameChanges(frame.data(), 0).serial;
    EXPECT_NE(first, 0u);
    drawFigure(kFigureCatalogue[6], plotted, true);
    EXPECT_TRUE(frameChanges(frame.data(), first).known);
    const uint64_t second = frameChanges(frame.data(), 0).serial;
    drawFigure(kFigureCatalogue[7], plotted, true);
    EXPECT_FALSE(frameChanges(frame.data(), first).known) << "two frames behind";
    EXPECT_TRUE(frameChanges(frame.data(), second).known);
    EXPECT_FALSE(frameChanges(other.data(), second).known) << "another buffer";
    EXPECT_EQ(frameChanges(other.data(), second).serial, 0u);

    const uint64_t third = frameChanges(frame.data(), 0).serial;
    FrameBuffer32 whole = {other.data()};
    clearFrame32(whole); // the record now describes the other buffer
    EXPECT_FALSE(frameChanges(frame.data(), third).known) << "the record moved to another buffer";

    drawFigure(kFigureCatalogue[8], plotted, false);
    const uint64_t fourth = frameChanges(frame.data(), 0).serial;
    plotFigure(kFigureCatalogue[9], plotted);
    EXPECT_FALSE(frameChanges(frame.data(), fourth).known) << "a plot over a frame not cleared";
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

void followUpload(const void* pixels, int32_t byteCount)
{
    if (uploadsSeen++ == 0)
        return; // the screen clear: a buffer of its own
    const uint32_t* frame = static_cast<const uint32_t*>(pixels);
    const std::vector<uint32_t> now(frame, frame + byteCount / 4);
    framesIdentical += now == lastFrame;
    lastFrame = now;
    if (follow(shownMirror, frame)) {
        framesFollowed++;
        framesUnchanged += shownMirror.listed == 0;
        mirrorMismatches += shownMirror.pixels != now;
    } else {
        takeWhole(shownMirror, frame, now.size());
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
