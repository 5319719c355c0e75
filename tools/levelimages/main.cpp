// Writes the demo level's pictures as flat colours with a darker rim, so that a test can tell each
// one by its colour in the frame: the floor (two-tone tiles of 128 units over the 2048 x 1536
// level), a wall block of one cell, the counter, the stove in its plain and its steel variant, the
// desk, the hero and her wave, a guest, the sign with its closed and open frames side by side, the
// GUI bar, and the shift clock with the grey-level mask that reveals it clockwise from twelve, and
// the choice between shifts: its two alternatives, the wrapped present with its glow (two frames
// side by side), the locked present and the swap cross; the heroine's trays of three and four slots, the
// soup's and the tea's product pictures and the five frames of the mark a product clicked off the
// tray shows while it goes; the espresso station, the heroine brewing there in her barista look, a
// dining table, its chair and a guest sitting; a plate with its clean and dirty frames side by side,
// the exclamation over a dirty table, a vase, the sushi belt's four frames, its dish and the takeaway
// bag; the child (sitting, crying, and in the heroine's arms), her playpen and the can of speed
// (plain and greyed), her mood bar with its colour strip, the five faces of her mood cloud's icon
// and the cloud itself, the icons of a heart a visit wins or costs and of her restored mood.
// Everything is computed, so every build writes the same bytes.
#include "../common/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

using tools::Picture;
using tools::Rgba;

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

Picture floorTiles()
{
    constexpr int kTile = 128;
    Picture picture(2048, 1536);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool light = ((x / kTile) + (y / kTile)) % 2 == 0;
            picture.at(x, y) = light ? Rgba{214, 200, 168, 255} : Rgba{190, 172, 136, 255};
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

// The clean plate and the dirty one side by side.
Picture plates()
{
    Picture picture(96, 48);
    box(picture, 0, 0, 48, 48, {240, 240, 240, 255}, 4);
    box(picture, 48, 0, 48, 48, {130, 100, 60, 255}, 4);
    return picture;
}

Picture sign()
{
    Picture picture(256, 64);
    box(picture, 0, 0, 128, 64, {200, 40, 40, 255}, 4);
    box(picture, 128, 0, 128, 64, {40, 180, 60, 255}, 4);
    return picture;
}

// The hero's wave: four frames of her body with an arm that rises and falls on her right side.
Picture heroWave()
{
    constexpr int kFrame = 64;
    const int armTop[] = {70, 40, 6, 40};
    Picture picture(4 * kFrame, 128);
    for (int frame = 0; frame < 4; ++frame) {
        box(picture, frame * kFrame, 0, kFrame, 128, {220, 60, 120, 255}, 4);
        box(picture, frame * kFrame + 46, armTop[frame], 12, 30, {250, 220, 120, 255}, 2);
    }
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

// The heroine holding the child: her body with the child's yellow in her arms.
Picture heroHoldingChild()
{
    Picture picture = solid(64, 128, {220, 60, 120, 255});
    box(picture, 12, 40, 40, 40, {250, 210, 60, 255}, 3);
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
        {"floor", floorTiles()},
        {"wall", solid(128, 128, {150, 84, 64, 255}, 8)},
        {"counter", solid(384, 128, {120, 72, 40, 255})},
        {"stove", solid(128, 128, {110, 110, 116, 255})},
        {"stove_steel", solid(128, 128, {150, 190, 220, 255})},
        {"desk", solid(256, 128, {60, 120, 90, 255})},
        {"hero", solid(64, 128, {220, 60, 120, 255})},
        {"hero_wave", heroWave()},
        {"guest", solid(64, 128, {90, 80, 200, 255})},
        // The guests' looks by their group's mood; the demo's guests come in happy.
        {"guest_happy", solid(64, 128, {240, 190, 40, 255})},
        {"guest_annoyed", solid(64, 128, {200, 110, 60, 255})},
        {"guest_angry", solid(64, 128, {200, 40, 40, 255})},
        {"mood_heart", solid(28, 28, {220, 30, 60, 255})},
        {"mood_heart_empty", solid(28, 28, {90, 90, 90, 255})},
        // A reserved group's clock is white, so that its red blink shows as pure red.
        {"reserved_clock", solid(48, 48, {255, 255, 255, 255})},
        {"reservation", solid(64, 64, {80, 120, 220, 255})},
        {"sign", sign()},
        {"bar", solid(2048, 128, {30, 40, 90, 255}, 6)},
        {"clock", clockFace()},
        {"clock_mask", clockMask()},
        {"plant", solid(128, 128, {70, 150, 60, 255})},
        {"jukebox", solid(128, 128, {170, 90, 170, 255})},
        {"present", present({200, 40, 60, 255})},
        {"present_lock", present({130, 130, 130, 255})},
        {"present_shine", presentShine()},
        {"cancel_cross", cross()},
        {"tray3", solid(256, 96, {150, 100, 50, 255}, 6)},
        {"tray4", solid(342, 96, {150, 100, 50, 255}, 6)},
        {"soup", solid(64, 64, {230, 170, 40, 255})},
        {"tea", solid(64, 64, {60, 160, 170, 255})},
        {"delete", deleteMark()},
        {"espresso", solid(128, 128, {90, 50, 30, 255})},
        {"hero_brew_barista", solid(64, 128, {250, 140, 40, 255})},
        {"dining_table", solid(128, 64, {160, 120, 70, 255})},
        {"chair", solid(64, 64, {100, 70, 50, 255})},
        {"guest_sit", solid(64, 96, {60, 170, 200, 255})},
        {"plate_right", plates()},
        {"exclamation", solid(32, 64, {250, 80, 20, 255})},
        {"vase", solid(32, 48, {150, 60, 170, 255})},
        {"belt", belt()},
        {"dish", solid(48, 48, {250, 130, 100, 255})},
        {"bag", solid(64, 64, {200, 160, 90, 255})},
        {"mirel", solid(48, 64, {250, 210, 60, 255})},
        {"mirel_cry", solid(48, 64, {90, 140, 240, 255})},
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
