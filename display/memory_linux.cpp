// The frame buffer's memory on Linux: whole huge pages of 2 MiB, asked for with madvise; where the
// kernel gives none (transparent huge pages off) the same memory in small pages.
#include "display/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

constexpr size_t kHugePage = size_t{2} << 20; // bytes of one huge page on x86-64

void* frameMemoryAlloc(size_t bytes)
{
    const size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, whole ? whole : kHugePage);
    if (!memory)
        return nullptr;
    madvise(memory, whole, MADV_HUGEPAGE);
    std::memset(memory, 0, whole);
    return memory;
}

void frameMemoryFree(void* memory)
{
    std::free(memory);
}
