// Pixels drawn through the device: placement, filtering, texture stage, blending, formats.
#include "GpuFixture.h"

#include <cstring>

namespace NX2::gpu::test {
namespace {

// Looks up pixel (x, y) in a row-major buffer whose rows are width pixels long. The row index is
// widened to size_t before the multiply, so y × width is never done in int.
uint32_t at(const std::vector<uint32_t>& pixels, int width, int x, int y)
{
    return pixels[static_cast<size_t>(y) * width + x];
}

// A texture whose texels all differ, so a shifted sample shows.
std::vector<uint32_t> numbered(int width, int height)
{
    // Texel (x, y) gets alpha 0xFF, red x × 20, green y × 20 and blue 0x80. For example, texel (3,
    // 2) is 0xFF3C2880. In a 10 × 10 texture the largest channel is 9 × 20 = 0xB4, so no channel
    // spills into its neighbour.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 20) << 16 | static_cast<uint32_t>(y * 20) << 8 | 0x80);
    return pixels;
}

using GpuDrawing = GpuTest;

TEST_F(GpuDrawing, TextureDrawnOneToOneCoversExactPixelsTexelExact)
{
    // A 10 × 10 texture drawn as a 10 × 10 quad at (3, 4) must land on columns 3 to 12 and rows 4
    // to 13. Every texel must appear unfiltered in exactly one pixel, and the rest of the 64 × 64
    // back buffer must stay opaque black.
    engineStates();
    Ref<Texture> tex = texture(10, 10, numbered(10, 10));
    device->setTexture(0, tex.get());
    quad(3, 4, 10, 10, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);

    const std::vector<uint32_t> pixels = readBackBuffer();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 3 && x <= 12 && y >= 4 && y <= 13;
            // The expected value is taken from the same pattern at the offset position. For
            // example, pixel (5, 6) must hold texel (2, 2), which is 0xFF282880.
            const uint32_t expected = inside ? numbered(10, 10)[static_cast<size_t>(y - 4) * 10 + (x - 3)] : 0xFF000000u;
            // A tolerance of 0 means a half-texel shift or any blending of neighbouring texels
            // fails the test.
            ASSERT_TRUE(near(at(pixels, 64, x, y), expected, 0)) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(GpuDrawing, AdjacentQuadsNeitherOverlapNorLeaveAGap)
{
    engineStates();
    // With One/One blending each quad adds 0x40 per channel over black. A pixel covered twice
    // reads 0x80 and an uncovered one reads 0, so only single coverage gives 0xFF404040.
    device->setRenderState(RenderState::SrcBlend, BlendOne);
    device->setRenderState(RenderState::DestBlend, BlendOne);
    // Fractional edges too: additive blending shows an overlap as double and a gap as black.
    quad(2.0f, 2.0f, 10.25f, 20.0f, 0xFF404040);
    // This quad starts exactly where the first one ends, at x = 12.25, so the shared edge falls
    // inside pixel 12. The third quad starts at y = 22, where the first two end.
    quad(12.25f, 2.0f, 10.5f, 20.0f, 0xFF404040);
    quad(2.0f, 22.0f, 20.75f, 7.3f, 0xFF404040);
    ASSERT_EQ(flush(), Result::Ok);

    const std::vector<uint32_t> pixels = readBackBuffer();
    // The checked area starts at 3 and stops at column 21 and row 27. This keeps it inside the
    // outer edges, which lie at 2 and at the fractional 22.75 and 29.3, so only the shared
    // interior edges are judged.
    for (int y = 3; y < 28; ++y)
        for (int x = 3; x < 22; ++x)
            ASSERT_TRUE(near(at(pixels, 64, x, y), 0xFF404040, 0)) << "pixel " << x << "," << y;
}

TEST_F(GpuDrawing, TextureStageAndSampling)
{
    engineStates();
    // Modulate: texel × vertex colour.
    Ref<Texture> grey = texture(2, 2, std::vector<uint32_t>(4, 0xFF808080));
    device->setTexture(0, grey.get());
    // Grey 0x80 modulated by 0xFFFF8040 gives about 0xFF804020, since each channel is scaled by
    // 128/255. The flush that follows draws this quad before the stage states change.
    quad(0, 0, 8, 8, 0xFFFF8040);
    ASSERT_EQ(flush(), Result::Ok);
    // Select-arg1 of diffuse: the texture is ignored.
    device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
    device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
    device->setTextureStageState(0, StageState::AlphaOp, OpSelectArg1);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgDiffuse);
    quad(8, 0, 8, 8, 0xFF20C0E0);
    ASSERT_EQ(flush(), Result::Ok);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTextureStageState(0, StageState::ColorArg1, ArgTexture);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgTexture);

    // Two texels side by side: the midpoint between their centres is their mean under linear filtering,
    // and mirror addressing repeats the edge texel just past the edge.
    Ref<Texture> pair = texture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->setTexture(0, pair.get());
    // Texel centres sit at u = 0.25 and 0.75. The point u = 0.5 lies halfway between black and
    // white, so linear filtering should give about 0x80 in each channel.
    quad(0, 10, 1, 1, 0xFFFFFFFF, 0.5f, 0.5f, 0.5f, 0.5f);     // the midpoint
    // Under the addressing engineStates leaves in place, u = 1.25 mirrors back to 0.75, the centre
    // of the white texel.
    quad(1, 10, 1, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f);   // a quarter past the right edge
    // Mirrored, u = −0.25 becomes 0.25, the centre of the black texel.
    quad(2, 10, 1, 1, 0xFFFFFFFF, -0.25f, 0.5f, -0.25f, 0.5f); // a quarter past the left edge
    // The flush comes before the address mode changes, so the three quads above are drawn under
    // the earlier addressing.
    ASSERT_EQ(flush(), Result::Ok);
    // With wrapping, u = 1.25 becomes 0.25, so the same coordinate that gave white above now gives
    // the black left texel.
    device->setSamplerState(0, SamplerState::AddressU, AddressWrap);
    quad(3, 10, 1, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f);   // wrapping: the left texel
    ASSERT_EQ(flush(), Result::Ok);

    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(near(at(pixels, 64, 4, 4), 0xFF804020));
    // A tolerance of 0 is used here because selecting diffuse involves no arithmetic that could
    // round.
    EXPECT_TRUE(near(at(pixels, 64, 12, 4), 0xFF20C0E0, 0));
    EXPECT_TRUE(near(at(pixels, 64, 0, 10), 0xFF808080, 1));
    EXPECT_TRUE(near(at(pixels, 64, 1, 10), 0xFFFFFFFF, 1));
    EXPECT_TRUE(near(at(pixels, 64, 2, 10), 0xFF000000, 1));
    EXPECT_TRUE(near(at(pixels, 64, 3, 10), 0xFF000000, 1));
}

// Texture stage states as the device draws them, the common ones and the rest: each pixel is the
// stage's colour and alpha, blended over black (colour × alpha), whichever program draws it.
struct StageCase {
    // The label is streamed into assertion messages so a failing row can be identified.
    const char* name;
    // These are the values written to ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1 and
    // AlphaArg2 of stage 0.
    uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
    // When false, stage 0 is left with no texture bound, and the expectation treats a texture
    // argument as 1.0.
    bool textured;
};

// The last row pairs SelectArg2 with ArgCurrent. In stage 0 the model below reads that as the
// diffuse colour, like any argument other than ArgTexture.
const StageCase stageCases[] = {
    {"texture x diffuse", OpModulate, ArgTexture, ArgDiffuse, OpModulate, ArgTexture, ArgDiffuse, true},
    {"diffuse x texture", OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, true},
    {"texture x diffuse, no texture", OpModulate, ArgTexture, ArgDiffuse, OpModulate, ArgTexture, ArgDiffuse, false},
    {"diffuse over a texture", OpSelectArg1, ArgDiffuse, ArgTexture, OpSelectArg1, ArgDiffuse, ArgTexture, true},
    {"disabled", OpDisable, ArgTexture, ArgDiffuse, OpDisable, ArgTexture, ArgDiffuse, true},
    {"texture alone", OpSelectArg1, ArgTexture, ArgDiffuse, OpSelectArg2, ArgDiffuse, ArgTexture, true},
    {"colour modulated, alpha of diffuse", OpModulate, ArgTexture, ArgDiffuse, OpSelectArg1, ArgDiffuse, ArgTexture, true},
    {"colour of diffuse, alpha modulated", OpSelectArg2, ArgTexture, ArgCurrent, OpModulate, ArgTexture, ArgDiffuse, true},
};

TEST_F(GpuDrawing, EveryTextureStageFormDrawsItsPixels)
{
    // The texel and diffuse colours differ in every channel, so each operation and argument order
    // gives a distinct result.
    const uint32_t texel = 0xC0804020, diffuse = 0x80FF8040;
    auto channel = [](uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
    // This is a software model of one channel of the stage. SelectArg1, SelectArg2 and Modulate
    // are computed, and any other op (such as OpDisable) yields the diffuse channel. The shift
    // selects the byte: 24 for alpha, and 16, 8 or 0 for red, green or blue.
    auto stage = [&](uint32_t op, uint32_t arg1, uint32_t arg2, bool textured, int shift) {
        auto argument = [&](uint32_t arg) {
            if (arg == ArgTexture)
                return textured ? channel(texel, shift) : 1.0f;
            return channel(diffuse, shift);
        };
        switch (op) {
        case OpSelectArg1: return argument(arg1);
        case OpSelectArg2: return argument(arg2);
        case OpModulate: return argument(arg1) * argument(arg2);
        default: return channel(diffuse, shift);
        }
    };
    engineStates();
    Ref<Texture> picture = texture(2, 2, std::vector<uint32_t>(4, texel));
    int x = 0;
    for (const StageCase& c : stageCases) {
        // Each case draws its own 4 × 4 square at x = 0, 4, … 28, so the eight cases cover 32
        // columns and none overlap.
        device->setTexture(0, c.textured ? picture.get() : nullptr);
        device->setTextureStageState(0, StageState::ColorOp, c.colourOp);
        device->setTextureStageState(0, StageState::ColorArg1, c.colourArg1);
        device->setTextureStageState(0, StageState::ColorArg2, c.colourArg2);
        device->setTextureStageState(0, StageState::AlphaOp, c.alphaOp);
        device->setTextureStageState(0, StageState::AlphaArg1, c.alphaArg1);
        device->setTextureStageState(0, StageState::AlphaArg2, c.alphaArg2);
        quad(static_cast<float>(x), 0, 4, 4, diffuse);
        ASSERT_EQ(flush(), Result::Ok) << c.name;
        x += 4;
    }
    const std::vector<uint32_t> pixels = readBackBuffer();
    x = 0;
    for (const StageCase& c : stageCases) {
        // The expected pixel is colour × alpha with alpha 0xFF. For "texture x diffuse", alpha is
        // 0.753 × 0.502 ≈ 0.378. Red becomes 0.502 × 1.0 × 0.378 × 255 + 0.5, which rounds down to
        // 48 (0x30), and the whole pixel is about 0xFF300C03.
        const float alpha = stage(c.alphaOp, c.alphaArg1, c.alphaArg2, c.textured, 24);
        uint32_t expected = 0xFF000000;
        for (int shift : {16, 8, 0}) {
            const float value = stage(c.colourOp, c.colourArg1, c.colourArg2, c.textured, shift) * alpha;
            expected |= static_cast<uint32_t>(value * 255.0f + 0.5f) << shift;
        }
        // The centre pixel of each square is tested, with a tolerance of 2 to absorb rounding
        // differences between the model and the device.
        EXPECT_TRUE(near(at(pixels, 64, x + 2, 2), expected, 2)) << c.name;
        x += 4;
    }
}

// The blend modes the renderer sets, over a known destination.
struct BlendCase {
    const char* name;
    uint32_t src, dest;
    // When true, separate alpha blending is enabled with the Max operation, so destination alpha
    // becomes the larger of the source and destination alphas.
    bool separateMax;
    uint32_t source;      // vertex colour, drawn untextured
    uint32_t expectedA8;  // into an A8R8G8B8 target holding 0x80204060
    uint32_t expectedX8;  // into an X8R8G8B8 back buffer holding the same colour (alpha reads 0xFF)
};

// In the "buffer" row, source alpha 0x40 ≈ 0.251 gives red 255 × 0.251 + 32 × 0.749 ≈ 0x58, green
// 64 × 0.749 ≈ 0x30 and blue 96 × 0.749 ≈ 0x48. Alpha is max(0x40, 0x80) = 0x80, so the result is
// 0x80583048.
const BlendCase blendCases[] = {
    {"blend", BlendSrcAlpha, BlendInvSrcAlpha, false, 0x80FF0000, 0x80902030, 0xFF902030},
    {"additive", BlendSrcAlpha, BlendOne, false, 0x80804020, 0xC0606070, 0xFF606070},
    {"additive_ignorealpha", BlendOne, BlendOne, false, 0x40804020, 0xC0A08080, 0xFFA08080},
    {"multiply", BlendDestColor, BlendZero, false, 0xFF808080, 0x80102030, 0xFF102030},
    {"copy", BlendOne, BlendZero, false, 0x40112233, 0x40112233, 0xFF112233},
    {"buffer", BlendSrcAlpha, BlendInvSrcAlpha, true, 0x40FF0000, 0x80583048, 0xFF583048},
    {"buffer, source alpha larger", BlendSrcAlpha, BlendInvSrcAlpha, true, 0xC0FF0000, 0xC0C81018, 0xFFC81018},
};

TEST_F(GpuDrawing, BlendModesIntoAlphaTargetAndBackBuffer)
{
    for (const BlendCase& c : blendCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh 8 × 8 A8R8G8B8 target, and the same blend is repeated into the
        // back buffer.
        Ref<Texture> target = renderTargetTexture(8, 8, Format::A8R8G8B8);
        Ref<Surface> targetSurface;
        ASSERT_EQ(target->getSurfaceLevel(0, targetSurface.out()), Result::Ok);
        Ref<Surface> back;
        ASSERT_EQ(device->getBackBuffer(back.out()), Result::Ok);
        for (Surface* surface : {targetSurface.get(), back.get()}) {
            ASSERT_EQ(device->setRenderTarget(0, surface), Result::Ok);
            // The projection is reset to each surface's own size, so the 8 × 8 quad covers that
            // surface's top-left 8 × 8 pixels.
            project(surface->width(), surface->height());
            ASSERT_EQ(device->clear(ClearTarget, 0x80204060, 1.0f), Result::Ok);
            engineStates();
            device->setTexture(0, nullptr);
            device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
            device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
            device->setTextureStageState(0, StageState::AlphaOp, OpSelectArg1);
            device->setTextureStageState(0, StageState::AlphaArg1, ArgDiffuse);
            device->setRenderState(RenderState::SrcBlend, c.src);
            device->setRenderState(RenderState::DestBlend, c.dest);
            // Separate alpha blending and the alpha blend op are set in every case, so a Max case
            // cannot carry over into the cases after it.
            device->setRenderState(RenderState::SeparateAlphaBlendEnable, c.separateMax);
            device->setRenderState(RenderState::BlendOpAlpha, c.separateMax ? BlendOpMax : BlendOpAdd);
            quad(0, 0, 8, 8, c.source);
            ASSERT_EQ(flush(), Result::Ok);
            // Index width + 1 is pixel (1, 1), which lies inside the quad.
            const uint32_t pixel = read(surface)[static_cast<size_t>(surface->width()) + 1];
            EXPECT_TRUE(near(pixel, surface == back.get() ? c.expectedX8 : c.expectedA8))
                << (surface == back.get() ? "back buffer" : "A8 target");
        }
        // The back buffer is bound again before this iteration's target goes out of scope.
        device->setRenderTarget(0, back.get());
    }
}

TEST_F(GpuDrawing, WithoutBlendingAllFourChannelsAreWrittenAndX8ReadsOpaque)
{
    Ref<Texture> alphaTarget = renderTargetTexture(4, 4, Format::A8R8G8B8);
    Ref<Texture> opaqueTarget = renderTargetTexture(4, 4, Format::X8R8G8B8);
    for (Texture* target : {alphaTarget.get(), opaqueTarget.get()}) {
        Ref<Surface> surface;
        ASSERT_EQ(target->getSurfaceLevel(0, surface.out()), Result::Ok);
        ASSERT_EQ(device->setRenderTarget(0, surface.get()), Result::Ok);
        project(4, 4);
        // Clearing to white first means any channel the draw fails to write still shows as 0xFF.
        device->clear(ClearTarget, 0xFFFFFFFF, 1.0f);
        engineStates();
        device->setRenderState(RenderState::AlphaBlendEnable, 0);
        Ref<Texture> tex = texture(1, 1, {0x30405060});
        device->setTexture(0, tex.get());
        quad(0, 0, 4, 4, 0xFFFFFFFF);
        ASSERT_EQ(flush(), Result::Ok);
        // Index 5 is pixel (1, 1) of the 4 × 4 target. With blending off, the A8 target keeps the
        // texel's 0x30 alpha, while the X8 target must read alpha as 0xFF.
        EXPECT_TRUE(near(read(surface.get())[5], target == alphaTarget.get() ? 0x30405060 : 0xFF405060, 0));
    }
    // An X8 texture reads its alpha as opaque too, whatever its memory holds.
    Ref<Surface> back;
    device->getBackBuffer(back.out());
    device->setRenderTarget(0, back.get());
    project(64, 64);
    engineStates();
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    device->setRenderState(RenderState::SeparateAlphaBlendEnable, 0);
    // The X8 texture's stored alpha is 0, yet sampling it must give 0xFF. Drawing into an A8
    // target with blending off makes that sampled alpha visible in the result.
    Ref<Texture> x8 = texture(1, 1, {0x00405060}, Format::X8R8G8B8);
    device->setTexture(0, x8.get());
    Ref<Texture> a8target = renderTargetTexture(4, 4, Format::A8R8G8B8);
    Ref<Surface> a8surface;
    a8target->getSurfaceLevel(0, a8surface.out());
    device->setRenderTarget(0, a8surface.get());
    project(4, 4);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    EXPECT_TRUE(near(read(a8surface.get())[0], 0xFF405060, 0));
}

TEST_F(GpuDrawing, DefaultCullingDropsCounterClockwiseTriangles)
{
    engineStates();
    // The quad helper's winding is drawn under the default cull mode. The four vertices below list
    // the same kind of square in the opposite order.
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    // The same square wound the other way round on screen.
    pending.push_back({20, 0, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({20, 8, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({28, 8, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({28, 0, 0, 0xFFFFFFFF, 0, 0});
    ASSERT_EQ(flush(), Result::Ok);
    std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(near(at(pixels, 64, 4, 4), 0xFFFFFFFF, 0));
    EXPECT_TRUE(near(at(pixels, 64, 24, 4), 0xFF000000, 0));

    device->setRenderState(RenderState::CullMode, CullNone);
    pending.push_back({20, 0, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({20, 8, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({28, 8, 0, 0xFFFFFFFF, 0, 0});
    pending.push_back({28, 0, 0, 0xFFFFFFFF, 0, 0});
    ASSERT_EQ(flush(), Result::Ok);
    pixels = readBackBuffer();
    // There is no clear between the two draws. Pixel (24, 4) read black before, so white here can
    // only come from the draw made with culling off.
    EXPECT_TRUE(near(at(pixels, 64, 24, 4), 0xFFFFFFFF, 0));
}

TEST_F(GpuDrawing, StripsFansLinesAndPreTransformedVertices)
{
    engineStates();
    // The strip and the fan each use four vertices for two triangles, and the line uses two
    // vertices. The offsets passed to drawPrimitive are 0, 4 and 8.
    const EngineVertex shapes[] = {
        // strip: a 4 × 4 square at (0, 0)
        {0, 0, 0, 0xFFFF0000, 0, 0}, {4, 0, 0, 0xFFFF0000, 0, 0}, {0, 4, 0, 0xFFFF0000, 0, 0}, {4, 4, 0, 0xFFFF0000, 0, 0},
        // fan: a 4 × 4 square at (10, 0)
        {10, 0, 0, 0xFF00FF00, 0, 0}, {14, 0, 0, 0xFF00FF00, 0, 0}, {14, 4, 0, 0xFF00FF00, 0, 0}, {10, 4, 0, 0xFF00FF00, 0, 0},
        // a horizontal line along the centres of row 20, pixels 0 to 9
        {0.5f, 20.5f, 0, 0xFF0000FF, 0, 0}, {10.5f, 20.5f, 0, 0xFF0000FF, 0, 0},
    };
    void* data = nullptr;
    ASSERT_EQ(vertices->lock(0, sizeof(shapes), data, LockDiscard), Result::Ok);
    std::memcpy(data, shapes, sizeof(shapes));
    vertices->unlock();
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleFan, 4, 2), Result::Ok);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::LineList, 8, 1), Result::Ok);

    // Pre-transformed: screen pixels, so -0.5 .. 3.5 covers pixels 0 to 3 of row 30 on.
    Ref<VertexBuffer> screen;
    // The 112 bytes hold four vertices at the 28-byte stride passed to setStreamSource.
    ASSERT_EQ(device->createVertexBuffer(4 * 28, UsageDynamic, Pool::Default, screen.out()), Result::Ok);
    const PreTransformedVertex corners[] = {{39.5f, 29.5f, 0, 1, 0xFFFFFF00, 0, 0}, {43.5f, 29.5f, 0, 1, 0xFFFFFF00, 0, 0},
                                            {39.5f, 33.5f, 0, 1, 0xFFFFFF00, 0, 0}, {43.5f, 33.5f, 0, 1, 0xFFFFFF00, 0, 0}};
    ASSERT_EQ(screen->lock(0, 0, data, LockDiscard), Result::Ok);
    std::memcpy(data, corners, sizeof(corners));
    screen->unlock();
    device->setVertexLayout(VertexLayout::PreTransformed);
    device->setStreamSource(screen.get(), 0, 28);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);

    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(near(at(pixels, 64, 0, 0), 0xFFFF0000, 0));
    EXPECT_TRUE(near(at(pixels, 64, 3, 3), 0xFFFF0000, 0));
    // Pixel (4, 4) lies just past the strip's right and bottom edges. It must stay black, so those
    // edges are exclusive.
    EXPECT_TRUE(near(at(pixels, 64, 4, 4), 0xFF000000, 0));
    EXPECT_TRUE(near(at(pixels, 64, 13, 3), 0xFF00FF00, 0));
    EXPECT_TRUE(near(at(pixels, 64, 5, 20), 0xFF0000FF, 0));
    // The line runs along pixel centres of row 20, so rows 19 and 21 must stay untouched.
    EXPECT_TRUE(near(at(pixels, 64, 5, 19), 0xFF000000, 0));
    EXPECT_TRUE(near(at(pixels, 64, 5, 21), 0xFF000000, 0));
    EXPECT_TRUE(near(at(pixels, 64, 40, 30), 0xFFFFFF00, 0));
    EXPECT_TRUE(near(at(pixels, 64, 43, 33), 0xFFFFFF00, 0));
    EXPECT_TRUE(near(at(pixels, 64, 44, 30), 0xFF000000, 0));
    EXPECT_TRUE(near(at(pixels, 64, 39, 34), 0xFF000000, 0));
}

// A large buffer whose draws read only its first vertices makes the driver keep only a little of it;
// a draw further on grows that storage, and what was sent before it still draws without being
// written again.
TEST_F(GpuDrawing, BufferStorageGrowsWithTheDrawsThatReadIt)
{
    engineStates();
    // The buffer holds 40000 vertices, far more than the 64 KiB growth allowed after the first
    // draw.
    constexpr int kVertices = 40000;
    Ref<VertexBuffer> big;
    ASSERT_EQ(device->createVertexBuffer(kVertices * static_cast<int>(sizeof(EngineVertex)), UsageDynamic,
                                         Pool::Default, big.out()),
              Result::Ok);
    const auto square = [](float x, uint32_t colour) {
        return std::vector<EngineVertex>{{x, 0, 0, colour, 0, 0}, {x + 8, 0, 0, colour, 0, 0},
                                         {x + 8, 8, 0, colour, 0, 0}, {x, 8, 0, colour, 0, 0}};
    };
    const auto write = [&](int firstVertex, const std::vector<EngineVertex>& corners) {
        void* data = nullptr;
        const int bytes = static_cast<int>(corners.size() * sizeof(EngineVertex));
        // The lock covers only the bytes of the written vertices at their byte offset, with flags
        // 0 rather than the LockDiscard used elsewhere.
        ASSERT_EQ(big->lock(firstVertex * static_cast<int>(sizeof(EngineVertex)), bytes, data, 0), Result::Ok);
        std::memcpy(data, corners.data(), static_cast<size_t>(bytes));
        big->unlock();
    };
    device->setStreamSource(big.get(), 0, sizeof(EngineVertex));
    write(0, square(0, 0xFFFF0000));
    // The storage counter is sampled after the first write, so the growth measured below comes
    // from the draws.
    const uint64_t before = device->counters().bufferStorageBytes;
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleFan, 0, 2), Result::Ok);
    const std::vector<uint32_t> first = readBackBuffer();
    // A draw that reads only vertices 0 to 3 may add at most 64 KiB of storage.
    EXPECT_LE(device->counters().bufferStorageBytes - before, 64u * 1024u);

    write(kVertices - 4, square(20, 0xFF00FF00));
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleFan, kVertices - 4, 2), Result::Ok);
    device->clear(ClearTarget, 0xFF000000, 1.0f);
    // The red square at vertex 0 is not written again after the storage grows, so red at (4, 4) in
    // the second read shows that the earlier data survived.
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleFan, 0, 2), Result::Ok);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleFan, kVertices - 4, 2), Result::Ok);
    const std::vector<uint32_t> both = readBackBuffer();
    EXPECT_GE(device->counters().bufferStorageBytes - before, static_cast<uint64_t>(kVertices * sizeof(EngineVertex)));

    EXPECT_TRUE(near(at(first, 64, 4, 4), 0xFFFF0000, 0));
    EXPECT_TRUE(near(at(both, 64, 4, 4), 0xFFFF0000, 0));
    EXPECT_TRUE(near(at(both, 64, 24, 4), 0xFF00FF00, 0));
    // Column 12 lies between the red square (0 to 8) and the green square (20 to 28), so it must
    // stay black after the clear.
    EXPECT_TRUE(near(at(both, 64, 12, 4), 0xFF000000, 0));
}

} // namespace
} // namespace NX2::gpu::test
