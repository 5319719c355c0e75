// Writes the pictures of the time between shifts as flat colours with a darker rim, so that a test
// can tell each one by its colour in the frame: the customer forecast's box, the two customer types'
// faces and the circle that counts them, the three pieces of the forecast button, the room's bar
// under the choices and the shop, the shop's title, the play buttons of both layouts and the
// choices list's card. Everything is computed, so every build writes the same bytes.
#include "../common/Picture.h"

#include <cmath>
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

Picture solid(int w, int h, Rgba fill, int rim = 4)
{
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool onRim = x < rim || y < rim || x >= w - rim || y >= h - rim;
            picture.at(x, y) = onRim ? darker(fill) : fill;
        }
    return picture;
}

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

// A play button: a green body with a white arrow pointing right.
Picture playButton(int w, int h)
{
    Picture picture = solid(w, h, {60, 170, 80, 255}, 6);
    const int cx = w / 2, cy = h / 2, size = h / 3;
    for (int y = cy - size; y <= cy + size; ++y)
        for (int x = cx - size / 2; x <= cx - size / 2 + size - std::abs(y - cy); ++x)
            picture.at(x, y) = {255, 255, 255, 255};
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    const Rgba paper{245, 235, 210, 255};
    const Rgba plum{150, 70, 140, 255};
    const std::vector<NamedPicture> pictures = {
        {"forecast_box", solid(200, 230, paper, 6)},
        {"forecast_gardener", disc(120, {70, 160, 70, 255}, 6)},
        {"forecast_dancer", disc(120, {210, 90, 150, 255}, 6)},
        {"characters_circle", disc(56, {40, 40, 40, 255}, 4)},
        {"forecast_button_top", solid(120, 40, plum, 4)},
        {"forecast_button_middle", solid(120, 32, plum, 0)},
        {"forecast_button_bottom", solid(120, 40, plum, 4)},
        {"diner_bar", solid(2048, 160, {110, 60, 30, 255}, 6)},
        {"shoptitle_diner", solid(520, 120, {230, 180, 60, 255}, 8)},
        {"button_play", playButton(180, 110)},
        {"button_playside", playButton(150, 150)},
        {"choices_card", solid(620, 420, paper, 10)},
    };
    return tools::writePictures(argc, argv, pictures);
}
