/*
 * Checks ImageLoader against PNG and JPEG files built in memory and written to a temporary folder.
 * It covers detection of the format by content, the decoded-copy path (getSize, prepare,
 * writePixels) and the straight path (canDecodeStraight, decodeStraight) into pitched memory,
 * first-channel decodes for masks, alpha companions named with a trailing underscore, PKM headers,
 * and failing and logging on damaged or oversized files. Two helpers turn pictures into 0xAARRGGBB
 * words, one through the loader and one through libjpeg itself as the reference. After a straight
 * decode the loader is no longer prepared and reads its file again for the next decode.
 */
#include "engine/app/Log.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/Mask.h"

#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

using NX2::ImageLoader;
using NX2Test::PngSpec;

namespace {

// Decodes a whole picture into 0xAARRGGBB words (read back from little-endian memory).
std::vector<uint32_t> decode(ImageLoader& loader, int pitchPixels = 0)
{
    int32_t w = 0, h = 0;
    // getSize comes first, and prepare is not reached when it fails; any failure gives an empty
    // vector.
    if (!loader.getSize(w, h) || !loader.prepare())
        return {};
    // A pitchPixels of 0 means rows packed tight at the picture's width.
    const int pitch = (pitchPixels ? pitchPixels : w) * 4;
    // The 0xEE fill shows any byte the loader leaves unwritten.
    std::vector<uint8_t> bytes(size_t(pitch) * size_t(h), 0xEE);
    if (!loader.writePixels(bytes.data(), pitch, w, h))
        return {};
    std::vector<uint32_t> words;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = bytes.data() + y * pitch + x * 4;
            // Bytes in memory run blue, green, red, alpha, so the first byte is the word's lowest.
            words.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
    return words;
}

// libjpeg's own RGB decode of a file as 0xFFRRGGBB words; a file cut short ends as libjpeg's memory
// source ends one, with an end-of-image marker.
std::vector<uint32_t> referenceJpeg(const std::string& bytes)
{
    struct Error {
        // pub comes first, so the error manager pointer that libjpeg hands back can be cast to the
        // whole Error.
        jpeg_error_mgr pub;
        jmp_buf jump;
    } error;
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&error.pub);
    // On a fatal error libjpeg jumps back to the setjmp below instead of calling its default exit.
    error.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Error*>(c->err)->jump, 1); };
    // Messages and warnings are silenced.
    error.pub.output_message = [](j_common_ptr) {};
    std::vector<uint32_t> words;
    // setjmp returns nonzero only when error_exit jumps back; the decoder is then destroyed and
    // the result left empty.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // RGB output is forced, so a grey file comes out with three equal channels.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(size_t(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&cinfo, &pointer, 1);
        for (size_t x = 0; x < cinfo.output_width; ++x)
            words.push_back(0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2]);
    }
    // Abort rather than finish, so nothing past the last scanline is read.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return words;
}

// Compares the four bytes separately within tolerance; for example 0xFFC96330 is near 0xFFC86432,
// its bytes differing by 1, 1 and 2.
bool near(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

class ImageLoaderTest : public ::testing::Test {
protected:
    // Returns the full path of the written file.
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    NX2Test::TempFolder dir;
};

} // namespace

TEST_F(ImageLoaderTest, PngPixelLayouts)
{
    // Colour type 6 is RGBA, 2 RGB, 0 grey, 3 palette and 4 grey with alpha; the fourth field is
    // the bit depth.
    PngSpec rgba{2, 1, 6, 8, {10, 20, 30, 128, 255, 0, 0, 255}, {}};
    PngSpec rgb{1, 1, 2, 8, {10, 20, 30}, {}};
    PngSpec grey{2, 1, 0, 8, {0, 200}, {}};
    PngSpec grey2{4, 1, 0, 2, {0, 1, 2, 3}, {}};
    PngSpec palette{2, 1, 3, 4, {1, 0}, {9, 8, 7, 100, 150, 200}};
    PngSpec greyAlpha{1, 1, 4, 8, {77, 66}, {}};
    PngSpec deep{1, 1, 6, 16, {0x0A00, 0x1400, 0x1E00, 0x8000}, {}};
    const struct {
        const char* name;
        PngSpec spec;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"rgba", rgba, {0x800A141E, 0xFFFF0000}},
        {"rgb", rgb, {0xFF0A141E}},
        {"grey", grey, {0xFF000000, 0xFFC8C8C8}},
        {"grey2", grey2, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"palette", palette, {0xFF6496C8, 0xFF090807}},
        {"greyAlpha", greyAlpha, {0x424D4D4D}},
        {"deep", deep, {0x800A141E}},
    };
    for (const auto& c : cases) {
        ImageLoader loader(write(std::string(c.name) + ".png", NX2Test::makePng(c.spec)));
        EXPECT_EQ(loader.detectFormat(), ImageLoader::FormatPng) << c.name;
        EXPECT_EQ(decode(loader), c.expected) << c.name;
    }
}

// Straight into texture memory, the picture comes out as through the decoded copy, padding past each
// row and past the last row untouched; interlaced files too. Palette and grey-with-alpha pictures keep
// the decoded copy.
TEST_F(ImageLoaderTest, StraightDecodesGiveThePixelsOfTheDecodedCopy)
{
    std::vector<uint16_t> noise;
    for (int i = 0; i < 9 * 7 * 4; ++i)
        noise.push_back(uint16_t(i * 2654435761u >> 11) & 0xFF);
    PngSpec rgba{2, 1, 6, 8, {10, 20, 30, 128, 255, 0, 0, 255}, {}};
    PngSpec rgb{1, 1, 2, 8, {10, 20, 30}, {}};
    PngSpec grey{2, 1, 0, 8, {0, 200}, {}};
    PngSpec grey2{4, 1, 0, 2, {0, 1, 2, 3}, {}};
    PngSpec deep{1, 1, 6, 16, {0x0A00, 0x1400, 0x1E00, 0x8000}, {}};
    // The last field marks the file as interlaced.
    PngSpec interlaced{9, 7, 6, 8, noise, {}, true};
    PngSpec palette{2, 1, 3, 4, {1, 0}, {9, 8, 7, 100, 150, 200}};
    PngSpec greyAlpha{1, 1, 4, 8, {77, 66}, {}};
    const struct {
        const char* name;
        PngSpec spec;
        bool straight;
    } cases[] = {
        {"rgba", rgba, true}, {"rgb", rgb, true}, {"grey", grey, true}, {"grey2", grey2, true},
        {"deep", deep, true}, {"interlaced", interlaced, true}, {"palette", palette, false},
        {"greyAlpha", greyAlpha, false},
    };
    for (const auto& c : cases) {
        const std::string file = write(std::string(c.name) + ".png", NX2Test::makePng(c.spec));
        ImageLoader copy(file);
        // The expected pixels come from the decoded-copy path of a separate loader.
        const std::vector<uint32_t> expected = decode(copy);
        ASSERT_FALSE(expected.empty()) << c.name;
        ImageLoader loader(file);
        EXPECT_EQ(loader.canDecodeStraight(), c.straight) << c.name;
        if (!c.straight)
            continue;
        // The pitch is three pixels wider than the picture, and one extra row lies beyond the
        // last.
        const int w = c.spec.width, h = c.spec.height, pitch = (w + 3) * 4;
        std::vector<uint8_t> bytes(size_t(pitch) * size_t(h + 1), 0xEE);
        ASSERT_TRUE(loader.decodeStraight(bytes.data(), pitch, w, h)) << c.name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = bytes.data() + y * pitch + x * 4;
                EXPECT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24,
                          expected[size_t(y * w + x)])
                    << c.name << " " << x << "," << y;
            }
        // In each picture row the bytes from w * 4 to the pitch, and the whole extra row, must
        // still be 0xEE.
        for (int y = 0; y <= h; ++y)
            for (int i = y < h ? w * 4 : 0; i < pitch; ++i)
                ASSERT_EQ(bytes[size_t(y * pitch + i)], 0xEE) << c.name << " row " << y << " byte " << i;
        // The loader reads its file again for another decode.
        EXPECT_FALSE(loader.isPrepared());
        EXPECT_EQ(decode(loader), expected) << c.name;
    }
}

// The alpha companion applies to a straight decode as to the copy; a file cut short, memory too small
// for the picture or a size other than the picture's fail without writing past the memory given.
TEST_F(ImageLoaderTest, StraightDecodesTakeTheCompanionsAlphaAndRefuseWhatDoesNotFit)
{
    // A solid blue 4 x 2 picture; lit_.png below is its grey alpha companion.
    write("lit.png", NX2Test::makeSolidPng(4, 2, 0, 0, 255, 255));
    PngSpec alpha{4, 2, 0, 8, {0, 50, 100, 150, 200, 250, 255, 1}, {}};
    write("lit_.png", NX2Test::makePng(alpha));
    ImageLoader lit(dir.str("lit.png"));
    std::vector<uint32_t> words(8, 0);
    // A pitch of 16 bytes is the 4-pixel row packed tight.
    ASSERT_TRUE(lit.decodeStraight(reinterpret_cast<uint8_t*>(words.data()), 16, 4, 2));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], uint32_t(alpha.samples[i]) << 24 | 0x0000FFu) << i;

    const std::string png = NX2Test::makeSolidPng(32, 32, 1, 2, 3, 4);
    ImageLoader truncated(write("cut.png", png.substr(0, png.size() / 2)));
    // Four spare bytes past the full picture reveal any write beyond it.
    std::vector<uint8_t> bytes(32 * 32 * 4 + 4, 0xEE);
    EXPECT_FALSE(truncated.decodeStraight(bytes.data(), 32 * 4, 32, 32));
    EXPECT_EQ(bytes.back(), 0xEE);
    // Once the straight decode has failed, prepare fails too.
    EXPECT_FALSE(truncated.prepare());

    ImageLoader whole(write("whole.png", png));
    // A pitch shorter than the row, a height other than the picture's and null memory are each
    // refused before the right call succeeds.
    EXPECT_FALSE(whole.decodeStraight(bytes.data(), 31 * 4, 32, 32));
    EXPECT_FALSE(whole.decodeStraight(bytes.data(), 32 * 4, 32, 16));
    EXPECT_FALSE(whole.decodeStraight(nullptr, 32 * 4, 32, 32));
    EXPECT_TRUE(whole.decodeStraight(bytes.data(), 32 * 4, 32, 32));
    // The first byte is blue, the 3 of the colour 1, 2, 3, 4.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes.back(), 0xEE);
}

// JPEGs decode straight into texture memory too, colour and grey, whole or cut short: the pixels are
// libjpeg's own RGB decode, through the straight path and through the decoded copy alike, and the
// padding past each row stays untouched.
TEST_F(ImageLoaderTest, JpegsDecodeStraightIntoLibjpegsOwnPixels)
{
    std::vector<uint8_t> noise;
    for (int i = 0; i < 40 * 32 * 3; ++i)
        noise.push_back(uint8_t(i * 2654435761u >> 13));
    // A larger picture, so the cut at half its size falls inside the scan data.
    const std::string big = NX2Test::makeJpeg(40, 32, 3, noise, 75);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"colour", NX2Test::makeJpeg(13, 9, 3, std::vector<uint8_t>(noise.begin(), noise.begin() + 13 * 9 * 3), 85)},
        {"grey", NX2Test::makeJpeg(13, 9, 1, std::vector<uint8_t>(noise.begin(), noise.begin() + 13 * 9), 90)},
        {"cut", big.substr(0, big.size() / 2)},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> expected = referenceJpeg(c.bytes);
        const std::string file = write(std::string(c.name) + ".jpg", c.bytes);
        ImageLoader loader(file);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(loader.getSize(w, h)) << c.name;
        // A cut file still reports its full size, and the reference gives a word for every pixel
        // of it.
        ASSERT_EQ(expected.size(), size_t(w) * size_t(h)) << c.name;
        ASSERT_TRUE(loader.canDecodeStraight()) << c.name;
        // Two spare pixels per row, checked below to stay 0xEE.
        const int pitch = (w + 2) * 4;
        std::vector<uint8_t> bytes(size_t(pitch) * size_t(h), 0xEE);
        ASSERT_TRUE(loader.decodeStraight(bytes.data(), pitch, w, h)) << c.name;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = bytes.data() + y * pitch + x * 4;
                ASSERT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24,
                          expected[size_t(y * w + x)])
                    << c.name << " " << x << "," << y;
            }
            for (int i = w * 4; i < pitch; ++i)
                ASSERT_EQ(bytes[size_t(y * pitch + i)], 0xEE) << c.name << " row " << y;
        }
        ImageLoader copy(file);
        EXPECT_EQ(decode(copy), expected) << c.name;
    }
}

TEST_F(ImageLoaderTest, FirstChannelForMasks)
{
    PngSpec rgba{2, 1, 6, 8, {10, 20, 30, 128, 1, 2, 3, 255}, {}};
    PngSpec palette{1, 1, 3, 8, {1}, {9, 8, 7, 100, 150, 200}};
    ImageLoader loader(write("m.png", NX2Test::makePng(rgba)));
    ASSERT_TRUE(loader.prepare());
    uint8_t bytes[2] = {};
    // For RGBA the bytes come out as the alphas, 128 and 255.
    ASSERT_TRUE(loader.decodeFirstChannel(2, 1, bytes));
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 255);

    ImageLoader pal(write("p.png", NX2Test::makePng(palette)));
    ASSERT_TRUE(pal.prepare());
    ASSERT_TRUE(pal.decodeFirstChannel(1, 1, bytes));
    // For a palette the byte is 100, the first value of palette entry 1.
    EXPECT_EQ(bytes[0], 100);

    ImageLoader jpeg(write("j.jpg", NX2Test::makeSolidJpeg(8, 8, 1, 2, 3)));
    ASSERT_TRUE(jpeg.prepare());
    // JPEGs are refused for this decode.
    EXPECT_FALSE(jpeg.decodeFirstChannel(1, 1, bytes));
}

TEST_F(ImageLoaderTest, JpegColourAndGrey)
{
    ImageLoader colour(write("c.jpg", NX2Test::makeSolidJpeg(16, 8, 200, 100, 50)));
    const auto pixels = decode(colour);
    ASSERT_EQ(pixels.size(), 128u);
    // JPEG is lossy, so 200, 100, 50 is matched within the tolerance of near.
    EXPECT_TRUE(near(pixels[0], 0xFFC86432)) << std::hex << pixels[0];
    EXPECT_TRUE(near(pixels[127], 0xFFC86432)) << std::hex << pixels[127];

    ImageLoader grey(write("g.jpg", NX2Test::makeJpeg(8, 8, 1, std::vector<uint8_t>(64, 90))));
    const auto greys = decode(grey);
    ASSERT_EQ(greys.size(), 64u);
    EXPECT_TRUE(near(greys[63], 0xFF5A5A5A)) << std::hex << greys[63];

    // A four-component JPEG is refused at open and at prepare.
    ImageLoader cmyk(write("k.jpg", NX2Test::makeJpeg(8, 8, 4, std::vector<uint8_t>(256, 10))));
    EXPECT_FALSE(cmyk.open());
    EXPECT_FALSE(cmyk.prepare());
}

TEST_F(ImageLoaderTest, FormatIsDetectedByContent)
{
    const std::string png = NX2Test::makeSolidPng(2, 2, 1, 2, 3, 4);
    EXPECT_EQ(ImageLoader(write("looks.jpg", png)).detectFormat(), ImageLoader::FormatPng);
    // A lower-case .pkm name makes the file PKM whatever it holds, while .PKM in capitals is read
    // by content as PNG.
    EXPECT_EQ(ImageLoader(write("any.pkm", png)).detectFormat(), ImageLoader::FormatPkm);
    EXPECT_EQ(ImageLoader(write("upper.PKM", png)).detectFormat(), ImageLoader::FormatPng);

    std::string jpeg = NX2Test::makeSolidJpeg(8, 8, 1, 2, 3);
    EXPECT_EQ(ImageLoader(write("a.jpg", jpeg)).detectFormat(), ImageLoader::FormatJpeg);
    // Bytes 6 to 9 of the JPEG hold its tag; Exif is accepted as well, another tag is not.
    std::memcpy(jpeg.data() + 6, "Exif", 4);
    EXPECT_EQ(ImageLoader(write("exif.jpg", jpeg)).detectFormat(), ImageLoader::FormatJpeg);
    std::memcpy(jpeg.data() + 6, "JFIX", 4);
    EXPECT_EQ(ImageLoader(write("untagged.jpg", jpeg)).detectFormat(), ImageLoader::FormatUnknown);
    // Ten bytes are too few to recognise the PNG.
    EXPECT_EQ(ImageLoader(write("short.png", png.substr(0, 10))).detectFormat(), ImageLoader::FormatUnknown);
    EXPECT_EQ(ImageLoader(dir.str("missing.png")).detectFormat(), ImageLoader::FormatUnknown);
    EXPECT_FALSE(ImageLoader(write("text.png", "hello, this is not a picture")).prepare());
}

TEST_F(ImageLoaderTest, PkmHeaderOnly)
{
    // The loader reads this header as a 64 by 32 picture.
    ImageLoader good(write("t.pkm", std::string("\x00\x20\x40\x01", 4) + std::string(64, 'x')));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(good.getSize(w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    ASSERT_TRUE(good.prepare());
    uint8_t untouched[4] = {1, 2, 3, 4};
    // writePixels succeeds for PKM without touching the target.
    EXPECT_TRUE(good.writePixels(untouched, 4, 1, 1));
    EXPECT_EQ(untouched[0], 1);

    // A header whose fourth byte differs is refused, and two bytes are too few for a header.
    EXPECT_FALSE(ImageLoader(write("bad.pkm", std::string("\x00\x20\x40\x02", 4))).open());
    EXPECT_FALSE(ImageLoader(write("tiny.pkm", "ab")).open());
}

TEST_F(ImageLoaderTest, AlphaCompanionOfTheSameSize)
{
    write("picture.jpg", NX2Test::makeSolidJpeg(4, 2, 0, 0, 255));
    PngSpec alpha{4, 2, 0, 8, {0, 50, 100, 150, 200, 250, 255, 1}, {}};
    // picture_.png is the alpha companion of picture.jpg, matched by its trailing underscore.
    write("picture_.png", NX2Test::makePng(alpha));
    ImageLoader loader(dir.str("picture.jpg"));
    const auto pixels = decode(loader);
    ASSERT_EQ(pixels.size(), 8u);
    ASSERT_TRUE(loader.getAlphaMask());
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(pixels[i] >> 24, alpha.samples[i]) << i;
        EXPECT_TRUE(near(pixels[i] | 0xFF000000, 0xFF0000FF)) << std::hex << pixels[i];
    }

    write("other.jpg", NX2Test::makeSolidJpeg(4, 2, 0, 0, 255));
    // A companion 4 x 3 beside a 4 x 2 picture is ignored, leaving the pixels opaque.
    write("other_.png", NX2Test::makeSolidPng(4, 3, 0, 0, 0, 7));
    ImageLoader mismatched(dir.str("other.jpg"));
    const auto opaque = decode(mismatched);
    EXPECT_FALSE(mismatched.getAlphaMask());
    ASSERT_EQ(opaque.size(), 8u);
    EXPECT_EQ(opaque[0] >> 24, 0xFFu);
}

TEST_F(ImageLoaderTest, DamagedAndOversizedPicturesFailCleanly)
{
    const std::string png = NX2Test::makeSolidPng(32, 32, 1, 2, 3, 4);
    ImageLoader truncated(write("cut.png", png.substr(0, png.size() / 2)));
    int32_t w = 0, h = 0;
    // The header survives the cut, so the size is still known, but the pixels cannot be prepared.
    EXPECT_TRUE(truncated.getSize(w, h));
    EXPECT_FALSE(truncated.prepare());
    EXPECT_FALSE(truncated.isPrepared());

    std::string corrupt = png;
    // Every byte from 40 up to the last 20 is flipped, damaging the data while the file keeps its
    // start and end.
    for (size_t i = 40; i < corrupt.size() - 20; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    EXPECT_FALSE(ImageLoader(write("corrupt.png", corrupt)).prepare());

    // Noise, so that most of the file is scan data and the cut falls inside it.
    std::vector<uint8_t> noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 2654435761u >> 13);
    const std::string jpeg = NX2Test::makeJpeg(64, 64, 3, noise);
    ImageLoader cutJpeg(write("cut.jpg", jpeg.substr(0, jpeg.size() * 3 / 4)));
    EXPECT_TRUE(cutJpeg.prepare()); // a truncated JPEG ends at an inserted end marker

    PngSpec wide{20000, 1, 0, 8, {}, {}};
    // Pictures 20000 and 17000 pixels wide are refused already by getSize.
    EXPECT_FALSE(ImageLoader(write("wide.png", NX2Test::makePng(wide))).getSize(w, h));
    EXPECT_FALSE(ImageLoader(write("wide.jpg", NX2Test::makeJpeg(17000, 8, 1, {}))).getSize(w, h));
}

TEST_F(ImageLoaderTest, WritesStayInsideTheTarget)
{
    ImageLoader loader(write("s.png", NX2Test::makeSolidPng(4, 4, 1, 2, 3, 4)));
    ASSERT_TRUE(loader.prepare());
    // A 2x2 target with a pitch of 3 pixels: the third column and everything after row 2 stay untouched.
    std::vector<uint8_t> target(3 * 4 * 3, 0xEE);
    ASSERT_TRUE(loader.writePixels(target.data(), 12, 2, 2));
    EXPECT_EQ(target[0], 3);
    EXPECT_EQ(target[8], 0xEE);
    EXPECT_EQ(target[12], 3);
    EXPECT_EQ(target[24], 0xEE);
}

// A picture that cannot be shown as it should says so once, naming the file: a JPEG cut short (shown
// as far as it goes), an empty PNG, a file that is no picture. A missing file is its caller's to report.
TEST_F(ImageLoaderTest, BadPicturesSayOnceWhatIsWrongWithTheirFile)
{
    std::vector<uint8_t> noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 2654435761u >> 13);
    const std::string jpeg = NX2Test::makeJpeg(64, 64, 3, noise);
    struct Case {
        std::string name;
        std::string bytes;
        bool prepared;
        const char* what;
    };
    const Case cases[] = {
        {"cut.jpg", jpeg.substr(0, jpeg.size() * 3 / 4), true, "cut short"},
        {"empty.png", "", false, "empty"},
        {"text.png", "hello, this is not a picture", false, "neither PNG nor JPEG"},
        {"whole.jpg", jpeg, true, nullptr},
    };
    std::vector<std::string> lines;
    // Every log line is captured for the checks below.
    NX2::setLogHook([&lines](const NX2::utf8string& line) { lines.push_back(line.str()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        ImageLoader loader(write(c.name, c.bytes));
        int32_t w = 0, h = 0;
        // getSize is called for its log lines alone, so a message from either step counts toward
        // the single line.
        loader.getSize(w, h);
        EXPECT_EQ(loader.prepare(), c.prepared);
        if (!c.what) {
            // lines[0] is evaluated only when the check fails, that is, when lines holds at least
            // one entry.
            EXPECT_TRUE(lines.empty()) << lines[0];
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.name), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
    }
    // A missing file is named too, once for its loader.
    lines.clear();
    ImageLoader missing(dir.str("missing.png"));
    EXPECT_FALSE(missing.prepare());
    // A second prepare on the same loader adds no second line.
    EXPECT_FALSE(missing.prepare());
    // The hook is removed before the comparison and before lines goes out of scope.
    NX2::setLogHook(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Image '" + dir.str("missing.png") + "' cannot be read: the file is missing\n"});
}
