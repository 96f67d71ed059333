// Owns the motion-rule state and the rules that pick the run mode and end the saver on input.
#include "host/input.h"

#include <algorithm>

#include "engine/render.h"

static void clearKeepRunning();

// What input has done to the saver, and what that does.
bool inputEnded = false;
void (*inputStops)() = clearKeepRunning;

// The motion rule's memory of the previous notification.
uint8_t mouseMoveCount = 0; // notifications so far, held at 2
int16_t lastMouseX = 0;     // client position carried by the previous notification
int16_t lastMouseY = 0;

// The switch character in front of the letter may be anything; a one-character argument has the
// end of the string as its letter and names no mode.
RunMode chooseRunMode(const char* arguments)
{
    if (!arguments || arguments[0] == '\0')
        return RunModeSettings;
    char letter = arguments[1];
    if (letter == 'c' || letter == 'C')
        return RunModeSettings;
    if (letter == 's' || letter == 'S')
        return RunModeSaver;
    return RunModeNone;
}

// The very first notification only records where the pointer is; after it, a move of more than
// 2 pixels on either axis since the previous notification ends the saver.
bool pointerMovedFar(int16_t lastX, int16_t lastY, int16_t x, int16_t y, uint8_t notifications)
{
    if (notifications <= 1)
        return false;
    const int dx = x - lastX;
    const int dy = y - lastY;
    return dx > 2 || dx < -2 || dy > 2 || dy < -2;
}

// The position is recorded whatever the answer, so a stop is never undone by a later notification.
bool notePointerAt(int16_t x, int16_t y)
{
    if (mouseMoveCount < 2)
        ++mouseMoveCount;
    const bool far = pointerMovedFar(lastMouseX, lastMouseY, x, y, mouseMoveCount);
    lastMouseX = x;
    lastMouseY = y;
    return far;
}

void notePointerPlace(int16_t x, int16_t y)
{
    if (mouseMoveCount < 1)
        mouseMoveCount = 1;
    lastMouseX = x;
    lastMouseY = y;
}

bool pointerMovedBy(int dx, int dy)
{
    const int16_t x = static_cast<int16_t>(std::clamp(dx, -32768, 32767));
    const int16_t y = static_cast<int16_t>(std::clamp(dy, -32768, 32767));
    return pointerMovedFar(0, 0, x, y, 2);
}

void forgetPointer()
{
    mouseMoveCount = 0;
    lastMouseX = 0;
    lastMouseY = 0;
}

static void clearKeepRunning()
{
    keepRunning.store(false, std::memory_order_relaxed);
}

// The end the facts bring, once.
static void end()
{
    if (inputEnded)
        return;
    inputEnded = true;
    inputStops();
}

void inputReset()
{
    inputEnded = false;
    forgetPointer();
}

void inputKeyPressed()
{
    end();
}

void inputFocusLost()
{
    end();
}

void inputClosed()
{
    end();
}

void inputTouched()
{
    end();
}

void inputPointerAt(int16_t x, int16_t y)
{
    if (notePointerAt(x, y))
        end();
}

void inputPointerMovedBy(int dx, int dy)
{
    if (pointerMovedBy(dx, dy))
        end();
}

void notePointerMotion(uint32_t position)
{
    inputPointerAt(static_cast<int16_t>(position & 0xFFFFu), static_cast<int16_t>(position >> 16));
}
