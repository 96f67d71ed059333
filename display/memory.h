// The memory of frames: the render loop's frame buffer and a display's own copy of the screen. The
// points of a frame land all over them, so where the platform has large pages they go on them, and
// each store and read finds its page in the address cache instead of walking the page tables. One
// backend per platform beside this header.
#pragma once

#include <cstddef>

void* frameMemoryAlloc(size_t bytes); // zeroed room for a frame, or null when refused
void frameMemoryFree(void* memory);   // frees what frameMemoryAlloc gave; null is nothing
