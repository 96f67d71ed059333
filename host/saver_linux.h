// What the Linux saver's entry gives the display it runs on: the render thread, the stop that ends
// it, the stop signals and the loop over the window's sizes; and the displays it can run on, one of
// which it picks when it starts.
#pragma once

#include <csignal>
#include <cstdint>

#include "host/options.h"
#include "settings/pixelsize.h"

// One display the saver can run on.
struct SaverDisplay {
    SaverPlatform platform;                                                            // what --platform names it
    int (*run)(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize); // the saver there; its status
};

// What a display's run gives the loop that sets the render loop up again at each new size.
struct SaverWindow {
    bool (*size)(int& width,
                 int& height); // the window's size, the one the loop is set up for from now; false when gone
    bool (*renderUntilDone)(); // one run of the render loop, the display's events pumped; false if refused
    bool (*resized)();         // the window's size changed since size told it
    bool (*ended)();           // input, a close, the window's end or an error ended the saver
    void (*overlay)(const ShownScreen& shown, int64_t now, int64_t waited); // the frame-rate overlay, or null
};

extern volatile sig_atomic_t stopSignalled; // SIGTERM, SIGINT or SIGHUP arrived

void saverStop();        // ends the render loop after the frame in progress, cuts its pacing short; signal-safe
int saverWakeFd();       // readable once the run is to end: the pacing wait's wake
void saverClearWake();   // drains the wake before a run starts
bool saverStartRender(); // the render loop on a thread of its own, without the stop signals; false if refused
int saverDoneFd();       // readable once the render loop has returned
void saverJoinRender();  // waits for the render thread to end and drains saverDoneFd
bool saverRunOnWindow(
    const SaverWindow& window, int bitsPerPixel, int pixelSize,
    const SaverOptions& options); // the saver on the window, set up again at each size; false if refused
