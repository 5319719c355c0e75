// Decoded Y'CbCr pictures into 32-bit pixels: the fixed-point tables, single pixels, the three
// chroma layouts into a texture with padding, a picture offset that must not reach past the
// planes, and a real decode against a floating-point conversion written here.
#include "VideoFixture.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace NX2Test;
using NX2::TheoraData;

namespace {

constexpr uint32_t Untouched = 0xDEADBEEFu;

// Planes of a frame with every sample different, each in its own exactly sized allocation.
struct SyntheticPicture {
    SyntheticPicture(int width, int height, int chromaWidth, int chromaHeight)
    {
        const int widths[3] = {width, chromaWidth, chromaWidth};
        const int heights[3] = {height, chromaHeight, chromaHeight};
        for (int p = 0; p < 3; ++p) {
            samples[p].resize(static_cast<size_t>(widths[p]) * heights[p]);
            for (size_t i = 0; i < samples[p].size(); ++i)
                samples[p][i] = static_cast<uint8_t>(16 + (i * 37 + p * 71) % 224);
            planes[p] = {widths[p], heights[p], widths[p], samples[p].data()};
        }
    }
    uint8_t at(int p, int x, int y) const { return samples[p][static_cast<size_t>(y) * planes[p].stride + x]; }

    std::vector<uint8_t> samples[3];
    TheoraData::Plane planes[3];
};

// BT.601 studio range in floating point, rounded and clamped: the conversion's oracle.
uint32_t referencePixel(int y, int cb, int cr)
{
    const double l = 1.164 * (y - 16);
    const auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xFF000000u | channel(l + 1.596 * (cr - 128)) << 16 |
           channel(l - 0.813 * (cr - 128) - 0.391 * (cb - 128)) << 8 | channel(l + 2.018 * (cb - 128));
}

int channelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

} // namespace

TEST(ColourConversion, TablesHoldTheTruncatedFixedPointValues)
{
    const TheoraData::ColourTables& t = TheoraData::colourTables();
    EXPECT_EQ(t.luma[0], -1220542);
    EXPECT_EQ(t.luma[16], 0);
    EXPECT_EQ(t.luma[17], 76283);
    EXPECT_EQ(t.luma[235], 16706175);
    EXPECT_EQ(t.crToRed[240], 11714691);
    EXPECT_EQ(t.clampBlue[0], 0u);
    EXPECT_EQ(t.clampGreen[278 + 100], 100u << 8);
    EXPECT_EQ(t.clampRed[813], 0xFFFF0000u);

    struct Case {
        uint8_t y, cb, cr;
        uint32_t argb;
    };
    // White comes out as 254 a channel: the tables' constants round that way.
    for (const Case& c : {Case{16, 128, 128, 0xFF000000u}, Case{235, 128, 128, 0xFFFEFEFEu},
                          Case{81, 90, 240, 0xFFFE0000u}})
        EXPECT_EQ(TheoraData::convertPixel(c.y, c.cb, c.cr), c.argb) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
}

TEST(ColourConversion, EachChromaLayoutFillsTheFrameAndLeavesThePaddingAlone)
{
    struct Layout {
        int32_t format;
        int shiftX, shiftY;
    };
    constexpr int Width = 6, Height = 4, Pitch = 10 * 4, Rows = 6;
    for (const Layout& layout : {Layout{TheoraData::Format420, 1, 1}, Layout{TheoraData::Format422, 1, 0},
                                 Layout{TheoraData::Format444, 0, 0}}) {
        SCOPED_TRACE(layout.format);
        const SyntheticPicture picture(Width, Height, Width >> layout.shiftX, Height >> layout.shiftY);
        std::vector<uint32_t> texture(Pitch / 4 * Rows, Untouched);
        TheoraData::convertPlanes(picture.planes, layout.format, Width, Height, 0, 0,
                                  reinterpret_cast<uint8_t*>(texture.data()), Pitch, Width, Height);
        for (int y = 0; y < Rows; ++y)
            for (int x = 0; x < Pitch / 4; ++x) {
                const uint32_t got = texture[static_cast<size_t>(y) * (Pitch / 4) + x];
                if (x >= Width || y >= Height) {
                    EXPECT_EQ(got, Untouched) << x << ", " << y;
                    continue;
                }
                const int cx = x >> layout.shiftX, cy = y >> layout.shiftY;
                EXPECT_EQ(got, TheoraData::convertPixel(picture.at(0, x, y), picture.at(1, cx, cy), picture.at(2, cx, cy)))
                    << x << ", " << y;
            }
    }

    // Formats other than the three convert nothing.
    const SyntheticPicture picture(Width, Height, Width, Height);
    std::vector<uint32_t> texture(Pitch / 4 * Rows, Untouched);
    TheoraData::convertPlanes(picture.planes, 1, Width, Height, 0, 0, reinterpret_cast<uint8_t*>(texture.data()),
                              Pitch, Width, Height);
    EXPECT_EQ(std::count(texture.begin(), texture.end(), Untouched), static_cast<long>(texture.size()));
}

TEST(ColourConversion, APictureOffsetReadsNothingOutsideThePlanes)
{
    // A 16 x 8 frame whose picture starts at (3, 5): the region of the frame's size from there
    // would run past every plane (the sanitizer build reads the exact allocations).
    constexpr int Width = 16, Height = 8;
    const SyntheticPicture picture(Width, Height, Width / 2, Height / 2);
    std::vector<uint32_t> texture(Width * Height, Untouched);
    TheoraData::convertPlanes(picture.planes, TheoraData::Format420, Width, Height, 3, 5,
                              reinterpret_cast<uint8_t*>(texture.data()), Width * 4, Width, Height);
    // Luma from column 2 and row 4, chroma from column 1 and row 2: 14 x 4 pixels remain.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const uint32_t got = texture[static_cast<size_t>(y) * Width + x];
            if (x >= 14 || y >= 4)
                EXPECT_EQ(got, Untouched) << x << ", " << y;
            else
                EXPECT_EQ(got, TheoraData::convertPixel(picture.at(0, 2 + x, 4 + y), picture.at(1, 1 + x / 2, 2 + y / 2),
                                                        picture.at(2, 1 + x / 2, 2 + y / 2)))
                    << x << ", " << y;
        }

    // A destination smaller than the frame takes only what fits.
    std::vector<uint32_t> small(4 * 2 + 1, Untouched);
    TheoraData::convertPlanes(picture.planes, TheoraData::Format420, Width, Height, 0, 0,
                              reinterpret_cast<uint8_t*>(small.data()), 4 * 4, 4, 2);
    EXPECT_EQ(small.back(), Untouched);
    EXPECT_NE(small.front(), Untouched);
}

// The first picture of a clip of still colour blocks, converted by the playback into its picture
// image, against the decoder's own planes converted here in floating point.
class ColourAgainstDecoderTest : public VideoTest {};

TEST_F(ColourAgainstDecoderTest, FirstPictureMatchesAFloatingPointConversionInsideTheBlocks)
{
    static const fixtures::YCbCr Blocks[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {180, 100, 160}};
    fixtures::ClipOptions options;
    options.frames = 3;
    options.pixel = [](int, int x, int y) { return Blocks[(y / 32) * 2 + x / 32]; };
    const std::vector<uint8_t> bytes = fixtures::videoClip(options);
    writeBytes("blocks.ogv", bytes);

    auto data = open("blocks.ogv");
    data->decode();
    ASSERT_EQ(data->getConversions(), 1u);

    // An independent decode of the same bytes up to its first picture.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* area = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), area);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state stream;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    th_dec_ctx* decoder = nullptr;
    ogg_page page;
    bool started = false, pictured = false;
    th_ycbcr_buffer planes;
    while (!pictured && ogg_sync_pageout(&sync, &page) > 0) {
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (!pictured && ogg_stream_packetout(&stream, &packet) > 0) {
            if (!decoder) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    continue;
                decoder = th_decode_alloc(&info, setup);
                ASSERT_NE(decoder, nullptr);
            }
            if (th_decode_packetin(decoder, &packet, nullptr) == 0 && th_decode_ycbcr_out(decoder, planes) == 0)
                pictured = true;
        }
    }
    ASSERT_TRUE(pictured);
    int checked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (x % 32 < 4 || x % 32 >= 28 || y % 32 < 4 || y % 32 >= 28)
                continue;  // the codec blurs block edges; the conversion is judged inside them
            const uint32_t expected =
                referencePixel(planes[0].data[y * planes[0].stride + x], planes[1].data[(y / 2) * planes[1].stride + x / 2],
                               planes[2].data[(y / 2) * planes[2].stride + x / 2]);
            const uint32_t got = pixel(data->getPictureImage(), x, y);
            EXPECT_LE(channelDistance(got, expected), 2) << std::hex << got << " " << expected << " at " << std::dec << x
                                                         << ", " << y;
            ++checked;
        }
    EXPECT_EQ(checked, 4 * 24 * 24);
    th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
}
