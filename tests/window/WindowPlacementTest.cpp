// Where a window stands on the desktop, as a function of the usable area, the window manager's
// frame and the window the game asks for.
#include "platform/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace NX2::platform {

std::ostream& operator<<(std::ostream& out, const DesktopRect& r)
{
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

TEST(WindowPlacement, TheWindowWithItsFrameLiesInsideTheUsableArea)
{
    // A title bar of 20 and borders of 1 (a light window manager's frame).
    const FrameBorders frame{20, 1, 1, 1};
    struct Case {
        const char* what;
        DesktopRect usable;
        FrameBorders borders;
        DesktopRect client;
        DesktopRect expected;
    } cases[] = {
        // The game's 1024 x 768 on the screens of 768 lines: the largest 4:3 below the title bar.
        {"1024 x 768 screen", {0, 0, 1024, 768}, frame, {1, 20, 1024, 768}, {14, 20, 996, 747}},
        {"1366 x 768 screen", {0, 0, 1366, 768}, frame, {171, 0, 1024, 768}, {185, 20, 996, 747}},
        // A panel along the bottom takes its lines from the area.
        {"panel below", {0, 0, 1366, 740}, frame, {171, 0, 1024, 768}, {204, 20, 958, 719}},
        // A narrow screen: the width decides and the height follows the shape.
        {"narrow screen", {0, 0, 800, 1280}, frame, {0, 0, 1024, 768}, {1, 350, 798, 598}},
        // Fitting already: it stays where it is, even where it is not centred.
        {"fits", {0, 0, 1920, 1080}, frame, {100, 50, 1024, 768}, {100, 50, 1024, 768}},
        {"fits exactly, no frame", {0, 0, 1024, 768}, {}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        // Small enough but partly off the area: centred, its size kept.
        {"off the area", {0, 0, 1920, 1080}, frame, {1500, 900, 640, 480}, {640, 309, 640, 480}},
        // A second screen right of the first, with a panel on top.
        {"second screen", {1920, 30, 1366, 738}, frame, {2091, 0, 1024, 768}, {2125, 50, 956, 717}},
        // A frame reported with negative sides has none there.
        {"negative sides", {0, 0, 1024, 768}, {-1, -1, -1, -1}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        // Nothing known of the desktop, or a window without a size: left as it is.
        {"no usable area", {0, 0, 0, 0}, frame, {5, 5, 1024, 768}, {5, 5, 1024, 768}},
        {"no size", {0, 0, 1024, 768}, frame, {5, 5, 0, 768}, {5, 5, 0, 768}},
        // An area smaller than the frame itself still gets a window of a pixel.
        {"area smaller than the frame", {0, 0, 10, 10}, frame, {0, 0, 1024, 768}, {4, 20, 1, 1}},
    };
    for (const Case& c : cases) {
        const DesktopRect placed = placeOnDesktop(c.usable, c.borders, c.client);
        EXPECT_EQ(placed, c.expected) << c.what;
    }
}

} // namespace

} // namespace NX2::platform
