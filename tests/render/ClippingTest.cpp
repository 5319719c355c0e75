/*
 * Tests the clipping routines. clipTriangle cuts a vertex triangle by a point triangle into a
 * Polygon and interpolates the attributes its mask selects, while intersectTriangles does the same
 * on positions alone into a Fan. Rectangle intersection, Fans_t shapes built by setRectangle,
 * intersect and transform, classifyClip's verdicts and clipQuad's ClipResult are covered too.
 * Results are judged by vertex count and by the shoelace area of the output, so each expected area
 * is the size of the overlap, with clockwise winding counted positive.
 */
#include "engine/render/Clipping.h"
#include "engine/render/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

// Builds a vertex whose colour comes from a packed ARGB word through setColor32; by default it is
// opaque white with u = v = 0.
Vertex vertexAt(float x, float y, uint32_t argb = 0xFFFFFFFFu, float u = 0, float v = 0)
{
    Vertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.color.setColor32(argb);
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Shoelace area of a polygon; clockwise on screen is positive.
float area(const std::vector<PointF>& points)
{
    float sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointF& a = points[i];
        // The modulo wraps the last point back to the first to close the polygon; an empty vector
        // skips the loop and gives 0.
        const PointF& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    // For the source triangle (0,0), (10,0), (0,10) the three terms are 0, 100 and 0, so the sum
    // 100 halves to 50, the area the identical case expects.
    return sum / 2;
}

// Reduces a clipped polygon to its positions so the area helper can measure it.
std::vector<PointF> pointsOf(const Polygon& polygon)
{
    std::vector<PointF> points;
    for (const Vertex& v : polygon.vertices)
        points.push_back(v.position());
    return points;
}

// Owns the three vertices so triangle() can hand out pointers into them; those pointers are valid
// only while the fixture lives.
struct TriangleFixture {
    Vertex corners[3];
    VertexTriangle triangle() const { return {&corners[0], &corners[1], &corners[2]}; }
};

} // namespace

TEST(Clipping, TriangleCases)
{
    // Source triangle A, clockwise on screen.
    TriangleFixture a{{vertexAt(0, 0, 0xFFFF0000u, 0, 0), vertexAt(10, 0, 0xFF00FF00u, 1, 0),
                       vertexAt(0, 10, 0xFF0000FFu, 0, 1)}};
    const PointTriangle same{PointF(0, 0), PointF(10, 0), PointF(0, 10)};
    // Shares only the source corner (10, 0), so the overlap has no area and no vertices are
    // expected.
    const PointTriangle touchingVertex{PointF(10, 0), PointF(20, 0), PointF(10, 10)};
    // Lies beyond the source's hypotenuse from (10, 0) to (0, 10) and meets the source only along
    // it, so this case also expects an empty result.
    const PointTriangle touchingEdge{PointF(10, 0), PointF(10, 10), PointF(0, 10)};
    const PointTriangle containing{PointF(-10, -10), PointF(30, -10), PointF(-10, 30)};
    // A right triangle with legs of 3, giving the expected area 3 × 3 / 2 = 4.5.
    const PointTriangle contained{PointF(1, 1), PointF(4, 1), PointF(1, 4)};
    const PointTriangle disjoint{PointF(20, 20), PointF(30, 20), PointF(20, 30)};

    struct Case {
        const char* name;
        // Held by reference; the named triangles above outlive the loop that reads the cases.
        const PointTriangle& clip;
        size_t vertices;
        float area;
    };
    const Case cases[] = {
        {"identical", same, 3, 50},          {"touching at a vertex", touchingVertex, 0, 0},
        {"touching along an edge", touchingEdge, 0, 0}, {"source inside", containing, 3, 50},
        {"clip inside", contained, 3, 4.5f}, {"disjoint", disjoint, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon out;
        out.vertices.clear();
        // The last argument is the attribute mask, and this value is used for full clipping
        // throughout the tests.
        clipTriangle(a.triangle(), c.clip, out, 60);
        ASSERT_EQ(out.vertices.size(), c.vertices);
        EXPECT_NEAR(area(pointsOf(out)), c.area, 1e-3f);
        Fan fan;
        // Runs the position-only intersection on the same corners; its fan must have as many
        // points as the clipped polygon has vertices.
        intersectTriangles({a.corners[0].position(), a.corners[1].position(), a.corners[2].position()}, c.clip, fan);
        EXPECT_EQ(fan.size(), c.vertices);
    }

    // Identical triangles keep the source's own records; a contained clip triangle gets
    // interpolated attributes, and with mask 3 none.
    Polygon out;
    clipTriangle(a.triangle(), same, out, 60);
    EXPECT_EQ(out.vertices[1].color.argb, 0xFF00FF00u);
    out.vertices.clear();
    clipTriangle(a.triangle(), PointTriangle{PointF(5, 0), PointF(5, 5), PointF(0, 5)}, out, 60);
    ASSERT_EQ(out.vertices.size(), 3u);
    // Output corner (5, 0) lies midway along the source edge from red (0,0) with u = 0 to green
    // (10,0) with u = 1, so u, red and green are each 0.5, and 0.5 packs to 0x80, giving
    // 0xFF808000.
    EXPECT_FLOAT_EQ(out.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[0].color.red, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[0].color.green, 0.5f);
    EXPECT_EQ(out.vertices[0].color.argb, 0xFF808000u);
    out.vertices.clear();
    // With only the position bit in the mask, the corner keeps the default white and u = 0 instead
    // of values taken from the source.
    clipTriangle(a.triangle(), contained, out, VERTEX_POSITION);
    EXPECT_EQ(out.vertices[0].color.argb, 0xFFFFFFFFu);
    EXPECT_EQ(out.vertices[0].u, 0.0f);
}

TEST(Clipping, StarOfTwoTrianglesIsAHexagon)
{
    const PointTriangle up{PointF(0, -10), PointF(8.66f, 5), PointF(-8.66f, 5)};
    const PointTriangle down{PointF(-8.66f, -5), PointF(8.66f, -5), PointF(0, 10)};
    Fan fan;
    // Two opposed triangles inscribed in a circle of radius 10 overlap in a hexagon whose six
    // corners are edge crossings.
    intersectTriangles(up, down, fan);
    ASSERT_EQ(fan.size(), 6u);
    // A positive area means the fan comes out in the clockwise screen order.
    EXPECT_GT(area(fan), 0.0f);
    EXPECT_NEAR(area(fan), 1.5f * std::sqrt(3.0f) * 33.33f, 0.1f);   // regular hexagon of side 10/sqrt(3)

    TriangleFixture a{{vertexAt(0, -10), vertexAt(8.66f, 5), vertexAt(-8.66f, 5)}};
    Polygon out;
    // Clipping the up triangle in vertex form must give the same hexagon as the position-only fan.
    clipTriangle(a.triangle(), down, out, 60);
    ASSERT_EQ(out.vertices.size(), 6u);
    EXPECT_NEAR(area(pointsOf(out)), area(fan), 1e-2f);
}

TEST(Clipping, PartialOverlapInterpolatesAlongEdges)
{
    TriangleFixture a{{vertexAt(0, 0, 0xFF000000u, 0, 0), vertexAt(10, 0, 0xFFFFFFFFu, 1, 0),
                       vertexAt(0, 10, 0xFF000000u, 0, 1)}};
    // A triangle cutting off the right-angle corner region beyond x = 5.
    const PointTriangle clip{PointF(5, -5), PointF(20, -5), PointF(5, 20)};
    Polygon out;
    clipTriangle(a.triangle(), clip, out, 60);
    ASSERT_GE(out.vertices.size(), 3u);
    // The part of the source with x ≥ 5 is the triangle (5,0), (10,0), (5,5), and the clip
    // triangle contains all of it, so the area is 5 × 5 / 2 = 12.5.
    EXPECT_NEAR(area(pointsOf(out)), 12.5f, 1e-3f);
    for (const Vertex& v : out.vertices) {
        // Only corner (10,0) is white with u = 1 and the other two are black with u = 0, so red
        // and u vary with x alone and each output vertex must have both equal to x / 10.
        EXPECT_NEAR(v.u, v.x / 10.0f, 1e-5f);
        EXPECT_NEAR(v.color.red, v.x / 10.0f, 1e-5f);
    }
}

TEST(Clipping, Rectangles)
{
    EXPECT_EQ(intersectRectangles({0, 0, 10, 10}, {5, 5, 10, 10}), RectangleF(5, 5, 5, 5));
    // A negative width covers the same span as the positive rectangle {0, 0, 10, 10}, so the
    // result is the same.
    EXPECT_EQ(intersectRectangles({10, 0, -10, 10}, {5, 5, 10, 10}), RectangleF(5, 5, 5, 5));
    // Disjoint inputs are not clamped to empty: x is the larger left edge, 20, and the width is
    // the smaller right edge minus it, 10 − 20 = −10.
    EXPECT_EQ(intersectRectangles({0, 0, 10, 10}, {20, 0, 10, 10}), RectangleF(20, 0, -10, 10));

    Fans_t shape;
    shape.setRectangle({10, 10, -4, 2});
    ASSERT_EQ(shape.fans.size(), 1u);
    // The negative width is normalised so the fan runs clockwise from the top-left corner (6, 10).
    EXPECT_EQ(shape.fans[0], (Fan{PointF(6, 10), PointF(10, 10), PointF(10, 12), PointF(6, 12)}));
}

TEST(Clipping, DisjointClipRectanglesClipEverything)
{
    Fans_t a, b;
    a.setRectangle({0, 0, 10, 10});
    b.setRectangle({20, 0, 10, 10});
    // Two disjoint rectangles intersect to a shape that hides everything, including a quad that
    // sits in the gap between them.
    const auto both = Fans_t::intersect(a, b);
    Quad uniform(RectangleF(12, 2, 4, 4));   // in the gap
    EXPECT_EQ(classifyClip(uniform, *both), CLIP_HIDDEN);
    Quad rotated(RectangleF(-2, -2, 4, 4));
    Matrix3x3 m;
    m.setTransform(0, 0, 0.5f, 1, 1, 0, 0, 14, 5);
    rotated.transform(m);
    EXPECT_EQ(classifyClip(rotated, *both), CLIP_HIDDEN);
    ClipResult result;
    clipQuad(rotated, *both, result, 60);
    // clipQuad agrees with the HIDDEN verdict and yields neither a quad nor polygons.
    EXPECT_FALSE(result.quad);
    EXPECT_TRUE(result.getPolygons().empty());
}

TEST(Clipping, ClassifyAndClipQuads)
{
    Fans_t shape;
    shape.setRectangle({0, 0, 100, 100});
    EXPECT_EQ(classifyClip(Quad(RectangleF(10, 10, 20, 20)), shape), CLIP_NONE);
    EXPECT_EQ(classifyClip(Quad(RectangleF(200, 10, 20, 20)), shape), CLIP_HIDDEN);
    EXPECT_EQ(classifyClip(Quad(RectangleF(90, 10, 20, 20)), shape), CLIP_PARTIAL);
    // A default Fans_t has no area, so it hides even a quad that lies inside the first shape.
    EXPECT_EQ(classifyClip(Quad(RectangleF(10, 10, 20, 20)), Fans_t()), CLIP_HIDDEN);

    Fans_t zero;
    zero.setRectangle({50, 50, 0, 0});
    Quad rotated(RectangleF(40, 40, 20, 20));
    Matrix3x3 turn;
    turn.setTransform(50, 50, 0.3f, 1, 1, 0, 0, 0, 0);
    rotated.transform(turn);
    EXPECT_EQ(classifyClip(rotated, zero), CLIP_HIDDEN);
    // A zero-size rectangle hides both a rotated and an axis-aligned quad that straddle its single
    // point.
    EXPECT_EQ(classifyClip(Quad(RectangleF(40, 40, 20, 20)), zero), CLIP_HIDDEN);

    // A rotated quad across the edge goes through the rectangle's fan.
    Quad crossing(RectangleF(-10, -10, 20, 20));
    Matrix3x3 place;
    place.setTransform(0, 0, 0.4f, 1, 1, 0, 0, 100, 50);
    crossing.transform(place);
    EXPECT_EQ(classifyClip(crossing, shape), CLIP_PARTIAL);
    ClipResult result;
    clipQuad(crossing, shape, result, 60);
    // For a rotated input the result is expected as polygons only, with no quad.
    EXPECT_FALSE(result.quad);
    float total = 0;
    for (const Polygon& polygon : result.getPolygons()) {
        for (const Vertex& v : polygon.vertices)
            EXPECT_LE(v.x, 100.001f);
        total += area(pointsOf(polygon));
    }
    EXPECT_NEAR(total, 200.0f, 0.1f);   // half of the 20 × 20 quad
}

TEST(Clipping, ClipQuadInterpolatesColoursAndTexCoords)
{
    Fans_t shape;
    shape.setRectangle({5, -5, 20, 20});

    // One colour: stays a single quad, sampled at its new corners.
    Quad uniform(RectangleF(0, 0, 10, 10));
    uniform.setColor(Color(0xFF336699u));
    ClipResult result;
    clipQuad(uniform, shape, result, 60);
    ASSERT_TRUE(result.quad);
    const Quad& clipped = *result.quad;
    // The shape covers x 5 to 25 and y −5 to 15, so the 10 × 10 quad at the origin keeps x 5 to
    // 10, and its new left corners sample u = 5 / 10 = 0.5.
    EXPECT_EQ(clipped.getBounds(), RectangleF(5, 0, 5, 10));
    EXPECT_FLOAT_EQ(clipped.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(clipped.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(clipped.vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(clipped.vertices[2].v, 1.0f);
    EXPECT_EQ(clipped.vertices[0].color.argb, 0xFF336699u);

    // A gradient is clipped as polygons, colours and coordinates following x.
    Quad gradient(RectangleF(0, 0, 10, 10));
    gradient.vertices[0].color.setColor32(0xFF000000u);
    gradient.vertices[3].color.setColor32(0xFF000000u);
    gradient.vertices[1].color.setColor32(0xFFFF0000u);
    // Corners 0 and 3 on the left are black and corners 1 and 2 on the right are red, so red, like
    // u, should grow with x.
    gradient.vertices[2].color.setColor32(0xFFFF0000u);
    clipQuad(gradient, shape, result, 60);
    ASSERT_FALSE(result.quad);
    float total = 0;
    for (const Polygon& polygon : result.getPolygons()) {
        for (const Vertex& v : polygon.vertices) {
            EXPECT_NEAR(v.u, v.x / 10.0f, 1e-5f);
            EXPECT_NEAR(v.v, v.y / 10.0f, 1e-5f);
            EXPECT_NEAR(v.color.red, v.x / 10.0f, 1e-5f);
        }
        total += area(pointsOf(polygon));
    }
    // The kept part is x 5 to 10 over the full height 10, so its area is 5 × 10 = 50.
    EXPECT_NEAR(total, 50.0f, 1e-3f);
}

TEST(Clipping, MirroredShapeStillClipsToItsInside)
{
    Fans_t shape;
    shape.setRectangle({0, 0, 10, 10});
    Matrix3x3 mirror;
    mirror.setTransform(0, 0, 0, -1, 1, 0, 0, 0, 0);
    shape.transform(mirror);
    ASSERT_TRUE(shape.rectangle);
    // The mirrored rectangle is stored normalised, with a positive width and its left edge at −10.
    EXPECT_EQ(*shape.rectangle, RectangleF(-10, 0, 10, 10));
    EXPECT_EQ(classifyClip(Quad(RectangleF(-8, 2, 4, 4)), shape), CLIP_NONE);

    // With the rectangle gone, the fan alone must still keep the inside.
    shape.rectangle.reset();
    Quad rotated(RectangleF(-2, -2, 4, 4));
    Matrix3x3 place;
    place.setTransform(0, 0, 0.5f, 1, 1, 0, 0, -5, 5);
    rotated.transform(place);
    ClipResult result;
    clipQuad(rotated, shape, result, 60);
    float total = 0;
    for (const Polygon& polygon : result.getPolygons())
        total += area(pointsOf(polygon));
    // The expected total equals the quad's whole 4 × 4 area, so the mirrored fan must pass the
    // quad through without cutting any of it.
    EXPECT_NEAR(total, 16.0f, 0.01f);
}
