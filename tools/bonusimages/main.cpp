// Writes the pictures of the scrapbooks' more-games book, the family tree and the bonus menu as
// flat colours with a darker rim, so that a test can tell each one by its colour in the frame: the
// book's five looks from cover to open spread, the five games' pictures and logos, the family
// tree's album, page and medallion and the twelve people's portraits, the bonus menu's card, tabs,
// strip divider, concept backing and three concept pictures, the wallpapers' thumbnails, and the
// three wallpapers themselves as small 24-bit BMP files. Everything is computed, so every build
// writes the same bytes.
#include "../common/Picture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using tools::Picture;
using tools::Rgba;

Rgba darker(Rgba fill)
{
    return {static_cast<uint8_t>(fill.r * 3 / 5), static_cast<uint8_t>(fill.g * 3 / 5),
            static_cast<uint8_t>(fill.b * 3 / 5), fill.a};
}

void rect(Picture& picture, int x0, int y0, int x1, int y1, Rgba fill, int rim)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool onRim = x < x0 + rim || y < y0 + rim || x >= x1 - rim || y >= y1 - rim;
            picture.at(x, y) = onRim ? darker(fill) : fill;
        }
}

Picture solid(int w, int h, Rgba fill, int rim = 6)
{
    Picture picture(w, h);
    rect(picture, 0, 0, w, h, fill, rim);
    return picture;
}

// A button or switch strip: frames side by side, each a shade of the colour (normal, hovered,
// pressed, disabled; a switch repeats them brighter for its checked look).
Picture frames(int w, int h, Rgba fill, int count)
{
    Picture picture(w * count, h);
    for (int i = 0; i < count; ++i) {
        const bool checked = i >= 4;
        const int step = i % 4;
        const float shade = step == 1 ? 1.15f : step == 2 ? 0.8f : step == 3 ? 0.55f : 1.0f;
        auto mix = [&](uint8_t c) {
            const int lifted = checked ? c + (255 - c) / 3 : c;
            return static_cast<uint8_t>(std::min(255, static_cast<int>(lifted * shade)));
        };
        rect(picture, i * w, 0, (i + 1) * w, h, {mix(fill.r), mix(fill.g), mix(fill.b), 255}, 6);
    }
    return picture;
}

// The book: a closed cover, a spread opening in three steps, and the open spread. The steps between
// are drawn at twice their size, so they are made at half of it.
Picture book(int step)
{
    const bool between = step > 0 && step < 4;
    const int scale = between ? 2 : 1;
    const int width = (950 + step * 237) / scale;
    const int height = 1250 / scale;
    const int inset = 30 / scale;
    Picture picture = solid(width, height, {120, 60, 40, 255}, 12 / scale);
    if (step > 0) {
        // The pages, cream, inside the covers.
        rect(picture, inset, inset, width - inset, height - inset, {245, 235, 210, 255}, 4 / scale);
        if (step == 4)
            rect(picture, width / 2 - 4, inset, width / 2 + 4, height - inset, {200, 185, 160, 255}, 0);
    }
    return picture;
}

bool writeBmp(const std::string& path, int w, int h, Rgba fill)
{
    const int rowBytes = (w * 3 + 3) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * h);
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool band = (x / 8 + y / 8) % 2 == 0;
            const Rgba c = band ? fill : darker(fill);
            bytes.push_back(c.b);
            bytes.push_back(c.g);
            bytes.push_back(c.r);
        }
        for (int pad = w * 3; pad < rowBytes; ++pad)
            bytes.push_back(0);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture folder> <wallpaper folder>\n", argv[0]);
        return 1;
    }
    std::vector<std::pair<std::string, Picture>> pictures;
    auto add = [&pictures](std::string name, Picture picture) { pictures.emplace_back(std::move(name), std::move(picture)); };

    // The more-games book and its five games.
    for (int step = 0; step < 5; ++step)
        add("background_" + std::to_string(step + 1), book(step));
    const Rgba games[5] = {{220, 90, 60, 255}, {70, 150, 220, 255}, {90, 190, 90, 255}, {230, 190, 50, 255},
                           {170, 90, 200, 255}};
    for (int id = 6; id <= 10; ++id) {
        add("c" + std::to_string(id), solid(900, 560, games[id - 6], 10));
        add("c" + std::to_string(id) + "_logo", solid(300, 150, darker(games[id - 6]), 8));
    }

    // The family tree: the album, a person's page and the medallion buttons; twelve portraits.
    add("stamboom_card", solid(1700, 1150, {200, 170, 120, 255}, 14));
    add("stamboom_page", solid(1300, 1000, {235, 220, 190, 255}, 12));
    add("stamboom_person", frames(200, 200, {150, 110, 70, 255}, 4));
    for (int n = 0; n <= 11; ++n) {
        const Rgba face{static_cast<uint8_t>(60 + n * 15), static_cast<uint8_t>(200 - n * 10),
                        static_cast<uint8_t>(120 + (n % 3) * 40), 255};
        add("person" + std::to_string(n), solid(420, 520, face, 10));
    }

    // The bonus menu.
    add("extrava_card", solid(1800, 1250, {60, 50, 90, 255}, 14));
    add("extrava_tab", frames(420, 110, {140, 70, 170, 255}, 8));
    add("concept_divider", solid(8, 520, {230, 220, 250, 255}, 0));
    add("concept_back", solid(1000, 640, {30, 30, 40, 255}, 10));
    const Rgba concepts[3] = {{210, 120, 60, 255}, {60, 170, 170, 255}, {200, 200, 80, 255}};
    for (int i = 0; i < 3; ++i)
        add("concept_" + std::to_string(i + 1), solid(980, 620, concepts[i], 8));
    const Rgba walls[3] = {{40, 110, 200, 255}, {200, 60, 110, 255}, {60, 160, 80, 255}};
    for (int i = 0; i < 3; ++i)
        add("wallpaper_" + std::to_string(i + 1), solid(400, 300, walls[i], 8));

    const std::string folder = argv[1];
    for (const auto& [name, picture] : pictures)
        if (!tools::writePng(folder + "/" + name + ".png", picture))
            return 1;
    const std::string wallpapers = argv[2];
    for (int i = 0; i < 3; ++i)
        if (!writeBmp(wallpapers + "/extrava" + std::to_string(i + 1) + ".bmp", 64, 48, walls[i]))
            return 1;
    return 0;
}
