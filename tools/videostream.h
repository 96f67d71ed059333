// Frame streams: an animation's frames one after another on standard output, for a video encoder.
#pragma once

#include <cstdint>

#include "tools/pngfile.h"

// How the frames are streamed.
enum StreamFormat {
    StreamY4m, // YUV4MPEG2, 4:4:4, BT.601 limited range: ffmpeg reads it with -i - alone
    StreamRaw, // the raw frame files back to back: ffmpeg's bgr0 at depth 32, rgb565le at depth 16
};

const char* rawStreamPixelFormat(int bitsPerPixel); // ffmpeg's name for the raw stream's pixels at that depth
// Makes standard output ready for bytes, reserves the frame and writes the header; WriteNoMemory or
// WriteFailed when either fails.
WriteResult videoStreamBegin(StreamFormat format, int width, int height, int bitsPerPixel, int64_t fps);
// Writes one frame of the begun size and depth; false when it cannot be written.
bool videoStreamFrame(const void* pixels);
bool videoStreamEnd(); // flushes the stream and frees the frame; false when the last bytes cannot be written
