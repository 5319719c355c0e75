// The demo's short video, written as Ogg Theora with Vorbis sound: 320 x 240 at 25 pictures a
// second for 3 s, colour blocks on 16-pixel boundaries over a strip where a white bar moves from
// left to right, and a 440 Hz tone on both channels. The same run gives the same bytes.
#include "../common/OggTheoraFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int Fps = 25;
constexpr int Frames = 3 * Fps;
constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;
// The blocks: four columns of 80 by two rows of 80, then the bar's strip below.
constexpr int BlockSize = 80;
constexpr int StripTop = 2 * BlockSize;
constexpr int BarWidth = 16;

struct YCbCr {
    unsigned char y, cb, cr;
};

// Red, green, blue, yellow; cyan, magenta, white, grey (studio range).
constexpr YCbCr Blocks[8] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146},
                             {170, 166, 16}, {106, 202, 222}, {235, 128, 128}, {126, 128, 128}};
constexpr YCbCr Strip{40, 128, 128};
constexpr YCbCr Bar{235, 128, 128};

void paint(int frame, th_ycbcr_buffer planes)
{
    const int barX = (Width - BarWidth) * frame / (Frames - 1);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            YCbCr colour = Strip;
            if (y < StripTop)
                colour = Blocks[(y / BlockSize) * 4 + x / BlockSize];
            else if (x >= barX && x < barX + BarWidth)
                colour = Bar;
            planes[0].data[y * planes[0].stride + x] = colour.y;
            if (x % 2 == 0 && y % 2 == 0) {
                planes[1].data[(y / 2) * planes[1].stride + x / 2] = colour.cb;
                planes[2].data[(y / 2) * planes[2].stride + x / 2] = colour.cr;
            }
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nx2_videogen <output.ogv>\n");
        return 2;
    }
    tools::OggVideoClip clip;
    clip.frameWidth = clip.pictureWidth = Width;
    clip.frameHeight = clip.pictureHeight = Height;
    clip.framesPerSecond = Fps;
    clip.frames = Frames;
    clip.paint = paint;
    clip.channels = 2;
    clip.rate = Rate;
    const int frames = Rate * Frames / Fps;
    clip.samples.resize(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double edge = std::min(1.0, std::min(i, frames - i) / (0.01 * Rate));
        const auto value = static_cast<int16_t>(std::lround(12000.0 * edge * std::sin(2 * Pi * 440.0 * i / Rate)));
        clip.samples[2 * static_cast<size_t>(i)] = clip.samples[2 * static_cast<size_t>(i) + 1] = value;
    }
    const std::vector<uint8_t> bytes = tools::encodeOggVideo(clip);
    if (bytes.empty()) {
        std::fprintf(stderr, "nx2_videogen: the encoders refused the clip\n");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::fprintf(stderr, "nx2_videogen: cannot write %s\n", argv[1]);
        if (out)
            std::fclose(out);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
