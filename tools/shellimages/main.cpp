// Writes the pictures of the trophy room (a cup not yet won in grey and won in gold, each also
// with the glow it shows while pointed, and the shine that turns behind a pointed cup), of the
// scrapbooks (the shelf they stand on and the three books, four state frames each) and of the
// demo's parallax window (a sky, hills and a fence, each tiling sideways with itself).
// Everything is computed, nothing is read, so every build writes the same bytes.
#include "../common/Lettering.h"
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

// A cup on a stand, 160 x 160; the glow rings it while it is pointed.
Picture cup(Rgba body, bool glow)
{
    Picture picture(160, 160);
    if (glow)
        fill(picture, roundedRect(2, 2, 158, 158, 30), Rgba{255, 250, 200, 160});
    const Rgba dark = scaled(body, 0.7f);
    fill(picture, ellipse(80, 56, 44, 40), body);
    fill(picture, roundedRect(36, 16, 124, 56, 6), body);
    fill(picture, ellipse(34, 50, 16, 20), dark);
    fill(picture, ellipse(126, 50, 16, 20), dark);
    fill(picture, roundedRect(72, 92, 88, 120, 3), dark);
    fill(picture, roundedRect(44, 118, 116, 140, 6), body);
    return picture;
}

Picture shine()
{
    Picture picture(240, 240);
    fill(picture, [](float x, float y) {
        const float dx = x - 120, dy = y - 120;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = std::atan2(dy, dx);
        return r <= 118 && std::fmod(a + 2.0f * kPi, 2.0f * kPi / 12.0f) < kPi / 12.0f;
    }, Rgba{255, 240, 160, 150});
    return picture;
}

// A wall with a shelf, and the books' places left to the books.
Picture shelf()
{
    Picture picture(1600, 900);
    fill(picture, roundedRect(0, 0, 1600, 900, 0), Rgba{120, 90, 70, 255});
    for (int i = 0; i < 8; ++i) {
        const float x = 100.0f * 2 * static_cast<float>(i);
        fill(picture, roundedRect(x, 0, x + 100, 900, 0), Rgba{130, 98, 76, 255});
    }
    fill(picture, roundedRect(100, 640, 1500, 700, 10), Rgba{80, 50, 30, 255});
    fill(picture, roundedRect(120, 700, 160, 820, 6), Rgba{70, 44, 26, 255});
    fill(picture, roundedRect(1440, 700, 1480, 820, 6), Rgba{70, 44, 26, 255});
    return picture;
}

// A book standing up, four state frames side by side, its title on the label of its cover.
Picture book(Rgba cover, const std::string& title)
{
    const int w = 260, h = 340;
    Picture picture(w * 4, h);
    const Rgba colours[4] = {cover, scaled(cover, 1.15f), scaled(cover, 0.8f), Rgba{150, 150, 150, 255}};
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * w);
        paint(picture, i * w, 0, (i + 1) * w, h, roundedRect(x0 + 10, 6, x0 + 250, 334, 14), scaled(colours[i], 0.7f));
        paint(picture, i * w, 0, (i + 1) * w, h, roundedRect(x0 + 20, 14, x0 + 240, 326, 10), colours[i]);
        paint(picture, i * w, 0, (i + 1) * w, h, roundedRect(x0 + 30, 70, x0 + 230, 150, 8), Rgba{250, 240, 210, 255});
        tools::writeHeadingAt(picture, title, x0 + 130.0f, 110.0f, 5.0f, Rgba{80, 50, 35, 255},
                              Rgba{215, 200, 170, 255});
    }
    return picture;
}

// Bands that tile sideways: every shape repeats with the picture's width.
Picture sky()
{
    Picture picture(512, 200);
    fill(picture, roundedRect(0, 0, 512, 200, 0), Rgba{150, 200, 240, 255});
    for (float cx : {80.0f, 300.0f}) {
        fill(picture, ellipse(cx, 60, 60, 22), Rgba{250, 250, 255, 255});
        fill(picture, ellipse(cx + 40, 48, 40, 20), Rgba{250, 250, 255, 255});
    }
    return picture;
}

Picture hills()
{
    Picture picture(512, 200);
    fill(picture, [](float x, float y) { return y >= 130 - 40 * std::sin(x / 512.0f * 4.0f * kPi); },
         Rgba{90, 160, 80, 255});
    return picture;
}

Picture fence()
{
    Picture picture(256, 200);
    for (int i = 0; i < 4; ++i) {
        const float x = 16.0f + static_cast<float>(i) * 64.0f;
        fill(picture, roundedRect(x, 130, x + 24, 200, 4), Rgba{140, 100, 60, 255});
    }
    fill(picture, roundedRect(0, 150, 256, 164, 0), Rgba{120, 84, 50, 255});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <shell folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto save = [&](const char* name, const Picture& picture) { ok = writePng(dir + "/" + name + ".png", picture) && ok; };

    const Rgba grey{150, 150, 156, 255};
    const Rgba gold{236, 184, 40, 255};
    save("trophy", cup(grey, false));
    save("trophy_over", cup(grey, true));
    save("trophy_get", cup(gold, false));
    save("trophy_get_over", cup(gold, true));
    save("shine", shine());
    save("shelf", shelf());
    save("book_scrap", book(Rgba{60, 110, 190, 255}, "GAMES"));
    save("book_love", book(Rgba{210, 60, 100, 255}, "ALBUM"));
    save("book_cast", book(Rgba{70, 150, 80, 255}, "FAMILY"));
    save("parallax_sky", sky());
    save("parallax_hills", hills());
    save("parallax_fence", fence());
    return ok ? 0 : 1;
}
