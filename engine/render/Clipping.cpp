/*
 * Intersects convex triangles by walking round both boundaries, and uses that to narrow clip
 * shapes and to clip quads. A shape stays a rectangle while only rectangles and axis-aligned
 * transforms touch it, and then takes the rectangle paths. Otherwise every triangle of one shape's
 * fans meets every triangle of the other's, and each non-empty overlap becomes one fan. A quad
 * comes back whole, empty, clipped to a rectangle, or split into two triangles intersected with
 * each shape triangle, with attributes interpolated from the quad. classifyClip repeats clipQuad's
 * early tests without building output.
 */
#include "engine/render/Clipping.h"

#include "engine/render/Matrix3x3.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

constexpr float EDGE_EPSILON = 1e-10f;
constexpr double CROSS_EPSILON = 1e-10;
// Both parameters run from just below 0 to just below 1, so a crossing through a shared corner
// belongs to the edge that starts there and is found once.
constexpr double CROSS_END = 0.9999999999;
constexpr float SAME_POINT = 0.001f;
// A walk round two triangles takes a dozen steps; near-degenerate input may never meet the
// end condition, so the walk gives up well beyond that.
constexpr int WALK_LIMIT = 32;

// found without proper means the walked edge meets the other boundary at its own start corner; the
// walk then switches boundary without emitting a point.
struct Crossing {
    bool found = false;
    bool proper = false;
    PointF point;
};

// The crossing of the walked edge w0 → w1 with the other triangle's edge o0 → o1, counted only
// where the walked edge enters the other triangle.
Crossing crossEdges(const PointF& w0, const PointF& w1, const PointF& o0, const PointF& o1)
{
    Crossing result;
    const PointF dw = w1 - w0;
    const PointF dO = o1 - o0;
    // The cross product of the two directions; near zero the edges are parallel and no crossing is
    // reported, even for overlapping edges.
    const float d = dw.x * dO.y - dO.x * dw.y;
    if (std::fabs(d) <= EDGE_EPSILON)
        return result;
    const float numT = (w0.y - o0.y) * dO.x - (w0.x - o0.x) * dO.y;
    const float numS = (w0.y - o0.y) * dw.x - (w0.x - o0.x) * dw.y;
    // t places the crossing along the walked edge and s along the other edge, 0 at each start and
    // 1 at each end: (0,0)→(4,0) against (1,-1)→(1,1) gives d = 8, t = 0.25, s = 0.5.
    const double t = static_cast<double>(numT) / static_cast<double>(d);
    const double s = static_cast<double>(numS) / static_cast<double>(d);
    if (!(t >= -CROSS_EPSILON && t < CROSS_END && s >= -CROSS_EPSILON && s < CROSS_END))
        return result;
    const PointF a = w0 - o1;
    const PointF b = w1 - o1;
    // The signed area of o1, w0, w1 gives the side the walked edge heads towards; a clearly
    // negative value is the leaving direction.
    if (a.x * b.y - a.y * b.x < -EDGE_EPSILON)
        return result;
    result.found = true;
    if (std::fabs(t) <= CROSS_EPSILON) {
        result.point = w0;
    } else {
        result.proper = true;
        result.point = PointF(static_cast<float>(w0.x + t * dw.x), static_cast<float>(w0.y + t * dw.y));
    }
    return result;
}

// Points match within 0.001 on both axes, and only the first and last points are compared, so
// repeating an earlier middle point still appends it.
bool nearEnds(const PointF& p, const Fan& fan)
{
    auto same = [&p](const PointF& q) { return std::fabs(p.x - q.x) < SAME_POINT && std::fabs(p.y - q.y) < SAME_POINT; };
    return !fan.empty() && (same(fan.front()) || (fan.size() > 1 && same(fan.back())));
}

void addUnique(Fan& fan, const PointF& p)
{
    if (!nearEnds(p, fan))
        fan.push_back(p);
}

PointTriangle positions(const VertexTriangle& t)
{
    return {t[0]->position(), t[1]->position(), t[2]->position()};
}

// The first proper crossing between the two triangles' boundaries: which boundary the walk
// starts on and the edge indexes i (of b) and j (of a).
struct WalkStart {
    bool found = false;
    bool onA = false;
    int i = 0;
    int j = 0;
};

// For each b edge i and a edge j, a's edge walked against b's is tried before the reverse; the
// first proper crossing fixes the start.
WalkStart findFirstCrossing(const PointTriangle& a, const PointTriangle& b)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (crossEdges(a[j], a[(j + 1) % 3], b[i], b[(i + 1) % 3]).proper)
                return {true, true, i, j};
            if (crossEdges(b[i], b[(i + 1) % 3], a[j], a[(j + 1) % 3]).proper)
                return {true, false, i, j};
        }
    }
    return {};
}

// Both triangle walks: follow whichever boundary lies inside the other triangle, switching at
// each crossing. Sink receives the output: crossing(point, j) for a proper crossing on a's edge
// j, insideB(i) for b's corner i inside a, insideA(j) for a's corner j inside b. It answers
// whether to go on.
template <typename Sink>
void walkTriangles(const PointTriangle& a, const PointTriangle& b, Sink& sink)
{
    // Without a proper crossing nothing is emitted; both callers test containment before walking.
    const WalkStart start = findFirstCrossing(a, b);
    if (!start.found)
        return;
    bool onA = start.onA;
    int i = start.i;
    int j = start.j;
    for (int step = 0; step < WALK_LIMIT; ++step) {
        // i and j are never reduced modulo 3, so they count the edges walked on each triangle; the
        // walk ends once both have gone all the way round, or after WALK_LIMIT steps.
        if (i - start.i >= 3 && j - start.j >= 3)
            return;
        if (!sink.goOn())
            return;
        bool crossed = false;
        // On b's edge i, the first of a's edges from j on that it meets switches the walk to a; if
        // it meets none, the edge runs inside a up to its end corner, which is emitted.
        if (!onA) {
            for (int k = j; k < j + 3 && !crossed; ++k) {
                const Crossing c = crossEdges(b[i % 3], b[(i + 1) % 3], a[k % 3], a[(k + 1) % 3]);
                if (c.found) {
                    if (c.proper)
                        sink.crossing(c.point, k % 3);
                    onA = true;
                    j = k;
                    i = i + 1;
                    crossed = true;
                }
            }
            if (!crossed) {
                sink.insideB((i + 1) % 3);
                i = i + 1;
            }
        } else {
            // The same with the roles swapped: a's edge j is tested against b's edges from i on.
            for (int m = i; m < i + 3 && !crossed; ++m) {
                const Crossing c = crossEdges(a[j % 3], a[(j + 1) % 3], b[m % 3], b[(m + 1) % 3]);
                if (c.found) {
                    if (c.proper)
                        sink.crossing(c.point, j % 3);
                    onA = false;
                    i = m;
                    j = j + 1;
                    crossed = true;
                }
            }
            if (!crossed) {
                sink.insideA((j + 1) % 3);
                j = j + 1;
            }
        }
    }
}

// firstIndex marks where this walk's vertices begin in output, so the count and the truncation
// touch only them.
struct VertexSink {
    const VertexTriangle& a;
    const PointTriangle& b;
    Polygon& output;
    uint32_t mask;
    size_t firstIndex;

    size_t count() const { return output.vertices.size() - firstIndex; }
    bool goOn()
    {
        // A convex intersection of two triangles has at most six corners; more means the walk
        // went astray on near-degenerate input, and the first triangle of it is kept.
        if (count() >= 6) {
            output.vertices.resize(firstIndex + 3);
            return false;
        }
        return true;
    }
    // A crossing takes its attributes from the two vertices of the a edge it lies on, and a b
    // corner inside a takes them from all three of a's vertices; a's own corners are copied unless
    // they repeat an end.
    void crossing(const PointF& p, int j) { output.addEdgePoint(p, *a[j], *a[(j + 1) % 3], mask); }
    void insideB(int i) { output.addInteriorPoint(b[i], a, mask); }
    void insideA(int j)
    {
        if (!output.isNearEnds(a[j]->position()))
            output.addVertex(*a[j]);
    }
};

// Never stops early; addUnique drops a point matching the fan's first or last point, such as the
// walk closing back on its start.
struct PointSink {
    const PointTriangle& a;
    const PointTriangle& b;
    Fan& output;

    bool goOn() { return true; }
    void crossing(const PointF& p, int) { addUnique(output, p); }
    void insideB(int i) { addUnique(output, b[i]); }
    void insideA(int j) { addUnique(output, a[j]); }
};

RectangleF normalised(const RectangleF& r)
{
    const float left = std::min(r.x, r.x + r.width);
    const float top = std::min(r.y, r.y + r.height);
    return {left, top, std::fabs(r.width), std::fabs(r.height)};
}

bool insideRectangle(const RectangleF& b, const RectangleF& r)
{
    const float dx = b.x - r.x;
    const float dy = b.y - r.y;
    return r.width > 0.0f && r.height > 0.0f && b.width >= 0.0f && b.height >= 0.0f && dx >= 0.0f &&
           dy >= 0.0f && r.width >= dx + b.width && r.height >= dy + b.height;
}

bool disjointFromRectangle(const RectangleF& b, const RectangleF& r)
{
    const float dx = b.x - r.x;
    const float dy = b.y - r.y;
    // Edges that only touch count as disjoint: b.x = r.x - 10 with width 10 gives dx + b.width =
    // 0. The negated tests also answer disjoint when a value is NaN.
    return r.width <= 0.0f || r.height <= 0.0f || b.width < 0.0f || b.height < 0.0f || !(dx + b.width > 0.0f) ||
           !(dy + b.height > 0.0f) || !(r.width > dx) || !(r.height > dy);
}

// A clip rectangle without area: its fan is degenerate and would let whole triangles through.
bool isZeroSize(const RectangleF& r)
{
    return r.width == 0.0f || r.height == 0.0f;
}

template <typename Visit>
void forEachFanTriangle(const Fans_t& shape, Visit visit)
{
    // A fan of n points gives n - 2 triangles, so four corners give (p0, p1, p2) and (p0, p2, p3);
    // fewer than three points give none.
    for (const Fan& fan : shape.fans)
        for (size_t k = 0; k + 2 < fan.size(); ++k)
            visit(PointTriangle{fan[0], fan[k + 1], fan[k + 2]});
}

} // namespace

// ---- Fans_t ----

void Fans_t::setRectangle(const RectangleF& rect)
{
    // The rectangle is kept as given, while the fan uses the normalised corners top left, top
    // right, bottom right, bottom left, which is clockwise on the y-down screen.
    rectangle = rect;
    fans.resize(1);
    const RectangleF n = normalised(rect);
    fans[0] = {PointF(n.x, n.y), PointF(n.x + n.width, n.y), PointF(n.x + n.width, n.y + n.height),
               PointF(n.x, n.y + n.height)};
}

void Fans_t::transform(const Matrix3x3& m)
{
    if (rectangle) {
        // With no shear or rotation terms a rectangle maps to a rectangle: (10, 20, 30, 40) with
        // m00 = -1, m02 = 100, m11 = 1, m12 = 0 gives x 90 and width -30, normalised to (60, 20,
        // 30, 40).
        if (m.m10 == 0.0f && m.m01 == 0.0f) {
            const RectangleF r = *rectangle;
            rectangle = normalised({r.x * m.m00 + m.m02, r.y * m.m11 + m.m12, r.width * m.m00, r.height * m.m11});
        } else {
            rectangle.reset();
        }
    }
    // A negative determinant turns clockwise fans anticlockwise.
    const bool mirroring = m.m00 * m.m11 - m.m01 * m.m10 < 0.0f;
    for (Fan& fan : fans) {
        for (PointF& p : fan)
            m.transformPoint(p.x, p.y, p.x, p.y);
        // Keeping the fan's hub first, reversing the rest restores the clockwise order.
        if (mirroring && fan.size() > 2)
            std::reverse(fan.begin() + 1, fan.end());
    }
}

std::shared_ptr<Fans_t> Fans_t::intersect(const Fans_t& a, const Fans_t& b)
{
    auto result = std::make_shared<Fans_t>();
    intersectInto(a, b, *result);
    return result;
}

void Fans_t::intersectInto(const Fans_t& a, const Fans_t& b, Fans_t& result)
{
    if (a.rectangle && b.rectangle) {
        const RectangleF r = intersectRectangles(*a.rectangle, *b.rectangle);
        // Rectangles that do not meet leave nothing visible, not the gap between them.
        result.setRectangle(r.width < 0.0f || r.height < 0.0f ? RectangleF(r.x, r.y, 0.0f, 0.0f) : r);
        return;
    }
    // From here the result holds fans only; a rectangle in a or b takes part through its fan.
    result.rectangle.reset();
    // Fans are refilled in place, so a steady frame keeps their storage.
    size_t used = 0;
    if (!a.fans.empty() && !b.fans.empty()) {
        forEachFanTriangle(a, [&](const PointTriangle& ta) {
            forEachFanTriangle(b, [&](const PointTriangle& tb) {
                // A slot is opened only when the last one received points, so triangle pairs that
                // do not meet reuse one empty slot; an empty last slot is dropped after the loops.
                if (used == 0 || !result.fans[used - 1].empty()) {
                    if (used == result.fans.size())
                        result.fans.emplace_back();
                    result.fans[used++].clear();
                }
                intersectTriangles(ta, tb, result.fans[used - 1]);
            });
        });
        if (used > 0 && result.fans[used - 1].empty())
            --used;
    }
    result.fans.resize(used);
}

// ---- ClipResult ----

void ClipResult::clear()
{
    // Only the polygons in use are cleared, and their vertex storage is kept.
    quad.reset();
    for (size_t i = 0; i < m_polygonCount; ++i)
        m_polygons[i].vertices.clear();
    m_polygonCount = 0;
}

Polygon& ClipResult::emptyPolygon()
{
    if (m_polygonCount > 0 && m_polygons[m_polygonCount - 1].vertices.empty())
        return m_polygons[m_polygonCount - 1];
    if (m_polygonCount == m_polygons.size())
        m_polygons.emplace_back();
    return m_polygons[m_polygonCount++];
}

void ClipResult::dropEmptyLast()
{
    if (m_polygonCount > 0 && m_polygons[m_polygonCount - 1].vertices.empty())
        --m_polygonCount;
}

// ---- triangles ----

bool isTriangleInside(const PointTriangle& p, const PointTriangle& q)
{
    for (int e = 0; e < 3; ++e) {
        for (const PointF& point : q) {
            const int side = Quad::sideOfEdge(point, p[e], p[(e + 1) % 3]);
            if (side == 2 || side == 3)
                return false;
        }
    }
    return true;
}

void clipTriangle(const VertexTriangle& a, const PointTriangle& b, Polygon& output, uint32_t mask)
{
    const PointTriangle pa = positions(a);
    // When a lies inside b, it survives whole with its own vertices; this test comes first, so
    // identical triangles keep a's vertices rather than blended ones.
    if (isTriangleInside(b, pa)) {
        for (const Vertex* v : a)
            output.addVertex(*v);
        return;
    }
    // When b lies inside a, b's corners become vertices, blended from a's three vertices unless
    // the mask asks for positions only.
    if (isTriangleInside(pa, b)) {
        for (const PointF& p : b) {
            Vertex& added = output.addDefaultVertex();
            added.x = p.x;
            added.y = p.y;
            if (mask != VERTEX_POSITION)
                added.blendAt(*a[0], *a[1], *a[2], mask);
        }
        return;
    }
    VertexSink sink{a, b, output, mask, output.vertices.size()};
    walkTriangles(pa, b, sink);
}

void intersectTriangles(const PointTriangle& a, const PointTriangle& b, Fan& output)
{
    if (isTriangleInside(a, b)) {
        output.insert(output.end(), b.begin(), b.end());
        return;
    }
    if (isTriangleInside(b, a)) {
        output.insert(output.end(), a.begin(), a.end());
        return;
    }
    PointSink sink{a, b, output};
    walkTriangles(a, b, sink);
}

RectangleF intersectRectangles(const RectangleF& a, const RectangleF& b)
{
    const RectangleF na = normalised(a);
    const RectangleF nb = normalised(b);
    // (0, 0, 10, 10) with (5, 5, 10, 10) gives (5, 5, 5, 5); with (20, 0, 5, 5) it gives x 20 and
    // width -10.
    const float left = std::max(na.x, nb.x);
    const float top = std::max(na.y, nb.y);
    const float right = std::min(na.x + na.width, nb.x + nb.width);
    const float bottom = std::min(na.y + na.height, nb.y + nb.height);
    return {left, top, right - left, bottom - top};
}

// ---- quads ----

int classifyClip(const Quad& quad, const Fans_t& shape)
{
    // Runs the same tests in the same order as clipQuad: CLIP_NONE when clipQuad returns the quad
    // whole, CLIP_HIDDEN when it returns nothing, and CLIP_PARTIAL when it clips, which on the fan
    // path may still leave nothing.
    const RectangleF& b = quad.getBounds();
    if (shape.rectangle) {
        const RectangleF& r = *shape.rectangle;
        if (insideRectangle(b, r))
            return CLIP_NONE;
        if (isZeroSize(r))
            return CLIP_HIDDEN;
        if (quad.isUniformRectangle())
            return disjointFromRectangle(b, r) ? CLIP_HIDDEN : CLIP_PARTIAL;
    }
    if (b.width <= 0.0f || b.height <= 0.0f || shape.fans.empty())
        return CLIP_HIDDEN;
    return CLIP_PARTIAL;
}

void clipQuad(const Quad& quad, const Fans_t& shape, ClipResult& result, uint32_t mask)
{
    result.clear();
    const RectangleF& b = quad.getBounds();
    if (shape.rectangle) {
        const RectangleF& r = *shape.rectangle;
        if (insideRectangle(b, r)) {
            result.quad = quad;
            return;
        }
        if (isZeroSize(r))
            return;
        if (quad.isUniformRectangle()) {
            if (disjointFromRectangle(b, r))
                return;
            result.quad.emplace();
            Quad::clipToRectangle(quad, r, *result.quad, mask);
            return;
        }
    }
    if (b.width <= 0.0f || b.height <= 0.0f || shape.fans.empty())
        return;
    const Vertex* c = quad.vertices;
    // The quad is split along the diagonal from corner 0 to corner 2; each half meets every fan
    // triangle into its own polygon, and an empty polygon is reused by the next call or dropped if
    // it is last.
    const VertexTriangle quadTriangles[2] = {{&c[0], &c[1], &c[2]}, {&c[0], &c[2], &c[3]}};
    for (const VertexTriangle& source : quadTriangles) {
        forEachFanTriangle(shape, [&](const PointTriangle& clip) {
            clipTriangle(source, clip, result.emptyPolygon(), mask);
        });
    }
    result.dropEmptyLast();
}

} // namespace NX2
