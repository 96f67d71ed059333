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

// What every window tells of its input, whatever the system: the facts, and whether they ended the
// saver. The first that ends it calls inputStops.
extern bool inputEnded; // input, a close or the window's end ended the saver since inputReset
// What ending the saver does besides: clears keepRunning (the default), or the host's own stop.
extern void (*inputStops)();
void inputReset();      // before a run's window: nothing has ended it, the pointer rule's memory forgotten
void inputKeyPressed(); // a key pressed (or repeating) ends the saver
void inputFocusLost();  // the keyboard's focus leaving the saver ends it
void inputClosed();     // a close from the system, or the window's end, ends it
void inputTouched();    // a touch on the saver ends it
// A position of the pointer, judged by the rule.
void inputPointerAt(int16_t x, int16_t y);
// A move the system measured itself, judged by the rule.
void inputPointerMovedBy(int dx, int dy);
// One motion notification (x low word, y high word), as Windows packs it, judged by the rule.
void notePointerMotion(uint32_t position);
