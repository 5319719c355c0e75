// Writes the pictures of the scrapbooks' more-games book, the family tree and the bonus menu as
// flat colours with a darker rim, so that a test can tell each one by its colour in the frame: the
// book's five looks from cover to open spread, the five games' pictures and logos, the family
// tree's album, page and medallion and the twelve people's portraits (each a face on a backdrop of
// its own colour), the bonus menu's card, tabs, strip divider, concept backing and three concept
// pictures, the wallpapers' thumbnails, and the three wallpapers themselves as small 24-bit BMP
// files. Everything is computed, so every build writes the same bytes.
#include "../common/Shapes.h"

#include <algorithm>
#include <cmath>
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

// How one of the family looks in the portrait.
enum class Hair { Short, Long, Bun, Fringe };
struct Person {
    Rgba skin;
    Rgba hair;
    Hair style;
    bool beard;
    Rgba clothes;
    float size; // 1 for a grown-up; the child's head and shoulders are smaller
};

// Head and shoulders over the backdrop colour, 420 x 520: hair behind and over the head, two eyes
// and a smile.
Picture portrait(Rgba backdrop, const Person& p)
{
    using tools::circle;
    using tools::ellipse;
    using tools::fill;
    using tools::roundedRect;
    Picture picture = solid(420, 520, backdrop, 10);
    const float s = p.size;
    const float cx = 210.0f, headY = 520.0f - 290.0f * s, rx = 95.0f * s, ry = 115.0f * s;
    fill(picture, ellipse(cx, 520.0f, 175.0f * s, 150.0f * s), p.clothes);
    if (p.style == Hair::Long)
        fill(picture, ellipse(cx, headY + 40.0f * s, rx + 24.0f * s, ry + 40.0f * s), p.hair);
    fill(picture, roundedRect(cx - 32.0f * s, headY + 80.0f * s, cx + 32.0f * s, headY + 170.0f * s, 10.0f * s),
         p.skin);
    fill(picture, ellipse(cx, headY, rx, ry), p.skin);
    const float capTop = headY - ry;
    auto cap = [=](float x, float y) {
        const float dx = (x - cx) / (rx + 6.0f * s), dy = (y - (headY - 20.0f * s)) / (ry - 10.0f * s);
        return dx * dx + dy * dy <= 1.0f && y < headY - 45.0f * s;
    };
    switch (p.style) {
    case Hair::Short:
    case Hair::Long:
        fill(picture, cap, p.hair);
        break;
    case Hair::Bun:
        fill(picture, cap, p.hair);
        fill(picture, circle(cx, capTop - 10.0f * s, 42.0f * s), p.hair);
        break;
    case Hair::Fringe:
        fill(picture, ellipse(cx - rx + 8.0f * s, headY - 10.0f * s, 22.0f * s, 45.0f * s), p.hair);
        fill(picture, ellipse(cx + rx - 8.0f * s, headY - 10.0f * s, 22.0f * s, 45.0f * s), p.hair);
        break;
    }
    if (p.beard)
        fill(picture, [=](float x, float y) {
            const float dx = (x - cx) / (rx - 5.0f * s), dy = (y - (headY + 40.0f * s)) / (ry - 35.0f * s);
            return dx * dx + dy * dy <= 1.0f && y > headY + 45.0f * s;
        }, p.hair);
    const Rgba eye{50, 35, 30, 255};
    fill(picture, circle(cx - 36.0f * s, headY - 5.0f * s, 10.0f * s), eye);
    fill(picture, circle(cx + 36.0f * s, headY - 5.0f * s, 10.0f * s), eye);
    fill(picture, [=](float x, float y) {
        const float dx = x - cx, dy = y - (headY + 20.0f * s);
        const float r = std::sqrt(dx * dx + dy * dy);
        return r >= 34.0f * s && r <= 42.0f * s && dy > 18.0f * s;
    }, Rgba{170, 60, 60, 255});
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
        // The picture keeps to the open book's left page: the book's fold lies 830 units in from its left.
        add("c" + std::to_string(id), solid(760, 560, games[id - 6], 10));
        add("c" + std::to_string(id) + "_logo", solid(300, 150, darker(games[id - 6]), 8));
    }

    // The family tree: the album, a person's page and the medallion buttons; twelve portraits.
    add("stamboom_card", solid(1700, 1150, {200, 170, 120, 255}, 14));
    add("stamboom_page", solid(1300, 1000, {235, 220, 190, 255}, 12));
    add("stamboom_person", frames(200, 200, {150, 110, 70, 255}, 4));
    const Rgba light{245, 205, 175, 255}, warm{220, 170, 130, 255}, deep{150, 100, 70, 255};
    const Rgba grey{205, 205, 210, 255}, dark{60, 40, 30, 255}, brown{120, 70, 40, 255};
    const Rgba blond{230, 190, 90, 255}, red{190, 80, 40, 255}, black{35, 30, 35, 255};
    const Person people[12] = {
        {light, grey, Hair::Bun, false, {120, 60, 120, 255}, 1.0f},     // Grandma Rosa
        {light, grey, Hair::Fringe, true, {90, 90, 130, 255}, 1.0f},    // Grandpa Theo
        {warm, red, Hair::Long, false, {200, 120, 60, 255}, 1.0f},      // Aunt Lena
        {deep, black, Hair::Short, true, {60, 110, 70, 255}, 1.0f},     // Uncle Bram
        {warm, brown, Hair::Long, false, {70, 120, 180, 255}, 1.0f},    // Mother Iris
        {light, dark, Hair::Short, false, {140, 100, 70, 255}, 1.0f},   // Father Jules
        {light, brown, Hair::Bun, false, {235, 130, 170, 255}, 1.0f},   // the heroine, in pink
        {warm, blond, Hair::Short, false, {240, 200, 60, 255}, 0.75f},  // Little Mo
        {deep, black, Hair::Long, false, {90, 170, 160, 255}, 1.0f},    // Cousin Pia
        {light, blond, Hair::Short, true, {150, 130, 80, 255}, 1.0f},   // Cousin Nils
        {warm, dark, Hair::Bun, false, {60, 80, 150, 255}, 1.0f},       // Aunt Vera
        {deep, grey, Hair::Fringe, false, {110, 60, 50, 255}, 1.0f},    // Uncle Otto
    };
    for (int n = 0; n <= 11; ++n) {
        const Rgba backdrop{static_cast<uint8_t>(60 + n * 15), static_cast<uint8_t>(200 - n * 10),
                            static_cast<uint8_t>(120 + (n % 3) * 40), 255};
        add("person" + std::to_string(n), portrait(backdrop, people[n]));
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
