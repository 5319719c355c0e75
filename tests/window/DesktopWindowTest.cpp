// The game window on a real (virtual) X display: at the size the game asks for, and at one larger
// than the screen, it lies with its frame inside the desktop's usable area as SDL reports it, in
// the shape asked for, and the game area follows the size it got. Runs from tests.cmake under
// xvfb-run; skipped in the headless run.
#include "engine/app/GameWindowSDL.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <utility>

namespace NX2 {

namespace {

TEST(DesktopWindow, TheWindowWithItsFrameLiesOnTheScreenInItsShape)
{
    if (!std::getenv("NX2_REAL_SCREEN"))
        GTEST_SKIP() << "needs a real display (run through xvfb-run)";
    for (const auto& [wantedWidth, wantedHeight] : {std::pair{1024, 768}, std::pair{1600, 1200}}) {
        SCOPED_TRACE(testing::Message() << "asked for " << wantedWidth << " x " << wantedHeight);
        const auto window = GameWindowSDL::create(nullptr, "Desktop", wantedWidth, wantedHeight, 2048, 1536, 1024, 768);
        ASSERT_TRUE(window && window->getPlatformWindow());
        auto* shown = static_cast<SDL_Window*>(window->getPlatformWindow()->nativeHandle());

        SDL_Rect area;
        ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(shown), &area), 0);
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(shown, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(shown, &x, &y);
        SDL_GetWindowSize(shown, &width, &height);
        EXPECT_GE(x - left, area.x);
        EXPECT_GE(y - top, area.y);
        EXPECT_LE(x + width + right, area.x + area.w);
        EXPECT_LE(y + height + bottom, area.y + area.h);
        // As large as fits: the size asked for, or one side of the area's room.
        const bool asked = width == wantedWidth && height == wantedHeight;
        EXPECT_TRUE(asked || width == area.w - left - right || height == area.h - top - bottom)
            << width << " x " << height << " in " << area.w << " x " << area.h;
        // The shape asked for, to the pixel the smaller side is rounded down by.
        EXPECT_LT(std::abs(int64_t{width} * wantedHeight - int64_t{height} * wantedWidth), int64_t{wantedWidth})
            << width << " x " << height;
        // The game area is the window's, drawn at its scale.
        EXPECT_EQ(window->getWidth(), width);
        EXPECT_EQ(window->getHeight(), height);
        EXPECT_FLOAT_EQ(window->getScale(), static_cast<float>(width) / 2048.0f);
        window->destroyWindow();
    }
}

} // namespace

} // namespace NX2
