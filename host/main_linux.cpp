// The native saver's process entry on Linux: the command line, the settings' three layers, the
// pixel size stored, and the display it runs on, picked when it starts from those built in (or the
// settings window, or the idle watcher). The saver's one run, its thread and its signals are
// saver_linux.cpp's.
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "host/idle_linux.h"
#include "host/install.h"
#include "host/options.h"
#include "host/saver_linux.h"
#include "host/saver_wayland.h"
#include "host/saver_x11.h"
#include "host/settings_gtk.h"
#include "resources/product.h"
#include "settings/keyfile.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"

// The displays built in, in the order the rule's choice gives way: a compositor that is not there
// leaves the saver to X. Their names are theirs: what --platform takes and --help lists.
static const SaverDisplay kDisplays[] = {waylandDisplay, x11Display};

// The render loop runs priorityThread - 1 levels above normal, as far as the system allows: an
// ordinary user may lower the priority but not raise it, and a refused change leaves it as it is.
static void setRunPriority(int16_t priorityThread)
{
    const int levels = priorityThread - 1;
    if (levels < -2 || levels > 2)
        return;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, 0, current - levels);
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

int main(int argc, char** argv)
{
    // A write beyond the file-size limit fails with EFBIG and is reported like any other, the file
    // it would have replaced kept as it was, instead of the signal ending the program.
    signal(SIGXFSZ, SIG_IGN);
    PlatformName displayNames[std::size(kDisplays)]; // each display's name, as the command line reads it
    for (size_t i = 0; i < std::size(kDisplays); i++)
        displayNames[i] = {kDisplays[i].platform, kDisplays[i].name};
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, displayNames, options, error))
        return fail(2, "", error);
    if (options.help || options.version) {
        std::fputs((options.help ? saverUsage(displayNames) : saverVersion() + "\n").c_str(), stdout);
        return 0;
    }
    if (options.install || options.uninstall)
        return installCommand(options.install, stdout);
    if (options.idleSeconds != 0 && !options.save)
        return runIdleWatcher(options, argc, argv);
    uint32_t daemonWindow = 0;
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    const bool daemonMayName = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    if (daemonMayName && named && *named && !parseWindowId(named, daemonWindow))
        return fail(2, "XSCREENSAVER_WINDOW holds no window id: ", named);

    const std::string path = keyFilePath();
    // A save reads and writes the file under its lock, so two at once both land.
    if (options.save && !(lockKeyFile(path.c_str(), error) && keyFileLoadable(path.c_str(), error)))
        return fail(1, "cannot save the settings: ", error);
    int32_t pixelSize = kPixelSizeAutomatic;
    if (readsKeyFile(options, daemonWindow != 0))
        loadKeyFile(path.c_str(), saverSettings, stderr, &pixelSize);
    applySettingOptions(options, saverSettings);
    if (options.pixelSize >= 0)
        pixelSize = options.pixelSize;
    if (options.save) {
        if (!saveKeyFile(path.c_str(), saverSettings, error, &pixelSize,
                         options.idleSeconds != 0 ? &options.idleSeconds : nullptr))
            return fail(1, "cannot save the settings: ", error);
        std::printf("Saved the settings and the pixel size%s to %s: every " TALUVEX_PROGRAM
                    " reads them but the one xscreensaver starts on its own window, which takes xscreensaver's.\n",
                    options.idleSeconds > 0   ? ", and the idle time,"
                    : options.idleSeconds < 0 ? ", and took out the idle time, so that --idle auto fits the desktop's,"
                                              : "",
                    path.c_str());
        return 0;
    }
    if (!saverPrepare(error))
        return fail(1, "", error);
    if (options.settings)
        return runSettingsGtk(options, saverSettings, pixelSize);

    // A window given is X's; the saver's own goes where the session says, and gives way to X there.
    const SaverPlatform wanted = choosePlatform(options, daemonWindow != 0, std::getenv("WAYLAND_DISPLAY"));
    const bool ownWindow = options.placement == PlacementFullScreen || options.placement == PlacementWindow;
    const bool automatic = options.platform == PlatformAutomatic && ownWindow && daemonWindow == 0;
    setRunPriority(saverSettings.priorityThread);
    saverCatchStopSignals();
    return saverRunOn(kDisplays, static_cast<int>(std::size(kDisplays)), wanted, automatic, options, daemonWindow,
                      pixelSize);
}
