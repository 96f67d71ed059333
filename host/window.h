// The saver window: marks a running copy, owns the dialog, takes input and closes the full screen.
#pragma once

extern void* saverWindow;   // the saver window once created
extern void* saverWindowDC; // its device context, kept for the life of the process
extern void* appInstance;   // the module's instance handle

void registerSaverClass(void* instance);            // registers the window class "Taluvex"
bool createSaverWindow(void* instance, int showCommand); // creates and shows the off-screen window
