// The engine's particle device on a recording renderer: textures by name, blend and alpha state,
// and the quads it turns into batch entries.
#include "engine/media/ParticleDevice.h"
#include "engine/resources/ImageFrame.h"
#include "render/AllocationCounter.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

using namespace NX2;
using NX2::testing::MemoryImageData;
using NX2::testing::RecordingRenderer;
namespace particles = NX2::particles;

namespace {

// Each test gets a fresh recording renderer, a device over it with a null first argument, a vertex
// buffer for 2048 particle vertices, and the 4 x 4 picture that SetUp fills.
struct ParticleDeviceFixture : ::testing::Test {
    RecordingRenderer renderer;
    std::shared_ptr<Graphics> g;
    // Members are built in declaration order, so the renderer exists before the device stores its
    // address.
    ParticleDevice device{nullptr, &renderer};
    std::unique_ptr<particles::iVertexBuffer> quads;
    // A 4 x 4 picture: red = 16 x + 1, green = 16 y + 2, blue 3, alpha 4 + x + y.
    std::vector<uint32_t> pixels;

    void SetUp() override
    {
        // The renderer is initialised before its graphics is taken, and before any buffer or
        // texture is asked of the device.
        renderer.init();
        g = renderer.getGraphics();
        // Rows run y-major, so texel (x, y) sits at y * 4 + x. For x = 1, y = 2 the word is red
        // 17, green 34, blue 3 and alpha 7, which is 0x07032211.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                pixels.push_back((16 * x + 1) | (16 * y + 2) << 8 | 3u << 16 | (4 + x + y) << 24);
        // The device answers 1 on success. A failing ASSERT here ends SetUp, so no test runs
        // without its buffer.
        ASSERT_EQ(device.createVertexBuffer(quads, 2048, sizeof(particles::ParticleVertex),
                                            particles::PARTICLE_VERTEX_FORMAT, 0),
                  1);
    }

    // Builds a bitmap under the name from the fixture's pixels, then a texture from it. EXPECT
    // rather than ASSERT lets a failure come back as an empty pointer that the caller checks.
    std::unique_ptr<particles::iTexture> texture(const std::string& name)
    {
        std::unique_ptr<particles::Bitmap> bitmap;
        device.createBitmap(name, bitmap, pixels.data(), 4, 4, 0);
        std::unique_ptr<particles::iTexture> out;
        EXPECT_EQ(device.createTexture(name, out, bitmap.get(), 0), 1);
        return out;
    }

    // Two quads: corners of a 10-unit square at (0, 0) and at (20, 0), kit colour RGBA bytes.
    void fillQuads(uint32_t rgba)
    {
        // Eight vertices make two quads of four corners, in the order (0,0), (10,0), (10,10),
        // (0,10), with u and v running from 0 to 1 along the same corners.
        particles::ParticleVertex v[8];
        const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int q = 0; q < 2; ++q)
            for (int i = 0; i < 4; ++i)
                v[q * 4 + i] = {xs[i] + 20.0f * q, ys[i], 0, 0, rgba, us[i], vs[i]};
        // Copies all eight vertices, sizeof v bytes, to the start of the buffer. Draws then read
        // them from quad 0.
        quads->copyData(v, 0, sizeof v, 0);
    }

    // Draws within one frame and answers the status; the recorded draws are the renderer's.
    int32_t draw(uint32_t count)
    {
        // Clearing first leaves only this frame's entries for the caller to inspect.
        renderer.draws.clear();
        EXPECT_TRUE(g->beginFrame());
        // The device gets the graphics only for the frame and loses it again afterwards. Without a
        // graphics the device refuses work, as setTexture answering 0 shows in a later test.
        device.setGraphics(g);
        const int32_t status = device.drawQuads(quads.get(), 0, count, 0);
        device.setGraphics(nullptr);
        g->endFrame();
        return status;
    }
};

} // namespace

// Texture names are cached for as long as some texture made under the name is alive. Lookups are
// case-sensitive, so "T" is still needed once "t" exists.
TEST_F(ParticleDeviceFixture, TexturesAreCachedByNameWhileTheyLive)
{
    EXPECT_TRUE(device.isTextureNeeded("t"));
    auto first = texture("t");
    ASSERT_TRUE(first);
    EXPECT_FALSE(device.isTextureNeeded("t"));
    EXPECT_TRUE(device.isTextureNeeded("T"));

    // The 4 x 4 bitmap arrives as image data reporting 6 x 6, and its frame starts one texel in at
    // (1, 1) with a size of 6 x 6.
    const auto& frame = static_cast<ParticleDevice::ParticleImageData&>(*first).getFrame();
    auto* data = static_cast<MemoryImageData*>(frame->texture.get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getWidth(), 6);
    EXPECT_EQ(data->getHeight(), 6);
    EXPECT_EQ(data->getName(), utf8string("t"));
    EXPECT_EQ(frame->x, 1);
    EXPECT_EQ(frame->y, 1);
    EXPECT_EQ(frame->width, 6);
    EXPECT_EQ(frame->height, 6);
    // The bitmap at texel (0, 0) with red and blue exchanged (ARGB), every other texel 0.
    const int tw = data->getTextureWidth();
    // The loop covers the whole texture, which may be larger than the picture. For x = 1, y = 2
    // the source 0x07032211 must read back as 0x07112203.
    for (int y = 0; y < data->getTextureHeight(); ++y)
        for (int x = 0; x < tw; ++x) {
            const uint32_t expected = x < 4 && y < 4
                ? (4u + x + y) << 24 | uint32_t(16 * x + 1) << 16 | uint32_t(16 * y + 2) << 8 | 3u
                : 0u;
            // ASSERT stops at the first wrong texel, so a bad copy reports once instead of for
            // every texel.
            ASSERT_EQ(data->pixels[size_t(y * tw + x)], expected) << x << "," << y;
        }

    // A cached name reuses the data and ignores the bitmap, even an empty one.
    particles::Bitmap empty;
    std::unique_ptr<particles::iTexture> second;
    // A name already in the cache answers 1 and shares the same image data, even when it is given
    // an empty bitmap.
    ASSERT_EQ(device.createTexture("t", second, &empty, 0), 1);
    EXPECT_EQ(static_cast<ParticleDevice::ParticleImageData&>(*second).getFrame()->texture.get(), data);
    std::unique_ptr<particles::iTexture> none;
    // A null bitmap answers 0 and leaves the out pointer empty, even for a cached name.
    EXPECT_EQ(device.createTexture("t", none, nullptr, 0), 0);
    EXPECT_FALSE(none);

    // The cache entry survives while any texture made under the name lives. Dropping the first
    // keeps "t" unneeded; dropping the second as well frees it.
    first.reset();
    EXPECT_FALSE(device.isTextureNeeded("t"));
    second.reset();
    EXPECT_TRUE(device.isTextureNeeded("t"));

    // No texture without pixels, without a renderer, or beyond the renderer's limits.
    EXPECT_EQ(device.createTexture("u", none, &empty, 0), 0);
    // A device with no renderer can still make a bitmap, but it cannot make a texture from it.
    ParticleDevice headless(nullptr, nullptr);
    std::unique_ptr<particles::Bitmap> bitmap;
    headless.createBitmap("v", bitmap, pixels.data(), 4, 4, 0);
    EXPECT_EQ(headless.createTexture("v", none, bitmap.get(), 0), 0);
    // A bitmap 3000 texels wide goes over the 2048 limit. The refusal is not cached, so "v" is
    // still reported as needed afterwards.
    const std::vector<uint32_t> wide(3000, 0xFFFFFFFFu);
    device.createBitmap("v", bitmap, wide.data(), 3000, 1, 0);
    renderer.setTextureLimits(false, false, 2048, 2048);
    EXPECT_EQ(device.createTexture("v", none, bitmap.get(), 0), 0);
    EXPECT_FALSE(none);
    EXPECT_TRUE(device.isTextureNeeded("v"));
}

// Checks how pairs of blend factors map to graphics blend modes, how render-state calls change the
// graphics flags, and how setTexture switches the draw style.
TEST_F(ParticleDeviceFixture, BlendFactorsRenderStateAndTextureSetDrawState)
{
    struct Case {
        uint32_t source, destination;
        int32_t mode;
    };
    // Rows (1,5), (0,0) and (5,4) all come out as BLEND, alongside the two pairs that map to BLEND
    // directly.
    const Case cases[] = {
        {4, 5, GraphicsSettings::BLEND},        {4, 1, GraphicsSettings::ADDITIVE},
        {1, 1, GraphicsSettings::ADDITIVE_IGNOREALPHA}, {1, 0, GraphicsSettings::COPY},
        {2, 0, GraphicsSettings::MULTIPLY},     {1, 5, GraphicsSettings::BLEND},
        {0, 0, GraphicsSettings::BLEND},        {5, 4, GraphicsSettings::BLEND},
    };
    device.setGraphics(g);
    for (const Case& c : cases) {
        // Resetting to BUFFER before each case stops a mode left over from the previous case from
        // passing the check.
        g->setBlendMode(GraphicsSettings::BUFFER);
        EXPECT_EQ(device.setBlendFactors(c.source, c.destination), 1);
        EXPECT_EQ(g->getBlendMode(), c.mode) << c.source << "," << c.destination;
    }

    // Flags are compared against their value before the calls, so only bit 0x4000 may change.
    // State 0 with a nonzero value sets the bit, state 0 with 0 clears it, and state 3 leaves the
    // flags as they were.
    const uint32_t before = g->getFlags();
    EXPECT_EQ(device.setRenderState(0, 0), 1);
    EXPECT_EQ(g->getFlags(), before & ~0x4000u);
    EXPECT_EQ(device.setRenderState(0, 7), 1);
    EXPECT_EQ(g->getFlags(), before | 0x4000u);
    EXPECT_EQ(device.setRenderState(3, 0), 1);
    EXPECT_EQ(g->getFlags(), before | 0x4000u);

    // A texture selects the image draw style and hands the device's current frame to the graphics.
    // A null texture switches back to the colour style and clears the frame.
    auto t = texture("t");
    EXPECT_EQ(device.setTexture(0, t.get()), 1);
    EXPECT_EQ(g->getDrawStyle(), GraphicsSettings::DRAW_IMAGE);
    EXPECT_EQ(g->getImageFrame(), device.getCurrentFrame());
    EXPECT_TRUE(device.getCurrentFrame());
    EXPECT_EQ(device.setTexture(0, nullptr), 1);
    EXPECT_EQ(g->getDrawStyle(), GraphicsSettings::DRAW_COLOR);
    EXPECT_FALSE(g->getImageFrame());

    // Without a graphics, setTexture answers 0. Zero-sized vertex and index buffers are refused as
    // well, and the device reports RGBA colours regardless.
    device.setGraphics(nullptr);
    EXPECT_EQ(device.setTexture(0, t.get()), 0);
    std::unique_ptr<particles::iVertexBuffer> none;
    EXPECT_EQ(device.createVertexBuffer(none, 0, 28, 0, 0), 0);
    EXPECT_FALSE(none);
    std::unique_ptr<particles::iIndexBuffer> noIndexes;
    EXPECT_EQ(device.createIndexBuffer(noIndexes, 0, 0, 0), 0);
    EXPECT_EQ(device.usesRgbaColors(), 1);
}

TEST_F(ParticleDeviceFixture, QuadsBecomeOneEntryThroughFrameTransformAndColour)
{
    auto t = texture("t");
    device.setGraphics(g);
    device.setTexture(0, t.get());
    // The colour word is read byte by byte from the low end as red, green, blue and alpha.
    fillQuads(0x80302010u);   // red 0x10, green 0x20, blue 0x30, alpha 0x80
    // The translation moves every corner. Corner 0 at (0, 0) lands at (100, 50), and vertex 6,
    // which is the second quad's (30, 10), lands at (130, 60).
    g->pushTranslation(100.0f, 50.0f);
    ASSERT_EQ(draw(2), 1);
    g->popMatrix();
    ASSERT_EQ(renderer.draws.size(), 1u);
    const auto& d = renderer.draws[0];
    EXPECT_EQ(d.entry.texture.get(), device.getCurrentFrame()->texture.get());
    EXPECT_EQ(d.entry.kind, BatchEntry::KIND_TRIANGLES);
    ASSERT_EQ(d.vertices.size(), 8u);
    // Indices are relative to the entry's first vertex. Each quad becomes the two triangles
    // (0,1,2) and (0,2,3) of its own four corners.
    const uint16_t b = static_cast<uint16_t>(d.entry.firstVertex);
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2),
                                                uint16_t(b + 3), uint16_t(b + 4), uint16_t(b + 5), uint16_t(b + 6),
                                                uint16_t(b + 4), uint16_t(b + 6), uint16_t(b + 7)}));
    const ImageFrame& frame = *device.getCurrentFrame();
    EXPECT_FLOAT_EQ(d.vertices[0].x, 100.0f);
    EXPECT_FLOAT_EQ(d.vertices[0].y, 50.0f);
    EXPECT_FLOAT_EQ(d.vertices[6].x, 130.0f);
    EXPECT_FLOAT_EQ(d.vertices[6].y, 60.0f);
    // The kit's u and v of 0 to 1 are mapped into the frame's rectangle, from frame.u to frame.u +
    // uSize, and the same for v.
    EXPECT_FLOAT_EQ(d.vertices[0].u, frame.u);
    EXPECT_FLOAT_EQ(d.vertices[2].u, frame.u + frame.uSize);
    EXPECT_FLOAT_EQ(d.vertices[2].v, frame.v + frame.vSize);
    // frame.u is one texel's width, which matches the frame starting at texel x = 1.
    EXPECT_FLOAT_EQ(frame.u, 1.0f / static_cast<float>(frame.texture->getTextureWidth()));
    // A white context only moves the colour bytes into ARGB.
    EXPECT_EQ(d.vertices[5].color, 0x80102030u);
    EXPECT_EQ(d.vertices[0].z, 0.0f);

    // Without a frame in the "color" style: untextured, coordinates as the kit gave them.
    device.setGraphics(g);
    device.setTexture(0, nullptr);
    ASSERT_EQ(draw(1), 1);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_FALSE(renderer.draws[0].entry.texture);
    // The popped matrix and the missing frame leave the kit's values as they were: u is 1 at
    // corner 2 and x is 10 at corner 1.
    EXPECT_FLOAT_EQ(renderer.draws[0].vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(renderer.draws[0].vertices[1].x, 10.0f);
}

// Each case sets the graphics, the texture, the draw style, the context colour and ADDITIVE
// blending, then draws one quad. Zero alpha, or the image style with no frame, records no entry.
TEST_F(ParticleDeviceFixture, ContextColourAlphaAndStyleDecideWhatIsDrawn)
{
    auto t = texture("t");
    fillQuads(0xC8643219u);   // red 25, green 50, blue 100, alpha 200
    struct Case {
        const char* what;
        Color colour;
        bool textured;
        int32_t style;
        size_t draws;
        uint32_t colourOut;
        bool alphaFlag;
    };
    // The tint row follows the same rule as the half-alpha row: alpha 200 × 255 / 256 = 199
    // (0xC7), red 25 × 128 / 256 = 12 (0x0C), green 50 × 255 / 256 = 49 (0x31), and blue 0.
    const Case cases[] = {
        {"white", Color::WHITE, true, GraphicsSettings::DRAW_IMAGE, 1, 0xC8193264u, true},
        {"alpha 0", Color(0.0f, 1, 1, 1), true, GraphicsSettings::DRAW_IMAGE, 0, 0, false},
        {"image style without frame", Color::WHITE, false, GraphicsSettings::DRAW_IMAGE, 0, 0, false},
        // 200 x 128 / 256 = 100 (0.5 packs to 128); the colour bytes through the same rule.
        {"half alpha", Color(0.5f, 1, 1, 1), true, GraphicsSettings::DRAW_IMAGE, 1, 0x64183163u, true},
        {"tint", Color(1.0f, 0.5f, 1, 0), true, GraphicsSettings::DRAW_IMAGE, 1, 0xC70C3100u, true},
    };
    for (const Case& c : cases) {
        device.setGraphics(g);
        device.setTexture(0, c.textured ? t.get() : nullptr);
        g->setDrawStyle(c.style);
        g->setFullColor(c.colour);
        g->setBlendMode(GraphicsSettings::ADDITIVE);
        EXPECT_EQ(draw(1), 1) << c.what;
        ASSERT_EQ(renderer.draws.size(), c.draws) << c.what;
        if (c.draws) {
            EXPECT_EQ(renderer.draws[0].vertices[0].color, c.colourOut) << c.what << std::hex << " "
                                                                        << renderer.draws[0].vertices[0].color;
            EXPECT_EQ(renderer.draws[0].entry.alphaBlend, c.alphaFlag) << c.what;
        }
    }
    // Drawing zero quads still answers 1 but records no entry.
    g->setFullColor(Color::WHITE);
    EXPECT_EQ(draw(0), 1);
    EXPECT_TRUE(renderer.draws.empty());
}

// The texture's alpha, the blend mode and the value given to render state 0 together decide the
// entry's alphaBlend flag.
TEST_F(ParticleDeviceFixture, AlphaFlagFollowsTheBlendMode)
{
    auto t = texture("t");
    fillQuads(0xFFFFFFFFu);
    MemoryImageData& data = static_cast<MemoryImageData&>(
        *static_cast<ParticleDevice::ParticleImageData&>(*t).getFrame()->texture);
    struct Case {
        int32_t blend;
        bool textured, textureAlpha, useAlpha;
        bool expected;
    };
    // The rows show the pattern. For BLEND and COPY the flag follows the bound texture's alpha.
    // For ADDITIVE and MULTIPLY it follows the render-state value. COPY_COLOR and
    // ADDITIVE_IGNOREALPHA give false.
    const Case cases[] = {
        {GraphicsSettings::BLEND, true, true, false, true},
        {GraphicsSettings::BLEND, true, false, true, false},
        {GraphicsSettings::BLEND, false, true, true, false},
        {GraphicsSettings::COPY, true, true, false, true},
        {GraphicsSettings::COPY, true, false, true, false},
        {GraphicsSettings::COPY_COLOR, true, true, true, false},
        {GraphicsSettings::ADDITIVE, true, false, true, true},
        {GraphicsSettings::ADDITIVE, true, true, false, false},
        {GraphicsSettings::MULTIPLY, false, false, true, true},
        {GraphicsSettings::ADDITIVE_IGNOREALPHA, true, true, false, false},
    };
    for (const Case& c : cases) {
        device.setGraphics(g);
        device.setTexture(0, c.textured ? t.get() : nullptr);
        // The texture's alpha is switched on the shared image data itself, so the same texture
        // serves every case.
        data.setHasAlpha(c.textureAlpha);
        g->setFullColor(Color::WHITE);
        g->setBlendMode(c.blend);
        device.setRenderState(0, c.useAlpha ? 1 : 0);
        ASSERT_EQ(draw(1), 1);
        ASSERT_EQ(renderer.draws.size(), 1u);
        EXPECT_EQ(renderer.draws[0].entry.alphaBlend, c.expected)
            << c.blend << " textured " << c.textured << " texture alpha " << c.textureAlpha << " use " << c.useAlpha;
        // The entry carries the graphics blend mode unchanged in every case.
        EXPECT_EQ(renderer.draws[0].entry.blendMode, c.blend);
    }
}

TEST_F(ParticleDeviceFixture, AFullBatchAnswersZeroAndAWarmDrawAllocatesNothing)
{
    auto t = texture("t");
    fillQuads(0xFFFFFFFFu);
    device.setGraphics(g);
    device.setTexture(0, t.get());
    g->setFullColor(Color::WHITE);
    // Two warm-up draws let the renderer's buffers reach their working size. Only the third draw
    // is then counted.
    ASSERT_EQ(draw(2), 1);
    ASSERT_EQ(draw(2), 1);
    ASSERT_TRUE(g->beginFrame());
    device.setGraphics(g);
    // The count is taken after beginFrame, so only drawQuads itself is measured.
    const long before = allocationCount();
    EXPECT_EQ(device.drawQuads(quads.get(), 0, 2, 0), 1);
    EXPECT_EQ(allocationCount() - before, 0);
    device.setGraphics(nullptr);
    g->endFrame();

    // With capacities cut to 7 and 100 the two quads no longer fit. drawQuads answers 0 and
    // records nothing.
    renderer.setBufferCapacities(7, 100);
    renderer.draws.clear();
    EXPECT_EQ(draw(2), 0);
    EXPECT_TRUE(renderer.draws.empty());
}
