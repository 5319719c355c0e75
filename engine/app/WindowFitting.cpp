#include "engine/app/WindowFitting.h"

#include <cmath>

namespace NX2 {

namespace {

int scaled(int side, int from, int to)
{
    return static_cast<int>(std::lround(static_cast<float>(side) / static_cast<float>(from) * static_cast<float>(to)));
}

} // namespace

WindowSize fitWindowToScreen(int width, int height, int screenWidth, int screenHeight)
{
    if (screenWidth > width && screenHeight > height)
        return {width, height};
    if (width > screenWidth && height <= screenHeight)
        return {screenWidth, scaled(height, width, screenWidth)};
    if (height > screenHeight && width <= screenWidth)
        return {scaled(width, height, screenHeight), screenHeight};
    const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (screenAspect > aspect)
        return {scaled(width, height, screenHeight), screenHeight};
    return {screenWidth, scaled(height, width, screenWidth)};
}

} // namespace NX2
