#pragma once
// Clip shapes and the clipping of quads and triangles against them. Everything here works in
// screen space on positively wound (clockwise on the y-down screen) triangles; the graphics
// context transforms quads and shapes before it clips.

#include "engine/render/Polygon.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace NX2 {

class Matrix3x3;

using PointTriangle = std::array<PointF, 3>;
using Fan = std::vector<PointF>;

// An optional rectangle plus fans of points; fan i covers the triangles (p0, pk+1, pk+2).
// A shape with neither rectangle nor fans lets nothing through.
class Fans_t {
public:
    std::optional<RectangleF> rectangle;
    std::vector<Fan> fans;

    // The rectangle and its one four-corner fan, normalised for negative extents.
    void setRectangle(const RectangleF& rect);
    // Maps the shape into another space. An axis-aligned matrix keeps the rectangle; any other
    // drops it. A mirroring matrix keeps the shape's winding, so it still clips to its inside.
    void transform(const Matrix3x3& m);
    bool isEmpty() const { return !rectangle && fans.empty(); }

    // a ∩ b; a is the shape being pushed, b the current one.
    static std::shared_ptr<Fans_t> intersect(const Fans_t& a, const Fans_t& b);
    // The same into an existing shape (neither a nor b), reusing its storage.
    static void intersectInto(const Fans_t& a, const Fans_t& b, Fans_t& result);
};

// The result of clipping one quad: a quad when the result is one, else convex polygons.
// Reused from quad to quad: clearing keeps the polygons' storage, so a steady frame allocates nothing.
class ClipResult {
public:
    std::optional<Quad> quad;

    void clear();
    std::span<const Polygon> getPolygons() const { return {m_polygons.data(), m_polygonCount}; }
    // The last polygon when it is empty, else a new empty one.
    Polygon& emptyPolygon();
    void dropEmptyLast();

private:
    std::vector<Polygon> m_polygons;
    size_t m_polygonCount = 0;
};

enum ClipClass { CLIP_NONE = 0, CLIP_HIDDEN = 1, CLIP_PARTIAL = 2 };

// True when every point of q lies inside or on p.
bool isTriangleInside(const PointTriangle& p, const PointTriangle& q);
// Appends a ∩ b to output with attributes interpolated from a by mask.
void clipTriangle(const VertexTriangle& a, const PointTriangle& b, Polygon& output, uint32_t mask);
// Appends a ∩ b to the fan as points.
void intersectTriangles(const PointTriangle& a, const PointTriangle& b, Fan& output);
// Not clamped: rectangles that do not overlap give a negative width or height.
RectangleF intersectRectangles(const RectangleF& a, const RectangleF& b);

int classifyClip(const Quad& quad, const Fans_t& shape);
void clipQuad(const Quad& quad, const Fans_t& shape, ClipResult& result, uint32_t mask);

} // namespace NX2
