// Writes the demo's pictures as PNG files into the given folder: a checker, a button with four
// frames side by side (normal, hovered, pressed, disabled) and a character silhouette with soft
// alpha edges. Everything is computed, nothing is read, so every build writes the same bytes.
#include "../common/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Picture {
    int width;
    int height;
    std::vector<Rgba> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool writePng(const std::string& path, const Picture& picture)
{
    return tools::writeRgbaPng(path, picture.width, picture.height, [&](int y) {
        return reinterpret_cast<const png_byte*>(&picture.pixels[static_cast<size_t>(y) * picture.width]);
    });
}

// Share of the pixel (x, y) that lies inside the shape, from 4 × 4 samples: the soft edge.
float coverage(int x, int y, const std::function<bool(float, float)>& inside)
{
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                           static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f)
                        ? 1
                        : 0;
    return static_cast<float>(hits) / 16.0f;
}

uint8_t alphaOf(float share)
{
    return static_cast<uint8_t>(std::lround(share * 255.0f));
}

// 64 × 64 in cells of 16: light where the cell row and column are both even or both odd.
Picture checker()
{
    Picture picture(64, 64);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = ((x / 16 + y / 16) % 2 == 0) ? Rgba{240, 240, 240, 255} : Rgba{32, 128, 160, 255};
    return picture;
}

// Four 96 × 32 frames, green, orange, dark red and grey: a rounded body with a 2-pixel darker
// border.
Picture button()
{
    constexpr int frames = 4;
    const int frameWidth = 96;
    const int frameHeight = 32;
    const float radius = 6.0f;
    const Rgba fills[frames] = {{48, 160, 80, 255}, {224, 128, 32, 255}, {176, 48, 32, 255}, {128, 128, 128, 255}};
    const Rgba borders[frames] = {{24, 80, 40, 255}, {128, 56, 16, 255}, {96, 24, 16, 255}, {72, 72, 72, 255}};
    Picture picture(frameWidth * frames, frameHeight);

    // Inside a rectangle with rounded corners, shrunk by inset on every side.
    auto roundedRect = [&](float inset) {
        return [=](float x, float y) {
            const float left = inset, top = inset;
            const float right = static_cast<float>(frameWidth) - inset;
            const float bottom = static_cast<float>(frameHeight) - inset;
            if (x < left || x > right || y < top || y > bottom)
                return false;
            const float r = std::max(radius - inset, 0.0f);
            const float cx = std::clamp(x, left + r, right - r);
            const float cy = std::clamp(y, top + r, bottom - r);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        };
    };
    const auto outer = roundedRect(0.0f);
    const auto inner = roundedRect(2.0f);
    for (int frame = 0; frame < frames; ++frame) {
        for (int y = 0; y < frameHeight; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                const float body = coverage(x, y, outer);
                if (body <= 0.0f)
                    continue;
                const float fill = coverage(x, y, inner);
                const Rgba& f = fills[frame];
                const Rgba& b = borders[frame];
                auto mix = [fill](uint8_t a, uint8_t c) {
                    return static_cast<uint8_t>(std::lround(static_cast<float>(a) * fill + static_cast<float>(c) * (1.0f - fill)));
                };
                picture.at(frame * frameWidth + x, y) = Rgba{mix(f.r, b.r), mix(f.g, b.g), mix(f.b, b.b), alphaOf(body)};
            }
        }
    }
    return picture;
}

// 48 × 80: a round head over a rounded body, one purple, transparent around.
Picture character()
{
    Picture picture(48, 80);
    auto inside = [](float x, float y) {
        const float hx = x - 24.0f, hy = y - 14.0f;
        if (hx * hx + hy * hy <= 11.0f * 11.0f)
            return true;
        const float bx = (x - 24.0f) / 20.0f, by = (y - 56.0f) / 24.0f;
        return y <= 80.0f && bx * bx + by * by <= 1.0f;
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float share = coverage(x, y, inside);
            if (share > 0.0f)
                picture.at(x, y) = Rgba{96, 48, 144, alphaOf(share)};
        }
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoimages <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = writePng(folder + "/checker.png", checker()) && writePng(folder + "/button.png", button()) &&
                         writePng(folder + "/character.png", character());
    return written ? 0 : 1;
}
