// What the browser host tells its display: the canvas it draws on.
#pragma once

#include "display/video.h"

extern VideoMode webCanvasMode; // the canvas's width and height in device pixels, 32 bits a pixel
