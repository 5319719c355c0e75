/*
 * Tests Color packing, named constants and equality, and the geometry of Quad: corner order for
 * negative rectangles, hit tests that include only the top and left edges, mirroring and rotating
 * transforms, degenerate corners, the codes sideOfEdge returns, translation, colour
 * multiplication, texture coordinates, winding and reset.
 */
#include "engine/render/Color.h"
#include "engine/render/Matrix3x3.h"
#include "engine/render/Quad.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

TEST(Color, PackingRoundsAndSaturates)
{
    struct Case {
        float a, r, g, b;
        uint32_t packed;
    };
    // Each component is scaled by 255 and rounded to the nearest value, so 0.25 × 255 = 63.75
    // becomes 0x40. Values out of range clamp, so 1.2 gives 0xFF, −0.3 gives 0 and 1e30 gives
    // 0xFF, and a NaN component packs as 0.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, 0.0f, 0xFF804000u},
        {1.2f, -0.3f, 0.998f, 254.4f / 255.0f, 0xFF00FEFEu},
        {0.0f, 0.0f, 0.0f, 1e30f, 0x000000FFu},
        {NAN, 1.0f, 1.0f, 1.0f, 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        Color color;
        color.alpha = c.a;
        color.red = c.r;
        color.green = c.g;
        color.blue = c.b;
        // The components are written directly, so toColor32 has to rebuild the packed word from
        // them.
        color.toColor32();
        EXPECT_EQ(color.argb, c.packed) << std::hex << c.packed;
    }
}

TEST(Color, NamedConstantsAndWordConstructor)
{
    EXPECT_EQ(Color::WHITE.argb, 0xFFFFFFFFu);
    EXPECT_EQ(Color::GRAY.argb, 0xFF808080u);
    EXPECT_EQ(Color::YELLOW.argb, 0xFFFFFF00u);
    EXPECT_EQ(Color::MAGENTA.argb, 0xFFFF00FFu);

    // This decimal word is 0xFF0000FF; building a colour from it also fills the float components,
    // which is why it equals BLUE.
    const Color blue(static_cast<uint32_t>(4278190335u));
    EXPECT_EQ(blue, Color::BLUE);
    EXPECT_EQ(blue.argb, 0xFF0000FFu);

    // Equality ignores the packed word.
    Color stale = Color::RED;
    stale.argb = 0;
    EXPECT_EQ(stale, Color::RED);
    Color nan = Color::RED;
    nan.green = NAN;
    // Because comparison uses the float components, a NaN component makes a colour unequal even to
    // itself.
    EXPECT_NE(nan, nan);
}

TEST(Quad, NegativeRectangleHasNormalisedCornersButRejectsEveryPoint)
{
    const Quad quad(RectangleF(10, 20, -4, 5));
    const float xs[4] = {6, 10, 10, 6};
    const float ys[4] = {20, 20, 25, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.vertices[i].x, xs[i]);
        EXPECT_EQ(quad.vertices[i].y, ys[i]);
    }
    // The bounds keep the rectangle as given, with its negative width, while the corners are
    // normalised to run from x = 6 to 10.
    EXPECT_EQ(quad.getBounds(), RectangleF(10, 20, -4, 5));
    // Every probe is rejected, including points inside the normalised corners and the corner (10,
    // 20) itself.
    for (const PointF p : {PointF(7, 22), PointF(10, 20), PointF(6, 21), PointF(9.9f, 24.9f)})
        EXPECT_FALSE(quad.contains(p)) << p.x << "," << p.y;
}

TEST(Quad, HitTestIncludesTopLeftEdgesOnly)
{
    const Quad quad(RectangleF(0, 0, 10, 10));
    EXPECT_TRUE(quad.contains({0, 0}));
    EXPECT_TRUE(quad.contains({9.99f, 9.99f}));
    // Points on the right and bottom edges are excluded, so the quad covers the half-open span
    // from 0 up to, but not including, 10 on each axis.
    EXPECT_FALSE(quad.contains({10, 5}));
    EXPECT_FALSE(quad.contains({5, 10}));
    EXPECT_FALSE(quad.contains({-0.01f, 5}));
}

TEST(Quad, MirroringTransformKeepsClockwiseOrder)
{
    Quad quad(RectangleF(0, 0, 10, 10));
    quad.vertices[1].u = 0.75f;
    Matrix3x3 mirror;
    mirror.setTransform(0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    quad.transform(mirror);

    EXPECT_TRUE(quad.isConvex());
    // Corner 1 (x = 10) went to x = -10 and was exchanged with corner 3.
    EXPECT_EQ(quad.vertices[3].x, -10.0f);
    // The u set on corner 1 moved with it into slot 3, so the exchange moves whole vertex records
    // and not just positions.
    EXPECT_EQ(quad.vertices[3].u, 0.75f);
    EXPECT_EQ(quad.vertices[1].x, 0.0f);
    EXPECT_EQ(quad.vertices[1].y, 10.0f);
    EXPECT_EQ(quad.getBounds(), RectangleF(-10, 0, 10, 10));
    EXPECT_TRUE(quad.contains({-5, 5}));
    EXPECT_FALSE(quad.contains({5, 5}));
}

TEST(Quad, RotatedQuadUsesEdgeTests)
{
    Quad quad(RectangleF(-5, -5, 10, 10));
    Matrix3x3 rotate;
    rotate.setTransform(0.0f, 0.0f, static_cast<float>(M_PI / 4), 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    quad.transform(rotate);
    EXPECT_FALSE(quad.isRectangle());
    EXPECT_TRUE(quad.isConvex());
    EXPECT_TRUE(quad.contains({0, 0}));
    // The diamond's half-diagonal is 5√2 ≈ 7.07, so (6.5, 0) is inside.
    EXPECT_TRUE(quad.contains({6.5f, 0}));
    // Inside the bounds, outside the diamond.
    EXPECT_FALSE(quad.contains({6, 6}));
}

TEST(Quad, DegenerateQuads)
{
    Quad point;
    for (Vertex& v : point.vertices) {
        v.x = 3;
        v.y = 3;
    }
    point.markStale();
    // When all four corners coincide, no point is contained, not even the shared point.
    EXPECT_FALSE(point.contains({3, 3}));

    // A segment: rejected while its zero-height bounds are current, and with stale bounds
    // accepted on its line only.
    Quad segment;
    const float xs[4] = {0, 10, 10, 0};
    for (int i = 0; i < 4; ++i)
        segment.vertices[i].x = xs[i];
    segment.markStale();
    EXPECT_TRUE(segment.contains({5, 0}));
    // (20, 0) is past the segment's end but on its line, and it is still accepted while the bounds
    // are stale.
    EXPECT_TRUE(segment.contains({20, 0}));
    EXPECT_FALSE(segment.contains({5, 1}));
    segment.getBounds();
    EXPECT_FALSE(segment.contains({5, 0}));
}

TEST(Quad, SideOfEdge)
{
    const PointF a(0, 0), b(10, 0);
    EXPECT_EQ(Quad::sideOfEdge({5, 5}, a, b), 0);   // below a left-to-right top edge: inside
    // A point on the edge's line beyond its end gives 1, and (5, −5), above the edge, gives 2.
    EXPECT_EQ(Quad::sideOfEdge({20, 0}, a, b), 1);
    EXPECT_EQ(Quad::sideOfEdge({5, -5}, a, b), 2);
    // When both ends are equal the edge is a single point: the result is 3 if the probe coincides
    // with it and 4 otherwise.
    EXPECT_EQ(Quad::sideOfEdge({0, 0}, a, a), 3);
    EXPECT_EQ(Quad::sideOfEdge({1, 0}, a, a), 4);
}

TEST(Quad, TranslateKeepsCurrentBoundsAndColoursMultiply)
{
    Quad quad(RectangleF(0, 0, 4, 2));
    quad.translate({3, -1});
    EXPECT_EQ(quad.getBounds(), RectangleF(3, -1, 4, 2));
    // translate shifts the bounds with the corners, so the new top-left corner (3, −1) passes the
    // top-left-inclusive test.
    EXPECT_TRUE(quad.contains({3, -1}));

    for (Vertex& v : quad.vertices)
        v.color.argb = 0x12345678u;   // stale words
    quad.multiplyColor(Color::WHITE);
    // Multiplying by white leaves even a stale packed word untouched.
    EXPECT_EQ(quad.vertices[2].color.argb, 0x12345678u);
    // White times (a 0.5, r 1, g 0, b 1) packs to 0x80, 0xFF, 0x00 and 0xFF, which replaces the
    // stale word.
    quad.multiplyColor(Color(0.5f, 1.0f, 0.0f, 1.0f));
    for (const Vertex& v : quad.vertices)
        EXPECT_EQ(v.color.argb, 0x80FF00FFu);
}

TEST(Quad, TexCoordsFlipThenMapIntoTile)
{
    Quad quad(RectangleF(0, 0, 8, 8));
    quad.setTexCoords(RectangleF(0.5f, 0.25f, 0.5f, 0.5f), true, false);
    // The horizontal flip turns corner 0's u from 0 into 1 before it is mapped into the tile,
    // giving 0.5 + 1 × 0.5 = 1.0; v is not flipped and maps to 0.25.
    EXPECT_FLOAT_EQ(quad.vertices[0].u, 1.0f);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, 0.25f);
    EXPECT_FLOAT_EQ(quad.vertices[2].u, 0.5f);
    EXPECT_FLOAT_EQ(quad.vertices[2].v, 0.75f);
}

TEST(Quad, ReverseWindingAndReset)
{
    Quad quad(RectangleF(0, 0, 2, 2));
    quad.reverseWinding();
    // Once the winding is reversed the quad no longer counts as convex or as a rectangle, and a
    // second reversal restores both.
    EXPECT_FALSE(quad.isConvex());
    EXPECT_FALSE(quad.isRectangle());
    quad.reverseWinding();
    EXPECT_TRUE(quad.isConvex());
    EXPECT_TRUE(quad.isRectangle());
    quad.reset();
    EXPECT_EQ(quad.getBounds(), RectangleF());
    EXPECT_EQ(quad.vertices[2].x, 0.0f);
    // After reset every corner sits at zero, the bounds are empty, and the quad counts as a
    // rectangle again.
    EXPECT_TRUE(quad.isRectangle());
}
