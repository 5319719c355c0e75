// Writes the demo level's pictures. Each keeps one colour of its own in its middle, so that a test
// can tell it by its colour in the frame: the floor (wooden planks under the back wall along the top
// of the 2048 x 1536 level), a wall block of one cell, the counter, the stove with its pot in its
// plain and its steel variant, the desk with its till, the heroine standing, waving and walking in
// the four directions (with the child in her arms too), the guests, the sign with its closed and
// open frames side by side, the GUI bar, and the shift clock with the grey-level mask that reveals
// it clockwise from twelve, and the choice between shifts: its two alternatives, the wrapped
// present with its glow (two frames side by side), the locked present and the swap cross; the
// heroine's trays of three and four slots (lying and upright), the soup's and the tea's product
// pictures and the five frames of the mark a product clicked off the tray shows while it goes; the
// espresso station, the heroine brewing there in her barista look, a dining table, its chair and a
// guest sitting; a plate with its clean and dirty frames side by side, the exclamation over a dirty
// table, a vase, the sushi belt's four frames, its dish and the takeaway bag; the child (sitting,
// crying, and in the heroine's arms), her playpen and the can of speed (plain and greyed), her mood
// bar with its colour strip, the five faces of her mood cloud's icon and the cloud itself, the icons
// of a heart a visit wins or costs and of her restored mood. Everything is computed, so every
// build writes the same bytes.
#include "../common/Figures.h"
#include "../common/Picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

using tools::Facing;
using tools::FigureLook;
using tools::Picture;
using tools::Rgba;
using tools::Shape;
using tools::circle;
using tools::ellipse;
using tools::paint;
using tools::rect;
using tools::roundedRect;
using tools::scaled;

// The shape painted over the whole picture.
void put(Picture& picture, const Shape& shape, Rgba colour)
{
    paint(picture, 0, 0, picture.width, picture.height, shape, colour);
}

using tools::kHeroine;
const FigureLook kBarista{{250, 140, 40, 255}, {150, 60, 30, 255}, {70, 50, 70, 255}, true, false};
constexpr Rgba kChild{250, 210, 60, 255};

// A box of one colour whose outer `rim` pixels are darker.
void box(Picture& picture, int x0, int y0, int w, int h, Rgba fill, int rim)
{
    const Rgba edge{static_cast<uint8_t>(fill.r * 3 / 5), static_cast<uint8_t>(fill.g * 3 / 5),
                    static_cast<uint8_t>(fill.b * 3 / 5), fill.a};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const bool onRim = x < x0 + rim || y < y0 + rim || x >= x0 + w - rim || y >= y0 + h - rim;
            picture.at(x, y) = onRim ? edge : fill;
        }
}

Picture solid(int w, int h, Rgba fill, int rim = 4)
{
    Picture picture(w, h);
    box(picture, 0, 0, w, h, fill, rim);
    return picture;
}

// The floor: rows of wooden planks of three tones, each row's joints shifted, under the back wall
// of the top two cells: cream wallpaper with stripes over a wooden wainscot and its skirting.
constexpr int kBackWall = 256;
const Rgba kPlanks[3] = {{214, 200, 168, 255}, {190, 172, 136, 255}, {202, 186, 152, 255}};

Picture floorPicture()
{
    constexpr int kPlankHeight = 64, kPlankLength = 384;
    Picture picture(2048, 1536);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            Rgba colour;
            if (y < kBackWall - 72) {
                const bool stripe = (x / 32) % 2 == 0;
                colour = stripe ? Rgba{236, 222, 190, 255} : Rgba{228, 210, 176, 255};
            } else if (y < kBackWall - 64) {
                colour = {120, 80, 50, 255};
            } else if (y < kBackWall - 8) {
                colour = (x % 128) < 6 ? Rgba{120, 80, 50, 255} : Rgba{150, 104, 66, 255};
            } else if (y < kBackWall) {
                colour = {90, 60, 40, 255};
            } else {
                const int row = (y - kBackWall) / kPlankHeight;
                const int offsets[4] = {0, 192, 96, 288};
                const int shifted = x + offsets[row % 4];
                const int plank = shifted / kPlankLength;
                colour = kPlanks[(plank + row) % 3];
                const bool seam = (y - kBackWall) % kPlankHeight < 3 || shifted % kPlankLength < 3;
                if (seam)
                    colour = scaled(colour, 0.8f);
            }
            picture.at(x, y) = colour;
        }
    return picture;
}

// A block of the brick partition: a light cap on top, bricks below with their mortar.
Picture wallBlock()
{
    const Rgba brick{150, 84, 64, 255};
    Picture picture(128, 128, brick);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            if (y < 20) {
                picture.at(x, y) = y < 3 || y > 16 ? Rgba{170, 150, 130, 255} : Rgba{205, 190, 170, 255};
                continue;
            }
            const int course = (y - 20) / 27;
            const bool bed = (y - 20) % 27 < 3;
            const bool joint = (x + (course % 2) * 24) % 48 < 3;
            if (bed || joint)
                picture.at(x, y) = {205, 190, 170, 255};
        }
    return picture;
}

// A counter of one cell's height: a light worktop of that depth with a shadowed edge over its front.
Picture worktop(int width, Rgba front, float depth)
{
    Picture picture(width, 128, front);
    put(picture, rect(0, 0, static_cast<float>(width), depth), {215, 200, 180, 255});
    put(picture, rect(0, depth, static_cast<float>(width), depth + 6), scaled(front, 0.7f));
    return picture;
}

// The kitchen counter: its worktop over a wooden front of panels.
Picture counter()
{
    Picture picture = worktop(384, {120, 72, 40, 255}, 34);
    for (int panel = 0; panel < 3; ++panel)
        put(picture, [panel](float x, float y) {
            const float left = 16.0f + panel * 128.0f;
            const bool outer = x >= left && x < left + 96 && y >= 52 && y < 120;
            const bool inner = x >= left + 4 && x < left + 92 && y >= 56 && y < 116;
            return outer && !inner;
        },
            {96, 58, 32, 255});
    return picture;
}

// The stove with a soup pot on a burner and an oven door with its window below.
Picture stove(Rgba body)
{
    Picture picture(128, 128, body);
    put(picture, rect(0, 0, 128, 36), scaled(body, 0.75f));
    put(picture, ellipse(92, 18, 20, 8), {40, 40, 40, 255});
    put(picture, roundedRect(20, 0, 64, 30, 4), {150, 150, 160, 255});
    put(picture, ellipse(42, 6, 22, 6), {230, 170, 40, 255});
    put(picture, roundedRect(14, 76, 114, 122, 6), scaled(body, 0.6f));
    put(picture, roundedRect(24, 84, 104, 112, 4), {60, 40, 30, 255});
    put(picture, roundedRect(40, 66, 88, 72, 3), {200, 200, 205, 255});
    return picture;
}

// The takeaway counter: a green front under a light top, the till at its right end.
Picture desk()
{
    Picture picture = worktop(256, {60, 120, 90, 255}, 30);
    put(picture, roundedRect(196, 2, 244, 26, 4), {70, 70, 80, 255});
    put(picture, roundedRect(204, 6, 236, 14, 2), {140, 220, 160, 255});
    put(picture, rect(0, 118, 256, 128), {40, 80, 60, 255});
    return picture;
}

// The espresso machine: a dark body with a steel top, its spout and a cup below it.
Picture espresso()
{
    const Rgba body{90, 50, 30, 255};
    Picture picture(128, 128);
    put(picture, roundedRect(8, 8, 120, 124, 10), body);
    put(picture, roundedRect(8, 8, 120, 30, 6), {190, 190, 200, 255});
    put(picture, roundedRect(88, 44, 110, 60, 3), {190, 190, 200, 255});
    put(picture, rect(96, 60, 102, 80), {60, 60, 64, 255});
    put(picture, roundedRect(88, 92, 110, 114, 4), {250, 250, 245, 255});
    put(picture, circle(30, 52, 8), {230, 60, 40, 255});
    return picture;
}

// A dining table seen from above and in front: a wooden top with a lighter rim, its legs below.
Picture diningTable()
{
    const Rgba wood{160, 120, 70, 255};
    Picture picture(128, 64);
    put(picture, rect(10, 40, 18, 64), scaled(wood, 0.6f));
    put(picture, rect(110, 40, 118, 64), scaled(wood, 0.6f));
    put(picture, roundedRect(0, 0, 128, 48, 10), scaled(wood, 0.75f));
    put(picture, roundedRect(3, 3, 125, 42, 8), wood);
    put(picture, roundedRect(30, 10, 98, 34, 6), {240, 235, 220, 255});
    return picture;
}

// A chair: its back on the left, the seat and the legs.
Picture chair()
{
    const Rgba wood{100, 70, 50, 255};
    Picture picture(64, 64);
    put(picture, roundedRect(6, 0, 16, 60, 3), wood);
    put(picture, roundedRect(6, 30, 58, 40, 3), scaled(wood, 1.3f));
    put(picture, rect(48, 40, 54, 62), wood);
    put(picture, rect(10, 40, 16, 62), wood);
    return picture;
}

// A guest sitting on a chair, seen from the side facing right: head, body, thighs and lower legs.
Picture guestSitting()
{
    const Rgba body{60, 170, 200, 255};
    Picture picture(64, 96);
    put(picture, roundedRect(26, 60, 58, 72, 5), {60, 55, 70, 255});
    put(picture, roundedRect(46, 64, 56, 92, 4), {60, 55, 70, 255});
    put(picture, roundedRect(44, 86, 62, 94, 3), tools::kDark);
    put(picture, roundedRect(12, 30, 42, 72, 9), body);
    put(picture, roundedRect(34, 36, 44, 62, 5), scaled(body, 0.85f));
    put(picture, circle(40, 62, 5), tools::kSkin);
    put(picture, rect(24, 22, 32, 32), tools::kSkin);
    put(picture, circle(28, 16, 14), tools::kSkin);
    put(picture, [](float x, float y) { return (x - 28) * (x - 28) + (y - 14) * (y - 14) <= 15 * 15 && (y < 10 || x < 24); },
        {90, 60, 40, 255});
    put(picture, circle(36, 17, 2), tools::kDark);
    return picture;
}

// The clean plate and the dirty one side by side, round with a rim; the dirty one with crumbs.
Picture plates()
{
    Picture picture(96, 48);
    for (int frame = 0; frame < 2; ++frame) {
        const float cx = 24.0f + frame * 48.0f;
        const Rgba middle = frame == 0 ? Rgba{240, 240, 240, 255} : Rgba{130, 100, 60, 255};
        put(picture, ellipse(cx, 24, 22, 20), {200, 200, 205, 255});
        put(picture, ellipse(cx, 24, 15, 13), middle);
        const int crumbs[3][2] = {{-9, 12}, {9, 10}, {-14, -8}};
        if (frame == 1)
            for (const auto& crumb : crumbs)
                put(picture, circle(cx + crumb[0], 24.0f + crumb[1], 2.5f), {110, 80, 40, 255});
    }
    return picture;
}

// A vase with a flower.
Picture vase()
{
    Picture picture(32, 48);
    put(picture, rect(15, 4, 17, 24), {60, 140, 60, 255});
    put(picture, circle(16, 7, 6), {240, 80, 110, 255});
    put(picture, circle(16, 7, 2.5f), {250, 220, 80, 255});
    put(picture, ellipse(16, 36, 11, 12), {150, 60, 170, 255});
    put(picture, rect(11, 22, 21, 28), {150, 60, 170, 255});
    return picture;
}

// A sushi dish: a round plate with a roll on it.
Picture dish()
{
    Picture picture(48, 48);
    put(picture, circle(24, 24, 23), {250, 250, 245, 255});
    put(picture, circle(24, 24, 16), {250, 130, 100, 255});
    put(picture, circle(24, 24, 8), {40, 60, 40, 255});
    put(picture, circle(24, 24, 5), {250, 130, 100, 255});
    return picture;
}

// The takeaway bag: a paper bag with its folded top.
Picture bag()
{
    Picture picture(64, 64);
    put(picture, roundedRect(10, 14, 54, 62, 4), {200, 160, 90, 255});
    put(picture, rect(10, 14, 54, 22), {170, 130, 70, 255});
    put(picture, roundedRect(26, 2, 38, 16, 5), {150, 110, 60, 255});
    put(picture, roundedRect(29, 5, 35, 16, 3), {0, 0, 0, 0});
    return picture;
}

// The exclamation over a dirty table: a bar and a dot.
Picture exclamation()
{
    Picture picture(32, 64);
    put(picture, roundedRect(8, 0, 24, 44, 6), {250, 80, 20, 255});
    put(picture, circle(16, 55, 8), {250, 80, 20, 255});
    return picture;
}

// The child: a toddler sitting, in her yellow, or crying in blue.
Picture child(Rgba body, bool crying)
{
    Picture picture(48, 64);
    put(picture, ellipse(24, 60, 16, 4), {0, 0, 0, 60});
    put(picture, roundedRect(8, 28, 40, 62, 10), body);
    put(picture, circle(24, 16, 13), tools::kSkin);
    put(picture, [](float x, float y) { return (x - 24) * (x - 24) + (y - 14) * (y - 14) <= 14 * 14 && y < 8; },
        {150, 60, 30, 255});
    put(picture, circle(19, 17, 1.8f), tools::kDark);
    put(picture, circle(29, 17, 1.8f), tools::kDark);
    if (crying) {
        put(picture, ellipse(18, 23, 1.5f, 3), {90, 160, 250, 255});
        put(picture, ellipse(30, 23, 1.5f, 3), {90, 160, 250, 255});
    }
    return picture;
}

// Five frames side by side of a red cross on nothing that grows thicker frame by frame.
Picture deleteMark()
{
    constexpr int kSize = 64;
    Picture picture(5 * kSize, kSize);
    for (int frame = 0; frame < 5; ++frame)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int half = frame + 2;
                const bool onCross = std::abs(x - y) < half || std::abs(x + y - (kSize - 1)) < half;
                picture.at(frame * kSize + x, y) = onCross ? Rgba{220, 30, 30, 255} : Rgba{0, 0, 0, 0};
            }
    return picture;
}

// Four frames side by side of a grey belt whose dark slats move a quarter of their spacing a frame.
Picture belt()
{
    constexpr int kWidth = 512, kHeight = 128, kSpacing = 64;
    Picture picture(4 * kWidth, kHeight);
    for (int frame = 0; frame < 4; ++frame)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool slat = (x + frame * kSpacing / 4) % kSpacing < 8;
                picture.at(frame * kWidth + x, y) = slat ? Rgba{60, 60, 70, 255} : Rgba{120, 120, 135, 255};
            }
    return picture;
}

// The sign's closed (red) and open (green) boards side by side, each in a light frame with a
// white band across its middle for the word.
Picture sign()
{
    Picture picture(256, 64);
    const Rgba boards[2] = {{200, 40, 40, 255}, {40, 180, 60, 255}};
    for (int frame = 0; frame < 2; ++frame) {
        const float left = frame * 128.0f;
        put(picture, roundedRect(left, 0, left + 128, 64, 8), {240, 230, 210, 255});
        put(picture, roundedRect(left + 6, 6, left + 122, 58, 6), boards[frame]);
        put(picture, roundedRect(left + 20, 40, left + 108, 48, 3), {250, 250, 250, 255});
    }
    return picture;
}

// A plant with round leaves in a terracotta pot.
Picture plant()
{
    Picture picture(128, 128);
    const Rgba leaf{70, 150, 60, 255};
    for (const auto& at : {std::array<float, 3>{64, 40, 26}, {38, 58, 22}, {90, 58, 22}, {64, 70, 24}})
        put(picture, circle(at[0], at[1], at[2]), leaf);
    put(picture, circle(56, 34, 8), scaled(leaf, 1.25f));
    put(picture, [](float x, float y) { return y >= 84 && y < 126 && std::abs(x - 64) < 30 - (y - 84) * 0.25f; },
        {190, 100, 60, 255});
    put(picture, roundedRect(30, 80, 98, 90, 3), {170, 85, 50, 255});
    return picture;
}

// A jukebox: a rounded top over a glowing window and its speaker.
Picture jukebox()
{
    Picture picture(128, 128);
    put(picture, roundedRect(14, 4, 114, 126, 40), {170, 90, 170, 255});
    put(picture, roundedRect(30, 24, 98, 64, 24), {250, 220, 120, 255});
    put(picture, roundedRect(34, 76, 94, 116, 6), {90, 50, 90, 255});
    for (int line = 0; line < 4; ++line)
        put(picture, rect(38, 82.0f + line * 9, 90, 85.0f + line * 9), {140, 80, 140, 255});
    return picture;
}

// The hero's wave: four frames of her facing the viewer with her right arm rising and falling.
Picture heroWave()
{
    constexpr int kFrame = 64;
    const int armTop[] = {70, 40, 6, 40};
    Picture picture(4 * kFrame, 128);
    for (int frame = 0; frame < 4; ++frame) {
        tools::drawFigure(picture, frame * kFrame, 0, kHeroine, Facing::Down);
        const float left = frame * kFrame + 49.0f;
        paint(picture, frame * kFrame, 0, (frame + 1) * kFrame, 128,
              roundedRect(left, static_cast<float>(armTop[frame]), left + 11, armTop[frame] + 30.0f, 5),
              {250, 220, 120, 255});
    }
    return picture;
}

// The heroine's four walks, each of four frames; with the child in her arms when holding.
Picture heroWalking(Facing facing, bool holding)
{
    Picture picture = tools::walking(kHeroine, facing);
    if (holding)
        for (int frame = 0; frame < 4; ++frame)
            paint(picture, frame * 64, 0, (frame + 1) * 64, 128,
                  roundedRect(frame * 64 + 14.0f, 46, frame * 64 + 50.0f, 78, 9), kChild);
    return picture;
}

constexpr int kClockSize = 512;
constexpr double kPi = 3.14159265358979323846;

// A cream face with a dark rim and twelve hour marks, soft at its edge.
Picture clockFace()
{
    Picture picture(kClockSize, kClockSize);
    const float centre = kClockSize / 2.0f;
    const float radius = centre - 2.0f;
    for (int y = 0; y < kClockSize; ++y)
        for (int x = 0; x < kClockSize; ++x) {
            const float cover = tools::coverage(x, y, [&](float px, float py) {
                return std::hypot(px - centre, py - centre) <= radius;
            });
            if (cover <= 0.0f)
                continue;
            const float dx = x + 0.5f - centre;
            const float dy = y + 0.5f - centre;
            const float distance = std::hypot(dx, dy);
            const double hour = std::atan2(dx, -dy) / (2.0 * kPi) * 12.0;
            const bool mark = distance > radius * 0.78f && std::abs(hour - std::round(hour)) < 0.04;
            const bool rim = distance > radius * 0.92f;
            const Rgba colour = rim || mark ? Rgba{90, 60, 40, 0} : Rgba{240, 230, 200, 0};
            picture.at(x, y) = {colour.r, colour.g, colour.b, static_cast<uint8_t>(std::lround(cover * 255.0f))};
        }
    return picture;
}

// The mask's grey level (in the alpha channel, which a mask reads) grows clockwise from twelve
// o'clock from 1 to 254, so the face fills like a hand sweeping round as the progress goes to 1.
Picture clockMask()
{
    Picture picture(kClockSize, kClockSize);
    const double centre = kClockSize / 2.0;
    for (int y = 0; y < kClockSize; ++y)
        for (int x = 0; x < kClockSize; ++x) {
            double turn = std::atan2(x + 0.5 - centre, centre - (y + 0.5)) / (2.0 * kPi);
            if (turn < 0.0)
                turn += 1.0;
            const auto level = static_cast<uint8_t>(1 + std::min(253, static_cast<int>(turn * 254.0)));
            picture.at(x, y) = {level, level, level, level};
        }
    return picture;
}

// A box of paper tied with a yellow ribbon across both ways.
Picture present(Rgba paper)
{
    Picture picture(96, 96);
    box(picture, 0, 0, 96, 96, paper, 4);
    box(picture, 40, 0, 16, 96, {240, 200, 40, 255}, 0);
    box(picture, 0, 40, 96, 16, {240, 200, 40, 255}, 0);
    return picture;
}

// A faint ring round the present, brighter in its second frame.
Picture presentShine()
{
    Picture picture(256, 128);
    for (int frame = 0; frame < 2; ++frame) {
        const uint8_t alpha = frame == 0 ? 90 : 170;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool ring = x < 12 || y < 12 || x >= 116 || y >= 116;
                picture.at(frame * 128 + x, y) = ring ? Rgba{255, 240, 150, alpha} : Rgba{0, 0, 0, 0};
            }
    }
    return picture;
}

// Two red strokes corner to corner.
Picture cross()
{
    Picture picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool down = x - y <= 3 && y - x <= 3;
            const bool up = x + y >= 28 && x + y <= 34;
            picture.at(x, y) = down || up ? Rgba{210, 30, 30, 255} : Rgba{0, 0, 0, 0};
        }
    return picture;
}

// The heroine holding the child: the child's yellow in her arms.
Picture heroHoldingChild()
{
    Picture picture = tools::figure(kHeroine);
    put(picture, roundedRect(12, 40, 52, 80, 10), kChild);
    put(picture, circle(32, 40, 9), tools::kSkin);
    return picture;
}

// The playpen: a light wooden frame around a soft blanket.
Picture playpen()
{
    Picture picture = solid(192, 112, {225, 190, 130, 255}, 10);
    box(picture, 10, 10, 172, 92, {170, 200, 235, 255}, 0);
    return picture;
}

// The mood bar's colours from empty (left) to full (right), ten pixels a mood.
Picture moodStrip()
{
    const Rgba bands[] = {{220, 40, 40, 255}, {240, 140, 30, 255}, {240, 220, 40, 255}, {150, 210, 60, 255},
                          {40, 190, 70, 255}};
    Picture picture(50, 4);
    for (int band = 0; band < 5; ++band)
        box(picture, band * 10, 0, 10, 4, bands[band], 0);
    return picture;
}

// Five faces side by side, one a mood, from sad red to beaming green.
Picture moodFaces()
{
    const Rgba faces[] = {{200, 50, 50, 255}, {220, 120, 50, 255}, {220, 200, 60, 255}, {140, 200, 70, 255},
                          {50, 180, 80, 255}};
    Picture picture(5 * 40, 40);
    for (int mood = 0; mood < 5; ++mood)
        box(picture, mood * 40, 0, 40, 40, faces[mood], 3);
    return picture;
}

// A heart's icon over three frames that grow brighter.
Picture heartIcon(Rgba colour)
{
    Picture picture(3 * 32, 32);
    for (int frame = 0; frame < 3; ++frame) {
        const auto lift = static_cast<uint8_t>(frame * 30);
        box(picture, frame * 32, 0, 32, 32,
            {static_cast<uint8_t>(std::min(255, colour.r + lift)), static_cast<uint8_t>(std::min(255, colour.g + lift)),
             static_cast<uint8_t>(std::min(255, colour.b + lift)), 255},
            3);
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        Picture picture;
    } pictures[] = {
        {"floor", floorPicture()},
        {"wall", wallBlock()},
        {"counter", counter()},
        {"stove", stove({110, 110, 116, 255})},
        {"stove_steel", stove({150, 190, 220, 255})},
        {"desk", desk()},
        {"hero", tools::figure(kHeroine)},
        {"hero_wave", heroWave()},
        {"hero_walk_down", heroWalking(Facing::Down, false)},
        {"hero_walk_up", heroWalking(Facing::Up, false)},
        {"hero_walk_left", heroWalking(Facing::Left, false)},
        {"hero_walk_right", heroWalking(Facing::Right, false)},
        {"hero_walk_down_holdmirel", heroWalking(Facing::Down, true)},
        {"hero_walk_up_holdmirel", heroWalking(Facing::Up, true)},
        {"hero_walk_left_holdmirel", heroWalking(Facing::Left, true)},
        {"hero_walk_right_holdmirel", heroWalking(Facing::Right, true)},
        {"guest", tools::figure({{90, 80, 200, 255}})},
        // The guests' looks by their group's mood; the demo's guests come in happy.
        {"guest_happy", tools::figure({{240, 190, 40, 255}})},
        {"guest_annoyed", tools::figure({{200, 110, 60, 255}})},
        {"guest_angry", tools::figure({{200, 40, 40, 255}})},
        {"mood_heart", solid(28, 28, {220, 30, 60, 255})},
        {"mood_heart_empty", solid(28, 28, {90, 90, 90, 255})},
        // A reserved group's clock is white, so that its red blink shows as pure red.
        {"reserved_clock", solid(48, 48, {255, 255, 255, 255})},
        {"reservation", solid(64, 64, {80, 120, 220, 255})},
        {"sign", sign()},
        {"bar", solid(2048, 128, {30, 40, 90, 255}, 6)},
        {"clock", clockFace()},
        {"clock_mask", clockMask()},
        {"plant", plant()},
        {"jukebox", jukebox()},
        {"present", present({200, 40, 60, 255})},
        {"present_lock", present({130, 130, 130, 255})},
        {"present_shine", presentShine()},
        {"cancel_cross", cross()},
        // The tray puts its first product's middle 91 units in from its end and 66 across, and each
        // next one 86 further: a tray of n slots is 91 + 86 (n - 1) + 91 long and 132 across.
        {"tray3", solid(354, 132, {150, 100, 50, 255}, 6)},
        {"tray4", solid(440, 132, {150, 100, 50, 255}, 6)},
        // The same trays upright, for the GUI bar at the side, where the products stack upwards.
        {"side_tray3", solid(132, 354, {150, 100, 50, 255}, 6)},
        {"side_tray4", solid(132, 440, {150, 100, 50, 255}, 6)},
        {"soup", solid(64, 64, {230, 170, 40, 255})},
        {"tea", solid(64, 64, {60, 160, 170, 255})},
        {"delete", deleteMark()},
        {"espresso", espresso()},
        {"hero_brew_barista", tools::figure(kBarista)},
        {"dining_table", diningTable()},
        {"chair", chair()},
        {"guest_sit", guestSitting()},
        {"plate_right", plates()},
        {"exclamation", exclamation()},
        {"vase", vase()},
        {"belt", belt()},
        {"dish", dish()},
        {"bag", bag()},
        {"mirel", child(kChild, false)},
        {"mirel_cry", child({90, 140, 240, 255}, true)},
        {"hero_holdmirel", heroHoldingChild()},
        {"mirelplace", playpen()},
        {"canofspeed", solid(32, 48, {60, 200, 120, 255})},
        {"canofspeed_grey", solid(32, 48, {140, 140, 140, 255})},
        // White, so that the fill's tint shows as the strip's colour.
        {"mirel_bar", solid(100, 16, {255, 255, 255, 255}, 2)},
        {"mirel_bar_color", moodStrip()},
        {"mirel_mood", moodFaces()},
        {"mirel_side_cloud", solid(96, 72, {245, 245, 250, 255}, 3)},
        {"mirel_heart_lose", heartIcon({120, 60, 90, 255})},
        {"mirel_heart_gain", heartIcon({220, 30, 60, 255})},
        {"mirel_mood_restore", solid(40, 40, {250, 120, 170, 255})},
    };
    for (const auto& entry : pictures) {
        if (!tools::writePng(folder + "/" + entry.name + ".png", entry.picture))
            return 1;
    }
    return 0;
}
