// Frame files: one frame's pixels written as PNG or raw, complete or not at all.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/pngfile.h"

// What a frame file holds.
enum FrameFormat {
    FramePng, // 8-bit RGB; 5-6-5 fields widened by bit replication
    FrameRaw, // the pixels as they are, row by row from the top, little-endian
};

// The format a .png or .raw name asks for; false for any other name.
bool frameFormatOf(const char* path, FrameFormat& format);
// Writes a new file beside path and renames it into place; a failure leaves nothing at path.
WriteResult writeFrameFile(const char* path, FrameFormat format, const void* pixels, int width, int height,
                           int bitsPerPixel);
// The raw form of one frame into an open file; false when a write fails.
bool writeRawPixels(FILE* file, const void* pixels, int width, int height, int bitsPerPixel);
// A 5-6-5 pixel as 8-bit red, green, blue, each field widened by bit replication.
void widenPixel16(uint16_t pixel, uint8_t* rgb);
