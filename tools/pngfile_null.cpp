// PNG output for builds without libpng: there is none, and the tool says so before it renders.
#include "tools/pngfile.h"

bool pngAvailable()
{
    return false;
}

bool writePngFile(const char*, int, int, const uint8_t*)
{
    return false;
}
