// What a draw costs the driver: state sent only when it differs, and neighbouring draws of
// different textures joined into one draw, over several texture units or the layers of one array
// texture, with the same pixels.
#include "GpuFixture.h"

#include <cstring>
#include <string>
#include <tuple>

namespace NX2::gpu::test {
namespace {

class GpuBatching : public GpuTest {
protected:
    // A device whose draws may read at most `units` textures, or `layers` layers of one array
    // texture (0: what the driver offers; layers 1: no pictures share an array texture).
    void makeDeviceWith(int units, int layers)
    {
        Caps caps;
        ASSERT_EQ(factory->deviceCaps(0, caps), Result::Ok);
        caps.textureUnits = units;
        caps.textureLayers = layers;
        factory->overrideCaps(caps);
        makeDevice(64, 64);
    }

    // Writes the quads added so far without drawing them; quad q is vertices 4q.. and indices 6q..
    void writeQuads(uint32_t flags = LockDiscard, int firstQuad = 0)
    {
        void* data = nullptr;
        const int quads = static_cast<int>(pending.size() / 4);
        ASSERT_EQ(vertices->lock(firstQuad * 4 * 24, quads * 4 * 24, data, flags), Result::Ok);
        std::memcpy(data, pending.data(), pending.size() * sizeof(EngineVertex));
        vertices->unlock();
        ASSERT_EQ(indices->lock(firstQuad * 12, quads * 12, data, flags), Result::Ok);
        auto* out = static_cast<uint16_t*>(data);
        for (int q = 0; q < quads; ++q) {
            const auto b = static_cast<uint16_t>((firstQuad + q) * 4);
            const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                    b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
            std::memcpy(out + q * 6, six, sizeof(six));
        }
        indices->unlock();
        pending.clear();
    }

    Result drawQuad(int q)
    {
        return device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, q * 4, 4, q * 6, 2);
    }
};

TEST_F(GpuBatching, StateReachesTheDriverOnlyWhenItDiffers)
{
    engineStates();
    Ref<Texture> tex = texture(2, 2, std::vector<uint32_t>(4, 0xFF808080));
    device->setTexture(0, tex.get());
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    writeQuads();
    Counters& counters = device->counters();

    ASSERT_EQ(drawQuad(0), Result::Ok);
    readBackBuffer();  // sends the draw
    const uint64_t sent = counters.glStateCalls;
    const uint64_t draws = counters.deviceDraws;
    ASSERT_EQ(drawQuad(0), Result::Ok);
    readBackBuffer();
    EXPECT_EQ(counters.glStateCalls, sent) << "a second identical draw sends no state";
    EXPECT_EQ(counters.deviceDraws, draws + 1);

    device->setSamplerState(0, SamplerState::MagFilter, FilterPoint);
    ASSERT_EQ(drawQuad(0), Result::Ok);
    readBackBuffer();
    EXPECT_EQ(counters.glStateCalls, sent + 1) << "one changed sampler state sends that one";

    // Setting a state to what it already is sends nothing either.
    device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    ASSERT_EQ(drawQuad(0), Result::Ok);
    readBackBuffer();
    EXPECT_EQ(counters.glStateCalls, sent + 1);
}

// Three pictures in turn, overlapping and translucent, with a blend change halfway: joined
// draws must blend in exactly the order of the separate ones. The third picture is of another
// size, so that only units join it to the others.
TEST_F(GpuBatching, AlternatingPicturesGiveTheSamePixelsJoinedOrApart)
{
    struct Run {
        std::vector<uint32_t> pixels;
        uint64_t driverDraws = 0;
    };
    auto draw = [&](int units, int layers) {
        makeDeviceWith(units, layers);
        engineStates();
        Ref<Texture> pictures[3] = {
            texture(2, 2, {0xC0FF0000, 0x80FF4000, 0xC0FF0000, 0xFFFF8000}),
            texture(2, 2, {0x8000FF00, 0xC000FF40, 0xFF00FF80, 0x4000FF00}),
            texture(4, 4, std::vector<uint32_t>(16, 0xA00000FF)),
        };
        for (int q = 0; q < 300; ++q)
            quad(static_cast<float>((q * 7) % 48), static_cast<float>((q * 13) % 48), 16, 16,
                 0xFF000000u | static_cast<uint32_t>(q * 2654435761u >> 8));
        writeQuads();
        device->counters() = {};
        for (int q = 0; q < 300; ++q) {
            if (q == 150)
                device->setRenderState(RenderState::DestBlend, BlendOne);
            device->setTexture(0, pictures[q % 3].get());
            EXPECT_EQ(drawQuad(q), Result::Ok);
        }
        // After a joined draw the units stay as the device believes: one picture alone still shows.
        device->setRenderState(RenderState::AlphaBlendEnable, 0);
        device->setTexture(0, pictures[1].get());
        quad(56, 56, 8, 8, 0xFFFFFFFF, 0.75f, 0.75f, 0.75f, 0.75f);
        writeQuads(LockNoOverwrite, 300);
        EXPECT_EQ(drawQuad(300), Result::Ok);
        Run run{readBackBuffer(), device->counters().deviceDraws};
        EXPECT_EQ(device->counters().draws, 301u);
        device->setTexture(0, nullptr);
        return run;
    };

    const Run apart = draw(1, 1);
    EXPECT_EQ(apart.driverDraws, 301u);
    EXPECT_TRUE(near(apart.pixels[60 * 64 + 60], 0xFF00FF00, 0));
    struct Case {
        int units, layers;
        uint64_t driverDraws;  // 0: fewer than apart
    } cases[] = {
        {0, 1, 3},    // one draw a blend state
        {2, 1, 0},
        {3, 1, 3},
        {1, 0, 201},  // the two small pictures share a draw; the large one goes alone
    };
    for (const Case& c : cases) {
        const Run joined = draw(c.units, c.layers);
        const std::string name = std::to_string(c.units) + " units, " + std::to_string(c.layers) + " layers";
        EXPECT_LT(joined.driverDraws, apart.driverDraws) << name;
        if (c.driverDraws) {
            EXPECT_EQ(joined.driverDraws, c.driverDraws) << name;
        }
        ASSERT_EQ(joined.pixels.size(), apart.pixels.size());
        for (size_t i = 0; i < apart.pixels.size(); ++i)
            ASSERT_TRUE(near(joined.pixels[i], apart.pixels[i], 0)) << name << ", pixel " << i % 64 << "," << i / 64;
    }
}

// Pictures of one size (odd, with a second level) share the layers of an array texture: three of
// them in turn, overlapping and translucent, blend as the separate draws do, in one draw where a
// page holds them all and in more where it holds two.
TEST_F(GpuBatching, PicturesOfOneSizeShareLayersInTheirOrder)
{
    struct Run {
        std::vector<uint32_t> pixels;
        uint64_t driverDraws = 0;
    };
    auto draw = [&](int layers) {
        makeDeviceWith(1, layers);
        engineStates();
        const uint32_t colours[3] = {0xC0FF2000, 0x8020FF40, 0xA01040FF};
        Ref<Texture> pictures[3];
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(device->createTexture(3, 5, 2, 0, Format::A8R8G8B8, Pool::Managed, pictures[p].out()), Result::Ok);
            for (int level = 0; level < 2; ++level) {
                LockedRect locked;
                EXPECT_EQ(pictures[p]->lockRect(level, locked, nullptr, 0), Result::Ok);
                const int rows = level ? 2 : 5, columns = level ? 1 : 3;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < columns; ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                            colours[p] + static_cast<uint32_t>(x * 0x30 + y * 0x2000) + (level ? 0x00800000u : 0u);
                EXPECT_EQ(pictures[p]->unlockRect(level), Result::Ok);
            }
        }
        for (int q = 0; q < 120; ++q)
            quad(static_cast<float>((q * 7) % 48), static_cast<float>((q * 13) % 48), 16, 16,
                 0xFF000000u | static_cast<uint32_t>(q * 2654435761u >> 8));
        writeQuads();
        // GL holds the pictures before they move to a page: drawn once each, apart, under the rest.
        for (int p = 0; p < 3; ++p) {
            device->setTexture(0, pictures[p].get());
            EXPECT_EQ(drawQuad(p), Result::Ok);
            readBackBuffer();
        }
        device->counters() = {};
        for (int q = 0; q < 120; ++q) {
            device->setTexture(0, pictures[q % 3].get());
            EXPECT_EQ(drawQuad(q), Result::Ok);
        }
        Run run{readBackBuffer(), device->counters().deviceDraws};
        device->setTexture(0, nullptr);
        return run;
    };

    const Run apart = draw(1);
    EXPECT_EQ(apart.driverDraws, 120u);
    const Run onePage = draw(0);
    EXPECT_EQ(onePage.driverDraws, 1u);
    const Run pagesOfTwo = draw(2);
    EXPECT_GT(pagesOfTwo.driverDraws, 1u);
    EXPECT_LT(pagesOfTwo.driverDraws, 120u);
    for (const Run* joined : {&onePage, &pagesOfTwo}) {
        ASSERT_EQ(joined->pixels.size(), apart.pixels.size());
        for (size_t i = 0; i < apart.pixels.size(); ++i)
            ASSERT_TRUE(near(joined->pixels[i], apart.pixels[i], 0))
                << joined->driverDraws << " draws, pixel " << i % 64 << "," << i / 64;
    }
}

// A picture in a layer shows what it holds now: one rewritten after joining, one made in the
// layer another picture gave back, and both after the device was lost and reset.
TEST_F(GpuBatching, PicturesInLayersShowTheirOwnPixelsThroughTheirLifetimes)
{
    engineStates();
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    auto solid = [this](uint32_t colour) { return texture(4, 4, std::vector<uint32_t>(16, colour)); };
    Ref<Texture> first = solid(0xFF102030);
    Ref<Texture> second = solid(0xFF405060);
    for (int q = 0; q < 2; ++q)
        quad(static_cast<float>(q * 8), 0, 8, 8, 0xFFFFFFFF);
    writeQuads();
    // Draws the two quads, the first picture on the left; answers the two pixels and the draws sent.
    auto drawPair = [this](Texture* left, Texture* right) {
        const uint64_t before = device->counters().deviceDraws;
        device->setTexture(0, left);
        EXPECT_EQ(drawQuad(0), Result::Ok);
        device->setTexture(0, right);
        EXPECT_EQ(drawQuad(1), Result::Ok);
        device->setTexture(0, nullptr);
        const std::vector<uint32_t> pixels = readBackBuffer();
        return std::make_tuple(pixels[4 * 64 + 4], pixels[4 * 64 + 12], device->counters().deviceDraws - before);
    };
    // The first is held by GL before it joins another.
    device->setTexture(0, first.get());
    EXPECT_EQ(drawQuad(0), Result::Ok);
    readBackBuffer();
    auto [left, right, draws] = drawPair(first.get(), second.get());
    EXPECT_TRUE(near(left, 0xFF102030, 0));
    EXPECT_TRUE(near(right, 0xFF405060, 0));
    EXPECT_EQ(draws, 1u);

    LockedRect locked;
    ASSERT_EQ(first->lockRect(0, locked, nullptr, 0), Result::Ok);
    for (int y = 0; y < 4; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch), 4, 0xFF708090u);
    ASSERT_EQ(first->unlockRect(0), Result::Ok);
    std::tie(left, right, draws) = drawPair(first.get(), second.get());
    EXPECT_TRUE(near(left, 0xFF708090, 0)) << "a picture rewritten shows its new pixels";
    EXPECT_TRUE(near(right, 0xFF405060, 0));

    second.reset();
    Ref<Texture> third = solid(0xFFA0B0C0);
    std::tie(left, right, draws) = drawPair(first.get(), third.get());
    EXPECT_TRUE(near(right, 0xFFA0B0C0, 0)) << "a layer given back shows its new picture";
    EXPECT_EQ(draws, 1u);

    device->injectDeviceLoss(0);
    ASSERT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    vertices.reset();
    indices.reset();
    ASSERT_EQ(device->reset(device->presentParameters()), Result::Ok);
    ASSERT_EQ(device->createVertexBuffer(64 * 24, UsageDynamic, Pool::Default, vertices.out()), Result::Ok);
    ASSERT_EQ(device->createIndexBuffer(64 * 2, UsageDynamic, Pool::Default, indices.out()), Result::Ok);
    engineStates();
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    project(64, 64);
    device->setStreamSource(vertices.get(), 0, sizeof(EngineVertex));
    device->setIndices(indices.get());
    for (int q = 0; q < 2; ++q)
        quad(static_cast<float>(q * 8), 0, 8, 8, 0xFFFFFFFF);
    writeQuads();
    std::tie(left, right, draws) = drawPair(third.get(), first.get());
    EXPECT_TRUE(near(left, 0xFFA0B0C0, 0)) << "after a reset";
    EXPECT_TRUE(near(right, 0xFF708090, 0)) << "after a reset";
    EXPECT_EQ(draws, 1u);
}

// A held-back draw still shows what it was given: a texture changed afterwards and bytes
// written past it under a no-overwrite lock do not reach it.
TEST_F(GpuBatching, HeldBackDrawsShowWhatTheyWereGiven)
{
    engineStates();
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    Ref<Texture> picture = texture(1, 1, {0xFF204060});
    device->setTexture(0, picture.get());
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    writeQuads();
    ASSERT_EQ(drawQuad(0), Result::Ok);

    LockedRect locked;
    ASSERT_EQ(picture->lockRect(0, locked, nullptr, 0), Result::Ok);
    *static_cast<uint32_t*>(locked.bits) = 0xFFA0C0E0;
    ASSERT_EQ(picture->unlockRect(0), Result::Ok);
    quad(8, 0, 8, 8, 0xFFFFFFFF);
    writeQuads(LockNoOverwrite, 1);
    ASSERT_EQ(drawQuad(1), Result::Ok);

    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(near(pixels[4 * 64 + 4], 0xFF204060, 0));
    EXPECT_TRUE(near(pixels[4 * 64 + 12], 0xFFA0C0E0, 0));
}

} // namespace
} // namespace NX2::gpu::test
