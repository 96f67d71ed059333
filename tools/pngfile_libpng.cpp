// PNG output through libpng, its own messages kept quiet: the caller says what failed.
#include "tools/pngfile.h"

#include <cstdlib>
#include <png.h>

static bool allocationFailed; // the write in progress asked for memory it did not get

// An allocation libpng could not have: the write ends for want of memory, not of disk.
static png_voidp allocate(png_structp, png_alloc_size_t size)
{
    void* memory = std::malloc(size);
    if (!memory)
        allocationFailed = true;
    return memory;
}

static void release(png_structp, png_voidp memory)
{
    std::free(memory);
}

[[noreturn]] static void stopWrite(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void ignoreWarning(png_structp, png_const_charp)
{
}

WriteResult writePngFile(FILE* file, int width, int height, const uint8_t* rgb)
{
    allocationFailed = false;
    png_structp png =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, stopWrite, ignoreWarning, nullptr, allocate, release);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = 0; row < height; row++)
            png_write_row(png, rgb + static_cast<size_t>(row) * width * 3);
        png_write_end(png, nullptr);
        written = true;
    }
    const bool outOfMemory = allocationFailed || !png || !info;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (written)
        return WriteDone;
    return outOfMemory ? WriteNoMemory : WriteFailed;
}
