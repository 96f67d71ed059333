// Turning res into the video mode, and the check against the modes the display lists.
#include <gtest/gtest.h>

#include <vector>

#include "display/video.h"
#include "display/video_null.h"
#include "settings/settings.h"

namespace {

// Runs selectVideoMode against a null display whose desktop mode and mode list are plain globals
// that a test can set. A test fills the list through offer, picks an index through select, then
// reads the outcome from the global videoMode, so the returned answer and the stored mode are
// checked separately. The fixture clears videoMode and the settings around each test and puts the
// display's globals back, so that no selection leaks into the next test.
class Video : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDesktop = nullDesktopMode;
        savedList = nullModeList;
        savedCount = nullModeCount;
        videoMode = {0, 0, 0};
        saverSettings = SaverSettings{};
    }
    void TearDown() override
    {
        nullDesktopMode = savedDesktop;
        nullModeList = savedList;
        nullModeCount = savedCount;
        videoMode = {0, 0, 0};
        saverSettings = SaverSettings{};
    }
    // Makes the display offer exactly these modes.
    void offer(const std::vector<VideoMode>& modes)
    {
        // The copy in the member keeps the array alive, because nullModeList only points into it.
        // The pointer holds until the next offer, and TearDown replaces it before the member is
        // destroyed.
        offered = modes;
        nullModeList = offered.data();
        nullModeCount = static_cast<int>(offered.size());
    }
    // Selects res and reports whether the display offers the result.
    bool select(int16_t res) { return selectVideoMode(nullptr, res); }

    std::vector<VideoMode> offered;
    VideoMode savedDesktop{};
    const VideoMode* savedList = nullptr;
    int savedCount = 0;
};

void expectMode(const VideoMode& got, int width, int height, int bits)
{
    EXPECT_EQ(got.width, width);
    EXPECT_EQ(got.height, height);
    EXPECT_EQ(got.bitsPerPixel, bits);
}

struct FixedCase {
    int16_t res;
    VideoMode mode;
};

// Entries 1 to 4 are the four sizes at 32 bits, 5 to 8 the same sizes at 16. Index 0 is left out
// because it follows the desktop.
const FixedCase kFixed[] = {
    {1, {320, 240, 32}}, {2, {640, 480, 32}}, {3, {800, 600, 32}}, {4, {1024, 768, 32}},
    {5, {320, 240, 16}}, {6, {640, 480, 16}}, {7, {800, 600, 16}}, {8, {1024, 768, 16}},
};

TEST_F(Video, FixedEntriesMatchTheirList)
{
    for (const FixedCase& c : kFixed) {
        SCOPED_TRACE(c.res);
        expectMode(kVideoModes[c.res], c.mode.width, c.mode.height, c.mode.bitsPerPixel);
    }
}

TEST_F(Video, FixedEntryPassesOnlyWhenListed)
{
    for (const FixedCase& c : kFixed) {
        SCOPED_TRACE(c.res);
        offer({c.mode});
        EXPECT_TRUE(select(c.res));
        expectMode(videoMode, c.mode.width, c.mode.height, c.mode.bitsPerPixel);

        // Neither of these equals a fixed entry, so the answer is false, yet videoMode still holds
        // the requested mode. The return value alone tells whether the mode can be used.
        offer({{640, 400, 8}, {1280, 1024, 32}});
        EXPECT_FALSE(select(c.res));
        expectMode(videoMode, c.mode.width, c.mode.height, c.mode.bitsPerPixel);
    }
}

struct DesktopCase {
    const char* what;
    VideoMode desktop;
    std::vector<VideoMode> listed;
    VideoMode expected;
    bool offered;
};

// Of the depths tried here only 24 is changed: a 1280 x 1024 desktop at 24 bits asks for 32, and a
// list with just the 24-bit mode then fails. Depths 8, 16 and 32 are kept.
const DesktopCase kDesktops[] = {
    {"24 bits asks for 32, listed", {1280, 1024, 24}, {{1280, 1024, 24}, {1280, 1024, 32}}, {1280, 1024, 32}, true},
    {"24 bits asks for 32, only 24 listed", {1280, 1024, 24}, {{1280, 1024, 24}}, {1280, 1024, 32}, false},
    {"16-bit desktop stays 16", {1600, 900, 16}, {{1600, 900, 16}}, {1600, 900, 16}, true},
    {"16-bit desktop does not match 32", {1600, 900, 16}, {{1600, 900, 32}}, {1600, 900, 16}, false},
    {"8-bit desktop stays 8", {800, 600, 8}, {{800, 600, 8}}, {800, 600, 8}, true},
    {"32-bit desktop", {1920, 1080, 32}, {{1920, 1080, 32}}, {1920, 1080, 32}, true},
};

TEST_F(Video, DesktopEntryTakesTheDesktopMode)
{
    for (const DesktopCase& c : kDesktops) {
        SCOPED_TRACE(c.what);
        nullDesktopMode = c.desktop;
        offer(c.listed);
        EXPECT_EQ(select(0), c.offered);
        expectMode(videoMode, c.expected.width, c.expected.height, c.expected.bitsPerPixel);
    }
}

struct ListCase {
    const char* what;
    std::vector<VideoMode> listed;
    bool offered;
};

// Against res 2, 640 x 480 x 32.
const ListCase kLists[] = {
    {"nothing listed", {}, false},
    {"only as the first entry", {{640, 480, 32}, {800, 600, 16}, {1024, 768, 16}}, true},
    {"only as the last entry", {{800, 600, 16}, {1024, 768, 16}, {640, 480, 32}}, true},
    {"listed at several refresh rates", {{640, 480, 32}, {640, 480, 32}, {640, 480, 32}}, true},
    {"wrong depth", {{640, 480, 16}, {640, 480, 24}}, false},
    {"wrong width", {{800, 480, 32}}, false},
    {"wrong height", {{640, 600, 32}}, false},
    {"width and height swapped", {{480, 640, 32}}, false},
};

TEST_F(Video, CheckNeedsWidthHeightAndDepthInOneListedMode)
{
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.what);
        offer(c.listed);
        EXPECT_EQ(select(2), c.offered);
    }
}

TEST_F(Video, IndexOutsideTheListAsFirstSelectionFails)
{
    // 9 is the first index past the last fixed entry, 8; the last two are the limits of int16_t.
    const int16_t outside[] = {9, -1, 100, 32767, -32768};
    offer({{320, 240, 32}, {1024, 768, 16}});
    for (int16_t res : outside) {
        SCOPED_TRACE(res);
        // Cleared for each index, so that each one is tried with no earlier mode to fall back on.
        videoMode = {0, 0, 0};
        EXPECT_FALSE(select(res));
        expectMode(videoMode, 0, 0, 0);
    }
}

// An index outside the list keeps the previous mode, and that mode is what gets checked.
TEST_F(Video, IndexOutsideTheListKeepsThePreviousMode)
{
    offer({{800, 600, 32}});
    ASSERT_TRUE(select(3));
    EXPECT_TRUE(select(9));
    expectMode(videoMode, 800, 600, 32);
    EXPECT_TRUE(select(-1));
    expectMode(videoMode, 800, 600, 32);

    // The list changes while videoMode stays, so the false answer shows that the kept mode is
    // checked anew at each call.
    offer({{1024, 768, 16}});
    EXPECT_FALSE(select(9));
    expectMode(videoMode, 800, 600, 32);
}

} // namespace
