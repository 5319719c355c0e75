/*
 * Each shape is a point test in picture coordinates that closes over its parameters. paint asks
 * coverage for the share of each pixel inside the shape, then lays the colour over the pixel
 * already there by source-over on straight alpha. fill is paint over the whole picture.
 */
#pragma once
// Soft-edged shapes painted over a picture, for the build-time generators.
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace tools {

using Shape = std::function<bool(float, float)>;

inline uint8_t channel(float value)
{
    // Rounds, then clamps into a byte: 280.0 gives 255 and -3.0 gives 0.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Paints colour over the picture where the shape covers it, within the box [x0, x1) x [y0, y1).
inline void paint(Picture& picture, int x0, int y0, int x1, int y1, const Shape& shape, Rgba colour)
{
    // The box is clipped to the picture, so a box partly or wholly outside paints only what lies
    // inside.
    for (int y = std::max(y0, 0); y < std::min(y1, picture.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, picture.width); ++x) {
            const float share = coverage(x, y, shape) * static_cast<float>(colour.a) / 255.0f;
            if (share <= 0.0f)
                continue;
            Rgba& d = picture.at(x, y);
            const float da = static_cast<float>(d.a) / 255.0f;
            // Half cover over an opaque pixel keeps alpha 1. Half cover over a clear pixel gives
            // 0.5.
            const float outA = share + da * (1.0f - share);
            auto mix = [&](uint8_t s, uint8_t t) {
                // Dividing by outA returns straight colour: red 200 at share 0.5 over a clear
                // pixel stays 200, not 100.
                return channel((static_cast<float>(s) * share + static_cast<float>(t) * da * (1.0f - share)) / outA);
            };
            d = Rgba{mix(colour.r, d.r), mix(colour.g, d.g), mix(colour.b, d.b), channel(outA * 255.0f)};
        }
    }
}

inline Shape circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

inline Shape ellipse(float cx, float cy, float rx, float ry)
{
    return [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    };
}

inline Shape roundedRect(float left, float top, float right, float bottom, float radius)
{
    return [=](float x, float y) {
        if (x < left || x > right || y < top || y > bottom)
            return false;
        // The nearest point of the rectangle shrunk by radius. Along straight sides the test
        // reduces to the box, and it rounds only the corners.
        const float cx = std::clamp(x, left + radius, right - radius);
        const float cy = std::clamp(y, top + radius, bottom - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

// The shape painted over the whole picture.
inline void fill(Picture& picture, const Shape& shape, Rgba colour)
{
    paint(picture, 0, 0, picture.width, picture.height, shape, colour);
}

inline Rgba scaled(Rgba c, float factor)
{
    // Alpha is kept.
    return Rgba{channel(c.r * factor), channel(c.g * factor), channel(c.b * factor), c.a};
}

} // namespace tools
