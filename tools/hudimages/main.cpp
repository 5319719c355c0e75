// Writes the level HUD's pictures as flat colours with a darker rim, so that a test can tell each
// one by its colour in the frame: the GUI bar along the bottom and its upright form for wide
// windows ("side_"), the score bar and its silver part in both forms, the three star marks (short
// of the star and reached, side by side) in both forms, the banners of a reached star and of the
// golden heart, the heart and its golden look, the clock's face and hand, and the reservation
// markers for groups of two to four. Everything is computed, so every build writes the same bytes.
#include "../common/Picture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::NamedPicture;
using tools::Picture;
using tools::Rgba;

Rgba darker(Rgba fill)
{
    return {static_cast<uint8_t>(fill.r * 3 / 5), static_cast<uint8_t>(fill.g * 3 / 5),
            static_cast<uint8_t>(fill.b * 3 / 5), fill.a};
}

void box(Picture& picture, int x0, int y0, int w, int h, Rgba fill, int rim)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const bool onRim = x < x0 + rim || y < y0 + rim || x >= x0 + w - rim || y >= y0 + h - rim;
            picture.at(x, y) = onRim ? darker(fill) : fill;
        }
}

Picture solid(int w, int h, Rgba fill, int rim = 4)
{
    Picture picture(w, h);
    box(picture, 0, 0, w, h, fill, rim);
    return picture;
}

// Two frames side by side: the mark short of its star (grey) and reached (its colour).
Picture starMark(Rgba reached)
{
    constexpr int kSize = 48;
    Picture picture(2 * kSize, kSize);
    box(picture, 0, 0, kSize, kSize, {120, 120, 120, 255}, 4);
    box(picture, kSize, 0, kSize, kSize, reached, 4);
    return picture;
}

// A round face with a rim, on nothing.
Picture disc(int size, Rgba fill, int rim)
{
    Picture picture(size, size);
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            if (d <= r)
                picture.at(x, y) = d > r - rim ? darker(fill) : fill;
        }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    const Rgba barBlue{30, 40, 90, 255};
    const Rgba gold{250, 200, 40, 255};
    const Rgba silver{200, 200, 215, 255};
    const Rgba green{60, 200, 90, 255};
    const std::vector<NamedPicture> pictures = {
        {"gui_bar", solid(2048, 160, barBlue, 6)},
        {"side_gui_bar", solid(330, 1536, barBlue, 6)},
        {"money_bar_goal", solid(860, 24, green, 3)},
        {"money_bar_goal_silver", solid(860, 24, silver, 3)},
        {"side_money_bar_goal", solid(24, 380, green, 3)},
        {"side_money_bar_goal_silver", solid(24, 380, silver, 3)},
        {"star1", starMark({240, 170, 60, 255})},
        {"star2", starMark({250, 200, 40, 255})},
        {"star3", starMark({255, 235, 90, 255})},
        {"side_star1", starMark({240, 170, 60, 255})},
        {"side_star2", starMark({250, 200, 40, 255})},
        {"side_star3", starMark({255, 235, 90, 255})},
        {"star1_reached", solid(640, 160, {240, 170, 60, 255}, 10)},
        {"star2_reached", solid(640, 160, {250, 200, 40, 255}, 10)},
        {"star3_reached", solid(640, 160, {255, 235, 90, 255}, 10)},
        {"golden_heart", solid(640, 160, gold, 10)},
        {"heart", solid(64, 64, {220, 30, 60, 255})},
        {"heart_golden", solid(64, 64, gold)},
        {"clock_frame", disc(112, {245, 240, 225, 255}, 8)},
        {"clock_pointer", solid(8, 48, {40, 40, 40, 255}, 1)},
        {"reservation_timer2", disc(24, {80, 120, 220, 255}, 3)},
        {"reservation_timer3", disc(24, {120, 80, 220, 255}, 3)},
        {"reservation_timer4", disc(24, {180, 60, 200, 255}, 3)},
    };
    return tools::writePictures(argc, argv, pictures);
}
