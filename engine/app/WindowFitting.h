#pragma once
// Where a requested window meets the screen, and how the game's units map onto the window:
// plain functions of the sizes, so they are checked without a display.

namespace NX2 {

struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// A request smaller than the screen in both directions keeps its size; one too big in one
// direction shrinks to that side of the screen keeping its aspect; anything else is scaled to
// fit inside the screen keeping its aspect. Sides must be positive.
WindowSize fitWindowToScreen(int width, int height, int screenWidth, int screenHeight);

// The game area's size in game units.
struct UnitSize {
    float width = 0.0f;
    float height = 0.0f;
};

// The shape rules of the game area: the side that stays fixed and the allowed aspect ratios.
struct GameAreaShape {
    bool fixedWidth = true;
    float minAspect = 4.0f / 3.0f;
    float maxAspect = 16.0f / 9.0f;
};

// A missing side follows the other through the minimum aspect (1024 x 768 when both are
// missing); an aspect outside the limits is brought to the violated one by changing the side
// that is not fixed.
UnitSize repairUnitSize(UnitSize units, const GameAreaShape& shape);
// The units that fill a window of width x height pixels: the fixed side stays and the other
// follows the window's shape, rounded up to whole units, then repaired. A window without a
// size keeps the units it had.
UnitSize unitSizeForWindow(int width, int height, UnitSize units, const GameAreaShape& shape);
// Pixels per unit. A window wider than the maximum aspect (fixed width) or narrower than the
// minimum (fixed height) is filled only in part; a window without a size has scale 1.
float gameAreaScale(int width, int height, UnitSize units, const GameAreaShape& shape);

} // namespace NX2
