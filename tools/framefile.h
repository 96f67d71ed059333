// Frame files: one frame's pixels written as PNG or raw, complete or not at all.
#pragma once

#include <cstdint>

#include "tools/pngfile.h"

// What a frame file holds.
enum FrameFormat {
    FramePng, // 8-bit RGB; 5-6-5 fields widened by bit replication
    FrameRaw, // the pixels as they are, row by row from the top, little-endian
};

bool frameFormatOf(const char* path, FrameFormat& format); // the format a .png or .raw name asks for; false for any other name
WriteResult writeFrameFile(const char* path, FrameFormat format, const void* pixels, int width, int height,
                           int bitsPerPixel); // writes a new file beside path and renames it into place; a failure leaves nothing at path
