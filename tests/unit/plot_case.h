// The fixture of the plotting tests: the settings, the colour signs and the plotter's buffers put
// back to their defaults around each test.
#pragma once

#include <gtest/gtest.h>

#include "engine/plot.h"
#include "settings/settings.h"

class PlotCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        saverSettings = SaverSettings();
        colourSigns = {1, 1, 1};
        plotRelease();
    }
    void TearDown() override
    {
        plotRelease();
        saverSettings = SaverSettings();
        colourSigns = {1, 1, 1};
    }
};
