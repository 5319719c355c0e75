// Curves, gradients, shape frames and mesh-list choices as the simulation evaluates them.
#include "particles/ParticleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace ParticleTest;

namespace {

// Frame data stays default. Only the count and the timing fields matter to frameIndex.
particles::Shape shapeOf(uint32_t frames, float rate, int32_t loops, bool reverse = false, bool pingPong = false)
{
    particles::Shape s;
    s.frames.resize(frames);
    s.frameRate = rate;
    s.loopCount = loops;
    s.reverse = reverse;
    s.pingPong = pingPong;
    return s;
}

} // namespace

TEST(ParticleEvaluation, ShapeFrameIndex)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        particles::Shape shape;
        float age;
        uint32_t frame;
    };
    const Case cases[] = {
        {"one frame", shapeOf(1, 50, 0), 3.7f, 0},
        {"no frames", shapeOf(0, 50, 0), 3.7f, 0},
        {"first pass start", shapeOf(4, 10, 2), 0.0f, 0},
        {"first pass end", shapeOf(4, 10, 2), 0.35f, 3},
        {"second pass", shapeOf(4, 10, 2), 0.55f, 1},
        {"second pass end", shapeOf(4, 10, 2), 0.79f, 3},
        {"loops used up", shapeOf(4, 10, 2), 0.8f, 0},
        {"loops used up later", shapeOf(4, 10, 2), 3.0f, 0},
        {"endless", shapeOf(4, 10, 0), 3.05f, 2},
        {"reverse", shapeOf(4, 10, 0, true), 0.05f, 3},
        {"ping-pong forward end", shapeOf(5, 1, 0, false, true), 4.0f, 4},
        {"ping-pong back", shapeOf(5, 1, 0, false, true), 5.0f, 3},
        {"ping-pong back to start", shapeOf(5, 1, 0, false, true), 8.0f, 0},
        {"ping-pong again", shapeOf(5, 1, 0, false, true), 9.0f, 1},
        {"ping-pong one loop", shapeOf(5, 1, 1, false, true), 8.0f, 0},
        {"infinite rate", shapeOf(4, inf, 0), 1.0f, 0},
        {"not a number", shapeOf(4, 10, 0), nan, 0},
        {"beyond 64 bits", shapeOf(4, 1e30f, 0), 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shape.frameIndex(c.age), c.frame) << c.what;
    // Frames 0 to 3 twice through the first 0.8 s, every 0.1 s.
    const particles::Shape twice = shapeOf(4, 10, 2);
    // Sampling at the middle of each 0.1 s step avoids float rounding right at frame boundaries.
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ(twice.frameIndex(0.1f * static_cast<float>(step) + 0.05f), static_cast<uint32_t>(step % 4)) << step;
}

TEST(ParticleEvaluation, CurvesAndGradients)
{
    struct CurveCase {
        const char* what;
        particles::Curve curve;
        float t;
        float value;
    };
    const CurveCase curves[] = {
        {"smooth middle", curve({{0, 0}, {1, 1}}, true), 0.5f, 0.5f},
        {"smooth quarter", curve({{0, 0}, {1, 1}}, true), 0.25f, 0.15625f},
        {"linear quarter", curve({{0, 0}, {1, 1}}), 0.25f, 0.25f},
        {"before the first key", curve({{1, 3}, {2, 5}}), 0.0f, 3.0f},
        {"after the last key", curve({{1, 3}, {2, 5}}), 9.0f, 5.0f},
        {"one key", curve({{1, 7}}), 0.5f, 7.0f},
        {"third segment", curve({{0, 0}, {1, 10}, {2, 30}}), 1.5f, 20.0f},
        {"keys at one time", curve({{0, 0}, {1, 10}, {1, 30}, {2, 30}}), 1.0f, 10.0f},
    };
    for (const CurveCase& c : curves)
        EXPECT_FLOAT_EQ(c.curve.evaluate(c.t), c.value) << c.what;

    particles::ColorGradient g;
    g.keys = {{0, 0, 0, 0, 0}, {1, 1, 0.5f, 0.25f, 1}};
    const particles::Rgba half = g.evaluate(0.5f);
    // Repeating twice maps t = 0.75 to 1.5, whose fraction 0.5 must give the same colour as the
    // unrepeated gradient at 0.5.
    particles::ColorGradient repeated = g;
    repeated.repeat = 2;
    const particles::Rgba repeatedAt = repeated.evaluate(0.75f);
    EXPECT_FLOAT_EQ(repeatedAt.red, half.red);
    EXPECT_FLOAT_EQ(repeatedAt.green, half.green);
    EXPECT_FLOAT_EQ(repeatedAt.blue, half.blue);
    EXPECT_FLOAT_EQ(repeatedAt.alpha, half.alpha);
    // Beyond the last key or before the first, the end key's colour holds.
    EXPECT_FLOAT_EQ(g.evaluate(2.0f).green, 0.5f);
    EXPECT_FLOAT_EQ(g.evaluate(-1.0f).red, 0.0f);

    particles::ColorGradient one;
    one.keys = {{0.3f, 0.1f, 0.2f, 0.3f, 0.4f}};
    for (float t : {-1.0f, 0.0f, 0.3f, 5.0f})
        EXPECT_FLOAT_EQ(one.evaluate(t).blue, 0.3f) << t;
    // Repeating over keys that all sit at one time: the first key, not a division by nothing.
    particles::ColorGradient flat;
    flat.keys = {{0.5f, 0.1f, 0, 0, 1}, {0.5f, 0.9f, 0, 0, 1}};
    flat.repeat = 3;
    EXPECT_FLOAT_EQ(flat.evaluate(0.75f).red, 0.1f);
}

TEST(ParticleEvaluation, MeshListChoiceFollowsTheWeights)
{
    auto listOf = [](std::initializer_list<uint32_t> weights) {
        particles::MeshList list;
        for (uint32_t w : weights) {
            list.entries.push_back({0, w, 0.0f, false, nullptr});
            list.weightSum += w;
        }
        return list;
    };
    std::mt19937 random(7);
    // The weights sum to 4. Value 0 falls in entry 0's single unit, and values 1 and 3 fall in
    // entry 2's three units. Entry 1 has no units and is never chosen. So 4000 draws expect about
    // 1000 and 3000.
    const particles::MeshList weighted = listOf({1, 0, 3});
    int counts[3] = {};
    for (int i = 0; i < 4000; ++i)
        ++counts[weighted.choose(static_cast<uint32_t>(random()))];
    EXPECT_EQ(counts[1], 0);
    EXPECT_NEAR(counts[0], 1000, 150);
    EXPECT_NEAR(counts[2], 3000, 150);
    EXPECT_EQ(weighted.choose(0), 0);
    EXPECT_EQ(weighted.choose(1), 2);
    EXPECT_EQ(weighted.choose(3), 2);

    // When every weight is 0, the choice is spread evenly over the entries, about 2000 of 4000
    // each.
    const particles::MeshList unweighted = listOf({0, 0});
    int zeros = 0;
    for (int i = 0; i < 4000; ++i)
        zeros += unweighted.choose(static_cast<uint32_t>(random())) == 0 ? 1 : 0;
    EXPECT_NEAR(zeros, 2000, 150);

    // An empty list gives -1. A single entry is chosen even when its weight is 0.
    EXPECT_EQ(listOf({}).choose(5), -1);
    EXPECT_EQ(listOf({0}).choose(5), 0);
}
