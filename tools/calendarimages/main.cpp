// Writes the calendar's pictures as PNG: the map's area (a light ground that the layout tints per
// restaurant, with a road and fields) and its grey twin, the day button (plain and checked, side
// by side), the lock, the stars (one, two and three, below the button they go with), the six
// restaurants' signs (boards the calendar writes the names over) and the sign of a restaurant not
// reached, a tree and a flag that appear with their days, the love-moment and trophy buttons and the
// scroll bar's knob (four state frames: normal, hovered, pressed, disabled) and the counters' bubble.
// Everything is computed, nothing is read, so every build writes the same bytes.
#include "../common/Shapes.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using tools::circle;
using tools::ellipse;
using tools::fill;
using tools::paint;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;
using tools::writePng;

constexpr float kPi = 3.14159265f;

Shape star(float cx, float cy, float outer, float inner)
{
    return [=](float x, float y) {
        // Inside when the point lies within the star's outline at its angle.
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dx, -dy);
        if (a < 0.0f)
            a += 2.0f * kPi;
        const float sector = 2.0f * kPi / 5.0f;
        const float t = std::fabs(std::fmod(a, sector) / sector - 0.5f) * 2.0f;
        return r <= inner + (outer - inner) * t;
    };
}

// The map's area: fields on a ground, and a road the days stand along.
Picture area(Rgba ground, Rgba field, Rgba road)
{
    Picture picture(900, 760);
    fill(picture, roundedRect(4, 4, 896, 756, 60), ground);
    for (int i = 0; i < 4; ++i) {
        const float x = 60.0f + static_cast<float>(i) * 210.0f;
        fill(picture, roundedRect(x, 60, x + 170, 170, 24), field);
        fill(picture, roundedRect(x, 590, x + 170, 700, 24), field);
    }
    fill(picture, roundedRect(40, 205, 860, 295, 40), road);
    fill(picture, roundedRect(40, 465, 860, 555, 40), road);
    fill(picture, roundedRect(770, 205, 860, 555, 40), road);
    return picture;
}

// Four state frames side by side: normal, hovered (lighter), pressed (darker), disabled (grey).
Picture stateFrames(int size, const std::function<void(Picture&, float, Rgba)>& draw, Rgba colour)
{
    Picture picture(size * 4, size);
    const Rgba grey{150, 150, 150, 255};
    const Rgba colours[4] = {colour, scaled(colour, 1.15f), scaled(colour, 0.8f), grey};
    for (int i = 0; i < 4; ++i)
        draw(picture, static_cast<float>(i * size), colours[i]);
    return picture;
}

// A board in the restaurant's colour, wide enough for the name the calendar writes over it.
Picture sign(Rgba colour)
{
    Picture picture(560, 110);
    fill(picture, roundedRect(2, 2, 558, 108, 24), scaled(colour, 0.6f));
    fill(picture, roundedRect(10, 10, 550, 100, 18), colour);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <calendar folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto save = [&](const char* name, const Picture& picture) { ok = writePng(dir + "/" + name + ".png", picture) && ok; };

    save("area", area(Rgba{246, 246, 240, 255}, Rgba{214, 226, 200, 255}, Rgba{228, 214, 190, 255}));
    save("area_gray", area(Rgba{150, 150, 150, 255}, Rgba{128, 128, 128, 255}, Rgba{172, 172, 172, 255}));

    Picture day(240, 120);
    const Rgba rim{110, 60, 30, 255};
    fill(day, circle(60, 60, 54), rim);
    fill(day, circle(60, 60, 46), Rgba{250, 236, 200, 255});
    fill(day, circle(180, 60, 54), rim);
    fill(day, circle(180, 60, 46), Rgba{250, 170, 60, 255});
    save("button_day", day);

    Picture lock(100, 100);
    fill(lock, [](float x, float y) {
        const float dx = x - 50, dy = y - 44;
        const float r = std::sqrt(dx * dx + dy * dy);
        return y <= 46 && r >= 16 && r <= 26;
    }, Rgba{90, 90, 100, 255});
    fill(lock, roundedRect(18, 44, 82, 94, 10), Rgba{120, 110, 90, 255});
    fill(lock, circle(50, 64, 7), Rgba{40, 36, 30, 255});
    fill(lock, roundedRect(47, 64, 53, 82, 2), Rgba{40, 36, 30, 255});
    save("button_locked", lock);

    // Centred on the day's button, the stars stand below it.
    Picture stars(450, 200);
    for (int frame = 0; frame < 3; ++frame) {
        const int count = frame + 1;
        for (int i = 0; i < count; ++i) {
            const float cx = static_cast<float>(frame * 150) + 75.0f + (static_cast<float>(i) - (count - 1) / 2.0f) * 44.0f;
            fill(stars, star(cx, 172, 24, 10), Rgba{120, 80, 10, 255});
            fill(stars, star(cx, 172, 19, 8), Rgba{255, 212, 40, 255});
        }
    }
    save("stars", stars);

    const Rgba restaurants[6] = {{200, 70, 50, 255},  {60, 140, 90, 255},  {60, 100, 190, 255},
                                 {200, 150, 40, 255}, {150, 70, 170, 255}, {40, 160, 170, 255}};
    for (int r = 0; r < 6; ++r)
        save(("rest" + std::to_string(r + 1)).c_str(), sign(restaurants[r]));
    save("rest_locked", sign(Rgba{120, 120, 120, 255}));

    Picture tree(80, 120);
    fill(tree, roundedRect(34, 70, 46, 118, 3), Rgba{110, 70, 40, 255});
    fill(tree, ellipse(40, 46, 36, 44), Rgba{60, 140, 60, 255});
    fill(tree, ellipse(32, 36, 14, 16), Rgba{96, 176, 90, 255});
    save("tree", tree);

    Picture flag(60, 110);
    fill(flag, roundedRect(6, 4, 11, 108, 2), Rgba{80, 80, 80, 255});
    fill(flag, [](float x, float y) { return x >= 11 && x <= 56 && y >= 8 && y <= 44 - (x - 11) * 0.2f; },
         Rgba{230, 60, 60, 255});
    save("flag", flag);

    save("love_button", stateFrames(140, [](Picture& p, float x0, Rgba colour) {
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, roundedRect(x0 + 4, 4, x0 + 136, 136, 28),
              Rgba{250, 236, 220, 255});
        const Shape heart = [x0](float x, float y) {
            const float u = (x - x0 - 70) / 44, v = (y - 74) / 44;
            const float a = u * u + v * v - 1;
            return a * a * a - u * u * (-v) * (-v) * (-v) <= 0;
        };
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, heart, colour);
    }, Rgba{220, 50, 80, 255}));
    save("trophy_button", stateFrames(140, [](Picture& p, float x0, Rgba colour) {
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, roundedRect(x0 + 4, 4, x0 + 136, 136, 28),
              Rgba{250, 236, 220, 255});
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, ellipse(x0 + 70, 50, 36, 32), colour);
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, roundedRect(x0 + 62, 70, x0 + 78, 100, 3),
              colour);
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 140, 140, roundedRect(x0 + 40, 98, x0 + 100, 116, 6),
              colour);
    }, Rgba{230, 170, 30, 255}));

    // The scroll bar's knob, whole at either end of the bar: four 40-pixel frames (normal, hovered,
    // pressed, disabled) of a light disc in a dark rim.
    save("scroll_knob", stateFrames(40, [](Picture& p, float x0, Rgba colour) {
        const int left = static_cast<int>(x0);
        paint(p, left, 0, left + 40, 40, circle(x0 + 20, 20, 19), Rgba{40, 60, 48, 255});
        paint(p, left, 0, left + 40, 40, circle(x0 + 20, 20, 15), colour);
    }, Rgba{226, 232, 220, 255}));

    Picture counter(64, 64);
    fill(counter, circle(32, 32, 30), Rgba{255, 255, 255, 255});
    fill(counter, circle(32, 32, 26), Rgba{210, 40, 40, 255});
    save("counter", counter);
    return ok ? 0 : 1;
}
