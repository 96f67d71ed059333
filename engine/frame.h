// The shapes a frame is drawn in: the drawing area, the frame buffers of either depth, the box of a
// bounds pass and the colour factors, shared by the pieces of the plotting behind engine/plot.h.
#pragma once

#include <cstdint>

// The box of one bounds pass, read by the plot pass of the same frame.
struct PlotBounds {
    float minX;
    float minY;
    float sizeX;
    float sizeY;
};

// The drawing area: width W, height H and N = W * H elements of a frame buffer.
struct DrawArea {
    int16_t width;
    int16_t height;
    int32_t pixelCount;
};

// Row-major 32-bit pixels (red 16-23, green 8-15, blue 0-7) of the drawing area.
struct FrameBuffer32 {
    uint32_t* pixels;
};

// Row-major 5-6-5 pixels of the drawing area.
struct FrameBuffer16 {
    uint16_t* pixels;
};

// A frame buffer of either depth, as the render loop holds it: the plotters' 32-bit pixels, or their
// 5-6-5 ones.
struct PlotFrame {
    void* pixels;
    bool depth32; // 32-bit pixels; else 16-bit
};

// The colour factors -1, 0 or +1 applied to every plotted pixel.
struct ColourSigns {
    int16_t first;  // blue of a 32-bit pixel; red (times 2048) of a 16-bit one
    int16_t second; // green of either (times 64 at 16 bits)
    int16_t third;  // red of a 32-bit pixel; blue (times 1) of a 16-bit one
};

extern PlotBounds plotBounds;   // written by measureBounds, read by the plotters
extern DrawArea drawArea;       // set once by the render loop (or a tool) before the first frame
extern ColourSigns colourSigns; // +1, +1, +1 until chooseColourSigns replaces them
