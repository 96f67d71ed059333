// Checks the Windows presentation backend's bitmaps under Wine: each frame buffer sits right before a
// page that faults on any access, so a bitmap made or filled by reading past the buffer's end crashes
// the check; what the bitmap then holds is read back and compared with the frame, also through a
// device that keeps 16-bit pixels as 5-5-5.
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "display/present.h"
#include "display/present_win32.h"
#include "engine/render.h"
#include "tests/wine/readback_win32.h"

// A readable and writable block whose last byte is followed by an inaccessible page.
struct GuardedBlock {
    uint8_t* bytes; // the block's first byte
    size_t size;
};

static GuardedBlock guardedBlock(size_t size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t usable = (size + page - 1) / page * page;
    uint8_t* base =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous = 0;
    if (!base || !VirtualProtect(base + usable, page, PAGE_NOACCESS, &previous)) {
        return {nullptr, 0};
    }
    return {base + usable - size, size};
}

// The bitmap's pixels read back as 8-8-8 (GDI fills in masks of its own when asked for 16 bits), and
// at 16 bits narrowed to 5-6-5 again by dropping the low bits each channel gained.
static bool readBack(HDC context, void* bitmap, int width, int height, int bits, uint32_t* out)
{
    BITMAPINFO format = topDownFormat(width, height, 32);
    // A bitmap selected into a context may not be read: it leaves the backend's context meanwhile.
    HDC holder = presentBitmapContext(bitmap);
    HBITMAP spare = CreateCompatibleBitmap(context, 1, 1);
    HBITMAP held = static_cast<HBITMAP>(SelectObject(holder, spare));
    const int read = GetDIBits(context, held, 0, static_cast<UINT>(height), out, &format, DIB_RGB_COLORS);
    SelectObject(holder, held);
    DeleteObject(spare);
    if (read != height) {
        return false;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; i++) {
        out[i] = frameValue(out[i], bits);
    }
    return true;
}

// One case: a bitmap made from a zeroed guarded buffer, then a patterned upload from another.
// With keep555 set, the bitmap matches a device that keeps 5-5-5 and the lowest green bit goes.
static bool checkCase(HDC context, int width, int height, int bits, bool keep555)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    const size_t bytes = pixels * (bits / 8);
    GuardedBlock zeros = guardedBlock(bytes);
    GuardedBlock frame = guardedBlock(bytes);
    static uint32_t seen[1 << 21];
    if (!zeros.bytes || !frame.bytes || pixels > sizeof seen / sizeof seen[0]) {
        std::printf("FAIL %dx%dx%d: no room for the check\n", width, height, bits);
        return false;
    }
    uint32_t state = 12345;
    for (size_t i = 0; i < pixels; i++) {
        state = state * 1664525u + 1013904223u;
        if (bits == 16) {
            reinterpret_cast<uint16_t*>(frame.bytes)[i] = static_cast<uint16_t>(state >> 16);
        } else {
            reinterpret_cast<uint32_t*>(frame.bytes)[i] = state >> 8;
        }
    }
    void* bitmap = presentMakeBitmap(width, height, bits, zeros.bytes);
    if (!bitmap || !readBack(context, bitmap, width, height, bits, seen)) {
        std::printf("FAIL %dx%dx%d: no bitmap made\n", width, height, bits);
        return false;
    }
    for (size_t i = 0; i < pixels; i++) {
        if (seen[i] != 0) {
            std::printf("FAIL %dx%dx%d: a new bitmap is not black at pixel %zu\n", width, height, bits, i);
            return false;
        }
    }
    presentUpload(bitmap, frameRecord(frame.bytes, width, height, bits, static_cast<int32_t>(bytes)));
    const bool read = readBack(context, bitmap, width, height, bits, seen);
    presentFreeBitmap(bitmap);
    const uint32_t mask = bits == 16 ? (keep555 ? 0xFFDFu : 0xFFFFu) : 0xFFFFFFu;
    for (size_t i = 0; read && i < pixels; i++) {
        const uint32_t wanted =
            bits == 16 ? reinterpret_cast<uint16_t*>(frame.bytes)[i] : reinterpret_cast<uint32_t*>(frame.bytes)[i];
        if ((seen[i] & mask) != (wanted & mask)) {
            std::printf("FAIL %dx%dx%d%s: pixel %zu is %06lx, the frame has %06lx\n", width, height, bits,
                        keep555 ? " on 5-5-5" : "", i, static_cast<unsigned long>(seen[i]),
                        static_cast<unsigned long>(wanted));
            return false;
        }
    }
    if (!read) {
        std::printf("FAIL %dx%dx%d: the bitmap cannot be read back\n", width, height, bits);
        return false;
    }
    std::printf("ok %dx%dx%d%s\n", width, height, bits, keep555 ? " on 5-5-5" : "");
    return true;
}

// A memory context holding a 5-5-5 DIB section: what is made compatible with it keeps 5-5-5.
static HDC context555()
{
    BITMAPINFO format = topDownFormat(1, 1, 16);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    if (!section || !memory) {
        return nullptr;
    }
    SelectObject(memory, section);
    return memory;
}

int main()
{
    // width, height, bits: odd 16-bit widths leave a DIB row 2 bytes longer than a frame row.
    static const int cases[][3] = {{819, 614, 16}, {1, 1, 16}, {3, 5, 16}, {640, 480, 16}, {819, 614, 32}, {1, 3, 32}};
    bool passed = true;
    HDC screen = GetDC(nullptr);
    presentUse(win32Present);
    presentWin32Attach(nullptr, screen, nullptr);
    for (const auto& entry : cases) {
        passed = checkCase(screen, entry[0], entry[1], entry[2], false) && passed;
    }
    HDC device555 = context555();
    if (!device555) {
        std::printf("FAIL: no 5-5-5 context\n");
        return 1;
    }
    presentWin32Attach(nullptr, device555, nullptr);
    for (const auto& entry : cases) {
        if (entry[2] == 16) {
            passed = checkCase(device555, entry[0], entry[1], 16, true) && passed;
        }
    }
    return passed ? 0 : 1;
}
