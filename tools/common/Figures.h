#pragma once
// People for the level pictures: a figure of 64 x 128 pixels standing with its feet on the bottom
// edge, seen from the front, the back or the side, with a head and hair, a body in its own colour,
// arms, legs and shoes, and a soft shadow; four steps of a walk move its legs and arms. The body's
// colour fills the middle of the figure (around (32, 64)), so a test can tell people by it.
#include "Shapes.h"

namespace tools {

enum class Facing { Down, Up, Left, Right };

struct FigureLook {
    Rgba body;
    Rgba hair{90, 60, 40, 255};
    Rgba legs{60, 55, 70, 255};
    // A ponytail behind the head, and a white apron over the lower body.
    bool ponytail = false;
    bool apron = false;
};

constexpr Rgba kSkin{240, 200, 170, 255};
// The heroine in her own colours: a pink dress under a white apron, auburn hair in a ponytail.
const FigureLook kHeroine{{220, 60, 120, 255}, {150, 60, 30, 255}, {70, 50, 70, 255}, true, true};
constexpr Rgba kDark{40, 30, 30, 255};

inline Shape rect(float left, float top, float right, float bottom)
{
    return [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; };
}

// The figure in the frame whose top-left corner is (ox, oy). step 0 and 2 stand, 1 and 3 are the
// two strides of a walk.
inline void drawFigure(Picture& picture, int ox, int oy, const FigureLook& look, Facing facing, int step = 0)
{
    const auto fx = static_cast<float>(ox);
    const auto fy = static_cast<float>(oy);
    auto at = [&](const Shape& shape) {
        return Shape([=](float x, float y) { return shape(x - fx, y - fy); });
    };
    auto put = [&](const Shape& shape, Rgba colour) { paint(picture, ox, oy, ox + 64, oy + 128, at(shape), colour); };
    const bool side = facing == Facing::Left || facing == Facing::Right;
    // The side view is drawn facing right and mirrored for the left.
    const float mirror = facing == Facing::Left ? -1.0f : 1.0f;
    auto sx = [mirror](float x) { return 32.0f + (x - 32.0f) * mirror; };
    auto sideRect = [&](float left, float top, float right, float bottom, float radius) {
        const float a = sx(left), b = sx(right);
        return roundedRect(a < b ? a : b, top, a < b ? b : a, bottom, radius);
    };
    const float stride = step == 1 ? 1.0f : step == 3 ? -1.0f : 0.0f;

    put(ellipse(32, 123, 19, 4.5f), {0, 0, 0, 70});
    // Legs and shoes.
    if (side) {
        for (const float s : {stride, -stride}) {
            const float shift = 7.0f * s;
            const Rgba leg = s < 0 ? scaled(look.legs, 0.8f) : look.legs;
            put(sideRect(27 + shift * 0.5f, 92, 37 + shift, 122, 4), leg);
            put(sideRect(26 + shift, 116, 42 + shift, 124, 3), kDark);
        }
    } else {
        for (const float s : {-1.0f, 1.0f}) {
            const float lift = stride * s * 4.0f;
            const float left = s < 0 ? 21.0f : 34.0f;
            put(roundedRect(left, 92, left + 9, 122 - (lift > 0 ? lift : 0), 4), look.legs);
            put(roundedRect(left - 1, 116 - (lift > 0 ? lift : 0), left + 10, 124 - (lift > 0 ? lift : 0), 3), kDark);
        }
    }
    // The back arm (side view) behind the body.
    if (side)
        put(sideRect(27 - 5 * stride, 46, 37 - 5 * stride, 86, 5), scaled(look.body, 0.7f));
    // Body, neck and apron.
    put(rect(28, 32, 36, 44), kSkin);
    if (side)
        put(sideRect(19, 40, 45, 100, 10), look.body);
    else
        put(roundedRect(14, 40, 50, 100, 10), look.body);
    if (look.apron && facing != Facing::Up)
        put(side ? sideRect(36, 70, 47, 98, 4) : roundedRect(20, 72, 44, 98, 4), {250, 250, 245, 255});
    // Arms with their hands.
    if (side) {
        const float swing = 5.0f * stride;
        put(sideRect(28 + swing, 46, 38 + swing, 86, 5), scaled(look.body, 0.85f));
        put(circle(sx(33 + swing), 88, 5), kSkin);
    } else {
        const float swing = 3.0f * stride;
        put(roundedRect(6, 44 + swing, 16, 86 + swing, 5), scaled(look.body, 0.85f));
        put(roundedRect(48, 44 - swing, 58, 86 - swing, 5), scaled(look.body, 0.85f));
        put(circle(11, 88 + swing, 5), kSkin);
        put(circle(53, 88 - swing, 5), kSkin);
    }
    // Head, hair and face.
    if (look.ponytail && facing == Facing::Down) {
        put(ellipse(14, 26, 5, 9), look.hair);
        put(ellipse(50, 26, 5, 9), look.hair);
    }
    if (look.ponytail && side)
        put(ellipse(sx(14), 28, 6, 11), look.hair);
    put(circle(32, 22, 16), kSkin);
    switch (facing) {
    case Facing::Down:
        put([](float x, float y) { return (x - 32) * (x - 32) + (y - 20) * (y - 20) <= 18 * 18 && y < 16; },
            look.hair);
        put(circle(26, 24, 2.2f), kDark);
        put(circle(38, 24, 2.2f), kDark);
        put(roundedRect(28, 30, 36, 32, 1), {190, 90, 90, 255});
        break;
    case Facing::Up:
        put(circle(32, 21, 17.5f), look.hair);
        if (look.ponytail)
            put(ellipse(32, 38, 6, 10), look.hair);
        break;
    case Facing::Left:
    case Facing::Right:
        put([=](float x, float y) {
            const float dx = x - 32, dy = y - 20;
            return dx * dx + dy * dy <= 18 * 18 && (y < 15 || (x - 32) * mirror < -4);
        },
            look.hair);
        put(circle(sx(41), 24, 2.2f), kDark);
        put(roundedRect(sx(40) - 2, 30, sx(40) + 2, 32, 1), {190, 90, 90, 255});
        break;
    }
}

// One figure standing, facing the viewer.
inline Picture figure(const FigureLook& look, Facing facing = Facing::Down)
{
    Picture picture(64, 128);
    drawFigure(picture, 0, 0, look, facing);
    return picture;
}

// Four frames side by side of the figure walking that way.
inline Picture walking(const FigureLook& look, Facing facing)
{
    Picture picture(4 * 64, 128);
    for (int step = 0; step < 4; ++step)
        drawFigure(picture, step * 64, 0, look, facing, step);
    return picture;
}

} // namespace tools
