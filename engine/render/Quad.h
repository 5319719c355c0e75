#pragma once
// The corner record shared by quads and polygons, and the four-cornered shape every sprite
// draws. Corners run clockwise on the y-down screen (0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left); the hit test and the winding repair after a mirroring transform rely on it.

#include "engine/render/Color.h"
#include "engine/render/Geometry.h"

#include <cstdint>

namespace NX2 {

class LuaVar;
class Matrix3x3;

// Which vertex fields copying and interpolation touch. Interpolation treats colour (4 and 8)
// and texture coordinates (16 and 32) each as one unit.
enum VertexAttribute : uint32_t {
    VERTEX_X = 1,
    VERTEX_Y = 2,
    VERTEX_RGB = 4,
    VERTEX_ALPHA = 8,
    VERTEX_U = 16,
    VERTEX_V = 32,
    VERTEX_POSITION = VERTEX_X | VERTEX_Y,
    VERTEX_COLOR = VERTEX_RGB | VERTEX_ALPHA,
    VERTEX_TEXCOORDS = VERTEX_U | VERTEX_V,
};

struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    Color color;
    float u = 0.0f;
    float v = 0.0f;

    PointF position() const { return {x, y}; }

    // Fills the vertex from a table (x, y, u, v, "color" or positions 1 to 5); absent fields stay.
    void read(const LuaVar& table);

    void copyFields(const Vertex& source, uint32_t mask);
    // this = a·(1 − t) + b·t for the selected attributes.
    void lerp(const Vertex& a, const Vertex& b, uint32_t mask, float t);
    // this = wa·a + wb·b + wc·c for the selected attributes.
    void blend(const Vertex& a, const Vertex& b, const Vertex& c, float wa, float wb, float wc, uint32_t mask);
    // The attributes at this vertex's own position in the triangle (a, b, c), by barycentric weights.
    void blendAt(const Vertex& a, const Vertex& b, const Vertex& c, uint32_t mask);
};

class Quad {
public:
    Vertex vertices[4];

    Quad();
    explicit Quad(const RectangleF& rect);
    // A "shape" description: a rectangle, optionally with explicit corners at positions 1 to 4.
    explicit Quad(const LuaVar& description);

    const RectangleF& getBounds() const;
    bool isRectangle() const;
    bool isConvex() const;
    // An axis-aligned rectangle whose texture coordinates follow its edges and whose corners share one colour.
    bool isUniformRectangle() const;

    // Sets the corners from the bounds, normalised for negative extents; the bounds keep their sign.
    void setFromRect();
    void setBounds(const RectangleF& rect) { m_bounds = rect; setFromRect(); }
    void translate(const PointF& d);
    void transform(const Matrix3x3& m);
    void reverseWinding();
    void reset();
    // For callers that moved corners themselves.
    void markStale() { m_boundsStale = m_rectangleStale = m_convexStale = true; }

    // Moves the corners inwards so that a one-pixel outline through them covers the shape's
    // outermost pixels.
    void insetForOutline();

    void setColor(const Color& c);
    void multiplyColor(const Color& c);
    void setTexCoords(const RectangleF& tile, bool flipHorizontal, bool flipVertical);

    bool contains(const PointF& p) const;

    // 0 inner side of a clockwise edge, 1 on its line, 2 outer side, 3 on a degenerate edge's
    // only point, 4 off a degenerate edge.
    static int sideOfEdge(const PointF& p, const PointF& a, const PointF& b);
    static bool isInsideEdge(const PointF& p, const PointF& a, const PointF& b)
    {
        const int side = sideOfEdge(p, a, b);
        return side != 2 && side != 3;
    }

    // The part of an axis-aligned quad inside the rectangle, attributes sampled at the new corners.
    static void clipToRectangle(const Quad& source, const RectangleF& rect, Quad& output, uint32_t mask);
    // The source's attributes at the relative position (s, t) of its box, into output.
    static void sampleVertex(Vertex& output, const Quad& source, uint32_t mask, float s, float t);

private:
    mutable RectangleF m_bounds;
    mutable bool m_rectangle = false;
    mutable bool m_convex = true;
    mutable bool m_boundsStale = false;
    mutable bool m_rectangleStale = false;
    mutable bool m_convexStale = false;
};

} // namespace NX2
