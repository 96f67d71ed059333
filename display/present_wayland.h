// The render loop's presentation on Wayland: what the host hands over before the loop runs and
// does for it when the loop has ended. The backend commits to the surface from the render thread,
// and its buffers' releases and frame callbacks come on a queue of its own: the render thread reads
// them as it paces, and once the loop has ended they wait for presentSurfaceCommitWaiting.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "display/present.h"

extern const PresentBackend waylandPresent; // the Wayland display's table

// The surface the next run's frames go to; false when its event queue could not be made.
bool presentSurfaceAttach(wl_surface* surface);
void presentSurfaceDetach(); // releases the buffers and the queue; call after the render loop
// Whether the run set up has buffers to show its frames in; without them (a screen too large for
// shared memory) the host must show something else.
bool presentSurfaceShows();
// From the flip hook: drawn over the bottom-left corner of each commit from here on; the pixels
// stay the caller's.
void presentSurfaceOverlay(const uint32_t* pixels, int width, int height);
void presentSurfaceCommitWaiting(); // on the host's thread once the loop has returned, after each pump: commits the last frame if it still waits
