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
// Whether a notification at (x, y) ends the saver: more than 2 pixels from (lastX, lastY) on either
// axis, notifications (this one counted, held at 2) past the first.
bool pointerMovedFar(int16_t lastX, int16_t lastY, int16_t x, int16_t y, uint8_t notifications);
// Applies one motion notification to the rule's memory; true when it ends the saver.
bool notePointerAt(int16_t x, int16_t y);
// Where the pointer now is, without the rule: the next notification measures from there.
void notePointerPlace(int16_t x, int16_t y);
// Whether a move by (dx, dy) that the system measured itself ends the saver, as a notification that
// far from the previous one does.
bool pointerMovedBy(int dx, int dy);
void forgetPointer(); // the rule's memory as before the first notification
// Applies one motion notification (x low word, y high word), clearing keepRunning when it ends the
// saver.
void notePointerMotion(uint32_t position);
void noteKeyDown();   // a key press ends the saver
void noteFocusLost(); // losing the focus ends the saver
