// The Wayland tests' search for a picture on the screen, wherever a window put it:
//   findimage SCREEN.ppm PICTURE.ppm   prints "X Y", where PICTURE sits on SCREEN pixel for pixel
//                                      (the first such place, rows from the top); status 0 when it
//                                      does, 1 when it is nowhere, 2 when a file is not a binary PPM
// Places are tried at the picture's first pixel that is not black (black surrounds most pictures,
// and most screens), and a place is taken only when every pixel is the same.
#include <cstdio>
#include <cstring>
#include <vector>

// One binary PPM of 8-bit samples: its size and its pixels, three bytes each, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// The next number of the header, past blanks and comments.
static bool headerNumber(FILE* file, int& number)
{
    int c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
        if (c == '#') {
            while (c != '\n' && c != EOF)
                c = std::fgetc(file);
        }
        c = std::fgetc(file);
    }
    if (c < '0' || c > '9')
        return false;
    number = 0;
    while (c >= '0' && c <= '9' && number < 100000) {
        number = number * 10 + (c - '0');
        c = std::fgetc(file);
    }
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static bool readImage(const char* path, Image& image)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    int maximum = 0;
    const bool read = std::fgetc(file) == 'P' && std::fgetc(file) == '6' && headerNumber(file, image.width)
                      && headerNumber(file, image.height) && headerNumber(file, maximum) && maximum == 255
                      && image.width > 0 && image.height > 0;
    if (read) {
        image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
        const bool whole = std::fread(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
        std::fclose(file);
        return whole;
    }
    std::fclose(file);
    return false;
}

static bool sitsAt(const Image& screen, const Image& picture, int x, int y)
{
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int row = 0; row < picture.height; row++) {
        const unsigned char* on = &screen.pixels[(static_cast<size_t>(y + row) * screen.width + x) * 3];
        if (std::memcmp(on, &picture.pixels[row * rowBytes], rowBytes) != 0)
            return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    Image screen, picture;
    if (argc != 3 || !readImage(argv[1], screen) || !readImage(argv[2], picture)) {
        std::fputs("usage: findimage SCREEN.ppm PICTURE.ppm (binary PPMs of 8-bit samples)\n", stderr);
        return 2;
    }
    if (picture.width > screen.width || picture.height > screen.height)
        return 1;
    size_t anchor = 0;
    while (anchor < picture.pixels.size() / 3 && !picture.pixels[anchor * 3] && !picture.pixels[anchor * 3 + 1]
           && !picture.pixels[anchor * 3 + 2])
        anchor++;
    if (anchor == picture.pixels.size() / 3)
        anchor = 0;
    const int anchorX = static_cast<int>(anchor % picture.width), anchorY = static_cast<int>(anchor / picture.width);
    const unsigned char* wanted = &picture.pixels[anchor * 3];
    for (int y = 0; y + picture.height <= screen.height; y++) {
        for (int x = 0; x + picture.width <= screen.width; x++) {
            const unsigned char* on =
                &screen.pixels[(static_cast<size_t>(y + anchorY) * screen.width + x + anchorX) * 3];
            if (std::memcmp(on, wanted, 3) == 0 && sitsAt(screen, picture, x, y)) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
        }
    }
    return 1;
}
