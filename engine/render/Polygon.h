#pragma once
// A list of vertices used as a path (node animations, conveyors, love-moment stars) and as
// the output of clipping. Closed polygons join their last vertex back to the first.

#include "engine/render/Quad.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace NX2 {

// A source triangle with attributes, wound positively (clockwise on the y-down screen).
using VertexTriangle = std::array<const Vertex*, 3>;

class Polygon {
public:
    std::vector<Vertex> vertices;
    RectangleF bounds;
    bool closed = true;
    // Raised whenever the vertex list was replaced or refilled, so users caching lengths or
    // bounds recompute them.
    bool boundsChanged = false;
    bool lengthChanged = false;
    bool shapeChanged = false;

    Polygon() { vertices.reserve(8); }

    int32_t vertexCount() const { return static_cast<int32_t>(vertices.size()); }
    Vertex& operator[](int32_t i) { return vertices[static_cast<std::size_t>(i)]; }
    const Vertex& operator[](int32_t i) const { return vertices[static_cast<std::size_t>(i)]; }

    void markChanged() { boundsChanged = lengthChanged = shapeChanged = true; }

    int32_t getEdgeCount() const { return closed ? vertexCount() : vertexCount() - 1; }
    float perimeter() const;

    Vertex& addVertex(const Vertex& vertex);
    Vertex& addDefaultVertex();
    // Inserts copies of source[0..n) before position; returns the index of the first vertex after them.
    int32_t insert(int32_t position, const Vertex* source, int32_t n);
    void reverse();

    // Joins the points from start to end (wrapping when start > end) with cubic Hermite curves,
    // n − 1 points inserted per segment; sharp gives the two ends zero tangents. The output may
    // be this polygon.
    void smooth(Polygon& output, int32_t start, int32_t end, int32_t n, bool sharp) const;

    // Appends a default vertex at p unless p is within 0.001 of the first or the last vertex.
    bool addPointUnique(const PointF& p);
    // As addPointUnique; the new vertex takes the attributes along the edge e0 → e1.
    bool addEdgePoint(const PointF& p, const Vertex& e0, const Vertex& e1, uint32_t mask);
    // As addPointUnique; the new vertex takes the attributes at p in the triangle.
    bool addInteriorPoint(const PointF& p, const VertexTriangle& triangle, uint32_t mask);

    bool isNearEnds(const PointF& p) const;
};

// The name some callers use for the float polygon.
using PolygonF = Polygon;

} // namespace NX2
