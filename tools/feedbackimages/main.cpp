// Writes the in-shift feedback pictures as PNG: a sparkle of four frames (a four-pointed star
// that grows and turns), the big heart and the coin that fly up from guests, the trophy popup's
// side panel and one picture per trophy (a cup on a coloured medallion, the trophy's number told
// by pips), the HUD's event bar (its background, empty, closed and filled bars, the space borders,
// an icon and the checkmark's four frames), the spinning coin that floaters send into the HUD and
// the tutorial's hint arrow, upright and sideways, bobbing towards its tip over four frames, and the
// burst behind the name of something a level unlocks.
// Everything is computed, nothing is read, so every build writes the same bytes.
#include "../common/Shapes.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using tools::circle;
using tools::ellipse;
using tools::fill;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;
using tools::writePng;

constexpr float kPi = 3.14159265f;

// A four-pointed star of the given reach, turned by angle.
Shape sparkleStar(float cx, float cy, float reach, float angle)
{
    return [=](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = std::atan2(dy, dx) - angle;
        // Thin at the diagonals, long along the axes.
        const float arm = std::pow(std::fabs(std::cos(2.0f * a)), 6.0f);
        return r <= reach * (0.25f + 0.75f * arm);
    };
}

Shape heart(float cx, float cy, float size)
{
    return [=](float x, float y) {
        const float u = (x - cx) / size, v = -(y - cy) / size;
        const float k = u * u + v * v - 1.0f;
        return k * k * k - u * u * v * v * v <= 0.0f;
    };
}

// An arrow whose tip touches the frame's bottom edge (down) or right edge (right), pulled back from
// it by back units.
Shape arrowShape(float x0, float w, float h, bool down, float back)
{
    return [=](float x, float y) {
        // Along: 0 at the tail, length at the tip; across: distance from the middle line.
        const float along = down ? y + back : (x - x0) + back;
        const float across = down ? std::fabs(x - x0 - w * 0.5f) : std::fabs(y - h * 0.5f);
        const float length = down ? h : w;
        const float breadth = down ? w : h;
        const float head = length * 0.45f;
        if (along < back || along > length)
            return false;
        if (along > length - head)
            return across <= (length - along) / head * breadth * 0.5f;
        return across <= breadth * 0.18f;
    };
}

Picture hintArrow(bool down)
{
    const int w = down ? 64 : 96, h = down ? 96 : 64;
    Picture picture(4 * w, h);
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(w * i);
        const float back = 6.0f * static_cast<float>(i < 3 ? i : 1);
        const auto frame = [=](const Shape& shape) {
            return [=](float x, float y) { return x >= x0 && x < x0 + static_cast<float>(w) && shape(x, y); };
        };
        fill(picture, frame(arrowShape(x0, static_cast<float>(w), static_cast<float>(h), down, back)),
             Rgba{120, 40, 10, 255});
        // The lighter inside, one unit in from the outline, stopping short of the tip.
        fill(picture, frame([=](float x, float y) {
                 const float d = 3.0f;
                 return arrowShape(x0, static_cast<float>(w), static_cast<float>(h), down, back)(x, y) &&
                        arrowShape(x0, static_cast<float>(w), static_cast<float>(h), down, back)(x + (down ? d : 0.0f), y + (down ? 0.0f : d)) &&
                        arrowShape(x0, static_cast<float>(w), static_cast<float>(h), down, back)(x - (down ? d : 0.0f), y - (down ? 0.0f : d)) &&
                        arrowShape(x0, static_cast<float>(w), static_cast<float>(h), down, back)(x + (down ? 0.0f : d), y + (down ? d : 0.0f));
             }),
             Rgba{250, 170, 40, 255});
    }
    return picture;
}

Picture trophyPicture(int n)
{
    Picture picture(120, 120);
    const Rgba medal{static_cast<uint8_t>(80 + (n * 37) % 150), static_cast<uint8_t>(90 + (n * 53) % 140),
                     static_cast<uint8_t>(100 + (n * 71) % 130), 255};
    fill(picture, circle(60, 60, 56), scaled(medal, 0.6f));
    fill(picture, circle(60, 60, 50), medal);
    const Rgba gold{240, 196, 60, 255};
    fill(picture, roundedRect(38, 30, 82, 62, 14), gold);
    fill(picture, roundedRect(55, 60, 65, 78, 2), gold);
    fill(picture, roundedRect(44, 78, 76, 86, 3), gold);
    // The number in pips: tens as bars, ones as dots.
    for (int i = 0; i < n / 10; ++i)
        fill(picture, roundedRect(30.0f + static_cast<float>(i) * 34.0f, 92, 56.0f + static_cast<float>(i) * 34.0f, 97, 2),
             Rgba{255, 255, 255, 255});
    for (int i = 0; i < n % 10; ++i)
        fill(picture, circle(24.0f + static_cast<float>(i) * 8.0f, 104, 3), Rgba{255, 255, 255, 255});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <feedback folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto save = [&](const std::string& name, const Picture& picture) {
        ok = writePng(dir + "/" + name + ".png", picture) && ok;
    };

    Picture sparkle(4 * 32, 32);
    for (int i = 0; i < 4; ++i) {
        const float reach = 7.0f + 3.0f * static_cast<float>(i);
        fill(sparkle, sparkleStar(16.0f + 32.0f * static_cast<float>(i), 16, reach, static_cast<float>(i) * kPi / 16.0f),
             Rgba{255, 250, 200, 255});
    }
    save("sparkle", sparkle);

    Picture bigHeart(48, 44);
    fill(bigHeart, heart(24, 20, 19), Rgba{150, 20, 40, 255});
    fill(bigHeart, heart(24, 20, 16), Rgba{230, 50, 80, 255});
    fill(bigHeart, ellipse(16, 14, 4, 3), Rgba{255, 190, 200, 255});
    save("big_heart", bigHeart);

    Picture money(48, 48);
    fill(money, circle(24, 24, 22), Rgba{170, 120, 20, 255});
    fill(money, circle(24, 24, 18), Rgba{250, 200, 50, 255});
    fill(money, roundedRect(21, 12, 27, 36, 2), Rgba{170, 120, 20, 255});
    save("money", money);

    Picture side(420, 300);
    fill(side, roundedRect(0, 0, 414, 294, 24), Rgba{60, 40, 30, 200});
    fill(side, roundedRect(6, 6, 408, 288, 20), Rgba{250, 236, 210, 255});
    fill(side, roundedRect(24, 124, 390, 128, 2), Rgba{200, 160, 110, 255});
    save("trophy_side", side);

    for (int n = 1; n <= 20; ++n)
        save("trophy_" + std::to_string(n) + "_popup_dialog", trophyPicture(n));

    save("hint_arrow_ver", hintArrow(true));
    save("hint_arrow_hor", hintArrow(false));

    // The event bar: a wooden panel stretched behind it, a dark trough, a grey closed stub, a green
    // fill and the thin light borders that split it into spaces.
    Picture stretch(64, 96);
    fill(stretch, roundedRect(0, 0, 64, 96, 12), Rgba{90, 60, 35, 230});
    fill(stretch, roundedRect(3, 3, 61, 93, 10), Rgba{140, 100, 60, 230});
    save("event_bar_stretch", stretch);
    Picture trough(400, 28);
    fill(trough, roundedRect(0, 0, 400, 28, 8), Rgba{40, 30, 25, 255});
    save("event_bar_empty", trough);
    Picture closed(120, 28);
    fill(closed, roundedRect(0, 0, 120, 28, 8), Rgba{110, 110, 110, 255});
    save("event_bar_closed", closed);
    Picture filled(400, 28);
    fill(filled, roundedRect(0, 0, 400, 28, 8), Rgba{40, 200, 70, 255});
    fill(filled, roundedRect(4, 3, 396, 10, 3), Rgba{140, 240, 150, 255});
    save("event_bar_fill", filled);
    for (const char* side : {"left", "right"}) {
        Picture border(4, 28);
        fill(border, roundedRect(0, 0, 4, 28, 1), Rgba{235, 225, 200, 255});
        save(std::string("event_border_") + side, border);
    }
    Picture space(16, 28);
    fill(space, circle(8, 14, 6), Rgba{250, 200, 50, 255});
    save("event_space", space);
    Picture key(40, 40);
    fill(key, circle(12, 20, 9), Rgba{240, 196, 60, 255});
    fill(key, circle(12, 20, 4), Rgba{0, 0, 0, 0});
    fill(key, roundedRect(18, 17, 38, 23, 2), Rgba{240, 196, 60, 255});
    fill(key, roundedRect(30, 23, 34, 30, 1), Rgba{240, 196, 60, 255});
    save("event_icon", key);
    // The checkmark draws itself over four frames.
    Picture check(4 * 48, 48);
    for (int i = 0; i < 4; ++i) {
        const float x0 = 48.0f * static_cast<float>(i);
        const float reach = 0.25f + 0.25f * static_cast<float>(i);
        fill(check, circle(x0 + 24, 24, 22), Rgba{30, 140, 50, 255});
        fill(check, [=](float x, float y) {
            const float u = (x - x0) / 48.0f, v = y / 48.0f;
            const bool down = u >= 0.25f && u <= 0.45f && std::fabs(v - (0.5f + (u - 0.25f))) < 0.06f;
            const bool up = u >= 0.45f && u <= 0.8f && std::fabs(v - (0.7f - (u - 0.45f) * 1.2f)) < 0.06f;
            return (down || up) && u <= 0.25f + 0.55f * reach;
        }, Rgba{255, 255, 255, 255});
    }
    save("checkmark", check);

    // A coin seen turning: four frames, narrower as it turns edge-on.
    Picture coin(4 * 32, 32);
    for (int i = 0; i < 4; ++i) {
        const float cx = 16.0f + 32.0f * static_cast<float>(i);
        const float rx = 14.0f * std::fabs(std::cos(static_cast<float>(i) * kPi / 4.0f)) + 2.0f;
        fill(coin, ellipse(cx, 16, rx, 14), Rgba{170, 120, 20, 255});
        fill(coin, ellipse(cx, 16, rx * 0.75f, 11), Rgba{250, 200, 50, 255});
    }
    save("coin_spin", coin);

    // The burst behind the name of something a level unlocks: twelve rays round a bright middle.
    Picture burst(320, 320);
    fill(burst, [](float x, float y) {
        const float dx = x - 160.0f, dy = y - 160.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float ray = std::pow(std::fabs(std::cos(6.0f * std::atan2(dy, dx))), 3.0f);
        return r <= 70.0f + 86.0f * ray;
    }, Rgba{255, 200, 60, 200});
    fill(burst, circle(160, 160, 92), Rgba{255, 236, 150, 235});
    save("unlock_animaton", burst);
    return ok ? 0 : 1;
}
