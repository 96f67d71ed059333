// The display seam on GDI and the user services: the desktop's mode and the display's mode list.
#include "display/video_win32.h"

#include <cstddef>
#include <cstring>

#include <windows.h>

// The display-settings record without the panning fields, 148 bytes.
constexpr DWORD kModeRecordSize = 148;
static_assert(offsetof(DEVMODEA, dmPanningWidth) == kModeRecordSize);

static DEVMODEA modeRecord; // reused across one enumeration; cleared when it starts at mode 0

static void desktopMode(void* screenContext, VideoMode& mode)
{
    HDC context = static_cast<HDC>(screenContext);
    mode.bitsPerPixel = static_cast<int16_t>(GetDeviceCaps(context, BITSPIXEL));
    mode.width = static_cast<int16_t>(GetDeviceCaps(context, HORZRES));
    mode.height = static_cast<int16_t>(GetDeviceCaps(context, VERTRES));
}

static bool modeAt(int index, VideoMode& mode)
{
    if (index == 0) {
        std::memset(&modeRecord, 0, sizeof modeRecord);
        modeRecord.dmSize = kModeRecordSize;
    }
    if (!EnumDisplaySettingsA(nullptr, static_cast<DWORD>(index), &modeRecord)) {
        return false;
    }
    mode.width = static_cast<int16_t>(modeRecord.dmPelsWidth);
    mode.height = static_cast<int16_t>(modeRecord.dmPelsHeight);
    mode.bitsPerPixel = static_cast<int16_t>(modeRecord.dmBitsPerPel);
    return true;
}

const VideoBackend win32Video = {desktopMode, modeAt};
