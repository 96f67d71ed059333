// The Linux saver's one run, the same on every display: the render thread and the stop that ends
// it, the stop signals, the loop over a window's sizes, and the choice of the display, each display
// giving only its hooks.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "host/options.h"
#include "settings/pixelsize.h"

// How a display's connect went.
enum DisplayConnected {
    DisplayConnectedOk, // connected, its window or surfaces made
    DisplayAbsent,      // no such display here: where the choice was the rule's, the next one is tried
    DisplayFailed,      // it cannot run there, and said why
    DisplayStopped,     // a stop signal came while it waited for the display
};

// What a display knows of its window's size.
enum WindowKnown {
    WindowKnownSize, // the size is known
    WindowWaiting,   // not yet: the display must be pumped first
    WindowGone,      // the window is gone
};

// One display the saver can run on: its name and the hooks the run calls, each on the host's thread.
struct SaverDisplay {
    SaverPlatform platform; // the system the rule of choosePlatform picks it by
    const char* name;       // its one name: what --platform takes and --help lists
    // Connects and makes the window or surfaces the options ask for; on DisplayAbsent, absent names
    // what was not there; on DisplayFailed the display has said why.
    DisplayConnected (*connect)(const SaverOptions& options, uint32_t daemonWindow, std::string& absent);
    // The window's size in device pixels, as the next run is set up for it from here, and the
    // pixel size the display's scale asks for (used where none is stored or given).
    WindowKnown (*size)(int& width, int& height, int& scalePixelSize);
    // Readies the display for a run of that screen, the presentation set up for it; its bits per
    // pixel, 0 when it cannot show it.
    int (*attach)(const ShownScreen& shown);
    // One wait for the display's events, which it takes, until doneFd is readable or an event came;
    // while the render loop runs (running), on its terms.
    void (*pump)(int doneFd, bool running);
    // The frames all shown: keeps the last one on the screen until the saver ends or the size
    // changes, pumping; null where the run then ends.
    void (*hold)();
    bool (*resized)(); // the window's size changed since size told it
    bool (*ended)();   // input, a close, the window's end or an error of the display ended the saver
    // The frame-rate overlay's hook, drawn at each flip; null where the display has none.
    void (*overlay)(const ShownScreen& shown, int64_t now, int64_t waited);
    // Disconnects; the status the run ends with (1 after an error of the display, which it said).
    int (*close)();
};

// Says why a display cannot run the saver, in one line after the program's name; DisplayFailed.
DisplayConnected saverRefused(const std::string& why);

// SIGTERM, SIGINT or SIGHUP arrived.
extern volatile sig_atomic_t stopSignalled;

// Makes the stop and done pipes; false, with why, when the system refuses.
bool saverPrepare(std::string& why);
// Catches the stop signals: each stops the run in progress and the saver after it.
void saverCatchStopSignals();
// Ends the render loop after the frame in progress and cuts its pacing short; signal-safe.
void saverStop();
// Readable once the run is to end: the pacing wait's wake.
int saverWakeFd();
// Drains the wake before a run starts.
void saverClearWake();
// The render loop on a thread of its own, without the stop signals; false if refused.
bool saverStartRender();
// Readable once the render loop has returned.
int saverDoneFd();
// Waits for the render thread to end and drains saverDoneFd.
void saverJoinRender();

// The saver on a connected display, set up again at each new size, until input, a close, a signal,
// the frame budget (where the display holds no last frame) or an error ends it; then disconnects.
// The budget counts the frames shown in all, and the simulated clock goes on from the whole second
// it had reached; once the budget is spent, a new size gets one frame more. The exit status.
int saverRun(const SaverDisplay& display, int32_t pixelSize, const SaverOptions& options);

// Connects to the display of wanted among count displays and runs the saver there. Where automatic,
// a display that is absent gives way to the next one; the last absent one's message names them all.
// The exit status.
int saverRunOn(const SaverDisplay* displays, int count, SaverPlatform wanted, bool automatic,
               const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize);
