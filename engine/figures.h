// Iterated function systems: the figure record, the chaos-game primitives and the 26 built-in figures.
#pragma once

// One affine map (x, y) -> (a*x + b*y + e, c*x + d*y + f) with its probability weight p.
struct IfsMap {
    float a, b, c, d, e, f, p;
};

// Five maps, 35 coefficients; coefficient k of map m sits at flat position 7*m + k.
struct IfsFigure {
    IfsMap maps[5];
};

constexpr int kFigureValues = 35;                      // coefficients in one figure
constexpr int kFigureCount = 26;                       // figures in the catalogue
extern const IfsFigure kFigureCatalogue[kFigureCount]; // the built-in figures, never changed

// One step of the chaos game's arithmetic: the point moved by the map with coefficients a..f in double
// precision, each coordinate rounded to single precision as it is stored. Every walker uses it.
inline void affineStep(double a, double b, double c, double d, double e, double f, float& x, float& y)
{
    const double oldX = x;
    const double oldY = y;
    x = static_cast<float>((a * oldX + b * oldY) + e);
    y = static_cast<float>((c * oldX + d * oldY) + f);
}

// A figure's coefficients (all but p) widened to double once, for walkers that take many steps.
struct DoubleMaps {
    double a[5], b[5], c[5], d[5], e[5], f[5];
};

inline void stepDoubleMaps(const DoubleMaps& maps, int m, float& x, float& y) // affineStep by map m
{
    affineStep(maps.a[m], maps.b[m], maps.c[m], maps.d[m], maps.e[m], maps.f[m], x, y);
}

void toDoubleMaps(const IfsFigure& figure, DoubleMaps& maps);  // widens every map's a..f
void applyMap(float& x, float& y, const IfsMap& map);          // moves the point by one map, in double precision
void settlePoint(const IfsFigure& figure, float& x, float& y); // start point: (1, 1) moved 100 times by map 0
int chooseMap(const IfsFigure& figure);                        // picks a map index 0..4 from one nextRandom draw
int chooseMapForDraw(const IfsFigure& figure, int draw);       // the same choice for a given draw 0..32767
float scaledDraw(int draw); // a draw 0..32767 as the fraction 0..1 the choice compares
void figureToValues(const IfsFigure& figure, float values[kFigureValues]); // flat copy out
void valuesToFigure(IfsFigure& figure, const float values[kFigureValues]); // flat copy in
