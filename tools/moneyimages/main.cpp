// Writes the pictures of the money and the helpers in the demo level: the pay icon's four mood
// frames side by side (a red, an orange, a green and a gold face under a coin slot), the silver coin
// of a choice tip, the entertainer and the cleaner standing, the entertainer's juggling (four frames
// of a ball going round), the cleaner's and the heroine's wiping (four frames of a cloth moving
// left and right). Everything is computed, so every build writes the same bytes.
#include "../common/Figures.h"
#include "../common/Picture.h"

#include <cmath>

namespace {

using tools::Picture;
using tools::Rgba;

void fill(Picture& picture, int x0, int y0, int w, int h, Rgba colour)
{
    for (int y = y0; y < y0 + h && y < picture.height; ++y)
        for (int x = x0; x < x0 + w && x < picture.width; ++x)
            if (x >= 0 && y >= 0)
                picture.at(x, y) = colour;
}

void disc(Picture& picture, int cx, int cy, int radius, Rgba colour)
{
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && dx * dx + dy * dy <= radius * radius)
                picture.at(x, y) = colour;
        }
}

// Four 96 x 64 frames: the mood's colour as a face, a dark coin slot above it.
Picture payIcon()
{
    const Rgba moods[4] = {{210, 40, 40, 255}, {230, 140, 40, 255}, {70, 170, 70, 255}, {240, 200, 40, 255}};
    Picture picture(4 * 96, 64);
    for (int frame = 0; frame < 4; ++frame) {
        fill(picture, frame * 96 + 8, 8, 80, 48, {250, 245, 230, 255});
        fill(picture, frame * 96 + 30, 14, 36, 6, {40, 40, 40, 255});
        disc(picture, frame * 96 + 48, 40, 12, moods[frame]);
    }
    return picture;
}

Picture silverCoin()
{
    Picture picture(24, 24);
    disc(picture, 12, 12, 11, {120, 120, 130, 255});
    disc(picture, 12, 12, 8, {200, 200, 210, 255});
    return picture;
}

// Four frames of the person with a ball at the quarter points of a circle above the head.
Picture juggling(const tools::FigureLook& look)
{
    Picture picture(4 * 64, 128);
    for (int frame = 0; frame < 4; ++frame) {
        tools::drawFigure(picture, frame * 64, 0, look, tools::Facing::Down, frame % 2 == 0 ? 0 : 2);
        const double angle = frame * 1.5707963267948966;
        disc(picture, frame * 64 + 32 + static_cast<int>(std::lround(20 * std::cos(angle))),
             8 + static_cast<int>(std::lround(6 * std::sin(angle))), 5, {250, 60, 200, 255});
    }
    return picture;
}

// Four frames of the person with a white cloth at their feet sweeping left, centre, right, centre.
Picture wiping(const tools::FigureLook& look)
{
    const int offsets[4] = {-16, 0, 16, 0};
    Picture picture(4 * 64, 128);
    for (int frame = 0; frame < 4; ++frame) {
        tools::drawFigure(picture, frame * 64, 0, look, tools::Facing::Down);
        fill(picture, frame * 64 + 24 + offsets[frame], 104, 16, 12, {255, 255, 255, 255});
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    // The entertainer in blue with dark hair, the cleaner in green, the heroine in her own pink.
    const tools::FigureLook entertainer{{60, 160, 230, 255}, {40, 35, 30, 255}};
    const tools::FigureLook cleaner{{110, 200, 110, 255}, {170, 170, 170, 255}};
    return tools::writePictures(argc, argv,
                                {
                                    {"pay_icon", payIcon()},
                                    {"silvercoin", silverCoin()},
                                    {"entertainer", tools::figure(entertainer)},
                                    {"entertainer_entertain", juggling(entertainer)},
                                    {"cleaner", tools::figure(cleaner)},
                                    {"cleaner_clean", wiping(cleaner)},
                                    {"hero_clean", wiping(tools::kHeroine)},
                                });
}
