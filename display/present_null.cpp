// The headless presentation backend: bitmaps are tokens, uploads go to the hook, nothing waits.
#include "display/present.h"
#include "display/present_null.h"

// What tools and tests read and set.
int32_t nullPresentFlips = 0;                                       // flips so far
int32_t nullPresentCloses = 0;                                      // close requests so far
void (*nullPresentOnUpload)(const void* pixels, int32_t byteCount); // the tool's or test's frame sink
int32_t nullPresentSleeps = 0;                                      // sleeps so far
bool nullPresentPacedByClock = false;                               // sleeps wait out the quiet frames they are told of

static char nullBitmapToken; // what every bitmap handle points at; the backend keeps no pixels

void* presentMakeBitmap(int, int, int, const void*)
{
    return &nullBitmapToken;
}

void presentUpload(void*, int32_t byteCount, const void* pixels)
{
    if (nullPresentOnUpload)
        nullPresentOnUpload(pixels, byteCount);
}

// Nothing to copy onto: the headless screen has no back buffer.
void presentBlit(void*, int, int, int, int)
{
}

void presentFlip()
{
    nullPresentFlips++;
}

void presentFreeBitmap(void*)
{
}

// Nothing to wait for: a headless run goes as fast as the frames can be drawn; a test may have it
// take the quiet frames as a backend paced by the clock does.
int presentSleep(int quietFrames)
{
    nullPresentSleeps++;
    return nullPresentPacedByClock ? quietFrames : 0;
}

void presentRequestClose()
{
    nullPresentCloses++;
}
