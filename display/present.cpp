// Owns the display in force: the seam's calls go to its table, the headless one until a program picks
// another; the overlay's hook at each flip, for every display; and the reading of a frame's record
// against the serial a display holds.
#include "display/present.h"

#include "display/present_null.h"

static const PresentBackend* backend = &nullPresent; // where the seam's calls go
static PresentSetup runSetup = {};                   // the run's set-up, whose overlay the flips draw

void presentUse(const PresentBackend& chosen)
{
    backend = &chosen;
}

PresentFrame presentPlainFrame(const void* pixels, int width, int height, int bitsPerPixel, int32_t byteCount)
{
    return {pixels, width, height, bitsPerPixel, byteCount, 0, 0, nullptr, 0, nullptr, 0, {}};
}

FrameChange presentChangeSince(const PresentFrame& frame, uint64_t heldSerial)
{
    if (frame.serial == 0)
        return FrameUnknown;
    if (heldSerial == frame.serial)
        return FrameUnchanged;
    return heldSerial != 0 && heldSerial == frame.since ? FrameListed : FrameUnknown;
}

void presentSetUp(const PresentSetup& setup)
{
    runSetup = setup;
    backend->setUp(setup);
}

void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    return backend->makeBitmap(width, height, bitsPerPixel, initialBits);
}

void presentUpload(void* bitmap, const PresentFrame& frame)
{
    backend->upload(bitmap, frame);
}

void presentBlit(void* bitmap, int x, int y, int width, int height)
{
    backend->blit(bitmap, x, y, width, height);
}

void presentFlip()
{
    const PaceClock* pacing = backend->pacing;
    if (runSetup.onFlip && pacing)
        runSetup.onFlip(runSetup.shown, pacing->now(), pacing->lastWait);
    backend->flip();
}

void presentFreeBitmap(void* bitmap)
{
    backend->freeBitmap(bitmap);
}

int presentSleep(int quietFrames)
{
    return backend->sleep(quietFrames);
}

void presentRequestClose()
{
    backend->requestClose();
}
