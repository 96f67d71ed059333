// What the saver's Wayland host and its Wayland backend share: the one connection, the globals the
// compositor offers (the outputs among them, as they come and go), shared-memory pools, the wait
// for the connection or a descriptor, and its reading by the render loop while that runs.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

struct wp_viewporter;
struct zwp_relative_pointer_manager_v1;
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

// One seat the compositor announced, with the devices it says it has.
struct WaylandSeat {
    wl_seat* seat;         // null for a free entry
    uint32_t name;         // the registry's name for it
    uint32_t capabilities; // its last wl_seat.capabilities, 0 until told
};

constexpr int kMostSeats = 8; // seats beyond this many are not listened to

// How the opening of the connection went.
enum WaylandOpened {
    WaylandOpenedOk,      // connected, the globals bound and the outputs and seats learnt
    WaylandOpenedRefused, // no compositor at that name, or it refused the connection
    WaylandOpenedSilent,  // connected, but the compositor did not answer in time
    WaylandOpenedStopped, // told to stop (the wake descriptor) while waiting for the compositor
};

constexpr int64_t kWaylandAnswerTime = 2000000; // microseconds the opening waits for each answer at most

extern wl_display* wlDisplay;       // the connection, once open
extern wl_compositor* wlCompositor; // the globals bound; null when the compositor lacks one
extern wl_shm* wlShm;
extern xdg_wm_base* wlWmBase;
extern zwlr_layer_shell_v1* wlLayerShell;
extern wp_viewporter* wlViewporter;
extern zwp_relative_pointer_manager_v1* wlRelativePointers;
extern WaylandOutput wlOutputs[kMostOutputs]; // the outputs known; entries with a null output are free
// An output came, went or changed its mode or scale since the host last cleared it.
extern bool wlOutputsChanged;
// The seats known, each listened to from the moment it is bound; entries with a null seat are free.
extern WaylandSeat wlSeats[kMostSeats];
// Called with a seat's entry when its capabilities change, and with none left before it goes.
extern void (*wlOnSeat)(int entry);
// Called when an output's mode or scale changes, as the event comes.
extern void (*wlOnOutputChange)();

// Connects ($WAYLAND_DISPLAY's when name is null), binds the globals and learns the outputs and the
// seats, waiting kWaylandAnswerTime at most for each answer and no longer once wakeFd (if >= 0) is
// readable.
WaylandOpened wlconnOpen(const char* name, int wakeFd);
// The compositor's name as the messages give it: name, else $WAYLAND_DISPLAY's, else wayland-0.
const char* wlconnName(const char* name);
// Disconnects.
void wlconnClose();
// The entry of the output announced first, -1 for none.
int wlconnFirstOutput();
// Sends what waits, then dispatches the events that come before wakeFd or otherFd (each if >= 0) is
// readable or timeout microseconds (< 0: no limit) pass; false when the connection failed.
bool wlconnPump(int wakeFd, int otherFd, int64_t timeout);
// While the render loop runs, on its thread: reads what the connection holds without waiting,
// dispatches queue's events here and wakes the host for its own; false when the connection failed.
bool wlconnReadFor(wl_event_queue* queue);
// The host's wait while the render loop reads the connection: until doneFd is readable, events came
// for the host, which it dispatches, or timeout microseconds (< 0: no limit) pass; false when the
// connection failed.
bool wlconnWaitForHost(int doneFd, int64_t timeout);
// A pool of that many bytes mapped at memory, opaque black; null when refused.
wl_shm_pool* wlconnMakePool(size_t bytes, void*& memory);
