#pragma once
// An RGBA picture in memory for the build-time generators, its PNG output and the soft edge of
// shapes drawn into it.
#include "PngFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Picture {
    int width;
    int height;
    std::vector<Rgba> pixels;

    Picture(int w, int h, Rgba fill = {0, 0, 0, 0}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline bool writePng(const std::string& path, const Picture& picture)
{
    return writeRgbaPng(path, picture.width, picture.height, [&](int y) {
        return reinterpret_cast<const png_byte*>(&picture.pixels[static_cast<size_t>(y) * picture.width]);
    });
}

struct NamedPicture {
    const char* name;
    Picture picture;
};

// A generator's whole run: each picture as <name>.png in the folder given as the only argument.
inline int writePictures(int argc, char** argv, const std::vector<NamedPicture>& pictures)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    for (const NamedPicture& entry : pictures) {
        if (!writePng(folder + "/" + entry.name + ".png", entry.picture))
            return 1;
    }
    return 0;
}

// Share of the pixel (x, y) that lies inside the shape, from 4 × 4 samples: the soft edge.
inline float coverage(int x, int y, const std::function<bool(float, float)>& inside)
{
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                           static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f)
                        ? 1
                        : 0;
    return static_cast<float>(hits) / 16.0f;
}

} // namespace tools
