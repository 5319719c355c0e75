// Writes the pictures of the player dialogs and the tip bubble as PNG: the OK button (four state
// frames: normal, hovered, pressed, disabled), the cards' round close button (the same four), the
// difficulty switch (those four frames unchecked, then checked), a profile row and the border that
// marks the current one, the name input's musical notes and birds (four frames each), and the tip
// bubble's nine border parts with its four arrow corners. Everything is computed, nothing is read,
// so every build writes the same bytes.
#include "../common/Shapes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::circle;
using tools::ellipse;
using tools::fill;
using tools::NamedPicture;
using tools::paint;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;

// The tip bubble's parts are this many pixels square; the arrow tip sits this far in from the
// outer corner of an arrow part (the bubble description's "arrowOffset").
constexpr int kPart = 48;
constexpr float kArrowTip = 4.0f;

const Rgba kBubbleEdge{90, 60, 40, 255};
const Rgba kBubbleFill{255, 248, 225, 255};

// The four state colours of a widget drawn from one colour.
void stateColours(Rgba colour, Rgba out[4])
{
    out[0] = colour;
    out[1] = scaled(colour, 1.15f);
    out[2] = scaled(colour, 0.8f);
    out[3] = Rgba{150, 150, 150, 255};
}

Picture okButton()
{
    constexpr int w = 240, h = 110;
    Picture picture(w * 4, h);
    Rgba colours[4];
    stateColours(Rgba{70, 150, 200, 255}, colours);
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * w);
        fill(picture, roundedRect(x0 + 4, 4, x0 + w - 4, h - 4, 28), scaled(colours[i], 0.6f));
        fill(picture, roundedRect(x0 + 12, 12, x0 + w - 12, h - 12, 22), colours[i]);
        // A tick.
        fill(picture, [x0](float x, float y) {
            const float u = x - x0 - 120, v = y - 55;
            const bool shortArm = u >= -30 && u <= -6 && std::fabs(v - (u + 30) * 0.9f) <= 7;
            const bool longArm = u >= -10 && u <= 34 && std::fabs(v - (20 - (u + 6) * 1.1f)) <= 7;
            return shortArm || longArm;
        }, Rgba{255, 255, 255, 255});
    }
    return picture;
}

// A round button with a cross, in the four states: closes the card it sits in the corner of.
Picture closeButton()
{
    constexpr int s = 96;
    Picture picture(s * 4, s);
    Rgba colours[4];
    stateColours(Rgba{200, 80, 60, 255}, colours);
    for (int i = 0; i < 4; ++i) {
        const float cx = static_cast<float>(i * s) + s * 0.5f, cy = s * 0.5f;
        fill(picture, circle(cx, cy, s * 0.5f - 4), scaled(colours[i], 0.6f));
        fill(picture, circle(cx, cy, s * 0.5f - 11), colours[i]);
        fill(picture, [cx, cy](float x, float y) {
            const float u = x - cx, v = y - cy;
            const bool inside = std::fabs(u) <= 20 && std::fabs(v) <= 20;
            return inside && (std::fabs(u - v) <= 9 || std::fabs(u + v) <= 9);
        }, Rgba{255, 255, 255, 255});
    }
    return picture;
}

// Unchecked states, then checked ones with a dot.
Picture difficultySwitch()
{
    constexpr int s = 90;
    Picture picture(s * 8, s);
    Rgba colours[4];
    stateColours(Rgba{230, 200, 140, 255}, colours);
    for (int i = 0; i < 8; ++i) {
        const float x0 = static_cast<float>(i * s);
        fill(picture, roundedRect(x0 + 6, 6, x0 + s - 6, s - 6, 18), Rgba{110, 70, 40, 255});
        fill(picture, roundedRect(x0 + 14, 14, x0 + s - 14, s - 14, 12), colours[i % 4]);
        if (i >= 4)
            fill(picture, circle(x0 + s * 0.5f, s * 0.5f, 18), Rgba{60, 140, 70, 255});
    }
    return picture;
}

Picture row()
{
    constexpr int w = 640, h = 100;
    Picture picture(w * 4, h);
    Rgba colours[4];
    stateColours(Rgba{240, 226, 196, 255}, colours);
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * w);
        fill(picture, roundedRect(x0 + 4, 4, x0 + w - 4, h - 4, 20), scaled(colours[i], 0.75f));
        fill(picture, roundedRect(x0 + 10, 10, x0 + w - 10, h - 10, 16), colours[i]);
    }
    return picture;
}

Picture rowBorder()
{
    Picture picture(680, 140);
    fill(picture, roundedRect(0, 0, 680, 140, 34), Rgba{230, 150, 40, 255});
    fill(picture, roundedRect(14, 14, 666, 126, 24), Rgba{0, 0, 0, 0});
    // The inside stays see-through: the row shows through it.
    for (int y = 14; y < 126; ++y)
        for (int x = 14; x < 666; ++x)
            if (roundedRect(14, 14, 666, 126, 24)(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                picture.at(x, y) = Rgba{0, 0, 0, 0};
    return picture;
}

// A quaver bobbing in four frames.
Picture notes()
{
    constexpr int w = 60, h = 90;
    Picture picture(w * 4, h);
    const Rgba ink[4] = {{60, 60, 140, 255}, {90, 60, 150, 255}, {120, 60, 150, 255}, {90, 60, 150, 255}};
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * w);
        const float tilt = static_cast<float>(i % 2) * 4.0f;
        fill(picture, ellipse(x0 + 22, 70 - tilt, 14, 10), ink[i]);
        fill(picture, roundedRect(x0 + 32, 12 + tilt, x0 + 37, 70 - tilt, 2), ink[i]);
        fill(picture, roundedRect(x0 + 32, 12 + tilt, x0 + 52, 20 + tilt, 3), ink[i]);
    }
    return picture;
}

// A bird flapping: wings up, level, down, level.
Picture birds()
{
    constexpr int w = 160, h = 90;
    Picture picture(w * 4, h);
    const float lift[4] = {-22.0f, 0.0f, 18.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i * w);
        const float l = lift[i];
        const Rgba body{70, 90, 130, 255};
        fill(picture, ellipse(x0 + 80, 50, 26, 12), body);
        fill(picture, circle(x0 + 108, 44, 9), body);
        for (const float side : {-1.0f, 1.0f}) {
            fill(picture, [x0, l, side](float x, float y) {
                const float u = (x - x0 - 80) * side;
                if (u < 8 || u > 70)
                    return false;
                const float centre = 48 + l * (u - 8) / 62.0f;
                return std::fabs(y - centre) <= 5.0f - (u - 8) / 20.0f;
            }, body);
        }
    }
    return picture;
}

// One border part of the tip bubble by its place in the 3 × 3 grid (0 top left .. 8 bottom
// right): the brown edge on the outer sides, the cream fill inside; corners are rounded.
Picture bubblePart(int place)
{
    const int column = place % 3, line = place / 3;
    Picture picture(kPart, kPart, kBubbleFill);
    const float p = static_cast<float>(kPart);
    const float edge = 6.0f;
    const Shape inside = [=](float x, float y) {
        // The part's points in the bubble's terms: distances beyond the part's outer sides.
        const float left = column == 0 ? x : p, right = column == 2 ? p - x : p;
        const float top = line == 0 ? y : p, bottom = line == 2 ? p - y : p;
        const float dx = std::min(left, right), dy = std::min(top, bottom);
        if ((column != 1) && (line != 1)) {
            const float r = p - 8.0f;
            const float cx = std::max(r - dx, 0.0f), cy = std::max(r - dy, 0.0f);
            return std::sqrt(cx * cx + cy * cy) <= r - edge;
        }
        return dx >= edge && dy >= edge;
    };
    const Shape outside = [=](float x, float y) {
        const float left = column == 0 ? x : p, right = column == 2 ? p - x : p;
        const float top = line == 0 ? y : p, bottom = line == 2 ? p - y : p;
        const float dx = std::min(left, right), dy = std::min(top, bottom);
        if ((column != 1) && (line != 1)) {
            const float r = p - 8.0f;
            const float cx = std::max(r - dx, 0.0f), cy = std::max(r - dy, 0.0f);
            return std::sqrt(cx * cx + cy * cy) <= r;
        }
        return true;
    };
    for (auto& pixel : picture.pixels)
        pixel = Rgba{0, 0, 0, 0};
    fill(picture, outside, kBubbleEdge);
    fill(picture, inside, kBubbleFill);
    return picture;
}

// A corner part with the arrow: its tip kArrowTip in from the outer corner, its base on the
// bubble's fill.
Picture arrowPart(int place)
{
    Picture picture = bubblePart(place);
    const float p = static_cast<float>(kPart);
    const bool right = place % 3 == 2, bottom = place / 3 == 2;
    const Shape arrow = [=](float x, float y) {
        const float u = right ? p - x : x, v = bottom ? p - y : y;
        // A wedge from the tip along the diagonal into the corner's fill.
        const float along = (u + v) * 0.70710678f, across = std::fabs(u - v) * 0.70710678f;
        const float from = kArrowTip * 1.41421356f;
        return along >= from && along <= p && across <= (along - from) * 0.45f;
    };
    fill(picture, arrow, kBubbleEdge);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<NamedPicture> pictures;
    pictures.push_back({"button_ok", okButton()});
    pictures.push_back({"button_close", closeButton()});
    pictures.push_back({"difficulty", difficultySwitch()});
    pictures.push_back({"row", row()});
    pictures.push_back({"row_border", rowBorder()});
    pictures.push_back({"note", notes()});
    pictures.push_back({"birds", birds()});
    const char* const parts[9] = {"hint_tl", "hint_t", "hint_tr", "hint_l", "hint_c", "hint_r",
                                  "hint_bl", "hint_b", "hint_br"};
    for (int place = 0; place < 9; ++place)
        pictures.push_back({parts[place], bubblePart(place)});
    pictures.push_back({"BORDER_HINT_TOP_LEFT_ARROW", arrowPart(0)});
    pictures.push_back({"BORDER_HINT_TOP_RIGHT_ARROW", arrowPart(2)});
    pictures.push_back({"BORDER_HINT_BOT_LEFT_ARROW", arrowPart(6)});
    pictures.push_back({"BORDER_HINT_BOT_RIGHT_ARROW", arrowPart(8)});
    return tools::writePictures(argc, argv, pictures);
}
