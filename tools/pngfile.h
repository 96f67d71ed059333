// Writing a frame as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <cstdio>

// How a write ended.
enum WriteResult {
    WriteDone,     // the file is complete
    WriteNoMemory, // memory ran out on the way
    WriteFailed,   // the file could not be written
};

// Rgb: 3 bytes a pixel, rows top first; says nothing itself.
WriteResult writePngFile(FILE* file, int width, int height, const uint8_t* rgb);
