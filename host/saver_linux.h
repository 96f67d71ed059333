// What the Linux saver's entry gives the display it runs on: the render thread, the stop that ends
// it and the stop signals; and the displays it can run on, one of which it picks when it starts.
#pragma once

#include <csignal>
#include <cstdint>

#include "host/options.h"

// One display the saver can run on.
struct SaverDisplay {
    SaverPlatform platform;                                                            // what --platform names it
    int (*run)(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize); // the saver there; its status
};

extern volatile sig_atomic_t stopSignalled; // SIGTERM, SIGINT or SIGHUP arrived

void saverStop();        // ends the render loop after the frame in progress, cuts its pacing short; signal-safe
int saverWakeFd();       // readable once the run is to end: the pacing wait's wake
void saverClearWake();   // drains the wake before a run starts
bool saverStartRender(); // the render loop on a thread of its own, without the stop signals; false if refused
int saverDoneFd();       // readable once the render loop has returned
void saverJoinRender();  // waits for the render thread to end and drains saverDoneFd
