// The Wayland tests' reader of the frame-rate overlay: the box in the bottom-left corner of a
// screen grab, as a binary PPM (ImageMagick's convert makes one from the compositor's PNG).
//   fpsread FILE.ppm [PIXEL]   prints the overlay's two lines, drawn at pixel size PIXEL (default 1),
//                              every pixel of its box checked against them
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fps.h"
#include "tests/overlay/overlay_read.h"

int main(int argc, char** argv)
{
    const int pixelSize = argc == 3 ? std::atoi(argv[2]) : 1;
    FILE* file = argc == 2 || argc == 3 ? std::fopen(argv[1], "rb") : nullptr;
    if (!file || pixelSize < 1) {
        std::fputs("usage: fpsread FILE.ppm [PIXEL]\n", stderr);
        return 2;
    }
    int width = 0, height = 0, maximum = 0;
    const bool header = std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum) == 3 && std::fgetc(file) != EOF
                        && width > 0 && height > 0 && maximum == 255;
    std::vector<unsigned char> image(header ? static_cast<size_t>(width) * height * 3 : 0);
    const bool whole = header && std::fread(image.data(), 1, image.size(), file) == image.size();
    std::fclose(file);
    const int scale = fpsScale(height / pixelSize, pixelSize);
    const int top = height - fpsBoxHeight() * scale;
    if (!whole || top < 0 || fpsBoxWidth() * scale > width) {
        std::fprintf(stderr, "fpsread: %s is no binary PPM of 8-bit channels that holds the box\n", argv[1]);
        return 2;
    }
    std::string lines[kFpsLines], why;
    const bool read = overlayRead(
        [&](int x, int y) {
            const unsigned char* rgb = &image[(static_cast<size_t>(top + y) * width + x) * 3];
            const bool lit = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
            return lit ? OverlayLit : rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0 ? OverlayBlack : OverlayNeither;
        },
        scale, lines, why);
    if (!read) {
        std::fprintf(stderr, "fpsread: %s\n", why.c_str());
        return 1;
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
