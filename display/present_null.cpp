// The headless presentation backend: bitmaps are tokens, uploads go to the hook, nothing waits.
#include "display/present_null.h"

// What tools and tests read and set.
int32_t nullPresentFlips = 0;                           // flips so far
int32_t nullPresentCloses = 0;                          // close requests so far
void (*nullPresentOnUpload)(const PresentFrame& frame); // the tool's or test's frame sink
int32_t nullPresentSleeps = 0;                          // sleeps so far
bool nullPresentPacedByClock = false;                   // sleeps wait out the quiet frames they are told of

static char nullBitmapToken; // what every bitmap handle points at; the backend keeps no pixels

// Nothing to set up: the headless screen shows nothing and never waits.
static void setUp(const PresentSetup&)
{
}

static void* makeBitmap(int, int, int, const void*)
{
    return &nullBitmapToken;
}

static void upload(void*, const PresentFrame& frame)
{
    if (nullPresentOnUpload)
        nullPresentOnUpload(frame);
}

// Nothing to copy onto: the headless screen has no back buffer.
static void blit(void*, int, int, int, int)
{
}

static void flip()
{
    nullPresentFlips++;
}

static void freeBitmap(void*)
{
}

// Nothing to wait for: a headless run goes as fast as the frames can be drawn; a test may have it
// take the quiet frames as a backend paced by the clock does.
static int pace(int quietFrames)
{
    nullPresentSleeps++;
    return nullPresentPacedByClock ? quietFrames : 0;
}

static void requestClose()
{
    nullPresentCloses++;
}

const PresentBackend nullPresent = {setUp, makeBitmap, upload, blit, flip, freeBitmap, pace, requestClose, nullptr};
