/*
 * Turns the fraction or elapsed time of a ModifierFraction run into a point and hands it to the
 * client through locationSetter. tick lets the base class run the time, then places the client
 * unless the end is reached. The end point is placed by finish, after the base finish. start can
 * first capture the client's location into startX/startY. The line, wave, polygon and follow kinds
 * differ only in place, and the makers at the end set up one kind and attach the node as client.
 */
#include "engine/modifiers/ModifierLocation.h"

#include "engine/render/Polygon.h"
#include "engine/scene/GameNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace NX2 {

// ---- shared ------------------------------------------------------------------------------------

void ModifierLocation::start()
{
    // Without CAPTURE_START or a live client, startX/startY keep what the constructor or maker
    // gave them.
    if ((m_options & CAPTURE_START) == 0 || !lockClient())
        return;
    // This goes through the virtual getClientLocation, so ModifierFollow captures a global point
    // here.
    const PointF location = getClientLocation();
    startX = location.x;
    startY = location.y;
}

PointF ModifierLocation::getClientLocation()
{
    const SmartPtr<GameNode> client = lockClient();
    // With no client the current start comes back, so capturing it changes nothing.
    return client ? client->getLocation() : PointF{startX, startY};
}

int ModifierLocation::tick(int ms)
{
    const int result = ModifierFraction::tick(ms);
    if (!hasReachedEnd())
        place();
    return result;
}

void ModifierLocation::finish()
{
    // The base finish runs first so that place sees the state it leaves behind;
    // ModifierFollow::place tests that state for DONE.
    ModifierFraction::finish();
    place();
}

void ModifierLocation::moveClient(float x, float y)
{
    const SmartPtr<GameNode> client = lockClient();
    // Once the client is gone the setter gets a null node. The default setter ignores it, and a
    // custom setter receives it too.
    locationSetter(client.get(), x, y, moveX, moveY);
}

void ModifierLocation::setNodeLocation(GameNode* node, float x, float y, bool moveX, bool moveY)
{
    if (!node)
        return;
    if (moveX)
        node->setX(x);
    if (moveY)
        node->setY(y);
}

// ---- line --------------------------------------------------------------------------------------

ModifierLocationLine::ModifierLocationLine(int duration, bool relative, const CurvePair& curves, float endX,
                                           float endY)
    : ModifierLocation(duration, 1, curves), endX(endX), endY(endY)
{
    // CAPTURE_START makes the line begin wherever the client is at start; the slide makers clear
    // it to use a fixed start.
    m_options |= CAPTURE_START;
    if (relative)
        m_options |= RELATIVE_END;
}

void ModifierLocationLine::place()
{
    float toX = endX;
    float toY = endY;
    // A relative end is resolved against the captured start on each place: start (10,20) with end
    // (5,0) aims at (15,20).
    if ((m_options & RELATIVE_END) != 0) {
        toX += startX;
        toY += startY;
    }
    // The point is linear in m_fraction: halfway from (10,20) to (15,20) it is (12.5,20).
    moveClient(startX + (toX - startX) * m_fraction, startY + (toY - startY) * m_fraction);
}

// ---- wave --------------------------------------------------------------------------------------

ModifierLocationWave::ModifierLocationWave(const PointF& centre, const PointF& amplitude, const PointF& angle,
                                           int amplitudeDuration, int angleDuration, int repeatCount)
    : ModifierLocation(std::max(amplitudeDuration, angleDuration), repeatCount, makeCurvePair(0)),
      m_amplitudeStart(amplitude.x), m_amplitudeEnd(amplitude.y), m_amplitudeDuration(amplitudeDuration),
      m_angleStart(angle.x), m_angleEnd(angle.y), m_angleDuration(angleDuration)
{
    // The centre lives in startX/startY. This constructor sets no CAPTURE_START, so start leaves
    // the centre alone.
    startX = centre.x;
    startY = centre.y;
}

void ModifierLocationWave::place()
{
    const float elapsed = static_cast<float>(m_elapsed);
    // Each ramp is linear over its own duration and then holds its end value. Amplitude 0 to 40
    // over 1000 ms with angle 0 to 6.28 over 2000 ms gives, at 500 ms, radius 20 at angle 1.57,
    // straight along +y from the centre. A zero duration divides nothing while m_elapsed is not
    // negative; it just takes the end value.
    const float amplitude =
        m_elapsed < m_amplitudeDuration
            ? m_amplitudeStart + (m_amplitudeEnd - m_amplitudeStart) * (elapsed / static_cast<float>(m_amplitudeDuration))
            : m_amplitudeEnd;
    const float angle = m_elapsed < m_angleDuration
                            ? m_angleStart + (m_angleEnd - m_angleStart) * (elapsed / static_cast<float>(m_angleDuration))
                            : m_angleEnd;
    const double radians = angle;
    moveClient(startX + static_cast<float>(std::cos(radians)) * amplitude,
               startY + static_cast<float>(std::sin(radians)) * amplitude);
}

// ---- polygonal path ----------------------------------------------------------------------------

ModifierLocationPolygonicPath::ModifierLocationPolygonicPath(std::shared_ptr<Polygon> path, int duration,
                                                             int repeatCount, const CurvePair& curves,
                                                             int32_t startIndex)
    : ModifierLocation(duration, repeatCount, curves), m_path(std::move(path)),
      m_pathLength(m_path ? m_path->perimeter() : 0.0), m_startIndex(startIndex), m_currentIndex(startIndex)
{
    // A null or empty path leaves the start at (0,0) and makes place do nothing. Otherwise the
    // wrapped start vertex becomes the start point.
    if (m_path && m_path->vertexCount() > 0) {
        const Vertex& first = vertexAt(startIndex);
        startX = first.x;
        startY = first.y;
    }
}

const Vertex& ModifierLocationPolygonicPath::vertexAt(int32_t index) const
{
    // Any index, negative included, wraps into 0 .. count - 1. With 4 vertices, 5 gives 1, and -1
    // gives -1 % 4 = -1, plus 4, which is 3. count must be above 0, which the constructor and
    // place check first.
    const int32_t count = m_path->vertexCount();
    const int32_t wrapped = index % count;
    return (*m_path)[wrapped < 0 ? wrapped + count : wrapped];
}

void ModifierLocationPolygonicPath::onRepeat(bool last)
{
    // The last repeat keeps the walk state so the final place carries on from where it is. Any
    // earlier repeat rewinds to the start vertex at distance 0.
    if (last)
        return;
    m_currentIndex = m_startIndex;
    m_distance = 0.0;
    m_segmentStart = 0.0;
}

void ModifierLocationPolygonicPath::place()
{
    if (!m_path || m_path->vertexCount() == 0)
        return;
    // A fraction of 0.25 on a perimeter of 400 gives a target of 100.
    const double target = static_cast<double>(m_fraction) * m_pathLength;
    // A target without end would walk round for ever.
    if (!std::isfinite(target) || target - m_distance <= 0.001)
        return;
    // Each pass takes the edge from the current vertex to the next. Square of side 100, target
    // 150: edge 0 ends at 100, short of 150, so the walk steps on with m_segmentStart 100. Edge 1
    // reaches 200, which is at least 150, so t = 0.5 and the client lands mid-edge.
    for (;;) {
        const Vertex& a = vertexAt(m_currentIndex);
        const Vertex& b = vertexAt(m_currentIndex + 1);
        const float edge = std::hypot(b.x - a.x, b.y - a.y);
        // Edges of 0.001 or less are never interpolated on, only stepped past, so t never divides
        // by a zero-length edge between repeated vertices.
        if (m_segmentStart + edge >= target && edge > 0.001f) {
            const float t = static_cast<float>((target - m_segmentStart) / edge);
            moveClient(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            // The distance covered is recorded so the next place only walks forward from here.
            m_distance = target;
            return;
        }
        // The index grows past the vertex count; vertexAt wraps it, so a target beyond one
        // perimeter keeps walking round.
        ++m_currentIndex;
        m_segmentStart += edge;
        // The client is put on each vertex it passes, so a long step still follows the polygon's
        // corners.
        moveClient(b.x, b.y);
        if (target - m_segmentStart <= 0.001)
            return;
    }
}

// ---- follow ------------------------------------------------------------------------------------

ModifierFollow::ModifierFollow(GameNode* target, const PointF& start, const PointF& startDrift,
                               const PointF& targetOffset, const PointF& approachOffset, int duration,
                               const CurvePair& curves)
    : ModifierLocation(duration, 1, curves), m_followTarget(target), m_targetOffset(targetOffset),
      m_startDrift(startDrift), m_approachOffset(approachOffset), m_hasTarget(target != nullptr)
{
    startX = start.x;
    startY = start.y;
}

ModifierFollow::ModifierFollow(GameNode* target, const PointF& startDrift, const PointF& targetOffset,
                               const PointF& approachOffset, int duration, const CurvePair& curves)
    : ModifierFollow(target, PointF{0.0f, 0.0f}, startDrift, targetOffset, approachOffset, duration, curves)
{
    // The zero start from the delegated constructor is replaced at start by the client's location,
    // which is global when a node is followed.
    m_options |= CAPTURE_START;
}

PointF ModifierFollow::getClientLocation()
{
    // Without a followed node everything stays in the client's parent space.
    if (!m_hasTarget)
        return ModifierLocation::getClientLocation();
    const SmartPtr<GameNode> client = lockClient();
    // The captured start is the client's origin in global space, matching the global target point.
    return client ? client->localToGlobal(0.0f, 0.0f) : PointF{startX, startY};
}

PointF ModifierFollow::targetPoint(float f) const
{
    // approachOffset fades linearly with f. With targetOffset (0,-10) and approachOffset (0,-50),
    // f 0 gives (0,-60), f 0.5 gives (0,-35) and f 1 gives (0,-10). The followed node's global
    // origin is added while it lives.
    PointF point{m_targetOffset.x + m_approachOffset.x * (1.0f - f), m_targetOffset.y + m_approachOffset.y * (1.0f - f)};
    if (const SmartPtr<GameNode> target = m_followTarget.lock()) {
        const PointF origin = target->localToGlobal(0.0f, 0.0f);
        point.x += origin.x;
        point.y += origin.y;
    }
    return point;
}

void ModifierFollow::place()
{
    const float f = m_fraction;
    const PointF to = targetPoint(f);
    PointF point = to;
    // The finish lands on the target point itself.
    if ((m_state & DONE) == 0) {
        // The start drifts with f, and the point moves by f from that drifting start toward the
        // moving target. Start (0,0), drift (20,0), target (100,0) at f 0.5 give from (10,0) and
        // point 10 + 90 × 0.5 = 55.
        const PointF from{startX + m_startDrift.x * f, startY + m_startDrift.y * f};
        point = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    }
    // With a followed node, the global point is converted into the client's parent space. If the
    // client is gone, the conversion is skipped and the setter gets a null node anyway.
    if (m_hasTarget) {
        const SmartPtr<GameNode> client = lockClient();
        if (client) {
            GameNode* parent = client->getParent();
            // A client without a parent has no space to convert into, so it is not moved this
            // time.
            if (!parent)
                return;
            point = parent->globalToLocal(point.x, point.y);
        }
    }
    moveClient(point.x, point.y);
}

// ---- makers ------------------------------------------------------------------------------------

namespace {

template <typename T>
std::shared_ptr<T> withClient(std::shared_ptr<T> modifier, GameNode* node)
{
    // Sets the client and hands the same modifier back, so each maker ends in one expression.
    modifier->setClient(node);
    return modifier;
}

} // namespace

std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(GameNode* node, int duration, const CurvePair& curves,
                                                               float y)
{
    auto line = std::make_shared<ModifierLocationLine>(duration, false, curves, 0.0f, y);
    // Only y is driven; the end x of 0 is never applied.
    line->moveX = false;
    return withClient(line, node);
}

std::shared_ptr<ModifierLocationLine> makeModifierLocationLineX(GameNode* node, int duration,
                                                                const CurvePair& curves, float x)
{
    auto line = std::make_shared<ModifierLocationLine>(duration, false, curves, x, 0.0f);
    // Only x is driven; the end y of 0 is never applied.
    line->moveY = false;
    return withClient(line, node);
}

std::shared_ptr<ModifierLocationLine> makeModifierLocationLineXY(GameNode* node, int duration, bool relative,
                                                                 const CurvePair& curves, float endX, float endY)
{
    return withClient(std::make_shared<ModifierLocationLine>(duration, relative, curves, endX, endY), node);
}

std::shared_ptr<ModifierLocationLine> makeModifierSlideX(GameNode* node, const CurvePair& curves, float startX,
                                                         float endX)
{
    // The duration is fixed at 2000 ms. Clearing CAPTURE_START keeps the given startX instead of
    // the node's location. The end y of 0 is unused because moveY is off.
    auto line = std::make_shared<ModifierLocationLine>(2000, false, curves, endX, 0.0f);
    line->setOptions(line->getOptions() & ~ModifierFraction::CAPTURE_START);
    line->startX = startX;
    line->moveY = false;
    return withClient(line, node);
}

std::shared_ptr<ModifierLocationLine> makeModifierSlideY(GameNode* node, int duration, const CurvePair& curves,
                                                         float startY, float endY)
{
    auto line = std::make_shared<ModifierLocationLine>(duration, false, curves, 0.0f, endY);
    // Clearing CAPTURE_START keeps the given startY; the end x of 0 is unused because moveX is
    // off.
    line->setOptions(line->getOptions() & ~ModifierFraction::CAPTURE_START);
    line->startY = startY;
    line->moveX = false;
    return withClient(line, node);
}

std::shared_ptr<ModifierLocationWave> makeModifierLocationWave(GameNode* node, const PointF& amplitude,
                                                               const PointF& angle, int amplitudeDuration,
                                                               int angleDuration, int repeatCount, float centreX)
{
    auto wave = std::make_shared<ModifierLocationWave>(PointF{centreX, 0.0f}, amplitude, angle, amplitudeDuration,
                                                       angleDuration, repeatCount);
    // Only x swings, by cos(angle) × amplitude about centreX; the centre's y of 0 is never
    // applied.
    wave->moveY = false;
    return withClient(wave, node);
}

std::shared_ptr<ModifierLocationWave> makeModifierLocationWaveY(GameNode* node, const PointF& amplitude,
                                                                const PointF& angle, int amplitudeDuration,
                                                                int angleDuration, float centreY)
{
    auto wave = std::make_shared<ModifierLocationWave>(PointF{0.0f, centreY}, amplitude, angle, amplitudeDuration,
                                                       angleDuration, -1);
    wave->moveX = false;
    return withClient(wave, node);
}

std::shared_ptr<ModifierLocationWave> makeModifierLocationWaveXY(GameNode* node, const PointF& centre,
                                                                 const PointF& amplitude, const PointF& angle,
                                                                 int amplitudeDuration, int angleDuration,
                                                                 int repeatCount)
{
    return withClient(std::make_shared<ModifierLocationWave>(centre, amplitude, angle, amplitudeDuration,
                                                             angleDuration, repeatCount),
                      node);
}

std::shared_ptr<ModifierLocationPolygonicPath> makeModifierLocationPolygonicPath(GameNode* node,
                                                                                 std::shared_ptr<Polygon> path,
                                                                                 int duration, int repeatCount,
                                                                                 const CurvePair& curves,
                                                                                 int32_t startIndex)
{
    return withClient(std::make_shared<ModifierLocationPolygonicPath>(std::move(path), duration, repeatCount, curves,
                                                                      startIndex),
                      node);
}

std::shared_ptr<ModifierFollow> makeModifierFollow(GameNode* node, GameNode* target, const PointF& start,
                                                   const PointF& startDrift, const PointF& targetOffset,
                                                   const PointF& approachOffset, int duration,
                                                   const CurvePair& curves)
{
    return withClient(
        std::make_shared<ModifierFollow>(target, start, startDrift, targetOffset, approachOffset, duration, curves),
        node);
}

std::shared_ptr<ModifierFollow> makeModifierFollowFromClient(GameNode* node, GameNode* target,
                                                             const PointF& startDrift, const PointF& targetOffset,
                                                             const PointF& approachOffset, int duration,
                                                             const CurvePair& curves)
{
    // Uses the capturing constructor, so the run starts from wherever the client is when it
    // starts.
    return withClient(
        std::make_shared<ModifierFollow>(target, startDrift, targetOffset, approachOffset, duration, curves), node);
}

} // namespace NX2
