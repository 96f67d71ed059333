// The Wayland tests' keyboard, pointer and touch screen: devices of the compositor's seat made as the
// program starts and kept until its input ends, as a desktop's devices are there before any program
// that reads them. Through the virtual keyboard and the wlr virtual pointer where the compositor
// offers them (sway), else through KDE's fake input (KWin), which is also a touch screen. It says
// "ready" on a line once the compositor has the devices, then takes one command a line on its input
// and says "done" on a line once the compositor has taken each:
//   key          a press and release of the key A
//   move X,Y     the pointer to X,Y
//   touch X,Y    a touch down at X,Y and up again (KDE's fake input only)
//   sleep MS     a pause of MS milliseconds
// Positions are in the layout, which the tests make one output of WxH from 0,0.
// Usage: wlinput W H
#include <wayland-client.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/wayland/protocols/fake-input-client.h"
#include "tests/wayland/protocols/virtual-keyboard-unstable-v1-client.h"
#include "tests/wayland/protocols/wlr-virtual-pointer-unstable-v1-client.h"

// The globals it needs, and the devices made through them.
static wl_seat* seat = nullptr;
static zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
static zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
static org_kde_kwin_fake_input* fakeInput = nullptr;
static zwlr_virtual_pointer_v1* pointer = nullptr;
static zwp_virtual_keyboard_v1* keyboard = nullptr;

// The layout's extent, which the wlr virtual pointer's absolute positions are relative to.
static unsigned width = 0, height = 0;

// A US keyboard, given to the virtual keyboard with its terminating NUL as the protocol's keymaps are.
static const char kKeymap[] = "xkb_keymap {\n"
                              "    xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                              "    xkb_types { include \"complete\" };\n"
                              "    xkb_compat { include \"complete\" };\n"
                              "    xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
                              "};\n";

static void globalAdded(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

static void globalRemoved(void*, wl_registry*, uint32_t)
{
}

static const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

// Milliseconds of the monotonic clock, the devices' event time.
static uint32_t now()
{
    timespec time = {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<uint32_t>(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

// The virtual keyboard with its keymap; false when the keymap cannot be shared.
static bool makeKeyboard()
{
    const int fd = memfd_create("wlinput-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, kKeymap, sizeof kKeymap) != static_cast<ssize_t>(sizeof kKeymap)) {
        std::fprintf(stderr, "wlinput: cannot write the keymap\n");
        return false;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
    close(fd);
    return true;
}

// The devices, through whichever protocol the compositor offers; false when it offers none.
static bool makeDevices()
{
    if (seat && pointerManager && keyboardManager) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
        return makeKeyboard();
    }
    if (fakeInput) {
        org_kde_kwin_fake_input_authenticate(fakeInput, "wlinput", "the tests' input devices");
        return true;
    }
    std::fprintf(stderr, "wlinput: the compositor offers neither virtual devices nor fake input\n");
    return false;
}

static void key(uint32_t state)
{
    if (keyboard)
        zwp_virtual_keyboard_v1_key(keyboard, now(), KEY_A, state);
    else
        org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_A, state);
}

static void move(unsigned x, unsigned y)
{
    if (pointer) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
    } else {
        org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(static_cast<int>(x)),
                                                        wl_fixed_from_int(static_cast<int>(y)));
    }
}

// A touch down and up at X,Y; false where the devices have no touch screen.
static bool touch(unsigned x, unsigned y)
{
    if (!fakeInput) {
        std::fprintf(stderr, "wlinput: no touch screen on this compositor\n");
        return false;
    }
    org_kde_kwin_fake_input_touch_down(fakeInput, 0, wl_fixed_from_int(static_cast<int>(x)),
                                       wl_fixed_from_int(static_cast<int>(y)));
    org_kde_kwin_fake_input_touch_frame(fakeInput);
    org_kde_kwin_fake_input_touch_up(fakeInput, 0);
    org_kde_kwin_fake_input_touch_frame(fakeInput);
    return true;
}

// Does one command line; the exit status to end with, or -1 to go on.
static int run(const char* line)
{
    unsigned x = 0, y = 0, pause = 0;
    char rest = 0;
    if (!std::strcmp(line, "key")) {
        key(WL_KEYBOARD_KEY_STATE_PRESSED);
        key(WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::sscanf(line, "move %u,%u %c", &x, &y, &rest) == 2) {
        move(x, y);
    } else if (std::sscanf(line, "touch %u,%u %c", &x, &y, &rest) == 2) {
        if (!touch(x, y))
            return 1;
    } else if (std::sscanf(line, "sleep %u %c", &pause, &rest) == 1) {
        usleep(pause * 1000);
    } else {
        std::fprintf(stderr, "wlinput: not a command: %s\n", line);
        return 2;
    }
    return -1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wlinput W H\n");
        return 2;
    }
    width = static_cast<unsigned>(std::atoi(argv[1]));
    height = static_cast<unsigned>(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wlinput: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    if (wl_display_roundtrip(display) < 0 || !makeDevices() || wl_display_roundtrip(display) < 0) {
        wl_display_disconnect(display);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    int status = 0;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = 0;
        status = run(line);
        if (status >= 0)
            break;
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "wlinput: the compositor went away\n");
            status = 1;
            break;
        }
        status = 0;
        std::printf("done\n");
        std::fflush(stdout);
    }
    if (keyboard)
        zwp_virtual_keyboard_v1_destroy(keyboard);
    if (pointer)
        zwlr_virtual_pointer_v1_destroy(pointer);
    if (keyboardManager)
        zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
    if (pointerManager)
        zwlr_virtual_pointer_manager_v1_destroy(pointerManager);
    if (fakeInput)
        org_kde_kwin_fake_input_destroy(fakeInput);
    if (seat)
        wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
