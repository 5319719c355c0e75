// Writes the splash and main-menu pictures: the publisher's picture (an emblem on a dark
// ground) as JPEG at 2048 x 1536 and at 1024 x 768, each with its companion line as PNG, and the
// menu's wallpaper, bar, buttons with four state frames side by side (normal, hovered, pressed,
// disabled), the three decorations and the title board as PNG. Everything is computed, nothing
// is read, so every build writes the same bytes.
#include "../common/Shapes.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using tools::channel;
using tools::circle;
using tools::ellipse;
using tools::paint;
using tools::roundedRect;
using tools::scaled;
using tools::Shape;
using tools::Picture;
using tools::Rgba;
using tools::writePng;

bool writeJpeg(const std::string& path, const Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(picture.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const Rgba* source = &picture.pixels[static_cast<size_t>(cinfo.next_scanline) * picture.width];
        for (int x = 0; x < picture.width; ++x) {
            row[static_cast<size_t>(x) * 3] = source[x].r;
            row[static_cast<size_t>(x) * 3 + 1] = source[x].g;
            row[static_cast<size_t>(x) * 3 + 2] = source[x].b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// ---- the publisher's picture -------------------------------------------------------------------

// The same design at any size: a cream plate in an orange ring on a dark blue ground, three
// steam curls above it.
Picture publisher(int width, int height)
{
    Picture picture(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (static_cast<float>(x) - w / 2) / w, dy = (static_cast<float>(y) - h / 2) / h;
            const float fade = std::min(1.0f, std::sqrt(dx * dx + dy * dy) * 1.6f);
            picture.at(x, y) = Rgba{channel(28 - 16 * fade), channel(40 - 22 * fade), channel(78 - 40 * fade), 255};
        }
    }
    const float cx = w / 2, cy = h * 0.55f, r = h * 0.24f;
    const int x0 = static_cast<int>(cx - r - 2), x1 = static_cast<int>(cx + r + 3);
    const int y0 = static_cast<int>(cy - r - 2), y1 = static_cast<int>(cy + r + 3);
    paint(picture, x0, y0, x1, y1, circle(cx, cy, r), Rgba{232, 122, 40, 255});
    paint(picture, x0, y0, x1, y1, circle(cx, cy, r * 0.8f), Rgba{246, 232, 204, 255});
    paint(picture, x0, y0, x1, y1, circle(cx, cy, r * 0.55f), Rgba{236, 218, 184, 255});
    for (int i = -1; i <= 1; ++i) {
        const float sx = cx + static_cast<float>(i) * r * 0.45f;
        const float top = cy - r * 1.75f, bottom = cy - r * 1.1f;
        const float amplitude = r * 0.08f, thickness = r * 0.045f;
        paint(picture, static_cast<int>(sx - amplitude * 2), static_cast<int>(top), static_cast<int>(sx + amplitude * 2 + 1),
              static_cast<int>(bottom + 1),
              [=](float x, float y) {
                  if (y < top || y > bottom)
                      return false;
                  const float centre = sx + amplitude * std::sin((y - top) / (bottom - top) * 6.2832f);
                  return std::fabs(x - centre) <= thickness;
              },
              Rgba{210, 220, 235, 200});
    }
    return picture;
}

// A light plate with three orange dots: the line the picture stands on, at `scale` times the
// full-size picture's 480 x 64 (the smaller picture's line is drawn twice its size, like it).
Picture publisherLine(float scale)
{
    const auto at = [scale](float v) { return v * scale; };
    const int w = static_cast<int>(at(480)), h = static_cast<int>(at(64));
    Picture picture(w, h);
    paint(picture, 0, 0, w, h, roundedRect(0, 0, at(480), at(64), at(20)), Rgba{236, 240, 248, 230});
    for (int i = 0; i < 3; ++i)
        paint(picture, 0, 0, w, h, circle(at(400.0f + static_cast<float>(i) * 24.0f), at(32), at(8)),
              Rgba{232, 122, 40, 255});
    paint(picture, 0, 0, w, h, roundedRect(at(28), at(26), at(340), at(38), at(6)), Rgba{120, 130, 150, 255});
    return picture;
}

// ---- the menu ----------------------------------------------------------------------------------

// Striped wallpaper over a panelled lower wall; the patterns repeat every 128 pixels across, so
// the picture joins itself seamlessly when tiled.
Picture wall()
{
    Picture picture(1024, 768);
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            Rgba c;
            if (y < 500)
                c = (x / 32) % 2 == 0 ? Rgba{236, 214, 176, 255} : Rgba{226, 198, 156, 255};
            else if (y < 512)
                c = Rgba{96, 60, 36, 255};
            else
                c = (x % 128 < 4 || y > 756) ? Rgba{104, 64, 40, 255} : Rgba{140, 90, 58, 255};
            picture.at(x, y) = c;
        }
    }
    return picture;
}

// A wooden bar across the screen, lighter at its top edge.
Picture guibar()
{
    Picture picture(2048, 200);
    for (int y = 0; y < 200; ++y) {
        const float t = static_cast<float>(y) / 199.0f;
        for (int x = 0; x < 2048; ++x) {
            const float grain = 0.06f * std::sin(static_cast<float>(x) * 0.05f + static_cast<float>(y) * 0.3f);
            const Rgba base = y < 6 ? Rgba{176, 120, 72, 255} : Rgba{118, 76, 44, 255};
            picture.at(x, y) = scaled(base, 1.0f - 0.35f * t + grain);
        }
    }
    return picture;
}

// Four frames of a rounded button: each state its own colour, a darker rim and a light top band.
Picture stateButton(int frameWidth, int frameHeight, const Rgba (&fills)[4])
{
    Picture picture(frameWidth * 4, frameHeight);
    const float w = static_cast<float>(frameWidth), h = static_cast<float>(frameHeight);
    const float radius = h * 0.3f;
    for (int frame = 0; frame < 4; ++frame) {
        const float left = static_cast<float>(frame * frameWidth);
        const int x0 = frame * frameWidth, x1 = x0 + frameWidth;
        paint(picture, x0, 0, x1, frameHeight, roundedRect(left, 0, left + w, h, radius), scaled(fills[frame], 0.55f));
        paint(picture, x0, 0, x1, frameHeight, roundedRect(left + 5, 5, left + w - 5, h - 5, radius - 5), fills[frame]);
        paint(picture, x0, 0, x1, frameHeight, roundedRect(left + 14, 10, left + w - 14, h * 0.3f, h * 0.08f),
              Rgba{255, 255, 255, 60});
    }
    return picture;
}

// A hanging lamp: its cord and a yellow shade with a glowing bulb.
Picture lamp()
{
    Picture picture(160, 240);
    paint(picture, 0, 0, 160, 240, roundedRect(77, 0, 83, 140, 2), Rgba{60, 44, 36, 255});
    paint(picture, 0, 0, 160, 240,
          [](float x, float y) {
              if (y < 130 || y > 200)
                  return false;
              const float half = 30.0f + (y - 130.0f) * 0.7f;
              return std::fabs(x - 80.0f) <= half;
          },
          Rgba{236, 188, 64, 255});
    paint(picture, 0, 0, 160, 240, ellipse(80, 206, 26, 20), Rgba{255, 246, 196, 255});
    return picture;
}

// A wall clock at ten past ten.
Picture wallClock()
{
    Picture picture(200, 200);
    paint(picture, 0, 0, 200, 200, circle(100, 100, 96), Rgba{70, 50, 40, 255});
    paint(picture, 0, 0, 200, 200, circle(100, 100, 84), Rgba{250, 248, 240, 255});
    auto hand = [](float angle, float length, float half) {
        const float ux = std::sin(angle), uy = -std::cos(angle);
        return [=](float x, float y) {
            const float px = x - 100.0f, py = y - 100.0f;
            const float along = px * ux + py * uy, across = std::fabs(px * uy - py * ux);
            return along >= -8.0f && along <= length && across <= half;
        };
    };
    paint(picture, 0, 0, 200, 200, hand(-1.05f, 48.0f, 5.0f), Rgba{40, 40, 48, 255});
    paint(picture, 0, 0, 200, 200, hand(1.05f, 70.0f, 3.5f), Rgba{40, 40, 48, 255});
    paint(picture, 0, 0, 200, 200, circle(100, 100, 7), Rgba{200, 60, 40, 255});
    return picture;
}

// A potted plant: leaves in greens over a clay pot.
Picture plant()
{
    Picture picture(180, 280);
    const float leaves[][4] = {{90, 90, 28, 70}, {55, 120, 22, 60}, {125, 120, 22, 60}, {70, 60, 18, 50}, {110, 60, 18, 50}};
    for (int i = 0; i < 5; ++i)
        paint(picture, 0, 0, 180, 280, ellipse(leaves[i][0], leaves[i][1], leaves[i][2], leaves[i][3]),
              i % 2 == 0 ? Rgba{60, 140, 70, 255} : Rgba{90, 170, 80, 255});
    paint(picture, 0, 0, 180, 280,
          [](float x, float y) {
              if (y < 180 || y > 280)
                  return false;
              const float half = 60.0f - (y - 180.0f) * 0.2f;
              return std::fabs(x - 90.0f) <= half;
          },
          Rgba{186, 96, 56, 255});
    paint(picture, 0, 0, 180, 280, roundedRect(24, 176, 156, 196, 6), Rgba{160, 80, 46, 255});
    return picture;
}

// The title board: dark green with a gold rim.
Picture sign()
{
    Picture picture(900, 260);
    paint(picture, 0, 0, 900, 260, roundedRect(0, 0, 900, 260, 40), Rgba{200, 160, 70, 255});
    paint(picture, 0, 0, 900, 260, roundedRect(12, 12, 888, 248, 30), Rgba{34, 78, 56, 255});
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: nx2_menuimages <branding folder> <menu folder>\n");
        return 2;
    }
    const std::string branding = argv[1], menu = argv[2];
    const Rgba play[4] = {{60, 170, 80, 255}, {240, 176, 40, 255}, {150, 30, 30, 255}, {128, 128, 128, 255}};
    const Rgba small[4] = {{60, 110, 190, 255}, {120, 176, 244, 255}, {30, 56, 120, 255}, {128, 128, 128, 255}};
    const Rgba exit[4] = {{190, 60, 50, 255}, {240, 120, 100, 255}, {110, 30, 24, 255}, {128, 128, 128, 255}};
    const Rgba extrava[4] = {{140, 70, 170, 255}, {190, 130, 220, 255}, {80, 36, 100, 255}, {128, 128, 128, 255}};
    const Rgba extras[4] = {{40, 150, 150, 255}, {100, 210, 210, 255}, {20, 84, 84, 255}, {128, 128, 128, 255}};
    const bool written = writeJpeg(branding + "/ios_publisher_qk.jpg", publisher(2048, 1536)) &&
                         writeJpeg(branding + "/ios_publisher_qk_1024.jpg", publisher(1024, 768)) &&
                         writePng(branding + "/ios_publisher_qk_sub.png", publisherLine(1.0f)) &&
                         writePng(branding + "/ios_publisher_qk_1024_sub.png", publisherLine(0.5f)) &&
                         writePng(menu + "/wall.png", wall()) && writePng(menu + "/guibar.png", guibar()) &&
                         writePng(menu + "/play_button.png", stateButton(480, 160, play)) &&
                         writePng(menu + "/small_button.png", stateButton(400, 110, small)) &&
                         writePng(menu + "/exit_button.png", stateButton(200, 110, exit)) &&
                         writePng(menu + "/extrava_button.png", stateButton(200, 110, extrava)) &&
                         writePng(menu + "/extras_button.png", stateButton(200, 110, extras)) &&
                         writePng(menu + "/lamp.png", lamp()) && writePng(menu + "/clock.png", wallClock()) &&
                         writePng(menu + "/plant.png", plant()) && writePng(menu + "/sign.png", sign());
    return written ? 0 : 1;
}
