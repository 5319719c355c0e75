// Writes the help pages', the credits' and the event object's pictures as PNG. Everything is
// computed, nothing is read, so every build writes the same bytes.
#include "../common/Lettering.h"
#include "../common/Shapes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::circle;
using tools::ellipse;
using tools::fill;
using tools::paint;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kCream{250, 240, 215, 255};
constexpr Rgba kBrown{120, 80, 50, 255};
constexpr Rgba kGold{250, 200, 60, 255};
constexpr Rgba kRed{210, 70, 60, 255};
constexpr Rgba kBlue{60, 110, 190, 255};
constexpr Rgba kGreen{70, 160, 90, 255};

// A framed page picture of 640 x 400 on a sky of its own colour.
Picture pageFrame(Rgba sky)
{
    Picture picture(640, 400);
    fill(picture, roundedRect(0, 0, 640, 400, 16), kBrown);
    fill(picture, roundedRect(10, 10, 630, 390, 10), sky);
    fill(picture, roundedRect(10, 300, 630, 390, 0), scaled(kBrown, 1.4f));
    return picture;
}

// Page 1: a guest at a table waving for the waitress.
Picture help1()
{
    Picture picture = pageFrame(Rgba{170, 210, 240, 255});
    fill(picture, roundedRect(220, 250, 420, 270, 6), kBrown);
    fill(picture, roundedRect(300, 270, 340, 330, 4), kBrown);
    fill(picture, circle(470, 170, 30), Rgba{240, 200, 170, 255});
    fill(picture, roundedRect(440, 200, 500, 300, 16), kRed);
    fill(picture, roundedRect(500, 120, 516, 200, 8), kRed);
    return picture;
}

// Page 2: a tray of plates on its way.
Picture help2()
{
    Picture picture = pageFrame(Rgba{250, 220, 170, 255});
    fill(picture, ellipse(320, 230, 180, 30), Rgba{180, 180, 190, 255});
    for (int i = 0; i < 3; ++i)
        fill(picture, ellipse(220.0f + static_cast<float>(i) * 100.0f, 212, 42, 16), kWhite);
    fill(picture, ellipse(320, 200, 24, 10), kGreen);
    return picture;
}

// Page 3: a guest before the takeaway desk, a bag on it to go.
Picture help3()
{
    Picture picture = pageFrame(Rgba{200, 230, 200, 255});
    fill(picture, roundedRect(300, 190, 560, 300, 8), kBrown);
    fill(picture, roundedRect(400, 130, 460, 190, 6), Rgba{230, 210, 160, 255});
    fill(picture, roundedRect(416, 112, 444, 134, 10), scaled(kBrown, 1.2f));
    fill(picture, circle(200, 170, 30), Rgba{240, 200, 170, 255});
    fill(picture, roundedRect(170, 200, 230, 300, 16), kBlue);
    return picture;
}

// Page 4: a heart and coins for happy guests.
Picture help4()
{
    Picture picture = pageFrame(Rgba{230, 200, 240, 255});
    fill(picture, [](float x, float y) {
        const float u = (x - 250) / 70, v = -(y - 170) / 70;
        const float k = u * u + v * v - 1.0f;
        return k * k * k - u * u * v * v * v <= 0.0f;
    }, kRed);
    for (int i = 0; i < 3; ++i)
        fill(picture, circle(420.0f, 250.0f - static_cast<float>(i) * 26.0f, 34), scaled(kGold, 1.0f - 0.1f * i));
    return picture;
}

// Page 5: a table kept for a booking, a blue bubble with a clock over it.
Picture help5()
{
    Picture picture = pageFrame(Rgba{220, 225, 245, 255});
    fill(picture, roundedRect(220, 240, 420, 260, 6), kBrown);
    fill(picture, roundedRect(300, 260, 340, 330, 4), kBrown);
    fill(picture, ellipse(320, 140, 90, 60), kBlue);
    fill(picture, circle(320, 140, 38), kWhite);
    fill(picture, roundedRect(316, 112, 324, 144, 3), kBrown);
    fill(picture, roundedRect(316, 136, 344, 144, 3), kBrown);
    return picture;
}

Picture helpCard()
{
    Picture picture(1400, 1000);
    fill(picture, roundedRect(0, 0, 1400, 1000, 60), scaled(kBrown, 0.8f));
    fill(picture, roundedRect(16, 16, 1384, 984, 48), kCream);
    return picture;
}

// Four frames of 100 x 140: plain, hovered, pressed, disabled; a triangle pointing left or right.
Picture arrow(bool right)
{
    Picture picture(400, 140);
    const Rgba plates[] = {kBlue, Rgba{90, 140, 220, 255}, Rgba{45, 85, 150, 255}, Rgba{150, 150, 160, 255}};
    for (int frame = 0; frame < 4; ++frame) {
        const float x0 = static_cast<float>(frame) * 100.0f;
        fill(picture, roundedRect(x0 + 6, 6, x0 + 94, 134, 30), plates[frame]);
        paint(picture, static_cast<int>(x0), 0, static_cast<int>(x0) + 100, 140, [x0, right](float x, float y) {
            const float dx = right ? x - x0 - 30 : x0 + 70 - x;
            return dx >= 0 && dx <= 40 && std::fabs(y - 70) <= 40 - dx;
        }, kWhite);
    }
    return picture;
}

// Three frames of 30 x 30: another page, the page shown, a page that cannot be shown.
Picture dots()
{
    Picture picture(90, 30);
    fill(picture, circle(15, 15, 9), scaled(kBrown, 1.2f));
    fill(picture, circle(45, 15, 13), kGold);
    fill(picture, circle(75, 15, 7), Rgba{170, 170, 170, 255});
    return picture;
}

// The credits' backdrop, as large as the screen's units: night blue above, warmer below.
Picture creditsBackground()
{
    Picture picture(2048, 1536);
    for (int y = 0; y < 1536; ++y) {
        const float t = static_cast<float>(y) / 1536.0f;
        const Rgba c{static_cast<uint8_t>(30 + 40 * t), static_cast<uint8_t>(30 + 20 * t),
                     static_cast<uint8_t>(70 - 30 * t), 255};
        for (int x = 0; x < 2048; ++x)
            picture.at(x, y) = c;
    }
    return picture;
}

// The roll's title: the word on a gold plate.
Picture creditsLogo()
{
    Picture picture(600, 200);
    fill(picture, roundedRect(0, 0, 600, 200, 90), scaled(kGold, 0.7f));
    fill(picture, roundedRect(10, 10, 590, 190, 80), kGold);
    tools::writeHeading(picture, "CREDITS", 11, kRed, scaled(kRed, 0.5f));
    return picture;
}

// The end frame the continue button stands on.
Picture kader()
{
    Picture picture(1200, 700);
    fill(picture, roundedRect(0, 0, 1200, 700, 50), kGold);
    fill(picture, roundedRect(20, 20, 1180, 680, 36), kCream);
    fill(picture, circle(600, 230, 110), kRed);
    fill(picture, circle(560, 200, 24), kWhite);
    return picture;
}

// Four frames of a 240 x 110 button on the given plate, with a mark in the middle.
Picture button(Rgba plate, bool thumb)
{
    Picture picture(960, 110);
    const float shades[] = {1.0f, 1.2f, 0.8f, 0.6f};
    for (int frame = 0; frame < 4; ++frame) {
        const float x0 = static_cast<float>(frame) * 240.0f;
        const Rgba c = scaled(plate, shades[frame]);
        fill(picture, roundedRect(x0 + 4, 4, x0 + 236, 106, 30), scaled(c, 0.7f));
        fill(picture, roundedRect(x0 + 10, 10, x0 + 230, 100, 26), c);
        if (thumb) {
            fill(picture, roundedRect(x0 + 100, 50, x0 + 140, 85, 6), kWhite);
            fill(picture, roundedRect(x0 + 112, 26, x0 + 128, 56, 6), kWhite);
        } else {
            paint(picture, static_cast<int>(x0), 0, static_cast<int>(x0) + 240, 110, [x0](float x, float y) {
                const float dx = x - x0 - 100;
                return dx >= 0 && dx <= 40 && std::fabs(y - 55) <= 40 - dx;
            }, kWhite);
        }
    }
    return picture;
}

Picture facebookPost()
{
    Picture picture(520, 90);
    fill(picture, roundedRect(0, 0, 520, 90, 20), kBlue);
    for (int i = 0; i < 8; ++i)
        fill(picture, roundedRect(30.0f + i * 60.0f, 38, 70.0f + i * 60.0f, 52, 6), kWhite);
    return picture;
}

// The event's parcel: a wrapped box of 140 x 120 with a ribbon.
Picture parcel()
{
    Picture picture(140, 120);
    fill(picture, roundedRect(6, 30, 134, 118, 8), kRed);
    fill(picture, roundedRect(0, 18, 140, 44, 6), scaled(kRed, 0.8f));
    fill(picture, roundedRect(60, 18, 80, 118, 0), kGold);
    fill(picture, ellipse(52, 12, 18, 10), kGold);
    fill(picture, ellipse(88, 12, 18, 10), kGold);
    return picture;
}

// Four frames of a 64 x 64 cursor: a magnifying glass whose lens glints round.
Picture cursor()
{
    Picture picture(256, 64);
    for (int frame = 0; frame < 4; ++frame) {
        const float x0 = static_cast<float>(frame) * 64.0f;
        fill(picture, circle(x0 + 24, 24, 20), kBrown);
        fill(picture, circle(x0 + 24, 24, 15), Rgba{200, 230, 250, 255});
        const float a = static_cast<float>(frame) * 1.5707963f;
        fill(picture, circle(x0 + 24 + 8 * std::cos(a), 24 + 8 * std::sin(a), 4), kWhite);
        paint(picture, static_cast<int>(x0), 0, static_cast<int>(x0) + 64, 64, [x0](float x, float y) {
            const float u = x - x0 - 38, v = y - 38;
            return u >= 0 && v >= 0 && u <= 22 && v <= 22 && std::fabs(u - v) <= 5;
        }, kBrown);
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::writePictures(argc, argv,
                                {{"help1", help1()},
                                 {"help2", help2()},
                                 {"help3", help3()},
                                 {"help4", help4()},
                                 {"help5", help5()},
                                 {"help_card", helpCard()},
                                 {"help_arrow_left", arrow(false)},
                                 {"help_arrow_right", arrow(true)},
                                 {"help_dots", dots()},
                                 {"credits_background", creditsBackground()},
                                 {"credits_logo", creditsLogo()},
                                 {"credits_kader", kader()},
                                 {"button_like", button(kBlue, true)},
                                 {"button_continue_first", button(kGreen, false)},
                                 {"facebook_post", facebookPost()},
                                 {"event_parcel", parcel()},
                                 {"event_cursor", cursor()}});
}
