// Writes the balloon frame's pieces and tips, the cake's product picture, the kitchen pass, the
// ingredient buttons (the soup pot, the bread, the cheese, the kettle and the cake, each on its
// stand: three looks each), the bread and cheese icons, the sandwich they make and the plus sign of the compound balloon; the blue frame that fills an order balloon
// while its quick-service bonus lasts, and that bonus's coin. The
// frame is a cream body with a dark outline and rounded corners, cut into nine pieces that tile:
// 16-pixel corners, edges 16 pixels thick and 8 long, an 8 x 8 middle. A tip is drawn over the
// bottom row of the frame, so its top rows repeat the bottom edge and its point hangs below; the
// bubble tip trails two small circles instead. Everything is computed, so every build writes the
// same bytes.
#include "../common/Picture.h"
#include "../common/Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using tools::Picture;
using tools::Rgba;

constexpr Rgba kBody{250, 246, 232, 255};
constexpr Rgba kLine{60, 50, 40, 255};
constexpr Rgba kClear{0, 0, 0, 0};
// The frame that fills a balloon while its quick-service bonus lasts.
constexpr Rgba kBlueBody{170, 214, 250, 255};
constexpr Rgba kBlueLine{40, 90, 170, 255};
constexpr int kCorner = 16;
constexpr int kTile = 8;
constexpr int kLineWidth = 3;

// The whole frame of 2 corners and one tile each way, from which the pieces are cut: a rounded
// rectangle whose outline runs kLineWidth pixels inside its edge.
Rgba framePixel(int x, int y, int size, Rgba body = kBody, Rgba line = kLine)
{
    const float px = x + 0.5f;
    const float py = y + 0.5f;
    const float r = static_cast<float>(kCorner);
    const float far = static_cast<float>(size) - r;
    if ((px < r || px > far) && (py < r || py > far)) {
        // The rounded corner: distance from its circle's centre.
        const float d = std::hypot(px - (px < r ? r : far), py - (py < r ? r : far));
        if (d > r)
            return kClear;
        return d > r - kLineWidth ? line : body;
    }
    const bool nearEdge = px < kLineWidth || py < kLineWidth || px > size - kLineWidth || py > size - kLineWidth;
    return nearEdge ? line : body;
}

Picture piece(int column, int row, Rgba body = kBody, Rgba line = kLine)
{
    const int size = 2 * kCorner + kTile;
    const int x0 = column == 0 ? 0 : column == 1 ? kCorner : kCorner + kTile;
    const int y0 = row == 0 ? 0 : row == 1 ? kCorner : kCorner + kTile;
    const int w = column == 1 ? kTile : kCorner;
    const int h = row == 1 ? kTile : kCorner;
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.at(x, y) = framePixel(x0 + x, y0 + y, size, body, line);
    return picture;
}

// A point of the given length below the bottom edge: the edge's rows, opened where the point
// leaves the body, then a triangle to its tip.
Picture pointer(int width, int length, Rgba body = kBody, Rgba line = kLine)
{
    const int height = kCorner + length;
    Picture picture(width, height);
    const float middle = width / 2.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // Half the point's width at this height: the full width at the body's edge, 0 at the tip.
            const float top = static_cast<float>(kCorner - kLineWidth);
            const float half = py < top ? middle : middle * (height - py) / (height - top);
            const float off = std::abs(px - middle);
            Rgba colour = y < kCorner - kLineWidth ? body : kClear;
            if (off <= half)
                colour = off > half - kLineWidth * 1.2f ? line : body;
            else if (y >= kCorner - kLineWidth && y < kCorner)
                colour = line;
            picture.at(x, y) = colour;
        }
    return picture;
}

// The thought bubble: the bottom edge's rows, then two shrinking circles.
Picture bubble()
{
    const int width = 24;
    const int height = kCorner + 24;
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba colour = y < kCorner - kLineWidth ? kBody : y < kCorner ? kLine : kClear;
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float d1 = std::hypot(px - 12.0f, py - (kCorner + 6.0f));
            const float d2 = std::hypot(px - 8.0f, py - (kCorner + 18.0f));
            if (d1 <= 6.0f)
                colour = d1 > 6.0f - kLineWidth ? kLine : kBody;
            else if (d2 <= 4.0f)
                colour = d2 > 4.0f - 2.0f ? kLine : kBody;
            picture.at(x, y) = colour;
        }
    return picture;
}

Picture solid(int w, int h, Rgba fill)
{
    Picture picture(w, h, fill);
    const Rgba edge{static_cast<uint8_t>(fill.r * 3 / 5), static_cast<uint8_t>(fill.g * 3 / 5),
                    static_cast<uint8_t>(fill.b * 3 / 5), fill.a};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4)
                picture.at(x, y) = edge;
        }
    return picture;
}

// The plus sign between the two parts of a compound under construction.
Picture plus()
{
    Picture picture(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool bar = (x >= 15 && x < 25 && y >= 4 && y < 36) || (y >= 15 && y < 25 && x >= 4 && x < 36);
            if (bar)
                picture.at(x, y) = {60, 160, 70, 255};
        }
    return picture;
}

// What an ingredient button gives, standing on its wooden stand of 96 x 96.
enum class Stock { Pot, Bread, Cheese, Kettle, Cake };

Picture station(Stock stock)
{
    using tools::circle;
    using tools::ellipse;
    using tools::roundedRect;
    Picture picture(96, 96);
    const auto put = [&picture](const tools::Shape& shape, Rgba colour) { tools::fill(picture, shape, colour); };
    put(roundedRect(4, 56, 92, 94, 6), {150, 100, 60, 255});
    put(roundedRect(4, 56, 92, 64, 3), {190, 140, 90, 255});
    switch (stock) {
    case Stock::Pot:
        put(roundedRect(16, 22, 80, 60, 8), {120, 120, 140, 255});
        put(ellipse(48, 24, 32, 8), {230, 170, 40, 255});
        put(roundedRect(6, 28, 18, 34, 3), {80, 80, 95, 255});
        put(roundedRect(78, 28, 90, 34, 3), {80, 80, 95, 255});
        break;
    case Stock::Bread:
        put(ellipse(48, 42, 38, 18), {180, 120, 60, 255});
        put(ellipse(48, 38, 34, 13), {210, 160, 90, 255});
        for (int cut = 0; cut < 3; ++cut)
            put(roundedRect(28.0f + cut * 16, 30, 32.0f + cut * 16, 44, 2), {160, 100, 50, 255});
        break;
    case Stock::Cheese:
        put([](float x, float y) { return y >= 26 && y < 58 && x >= 14 && x < 82 && (y - 26) * 68 >= (82 - x) * 16; },
            {230, 190, 40, 255});
        put(circle(40, 46, 4), {200, 160, 30, 255});
        put(circle(62, 50, 3), {200, 160, 30, 255});
        break;
    case Stock::Kettle:
        put(ellipse(46, 40, 28, 20), {60, 160, 170, 255});
        put(roundedRect(70, 30, 88, 36, 3), {60, 160, 170, 255});
        put(roundedRect(36, 14, 56, 22, 4), {40, 110, 120, 255});
        break;
    case Stock::Cake:
        put(ellipse(48, 50, 34, 8), {250, 250, 245, 255});
        put(roundedRect(20, 22, 76, 50, 6), {240, 130, 180, 255});
        put(roundedRect(20, 22, 76, 30, 4), {250, 240, 245, 255});
        put(circle(48, 16, 5), {220, 40, 60, 255});
        break;
    }
    return picture;
}

// An ingredient button's three looks side by side: as it stands, highlighted (lighter) and pressed
// (darker).
Picture buttonStrip(const Picture& body)
{
    const int size = body.width;
    Picture strip(size * 3, size);
    for (int look = 0; look < 3; ++look)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                Rgba colour = body.pixels[static_cast<size_t>(y) * size + x];
                const auto tint = [look](uint8_t c) {
                    return static_cast<uint8_t>(look == 1 ? std::min(255, c + 40) : look == 2 ? c * 3 / 4 : c);
                };
                colour = {tint(colour.r), tint(colour.g), tint(colour.b), colour.a};
                strip.at(look * size + x, y) = colour;
            }
    return strip;
}

// Bread with a band of cheese across its middle: the sandwich the two make.
Picture sandwich()
{
    Picture picture = solid(64, 64, {200, 150, 90, 255});
    for (int y = 26; y < 38; ++y)
        for (int x = 4; x < 60; ++x)
            picture.at(x, y) = {250, 210, 60, 255};
    return picture;
}

// The quick-service bonus's gold coin: a rim, a face and a bright notch.
Picture coin()
{
    Picture picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
            Rgba colour = kClear;
            if (d <= 15.0f)
                colour = d > 12.0f ? Rgba{170, 120, 20, 255} : Rgba{250, 200, 50, 255};
            if (d <= 12.0f && std::fabs(x + 0.5f - 16.0f) < 2.0f && std::fabs(y + 0.5f - 16.0f) < 7.0f)
                colour = Rgba{255, 240, 160, 255};
            picture.at(x, y) = colour;
        }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::writePictures(argc, argv,
                                {
                                    {"balloon_topleft", piece(0, 0)},
                                    {"balloon_top", piece(1, 0)},
                                    {"balloon_topright", piece(2, 0)},
                                    {"balloon_left", piece(0, 1)},
                                    {"balloon_middle", piece(1, 1)},
                                    {"balloon_right", piece(2, 1)},
                                    {"balloon_bottomleft", piece(0, 2)},
                                    {"balloon_bottom", piece(1, 2)},
                                    {"balloon_bottomright", piece(2, 2)},
                                    {"balloon_pointer1", pointer(24, 12)},
                                    {"balloon_pointer2", pointer(24, 20)},
                                    {"balloon_pointer3", pointer(24, 28)},
                                    {"balloon_bubble", bubble()},
                                    {"balloon_topleft_blue", piece(0, 0, kBlueBody, kBlueLine)},
                                    {"balloon_top_blue", piece(1, 0, kBlueBody, kBlueLine)},
                                    {"balloon_topright_blue", piece(2, 0, kBlueBody, kBlueLine)},
                                    {"balloon_left_blue", piece(0, 1, kBlueBody, kBlueLine)},
                                    {"balloon_middle_blue", piece(1, 1, kBlueBody, kBlueLine)},
                                    {"balloon_right_blue", piece(2, 1, kBlueBody, kBlueLine)},
                                    {"balloon_bottomleft_blue", piece(0, 2, kBlueBody, kBlueLine)},
                                    {"balloon_bottom_blue", piece(1, 2, kBlueBody, kBlueLine)},
                                    {"balloon_bottomright_blue", piece(2, 2, kBlueBody, kBlueLine)},
                                    {"balloon_pointer1_blue", pointer(24, 12, kBlueBody, kBlueLine)},
                                    {"product_coin", coin()},
                                    {"cake", solid(64, 64, {240, 130, 180, 255})},
                                    {"pass", solid(256, 96, {170, 150, 120, 255})},
                                    {"icon_bread", solid(48, 48, {200, 150, 90, 255})},
                                    {"icon_cheese", solid(48, 48, {250, 210, 60, 255})},
                                    {"bread_cheese", sandwich()},
                                    {"compound_merge_plus", plus()},
                                    {"pot_button", buttonStrip(station(Stock::Pot))},
                                    {"bread_button", buttonStrip(station(Stock::Bread))},
                                    {"cheese_button", buttonStrip(station(Stock::Cheese))},
                                    {"kettle_button", buttonStrip(station(Stock::Kettle))},
                                    {"cake_button", buttonStrip(station(Stock::Cake))},
                                });
}
