/*
 * Checks the numeric helpers and Random. wrapValue returns a remainder that takes the sign of the
 * modulus. approachValue steps a position and velocity towards a target: it accelerates, cruises
 * at the speed limit, brakes once the braking distance exceeds what is left, and lands at rest.
 * Random reproduces Java's generator, so a seed gives Java's draws, and equal seeds give equal
 * sequences.
 */
#include "engine/app/Numeric.h"
#include "engine/app/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(WrapValue, ResultTakesTheSignOfTheModulus)
{
    struct Case { float x, m, expected; };
    // Worked: -7 wrap 3 is -7 - 3 * floor(-7 / 3) = -7 + 9 = 2, and 7 wrap -3 is 7 - (-3) *
    // floor(-7 / 3) = 7 - 9 = -2.
    const Case cases[] = {
        {7, 3, 1}, {-7, 3, 2}, {-6, 3, 0}, {7, -3, -2}, {-7, -3, -1}, {6, -3, 0}, {0, 3, 0}, {2.5f, 1, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(NX2::wrapValue(c.x, c.m), c.expected) << c.x << " wrap " << c.m;
    const float twoPi = 6.2831853f;
    EXPECT_NEAR(NX2::wrapValue(-0.5f, twoPi), twoPi - 0.5f, 1e-5f);
}

TEST(ApproachValue, AcceleratesCruisesBrakesAndLands)
{
    float position = 0, velocity = 0;
    // Speeds up by acceleration * ms / 1000 per step.
    NX2::approachValue(100, position, velocity, 50, 100, 100, 1000);
    EXPECT_FLOAT_EQ(velocity, 10);
    // The position moves by the new velocity over the step: 10 * 0.1 = 1.
    EXPECT_FLOAT_EQ(position, 1);
    for (int i = 0; i < 10; ++i)
        NX2::approachValue(100, position, velocity, 50, 100, 100, 1000);
    EXPECT_FLOAT_EQ(velocity, 50); // limited to the maximum speed

    // Braking distance 50^2 / 200 = 12.5 exceeds the 10 left: the speed falls.
    position = 990;
    NX2::approachValue(100, position, velocity, 50, 100, 100, 1000);
    // The velocity is updated before the position: 40 = 50 - 10, then 994 = 990 + 40 * 0.1.
    EXPECT_FLOAT_EQ(velocity, 40);
    EXPECT_FLOAT_EQ(position, 994);

    // A step that would overshoot lands on the target at rest.
    position = 999;
    velocity = 30;
    NX2::approachValue(100, position, velocity, 50, 100, 1, 1000);
    EXPECT_FLOAT_EQ(position, 1000);
    EXPECT_FLOAT_EQ(velocity, 0);

    // At rest on the target it stays there.
    NX2::approachValue(100, position, velocity, 50, 100, 100, 1000);
    EXPECT_FLOAT_EQ(position, 1000);
    EXPECT_FLOAT_EQ(velocity, 0);

    // Towards a target below.
    position = 0;
    velocity = 0;
    NX2::approachValue(100, position, velocity, 50, 100, 100, -1000);
    // With a negative target the velocity builds up below zero.
    EXPECT_FLOAT_EQ(velocity, -10);
}

namespace {

// Takes the state bits above the low 16, truncated to 32 bits and read as signed, which is the raw
// value Java's generator would return for that step.
int32_t lastDraw(const NX2::Random& r)
{
    return static_cast<int32_t>(static_cast<uint32_t>(r.state() >> 16));
}

} // namespace

TEST(Random, ReproducesJavaSequence)
{
    NX2::Random r(0);
    const int32_t javaDraws[] = {-1155484576, -723955400, 1033096058};
    const int32_t expected[] = {4, 0, 8};
    for (int i = 0; i < 3; ++i) {
        // Each nextInt call advances the state by exactly one step, so after each draw lastDraw
        // matches the Java draws in order.
        EXPECT_EQ(r.nextInt(0, 10), expected[i]);
        EXPECT_EQ(lastDraw(r), javaDraws[i]);
    }

    NX2::Random a(12345), b(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.nextInt(-50, 50), b.nextInt(-50, 50));
}

TEST(Random, RangesAndSteps)
{
    NX2::Random r(42);
    const uint64_t before = r.state();
    // Equal bounds return the bound without stepping the generator.
    EXPECT_EQ(r.nextInt(5, 5), 5);
    EXPECT_EQ(r.state(), before); // no step

    // [0, 1) holds only 0, but the draw still steps the state.
    EXPECT_EQ(r.nextInt(0, 1), 0);
    EXPECT_NE(r.state(), before); // but a step here

    bool sawOne = false, sawTen = false;
    for (int i = 0; i < 2000; ++i) {
        // Reversed bounds give (0, 10], so every value lies in 1..10 and both ends are seen within
        // 2000 draws.
        const int32_t v = r.nextInt(10, 0);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 10);
        sawOne |= v == 1;
        sawTen |= v == 10;
        // The span from INT_MIN to INT_MAX does not fit in int32; the exclusive end is never
        // returned, in either direction.
        const int32_t wide = r.nextInt(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        const int32_t wideDown = r.nextInt(INT_MAX, INT_MIN);
        EXPECT_GT(wideDown, INT_MIN);
        const float f = r.nextFloat(0, 1);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    EXPECT_TRUE(sawOne);
    EXPECT_TRUE(sawTen);
}

TEST(Random, FloatUsesTheTop24Bits)
{
    NX2::Random r(0);
    const float f = r.nextFloat(0, 1);
    // java's nextFloat with seed 0 starts with 0.73096776.
    EXPECT_FLOAT_EQ(f, 0.73096776f);
    // A fresh generator with the same seed draws the same fraction, scaled as low + (high - low) *
    // f.
    EXPECT_FLOAT_EQ(NX2::Random(0).nextFloat(10, 20), 10 + 10 * f);
}

TEST(Random, ApplicationWideInstance)
{
    // The random generator is application-wide and shared; resetting it to null afterwards leaves
    // no generator behind for later cases.
    NX2::setRandom(std::make_shared<NX2::Random>(7));
    ASSERT_TRUE(NX2::getRandom());
    EXPECT_EQ(NX2::getRandom()->nextInt(0, 100), NX2::Random(7).nextInt(0, 100));
    NX2::setRandom(nullptr);
    EXPECT_FALSE(NX2::getRandom());
}
