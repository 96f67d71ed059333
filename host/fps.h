// The frame-rate overlay's readings and their look: frames a second and the load over each second
// of showing, as two short lines in a small built-in font on a black box.
#pragma once

#include <cstdint>

constexpr int kFpsLines = 2;      // "FPS: 59.9" over "Load: 12.5%"
constexpr int kFpsColumns = 12;   // characters a line holds at most
constexpr int kFpsGlyphWidth = 5; // dots of a character
constexpr int kFpsGlyphHeight = 7;
constexpr int kFpsCellWidth = 6; // a character's place, its spacing included
constexpr int kFpsCellHeight = 9;
constexpr int kFpsPadding = 2;          // black dots around the text
constexpr int64_t kFpsPeriod = 1000000; // microseconds of showing each reading covers
extern const char kFpsCharacters[];     // every character the font draws, the blank first

extern char fpsText[kFpsLines][kFpsColumns + 1]; // the lines shown, blank-padded to kFpsColumns

void fpsStart(); // forgets every reading: the lines read "FPS: -" and "Load: -" until a period has passed
// A flip at now (monotonic microseconds) with frames the render loop's count and waited the
// microseconds it waited since the last flip; true when the lines changed.
bool fpsNoteFlip(int64_t now, int64_t frames, int64_t waited);
// Device pixels to a dot's side: 1, or 2 from 480 rows of the frames, each dot a block of the pixel
// size.
int fpsScale(int frameHeight, int pixelSize);
int fpsBoxWidth(); // the box's size in dots, padding included
int fpsBoxHeight();
// The font: whether the character has a dot there (column 0..4, row 0..6).
bool fpsGlyphDot(char character, int column, int row);
bool fpsBoxDot(int x, int y); // whether the dot at x, y of the box (in dots) is lit for fpsText
