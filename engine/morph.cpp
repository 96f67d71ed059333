// Owns the two figure operations of the animation: the blend of a morph and the random deformation.
#include "engine/morph.h"

#include "engine/clock.h"
#include "engine/random.h"
#include "settings/settings.h"

void blendFigures(IfsFigure& out, const IfsFigure& start, const IfsFigure& target, float t)
{
    float from[kFigureValues], to[kFigureValues], mixed[kFigureValues];
    figureToValues(start, from);
    figureToValues(target, to);
    const double w = 1.0 - static_cast<double>(t);
    for (int i = 0; i < kFigureValues; i++)
        mixed[i] = static_cast<float>(w * from[i] + static_cast<double>(t) * to[i]);
    valuesToFigure(out, mixed);
}

// The deformation strength in use: a stored value beyond the range 1..10 is taken as the nearer end,
// since from 14 on the divisor of the amount would be zero or negative.
static int deformationIntensity()
{
    const int intensity = saverSettings.intensityDeformation.value;
    if (intensity < 1)
        return 1;
    if (intensity > 10)
        return 10;
    return intensity;
}

void deformFigure(IfsFigure& target, const IfsFigure& base)
{
    float values[kFigureValues], from[kFigureValues];
    figureToValues(target, values);
    figureToValues(base, from);
    const int divisor = (14 - deformationIntensity()) * 500;

    seedRandom(static_cast<uint32_t>(clockSeconds()));
    const int changes = nextRandom() % 10 + 3;
    for (int made = 0; made < changes;) {
        int index;
        if (nextRandom() % 2 == 1) {
            index = nextRandom() % 34;
        } else {
            const int low = nextRandom() % 17;
            index = low + nextRandom() % 17;
        }
        const float amount = static_cast<float>(static_cast<double>(nextRandom() % 10 + 1) / divisor);
        float delta = nextRandom() % 2 == 1 ? -amount : amount;
        if (index % 7 == 6)
            continue;
        const float current = values[index];
        if (current > 1.0f && delta > 0.0f)
            delta = -delta;
        else if (current < -1.0f && delta < 0.0f)
            delta = -delta;
        values[index] = static_cast<float>(static_cast<double>(from[index]) + delta);
        made++;
    }
    valuesToFigure(target, values);
}
