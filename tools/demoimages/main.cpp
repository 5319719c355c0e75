// Writes the demo's pictures as PNG files into the given folder: a checker, a button with four
// frames side by side (normal, hovered, pressed, disabled), a character silhouette with soft
// alpha edges, a cook's walking frames in three colours (plain, happy, and walking right), two sets of nine dialog background parts (a panel whose parts tile, and a
// frame around one large centre picture), a text caret, a crate and the pips of a stock count. Everything is computed, nothing is read, so every
// build writes the same bytes.
#include "../common/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using tools::coverage;
using tools::Picture;
using tools::Rgba;
using tools::writePng;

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

// Four 48 × 80 frames of a walking cook side by side: the character's head and body bobbing by
// two pixels on every other frame over legs that swing apart and together, in the given colour.
Picture cookWalk(Rgba colour)
{
    constexpr int frames = 4;
    const int frameWidth = 48;
    Picture picture(frameWidth * frames, 80);
    const float bob[frames] = {0.0f, -2.0f, 0.0f, -2.0f};
    const float stride[frames] = {6.0f, 2.0f, -6.0f, 2.0f};
    for (int frame = 0; frame < frames; ++frame) {
        auto inside = [&](float x, float y) {
            const float hx = x - 24.0f, hy = y - 14.0f - bob[frame];
            if (hx * hx + hy * hy <= 11.0f * 11.0f)
                return true;
            const float bx = (x - 24.0f) / 18.0f, by = (y - 50.0f - bob[frame]) / 20.0f;
            if (bx * bx + by * by <= 1.0f)
                return true;
            // Two legs from the hips down to the floor, apart by the stride.
            const float t = std::clamp((y - 64.0f) / 16.0f, 0.0f, 1.0f);
            const float left = 19.0f - stride[frame] * t, right = 29.0f + stride[frame] * t;
            return y >= 64.0f && y <= 80.0f && (std::fabs(x - left) <= 3.0f || std::fabs(x - right) <= 3.0f);
        };
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                const float share = coverage(x, y, inside);
                if (share > 0.0f)
                    picture.at(frame * frameWidth + x, y) = Rgba{colour.r, colour.g, colour.b, alphaOf(share)};
            }
        }
    }
    return picture;
}

// Four 16 × 16 frames of a round knob, light grey, white, yellow and dark grey (normal, hovered,
// pressed, disabled), with a darker rim: the demo sliders' thumbs.
Picture knob()
{
    constexpr int frames = 4;
    const Rgba fills[frames] = {{208, 208, 216, 255}, {255, 255, 255, 255}, {255, 220, 96, 255}, {96, 96, 104, 255}};
    Picture picture(16 * frames, 16);
    for (int frame = 0; frame < frames; ++frame) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const float body = coverage(x, y, [](float px, float py) {
                    return (px - 8.0f) * (px - 8.0f) + (py - 8.0f) * (py - 8.0f) <= 7.5f * 7.5f;
                });
                if (body <= 0.0f)
                    continue;
                const float inner = coverage(x, y, [](float px, float py) {
                    return (px - 8.0f) * (px - 8.0f) + (py - 8.0f) * (py - 8.0f) <= 6.0f * 6.0f;
                });
                const Rgba& f = fills[frame];
                auto mix = [inner](uint8_t c) {
                    return static_cast<uint8_t>(std::lround(static_cast<float>(c) * (0.4f + 0.6f * inner)));
                };
                picture.at(frame * 16 + x, y) = Rgba{mix(f.r), mix(f.g), mix(f.b), alphaOf(body)};
            }
        }
    }
    return picture;
}

// One part of a dialog frame at grid place (col, row), 0 to 2 each: bands by the distance to the
// frame's outer edge, the corners rounded; the centre (1, 1) is left to the caller.
Picture framePart(int width, int height, int col, int row, Rgba outline, Rgba band, Rgba fill, float bandWidth)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Distance to the outer side, per axis; inner axes do not count.
            const float dx = col == 0 ? px : col == 2 ? static_cast<float>(width) - px : 1e9f;
            const float dy = row == 0 ? py : row == 2 ? static_cast<float>(height) - py : 1e9f;
            float d = std::min(dx, dy);
            if (col != 1 && row != 1) {
                // Rounded corner: the distance inside a quarter circle as large as the part.
                const float r = static_cast<float>(std::min(width, height));
                const float cx = col == 0 ? r : static_cast<float>(width) - r;
                const float cy = row == 0 ? r : static_cast<float>(height) - r;
                const bool outerX = col == 0 ? px < cx : px > cx;
                const bool outerY = row == 0 ? py < cy : py > cy;
                if (outerX && outerY)
                    d = r - std::hypot(px - cx, py - cy);
            }
            if (d <= 0.0f)
                continue;
            const float edge = std::min(d, 1.0f);
            const Rgba colour = d < 2.0f ? outline : d < 2.0f + bandWidth ? band : fill;
            picture.at(x, y) = Rgba{colour.r, colour.g, colour.b, alphaOf(edge * static_cast<float>(colour.a) / 255.0f)};
        }
    }
    return picture;
}

// The engine painter's set: 16-pixel wooden parts, the centre a small tile with a diagonal weave.
std::vector<Picture> panelParts()
{
    const Rgba outline{60, 36, 20, 255}, band{150, 96, 48, 255}, fill{236, 214, 170, 255};
    std::vector<Picture> parts;
    for (int place = 0; place < 9; ++place) {
        Picture part = framePart(16, 16, place % 3, place / 3, outline, band, fill, 4.0f);
        if (place == 4)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    part.at(x, y) = (x + y) % 8 < 1 ? Rgba{222, 198, 150, 255} : fill;
        parts.push_back(part);
    }
    return parts;
}

// The game painter's set: 24-pixel corners, 20-pixel gold edges, and a 320 × 240 centre picture
// (a soft blue glow) cut to the dialog's size.
std::vector<Picture> corParts()
{
    const Rgba outline{90, 60, 10, 255}, band{214, 170, 60, 255}, fill{250, 232, 170, 255};
    std::vector<Picture> parts;
    for (int place = 0; place < 9; ++place) {
        const int col = place % 3, row = place / 3;
        if (place == 4) {
            Picture centre(320, 240);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const float d = std::hypot((static_cast<float>(x) - 160.0f) / 160.0f,
                                               (static_cast<float>(y) - 120.0f) / 120.0f);
                    const float t = std::clamp(d, 0.0f, 1.0f);
                    centre.at(x, y) = Rgba{static_cast<uint8_t>(std::lround(200 - 150 * t)),
                                           static_cast<uint8_t>(std::lround(225 - 120 * t)),
                                           static_cast<uint8_t>(std::lround(250 - 60 * t)), 255};
                }
            parts.push_back(centre);
            continue;
        }
        // Side edges are 20 pixels across, everything else 24.
        const int width = row == 1 ? 20 : 24;
        const int height = col == 1 ? 20 : 24;
        parts.push_back(framePart(width, height, col, row, outline, band, fill, 6.0f));
    }
    return parts;
}

bool writeParts(const std::string& folder, const std::string& prefix, const std::vector<Picture>& parts)
{
    static const char* const places[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
    for (int place = 0; place < 9; ++place)
        if (!writePng(folder + "/" + prefix + "_" + places[place] + ".png", parts[static_cast<size_t>(place)]))
            return false;
    return true;
}

// 64 × 48, a wooden crate: a light board face with darker planks and a frame, for the level
// objects that keep a stock.
Picture crate()
{
    Picture picture(64, 48);
    const Rgba frame{110, 66, 30, 255}, plank{196, 138, 76, 255}, seam{150, 98, 50, 255};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool edge = x < 4 || x >= 60 || y < 4 || y >= 44;
            const bool diagonal = std::abs((x - 4) * 40 / 56 - (y - 4)) <= 2;
            picture.at(x, y) = edge || diagonal ? frame : ((y - 4) % 10 == 9 ? seam : plank);
        }
    return picture;
}

// Six 40 × 12 frames side by side: frame n shows n round pips (0 to 5), the stock count an object
// shows over itself.
Picture itemCount()
{
    constexpr int frames = 6;
    const int frameWidth = 40;
    Picture picture(frameWidth * frames, 12);
    for (int frame = 0; frame < frames; ++frame) {
        for (int pip = 0; pip < 5; ++pip) {
            const bool full = pip < frame;
            const float cx = 4.0f + static_cast<float>(pip) * 8.0f, cy = 6.0f;
            auto inside = [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9.0f; };
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < frameWidth; ++x) {
                    const float share = coverage(x, y, inside);
                    if (share > 0.0f)
                        picture.at(frame * frameWidth + x, y) = full ? Rgba{250, 220, 80, alphaOf(share)}
                                                                     : Rgba{60, 40, 30, alphaOf(share * 0.6f)};
                }
        }
    }
    return picture;
}

// 2 × 22, white: the caret of the demo's text field.
Picture caret()
{
    Picture picture(2, 22);
    std::fill(picture.pixels.begin(), picture.pixels.end(), Rgba{255, 255, 255, 255});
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
                         writePng(folder + "/character.png", character()) && writePng(folder + "/knob.png", knob()) &&
                         writeParts(folder, "panel", panelParts()) && writeParts(folder, "cor", corParts()) &&
                         writePng(folder + "/caret.png", caret()) &&
                         writePng(folder + "/cook_walk.png", cookWalk({96, 48, 144, 255})) &&
                         writePng(folder + "/cook_walk_happy.png", cookWalk({232, 168, 40, 255})) &&
                         writePng(folder + "/cook_right.png", cookWalk({40, 140, 200, 255})) &&
                         writePng(folder + "/crate.png", crate()) && writePng(folder + "/item_count.png", itemCount());
    return written ? 0 : 1;
}
