// The saver's place on a Wayland desktop: one surface on each output, full screen in the role
// asked for, the picture on the first output and black on the others; the input rules on them; the
// configures that size them. It only notes what its events mean; the host ends the render loop on them.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <string>

#include "host/options.h"

extern bool surfaceSizeChanged; // the picture's surface got a new size or scale; the loop must be set up again

// A surface on every output in the role of options, the devices of every seat taken; false with a reason.
bool surfacesOpen(const SaverOptions& options, std::string& error);
// The picture's configured size in device pixels and its output's scale; false until configured.
bool surfacePictureSize(int& width, int& height, int& scale);
// Shows the picture's surface black, for a run whose frames cannot be shown.
void surfacePictureBlack();
// The surface the frames go to.
wl_surface* surfacePicture();
// After each pump: surfaces for outputs that came, none for those gone (the picture's only when the
// loop is not running), the focus rule and the rule of keys held.
void surfacesUpdate(bool running);
// Microseconds until the input rules must be looked at again without an event (a key held since
// the focus came would repeat); -1 for no limit.
int64_t surfacesWaitLimit();
// Destroys the surfaces and lets the seats' devices go.
void surfacesClose();
