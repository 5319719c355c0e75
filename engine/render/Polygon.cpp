/*
 * Keeps a polygon's vertex list and provides its perimeter, appending, insertion, reversal,
 * Hermite smoothing between two indices, and appending points that take attributes from an edge or
 * a triangle. smooth reads only this polygon's vertices and moves a freshly built list into the
 * output, raising its change flags. The edge and interior adders go through addPointUnique, which
 * decides whether a vertex is appended. They then set attributes on vertices.back(), which is the
 * vertex just added.
 */
#include "engine/render/Polygon.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

constexpr float SAME_POINT = 0.001f;
constexpr float EDGE_EPSILON = 1e-10f;

bool samePoint(const PointF& p, const Vertex& v)
{
    return std::fabs(p.x - v.x) < SAME_POINT && std::fabs(p.y - v.y) < SAME_POINT;
}

// The % operator keeps the dividend's sign, so wrap(−1, 5) is 4 and not −1; count must be nonzero.
int32_t wrap(int32_t i, int32_t count)
{
    const int32_t r = i % count;
    return r < 0 ? r + count : r;
}

} // namespace

float Polygon::perimeter() const
{
    // Edge i runs from vertex i to vertex i+1; the modulo closes a closed polygon back to vertex
    // 0. An empty open polygon has −1 edges, so the loop does not run.
    const int32_t edges = getEdgeCount();
    const int32_t count = vertexCount();
    float total = 0.0f;
    for (int32_t i = 0; i < edges; ++i) {
        const Vertex& a = vertices[static_cast<size_t>(i)];
        const Vertex& b = vertices[static_cast<size_t>((i + 1) % count)];
        total += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    return total;
}

Vertex& Polygon::addVertex(const Vertex& vertex)
{
    vertices.push_back(vertex);
    return vertices.back();
}

Vertex& Polygon::addDefaultVertex()
{
    vertices.emplace_back();
    return vertices.back();
}

int32_t Polygon::insert(int32_t position, const Vertex* source, int32_t n)
{
    vertices.insert(vertices.begin() + position, source, source + n);
    return position + n;
}

void Polygon::reverse()
{
    std::reverse(vertices.begin(), vertices.end());
}

void Polygon::smooth(Polygon& output, int32_t start, int32_t end, int32_t n, bool sharp) const
{
    const int32_t count = vertexCount();
    // An empty source gives an empty output that keeps the source's closed flag.
    if (count == 0) {
        output.vertices.clear();
        output.closed = closed;
        output.markChanged();
        return;
    }
    start = std::max(start, 0);
    if (end >= count)
        end = count - 1;
    // An open path whose start lies beyond its vertices would never reach its end condition.
    if (!closed && start >= count)
        start = count - 1;

    // Wrapped indices let i − 2 and i + 1 reach past either end and read vertices from the other
    // end.
    auto point = [&](int32_t i) { return vertices[static_cast<size_t>(wrap(i, count))].position(); };

    // Built backwards and reversed at the end, which reads the same as prepending.
    std::vector<Vertex> result;
    for (int32_t i = end;; --i) {
        const PointF p0 = point(i - 1);
        const PointF p1 = point(i);
        // Each tangent is the full difference between the two neighbouring points, with no
        // halving.
        PointF m0 = point(i) - point(i - 2);
        PointF m1 = point(i + 1) - point(i - 1);
        if (sharp && wrap(i - 1, count) == wrap(start, count))
            m0 = PointF(0.0f, 0.0f);
        if (sharp && wrap(i, count) == wrap(end, count))
            m1 = PointF(0.0f, 0.0f);

        result.push_back(vertices[static_cast<size_t>(wrap(i, count))]);

        // These are the power-form coefficients of the cubic P(t) = a3·t³ + a2·t² + m0·t + p0,
        // which gives P(0) = p0 and P(1) = p1; it is evaluated by Horner's rule below.
        const double ax3 = 2.0 * p0.x - 2.0 * p1.x + m0.x + m1.x;
        const double ay3 = 2.0 * p0.y - 2.0 * p1.y + m0.y + m1.y;
        const double ax2 = 3.0 * p1.x - 3.0 * p0.x - 2.0 * m0.x - m1.x;
        const double ay2 = 3.0 * p1.y - 3.0 * p0.y - 2.0 * m0.y - m1.y;
        // k counts down because the result is built backwards. n = 4 gives t = 0.75, 0.5, 0.25,
        // and n ≤ 1 adds no interior points.
        for (int32_t k = n - 1; k >= 1; --k) {
            const double t = static_cast<double>(k) / n;
            Vertex interior;
            interior.x = static_cast<float>(((ax3 * t + ax2) * t + m0.x) * t + p0.x);
            interior.y = static_cast<float>(((ay3 * t + ay2) * t + m0.y) * t + p0.y);
            result.push_back(interior);
        }

        // A closed path stops after the segment that ends at start + 1; an open path stops after
        // the segment that starts at start. A single vertex stops at once.
        const bool lastSegment = closed ? wrap(i, count) == wrap(start + 1, count)
                                        : wrap(i - 1, count) == wrap(start, count);
        if (lastSegment || count == 1)
            break;
    }
    // The start vertex is pushed last, which puts it first after the reversal.
    result.push_back(vertices[static_cast<size_t>(wrap(start, count))]);
    std::reverse(result.begin(), result.end());

    output.closed = closed;
    output.bounds = RectangleF();
    output.markChanged();
    // Assigning the vertices last, from a local list, lets output be this polygon.
    output.vertices = std::move(result);
}

bool Polygon::isNearEnds(const PointF& p) const
{
    if (vertices.empty())
        return false;
    // With one vertex, front and back are the same, so it is tested once.
    return samePoint(p, vertices.front()) || (vertices.size() > 1 && samePoint(p, vertices.back()));
}

bool Polygon::addPointUnique(const PointF& p)
{
    if (isNearEnds(p))
        return false;
    Vertex& added = addDefaultVertex();
    added.x = p.x;
    added.y = p.y;
    return true;
}

bool Polygon::addEdgePoint(const PointF& p, const Vertex& e0, const Vertex& e1, uint32_t mask)
{
    if (!addPointUnique(p))
        return false;
    // t comes from x unless the edge is vertical, and then from y; a zero-length edge takes its
    // midpoint value 0.5.
    float t = 0.5f;
    if (std::fabs(e1.x - e0.x) > EDGE_EPSILON)
        t = (p.x - e0.x) / (e1.x - e0.x);
    else if (std::fabs(e1.y - e0.y) > EDGE_EPSILON)
        t = (p.y - e0.y) / (e1.y - e0.y);
    vertices.back().lerp(e0, e1, mask, t);
    return true;
}

bool Polygon::addInteriorPoint(const PointF& p, const VertexTriangle& triangle, uint32_t mask)
{
    if (!addPointUnique(p))
        return false;
    vertices.back().blendAt(*triangle[0], *triangle[1], *triangle[2], mask);
    return true;
}

} // namespace NX2
