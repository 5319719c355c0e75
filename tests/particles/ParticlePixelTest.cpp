// Particle quads drawn by the device renderer on the off-screen window, and the demo's effect file
// loaded with real textures.
#include "engine/app/MessageSender.h"
#include "engine/media/ParticleDevice.h"
#include "engine/render/Graphics.h"
#include "particles/ParticleFixtures.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include "support/TestPaths.h"

using namespace NX2;
using namespace ParticleTest;

namespace {

// The clear colour of every test, so untouched pixels read 128 in each channel.
constexpr uint32_t GREY = 0xFF808080u;

int channelOf(uint32_t argb, int shift)
{
    // Shift 16 gives red, 8 green and 0 blue of an ARGB back-buffer pixel.
    return static_cast<int>(argb >> shift & 0xFF);
}

void expectColour(uint32_t argb, int r, int g, int b, const char* what, int tolerance = 3)
{
    // Alpha is never compared, only the three colour channels, each within the tolerance.
    EXPECT_NEAR(channelOf(argb, 16), r, tolerance) << what << std::hex << " " << argb;
    EXPECT_NEAR(channelOf(argb, 8), g, tolerance) << what << std::hex << " " << argb;
    EXPECT_NEAR(channelOf(argb, 0), b, tolerance) << what << std::hex << " " << argb;
}

struct ParticlePixels : ::testing::Test {
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    std::unique_ptr<ParticleDevice> device;
    std::unique_ptr<particles::iVertexBuffer> quads;
    std::shared_ptr<Graphics> g;

    void SetUp() override
    {
        ASSERT_EQ(screen.open(sender, "particle pixels", 1024, 768), 0);
        // The fixture's device keeps drawing through the screen's renderer for all tests.
        device = std::make_unique<ParticleDevice>(nullptr, screen.renderer.get());
        // 2048 vertices leave room for 512 quads, though each test writes one at a time; the
        // result is not checked, so a failure shows up later as a null quads.
        device->createVertexBuffer(quads, 2048, sizeof(particles::ParticleVertex), particles::PARTICLE_VERTEX_FORMAT, 0);
        g = screen.renderer->getGraphics();
        // Every test starts from a grey back buffer, which the expectations use as the background.
        screen.renderer->getDevice()->clear(gpu::ClearTarget, GREY, 1.0f);
    }

    std::unique_ptr<particles::iTexture> texture(const std::string& name, const std::vector<uint32_t>& rgba, int w,
                                                 int h)
    {
        std::unique_ptr<particles::Bitmap> bitmap;
        // The bitmap's result is not checked; the texture is then made from whatever bitmap came
        // back.
        device->createBitmap(name, bitmap, rgba.data(), w, h, 0);
        std::unique_ptr<particles::iTexture> out;
        EXPECT_EQ(device->createTexture(name, out, bitmap.get(), 0), 1);
        return out;
    }

    // One quad of size s at (x, y) in kit coordinates, texture coordinates 0 to uv.
    void quad(float x, float y, float s, uint32_t rgba, float uv = 1.0f)
    {
        // Corners go clockwise from the top left, with texture coordinates from 0 to uv on both
        // axes: uv = 0.4 keeps the lookup within the first 40 percent of the texture.
        const particles::ParticleVertex v[4] = {{x, y, 0, 0, rgba, 0, 0},
                                                {x + s, y, 0, 0, rgba, uv, 0},
                                                {x + s, y + s, 0, 0, rgba, uv, uv},
                                                {x, y + s, 0, 0, rgba, 0, uv}};
        // Always written at offset 0, so each call replaces the last quad and drawQuads with a
        // count of 1 draws the newest.
        quads->copyData(v, 0, sizeof v, 0);
    }

    void drawQuad(particles::iTexture* texture, uint32_t source, uint32_t destination, const Color& context,
                  float tx = 0.0f, float ty = 0.0f)
    {
        ASSERT_TRUE(g->beginFrame());
        g->setFullColor(context);
        g->pushTranslation(tx, ty);
        // The device draws only inside a frame with graphics attached, and it is detached again
        // before the matrix is popped and the frame ends.
        device->setGraphics(g);
        device->setRenderState(0, 1);
        device->setBlendFactors(source, destination);
        device->setTexture(0, texture);
        // Only one quad is drawn, from vertex 0, under the context colour and translation set
        // above.
        EXPECT_EQ(device->drawQuads(quads.get(), 0, 1, 0), 1);
        device->setGraphics(nullptr);
        g->popMatrix();
        ASSERT_TRUE(g->endFrame());
    }
};

} // namespace

TEST_F(ParticlePixels, AFrameShowsWhereTheTransformPutsItInTheBitmapsColours)
{
    // Columns of the 4 x 4 bitmap: black, red, green, blue (red in the low byte).
    std::vector<uint32_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (uint32_t c : {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u})
            rgba.push_back(c);
    auto t = texture("columns", rgba, 4, 4);
    // The frame spans texels 1 to 7 of the 6-texel-wide data: a 120-unit quad shows texel 1 + x / 20,
    // filtered between neighbours a little off the texel centres.
    quad(0, 0, 120, 0xFFFFFFFFu);
    drawQuad(t.get(), particles::BLEND_SRC_ALPHA, particles::BLEND_INV_SRC_ALPHA, Color::WHITE, 200, 100);
    const NX2Test::BackBufferCopy back(*screen.renderer);
    // Filtering between columns moves colours well off their texel values, hence 20 here but 3 for
    // the plain grey checks.
    const int tolerance = 20;
    expectColour(back.at(210, 110), 255, 0, 0, "bitmap column 1", tolerance);
    expectColour(back.at(230, 130), 0, 255, 0, "bitmap column 2", tolerance);
    expectColour(back.at(249, 150), 0, 0, 255, "bitmap column 3", tolerance);
    // Point 290 is 90 units into the quad, texel 1 + 90 / 20 = 5.5, past the bitmap's four
    // columns, so the grey shows through.
    expectColour(back.at(290, 110), 128, 128, 128, "transparent texels past the bitmap", tolerance);
    expectColour(back.at(195, 110), 128, 128, 128, "left of the quad", 3);
    // The quad ends at 100 + 120 = 220, so 225 is 5 pixels below it.
    expectColour(back.at(210, 225), 128, 128, 128, "below the quad", 3);
}

TEST_F(ParticlePixels, BlendAdditiveAndTintOverGrey)
{
    auto white = texture("white", std::vector<uint32_t>(16, 0xFFFFFFFFu), 4, 4);
    // Half-transparent red particles; texture coordinates kept inside the bitmap's texels.
    quad(0, 0, 20, 0x800000FFu, 0.4f);
    drawQuad(white.get(), particles::BLEND_SRC_ALPHA, particles::BLEND_INV_SRC_ALPHA, Color::WHITE, 100, 100);
    quad(0, 0, 20, 0x800000FFu, 0.4f);
    drawQuad(white.get(), particles::BLEND_SRC_ALPHA, particles::BLEND_ONE, Color::WHITE, 200, 100);
    // An opaque white particle under a context tint.
    quad(0, 0, 20, 0xFFFFFFFFu, 0.4f);
    drawQuad(white.get(), particles::BLEND_SRC_ALPHA, particles::BLEND_INV_SRC_ALPHA, Color(1.0f, 1.0f, 0.5f, 0.25f),
             300, 100);
    const NX2Test::BackBufferCopy back(*screen.renderer);
    // Alpha 0x80 is about one half: red 255 × 0.5 + 128 × 0.5 ≈ 191, green 0 + 128 × 0.5 = 64.
    expectColour(back.at(110, 110), 191, 64, 64, "blend");
    // The destination is kept whole: red 128 + 255 × 0.5 clamps to 255, green stays 128.
    expectColour(back.at(210, 110), 255, 128, 128, "additive");
    // The particle is opaque, so no grey shows through: the white is scaled by the tint to about
    // 255, 127 and 63.
    expectColour(back.at(310, 110), 254, 127, 63, "tint");
}

TEST(ParticleDataFolder, TheDemoEffectFileLoadsAndEveryFrameGetsATexture)
{
    // Reads the demo file from the build folder; the test stops if it is not there.
    std::ifstream in(NX2Test::binaryDir() + "/data/particles/effects.pyro", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "particle data", 320, 240), 0);
    ParticleDevice device(nullptr, screen.renderer.get());
    const LoadResult r = load(bytes, &device);
    ASSERT_TRUE(r.file) << r.error;
    // An empty string means every texture was made; any other text is the failure message.
    ASSERT_EQ(r.file->createTextures(device, "particles/effects.pyro"), "");
    size_t frames = 0;
    for (const particles::Shape& shape : r.file->shapes)
        for (const particles::ShapeFrame& frame : shape.frames) {
            EXPECT_TRUE(frame.texture) << shape.name;
            ++frames;
        }
    EXPECT_GE(frames, 8u);
    EXPECT_GE(r.file->getEmitterCount(), 2);
    for (const particles::MeshInstance& instance : r.file->mesh.instances)
        EXPECT_TRUE(instance.object && instance.object->vertexBuffer);
    for (const particles::BitmapRecord& bitmap : r.file->mesh.bitmaps)
        EXPECT_TRUE(bitmap.deviceBitmap && bitmap.deviceBitmap->pixels);
}
