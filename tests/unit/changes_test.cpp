// The change record: the parts it hands out keep a bitmap equal to each frame uploaded, and the
// target of its blits equal to the frame shown, whether the target is what is shown or the back
// buffer of a flip chain; and the stale columns of a bitmap that took a frame by its lists alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/changes.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "settings/settings.h"

namespace {

// The tests' own random numbers: the same on every run.
uint32_t nextNumber(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

constexpr uint32_t kJunk = 0xABABABABu; // what an unknown bitmap or screen holds

// A mostly black frame: a few lit points, now and then in a block, now and then none at all.
std::vector<uint32_t> makeFrame(uint32_t& state, int width, int height)
{
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
    const int points = nextNumber(state) % 5 == 0 ? 0 : 1 + static_cast<int>(nextNumber(state) % 40);
    for (int i = 0; i < points; i++)
        frame[nextNumber(state) % frame.size()] = 1 + nextNumber(state) % 0xFFFFFF;
    return frame;
}

// The lit columns of each band worked out the plain way, as an engine that knows its stores would.
void writeLit(ChangeTracker& changes, const std::vector<uint32_t>& frame)
{
    for (int band = 0; band < changes.bands; band++) {
        int first = changes.width, end = 0;
        for (int y = band * kBandRows; y < (band + 1) * kBandRows && y < changes.height; y++) {
            for (int x = 0; x < changes.width; x++) {
                if (frame[static_cast<size_t>(y) * changes.width + x]) {
                    first = x < first ? x : first;
                    end = x + 1 > end ? x + 1 : end;
                }
            }
        }
        changes.lit[band] = end > first ? ColumnSpan{first, end} : ColumnSpan{0, 0};
    }
}

void copyPart(const uint32_t* from, int fromWidth, int fromX, int fromY, uint32_t* to, int toWidth, int toX, int toY,
              const BandRect& part)
{
    for (int y = part.top; y < part.bottom; y++)
        for (int x = part.left; x < part.right; x++)
            to[static_cast<size_t>(y + toY) * toWidth + x + toX] =
                from[static_cast<size_t>(y + fromY) * fromWidth + x + fromX];
}

bool areaEquals(const std::vector<uint32_t>& screen, int screenWidth, int left, int top,
                const std::vector<uint32_t>& frame, int width, int height)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (screen[static_cast<size_t>(y + top) * screenWidth + x + left]
                != frame[static_cast<size_t>(y) * width + x])
                return false;
    return true;
}

struct TrackCase {
    const char* name;
    int width, height, history;
};

// Frames go through the record as a backend sends them: upload, blit, and at a history of two a
// flip that swaps the buffers. Along the way the place moves, the target is upset, a part of an
// upload goes missing, and the lit columns come now from a scan and now from outside.
TEST(Changes, PartsKeepTheBitmapAndTheShownFrameExact)
{
    const TrackCase cases[] = {
        {"shown directly, an odd area", 37, 41, 1},
        {"behind a flip chain, an odd area", 37, 41, 2},
        {"shown directly, one band", 50, 16, 1},
        {"behind a flip chain, wide and short", 200, 20, 2},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t state = 11;
        const int margin = 8, screenWidth = c.width + margin, screenHeight = c.height + margin;
        ChangeTracker changes;
        ASSERT_TRUE(changesOpen(changes, c.width, c.height, c.history));
        std::vector<uint32_t> image(static_cast<size_t>(c.width) * c.height, kJunk);
        std::vector<uint32_t> buffers[2] = {
            std::vector<uint32_t>(static_cast<size_t>(screenWidth) * screenHeight, kJunk),
            std::vector<uint32_t>(static_cast<size_t>(screenWidth) * screenHeight, kJunk)};
        int back = c.history > 1 ? 1 : 0; // the buffer a blit writes; the shown one is the other with a flip chain
        for (int step = 0; step < 120; step++) {
            SCOPED_TRACE(step);
            const std::vector<uint32_t> frame = makeFrame(state, c.width, c.height);
            const int partCost = static_cast<int>(nextNumber(state) % 3000);
            if (step % 3 == 0)
                writeLit(changes, frame);
            else
                changesScanFrame(changes, frame.data(), static_cast<size_t>(c.width) * 4, 4);
            const int uploads = changesToUpload(changes, partCost);
            const int lost = step % 17 == 5 && uploads > 0 ? static_cast<int>(nextNumber(state) % uploads) : -1;
            for (int i = 0; i < uploads; i++) {
                if (i == lost) {
                    changesUnknown(changes, changes.parts[i]);
                    continue;
                }
                copyPart(frame.data(), c.width, 0, 0, image.data(), c.width, 0, 0, changes.parts[i]);
            }
            if (lost >= 0)
                continue; // a frame that did not arrive whole is not shown
            ASSERT_EQ(image, frame);

            if (step % 23 == 9) {
                std::fill(buffers[back].begin(), buffers[back].end(), kJunk);
                changesTargetUnknown(changes);
            }
            const int place = (step / 40) % 2 ? margin : 0;
            const int blits = changesToBlit(changes, place, place, c.width, c.height, partCost);
            for (int i = 0; i < blits; i++)
                copyPart(image.data(), c.width, 0, 0, buffers[back].data(), screenWidth, place, place,
                         changes.parts[i]);
            ASSERT_TRUE(areaEquals(buffers[back], screenWidth, place, place, frame, c.width, c.height));
            if (c.history > 1)
                back = 1 - back;
        }
        changesClose(changes);
    }
}

// Once the first blits have put the bitmap whole, an unchanged black frame costs nothing, and a
// single lit pixel costs one part an upload and, behind a flip chain, one part in each of the two
// blits the back buffer lags behind.
TEST(Changes, QuietFramesCopyOnlyWhatChanged)
{
    for (int history : {1, 2}) {
        SCOPED_TRACE(history);
        const int width = 64, height = 48;
        ChangeTracker changes;
        ASSERT_TRUE(changesOpen(changes, width, height, history));
        std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int i = 0; i < history; i++) {
            changesScanFrame(changes, frame.data(), rowBytes, 4);
            changesToUpload(changes, 0);
            ASSERT_EQ(changesToBlit(changes, 0, 0, width, height, 0), 1);
            EXPECT_EQ(changes.parts[0].right, width);
            EXPECT_EQ(changes.parts[0].bottom, height);
        }
        changesScanFrame(changes, frame.data(), rowBytes, 4);
        EXPECT_EQ(changesToUpload(changes, 0), 0);
        EXPECT_EQ(changesToBlit(changes, 0, 0, width, height, 0), 0);

        frame[20 * width + 30] = 0xFFFFFF;
        changesScanFrame(changes, frame.data(), rowBytes, 4);
        ASSERT_EQ(changesToUpload(changes, 0), 1);
        EXPECT_EQ(changes.parts[0].left, 30);
        EXPECT_EQ(changes.parts[0].right, 31);
        EXPECT_EQ(changes.parts[0].top, 16);
        EXPECT_EQ(changes.parts[0].bottom, 32);
        frame[20 * width + 30] = 0;
        for (int blit = 0; blit < history; blit++) {
            ASSERT_EQ(changesToBlit(changes, 0, 0, width, height, 0), 1) << "blit " << blit;
            EXPECT_EQ(changes.parts[0].left, 30);
            EXPECT_EQ(changes.parts[0].right, 31);
            changesScanFrame(changes, frame.data(), rowBytes, 4);
            changesToUpload(changes, 0);
        }
        changesClose(changes);
    }
}

// The lit columns worked out from a list of elements equal those a scan of a frame lit at just
// those elements finds, the elements at the ends of rows included.
TEST(Changes, LitFromAListEqualsTheScan)
{
    const TrackCase cases[] = {
        {"one column", 1, 40, 1},
        {"odd", 37, 41, 1},
        {"a wide frame", 3840, 40, 1},
        {"the widest", 32767, 18, 1},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t state = 5;
        ChangeTracker listed, scanned;
        ASSERT_TRUE(changesOpen(listed, c.width, c.height, 1));
        ASSERT_TRUE(changesOpen(scanned, c.width, c.height, 1));
        const int32_t elements = c.width * c.height;
        for (int round = 0; round < 20; round++) {
            std::vector<uint32_t> frame(static_cast<size_t>(elements), 0);
            std::vector<int32_t> list;
            const int count = round == 0 ? 0 : 1 + static_cast<int>(nextNumber(state) % 60);
            for (int i = 0; i < count; i++) {
                const int row = static_cast<int>(nextNumber(state) % c.height);
                const int pick = static_cast<int>(nextNumber(state) % 3);
                const int column = pick == 0   ? 0
                                   : pick == 1 ? c.width - 1
                                               : static_cast<int>(nextNumber(state) % c.width);
                list.push_back(row * c.width + column);
                list.push_back(list.back()); // an element may repeat
            }
            for (int32_t index : list)
                frame[static_cast<size_t>(index)] = 0x10101;
            changesListLit(listed, list.data(), static_cast<int32_t>(list.size()));
            changesScanFrame(scanned, frame.data(), static_cast<size_t>(c.width) * 4, 4);
            for (int band = 0; band < listed.bands; band++) {
                ASSERT_EQ(listed.lit[band].first, scanned.lit[band].first) << "round " << round << " band " << band;
                ASSERT_EQ(listed.lit[band].end, scanned.lit[band].end) << "round " << round << " band " << band;
            }
        }
        changesClose(listed);
        changesClose(scanned);
    }
}

// The engine's own frames through the record as a backend sends them: the parts taken from the
// engine's record of its stores keep the bitmap and the target exact; a frame shown again uploads
// nothing, and once the target lags behind no other frame, puts nothing either.
TEST(Changes, EngineFramesCopyWhatTheirRecordSays)
{
    const TrackCase cases[] = {
        {"shown directly", 150, 100, 1},
        {"behind a flip chain", 150, 100, 2},
        {"shown directly, sorted stores", 2049, 1025, 1},
        {"behind a flip chain, sorted stores", 2049, 1025, 2},
    };
    saverSettings = SaverSettings();
    saverSettings.on3D = 1;
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        drawArea = {static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), c.width * c.height};
        ASSERT_TRUE(plotReserve(plotPointCount()));
        const size_t elements = static_cast<size_t>(c.width) * c.height;
        std::vector<uint32_t> frame(elements, 0), image(elements, kJunk);
        std::vector<uint32_t> buffers[2] = {std::vector<uint32_t>(elements, kJunk),
                                            std::vector<uint32_t>(elements, kJunk)};
        ChangeTracker changes;
        ASSERT_TRUE(changesOpen(changes, c.width, c.height, c.history));
        const size_t rowBytes = static_cast<size_t>(c.width) * 4;
        const int32_t bytes = static_cast<int32_t>(rowBytes * c.height);
        int back = 0;
        // Each shape twice, as the render loop shows it, and a figure three times running.
        const int figures[] = {4, 4, 9, 9, 9, 17, 17, 2, 2, 2, 2, 23};
        int drawnFigure = -1;
        for (size_t k = 0; k < sizeof(figures) / sizeof(figures[0]); k++) {
            SCOPED_TRACE(k);
            const bool repeated = figures[k] == drawnFigure;
            if (!repeated)
                drawFigure(kFigureCatalogue[figures[k]], {frame.data(), true}, drawnFigure >= 0);
            drawnFigure = figures[k];
            const int uploads =
                changesToUploadFrame(changes, frameRecord(frame.data(), c.width, c.height, 32, bytes), rowBytes, 4, 64);
            if (repeated) {
                EXPECT_EQ(uploads, 0);
            }
            const int lost = k == 7 && uploads > 0 ? 0 : -1;
            for (int i = 0; i < uploads; i++) {
                if (i == lost)
                    changesUnknown(changes, changes.parts[i]);
                else
                    copyPart(frame.data(), c.width, 0, 0, image.data(), c.width, 0, 0, changes.parts[i]);
            }
            if (lost >= 0) {
                // A part that did not arrive is copied at the next upload, even of the same frame.
                const int again = changesToUploadFrame(changes, frameRecord(frame.data(), c.width, c.height, 32, bytes),
                                                       rowBytes, 4, 64);
                ASSERT_GT(again, 0);
                for (int i = 0; i < again; i++)
                    copyPart(frame.data(), c.width, 0, 0, image.data(), c.width, 0, 0, changes.parts[i]);
            }
            ASSERT_TRUE(image == frame);
            const int blits = changesToBlit(changes, 0, 0, c.width, c.height, 64);
            if (repeated && k >= 2 && figures[k - 2] == figures[k] && lost < 0) {
                EXPECT_EQ(blits, 0);
            }
            for (int i = 0; i < blits; i++)
                copyPart(image.data(), c.width, 0, 0, buffers[back].data(), c.width, 0, 0, changes.parts[i]);
            ASSERT_TRUE(buffers[back] == frame);
            if (c.history > 1)
                back = 1 - back;
        }
        changesClose(changes);
        plotRelease();
    }
    saverSettings = SaverSettings();
}

// The stale columns go out band by band within the rows given, the last band as short as the
// bitmap; what is empty, below those rows or of a bitmap not stale at all is not copied, and every
// span is empty afterwards.
TEST(Changes, StaleColumnsCatchUpWithinTheRows)
{
    const ColumnSpan none = kNoColumns;
    struct StaleCase {
        const char* name;
        bool anyStale;
        int rows;
        std::vector<ColumnSpan> stale; // a bitmap of 40 rows: three bands, the last of 8 rows
        std::vector<BandRect> parts;
    };
    const std::vector<StaleCase> cases = {
        {"nothing stale", false, 40, {{2, 5}, {0, 9}, {1, 2}}, {}},
        {"every band, the last one short",
         true,
         40,
         {{2, 5}, {0, 9}, {7, 40}},
         {{2, 0, 5, 16}, {0, 16, 9, 32}, {7, 32, 40, 40}}},
        {"empty spans of both kinds", true, 40, {none, {3, 4}, {6, 6}}, {{3, 16, 4, 32}}},
        {"a short upload's rows", true, 20, {{2, 5}, {1, 3}, {0, 40}}, {{2, 0, 5, 16}, {1, 16, 3, 20}}},
        {"rows at a band's end", true, 16, {{2, 5}, {1, 3}, none}, {{2, 0, 5, 16}}},
    };
    for (const StaleCase& c : cases) {
        std::vector<ColumnSpan> stale = c.stale;
        bool anyStale = c.anyStale;
        std::vector<BandRect> parts;
        changesCatchUpStale(stale.data(), anyStale, 40, c.rows,
                            [&parts](const BandRect& part) { parts.push_back(part); });
        ASSERT_EQ(parts.size(), c.parts.size()) << c.name;
        for (size_t i = 0; i < parts.size(); i++) {
            EXPECT_EQ(parts[i].left, c.parts[i].left) << c.name << " part " << i;
            EXPECT_EQ(parts[i].top, c.parts[i].top) << c.name << " part " << i;
            EXPECT_EQ(parts[i].right, c.parts[i].right) << c.name << " part " << i;
            EXPECT_EQ(parts[i].bottom, c.parts[i].bottom) << c.name << " part " << i;
        }
        EXPECT_FALSE(anyStale) << c.name;
        for (size_t band = 0; band < stale.size(); band++) {
            const ColumnSpan expected = c.anyStale ? none : c.stale[band];
            EXPECT_EQ(stale[band].first, expected.first) << c.name << " band " << band;
            EXPECT_EQ(stale[band].end, expected.end) << c.name << " band " << band;
        }
    }
}

} // namespace
