// The particle simulation with fixed seeds: emission by rate and duration, life, drawing in
// batches with the layer's blend, colours, sub-emitters and repeatability.
#include "particles/ParticleFixtures.h"
#include "platform/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ParticleTest;
using particles::EmitterInstance;

namespace {

// One layer: rate particles a second for duration seconds (0: for ever), each living life seconds.
particles::Emitter emitterOf(float rate, float duration, float life)
{
    particles::Emitter e = minimalEmitter("e");
    e.curve(1) = curve({{0, rate}});
    e.curve(2) = curve({{0, duration}});
    particles::Layer l = minimalLayer("l");
    l.curve(1) = curve({{0, life}});
    l.curve(2) = curve({{0, 30}});
    l.curve(3) = curve({{0, 4}});
    l.curve(4) = curve({{0, 1}});
    l.curve(6) = curve({{0, 360}});
    l.curve(9) = curve({{0, 1}});
    l.curve(10) = curve({{0, 1}});
    l.flag8 = true;
    e.layers.push_back(std::move(l));
    return e;
}

void run(EmitterInstance& instance, float seconds, bool emitting = true)
{
    const int steps = static_cast<int>(std::lround(seconds / 0.01f));
    for (int i = 0; i < steps; ++i) {
        instance.move(0.0f, 0.01f, 0.0f, 0.0f, 0.0f, emitting);
        instance.advance(0.0f, 0.01f);
    }
}

struct Drawing {
    RecordingDevice device;
    particles::ParticleLibrary library;
    Drawing() { library.attachDevice(&device); }
};

} // namespace

TEST(ParticleSimulation, RateDurationAndLifeDecideTheLiveParticles)
{
    const particles::Emitter endless = emitterOf(50, 0, 10);
    EmitterInstance a(endless, 1);
    run(a, 1.0f);
    EXPECT_EQ(a.getParticleCount(), 50);

    // A burst: 0.2 s of emission, half a second of life; then nothing lives.
    const particles::Emitter burst = emitterOf(50, 0.2f, 0.5f);
    EmitterInstance b(burst, 1);
    run(b, 0.2f);
    EXPECT_EQ(b.getParticleCount(), 10);
    run(b, 0.3f);
    EXPECT_TRUE(b.hasParticles());
    EXPECT_EQ(b.getParticleCount(), 10);
    run(b, 0.25f);
    EXPECT_FALSE(b.hasParticles());
    run(b, 1.0f);
    EXPECT_FALSE(b.hasParticles());

    // A restart empties the instance in place and emits from the start again.
    run(a, 0.1f);
    a.restart();
    EXPECT_EQ(a.getParticleCount(), 0);
    run(a, 0.1f);
    EXPECT_EQ(a.getParticleCount(), 5);
    // Not emitting: the live particles go on, no new ones come.
    run(a, 0.5f, false);
    EXPECT_EQ(a.getParticleCount(), 5);
}

TEST(ParticleSimulation, SeedsSeparateInstancesAndRepeatRuns)
{
    const particles::Emitter e = emitterOf(40, 0, 5);
    auto verticesOf = [&e](uint32_t seed) {
        Drawing d;
        EmitterInstance instance(e, seed);
        run(instance, 0.5f);
        EXPECT_TRUE(instance.render(d.library));
        return d.device.drawn;
    };
    const auto first = verticesOf(7);
    ASSERT_EQ(first.size(), 80u);
    const auto again = verticesOf(7);
    const auto other = verticesOf(8);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(first[0])), 0);
    ASSERT_EQ(other.size(), first.size());
    EXPECT_NE(std::memcmp(first.data(), other.data(), first.size() * sizeof(first[0])), 0);
}

TEST(ParticleSimulation, DrawsInBatchesOf512WithTheLayersBlend)
{
    Drawing d;
    EXPECT_EQ(d.device.vertexBufferRequests.size(), 1u);
    EXPECT_EQ(d.device.vertexBufferRequests[0].count, 2048u);
    EXPECT_EQ(d.device.vertexBufferRequests[0].size, 28u);
    EXPECT_EQ(d.device.vertexBufferRequests[0].format, 0x1000du);

    const particles::Emitter many = emitterOf(1200, 0, 10);
    EmitterInstance instance(many, 3);
    run(instance, 1.0f);
    ASSERT_TRUE(instance.render(d.library));
    EXPECT_EQ(d.device.drawCounts, (std::vector<uint32_t>{512, 512, 176}));

    struct Case {
        bool flag8, flag1;
        std::pair<uint32_t, uint32_t> factors;
    };
    const Case cases[] = {
        {true, true, {4, 1}}, {true, false, {4, 5}}, {false, true, {1, 1}}, {false, false, {1, 5}}};
    for (const Case& c : cases) {
        particles::Emitter e = emitterOf(100, 0, 1);
        e.layers[0].flag8 = c.flag8;
        e.layers[0].flag1 = c.flag1;
        EmitterInstance one(e, 1);
        run(one, 0.05f);
        d.device.blendFactors.clear();
        ASSERT_TRUE(one.render(d.library));
        ASSERT_EQ(d.device.blendFactors.size(), 1u);
        EXPECT_EQ(d.device.blendFactors[0], c.factors) << c.flag8 << c.flag1;
    }
}

TEST(ParticleSimulation, ColoursFollowTheGradientOverLifeOrStayWithTheParticle)
{
    // One particle: 100 a second for a single step.
    particles::Emitter e = emitterOf(100, 0.01f, 1);
    e.layers[0].color.keys = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}};
    auto colourAt = [](EmitterInstance& instance) {
        Drawing d;
        instance.render(d.library);
        return d.device.drawn.empty() ? 0u : d.device.drawn[0].color;
    };
    EmitterInstance aging(e, 1);
    run(aging, 0.5f);
    ASSERT_EQ(aging.getParticleCount(), 1);
    // Half its life gone: half red, half blue, half alpha (red in the low byte).
    const uint32_t half = colourAt(aging);
    EXPECT_NEAR(int(half & 0xFF), 128, 1);
    EXPECT_EQ(half >> 8 & 0xFF, 0u);
    EXPECT_NEAR(int(half >> 16 & 0xFF), 128, 1);
    EXPECT_NEAR(int(half >> 24), 128, 1);

    e.layers[0].color.random = true;
    EmitterInstance fixed(e, 1);
    run(fixed, 0.1f);
    const uint32_t early = colourAt(fixed);
    run(fixed, 0.8f);
    EXPECT_EQ(colourAt(fixed), early);
}

TEST(ParticleSimulation, SubEmittersTravelOnlyWhenValueNineIsZero)
{
    for (uint32_t value9 : {0u, 1u}) {
        particles::Emitter e = emitterOf(20, 0, 5);
        e.value9 = value9;
        e.layers[0].subEmitters.push_back(emitterOf(100, 0, 5));
        EmitterInstance instance(e, 1);
        run(instance, 0.5f);
        // Ten particles of the layer, and with value 9 of 0 each brought its own emitter along.
        if (value9 == 0)
            EXPECT_GT(instance.getParticleCount(), 100);
        else
            EXPECT_EQ(instance.getParticleCount(), 10);
    }
}

// Sub-emitters on every particle, three deep, at a thousand particles a second each: unbounded,
// a second of it would make a billion particles. The effect's one budget bounds what the whole
// tree holds, and a full effect goes on with the slots it has.
TEST(ParticleSimulation, OneBudgetBoundsAWholeTreeOfSubEmitters)
{
    particles::Emitter tree = emitterOf(1000, 0, 5);
    for (int depth = 0; depth < 3; ++depth) {
        particles::Emitter parent = emitterOf(1000, 0, 5);
        parent.layers[0].subEmitters.push_back(std::move(tree));
        tree = std::move(parent);
    }
    EmitterInstance instance(tree, 1);
    run(instance, 1.0f);
    const int32_t full = instance.getParticleCount();
    EXPECT_GT(full, 4096);
    EXPECT_LE(static_cast<size_t>(full), particles::EFFECT_BUDGET);
    run(instance, 1.0f);
    EXPECT_LE(static_cast<size_t>(instance.getParticleCount()), particles::EFFECT_BUDGET);
    EXPECT_GT(instance.getParticleCount(), 0);
}
