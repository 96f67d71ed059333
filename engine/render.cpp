// placeholder: the render loop lands here
#include "engine/render.h"

std::atomic<bool> keepRunning{true}; // cleared once by input handling
