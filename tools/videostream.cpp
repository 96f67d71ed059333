// Owns the frame stream on standard output: the YUV4MPEG2 header and frames with their colour
// conversion, and the raw stream of back-to-back frame files.
#include "tools/videostream.h"

#include <cstdio>
#include <cstdlib>

#include "tools/framefile.h"
#include "tools/terminal.h"

// The stream begun by videoStreamBegin.
static StreamFormat streamFormat; // what each frame is written as
static int streamWidth;           // frame size in pixels
static int streamHeight;
static int streamDepth;       // bits per pixel of the frames handed in
static uint8_t* streamPlanes; // a YUV4MPEG2 frame's Y, Cb and Cr planes, one after another

const char* rawStreamPixelFormat(int bitsPerPixel)
{
    return bitsPerPixel == 32 ? "bgr0" : "rgb565le";
}

WriteResult videoStreamBegin(StreamFormat format, int width, int height, int bitsPerPixel, int64_t fps)
{
    streamFormat = format;
    streamWidth = width;
    streamHeight = height;
    streamDepth = bitsPerPixel;
    prepareStreamOutput();
    if (format == StreamRaw)
        return WriteDone;
    streamPlanes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 3));
    if (!streamPlanes)
        return WriteNoMemory;
    // Square pixels, progressive frames, the range the samples use; with no matrix named, readers
    // take BT.601, which is what the samples are in.
    return std::fprintf(stdout, "YUV4MPEG2 W%d H%d F%lld:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n", width, height,
                        static_cast<long long>(fps))
                   > 0
               ? WriteDone
               : WriteFailed;
}

// BT.601 in limited range (Y 16..235, Cb and Cr 16..240), in 16-bit fixed point, rounded to nearest.
static void toYCbCr(const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr)
{
    const int32_t red = rgb[0], green = rgb[1], blue = rgb[2];
    const int32_t half = 1 << 15;
    *y = static_cast<uint8_t>(((16 << 16) + 16829 * red + 33039 * green + 6416 * blue + half) >> 16);
    *cb = static_cast<uint8_t>(((128 << 16) - 9714 * red - 19071 * green + 28784 * blue + half) >> 16);
    *cr = static_cast<uint8_t>(((128 << 16) + 28784 * red - 24103 * green - 4681 * blue + half) >> 16);
}

bool videoStreamFrame(const void* pixels)
{
    if (streamFormat == StreamRaw)
        return writeRawPixels(stdout, pixels, streamWidth, streamHeight, streamDepth);
    const size_t count = static_cast<size_t>(streamWidth) * streamHeight;
    uint8_t* cb = streamPlanes + count;
    uint8_t* cr = cb + count;
    for (size_t i = 0; i < count; i++) {
        uint8_t rgb[3];
        if (streamDepth == 32) {
            const uint32_t pixel = static_cast<const uint32_t*>(pixels)[i];
            rgb[0] = static_cast<uint8_t>(pixel >> 16);
            rgb[1] = static_cast<uint8_t>(pixel >> 8);
            rgb[2] = static_cast<uint8_t>(pixel);
        } else {
            widenPixel16(static_cast<const uint16_t*>(pixels)[i], rgb);
        }
        toYCbCr(rgb, streamPlanes + i, cb + i, cr + i);
    }
    return std::fputs("FRAME\n", stdout) >= 0 && std::fwrite(streamPlanes, 1, count * 3, stdout) == count * 3;
}

bool videoStreamEnd()
{
    std::free(streamPlanes);
    streamPlanes = nullptr;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
