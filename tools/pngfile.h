// Writing a frame as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>

bool writePngFile(const char* path, int width, int height, const uint8_t* rgb); // rgb: 3 bytes a pixel, rows top first
