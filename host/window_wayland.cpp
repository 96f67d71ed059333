// Owns the saver's Wayland surfaces: one on each output, an xdg_toplevel set full screen on it or,
// with --layer, an overlay layer surface anchored to its four edges; the picture's surface on the
// output announced first, black covers on the others as outputs come and go; the seat's keyboard and
// pointer with the input rules, the pointer hidden over every surface.
#include "host/window_wayland.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "display/protocols/relative-pointer-unstable-v1-client.h"
#include "display/protocols/viewporter-client.h"
#include "display/protocols/wlr-layer-shell-unstable-v1-client.h"
#include "display/protocols/xdg-shell-client.h"
#include "display/monotonic_posix.h"
#include "display/wlconn_wayland.h"
#include "host/input.h"
#include "resources/product.h"

// What the run learnt from the events.
bool surfaceSizeChanged = false; // set by a new size, cleared by the host when it starts again

// One surface of the saver, on one output.
struct SaverSurface {
    wl_output* output; // the output it covers; null for a free entry
    wl_surface* surface;
    xdg_surface* shellSurface; // the xdg_toplevel role
    xdg_toplevel* toplevel;
    zwlr_layer_surface_v1* layer;    // or the layer-surface role
    int offeredWidth, offeredHeight; // the toplevel's last configure, taken with its surface's
    int width, height;               // the size configured, in the output's logical pixels; 0 until configured
    int scale;                       // the buffer scale it was set up with
    bool configured;                 // a configure has come
    uint32_t ackSerial;              // the last configure's serial
    bool ackWaiting;                 // not acknowledged yet: the picture's new size, until the loop is set up for it
    bool picture;                    // the frames go here; a black cover otherwise
    wp_viewport* viewport;           // where a black buffer smaller than the surface is stretched over it
    wl_shm_pool* pool;               // a cover's one black buffer, or the picture's without frames
    wl_buffer* black;
    void* memory;
    size_t bytes;
};

static SaverSurface surfaces[kMostOutputs]; // the surfaces; entry i covers wlOutputs[i]
static SaverSurface* picture = nullptr;     // where the frames go
static bool useLayer = false;               // the layer-surface role instead of a full-screen toplevel
static bool pictureLost = false;            // the picture's output is gone; its surface goes once the loop has stopped

// The devices taken from each seat, entry i from wlSeats[i], and what the keyboard's focus did.
constexpr int kMostHeld = 8;                    // keys held as a keyboard's focus came that are watched
constexpr int64_t kDefaultRepeatDelay = 600000; // microseconds before a held key repeats, until the compositor says
struct SeatDevices {
    wl_keyboard* keyboard;
    wl_pointer* pointer;
    zwp_relative_pointer_v1* relative; // the pointer's own moves, where the compositor tells them
    wl_touch* touch;
    wl_surface* focused;      // the surface of ours this keyboard's focus is on
    uint32_t held[kMostHeld]; // keys held since the focus came, 0 for a free entry
    int64_t heldSince;        // when the focus came with them, on the monotonic clock
    int64_t repeatDelay;      // microseconds before a held key repeats; -1 when keys do not repeat
    // What the pointer's events of one frame said: where it is, and how far it moved by itself.
    bool framePlaced;
    wl_fixed_t frameX, frameY;
    bool frameMoved;
    wl_fixed_t frameDx, frameDy;
};
static SeatDevices devices[kMostSeats];
static bool hadFocus = false;  // a keyboard's focus has been on a surface of ours, so losing it counts
static bool focusLeft = false; // the focus left one of ours since the last update

static bool ours(wl_surface* surface)
{
    return surface && std::any_of(std::begin(surfaces), std::end(surfaces), [surface](const SaverSurface& entry) {
               return entry.surface == surface;
           });
}

static void keyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t)
{
    close(fd);
}

// Keys already held as the focus comes are watched: one still held when it would repeat ends the
// run, as its repeat does on the other systems, while one let go before (the key that started the
// saver from a terminal) does not.
static void keyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array* keys)
{
    SeatDevices& seat = *static_cast<SeatDevices*>(data);
    if (!ours(surface))
        return;
    seat.focused = surface;
    hadFocus = true;
    std::fill(std::begin(seat.held), std::end(seat.held), 0u);
    const uint32_t* key = static_cast<const uint32_t*>(keys->data);
    const size_t count = std::min(keys->size / sizeof(uint32_t), static_cast<size_t>(kMostHeld));
    for (size_t i = 0; i < count; i++)
        seat.held[i] = key[i] + 1;
    seat.heldSince = monotonicMicroseconds();
}

static void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface)
{
    SeatDevices& seat = *static_cast<SeatDevices*>(data);
    std::fill(std::begin(seat.held), std::end(seat.held), 0u);
    if (surface && surface == seat.focused) {
        seat.focused = nullptr;
        focusLeft = true;
    }
}

// Any key pressed ends the run, whatever the keymap makes of it; a held key let go is watched no more.
static void keyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    SeatDevices& seat = *static_cast<SeatDevices*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        inputKeyPressed();
        return;
    }
    std::replace(std::begin(seat.held), std::end(seat.held), key + 1, 0u);
}

static void keyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
}

static void keyboardRepeat(void* data, wl_keyboard*, int32_t rate, int32_t delay)
{
    static_cast<SeatDevices*>(data)->repeatDelay = rate > 0 ? int64_t{std::max(delay, 0)} * 1000 : -1;
}

static const wl_keyboard_listener kKeyboardListener = {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                                       keyboardKey,    keyboardModifiers, keyboardRepeat};

static int16_t pixelOf(wl_fixed_t at)
{
    return static_cast<int16_t>(std::clamp(wl_fixed_to_int(at), -32768, 32767));
}

// One frame of the pointer's events, judged by the rule: by the move the compositor measured where
// it says one (which neither a surface's new place or scale nor a compositor's animation of it
// touches), else by the position from the last one. A position then becomes the next reference.
static void judgePointer(SeatDevices& seat)
{
    if (seat.frameMoved)
        inputPointerMovedBy(wl_fixed_to_int(seat.frameDx), wl_fixed_to_int(seat.frameDy));
    if (seat.framePlaced && seat.frameMoved)
        notePointerPlace(pixelOf(seat.frameX), pixelOf(seat.frameY));
    else if (seat.framePlaced)
        inputPointerAt(pixelOf(seat.frameX), pixelOf(seat.frameY));
    seat.framePlaced = seat.frameMoved = false;
    seat.frameDx = seat.frameDy = 0;
}

// A position told: judged with the rest of its frame, or at once where the seat sends no frames.
static void placePointer(SeatDevices& seat, wl_pointer* device, wl_fixed_t x, wl_fixed_t y)
{
    seat.framePlaced = true;
    seat.frameX = x;
    seat.frameY = y;
    if (wl_pointer_get_version(device) < WL_POINTER_FRAME_SINCE_VERSION)
        judgePointer(seat);
}

// Over a surface of ours the pointer has no image; where it enters is where the rule measures from,
// as its first position is on X.
static void pointerEnter(void* data, wl_pointer* device, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                         wl_fixed_t y)
{
    if (!ours(surface))
        return;
    wl_pointer_set_cursor(device, serial, nullptr, 0, 0);
    placePointer(*static_cast<SeatDevices*>(data), device, x, y);
}

static void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    SeatDevices& seat = *static_cast<SeatDevices*>(data);
    seat.framePlaced = seat.frameMoved = false;
}

static void pointerMotion(void* data, wl_pointer* device, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    placePointer(*static_cast<SeatDevices*>(data), device, x, y);
}

static void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t)
{
}

static void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t)
{
}

static void pointerFrame(void* data, wl_pointer*)
{
    judgePointer(*static_cast<SeatDevices*>(data));
}

static void pointerAxisSource(void*, wl_pointer*, uint32_t)
{
}

static void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t)
{
}

static void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t)
{
}

// The move as the screen shows it, after the compositor's acceleration, as X measures it.
static void relativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                           wl_fixed_t, wl_fixed_t)
{
    SeatDevices& seat = *static_cast<SeatDevices*>(data);
    seat.frameMoved = true;
    seat.frameDx += dx;
    seat.frameDy += dy;
}

static const zwp_relative_pointer_v1_listener kRelativeListener = {relativeMotion};

// The seat is bound at version 5 at most, which sends no high-resolution scrolling.
static const wl_pointer_listener kPointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, nullptr};

// A finger put down on a surface of ours ends the run.
static void touchDown(void*, wl_touch*, uint32_t, uint32_t, wl_surface* surface, int32_t, wl_fixed_t, wl_fixed_t)
{
    if (ours(surface))
        inputTouched();
}

static void touchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t)
{
}

static void touchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t)
{
}

static void touchFrame(void*, wl_touch*)
{
}

static void touchCancel(void*, wl_touch*)
{
}

// Version 5 sends neither shapes nor orientations.
static const wl_touch_listener kTouchListener = {touchDown,   touchUp, touchMotion, touchFrame,
                                                 touchCancel, nullptr, nullptr};

// A device let go of: with a request where the seat's version has one.
static void releaseKeyboard(SeatDevices& seat)
{
    if (wl_keyboard_get_version(seat.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(seat.keyboard);
    else
        wl_keyboard_destroy(seat.keyboard);
    seat.keyboard = nullptr;
    seat.focused = nullptr;
    std::fill(std::begin(seat.held), std::end(seat.held), 0u);
}

static void releasePointer(SeatDevices& seat)
{
    if (seat.relative)
        zwp_relative_pointer_v1_destroy(seat.relative);
    seat.relative = nullptr;
    if (wl_pointer_get_version(seat.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(seat.pointer);
    else
        wl_pointer_destroy(seat.pointer);
    seat.pointer = nullptr;
}

static void releaseTouch(SeatDevices& seat)
{
    if (wl_touch_get_version(seat.touch) >= WL_TOUCH_RELEASE_SINCE_VERSION)
        wl_touch_release(seat.touch);
    else
        wl_touch_destroy(seat.touch);
    seat.touch = nullptr;
}

// The devices come and go with each seat's capabilities, from the first ones it announced on (a
// virtual keyboard or pointer brings its own): each is taken when it comes and let go when it goes.
static void seatChanged(int entry)
{
    SeatDevices& seat = devices[entry];
    wl_seat* const bound = wlSeats[entry].seat;
    const uint32_t capabilities = wlSeats[entry].capabilities;
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !seat.keyboard) {
        seat.repeatDelay = kDefaultRepeatDelay;
        seat.keyboard = wl_seat_get_keyboard(bound);
        wl_keyboard_add_listener(seat.keyboard, &kKeyboardListener, &seat);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && seat.keyboard) {
        releaseKeyboard(seat);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !seat.pointer) {
        seat.pointer = wl_seat_get_pointer(bound);
        wl_pointer_add_listener(seat.pointer, &kPointerListener, &seat);
        if (wlRelativePointers) {
            seat.relative = zwp_relative_pointer_manager_v1_get_relative_pointer(wlRelativePointers, seat.pointer);
            zwp_relative_pointer_v1_add_listener(seat.relative, &kRelativeListener, &seat);
        }
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && seat.pointer) {
        releasePointer(seat);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) && !seat.touch) {
        seat.touch = wl_seat_get_touch(bound);
        wl_touch_add_listener(seat.touch, &kTouchListener, &seat);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_TOUCH) && seat.touch) {
        releaseTouch(seat);
    }
}

// A new mode or scale moves the pointer over our surfaces without a hand on it: where it is next
// told to be is where the rule measures from.
static void outputChanged()
{
    forgetPointer();
}

// The first microsecond at which a key held since the focus came would repeat; -1 for none.
static int64_t heldKeysDeadline()
{
    int64_t first = -1;
    for (const SeatDevices& seat : devices) {
        const bool holds = std::any_of(std::begin(seat.held), std::end(seat.held), [](uint32_t key) { return key; });
        if (!seat.keyboard || !seat.focused || !holds || seat.repeatDelay < 0)
            continue;
        const int64_t at = seat.heldSince + seat.repeatDelay;
        first = first < 0 ? at : std::min(first, at);
    }
    return first;
}

static int outputScale(const SaverSurface& entry)
{
    for (const WaylandOutput& output : wlOutputs) {
        if (output.output && output.output == entry.output)
            return output.scale;
    }
    return 1;
}

static void freeCover(SaverSurface& entry)
{
    if (entry.black)
        wl_buffer_destroy(entry.black);
    if (entry.pool)
        wl_shm_pool_destroy(entry.pool);
    if (entry.memory)
        munmap(entry.memory, entry.bytes);
    entry.black = nullptr;
    entry.pool = nullptr;
    entry.memory = nullptr;
}

// A cover shows one black buffer of its size; the picture's surface is the backend's, but for a
// screen too large for shared memory, where it is black too. A buffer too large for it is one pixel
// instead, stretched over the surface where the compositor has a viewporter and centred on the
// compositor's black where it has not: a surface always shows, and so takes its input.
static void showBlack(SaverSurface& entry)
{
    freeCover(entry);
    if (entry.width <= 0 || entry.height <= 0)
        return;
    int scale = outputScale(entry);
    int width = entry.width * scale, height = entry.height * scale;
    entry.bytes = static_cast<size_t>(width) * height * 4;
    if (entry.bytes <= INT32_MAX)
        entry.pool = wlconnMakePool(entry.bytes, entry.memory);
    if (!entry.pool) {
        scale = width = height = 1;
        entry.bytes = 4;
        entry.pool = wlconnMakePool(entry.bytes, entry.memory);
        if (!entry.pool)
            return;
        if (wlViewporter && !entry.viewport)
            entry.viewport = wp_viewporter_get_viewport(wlViewporter, entry.surface);
        if (entry.viewport)
            wp_viewport_set_destination(entry.viewport, entry.width, entry.height);
    } else if (entry.viewport) {
        wp_viewport_set_destination(entry.viewport, -1, -1);
    }
    entry.black = wl_shm_pool_create_buffer(entry.pool, 0, width, height, width * 4, kBufferFormat);
    wl_surface_set_buffer_scale(entry.surface, scale);
    wl_surface_attach(entry.surface, entry.black, 0, 0);
    wl_surface_damage_buffer(entry.surface, 0, 0, width, height);
    wl_surface_commit(entry.surface);
}

// The last configure acknowledged, before the commit that answers it.
static void acknowledge(SaverSurface& entry)
{
    if (!entry.ackWaiting)
        return;
    entry.ackWaiting = false;
    if (entry.shellSurface)
        xdg_surface_ack_configure(entry.shellSurface, entry.ackSerial);
    else if (entry.layer)
        zwlr_layer_surface_v1_ack_configure(entry.layer, entry.ackSerial);
}

// A size of 0 leaves it to the client: the output's own. The picture's new size is acknowledged
// only when the loop is set up for it, so that no commit of the old size answers it.
static void configured(SaverSurface& entry, int width, int height)
{
    const int scale = outputScale(entry);
    for (const WaylandOutput& output : wlOutputs) {
        if (output.output && output.output == entry.output) {
            width = width > 0 ? width : output.width / scale;
            height = height > 0 ? height : output.height / scale;
        }
    }
    const bool resized = !entry.configured || width != entry.width || height != entry.height || scale != entry.scale;
    entry.width = width;
    entry.height = height;
    entry.scale = scale;
    entry.configured = true;
    if (entry.picture && resized) {
        // The pointer rests where it was on the screen and is told of anew at the new size.
        forgetPointer();
        surfaceSizeChanged = true;
        return;
    }
    acknowledge(entry);
    if (!entry.picture && resized)
        showBlack(entry);
}

static void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*)
{
    SaverSurface& entry = *static_cast<SaverSurface*>(data);
    entry.offeredWidth = width;
    entry.offeredHeight = height;
}

static void toplevelClose(void*, xdg_toplevel*)
{
    inputClosed();
}

// The shell is bound at version 1, which sends neither bounds nor capabilities.
static const xdg_toplevel_listener kToplevelListener = {toplevelConfigure, toplevelClose, nullptr, nullptr};

static void shellSurfaceConfigure(void* data, xdg_surface*, uint32_t serial)
{
    SaverSurface& entry = *static_cast<SaverSurface*>(data);
    entry.ackSerial = serial;
    entry.ackWaiting = true;
    configured(entry, entry.offeredWidth, entry.offeredHeight);
}

static const xdg_surface_listener kShellSurfaceListener = {shellSurfaceConfigure};

static void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height)
{
    SaverSurface& entry = *static_cast<SaverSurface*>(data);
    entry.ackSerial = serial;
    entry.ackWaiting = true;
    configured(entry, static_cast<int>(std::min(width, 32767u)), static_cast<int>(std::min(height, 32767u)));
}

static void destroySurface(SaverSurface& entry);

// The compositor took the surface away: the picture's end ends the run, a cover's its surface.
static void layerClosed(void* data, zwlr_layer_surface_v1*)
{
    SaverSurface& entry = *static_cast<SaverSurface*>(data);
    if (entry.picture)
        inputClosed();
    else
        destroySurface(entry);
}

static const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

static void makeSurface(SaverSurface& entry, wl_output* output, bool isPicture)
{
    entry = {};
    entry.output = output;
    entry.picture = isPicture;
    entry.surface = wl_compositor_create_surface(wlCompositor);
    if (useLayer) {
        entry.layer = zwlr_layer_shell_v1_get_layer_surface(wlLayerShell, entry.surface, output,
                                                            ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, TALUVEX_PROGRAM);
        zwlr_layer_surface_v1_add_listener(entry.layer, &kLayerListener, &entry);
        zwlr_layer_surface_v1_set_anchor(entry.layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                             | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(entry.layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(entry.layer, isPicture ? 1 : 0);
    } else {
        entry.shellSurface = xdg_wm_base_get_xdg_surface(wlWmBase, entry.surface);
        xdg_surface_add_listener(entry.shellSurface, &kShellSurfaceListener, &entry);
        entry.toplevel = xdg_surface_get_toplevel(entry.shellSurface);
        xdg_toplevel_add_listener(entry.toplevel, &kToplevelListener, &entry);
        xdg_toplevel_set_title(entry.toplevel, TALUVEX_WINDOW_TITLE);
        xdg_toplevel_set_app_id(entry.toplevel, TALUVEX_PROGRAM);
        xdg_toplevel_set_fullscreen(entry.toplevel, output);
    }
    wl_surface_commit(entry.surface);
}

static void destroySurface(SaverSurface& entry)
{
    if (!entry.surface)
        return;
    for (SeatDevices& seat : devices) {
        if (entry.surface == seat.focused)
            seat.focused = nullptr;
    }
    freeCover(entry);
    if (entry.viewport)
        wp_viewport_destroy(entry.viewport);
    if (entry.layer)
        zwlr_layer_surface_v1_destroy(entry.layer);
    if (entry.toplevel)
        xdg_toplevel_destroy(entry.toplevel);
    if (entry.shellSurface)
        xdg_surface_destroy(entry.shellSurface);
    wl_surface_destroy(entry.surface);
    entry = {};
}

bool surfacesOpen(const SaverOptions& options, std::string& error)
{
    useLayer = options.layer;
    if (!wlCompositor || !wlShm) {
        error = "the Wayland compositor offers no wl_compositor or no wl_shm";
        return false;
    }
    if (useLayer && !wlLayerShell) {
        error = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1) for --layer";
        return false;
    }
    if (!useLayer && !wlWmBase) {
        error = "the Wayland compositor offers no xdg_wm_base";
        return false;
    }
    inputReset();
    wlOnSeat = seatChanged;
    wlOnOutputChange = outputChanged;
    for (int i = 0; i < kMostSeats; i++) {
        if (wlSeats[i].seat)
            seatChanged(i);
    }
    wlOutputsChanged = true;
    surfacesUpdate(false);
    if (!picture)
        error = "no surface could be made";
    return picture != nullptr;
}

// A new output gets a cover; an output gone takes its surface with it. The picture's surface goes
// only while the loop is stopped: until then its loss is a change of size, which stops the loop, and
// then the picture moves to the first output left.
void surfacesUpdate(bool running)
{
    const bool anyFocused =
        std::any_of(std::begin(devices), std::end(devices), [](const SeatDevices& seat) { return seat.focused; });
    if (focusLeft && hadFocus && !anyFocused)
        inputFocusLost();
    // A key held since the focus came repeats by now.
    const int64_t repeatAt = heldKeysDeadline();
    if (repeatAt >= 0 && monotonicMicroseconds() >= repeatAt)
        inputKeyPressed();
    focusLeft = false;
    if (!wlOutputsChanged && !pictureLost)
        return;
    wlOutputsChanged = false;
    for (int i = 0; i < kMostOutputs; i++) {
        SaverSurface& entry = surfaces[i];
        if (!entry.surface || entry.output == wlOutputs[i].output)
            continue;
        if (!entry.picture) {
            destroySurface(entry);
        } else if (running) {
            pictureLost = true;
            surfaceSizeChanged = true;
        } else {
            destroySurface(entry);
            picture = nullptr;
            pictureLost = false;
        }
    }
    if (pictureLost)
        return;
    const int first = wlconnFirstOutput();
    if (!picture && first >= 0 && surfaces[first].surface) {
        // A cover becomes the picture: the next run draws on it at its size.
        picture = &surfaces[first];
        picture->picture = true;
        surfaceSizeChanged = true;
    }
    for (int i = 0; i < kMostOutputs; i++) {
        SaverSurface& entry = surfaces[i];
        if (!entry.surface && wlOutputs[i].output) {
            makeSurface(entry, wlOutputs[i].output, !picture);
            if (entry.picture)
                picture = &entry;
        }
        if (entry.surface && entry.configured && entry.scale != outputScale(entry))
            configured(entry, entry.width, entry.height);
    }
    // A compositor that names no output still shows a surface full screen where it chooses.
    if (!picture && first < 0 && !surfaces[0].surface) {
        makeSurface(surfaces[0], nullptr, true);
        picture = &surfaces[0];
    }
}

bool surfacePictureSize(int& width, int& height, int& scale)
{
    if (!picture || !picture->configured)
        return false;
    acknowledge(*picture);
    scale = picture->scale;
    width = picture->width * scale;
    height = picture->height * scale;
    wl_surface_set_buffer_scale(picture->surface, scale);
    return true;
}

void surfacePictureBlack()
{
    if (picture)
        showBlack(*picture);
}

wl_surface* surfacePicture()
{
    return picture ? picture->surface : nullptr;
}

int64_t surfacesWaitLimit()
{
    const int64_t repeatAt = heldKeysDeadline();
    return repeatAt < 0 ? -1 : std::max<int64_t>(repeatAt - monotonicMicroseconds(), 0);
}

void surfacesClose()
{
    for (SeatDevices& seat : devices) {
        if (seat.keyboard)
            releaseKeyboard(seat);
        if (seat.pointer)
            releasePointer(seat);
        if (seat.touch)
            releaseTouch(seat);
    }
    for (SaverSurface& entry : surfaces)
        destroySurface(entry);
    picture = nullptr;
    wlOnSeat = nullptr;
    wlOnOutputChange = nullptr;
    hadFocus = false;
    focusLeft = false;
}
