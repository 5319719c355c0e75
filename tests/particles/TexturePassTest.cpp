// The texture pass: names, the embedded picture kinds and what happens to pictures it cannot use.
#include "particles/ParticleFixtures.h"

#include <gtest/gtest.h>

using namespace ParticleTest;

namespace {

// Packs a pixel into one 32-bit word with red in the lowest byte and alpha in the highest. For
// example, r = 200 fills bits 0–7 and a = 255 fills bits 24–31. Decoded texture pixels are
// compared against this layout.
uint32_t word(const tools::Rgba& p)
{
    return uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 | uint32_t(p.a) << 24;
}

// Makes one frame per encoded image, in the order given. Each frame holds only its bytes and no
// texture, so the pass has every frame left to make.
particles::Shape shapeWith(std::vector<std::vector<uint8_t>> images)
{
    particles::Shape s;
    for (auto& image : images)
        s.frames.emplace_back().image = std::move(image);
    return s;
}

} // namespace

// Eleven one-frame shapes push the shape index to ten, so the hex naming shows as "a". Shape 10
// gets a second frame, and the mesh gets two bitmaps; the second bitmap is three bytes that no
// decoder accepts.
TEST(ParticleTexturePass, NamesFollowShapeFrameAndBitmapIndexesInHex)
{
    particles::EffectFile f;
    for (int i = 0; i < 11; ++i)
        f.shapes.push_back(shapeWith({tools::encodePng(picture(1, 1))}));
    f.shapes[10].frames.emplace_back().image = tools::encodePng(picture(1, 1));
    f.mesh.bitmaps.emplace_back().image = tools::encodePng(picture(2, 1));
    f.mesh.bitmaps.emplace_back().image = {1, 2, 3};
    RecordingDevice device;
    std::vector<std::string> refused;
    ASSERT_EQ(f.createTextures(device, "fx.pyro", &refused), "");
    // Twelve textures are made: one frame each for shapes 0 to 9, and two frames for shape 10.
    ASSERT_EQ(device.textureNames.size(), 12u);
    EXPECT_EQ(device.textureNames[0], "fx.pyro, shape=0, frame=0");
    EXPECT_EQ(device.textureNames[9], "fx.pyro, shape=9, frame=0");
    EXPECT_EQ(device.textureNames[10], "fx.pyro, shape=a, frame=0");
    EXPECT_EQ(device.textureNames[11], "fx.pyro, shape=a, frame=1");
    // The twelve shape frames come first, and the two mesh bitmaps follow at 12 and 13. Mesh
    // bitmaps therefore share the bitmap list with the shapes but not the texture list.
    ASSERT_EQ(device.bitmapNames.size(), 14u);
    EXPECT_EQ(device.bitmapNames[12], "fx.pyro, bitmap=0");
    EXPECT_EQ(device.bitmapNames[13], "fx.pyro, bitmap=1");
    // Embedded bitmaps become device bitmaps only; an undecodable one is empty.
    ASSERT_TRUE(f.mesh.bitmaps[0].deviceBitmap);
    EXPECT_EQ(f.mesh.bitmaps[0].deviceBitmap->width, 2);
    ASSERT_TRUE(f.mesh.bitmaps[1].deviceBitmap);
    // The undecodable bitmap still gets a device bitmap, with null pixels and width 0. Its reason
    // goes to refused rather than ending the pass.
    EXPECT_EQ(f.mesh.bitmaps[1].deviceBitmap->pixels, nullptr);
    EXPECT_EQ(f.mesh.bitmaps[1].deviceBitmap->width, 0);
    EXPECT_EQ(refused, std::vector<std::string>{"picture 'fx.pyro, bitmap=1' is left without pixels: neither PNG, "
                                                "JPEG nor TGA"});

    // A second pass makes nothing for frames that have a texture.
    ASSERT_EQ(f.createTextures(device, "fx.pyro"), "");
    // The count is unchanged, because frames that already hold a texture are passed over. No
    // refused vector is given on this call.
    EXPECT_EQ(device.textureNames.size(), 12u);
}

// The PNG and both TGA variants of one 5×3 picture must give exactly the source words. JPEG is
// lossy, so a flat 6×4 colour only has to come within 2 per channel, with alpha kept at 255.
TEST(ParticleTexturePass, PngTgaAndJpegDecodeToRedLowWords)
{
    const tools::Picture source = picture(5, 3);
    tools::Picture flat(6, 4, {200, 100, 50, 255});
    particles::EffectFile f;
    f.shapes.push_back(shapeWith({tools::encodePng(source), tools::encodeTga(source, false),
                                  tools::encodeTga(source, true), tools::encodeJpeg(flat, 90)}));
    RecordingDevice device;
    ASSERT_EQ(f.createTextures(device, "p"), "");
    const auto& frames = f.shapes[0].frames;
    for (size_t i = 0; i < 3; ++i) {
        // Looks up the recorded texture made for a frame; null means the pass made none.
        const RecordingDevice::Texture* t = device.texture(frames[i]);
        ASSERT_TRUE(t) << i;
        ASSERT_EQ(t->width, 5);
        ASSERT_EQ(t->height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(t->pixels[size_t(y * 5 + x)], word(source.pixels[size_t(y * 5 + x)])) << i << " " << x << "," << y;
    }
    const RecordingDevice::Texture* jpeg = device.texture(frames[3]);
    ASSERT_TRUE(jpeg);
    // A 6×4 picture gives 24 pixel words.
    ASSERT_EQ(jpeg->pixels.size(), 24u);
    for (uint32_t p : jpeg->pixels) {
        EXPECT_NEAR(int(p & 0xFF), 200, 2);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 100, 2);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 50, 2);
        EXPECT_EQ(p >> 24, 0xFFu);
    }
}

// Each unusable picture sits at frame 1 of shape 0, between two good PNGs. Frame 0 keeps its
// texture, frames 1 and 2 get none, and the next shape is still textured.
TEST(ParticleTexturePass, AnUnusablePictureEndsItsShapeButNotThePass)
{
    const std::vector<uint8_t> png = tools::encodePng(picture(3, 2));
    std::vector<uint8_t> dds = {'D', 'D', 'S', ' ', 0, 0, 0, 0};
    std::vector<uint8_t> lyingTga = tools::encodeTga(picture(3, 2), false);
    lyingTga[12] = 100;   // 100 x 2 pixels in the bytes of 3 x 2
    // Keeps only the first half of a valid PNG's bytes, so the decoder runs out of data.
    std::vector<uint8_t> cutPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    // The header of an 8×8 PNG is rewritten to claim 4000×4000. The expected reason takes its byte
    // count from the rewritten data's size.
    std::vector<uint8_t> lyingPng = pngClaiming(tools::encodePng(picture(8, 8)), 4000, 4000);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        // Copied into the device's maxDimension. Only the 5×5 case lowers it, to 4, so the picture
        // is too large either way.
        int32_t maxDimension;
        std::string why;
    };
    const Case cases[] = {
        {"a DDS picture", dds, 16384, "neither PNG, JPEG nor TGA"},
        {"a TGA promising more pixels than it holds", lyingTga, 16384, "a TGA of 100x2 cannot be held in its 42 bytes"},
        {"a PNG cut in half", cutPng, 16384, "PNG: the data ends early"},
        {"no bytes", {}, 16384, "no bytes"},
        {"a picture over the size limit", tools::encodePng(picture(5, 5)), 4,
         "a PNG of 5x5 is larger than 4 pixels either way"},
        {"an 8 x 8 PNG whose header says 4000 x 4000", lyingPng, 16384,
         "a PNG of 4000x4000 cannot be held in its " + std::to_string(lyingPng.size()) + " bytes"},
    };
    for (const Case& c : cases) {
        // Tags any failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        particles::EffectFile f;
        f.shapes.push_back(shapeWith({png, c.image, png}));
        f.shapes.push_back(shapeWith({png}));
        RecordingDevice device;
        device.maxDimension = c.maxDimension;
        std::vector<std::string> refused;
        // A refused picture is reported through refused, not through the returned message, which
        // stays empty.
        ASSERT_EQ(f.createTextures(device, "p", &refused), "");
        EXPECT_TRUE(f.shapes[0].frames[0].texture);
        EXPECT_FALSE(f.shapes[0].frames[1].texture);
        EXPECT_FALSE(f.shapes[0].frames[2].texture);
        EXPECT_TRUE(f.shapes[1].frames[0].texture);
        // One line names the picture and says why; the frames after it are not tried.
        EXPECT_EQ(refused, std::vector<std::string>{"picture 'p, shape=0, frame=1' is not used, nor are its shape's "
                                                    "later frames: " + c.why});
    }
}

// A negative result from the device's bitmap or texture call stops the pass and returns the
// matching message. A result of 0 from the texture call is a decline, which only leaves that frame
// bare.
TEST(ParticleTexturePass, DeviceRefusalsEndThePassWithTheirMessages)
{
    particles::EffectFile f;
    f.shapes.push_back(shapeWith({tools::encodePng(picture(1, 1)), tools::encodePng(picture(1, 1))}));
    RecordingDevice noBitmap;
    noBitmap.bitmapResult = -1;
    // With bitmaps refused, the first frame already fails, and the message names the shape bitmap.
    EXPECT_EQ(f.createTextures(noBitmap, "p"), "Can't create shape bitmap");
    RecordingDevice noTexture;
    noTexture.textureResult = -1;
    EXPECT_EQ(f.createTextures(noTexture, "p"), "Can't create shape texture");
    // A texture the device declines (0) leaves its frame untextured; the pass goes on.
    RecordingDevice declining;
    declining.textureResult = 0;
    EXPECT_EQ(f.createTextures(declining, "p"), "");
    // Both frames still reach the device, so two names are recorded, yet frame 1 ends without a
    // texture.
    EXPECT_EQ(declining.textureNames.size(), 2u);
    EXPECT_FALSE(f.shapes[0].frames[1].texture);

    // An effect holding only a mesh bitmap shows that the mesh path reports its own message.
    particles::EffectFile meshOnly;
    meshOnly.mesh.bitmaps.emplace_back().image = tools::encodePng(picture(1, 1));
    RecordingDevice refusing;
    refusing.bitmapResult = -1;
    EXPECT_EQ(meshOnly.createTextures(refusing, "p"), "Can't create mesh bitmap");
}

// Memory that cannot be had while a picture is made ends the pass with a message, like a refusing
// device; it is never thrown at the loader's caller.
TEST(ParticleTexturePass, MemoryThatCannotBeHadEndsThePassWithAMessage)
{
    // Throws std::bad_alloc from the bitmap call. The pass must turn this into its message and
    // leave the frame without a texture.
    struct OutOfMemory : RecordingDevice {
        int32_t createBitmap(const std::string&, std::unique_ptr<particles::Bitmap>&, const uint32_t*, int32_t, int32_t,
                             uint32_t) override
        {
            throw std::bad_alloc();
        }
    };
    particles::EffectFile f;
    f.shapes.push_back(shapeWith({tools::encodePng(picture(1, 1))}));
    OutOfMemory device;
    EXPECT_EQ(f.createTextures(device, "p"), "Out of memory for the effect's pictures");
    EXPECT_FALSE(f.shapes[0].frames[0].texture);
}
