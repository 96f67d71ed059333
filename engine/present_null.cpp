// The headless presentation backend: bitmaps are tokens, frames go to the hooks, nothing waits.
#include "engine/present.h"
#include "engine/present_null.h"

int32_t nullPresentFlips = 0;  // flips so far
int32_t nullPresentCloses = 0; // close requests so far
void (*nullPresentOnUpload)(const void* pixels, int32_t byteCount); // the tool's or test's frame sink
void (*nullPresentOnFlip)();   // the tool's or test's flip observer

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

void presentBlit(void*, int, int, int, int)
{
}

void presentFlip()
{
    nullPresentFlips++;
    if (nullPresentOnFlip)
        nullPresentOnFlip();
}

void presentFreeBitmap(void*)
{
}

void presentSleep()
{
}

void presentRequestClose()
{
    nullPresentCloses++;
}
