// The Wayland tests' pointer: a virtual pointer of the compositor's seat (the wlr virtual pointer,
// as sway offers it) moved to each position given, in order, each move one frame of events, the
// compositor's answer awaited after each, or a pause of MS milliseconds for sleep:MS. Positions are
// in the layout of a WxH extent.
// Usage: wlpointer W H X,Y|sleep:MS ...
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "tests/wayland/protocols/wlr-virtual-pointer-unstable-v1-client.h"

static wl_seat* seat = nullptr; // the globals it needs
static zwlr_virtual_pointer_manager_v1* manager = nullptr;

static void globalAdded(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

static void globalRemoved(void*, wl_registry*, uint32_t)
{
}

static const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: wlpointer W H X,Y|sleep:MS ...\n");
        return 2;
    }
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1])),
                   height = static_cast<unsigned>(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wlpointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "wlpointer: the compositor has no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display); // the device is there before any pause
    uint32_t time = 1;
    for (int i = 3; i < argc; i++) {
        unsigned x = 0, y = 0, pause = 0;
        if (std::sscanf(argv[i], "sleep:%u", &pause) == 1) {
            usleep(pause * 1000);
            continue;
        }
        if (std::sscanf(argv[i], "%u,%u", &x, &y) != 2) {
            std::fprintf(stderr, "wlpointer: not a position: %s\n", argv[i]);
            return 2;
        }
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, x, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
