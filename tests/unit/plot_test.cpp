// The bounds pass and the plotters, against the worked examples and a plain reference plotter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/plot.h"
#include "engine/random.h"
#include "settings/settings.h"
#include "tests/unit/plot_case.h"

namespace {

// Each case starts from the default settings and an empty plotter.
using Plot = PlotCase;

void useArea(int width, int height)
{
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
}

// The plot pass written the plain way: the chain run again with chooseMap and applyMap, positions
// and shades in the narrow arithmetic the saver uses.
template <typename Pixel> std::vector<Pixel> referenceFrame(const IfsFigure& figure, bool depth32)
{
    const int width = drawArea.width, height = drawArea.height;
    std::vector<Pixel> pixels(static_cast<size_t>(drawArea.pixelCount), 0);
    const int points = 200 * saverSettings.quality.value;
    const int base = depth32 ? static_cast<uint8_t>(saverSettings.brightness.value)
                             : static_cast<uint8_t>(saverSettings.brightness.value / 8);
    float x, y;
    settlePoint(figure, x, y);
    seedRandom(0);
    for (int i = 0; i < points; i++) {
        applyMap(x, y, figure.maps[chooseMap(figure)]);
        const int column =
            plotBounds.sizeX == 0.0f
                ? 0
                : static_cast<int>(((static_cast<double>(x) - plotBounds.minX) / plotBounds.sizeX) * width);
        const int row =
            plotBounds.sizeY == 0.0f
                ? 0
                : static_cast<int>(height - ((static_cast<double>(y) - plotBounds.minY) / plotBounds.sizeY) * height);
        const int index = row * width + column;
        int intensity = base;
        if (saverSettings.on3D) {
            const int dy = (base * row) / (height / 2) - base;
            const int sy = static_cast<uint8_t>(base - std::abs(dy));
            const int dx = (base * column) / (width / 2) - base;
            const int sx = static_cast<uint8_t>(base - std::abs(dx));
            intensity = (sy + sx) / 2;
        }
        if (index < 0 || index >= drawArea.pixelCount)
            continue;
        if (depth32)
            pixels[index] = static_cast<Pixel>(packPixel32(intensity));
        else
            pixels[index] = static_cast<Pixel>(packPixel16(intensity));
    }
    return pixels;
}

std::vector<uint32_t> frame32(const IfsFigure& figure)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(drawArea.pixelCount), 0);
    FrameBuffer32 buffer = {pixels.data()};
    measureBounds(figure);
    plotFigure32(figure, buffer);
    return pixels;
}

std::vector<uint16_t> frame16(const IfsFigure& figure)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(drawArea.pixelCount), 0);
    FrameBuffer16 buffer = {pixels.data()};
    measureBounds(figure);
    plotFigure16(figure, buffer);
    return pixels;
}

// The generator's state after one frame of figure 3 on a small area.
uint32_t seedAfterPasses()
{
    useArea(50, 50);
    frame32(kFigureCatalogue[3]);
    return randomState;
}

} // namespace

TEST_F(Plot, PackingTables)
{
    struct Case {
        int16_t first, second, third;
        uint32_t wide250, wide1;
        uint16_t narrow31, narrow1;
    };
    const Case cases[] = {
        {1, 1, 1, 0x00FAFAFA, 0x00010101, 0xFFDF, 0x0841},
        {0, 1, -1, 0x0006FA00, 0x00FF0100, 0x07A1, 0x003F},
        {-1, -1, 1, 0x00FA0606, 0x0001FFFF, 0x005F, 0xF7C1},
        {0, -1, 1, 0x00FA0600, 0x0001FF00, 0xF85F, 0xFFC1},
        {1, 1, -1, 0x0006FAFA, 0, 0xFFA1, 0},
        {1, -1, 1, 0x00FA06FA, 0, 0xF05F, 0},
        {1, -1, -1, 0x000606FA, 0, 0xF021, 0},
        {-1, 1, 1, 0x00FAFA06, 0, 0x0FDF, 0},
        {-1, 1, -1, 0x0006FA06, 0, 0x0FA1, 0},
    };
    for (const Case& c : cases) {
        colourSigns = {c.first, c.second, c.third};
        EXPECT_EQ(packPixel32(250), c.wide250);
        EXPECT_EQ(packPixel16(31), c.narrow31);
        if (c.wide1) {
            EXPECT_EQ(packPixel32(1), c.wide1);
            EXPECT_EQ(packPixel16(1), c.narrow1);
        }
        EXPECT_EQ(packPixel32(0), 0u);
        EXPECT_EQ(packPixel16(0), 0u);
    }
}

// The lighting examples: a one-point figure placed exactly where the example puts it.
TEST_F(Plot, LightingWorkedExample)
{
    struct Case {
        int row, column;
        uint8_t wide, narrow;
    };
    const Case cases[] = {{240, 320, 250, 31}, {0, 0, 0, 0}, {479, 639, 1, 1}, {240, 0, 125, 15}};
    useArea(640, 480);
    saverSettings.quality.value = 1;
    for (const Case& c : cases) {
        // A figure whose every point is (0, 0); the box is set so that (0, 0) lands on the case's cell.
        IfsFigure still = {};
        still.maps[0].p = 1.0f;
        plotBounds.sizeX = 640.0f;
        plotBounds.sizeY = 480.0f;
        plotBounds.minX = -(c.column + 0.5f);
        plotBounds.minY = -(480 - c.row - 0.5f);
        std::vector<uint32_t> wide(640 * 480, 0);
        std::vector<uint16_t> narrow(640 * 480, 0);
        FrameBuffer32 buffer32 = {wide.data()};
        FrameBuffer16 buffer16 = {narrow.data()};
        plotFigure32(still, buffer32);
        plotFigure16(still, buffer16);
        const size_t index = static_cast<size_t>(c.row) * 640 + c.column;
        EXPECT_EQ(wide[index], packPixel32(c.wide)) << c.row << "," << c.column;
        EXPECT_EQ(narrow[index], packPixel16(c.narrow)) << c.row << "," << c.column;
    }
}

TEST_F(Plot, OddWidthLightingWrapsTheShade)
{
    useArea(307, 200);
    saverSettings.quality.value = 1;
    IfsFigure still = {};
    still.maps[0].p = 1.0f;
    plotBounds = {-(306.5f), -(200 - 10 - 0.5f), 307.0f, 200.0f};
    // Column 306 gives dx = (250 * 306) / 153 - 250 = 250, sx = 0; column 307 is the next row's start.
    std::vector<uint32_t> pixels(307 * 200, 0);
    FrameBuffer32 buffer = {pixels.data()};
    plotFigure32(still, buffer);
    const int dy = (250 * 10) / 100 - 250;
    const int sy = static_cast<uint8_t>(250 - std::abs(dy));
    EXPECT_EQ(pixels[10 * 307 + 306], packPixel32((sy + 0) / 2));
    plotBounds.minX = -307.5f; // column 307: dx = 251, sx = (250 - 251) mod 256 = 255
    std::fill(pixels.begin(), pixels.end(), 0u);
    plotFigure32(still, buffer);
    EXPECT_EQ(pixels[10 * 307 + 307], packPixel32((sy + 255) / 2));
}

TEST_F(Plot, EveryFigureMatchesTheReferencePlotter)
{
    struct Area {
        int width, height;
    };
    const Area areas[] = {{640, 480}, {307, 230}, {33, 24}};
    for (const Area& area : areas) {
        useArea(area.width, area.height);
        for (int lighting = 0; lighting <= 1; lighting++) {
            saverSettings.on3D = static_cast<uint8_t>(lighting);
            for (int f = 0; f < kFigureCount; f++) {
                const IfsFigure& figure = kFigureCatalogue[f];
                colourSigns = {static_cast<int16_t>(f % 3 - 1), 1, -1};
                // The reference reads the box that the plotter's own bounds pass leaves.
                const std::vector<uint32_t> wide = frame32(figure);
                EXPECT_EQ(wide, referenceFrame<uint32_t>(figure, true))
                    << "figure " << f << " area " << area.width << "x" << area.height << " lighting " << lighting;
                const std::vector<uint16_t> narrow = frame16(figure);
                EXPECT_EQ(narrow, referenceFrame<uint16_t>(figure, false))
                    << "figure " << f << " area " << area.width << "x" << area.height << " lighting " << lighting;
            }
        }
    }
}

// Frames far larger than the caches store their points in another order; the result must not change.
TEST_F(Plot, LargeFramesMatchTheReferencePlotter)
{
    useArea(2400, 1000);
    saverSettings.quality.value = 100;
    ASSERT_TRUE(plotReserve(plotPointCount()));
    for (int f : {0, 11, 23}) {
        const IfsFigure& figure = kFigureCatalogue[f];
        const std::vector<uint32_t> wide = frame32(figure);
        EXPECT_EQ(wide, referenceFrame<uint32_t>(figure, true)) << "figure " << f;
        const std::vector<uint16_t> narrow = frame16(figure);
        EXPECT_EQ(narrow, referenceFrame<uint16_t>(figure, false)) << "figure " << f;
    }
    // Clearing after a sorted store leaves the frame black.
    std::vector<uint32_t> pixels(static_cast<size_t>(drawArea.pixelCount), 0);
    FrameBuffer32 buffer = {pixels.data()};
    measureBounds(kFigureCatalogue[4]);
    plotFigure32(kFigureCatalogue[4], buffer);
    clearFrame32(buffer);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0u);
}

TEST_F(Plot, KeptPointsReplayExactlyAsTheChain)
{
    useArea(500, 400);
    saverSettings.quality.value = 300;
    for (int f : {0, 6, 19, 22}) {
        const IfsFigure& figure = kFigureCatalogue[f];
        plotRelease();
        const std::vector<uint32_t> unkept = frame32(figure);
        const uint32_t unkeptState = randomState;
        ASSERT_TRUE(plotReserve(plotPointCount()));
        const std::vector<uint32_t> kept = frame32(figure);
        EXPECT_EQ(kept, unkept) << "figure " << f;
        EXPECT_EQ(randomState, unkeptState) << "figure " << f;
    }
    // Both ways the generator ends where P draws after seeding with 0 leave it.
    seedRandom(0);
    for (int i = 0; i < plotPointCount(); i++)
        nextRandom();
    EXPECT_EQ(randomState, seedAfterPasses());
}

TEST_F(Plot, ReplayIsRefusedForAnotherFigure)
{
    useArea(320, 240);
    ASSERT_TRUE(plotReserve(plotPointCount()));
    measureBounds(kFigureCatalogue[1]);
    // Plotting a different figure with the fern's box must run its own chain, not the kept points.
    std::vector<uint32_t> pixels(320 * 240, 0);
    FrameBuffer32 buffer = {pixels.data()};
    plotFigure32(kFigureCatalogue[2], buffer);
    plotRelease();
    std::vector<uint32_t> fresh(320 * 240, 0);
    FrameBuffer32 freshBuffer = {fresh.data()};
    measureBounds(kFigureCatalogue[1]);
    plotFigure32(kFigureCatalogue[2], freshBuffer);
    EXPECT_EQ(pixels, fresh);
}

TEST_F(Plot, BoundsMapExtremesToTheEdges)
{
    useArea(640, 480);
    saverSettings.on3D = 0;
    const std::vector<uint32_t> pixels = frame32(kFigureCatalogue[0]);
    bool topRow = false, leftColumn = false;
    for (int k = 0; k < 640; k++)
        topRow |= pixels[k] != 0;
    for (int r = 0; r < 480; r++)
        leftColumn |= pixels[static_cast<size_t>(r) * 640] != 0;
    EXPECT_TRUE(topRow);
    EXPECT_TRUE(leftColumn);
    EXPECT_FALSE(std::isnan(plotBounds.minX));
    EXPECT_GT(plotBounds.sizeX, 0.0f);
}

TEST_F(Plot, NoPointsWithoutQuality)
{
    useArea(64, 48);
    for (int16_t quality : {int16_t(0), int16_t(-5)}) {
        saverSettings.quality.value = quality;
        const std::vector<uint32_t> pixels = frame32(kFigureCatalogue[4]);
        EXPECT_EQ(plotBounds.minX, 1e10f);
        EXPECT_EQ(plotBounds.minY, 1e10f);
        EXPECT_EQ(plotBounds.sizeX, -2e10f);
        EXPECT_EQ(plotBounds.sizeY, -2e10f);
        for (uint32_t pixel : pixels)
            ASSERT_EQ(pixel, 0u);
    }
}

TEST_F(Plot, FlatFigureGoesToColumnZeroAndRowZero)
{
    useArea(40, 30);
    saverSettings.on3D = 0;
    IfsFigure line = {};
    line.maps[0] = {0.0f, 0.0f, 0.0f, 0.5f, 3.0f, 1.0f, 1.0f}; // x always 3
    std::vector<uint32_t> pixels = frame32(line);
    EXPECT_EQ(plotBounds.sizeX, 0.0f);
    for (int r = 0; r < 30; r++)
        for (int k = 1; k < 40; k++)
            ASSERT_EQ(pixels[static_cast<size_t>(r) * 40 + k], 0u);
    IfsFigure point = {};
    point.maps[0] = {0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 1.0f};
    pixels = frame32(point);
    EXPECT_EQ(pixels[0], packPixel32(250));
}

TEST_F(Plot, BrightnessTakesItsLowBits)
{
    useArea(40, 30);
    saverSettings.on3D = 0;
    saverSettings.brightness.value = 300;
    IfsFigure point = {};
    point.maps[0] = {0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 1.0f};
    EXPECT_EQ(frame32(point)[0], packPixel32(44));
    EXPECT_EQ(frame16(point)[0], packPixel16(37));
}

TEST_F(Plot, TheZeroMapPullsTheSierpinskiFiguresToTheOrigin)
{
    // The 4,540th draw after seeding with 0 is 32766, which takes the all-zero fifth map of figure 19.
    seedRandom(0);
    for (int i = 1; i < 4540; i++)
        nextRandom();
    EXPECT_EQ(nextRandom(), 32766);
    useArea(100, 100);
    saverSettings.quality.value = 22; // 4,400 points: before the jump
    measureBounds(kFigureCatalogue[19]);
    const PlotBounds before = plotBounds;
    saverSettings.quality.value = 23; // 4,600 points: the jump to (0, 0) is measured
    measureBounds(kFigureCatalogue[19]);
    EXPECT_LE(plotBounds.minX, 0.0f);
    EXPECT_LE(plotBounds.minY, 0.0f);
    EXPECT_GT(before.minX, 0.0f);
}

TEST_F(Plot, RunawayFiguresStayInsideTheBuffer)
{
    useArea(64, 48);
    saverSettings.quality.value = 300;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    IfsFigure growing = kFigureCatalogue[0];
    for (IfsMap& map : growing.maps) {
        map.a = 3.0f;
        map.d = 3.0f;
    }
    IfsFigure broken = kFigureCatalogue[7];
    broken.maps[1].e = nan;
    IfsFigure infinite = kFigureCatalogue[2];
    infinite.maps[0].f = inf;
    infinite.maps[2].b = -inf;
    for (const IfsFigure* figure : {&growing, &broken, &infinite}) {
        for (int lighting = 0; lighting <= 1; lighting++) {
            saverSettings.on3D = static_cast<uint8_t>(lighting);
            frame32(*figure);
            frame16(*figure);
            ASSERT_TRUE(plotReserve(plotPointCount()));
            frame32(*figure);
            plotRelease();
        }
    }
}

TEST_F(Plot, ClearLeavesTheFrameBlack)
{
    useArea(200, 150);
    ASSERT_TRUE(plotReserve(plotPointCount()));
    std::vector<uint32_t> pixels(200 * 150, 0);
    FrameBuffer32 buffer = {pixels.data()};
    measureBounds(kFigureCatalogue[10]);
    plotFigure32(kFigureCatalogue[10], buffer);
    clearFrame32(buffer);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0u);
    // A buffer the plotter did not draw into last is cleared whole.
    std::vector<uint16_t> other(200 * 150, 0x1234);
    FrameBuffer16 otherBuffer = {other.data()};
    clearFrame16(otherBuffer);
    for (uint16_t pixel : other)
        ASSERT_EQ(pixel, 0u);
}

// The bounds pass that clears the last frame on its way leaves what a clear and then a bounds pass
// leave: a black frame before the plot, the same box, generator and kept points, so the same plot.
template <typename Buffer, typename Pixel>
void checkClearingPass(int qualityBefore, int qualityNow, bool drawnBefore, void (*plot)(const IfsFigure&, Buffer&),
                       void (*clear)(Buffer&), void (*clearingPass)(const IfsFigure&, Buffer&), const char* name)
{
    const IfsFigure& before = kFigureCatalogue[4];
    const IfsFigure& now = kFigureCatalogue[9];
    std::vector<std::vector<Pixel>> results;
    PlotBounds bounds[2];
    uint32_t states[2];
    for (int fused = 0; fused < 2; fused++) {
        std::vector<Pixel> pixels(static_cast<size_t>(drawArea.pixelCount),
                                  static_cast<Pixel>(drawnBefore ? 0 : 0x5A5A));
        std::vector<Pixel> elsewhere(pixels.size(), 0);
        Buffer buffer = {pixels.data()};
        Buffer other = {elsewhere.data()};
        seedRandom(77);
        saverSettings.quality.value = static_cast<int16_t>(qualityBefore);
        measureBounds(before);
        plot(before, drawnBefore ? buffer : other);
        saverSettings.quality.value = static_cast<int16_t>(qualityNow);
        if (fused) {
            clearingPass(now, buffer);
        } else {
            clear(buffer);
            measureBounds(now);
        }
        for (size_t i = 0; i < pixels.size(); i++)
            ASSERT_EQ(pixels[i], 0) << name << (fused ? ", fused" : ", apart") << ": element " << i << " not cleared";
        bounds[fused] = plotBounds;
        states[fused] = randomState;
        plot(now, buffer);
        results.push_back(pixels);
    }
    EXPECT_EQ(std::memcmp(&bounds[0], &bounds[1], sizeof(PlotBounds)), 0) << name;
    EXPECT_EQ(states[0], states[1]) << name;
    EXPECT_TRUE(results[0] == results[1]) << name;
}

TEST_F(Plot, BoundsPassThatClearsEqualsClearThenBoundsPass)
{
    struct Case {
        const char* name;
        int qualityBefore, qualityNow;
        bool drawnBefore; // the last plot went into this buffer, so only its points are cleared
    };
    const Case cases[] = {
        {"as many points as before", 40, 40, true},
        {"fewer points than the last plot stored", 60, 10, true},
        {"more points than the last plot stored", 10, 60, true},
        {"a buffer the last plot did not draw into", 40, 40, false},
    };
    useArea(317, 211);
    for (const Case& c : cases) {
        ASSERT_TRUE(plotReserve(200 * 60));
        checkClearingPass<FrameBuffer32, uint32_t>(c.qualityBefore, c.qualityNow, c.drawnBefore, plotFigure32,
                                                   clearFrame32, measureBoundsClearing32, c.name);
        checkClearingPass<FrameBuffer16, uint16_t>(c.qualityBefore, c.qualityNow, c.drawnBefore, plotFigure16,
                                                   clearFrame16, measureBoundsClearing16, c.name);
        plotRelease();
    }
}

TEST_F(Plot, TinyAreasDrawWithoutDividingByZero)
{
    for (int side : {1, 2}) {
        useArea(side, side);
        frame32(kFigureCatalogue[0]);
        frame16(kFigureCatalogue[0]);
    }
}

// Frames large enough for the sorted stores, odd in both sides, at full quality: every depth and
// lighting against the reference.
TEST_F(Plot, LargeOddFramesMatchTheReferenceAtFullQuality)
{
    useArea(2049, 1025);
    saverSettings.quality.value = 300;
    ASSERT_TRUE(plotReserve(plotPointCount()));
    for (int lighting = 0; lighting <= 1; lighting++) {
        saverSettings.on3D = static_cast<uint8_t>(lighting);
        for (int f : {0, 19, 25}) {
            const IfsFigure& figure = kFigureCatalogue[f];
            colourSigns = {1, static_cast<int16_t>(lighting ? -1 : 0), 1};
            const std::vector<uint32_t> wide = frame32(figure);
            EXPECT_EQ(wide, referenceFrame<uint32_t>(figure, true)) << "figure " << f << " lighting " << lighting;
            const std::vector<uint16_t> narrow = frame16(figure);
            EXPECT_EQ(narrow, referenceFrame<uint16_t>(figure, false)) << "figure " << f << " lighting " << lighting;
        }
    }
}

// Two points that share one element of a large frame, column W of one row and column 0 of the next,
// with different shades: whichever the chain visits last must stay, however the stores are ordered.
TEST_F(Plot, TheLastPointInAnElementWinsInLargeFrames)
{
    useArea(2100, 1000);
    saverSettings.quality.value = 300;
    ASSERT_TRUE(plotReserve(plotPointCount()));
    IfsFigure pair = {};
    pair.maps[0] = {0.0f, 0.0f, 0.0f, 0.0f, 2100.5f, 498.5f, 0.5f}; // row 501, column 2100
    pair.maps[1] = {0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 497.5f, 0.5f};    // row 502, column 0
    const int32_t shared = 502 * 2100;
    for (int lighting = 0; lighting <= 1; lighting++) {
        saverSettings.on3D = static_cast<uint8_t>(lighting);
        plotBounds = {0.0f, 0.0f, 2100.0f, 1000.0f};
        std::vector<uint32_t> wide(static_cast<size_t>(drawArea.pixelCount), 0);
        FrameBuffer32 buffer32 = {wide.data()};
        plotFigure32(pair, buffer32);
        EXPECT_EQ(wide, referenceFrame<uint32_t>(pair, true)) << "lighting " << lighting;
        std::vector<uint16_t> narrow(static_cast<size_t>(drawArea.pixelCount), 0);
        FrameBuffer16 buffer16 = {narrow.data()};
        plotFigure16(pair, buffer16);
        EXPECT_EQ(narrow, referenceFrame<uint16_t>(pair, false)) << "lighting " << lighting;
        if (lighting) {
            // The two shades differ, so the element shows which point came last.
            EXPECT_TRUE(wide[shared] == packPixel32(125) || wide[shared] == packPixel32(124));
        }
    }
    // The chain's last draw decides. The first point always takes map 0, so the qualities whose last
    // point takes map 1 show a store order that lets the first point win.
    saverSettings.on3D = 1;
    int lastIsSecond = 0;
    for (int16_t quality = 290; quality <= 300; quality++) {
        saverSettings.quality.value = quality;
        seedRandom(0);
        int lastMap = 0;
        for (int i = 0; i < plotPointCount(); i++)
            lastMap = chooseMap(pair);
        lastIsSecond += lastMap == 1;
        std::vector<uint32_t> wide(static_cast<size_t>(drawArea.pixelCount), 0);
        FrameBuffer32 buffer = {wide.data()};
        plotFigure32(pair, buffer);
        EXPECT_EQ(wide[shared], packPixel32(lastMap == 0 ? 125 : 124)) << "quality " << quality;
    }
    EXPECT_GT(lastIsSecond, 0);
}
