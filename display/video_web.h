// What the browser host tells its display: the canvas it draws on.
#pragma once

#include "display/video.h"

extern const VideoBackend webVideo; // the page's mode table
// The screen the frames are drawn for: the canvas's device pixels over the pixel size, 32 bits a
// pixel.
extern VideoMode webCanvasMode;
