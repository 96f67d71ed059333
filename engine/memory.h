// The memory of the render loop's frame buffer: the points of a frame land all over it, so where the
// platform has large pages it goes on them, and each store and read finds its page in the address
// cache instead of walking the page tables. One backend per platform beside this header.
#pragma once

#include <cstddef>

void* frameMemoryAlloc(size_t bytes); // zeroed room for a frame buffer, or null when refused
void frameMemoryFree(void* memory);   // frees what frameMemoryAlloc gave; null is nothing
