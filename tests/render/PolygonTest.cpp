#include "engine/render/Polygon.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

Polygon polygonOf(std::initializer_list<PointF> points, bool closed)
{
    Polygon polygon;
    polygon.closed = closed;
    for (const PointF& p : points) {
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        polygon.addVertex(v);
    }
    return polygon;
}

} // namespace

TEST(Polygon, SmoothingAClosedSquare)
{
    Polygon square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    square.vertices[2].color = Color::RED;
    square.smooth(square, 0, 3, 4, false);
    ASSERT_EQ(square.vertexCount(), 13);
    EXPECT_TRUE(square.closed);
    EXPECT_TRUE(square.shapeChanged);
    // The original points stand every fourth vertex, whole records included.
    EXPECT_EQ(square[0].position(), PointF(0, 0));
    EXPECT_EQ(square[4].position(), PointF(10, 0));
    EXPECT_EQ(square[8].position(), PointF(10, 10));
    EXPECT_EQ(square[8].color, Color::RED);
    EXPECT_EQ(square[12].position(), PointF(0, 10));
    // Interior points run from the segment's start to its end and bulge outwards.
    EXPECT_LT(square[1].x, square[2].x);
    EXPECT_LT(square[2].x, square[3].x);
    EXPECT_LT(square[2].y, 0.0f);
    EXPECT_EQ(square[2].color, Color::WHITE);
}

TEST(Polygon, SmoothingEdgeCases)
{
    Polygon open = polygonOf({{0, 0}, {5, 5}, {10, 0}}, false);
    Polygon same;
    open.smooth(same, 0, 3, 1, false);   // an end beyond the count is the last vertex
    ASSERT_EQ(same.vertexCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(same[i].position(), open[i].position());
    EXPECT_FALSE(same.closed);

    // Sharp ends: the curve leaves and arrives with zero tangent, so the first interior point
    // hugs the start far closer than a plain curve's does.
    Polygon sharp, soft;
    open.smooth(sharp, 0, 2, 10, true);
    open.smooth(soft, 0, 2, 10, false);
    ASSERT_EQ(sharp.vertexCount(), 21);
    const float sharpStep = sharp[1].x * sharp[1].x + sharp[1].y * sharp[1].y;
    const float softStep = soft[1].x * soft[1].x + soft[1].y * soft[1].y;
    EXPECT_LT(sharpStep, softStep * 0.5f);

    // A start beyond an open polygon's end still terminates.
    Polygon wild;
    open.smooth(wild, 7, 2, 2, false);
    EXPECT_GE(wild.vertexCount(), 1);
}

TEST(Polygon, PerimeterOfOpenAndClosedPaths)
{
    Polygon segment = polygonOf({{0, 0}, {3, 4}}, false);
    EXPECT_EQ(segment.getEdgeCount(), 1);
    EXPECT_FLOAT_EQ(segment.perimeter(), 5.0f);
    segment.closed = true;
    EXPECT_FLOAT_EQ(segment.perimeter(), 10.0f);
    EXPECT_EQ(Polygon().perimeter(), 0.0f);
    Polygon empty;
    empty.closed = false;
    EXPECT_EQ(empty.getEdgeCount(), -1);
    EXPECT_EQ(empty.perimeter(), 0.0f);
}

TEST(Polygon, AddPointUniqueComparesWithBothEnds)
{
    Polygon polygon;
    EXPECT_TRUE(polygon.addPointUnique({0, 0}));
    EXPECT_FALSE(polygon.addPointUnique({0.0005f, -0.0005f}));
    EXPECT_TRUE(polygon.addPointUnique({5, 0}));
    EXPECT_FALSE(polygon.addPointUnique({5, 0.0009f}));
    EXPECT_TRUE(polygon.addPointUnique({5, 5}));
    EXPECT_TRUE(polygon.addPointUnique({5, 0}));   // only the first and the last count
    EXPECT_EQ(polygon.vertexCount(), 4);
}
