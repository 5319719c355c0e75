// Writes the pictures of the time between shifts as flat colours with a darker rim, so that a test
// can tell each one by its colour in the frame: the customer forecast's box, the two customer types'
// faces and the circle that counts them, the three pieces of the forecast button, the room's bar
// under the choices and the shop, the shop's title, the play buttons of both layouts, the choices
// list with its boxes, the choice card with its options, the character introduction's card, the
// lock of a later choice, the child-mood frames, the customer types' portraits and the options'
// icons; and the shop's pictures: its title plate with the words on it, the ring that marks what is
// for sale and the price tag (affordable, then too dear). Everything is computed (the words from the
// font file given after the folder), so every build writes the same bytes.
#include "../common/Picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tools::NamedPicture;
using tools::Picture;
using tools::Rgba;

Rgba darker(Rgba fill)
{
    return {static_cast<uint8_t>(fill.r * 3 / 5), static_cast<uint8_t>(fill.g * 3 / 5),
            static_cast<uint8_t>(fill.b * 3 / 5), fill.a};
}

Picture solid(int w, int h, Rgba fill, int rim = 4)
{
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool onRim = x < rim || y < rim || x >= w - rim || y >= h - rim;
            picture.at(x, y) = onRim ? darker(fill) : fill;
        }
    return picture;
}

Picture disc(int size, Rgba fill, int rim)
{
    Picture picture(size, size);
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            if (d <= r)
                picture.at(x, y) = d > r - rim ? darker(fill) : fill;
        }
    return picture;
}

// A play button: a green body with a white arrow pointing right.
Picture playButton(int w, int h)
{
    Picture picture = solid(w, h, {60, 170, 80, 255}, 6);
    const int cx = w / 2, cy = h / 2, size = h / 3;
    for (int y = cy - size; y <= cy + size; ++y)
        for (int x = cx - size / 2; x <= cx - size / 2 + size - std::abs(y - cy); ++x)
            picture.at(x, y) = {255, 255, 255, 255};
    return picture;
}

// A strip of frames side by side, one colour a frame.
Picture frames(int w, int h, const std::vector<Rgba>& fills)
{
    Picture picture(w * static_cast<int>(fills.size()), h);
    for (size_t f = 0; f < fills.size(); ++f) {
        const Picture frame = solid(w, h, fills[f], 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.at(static_cast<int>(f) * w + x, y) = frame.pixels[static_cast<size_t>(y) * w + x];
    }
    return picture;
}

// A padlock: a dark body under an open arch.
Picture lock(int size)
{
    Picture picture(size, size);
    const Rgba metal{90, 90, 110, 255};
    const float cx = size * 0.5f, cy = size * 0.45f, r = size * 0.28f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            const bool arch = y < cy && d <= r && d >= r - size * 0.08f;
            const bool body = y >= cy && y < size * 0.9f && x >= size * 0.18f && x < size * 0.82f;
            if (arch || body)
                picture.at(x, y) = metal;
        }
    return picture;
}

// The words in the font at that pixel size, painted in the colour over the middle of the picture
// (ASCII only); false when the font cannot be read.
bool paintWords(Picture& picture, const char* fontFile, const std::string& words, int pixels, Rgba colour)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    if (FT_New_Face(library, fontFile, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    int width = 0;
    for (const char letter : words)
        if (FT_Load_Char(face, static_cast<unsigned char>(letter), FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    int penX = (picture.width - width) / 2;
    const int baseline = (picture.height + ascent - descent) / 2;
    for (const char letter : words) {
        if (FT_Load_Char(face, static_cast<unsigned char>(letter), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        for (int row = 0; row < static_cast<int>(glyph->bitmap.rows); ++row)
            for (int column = 0; column < static_cast<int>(glyph->bitmap.width); ++column) {
                const int x = penX + glyph->bitmap_left + column;
                const int y = baseline - glyph->bitmap_top + row;
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                    continue;
                const float share = glyph->bitmap.buffer[row * glyph->bitmap.pitch + column] / 255.0f;
                Rgba& d = picture.at(x, y);
                auto mix = [share](uint8_t under, uint8_t over) {
                    return static_cast<uint8_t>(std::lround(under + (over - under) * share));
                };
                d = {mix(d.r, colour.r), mix(d.g, colour.g), mix(d.b, colour.b), std::max(d.a, mix(d.a, 255))};
            }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// A plate with its words.
Picture plate(const char* fontFile, const std::string& words, int w, int h, Rgba fill, Rgba ink)
{
    Picture picture = solid(w, h, fill, 8);
    if (!paintWords(picture, fontFile, words, h / 2, ink))
        std::fprintf(stderr, "no words on the plate: the font %s cannot be read\n", fontFile);
    return picture;
}

// A glowing ring round a square object, clear inside: what the shop sells stands in it.
Picture focusRing(int size, int width)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            if (edge < width)
                picture.at(x, y) = {255, 215, 60, static_cast<uint8_t>(edge < width / 2 ? 150 : 230)};
        }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <font file>\n", argv[0]);
        return 1;
    }
    const char* fontFile = argv[2];
    const Rgba paper{245, 235, 210, 255};
    const Rgba plum{150, 70, 140, 255};
    const std::vector<NamedPicture> pictures = {
        {"forecast_box", solid(200, 230, paper, 6)},
        {"forecast_gardener", disc(120, {70, 160, 70, 255}, 6)},
        {"forecast_dancer", disc(120, {210, 90, 150, 255}, 6)},
        {"characters_circle", disc(56, {40, 40, 40, 255}, 4)},
        {"forecast_button_top", solid(120, 40, plum, 4)},
        {"forecast_button_middle", solid(120, 32, plum, 0)},
        {"forecast_button_bottom", solid(120, 40, plum, 4)},
        {"diner_bar", solid(2048, 160, {110, 60, 30, 255}, 6)},
        {"shoptitle_diner", plate(fontFile, "The Shop", 520, 120, {230, 180, 60, 255}, {80, 40, 20, 255})},
        // What the shop sells stands in the ring; its price tag is light while the money is enough.
        {"shop_focus", focusRing(160, 10)},
        {"price_tag", frames(104, 48, {{250, 235, 150, 255}, {160, 160, 160, 255}})},
        // The bars' way on: the level stands it 48 units above the visible bottom along the
        // bottom, 65 up the side, so each keeps within twice that height to show whole.
        {"button_play", playButton(180, 96)},
        {"button_playside", playButton(150, 130)},
        {"choices_card", solid(620, 420, paper, 10)},
        // The choices list, its boxes and the choice card's option backgrounds (plain, then chosen).
        {"choices_list", solid(1820, 800, paper, 10)},
        {"overview_box", solid(880, 290, {200, 160, 110, 255}, 8)},
        {"choice_option", frames(880, 620, {{250, 220, 170, 255}, {250, 200, 90, 255}})},
        {"choice_item_card", solid(1900, 860, paper, 12)},
        {"character_intro_card", solid(1100, 760, paper, 12)},
        {"present_big_lock", lock(200)},
        // How a customer type likes the heroine's child: fond, fine, cool.
        {"mirel", frames(90, 90, {{240, 120, 160, 255}, {240, 200, 90, 255}, {120, 140, 200, 255}})},
        {"babyaffect", frames(90, 90, {{250, 90, 120, 255}, {230, 210, 120, 255}, {140, 150, 170, 255}})},
        // The customer types' portraits.
        {"gardener", solid(200, 260, {70, 160, 70, 255}, 8)},
        {"dancer", solid(200, 260, {210, 90, 150, 255}, 8)},
        {"poet", solid(200, 260, {90, 110, 200, 255}, 8)},
        // The options' icons of the diner's choices.
        {"corner_a", disc(200, {80, 170, 90, 255}, 8)},
        {"corner_b", disc(200, {200, 80, 140, 255}, 8)},
        {"nook_a", disc(200, {200, 150, 60, 255}, 8)},
        {"nook_b", disc(200, {60, 150, 200, 255}, 8)},
        {"lamp_a", disc(200, {240, 220, 80, 255}, 8)},
        {"lamp_b", disc(200, {160, 90, 200, 255}, 8)},
    };
    return tools::writePictures(2, argv, pictures);
}
