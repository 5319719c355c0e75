#pragma once
// Where a requested window meets the screen: the size the window gets so it fits.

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

} // namespace NX2
