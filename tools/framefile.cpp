// Owns the frame file formats: raw pixels, PNG through the platform's writer, and the write into a
// file in the making beside the final name, renamed into place once complete.
#include "tools/framefile.h"

#include <cstdio>
#include <cstdlib>

#include "tools/scratch.h"

// Whether text ends with suffix, ignoring ASCII case; suffix is lower case.
static bool endsWith(const char* text, const char* suffix)
{
    size_t length = 0, suffixLength = 0;
    while (text[length])
        length++;
    while (suffix[suffixLength])
        suffixLength++;
    // Must come before the loop: both lengths are unsigned, so length - suffixLength would wrap
    // round for a text shorter than the suffix.
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; i++) {
        char c = text[length - suffixLength + i];
        // Only the text is folded, so "SHOT.PNG" matches ".png", while a capital in suffix could
        // never match.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// Leaves format untouched when it returns false.
bool frameFormatOf(const char* path, FrameFormat& format)
{
    if (endsWith(path, ".raw")) {
        format = FrameRaw;
        return true;
    }
    if (endsWith(path, ".png")) {
        format = FramePng;
        return true;
    }
    return false;
}

void widenPixel16(uint16_t pixel, uint8_t* rgb)
{
    const int red = pixel >> 11, green = (pixel >> 5) & 63, blue = pixel & 31;
    // The field's top bits fill the low bits the shift leaves empty, so full scale stays full: red
    // 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132, and 0 stays 0.
    rgb[0] = static_cast<uint8_t>((red << 3) | (red >> 2));
    rgb[1] = static_cast<uint8_t>((green << 2) | (green >> 4));
    rgb[2] = static_cast<uint8_t>((blue << 3) | (blue >> 2));
}

// Pixels are read as one unbroken run of width * height elements, with no padding between rows;
// any bitsPerPixel but 32 is taken as 16. An empty frame writes nothing and returns true.
bool writeRawPixels(FILE* file, const void* pixels, int width, int height, int bitsPerPixel)
{
    const bool depth32 = bitsPerPixel == 32;
    const size_t count = static_cast<size_t>(width) * height;
    const int elementBytes = depth32 ? 4 : 2;
    uint8_t chunk[4096];
    size_t used = 0;
    bool written = true;
    for (size_t i = 0; i < count && written; i++) {
        uint32_t element = depth32 ? static_cast<const uint32_t*>(pixels)[i] : static_cast<const uint16_t*>(pixels)[i];
        // Shifting takes the low byte first whatever the host's byte order: 0x00112233 goes out as
        // 33 22 11 00.
        for (int b = 0; b < elementBytes; b++, element >>= 8)
            chunk[used++] = static_cast<uint8_t>(element & 0xFFu);
        // 4096 is a multiple of both element sizes, so the chunk fills exactly at the end of an
        // element and never overruns. The second test sends the partial rest: 1025 pixels of 4
        // bytes go out as 4096 bytes, then 4.
        if (used == sizeof(chunk) || i + 1 == count) {
            written = std::fwrite(chunk, 1, used, file) == used;
            used = 0;
        }
    }
    return written;
}

static WriteResult writeRaw(FILE* file, const void* pixels, int width, int height, bool depth32)
{
    return writeRawPixels(file, pixels, width, height, depth32 ? 32 : 16) ? WriteDone : WriteFailed;
}

static WriteResult writePng(FILE* file, const void* pixels, int width, int height, bool depth32)
{
    const size_t count = static_cast<size_t>(width) * height;
    uint8_t* rgb = static_cast<uint8_t*>(std::malloc(count * 3));
    if (!rgb)
        return WriteNoMemory;
    for (size_t i = 0; i < count; i++) {
        if (depth32) {
            const uint32_t pixel = static_cast<const uint32_t*>(pixels)[i];
            // The top byte of a 32-bit pixel is dropped: 0xFF102030 becomes 10 20 30.
            rgb[i * 3] = static_cast<uint8_t>(pixel >> 16);
            rgb[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
            rgb[i * 3 + 2] = static_cast<uint8_t>(pixel);
        } else {
            widenPixel16(static_cast<const uint16_t*>(pixels)[i], rgb + i * 3);
        }
    }
    const WriteResult written = writePngFile(file, width, height, rgb);
    std::free(rgb);
    return written;
}

WriteResult writeFrameFile(const char* path, FrameFormat format, const void* pixels, int width, int height,
                           int bitsPerPixel)
{
    FILE* file = scratchCreate(path);
    if (!file)
        return WriteFailed;
    const bool depth32 = bitsPerPixel == 32;
    const WriteResult written = format == FrameRaw ? writeRaw(file, pixels, width, height, depth32)
                                                   : writePng(file, pixels, width, height, depth32);
    // The scratch file is either discarded here or committed below, and the writer's own result is
    // passed on, so the caller can tell want of memory from a failed write.
    if (written != WriteDone) {
        scratchDiscard(file);
        return written;
    }
    return scratchCommit(file, path) ? WriteDone : WriteFailed;
}
