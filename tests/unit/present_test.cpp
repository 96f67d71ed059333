// The seam's flip: the overlay's hook once a flip, before the display shows the frame, with the
// display's clock and its last pacing wait; none for a display without a clock or a run without one.
#include <gtest/gtest.h>

#include <string>

#include "display/present.h"
#include "display/present_null.h"

namespace {

std::string calls;    // what the hook and the display were called for, in order
int64_t hookNow = -1; // what the hook was given
int64_t hookWaited = -1;
ShownScreen hookShown = {};

int64_t testClock()
{
    return 4242;
}
PaceClock testPacing = {testClock, 1000, 900, 77};

void testSetUp(const PresentSetup&)
{
}
void* testMakeBitmap(int, int, int, const void*)
{
    return nullptr;
}
void testUpload(void*, const PresentFrame&)
{
}
void testBlit(void*, int, int, int, int)
{
}
void testFlip()
{
    calls += "flip ";
}
void testFreeBitmap(void*)
{
}
int testSleep(int)
{
    return 0;
}
void testRequestClose()
{
}
void testOverlay(const ShownScreen& shown, int64_t now, int64_t waited)
{
    calls += "overlay ";
    hookShown = shown;
    hookNow = now;
    hookWaited = waited;
}

const PresentBackend kPaced = {testSetUp,      testMakeBitmap, testUpload,       testBlit,   testFlip,
                               testFreeBitmap, testSleep,      testRequestClose, &testPacing};
const PresentBackend kUnpaced = {testSetUp,      testMakeBitmap, testUpload,       testBlit, testFlip,
                                 testFreeBitmap, testSleep,      testRequestClose, nullptr};

TEST(Present, TheFlipDrawsTheOverlayOnceBeforeTheDisplayShows)
{
    const ShownScreen shown = {2, 660, 500, 320, 240, 10, 10};
    const struct {
        const char* name;
        const PresentBackend* backend;
        bool overlay;
        const char* calls;
    } cases[] = {
        {"a display paced by its clock", &kPaced, true, "overlay flip overlay flip "},
        {"a run without the overlay", &kPaced, false, "flip flip "},
        {"a display without a clock", &kUnpaced, true, "flip flip "},
    };
    for (const auto& c : cases) {
        calls.clear();
        hookNow = hookWaited = -1;
        presentUse(*c.backend);
        presentSetUp({shown, 16667, -1, c.overlay ? testOverlay : nullptr});
        presentFlip();
        presentFlip();
        EXPECT_EQ(calls, c.calls) << c.name;
        if (c.backend == &kPaced && c.overlay) {
            EXPECT_EQ(hookNow, 4242) << c.name;
            EXPECT_EQ(hookWaited, 77) << c.name;
            EXPECT_EQ(hookShown.size, 2) << c.name;
            EXPECT_EQ(hookShown.left, 10) << c.name;
        }
    }
    presentSetUp({shown, 0, -1, nullptr});
    presentUse(nullPresent);
}

} // namespace
