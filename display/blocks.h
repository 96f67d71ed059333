// The one block expander: a part of a frame written into an image of blocks of the pixel size, each
// frame pixel converted once, repeated across its block's first row, and that row copied below. The
// X backend, the page and the renderer's whole screens all expand through it.
#pragma once

#include <cstddef>
#include <cstring>

#include "display/bands.h"

// Rows part.top..bottom-1, columns part.left..right-1 of the frame (rows of frameRowBytes) into the
// image (rows of imageRowBytes) as size x size blocks from origin, the image byte where block 0, 0
// begins; convert turns a frame pixel (In) into an image pixel (Out).
template <typename In, typename Out, typename Convert>
void expandBlocks(const void* frame, size_t frameRowBytes, void* origin, size_t imageRowBytes, int size,
                  const BandRect& part, Convert convert)
{
    const size_t blockRowBytes = static_cast<size_t>(part.right - part.left) * size * sizeof(Out);
    for (int row = part.top; row < part.bottom; row++) {
        const In* in =
            reinterpret_cast<const In*>(static_cast<const char*>(frame) + static_cast<size_t>(row) * frameRowBytes);
        char* first = static_cast<char*>(origin) + static_cast<size_t>(row) * size * imageRowBytes
                      + static_cast<size_t>(part.left) * size * sizeof(Out);
        Out* out = reinterpret_cast<Out*>(first);
        for (int x = part.left; x < part.right; x++) {
            const Out pixel = convert(in[x]);
            for (int k = 0; k < size; k++)
                *out++ = pixel;
        }
        for (int k = 1; k < size; k++)
            std::memcpy(first + static_cast<size_t>(k) * imageRowBytes, first, blockRowBytes);
    }
}
