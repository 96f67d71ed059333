// What the saver's Wayland host and its Wayland backend share: the one connection, the globals the
// compositor offers (the outputs among them, as they come and go), shared-memory pools, the wait
// for the connection or a descriptor, and its reading by the render loop while that runs.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

struct xdg_wm_base;
struct zwlr_layer_shell_v1;

// One output the compositor announced.
struct WaylandOutput {
    wl_output* output; // null for a free entry
    uint32_t name;     // the registry's name for it
    int32_t scale;     // wl_output.scale, 1 until told
    int width, height; // its current mode in device pixels, 0 until told
    uint64_t serial;   // when it was announced, so that the oldest comes first
};

constexpr int kMostOutputs = 16; // outputs beyond this many are left without a surface

// Every buffer's pixels: 0x00RRGGBB as the engine makes them, with the unused top byte set. The
// format says that byte means nothing, but weston 10's pixman renderer reads it as alpha and shows
// pixels of 0 there as nothing at all.
constexpr uint32_t kBufferFormat = WL_SHM_FORMAT_XRGB8888;
constexpr uint32_t kOpaque = 0xFF000000u; // the top byte of every pixel sent

extern wl_display* wlDisplay;       // the connection, once open
extern wl_compositor* wlCompositor; // the globals bound; null when the compositor lacks one
extern wl_shm* wlShm;
extern wl_seat* wlSeat;
extern xdg_wm_base* wlShell;
extern zwlr_layer_shell_v1* wlLayerShell;
extern WaylandOutput wlOutputs[kMostOutputs]; // the outputs known; entries with a null output are free
extern bool wlOutputsChanged; // an output came, went or changed its mode or scale since the host last cleared it
extern void (*wlOnSeat)(wl_seat* seat); // called once the seat is bound, to take its devices

bool wlconnOpen(
    const char*
        name); // connects ($WAYLAND_DISPLAY's when null), binds the globals and learns the outputs; false when refused
void wlconnClose();      // disconnects
int wlconnFirstOutput(); // the entry of the output announced first, -1 for none
bool wlconnPump(
    int wakeFd, int otherFd,
    int64_t
        timeout); // sends what waits, then dispatches the events that come before wakeFd or otherFd (each if >= 0) is readable or timeout microseconds (< 0: no limit) pass; false when the connection failed
bool wlconnReadFor(
    wl_event_queue*
        queue); // while the render loop runs, on its thread: reads what the connection holds without waiting, dispatches queue's events here and wakes the host for its own; false when the connection failed
bool wlconnWaitForHost(
    int doneFd); // the host's wait while the render loop reads the connection: until doneFd is readable or events came for the host, which it dispatches; false when the connection failed
wl_shm_pool*
wlconnMakePool(size_t bytes,
               void*& memory); // a pool of that many bytes mapped at memory, opaque black; null when refused
