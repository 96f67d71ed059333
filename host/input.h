// The platform-free rules of the saver host: which run mode an argument names, and when input ends the saver.
#pragma once

#include <cstdint>

// What the command line asks for.
enum RunMode {
    RunModeNone,
    RunModeSettings,
    RunModeSaver,
};

extern uint8_t mouseMoveCount; // pointer notifications so far, held at 2
extern int16_t lastMouseX;     // position of the previous pointer notification
extern int16_t lastMouseY;

RunMode chooseRunMode(const char* arguments); // the mode named by the argument string's first two characters
void notePointerMotion(uint32_t position);    // applies one motion notification (x low word, y high word)
void noteKeyDown();                           // a key press ends the saver
void noteFocusLost();                         // losing the focus ends the saver
