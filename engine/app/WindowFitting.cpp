/*
 * Size arithmetic for the window and the game area. fitWindowToScreen shrinks a requested window
 * to the screen. unitSizeForWindow derives the game area in units from the window's pixels and
 * passes the result through repairUnitSize, which keeps the aspect within the shape's limits.
 * gameAreaScale then gives the pixels per unit for that window and those units.
 */
#include "engine/app/WindowFitting.h"

#include <cmath>

namespace NX2 {

namespace {

int scaled(int side, int from, int to)
{
    // Example: scaled(900, 1600, 1280) is 900 / 1600 * 1280 = 720.
    return static_cast<int>(std::lround(static_cast<float>(side) / static_cast<float>(from) * static_cast<float>(to)));
}

} // namespace

WindowSize fitWindowToScreen(int width, int height, int screenWidth, int screenHeight)
{
    // This test is strict: a side equal to the screen's falls through to the scaling below, which
    // then keeps that side.
    if (screenWidth > width && screenHeight > height)
        return {width, height};
    if (width > screenWidth && height <= screenHeight)
        return {screenWidth, scaled(height, width, screenWidth)};
    if (height > screenHeight && width <= screenWidth)
        return {scaled(width, height, screenHeight), screenHeight};
    // Too big in both directions, so the screen's tighter side decides. Example: 2000 x 2000 on a
    // 1600 x 900 screen has aspect 1, below 1.78, and becomes 900 x 900.
    const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (screenAspect > aspect)
        return {scaled(width, height, screenHeight), screenHeight};
    return {screenWidth, scaled(height, width, screenWidth)};
}

UnitSize repairUnitSize(UnitSize units, const GameAreaShape& shape)
{
    // Example with the default limits: 0 x 600 becomes 800 x 600 through the 4:3 minimum.
    if (units.width <= 0.0f && units.height <= 0.0f) {
        units = {1024.0f, 768.0f};
    } else if (units.width <= 0.0f) {
        units.width = shape.minAspect * units.height;
    } else if (units.height <= 0.0f) {
        units.height = units.width / shape.minAspect;
    }
    const float aspect = units.width / units.height;
    // A limit of 0 means the aspect is within bounds. Example: 1000 x 500 (aspect 2) with a fixed
    // width becomes 1000 x 562.5 at 16:9.
    const float limit = aspect < shape.minAspect ? shape.minAspect : aspect > shape.maxAspect ? shape.maxAspect : 0.0f;
    if (limit > 0.0f) {
        if (shape.fixedWidth)
            units.height = units.width / limit;
        else
            units.width = limit * units.height;
    }
    return units;
}

UnitSize unitSizeForWindow(int width, int height, UnitSize units, const GameAreaShape& shape)
{
    if (width > 0 && height > 0) {
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        if (shape.fixedWidth)
            units.height = std::ceil(h / w * units.width);
        else
            units.width = std::ceil(w / h * units.height);
    }
    return repairUnitSize(units, shape);
}

float gameAreaScale(int width, int height, UnitSize units, const GameAreaShape& shape)
{
    if (width <= 0 || height <= 0)
        return 1.0f;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float aspect = w / h;
    if (shape.fixedWidth) {
        // Example: a 2560 x 1000 window (aspect 2.56) uses trunc(16/9 * 1000) = 1777 pixels, so
        // 1024 units of width give a scale of about 1.74.
        const float used = aspect > shape.maxAspect ? std::trunc(shape.maxAspect * h) : w;
        return used / units.width;
    }
    const float used = aspect < shape.minAspect ? std::trunc(w / shape.minAspect) : h;
    return used / units.height;
}

} // namespace NX2
