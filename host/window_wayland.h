// The saver's place on a Wayland desktop: one surface on each output, full screen in the role
// asked for, the picture on the first output and black on the others; the input rules on them; the
// configures that size them. It only notes what its events mean; the host ends the render loop on them.
#pragma once

#include <wayland-client.h>

#include <string>

#include "host/options.h"

extern bool surfaceSizeChanged; // the picture's surface got a new size or scale; the loop must be set up again
extern bool surfaceInputEnded;  // an input rule or a close from the compositor ended the run

bool surfacesOpen(const SaverOptions& options,
                  std::string& error); // a surface on every output in the role of options; false with a reason
bool surfacePictureSize(
    int& width, int& height,
    int& scale); // the picture's configured size in device pixels and its output's scale; false until configured
wl_surface* surfacePicture(); // the surface the frames go to
void surfacesUpdate(
    bool
        running); // after each pump: surfaces for outputs that came, none for those gone (the picture's only when the loop is not running), the focus rule
void surfacesClose(); // destroys the surfaces
