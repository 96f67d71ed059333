// The presentation seam of the render loop: bitmaps, the upload of a frame with what changed in it,
// blit, flip, pacing and the close request, and what a run gives the display before it starts.
// Each display is one table of these functions, in its present_<platform>.cpp beside this header;
// a program links the displays it may use and picks one with presentUse when it starts. The
// headless display (present_null.cpp) is in force until then.
#pragma once

#include <cstdint>

#include "display/pacing.h"
#include "settings/pixelsize.h"

// The elements a plot stored, grouped by pixel value: group g is the elements grouped[first..end[g]-1],
// first being end[g - 1] (0 for the first group), each of pixel pixel[g]. Drawn group by group in
// order they give the frame at every stored element: an element may be in more than one group, the
// last holding its value. count is 0 where the engine did not group them.
struct FrameGroups {
    const int32_t* grouped;
    const int32_t* end;
    const uint32_t* pixel;
    int count;
};

// A frame handed to the display, with what changed in it. The engine gives each content of its frame
// buffer a serial, never given twice; a display keeps the serial of the frame it took in. When that
// is since, the lists name every element that differs between that frame and this one (an element
// may be in both, or repeat): its value is read from pixels.
struct PresentFrame {
    const void* pixels;     // rows of width pixels, top row first
    int width, height;      // the frame's size in pixels
    int bitsPerPixel;       // 32 or 16
    int32_t byteCount;      // bytes at pixels to take; fewer than the frame's leave the rows below as they were
    uint64_t serial;        // the engine's serial of this frame; 0 when it keeps no record of it
    uint64_t since;         // the serial of the frame the lists turn into this one; 0 when none
    const int32_t* cleared; // elements the clear zeroed: the stores of the frame before
    int32_t clearedCount;   // entries of cleared
    const int32_t* stored;  // elements the plot stored since
    int32_t storedCount;    // entries of stored
    FrameGroups groups;     // stored again, grouped by value; none when not known
};

// What a frame tells a display that holds the frame of a serial.
enum FrameChange {
    FrameUnchanged, // the display holds this very frame
    FrameListed,    // the lists name every change from what the display holds
    FrameUnknown,   // the display must take the frame as if it knew nothing of it
};

// What a run gives the display before its first frame. The seam calls the overlay's hook at each
// flip before the display shows the frame, with the display's clock and how long its last pacing
// wait took, as its PaceClock holds them.
struct PresentSetup {
    ShownScreen shown; // the screen shown and its pixel size
    int64_t delay;     // least microseconds from one frame's start to the next; 0 for no pacing
    int wakeFd;        // a descriptor readable once the run is to end, so the pacing wait returns at once; -1 for none
    void (*onFlip)(const ShownScreen& shown, int64_t now, int64_t waited); // the overlay at each flip; null for none
};

// One display's side of the seam. A display paced by the clock also waits out, in its pacing, the
// quiet frames after a frame (those that show the same picture again) and returns how many came due;
// its flip only shows what the blits and the overlay's hook drew.
struct PresentBackend {
    void (*setUp)(const PresentSetup& setup); // takes the next run's set-up
    void* (*makeBitmap)(int width, int height, int bitsPerPixel,
                        const void* initialBits);                    // a bitmap of the display, or null
    void (*upload)(void* bitmap, const PresentFrame& frame);         // the frame into the bitmap
    void (*blit)(void* bitmap, int x, int y, int width, int height); // the bitmap onto the back buffer at x, y
    void (*flip)();                                                  // shows the back buffer
    void (*freeBitmap)(void* bitmap);                                // releases a bitmap
    int (*sleep)(int quietFrames);                                   // the pacing between frames, as presentSleep
    void (*requestClose)();                                          // the render thread's last act
    // The pacing by the clock that the overlay's hook reads at each flip; null for a display that
    // paces otherwise, which draws no overlay.
    const PaceClock* pacing;
};

void presentUse(const PresentBackend& backend); // the display the seam's calls go to from here on
// A frame of no record: whoever takes it takes it whole.
PresentFrame presentPlainFrame(const void* pixels, int width, int height, int bitsPerPixel, int32_t byteCount);
FrameChange
// What frame tells a display holding the frame of heldSerial (0: none).
presentChangeSince(const PresentFrame& frame, uint64_t heldSerial);
void presentSetUp(const PresentSetup& setup); // what the next run's frames are shown with; call before each run
// Device-compatible bitmap, or null.
void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits);
void presentUpload(void* bitmap, const PresentFrame& frame); // copies a frame into the bitmap, as much as changed
void presentBlit(void* bitmap, int x, int y, int width, int height); // copies the bitmap onto the back buffer at x, y
void presentFlip(); // the overlay's hook, then shows the back buffer, waiting until the display accepts
void presentFreeBitmap(void* bitmap); // releases a bitmap from presentMakeBitmap
int presentSleep(int quietFrames);    // the pacing once per frame, and the quiet frames after it that came due
void presentRequestClose();           // asks the saver window to close; the render thread's last act
