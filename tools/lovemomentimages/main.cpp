// Writes the love moments' pictures as PNG. Everything is computed, nothing is read, so every
// build writes the same bytes. The photo is a warm evening scene (a window, two cups and a heart
// between them) on a white print with a wide bottom edge for its caption; the caption below it
// names the moment.
#include "../common/Lettering.h"
#include "../common/Shapes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::circle;
using tools::fill;
using tools::NamedPicture;
using tools::paint;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;

constexpr Rgba kPink{240, 90, 140, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kGold{250, 200, 60, 255};

Shape heart(float cx, float cy, float size)
{
    return [=](float x, float y) {
        const float u = (x - cx) / size, v = -(y - cy) / size;
        const float k = u * u + v * v - 1.0f;
        return k * k * k - u * u * v * v * v <= 0.0f;
    };
}

// The floating heart of 120 x 120 units; glow 0 for the plain look, up to 1 for the brightest
// frame of the perfect one.
void drawFloater(Picture& picture, int x0, float glow)
{
    const float cx = static_cast<float>(x0) + 60.0f;
    if (glow > 0.0f)
        fill(picture, circle(cx, 60, 40.0f + 18.0f * glow), Rgba{255, 240, 150, static_cast<uint8_t>(90 + 100 * glow)});
    fill(picture, heart(cx, 62, 42), scaled(kPink, 0.7f));
    fill(picture, heart(cx, 60, 38), kPink);
    fill(picture, circle(cx - 16, 44, 7), Rgba{255, 200, 220, 255});
}

Picture floater()
{
    Picture picture(120, 120);
    drawFloater(picture, 0, 0.0f);
    return picture;
}

// Four frames side by side, the glow swelling and falling back.
Picture floaterPerfect()
{
    Picture picture(480, 120);
    const float glows[] = {0.4f, 0.8f, 1.0f, 0.6f};
    for (int frame = 0; frame < 4; ++frame)
        drawFloater(picture, frame * 120, glows[frame]);
    return picture;
}

// A rounded label of dots and dashes: the call to click, on a pink plate.
Picture clickLabel()
{
    Picture picture(520, 90);
    fill(picture, roundedRect(0, 0, 520, 90, 40), scaled(kPink, 0.75f));
    fill(picture, roundedRect(6, 6, 514, 84, 36), kPink);
    for (int i = 0; i < 7; ++i) {
        const float x = 70.0f + static_cast<float>(i) * 54.0f;
        fill(picture, roundedRect(x, 36, x + 36, 54, 9), kWhite);
    }
    fill(picture, heart(40, 45, 18), kWhite);
    fill(picture, heart(480, 45, 18), kWhite);
    return picture;
}

Picture bar()
{
    Picture picture(140, 22);
    fill(picture, roundedRect(0, 0, 140, 22, 10), Rgba{70, 40, 60, 255});
    return picture;
}

// White, so the love moment's colour shows as it is.
Picture barFill()
{
    Picture picture(140, 22);
    fill(picture, roundedRect(3, 3, 137, 19, 7), kWhite);
    return picture;
}

Picture banner()
{
    Picture picture(760, 130);
    fill(picture, roundedRect(0, 0, 760, 130, 60), scaled(kGold, 0.7f));
    fill(picture, roundedRect(8, 8, 752, 122, 54), kGold);
    for (int i = 0; i < 5; ++i)
        fill(picture, heart(150.0f + static_cast<float>(i) * 115.0f, 66, 24), kPink);
    return picture;
}

// Four frames of a 240 x 110 button: plain, hovered, pressed, disabled; a blue plate with an
// arrow leaving a box.
Picture shareButton()
{
    Picture picture(960, 110);
    const Rgba plates[] = {{60, 110, 190, 255}, {80, 135, 220, 255}, {45, 85, 150, 255}, {140, 140, 150, 255}};
    for (int frame = 0; frame < 4; ++frame) {
        const float x0 = static_cast<float>(frame) * 240.0f;
        fill(picture, roundedRect(x0 + 4, 4, x0 + 236, 106, 30), scaled(plates[frame], 0.7f));
        fill(picture, roundedRect(x0 + 10, 10, x0 + 230, 100, 26), plates[frame]);
        fill(picture, roundedRect(x0 + 92, 50, x0 + 148, 82, 4), kWhite);
        fill(picture, roundedRect(x0 + 100, 56, x0 + 140, 76, 2), plates[frame]);
        paint(picture, static_cast<int>(x0), 0, static_cast<int>(x0) + 240, 110, [x0](float x, float y) {
            const float dx = x - x0 - 120;
            return (std::fabs(dx) <= 4 && y >= 30 && y <= 66) || (y >= 22 && y <= 38 && std::fabs(dx) <= (y - 22));
        }, kWhite);
    }
    return picture;
}

// The first love moment's photo: a white print of 520 x 600 with the picture in its upper part.
Picture photo()
{
    Picture picture(520, 600);
    fill(picture, roundedRect(0, 0, 520, 600, 6), Rgba{250, 248, 240, 255});
    // The caption is written on the white edge below the picture, from 420 down.
    const float left = 30, top = 30, right = 490, bottom = 410;
    // An evening sky fading into a warm room.
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
        const float t = (static_cast<float>(y) - top) / (bottom - top);
        const Rgba sky{static_cast<uint8_t>(250 - 60 * t), static_cast<uint8_t>(170 - 60 * t),
                       static_cast<uint8_t>(120 + 40 * t), 255};
        for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x)
            picture.at(x, y) = sky;
    }
    fill(picture, roundedRect(150, 70, 370, 250, 8), Rgba{255, 230, 160, 255});
    fill(picture, roundedRect(256, 70, 264, 250, 0), Rgba{120, 70, 60, 255});
    fill(picture, roundedRect(150, 156, 370, 164, 0), Rgba{120, 70, 60, 255});
    fill(picture, roundedRect(left, 360, right, bottom, 0), Rgba{150, 90, 60, 255});
    fill(picture, roundedRect(130, 310, 190, 370, 10), kWhite);
    fill(picture, roundedRect(330, 310, 390, 370, 10), kWhite);
    fill(picture, heart(260, 300, 34), kPink);
    return picture;
}

Picture caption()
{
    Picture picture(420, 60);
    tools::writeHeadingAt(picture, "FIRST SMILE", 210, 30, 5, Rgba{90, 60, 80, 255}, Rgba{215, 195, 205, 255});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::writePictures(argc, argv,
                                {{"click_floater", clickLabel()},
                                 {"floater", floater()},
                                 {"floater_perfect", floaterPerfect()},
                                 {"floater_bar", bar()},
                                 {"floater_bar_fill", barFill()},
                                 {"congratulations", banner()},
                                 {"button_share", shareButton()},
                                 {"lovemoment1", photo()},
                                 {"lovemoment1_text", caption()}});
}
