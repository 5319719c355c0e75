/*
 * Implements copying and interpolation of vertex attributes, and the four-corner Quad. The Quad
 * keeps lazily cached bounds, rectangle and convexity flags, and provides affine transforms,
 * colour and texture-coordinate edits, point containment and clipping to a rectangle. setFromRect
 * orders the corners top-left, top-right, bottom-right, bottom-left, and isRectangle, sampleVertex
 * and clipToRectangle read them in that order. Each cache has a stale flag: the getters recompute
 * on demand, while editing methods either update a cache directly or mark it stale.
 */
#include "engine/render/Quad.h"

#include "engine/render/Matrix3x3.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

constexpr float MAXF = 3.4028235e38f;
constexpr float EDGE_EPSILON = 1e-10f;

float cross(const PointF& a, const PointF& b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace

// ---- Vertex ----

void Vertex::copyFields(const Vertex& source, uint32_t mask)
{
    // Each mask bit selects one field to copy; unselected fields keep their values.
    if (mask & VERTEX_X)
        x = source.x;
    if (mask & VERTEX_Y)
        y = source.y;
    // With only some colour bits set, the VERTEX_RGB bit chooses the three channels and otherwise
    // alpha is copied; toColor32 then updates the packed colour from the channels.
    if ((mask & VERTEX_COLOR) == VERTEX_COLOR) {
        color = source.color;
    } else if (mask & VERTEX_COLOR) {
        if (mask & VERTEX_RGB) {
            color.red = source.color.red;
            color.green = source.color.green;
            color.blue = source.color.blue;
        } else {
            color.alpha = source.color.alpha;
        }
        color.toColor32();
    }
    if (mask & VERTEX_U)
        u = source.u;
    if (mask & VERTEX_V)
        v = source.v;
}

void Vertex::lerp(const Vertex& a, const Vertex& b, uint32_t mask, float t)
{
    // Same as a blend with weights 1 − t and t; t = 0 reproduces a and t = 1 reproduces b.
    blend(a, b, b, 1.0f - t, t, 0.0f, mask);
}

void Vertex::blend(const Vertex& a, const Vertex& b, const Vertex& c, float wa, float wb, float wc, uint32_t mask)
{
    // Unlike copyFields, blend acts only when every bit of the group is set, and it never changes
    // the position.
    if ((mask & VERTEX_TEXCOORDS) == VERTEX_TEXCOORDS) {
        u = a.u * wa + b.u * wb + c.u * wc;
        v = a.v * wa + b.v * wb + c.v * wc;
    }
    if ((mask & VERTEX_COLOR) == VERTEX_COLOR) {
        color.alpha = a.color.alpha * wa + b.color.alpha * wb + c.color.alpha * wc;
        color.red = a.color.red * wa + b.color.red * wb + c.color.red * wc;
        color.green = a.color.green * wa + b.color.green * wb + c.color.green * wc;
        color.blue = a.color.blue * wa + b.color.blue * wb + c.color.blue * wc;
        color.toColor32();
    }
}

void Vertex::blendAt(const Vertex& a, const Vertex& b, const Vertex& c, uint32_t mask)
{
    // A zero-area source triangle has no weights; its first corner stands in for it.
    const float denomA = (a.y - b.y) * (c.x - b.x) - (a.x - b.x) * (c.y - b.y);
    const float denomB = (b.y - c.y) * (a.x - c.x) - (b.x - c.x) * (a.y - c.y);
    if (denomA == 0.0f || denomB == 0.0f) {
        blend(a, b, c, 1.0f, 0.0f, 0.0f, mask);
        return;
    }
    // wa is the ratio of the signed area of (p, b, c) to that of (a, b, c): 1 at a and 0 on the
    // edge b–c. wb is the same with b and c–a.
    const float wa = ((y - b.y) * (c.x - b.x) - (x - b.x) * (c.y - b.y)) / denomA;
    const float wb = ((y - c.y) * (a.x - c.x) - (x - c.x) * (a.y - c.y)) / denomB;
    // Taking wc as 1 − wa − wb keeps the three weights summing to exactly 1.
    blend(a, b, c, wa, wb, 1.0f - wa - wb, mask);
}

// ---- Quad ----

Quad::Quad() = default;

Quad::Quad(const RectangleF& rect) : m_bounds(rect), m_rectangle(true)
{
    setFromRect();
}

const RectangleF& Quad::getBounds() const
{
    if (m_boundsStale) {
        // The quad always has four corners, so the starting extremes are always replaced.
        float minX = MAXF, minY = MAXF, maxX = -MAXF, maxY = -MAXF;
        for (const Vertex& corner : vertices) {
            minX = std::min(minX, corner.x);
            minY = std::min(minY, corner.y);
            maxX = std::max(maxX, corner.x);
            maxY = std::max(maxY, corner.y);
        }
        m_bounds = {minX, minY, maxX - minX, maxY - minY};
        m_boundsStale = false;
    }
    return m_bounds;
}

bool Quad::isRectangle() const
{
    if (m_rectangleStale) {
        const Vertex* c = vertices;
        // Exact comparisons require an axis-aligned quad in setFromRect's corner order with
        // non-negative width and height; a rotated or mirrored one fails.
        m_rectangle = c[0].x == c[3].x && c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y &&
                      c[1].x >= c[0].x && c[3].y >= c[0].y;
        m_rectangleStale = false;
    }
    return m_rectangle;
}

bool Quad::isConvex() const
{
    if (m_convexStale) {
        const PointF p0 = vertices[0].position(), p1 = vertices[1].position();
        const PointF p2 = vertices[2].position(), p3 = vertices[3].position();
        // Each term is the turn at one corner. All four must be non-negative, which is
        // setFromRect's winding; zero is allowed, so collinear corners still count as convex.
        m_convex = cross(p2 - p0, p3 - p0) >= 0.0f && cross(p3 - p1, p0 - p1) >= 0.0f &&
                   cross(p0 - p2, p1 - p2) >= 0.0f && cross(p1 - p3, p2 - p3) >= 0.0f;
        m_convexStale = false;
    }
    return m_convex;
}

bool Quad::isUniformRectangle() const
{
    if (!isRectangle())
        return false;
    const Vertex* c = vertices;
    // Uniform means u changes only across the width, v only down the height, and all four colours
    // are equal.
    return c[0].u == c[3].u && c[1].u == c[2].u && c[0].v == c[1].v && c[2].v == c[3].v &&
           c[0].color == c[1].color && c[0].color == c[2].color && c[0].color == c[3].color;
}

void Quad::setFromRect()
{
    // min and max handle a negative size. Example: x 10 and width −4 give left 6 and right 10.
    const float left = std::min(m_bounds.x, m_bounds.x + m_bounds.width);
    const float right = std::max(m_bounds.x, m_bounds.x + m_bounds.width);
    const float top = std::min(m_bounds.y, m_bounds.y + m_bounds.height);
    const float bottom = std::max(m_bounds.y, m_bounds.y + m_bounds.height);
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    // The corners cover the whole texture; setTexCoords later maps them into a tile.
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = xs[i];
        vertices[i].y = ys[i];
        vertices[i].u = us[i];
        vertices[i].v = vs[i];
    }
    // The caches are set directly because the corners were just built as a rectangle.
    m_boundsStale = false;
    m_rectangle = true;
    m_convex = true;
    m_rectangleStale = false;
    m_convexStale = false;
}

void Quad::translate(const PointF& d)
{
    for (Vertex& corner : vertices) {
        corner.x += d.x;
        corner.y += d.y;
    }
    // A translation keeps the shape, so the rectangle and convexity flags stay valid and cached
    // bounds only shift.
    if (!m_boundsStale) {
        m_bounds.x += d.x;
        m_bounds.y += d.y;
    }
}

void Quad::transform(const Matrix3x3& m)
{
    // Convexity is read before the corners move, so a loss of convexity shows that the matrix
    // reversed the winding.
    const bool wasConvex = isConvex();
    for (Vertex& corner : vertices) {
        const float x = corner.x;
        const float y = corner.y;
        corner.x = m.m00 * x + m.m01 * y + m.m02;
        corner.y = m.m10 * x + m.m11 * y + m.m12;
    }
    m_convexStale = true;
    // A mirroring matrix turns the corners anticlockwise; put them back in order.
    if (wasConvex && !isConvex())
        reverseWinding();
    m_boundsStale = true;
    m_rectangleStale = true;
}

void Quad::reverseWinding()
{
    // Swapping corners 1 and 3 reverses the order while keeping corner 0 in place.
    std::swap(vertices[1], vertices[3]);
    // Reversing the order flips the sign of every cross product, so a cached true becomes false;
    // any other state is left for recomputation.
    if (!m_convexStale && m_convex)
        m_convex = false;
    else
        m_convexStale = true;
    if (!m_rectangleStale && m_rectangle)
        m_rectangle = false;
    else
        m_rectangleStale = true;
}

void Quad::reset()
{
    for (Vertex& corner : vertices)
        corner = Vertex();
    m_bounds = RectangleF();
    m_rectangle = true;
    m_convex = true;
    m_boundsStale = m_rectangleStale = m_convexStale = false;
}

void Quad::insetForOutline()
{
    // Gives the unit direction of an edge. A zero-length edge gives zero, which moveEnds then
    // skips.
    auto direction = [this](int edge) {
        const Vertex& a = vertices[edge];
        const Vertex& b = vertices[(edge + 1) % 4];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        return length > 0.0f ? PointF(dx / length, dy / length) : PointF(0.0f, 0.0f);
    };
    auto moveEnds = [this](int edge, const PointF& d) {
        // Only edges running left or straight down lie on the far side of the pixels they bound.
        const bool left = d.x < -0.001f;
        const bool down = std::fabs(d.x) <= 0.001f && d.y > 0.001f;
        if (!left && !down)
            return;
        for (int corner : {edge, (edge + 1) % 4}) {
            // Ends move by (−d.y, d.x). In setFromRect order, the right edge running down moves
            // one unit left, and the bottom edge running left moves one unit up.
            vertices[corner].x += -d.y;
            vertices[corner].y += d.x;
        }
    };
    // Directions of edges 0 to 2 are taken before any corner moves. Edge 3's direction is taken
    // afterwards, from a corner that edge 2 may already have shifted.
    const PointF first[3] = {direction(0), direction(1), direction(2)};
    for (int edge = 0; edge < 3; ++edge)
        moveEnds(edge, first[edge]);
    moveEnds(3, direction(3));
    markStale();
}

void Quad::setColor(const Color& c)
{
    for (Vertex& corner : vertices)
        corner.color = c;
}

void Quad::multiplyColor(const Color& c)
{
    if (c.isWhite())
        return;
    for (Vertex& corner : vertices) {
        corner.color.alpha *= c.alpha;
        corner.color.red *= c.red;
        corner.color.green *= c.green;
        corner.color.blue *= c.blue;
        corner.color.toColor32();
    }
}

void Quad::setTexCoords(const RectangleF& tile, bool flipHorizontal, bool flipVertical)
{
    for (Vertex& corner : vertices) {
        // Flips act on the current coordinates before they are mapped into the tile. Example: u 0
        // flipped becomes 1, and with tile x 0.5 and width 0.25 it ends at 0.75.
        if (flipHorizontal)
            corner.u = 1.0f - corner.u;
        if (flipVertical)
            corner.v = 1.0f - corner.v;
        corner.u = corner.u * tile.width + tile.x;
        corner.v = corner.v * tile.height + tile.y;
    }
}

// c is the cross product of a − p and b − p. It returns 0 when c > EDGE_EPSILON, 1 within the
// epsilon, and 2 otherwise. A zero-length edge gives 3 if p lies on it and 4 if not. Example: p
// (0.5, 0.5) with a (0, 0) and b (1, 0) gives c = 0.5, so 0.
int Quad::sideOfEdge(const PointF& p, const PointF& a, const PointF& b)
{
    if (a == b)
        return p == a ? 3 : 4;
    const float c = (a.x - p.x) * (b.y - p.y) - (a.y - p.y) * (b.x - p.x);
    if (std::fabs(c) <= EDGE_EPSILON)
        return 1;
    return c > EDGE_EPSILON ? 0 : 2;
}

bool Quad::contains(const PointF& p) const
{
    // Stale caches are deliberately not refreshed here: the hit test runs for every node under
    // the mouse and must stay cheap.
    if (!m_boundsStale) {
        // The bounds test is half-open: points on the right or bottom edge are outside.
        const float dx = p.x - m_bounds.x;
        const float dy = p.y - m_bounds.y;
        if (!(dx >= 0.0f && dx < m_bounds.width && dy >= 0.0f && dy < m_bounds.height))
            return false;
        if (!m_rectangleStale && m_rectangle)
            return true;
    } else if (!m_rectangleStale && m_rectangle) {
        return true;
    }
    // Points on an edge (side 1) are kept. Three or more zero-length edges mean a collapsed quad,
    // which contains nothing.
    int degenerate = 0;
    for (int i = 0; i < 4; ++i) {
        const int side = sideOfEdge(p, vertices[i].position(), vertices[(i + 1) % 4].position());
        if (side == 2)
            return false;
        if (side >= 3)
            ++degenerate;
    }
    return degenerate < 3;
}

void Quad::sampleVertex(Vertex& output, const Quad& source, uint32_t mask, float s, float t)
{
    const Vertex* c = source.vertices;
    // s and t are fractions across the source's bounds. Corners and edges are copied or
    // interpolated exactly. An interior point blends within triangle 0-1-2 when s > t, or within
    // 0-2-3 otherwise, which splits along the diagonal from corner 0 to corner 2. blendAt reads
    // output's position, so that must be set first.
    if (s == 0.0f) {
        if (t == 0.0f)
            output.copyFields(c[0], mask);
        else if (t == 1.0f)
            output.copyFields(c[3], mask);
        else
            output.lerp(c[0], c[3], mask, t);
    } else if (s == 1.0f) {
        if (t == 0.0f)
            output.copyFields(c[1], mask);
        else if (t == 1.0f)
            output.copyFields(c[2], mask);
        else
            output.lerp(c[1], c[2], mask, t);
    } else if (t == 0.0f) {
        output.lerp(c[0], c[1], mask, s);
    } else if (t == 1.0f) {
        // The bottom edge runs from corner 3 to corner 2, so s still grows from left to right.
        output.lerp(c[3], c[2], mask, s);
    } else if (s > t) {
        output.blendAt(c[0], c[1], c[2], mask);
    } else {
        output.blendAt(c[0], c[2], c[3], mask);
    }
}

void Quad::clipToRectangle(const Quad& source, const RectangleF& rect, Quad& output, uint32_t mask)
{
    // The output rectangle is the overlap of the source's bounds with rect, the latter normalised
    // for a negative size.
    const RectangleF& b = source.getBounds();
    const float left = std::max(b.x, std::min(rect.x, rect.x + rect.width));
    const float top = std::max(b.y, std::min(rect.y, rect.y + rect.height));
    const float right = std::min(b.x + b.width, std::max(rect.x, rect.x + rect.width));
    const float bottom = std::min(b.y + b.height, std::max(rect.y, rect.y + rect.height));
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        Vertex& corner = output.vertices[i];
        corner.x = xs[i];
        corner.y = ys[i];
        // Example: bounds x 0 and width 200 with a corner at x 50 give s = 0.25.
        sampleVertex(corner, source, mask, (corner.x - b.x) / b.width, (corner.y - b.y) / b.height);
    }
    output.markStale();
}

} // namespace NX2
