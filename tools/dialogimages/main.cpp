// Writes the pictures of the day cards and the score screen as PNG: the calendar pins of the days
// (a pin in the restaurant's colour with one notch per day of the restaurant; the seventh day has
// none, so its card shows the sixth's), the card, the score bar and its silver end, the star marks
// (unlit, then the first, second and third star lit), the mouse (missed, found), the headings of a
// won and a lost day (and the store's opening and closing cards without them), the heroine's four pictures (from a shrug to a cheer) and the continue and replay
// buttons (four state frames: normal, hovered, pressed, disabled). Everything is computed, nothing
// is read, so every build writes the same bytes.
#include "../common/Lettering.h"
#include "../common/Shapes.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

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
using tools::writeHeading;
using tools::writePng;

constexpr float kPi = 3.14159265f;
constexpr int kLeftOutDay = 7;

Shape star(float cx, float cy, float outer, float inner)
{
    return [=](float x, float y) {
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

Picture pin(Rgba colour, int day)
{
    Picture picture(160, 200);
    fill(picture, roundedRect(74, 100, 86, 196, 4), Rgba{90, 90, 96, 255});
    fill(picture, circle(80, 72, 68), scaled(colour, 0.6f));
    fill(picture, circle(80, 72, 60), colour);
    fill(picture, circle(62, 54, 14), scaled(colour, 1.4f));
    for (int i = 0; i < day; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 10.0f;
        fill(picture, circle(80 + 40 * std::sin(a), 72 - 40 * std::cos(a), 7), Rgba{255, 250, 235, 255});
    }
    return picture;
}

// Four state frames side by side: normal, hovered (lighter), pressed (darker), disabled (grey).
Picture button(int width, int height, Rgba colour, const std::function<void(Picture&, float)>& mark)
{
    Picture picture(width * 4, height);
    const Rgba colours[4] = {colour, scaled(colour, 1.15f), scaled(colour, 0.8f), Rgba{150, 150, 150, 255}};
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * width);
        const int left = i * width;
        paint(picture, left, 0, left + width, height, roundedRect(x0 + 4, 4, x0 + width - 4, height - 4, 30),
              scaled(colours[i], 0.6f));
        paint(picture, left, 0, left + width, height, roundedRect(x0 + 12, 12, x0 + width - 12, height - 12, 24),
              colours[i]);
        mark(picture, x0);
    }
    return picture;
}

// The heroine: a face whose mouth and arms say how the day went (0 a shrug .. 3 a cheer).
Picture heroine(int mood)
{
    Picture picture(300, 360);
    const Rgba dress{200, 70, 110, 255}, skin{250, 210, 180, 255}, hair{110, 60, 30, 255};
    fill(picture, roundedRect(80, 200, 220, 356, 40), dress);
    const float armLift = 40.0f * static_cast<float>(mood);
    fill(picture, roundedRect(30, 230 - armLift, 80, 250 - armLift + 60, 20), skin);
    fill(picture, roundedRect(220, 230 - armLift, 270, 250 - armLift + 60, 20), skin);
    fill(picture, circle(150, 120, 86), hair);
    fill(picture, circle(150, 132, 70), skin);
    fill(picture, circle(124, 120, 8), Rgba{40, 30, 30, 255});
    fill(picture, circle(176, 120, 8), Rgba{40, 30, 30, 255});
    const float curve = static_cast<float>(mood - 1) * 6.0f;
    fill(picture, [curve](float x, float y) {
        const float u = (x - 150) / 30;
        return std::fabs(u) <= 1 && std::fabs(y - (166 + curve * (1 - u * u))) <= 4;
    }, Rgba{150, 40, 50, 255});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dialogs folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto save = [&](const std::string& name, const Picture& picture) {
        ok = writePng(dir + "/" + name + ".png", picture) && ok;
    };

    const Rgba restaurants[6] = {{200, 70, 50, 255},  {60, 140, 90, 255},  {60, 100, 190, 255},
                                 {200, 150, 40, 255}, {150, 70, 170, 255}, {40, 160, 170, 255}};
    for (int n = 1; n <= 60; ++n) {
        if (n == kLeftOutDay)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "d%02d_pin", n);
        save(name, pin(restaurants[(n - 1) / 10], (n - 1) % 10 + 1));
    }

    Picture card(1100, 900);
    fill(card, roundedRect(0, 0, 1100, 900, 60), Rgba{120, 70, 40, 255});
    fill(card, roundedRect(14, 14, 1086, 886, 48), Rgba{250, 236, 210, 255});
    save("card", card);

    Picture bar(800, 48);
    fill(bar, roundedRect(0, 0, 800, 48, 20), Rgba{70, 170, 80, 255});
    fill(bar, roundedRect(6, 6, 794, 20, 8), Rgba{130, 210, 130, 255});
    save("bar", bar);
    Picture silver(800, 48);
    fill(silver, roundedRect(0, 0, 800, 48, 20), Rgba{170, 176, 186, 255});
    fill(silver, roundedRect(6, 6, 794, 20, 8), Rgba{226, 230, 236, 255});
    save("bar_silver", silver);
    Picture track(800, 48);
    fill(track, roundedRect(0, 0, 800, 48, 20), Rgba{90, 70, 60, 255});
    save("bar_track", track);

    // Unlit, then lit as the first, second and third star.
    Picture marks(4 * 80, 80);
    const Rgba lit[4] = {{150, 140, 130, 255}, {230, 160, 60, 255}, {240, 200, 50, 255}, {255, 230, 80, 255}};
    for (int frame = 0; frame < 4; ++frame) {
        const float cx = static_cast<float>(frame * 80 + 40);
        fill(marks, star(cx, 42, 38, 16), Rgba{110, 70, 20, 255});
        fill(marks, star(cx, 42, 31, 13), lit[frame]);
    }
    save("star_marks", marks);

    Picture mouse(2 * 100, 80);
    for (int frame = 0; frame < 2; ++frame) {
        const float x0 = static_cast<float>(frame * 100);
        const Rgba body = frame ? Rgba{140, 120, 110, 255} : Rgba{200, 200, 200, 120};
        fill(mouse, ellipse(x0 + 50, 52, 34, 22), body);
        fill(mouse, circle(x0 + 26, 30, 14), body);
        fill(mouse, circle(x0 + 74, 30, 14), body);
    }
    save("mouse", mouse);

    Picture tryAgain(700, 120);
    fill(tryAgain, roundedRect(0, 0, 700, 120, 40), Rgba{170, 50, 50, 255});
    fill(tryAgain, roundedRect(12, 12, 688, 108, 30), Rgba{230, 100, 90, 255});
    // Without words, the store's closing card behind its own title.
    save("banner_close", tryAgain);
    writeHeading(tryAgain, "TRY AGAIN", 9, Rgba{255, 250, 240, 255}, Rgba{120, 30, 30, 255});
    save("day_try_again", tryAgain);
    Picture done(700, 120);
    fill(done, roundedRect(0, 0, 700, 120, 40), Rgba{50, 130, 60, 255});
    fill(done, roundedRect(12, 12, 688, 108, 30), Rgba{110, 200, 110, 255});
    save("banner_open", done);
    writeHeading(done, "WELL DONE", 9, Rgba{255, 250, 240, 255}, Rgba{30, 100, 40, 255});
    save("day_done", done);

    for (int mood = 0; mood < 4; ++mood)
        save("liora" + std::to_string(mood + 1), heroine(mood));

    save("button_continue", button(300, 120, Rgba{60, 160, 70, 255}, [](Picture& p, float x0) {
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 300, 120, [x0](float x, float y) {
            return x >= x0 + 120 && x <= x0 + 190 && std::fabs(y - 60) <= (x0 + 190 - x) * 0.6f;
        }, Rgba{255, 255, 255, 255});
    }));
    save("button_replay", button(300, 120, Rgba{200, 120, 40, 255}, [](Picture& p, float x0) {
        paint(p, static_cast<int>(x0), 0, static_cast<int>(x0) + 300, 120, [x0](float x, float y) {
            const float dx = x - x0 - 150, dy = y - 60;
            const float r = std::sqrt(dx * dx + dy * dy);
            return r >= 24 && r <= 36 && !(dx > 0 && dy < 0);
        }, Rgba{255, 255, 255, 255});
    }));
    return ok ? 0 : 1;
}
