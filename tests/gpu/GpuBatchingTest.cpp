// What a draw costs the driver: state sent only when it differs, and neighbouring draws of
// different textures joined into one draw over several texture units with the same pixels.
#include "GpuFixture.h"

#include <cstring>

namespace NX2::gpu::test {
namespace {

class GpuBatching : public GpuTest {
protected:
    // A device whose draws may read at most `units` textures (0: what the driver offers).
    void makeDeviceWithUnits(int units)
    {
        Caps caps;
        ASSERT_EQ(factory->deviceCaps(0, caps), Result::Ok);
        caps.textureUnits = units;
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
// draws must blend in exactly the order of the separate ones.
TEST_F(GpuBatching, AlternatingPicturesGiveTheSamePixelsJoinedOrApart)
{
    struct Run {
        std::vector<uint32_t> pixels;
        uint64_t driverDraws = 0;
    };
    auto draw = [&](int units) {
        makeDeviceWithUnits(units);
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

    const Run apart = draw(1);
    EXPECT_EQ(apart.driverDraws, 301u);
    EXPECT_TRUE(near(apart.pixels[60 * 64 + 60], 0xFF00FF00, 0));
    for (int units : {0, 2, 3}) {
        const Run joined = draw(units);
        EXPECT_LT(joined.driverDraws, apart.driverDraws) << units << " units";
        if (units != 2) {  // one draw a blend state
            EXPECT_EQ(joined.driverDraws, 3u) << units << " units";
        }
        ASSERT_EQ(joined.pixels.size(), apart.pixels.size());
        for (size_t i = 0; i < apart.pixels.size(); ++i)
            ASSERT_TRUE(near(joined.pixels[i], apart.pixels[i], 0))
                << units << " units, pixel " << i % 64 << "," << i / 64;
    }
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
