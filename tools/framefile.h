// Frame files: one frame's pixels written as PNG or raw, complete or not at all.
#pragma once

#include <cstdint>

// What a frame file holds.
enum FrameFormat {
    FramePng, // 8-bit RGB; 5-6-5 fields widened by bit replication
    FrameRaw, // the pixels as they are, row by row from the top, little-endian
};

bool frameFormatOf(const char* path, FrameFormat& format); // the format a .png or .raw name asks for; false for any other name
bool writeFrameFile(const char* path, FrameFormat format, const void* pixels, int width, int height,
                    int bitsPerPixel); // writes beside path and renames into place; false leaves nothing at path
