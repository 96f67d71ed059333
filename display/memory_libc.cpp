// The frame buffer's memory from the C library alone: the Windows build, the page and the headless tools.
#include "display/memory.h"

#include <cstdlib>

void* frameMemoryAlloc(size_t bytes)
{
    return std::calloc(bytes ? bytes : 1, 1);
}

void frameMemoryFree(void* memory)
{
    std::free(memory);
}
