// Writes the love-moment album's and the episode card's pictures as PNG. Everything is computed,
// nothing is read, so every build writes the same bytes. The book turns from its red cover to two
// cream pages: the three frames between are drawn at half size (the album shows them doubled).
// Photos are white prints of a warm scene whose colours change from moment to moment, each with
// its caption written under it; the intro note and the first moment's story card carry their
// words; titles are gold plates that name the restaurant.
#include "../common/Lettering.h"
#include "../common/Shapes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::circle;
using tools::fill;
using tools::NamedPicture;
using tools::Picture;
using tools::Rgba;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;

constexpr Rgba kLeather{170, 40, 60, 255};
constexpr Rgba kGold{245, 200, 70, 255};
constexpr Rgba kPaper{250, 244, 225, 255};
constexpr Rgba kPink{240, 90, 140, 255};
constexpr Rgba kInk{90, 60, 80, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

Shape heart(float cx, float cy, float size)
{
    return [=](float x, float y) {
        const float u = (x - cx) / size, v = -(y - cy) / size;
        const float k = u * u + v * v - 1.0f;
        return k * k * k - u * u * v * v * v <= 0.0f;
    };
}

// Paints only the box a shape lies in (with a pixel of margin): the pictures are large.
void fillBox(Picture& picture, float left, float top, float right, float bottom, const Shape& shape, Rgba colour)
{
    tools::paint(picture, static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
                 static_cast<int>(std::ceil(right)) + 1, static_cast<int>(std::ceil(bottom)) + 1, shape, colour);
}

void rect(Picture& picture, float left, float top, float right, float bottom, float radius, Rgba colour)
{
    fillBox(picture, left, top, right, bottom, roundedRect(left, top, right, bottom, radius), colour);
}

void heartAt(Picture& picture, float cx, float cy, float size, Rgba colour)
{
    fillBox(picture, cx - 1.5f * size, cy - 1.5f * size, cx + 1.5f * size, cy + 1.5f * size, heart(cx, cy, size), colour);
}

void disc(Picture& picture, float cx, float cy, float r, Rgba colour)
{
    fillBox(picture, cx - r, cy - r, cx + r, cy + r, circle(cx, cy, r), colour);
}

// A quadrilateral given by its four corners in order.
Shape quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    return [=](float x, float y) {
        const float xs[] = {x0, x1, x2, x3, x0}, ys[] = {y0, y1, y2, y3, y0};
        bool inside = false;
        for (int i = 0; i < 4; ++i) {
            if ((ys[i] > y) != (ys[i + 1] > y) &&
                x < xs[i] + (y - ys[i]) * (xs[i + 1] - xs[i]) / (ys[i + 1] - ys[i]))
                inside = !inside;
        }
        return inside;
    };
}

// Words in the ink of the album, each line centred on its point, with a soft shadow.
void writeLines(Picture& picture, const std::vector<std::string>& lines, float cx, float firstY, float pitch,
                float cell)
{
    for (size_t i = 0; i < lines.size(); ++i)
        tools::writeHeadingAt(picture, lines[i], cx, firstY + static_cast<float>(i) * pitch, cell, kInk,
                              Rgba{215, 195, 205, 255});
}

// What each moment's photo is called, written under it (the first moment's comes with its photo).
const char* const kCaptions[19] = {"",          "",           "A SHY HELLO", "TEA FOR TWO", "RAINY DAY",
                                   "FIRST DANCE", "A LOST GLOVE", "STARRY NIGHT", "SHARED PIE", "A SECRET NOTE",
                                   "PICNIC",    "SUNSET VIEW", "BIRTHDAY",    "A LOVE SONG", "SNOW DAY",
                                   "CANDLELIGHT", "THE PROMISE", "THE RING",     "FOREVER"};

Picture cover()
{
    Picture picture(800, 1000);
    rect(picture, 0, 0, 800, 1000, 30, scaled(kLeather, 0.7f));
    rect(picture, 12, 12, 788, 988, 24, kLeather);
    rect(picture, 60, 60, 740, 940, 16, kGold);
    rect(picture, 72, 72, 728, 928, 12, kLeather);
    heartAt(picture, 400, 480, 150, kGold);
    heartAt(picture, 400, 476, 130, kPink);
    return picture;
}

// The cover lifting off the pages: open is how far it has turned, 0 to 1; width the frame's.
Picture turning(int width, float open)
{
    Picture picture(width, 500);
    const float w = static_cast<float>(width);
    const float spine = w * 0.5f - (1.0f - open) * w * 0.18f;
    // The right page block, then the left one as far as it shows.
    rect(picture, spine, 10, w - 4, 490, 8, scaled(kPaper, 0.92f));
    rect(picture, spine, 14, w - 10, 486, 6, kPaper);
    if (open > 0.5f)
        rect(picture, 4, 10, spine, 490, 8, kPaper);
    // The cover leaning over the spine, shortened by its turn.
    const float reach = (1.0f - 2.0f * std::fabs(open - 0.5f)) * w * 0.15f + 6.0f;
    const float tip = open < 0.5f ? spine + (0.5f - open) * 2.0f * (w - spine) : spine - (open - 0.5f) * 2.0f * spine;
    fill(picture, quad(spine, 6, tip, 6 + reach * 0.3f, tip, 494 - reach * 0.3f, spine, 494), kLeather);
    rect(picture, spine - 6, 0, spine + 6, 500, 4, scaled(kLeather, 0.6f));
    return picture;
}

Picture openBook()
{
    Picture picture(1600, 1000);
    rect(picture, 0, 0, 1600, 1000, 30, scaled(kLeather, 0.7f));
    rect(picture, 30, 24, 1570, 976, 16, kPaper);
    for (int i = 0; i < 24; ++i) {
        const float shade = 0.75f + 0.25f * static_cast<float>(i) / 24.0f;
        rect(picture, 800 - 24 + i, 24, 800 - 23 + i, 976, 0, scaled(kPaper, shade));
        rect(picture, 800 + 23 - i, 24, 800 + 24 - i, 976, 0, scaled(kPaper, shade));
    }
    return picture;
}

// The moment's scene: a sky and a table in colours of its own, a window and a heart.
Picture photo(int moment)
{
    Picture picture(520, 600);
    rect(picture, 0, 0, 520, 600, 6, Rgba{250, 248, 240, 255});
    const float hue = static_cast<float>(moment) / 18.0f;
    const Rgba sky{static_cast<uint8_t>(120 + 120 * hue), static_cast<uint8_t>(200 - 100 * hue),
                   static_cast<uint8_t>(230 - 80 * hue), 255};
    rect(picture, 30, 30, 490, 400, 2, sky);
    rect(picture, 30, 300, 490, 400, 2, scaled(sky, 0.55f));
    const float wx = 80.0f + static_cast<float>((moment * 37) % 200);
    rect(picture, wx, 70, wx + 160, 210, 8, Rgba{255, 235, 170, 255});
    heartAt(picture, 260 + static_cast<float>((moment * 53) % 120) - 60.0f, 250, 40, kPink);
    return picture;
}

Picture caption(int moment)
{
    Picture picture(420, 60);
    writeLines(picture, {kCaptions[moment]}, 210, 30, 0, 5);
    return picture;
}

Picture emptyFrame()
{
    Picture picture(520, 600);
    rect(picture, 0, 0, 520, 600, 10, Rgba{255, 255, 255, 110});
    for (int i = 0; i < 13; ++i) {
        const float t = static_cast<float>(i) * 40.0f;
        rect(picture, 20 + t, 12, 44 + t, 20, 3, kPink);
        rect(picture, 20 + t, 580, 44 + t, 588, 3, kPink);
    }
    for (int i = 0; i < 15; ++i) {
        const float t = static_cast<float>(i) * 40.0f;
        rect(picture, 12, 20 + t, 20, 44 + t, 3, kPink);
        rect(picture, 500, 20 + t, 508, 44 + t, 3, kPink);
    }
    heartAt(picture, 260, 280, 60, Rgba{240, 90, 140, 120});
    return picture;
}

Picture storyCard()
{
    Picture picture(360, 180);
    rect(picture, 0, 0, 360, 180, 12, Rgba{255, 250, 205, 255});
    writeLines(picture, {"HE SPILLED", "THE SOUP AND", "SHE LAUGHED"}, 180, 40, 50, 4.5f);
    return picture;
}

Picture sticker()
{
    Picture picture(160, 160);
    disc(picture, 80, 80, 76, kWhite);
    heartAt(picture, 80, 84, 52, kPink);
    return picture;
}

Picture introNote()
{
    Picture picture(700, 500);
    rect(picture, 0, 0, 700, 500, 20, Rgba{255, 240, 245, 255});
    heartAt(picture, 350, 120, 70, kPink);
    writeLines(picture, {"EVERY LOVE MOMENT", "YOU FIND IN THE", "DINER WAITS HERE"}, 350, 265, 75, 6);
    return picture;
}

// The episode's title: a gold plate with the episode's hearts over its name, "RESTAURANT" and its number.
Picture title(int episode)
{
    Picture picture(1100, 260);
    rect(picture, 0, 0, 1100, 260, 60, scaled(kGold, 0.75f));
    rect(picture, 10, 10, 1090, 250, 52, kGold);
    const float hearts = static_cast<float>(episode - 1) * 50.0f;
    for (int i = 0; i < episode; ++i)
        heartAt(picture, 550.0f - hearts * 0.5f + static_cast<float>(i) * 50.0f, 52, 16, kLeather);
    tools::writeHeadingAt(picture, "RESTAURANT " + std::to_string(episode), 550, 160, 13, kLeather,
                          scaled(kGold, 0.6f));
    return picture;
}

Picture ribbon()
{
    Picture picture(1400, 420);
    rect(picture, 0, 0, 1400, 420, 120, Rgba{60, 20, 50, 230});
    rect(picture, 24, 24, 1376, 396, 100, Rgba{90, 30, 70, 230});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<NamedPicture> pictures = {
        {"background_1", cover()},        {"background_2", turning(500, 0.2f)},
        {"background_3", turning(650, 0.5f)}, {"background_4", turning(780, 0.85f)},
        {"background_5", openBook()},     {"lovemoment_empty", emptyFrame()},
        {"lovemoment1_story", storyCard()}, {"lovemoment1_decal", sticker()},
        {"lovemoments_intro", introNote()}, {"episode_back", ribbon()},
    };
    // The names outlive the list that points at them.
    static std::vector<std::string> names;
    names.reserve(64);
    for (int moment = 2; moment <= 18; ++moment) {
        names.push_back("lovemoment" + std::to_string(moment));
        pictures.push_back({names.back().c_str(), photo(moment)});
        names.push_back("lovemoment" + std::to_string(moment) + "_text");
        pictures.push_back({names.back().c_str(), caption(moment)});
    }
    for (int episode = 1; episode <= 6; ++episode) {
        names.push_back("episode_title" + std::to_string(episode));
        pictures.push_back({names.back().c_str(), title(episode)});
    }
    return tools::writePictures(argc, argv, pictures);
}
