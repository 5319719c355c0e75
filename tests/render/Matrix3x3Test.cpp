/*
 * Checks Matrix3x3's forward and inverse transform builders against known points and against each
 * other: pure translation, scaling about a pivot, the direction of rotation, that the two are
 * inverses in both orders over a table of pivots, turns, scales and skews, that degenerate inputs
 * still give finite inverses, and that product applies its right operand first. forward and
 * inverse build from the same nine TransformArgs, so each table row feeds both.
 */
#include "engine/render/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>

using NX2::Matrix3x3;

namespace {

struct TransformArgs {
    // In setTransform's argument order: pivot, rotation in radians, x and y scale, x and y skew,
    // translation.
    float px, py, r, sx, sy, kx, ky, tx, ty;
};

Matrix3x3 forward(const TransformArgs& a)
{
    Matrix3x3 m;
    m.setTransform(a.px, a.py, a.r, a.sx, a.sy, a.kx, a.ky, a.tx, a.ty);
    return m;
}

Matrix3x3 inverse(const TransformArgs& a)
{
    Matrix3x3 m;
    m.setInverseTransform(a.px, a.py, a.r, a.sx, a.sy, a.kx, a.ky, a.tx, a.ty);
    return m;
}

void expectNear(const Matrix3x3& m, const Matrix3x3& expected, float tolerance)
{
    // Walks the nine elements from m00 onward, relying on them lying next to each other in the
    // matrix.
    const float* got = &m.m00;
    const float* want = &expected.m00;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

void expectFinite(const Matrix3x3& m)
{
    const float* values = &m.m00;
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(std::isfinite(values[i])) << "element " << i << " = " << values[i];
}

} // namespace

TEST(Matrix3x3, PureTranslationIgnoresPivot)
{
    // With no turn, unit scale and no skew the pivot (123, -77) changes nothing, and the inverse
    // is the negated translation.
    const TransformArgs args{123.0f, -77.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 7.5f, -3.0f};
    Matrix3x3 expected;
    expected.m02 = 7.5f;
    expected.m12 = -3.0f;
    EXPECT_EQ(forward(args), expected);
    expected.m02 = -7.5f;
    expected.m12 = 3.0f;
    EXPECT_EQ(inverse(args), expected);
}

TEST(Matrix3x3, ScalingAboutPivotKeepsPivotPlusTranslation)
{
    const Matrix3x3 m = forward({10.0f, 10.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0.0f, 4.0f, -6.0f});
    float x = 0, y = 0;
    // The pivot (10,10) stays put and then moves by (4,-6) to (14,4); (11,11) lies one unit off it
    // in each axis, so scales 2 and 3 put it at (16,7).
    m.transformPoint(10.0f, 10.0f, x, y);
    EXPECT_FLOAT_EQ(x, 14.0f);
    EXPECT_FLOAT_EQ(y, 4.0f);
    m.transformPoint(11.0f, 11.0f, x, y);
    EXPECT_FLOAT_EQ(x, 16.0f);
    EXPECT_FLOAT_EQ(y, 7.0f);
}

TEST(Matrix3x3, RotationTurnsXAxisTowardsY)
{
    // A quarter turn sends (1,0) to (0,1): positive angles turn the x axis toward y.
    const Matrix3x3 m = forward({0.0f, 0.0f, static_cast<float>(M_PI / 2), 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    float x = 0, y = 0;
    m.transformPoint(1.0f, 0.0f, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 1.0f, 1e-6f);
}

TEST(Matrix3x3, TransformTimesInverseIsIdentity)
{
    const TransformArgs table[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {5.0f, -3.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0.0f, 10.0f, 20.0f},
        {12.0f, 7.0f, 0.0f, 1.5f, -2.0f, 0.3f, -0.4f, -8.0f, 3.0f},   // zero rotation, both skews
        {12.0f, 7.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f},
        {-4.0f, 9.0f, 0.7f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {30.0f, 40.0f, -2.5f, 0.8f, 1.7f, 0.0f, 0.0f, -15.0f, 60.0f},
        {64.0f, 32.0f, 3.1f, -1.0f, 1.0f, 0.5f, 0.2f, 100.0f, -50.0f},
        {1.0f, 2.0f, 1.2f, 3.0f, 0.25f, -0.6f, 0.9f, 0.5f, 0.5f},
    };
    for (const TransformArgs& args : table) {
        SCOPED_TRACE(::testing::Message() << "r=" << args.r << " sx=" << args.sx << " kx=" << args.kx);
        // Both orders must give the identity within 1e-4, so the inverse holds on either side.
        expectNear(Matrix3x3::product(forward(args), inverse(args)), Matrix3x3::IDENTITY, 1e-4f);
        expectNear(Matrix3x3::product(inverse(args), forward(args)), Matrix3x3::IDENTITY, 1e-4f);
    }
}

TEST(Matrix3x3, DegenerateInverseStaysFinite)
{
    // Zero scales, or skews with 1 − kx·ky = 0, leave no true inverse; each row must still give
    // finite numbers.
    const TransformArgs table[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {50.0f, 80.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 300.0f, -200.0f},
        {50.0f, 80.0f, 0.0f, 0.0f, 2.0f, 0.5f, 0.3f, 300.0f, -200.0f},
        {50.0f, 80.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 300.0f, -200.0f},
        {50.0f, 80.0f, 0.8f, 0.5f, 0.0f, 3.0f, 2.0f, 300.0f, -200.0f},
        {10.0f, 10.0f, 0.0f, 1.0f, 1.0f, 2.0f, 0.5f, 5.0f, 5.0f},   // 1 − kx·ky = 0
        {10.0f, 10.0f, 1.0f, 0.0f, 0.0f, 2.0f, 0.5f, 5.0f, 5.0f},
    };
    for (const TransformArgs& args : table) {
        SCOPED_TRACE(::testing::Message() << "r=" << args.r << " sx=" << args.sx << " kx=" << args.kx);
        expectFinite(inverse(args));
    }
    const Matrix3x3 m = inverse({0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // A zero x scale puts MAXF in m00 rather than an infinity, and the y axis at scale 1 keeps m11
    // at 1.
    EXPECT_EQ(m.m00, Matrix3x3::MAXF);
    EXPECT_EQ(m.m11, 1.0f);
}

TEST(Matrix3x3, ProductOrderAppliesRightOperandFirst)
{
    const Matrix3x3 a = forward({0.0f, 0.0f, 0.5f, 2.0f, 1.0f, 0.0f, 0.0f, 3.0f, 4.0f});
    const Matrix3x3 b = forward({1.0f, 1.0f, 0.0f, 1.0f, 3.0f, 0.2f, 0.0f, -1.0f, 2.0f});
    // Identity on either side must leave a exactly, so the tolerance is zero.
    expectNear(Matrix3x3::product(a, Matrix3x3::IDENTITY), a, 0.0f);
    expectNear(Matrix3x3::product(Matrix3x3::IDENTITY, a), a, 0.0f);

    float bx = 0, by = 0, abx = 0, aby = 0, x = 0, y = 0;
    b.transformPoint(7.0f, -2.0f, bx, by);
    a.transformPoint(bx, by, x, y);
    // Applying b and then a to (7,-2) must match a single pass through product(a, b).
    Matrix3x3::product(a, b).transformPoint(7.0f, -2.0f, abx, aby);
    EXPECT_NEAR(abx, x, 1e-4f);
    EXPECT_NEAR(aby, y, 1e-4f);
}

TEST(Matrix3x3, SelfAssignmentAndScaling)
{
    Matrix3x3 m = Matrix3x3::scaling(2.0f, 3.0f, 1.0f);
    const Matrix3x3 copy(m);
    // Assigning the matrix to itself must leave it unchanged.
    m = *&m;
    EXPECT_EQ(m, copy);
    EXPECT_EQ(m.m00, 2.0f);
    EXPECT_EQ(m.m11, 3.0f);
    EXPECT_EQ(m.m02, 0.0f);
    // setIdentity returns the matrix, so its result compares directly.
    EXPECT_EQ(m.setIdentity(), Matrix3x3::IDENTITY);
}
