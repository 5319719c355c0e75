/*
 * Smooths a walking path in place, in up to three passes: it drops the middle points of straight
 * runs, then replaces jogs with single slanted segments, then swaps each remaining corner for a
 * short arc. Each setting is read from the walker's table, else from the global "pathSettings"
 * table, else taken from the defaults in SmoothingSettings. Each pass needs at least three points;
 * a path shrunk below that by an earlier pass skips the later ones.
 */
#include "game/objects/Path.h"

#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace NX2;

namespace {

using Point = Point_t<float>;

constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;
// Direction components at or below this count as zero when arcCenter looks for axis-aligned legs.
constexpr float AXIS_TOLERANCE = 0.001f;
constexpr float DEFAULT_ANGLE_PER_ARC_POINT = 0.39269909f;
// A corner of a half turn at the smallest sensible angle gives a few dozen points; more is a
// setting gone wrong, not a rounder corner.
constexpr int MAX_ARC_STEPS = 64;

struct SmoothingSettings {
    bool doSlanting = true;
    float maxAxisDelta = 10.0f;
    float maxPointDelta = 12.0f;
    float maxSlope = 1.0f / 12.0f;
    bool doRounding = true;
    float roundingRadius = 25.0f;
    float anglePerArcPoint = DEFAULT_ANGLE_PER_ARC_POINT;
};

// The walker's value of the right type, else the global one, else the default already in out.
class SettingsReader {
public:
    // An owner that is not a true value is never read, so only the global table and the defaults
    // apply.
    SettingsReader(const LuaVar& owner, const LuaVar& global) : m_owner(owner), m_useOwner(owner.isTrue()), m_global(global) {}

    void read(const char* key, bool& out) const
    {
        if (!(m_useOwner && m_owner.readBool(key, out)))
            m_global.readBool(key, out);
    }
    void read(const char* key, float& out) const
    {
        if (!(m_useOwner && m_owner.readFloat(key, out)))
            m_global.readFloat(key, out);
    }

private:
    const LuaVar& m_owner;
    bool m_useOwner;
    const LuaVar& m_global;
};

SmoothingSettings readSettings(const LuaVar& owner)
{
    // Prefers the owner's interpreter over the main one; without a live state, global stays unset.
    LuaState* state = owner.hasInterpreter() ? owner.getState() : LuaState::getMain();
    LuaVar global;
    if (state && state->getLuaState())
        global = state->getGlobals()["pathSettings"].toLuaVar();
    const SettingsReader reader(owner, global);
    SmoothingSettings settings;
    reader.read("doSlanting", settings.doSlanting);
    reader.read("maxAxisDelta", settings.maxAxisDelta);
    reader.read("maxPointDelta", settings.maxPointDelta);
    reader.read("maxSlope", settings.maxSlope);
    reader.read("doRounding", settings.doRounding);
    reader.read("roundingRadius", settings.roundingRadius);
    reader.read("anglePerArcPoint", settings.anglePerArcPoint);
    // The angle divides the sweep in appendCorner, so a zero, negative or non-finite value falls
    // back to the default. A negative or NaN radius becomes 0, which makes appendCorner keep every
    // corner unchanged.
    if (!std::isfinite(settings.anglePerArcPoint) || settings.anglePerArcPoint <= 0.0f)
        settings.anglePerArcPoint = DEFAULT_ANGLE_PER_ARC_POINT;
    if (!(settings.roundingRadius >= 0.0f))
        settings.roundingRadius = 0.0f;
    return settings;
}

float length(Point v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y)));
}

float dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

float angleOf(Point v)
{
    return static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)));
}

// Drops the middle of any three consecutive points that share an x or a y. i stays put after an
// erase, so the next triple is checked from the same start; (0,0),(0,5),(0,9),(3,9) becomes
// (0,0),(0,9),(3,9).
void removeStraightRuns(Path& path)
{
    int32_t i = 0;
    while (i + 2 < path.size()) {
        const Point& a = path[i];
        const Point& b = path[i + 1];
        const Point& c = path[i + 2];
        if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y))
            path.erase(path.begin() + i + 1);
        else
            ++i;
    }
}

// Whether the segment from path[a] to path[k] may stand for the points between them.
bool canSlant(const Path& path, int32_t a, int32_t k, const SmoothingSettings& settings, float maxPointDeltaSquared)
{
    const Point pa = path[a];
    const Point pk = path[k];
    const float dx = std::fabs(pk.x - pa.x);
    const float dy = std::fabs(pk.y - pa.y);
    // A candidate segment must stay within maxAxisDelta on at least one axis.
    if (dx > settings.maxAxisDelta && dy > settings.maxAxisDelta)
        return false;
    // Coincident ends make a segment of no direction: it is as flat as it gets.
    const float larger = std::max(dx, dy);
    // The smaller span over the larger: dx 24, dy 2 gives 1/12, which the default maxSlope still
    // allows.
    const float slope = larger > 0.0f ? (dx > dy ? dy / dx : dx / dy) : 0.0f;
    if (slope > settings.maxSlope)
        return false;
    const Point along = pk - pa;
    for (int32_t m = a + 1; m < k; ++m) {
        const Point pm = path[m];
        // t1 + t2 equals the squared segment length, so t1 / (t1 + t2) is the fraction along the
        // segment of pm's projection. A negative t1 or t2 clamps the nearest point to an end.
        const float t1 = dot(pm - pa, along);
        const float t2 = dot(pm - pk, pa - pk);
        Point nearest;
        if (t1 < 0.0f)
            nearest = pa;
        else if (t2 < 0.0f)
            nearest = pk;
        else if (t1 + t2 == 0.0f) // coincident ends: the segment is the point
            nearest = pa;
        else
            nearest = {pa.x + along.x * t1 / (t1 + t2), pa.y + along.y * t1 / (t1 + t2)};
        const Point off = pm - nearest;
        // Written as a negated test so that a NaN distance rejects the segment.
        if (!(dot(off, off) <= maxPointDeltaSquared))
            return false;
    }
    return true;
}

// Greedy: for each start a, the farthest k that canSlant accepts wins, and the points between them
// go. The loop bounds re-read the size because it shrinks as points are erased.
void slantJogs(Path& path, const SmoothingSettings& settings)
{
    const float maxPointDeltaSquared = settings.maxPointDelta * settings.maxPointDelta;
    for (int32_t a = 0; a + 2 < path.size(); ++a) {
        for (int32_t k = path.size() - 1; k >= a + 2; --k) {
            if (canSlant(path, a, k, settings, maxPointDeltaSquared)) {
                path.erase(path.begin() + a + 1, path.begin() + k);
                break;
            }
        }
    }
}

// Where the perpendiculars to the two legs through A and B meet; false for parallel legs.
bool arcCenter(Point A, Point B, Point da, Point db, Point& center)
{
    // Axis-aligned legs are handled first. Otherwise each perpendicular is written as y = m(x −
    // A.x) + A.y, where m = da.x / −da.y; when either leg is nearly horizontal, the form in x is
    // used. Equal slopes mean parallel perpendiculars and no centre.
    if (std::fabs(da.y) <= AXIS_TOLERANCE && std::fabs(db.x) <= AXIS_TOLERANCE) {
        center = {A.x, B.y};
        return true;
    }
    if (std::fabs(da.x) <= AXIS_TOLERANCE && std::fabs(db.y) <= AXIS_TOLERANCE) {
        center = {B.x, A.y};
        return true;
    }
    if (std::fabs(da.y) > AXIS_TOLERANCE && std::fabs(db.y) > AXIS_TOLERANCE) {
        const float m1 = da.x / -da.y;
        const float m2 = db.x / -db.y;
        if (m1 != m2) {
            center.x = (B.y - m2 * B.x - A.y + m1 * A.x) / (m1 - m2);
            center.y = m1 * (center.x - A.x) + A.y;
            return true;
        }
    }
    if (std::fabs(da.x) > AXIS_TOLERANCE && std::fabs(db.x) > AXIS_TOLERANCE) {
        const float w1 = -da.y / da.x;
        const float w2 = -db.y / db.x;
        if (w1 != w2) {
            center.y = (B.x - w2 * B.y - A.x + w1 * A.y) / (w1 - w2);
            center.x = w1 * (center.y - A.y) + A.x;
            return true;
        }
    }
    return false;
}

// Appends the arc that replaces corner P between Q and N, or P itself when there is none.
void appendCorner(Path& path, Point Q, Point P, Point N, const SmoothingSettings& settings)
{
    const Point a = Q - P;
    const Point b = N - P;
    const float la = length(a);
    const float lb = length(b);
    // r is at most half of the shorter leg, so the two corners sharing a leg never use more than
    // that leg between them. Legs of 30 and 80 with radius 25 give r = 15.
    const float r = std::min(0.5f * std::min(la, lb), settings.roundingRadius);
    Point center;
    if (!(la > 0.0f && lb > 0.0f && r > 0.0f)) {
        path.push_back(P);
        return;
    }
    // A and B are the points at distance r from P along each leg, where the arc starts and ends.
    const Point da{a.x * r / la, a.y * r / la};
    const Point db{b.x * r / lb, b.y * r / lb};
    const Point A = P + da;
    const Point B = P + db;
    if (!arcCenter(A, B, da, db, center)) {
        path.push_back(P);
        return;
    }
    const float rA = length(A - center);
    const float rB = length(B - center);
    float thetaA = angleOf(A - center);
    float thetaB = angleOf(B - center);
    // Unwraps one angle so that the sweep takes the short way round, keeping it within a half
    // turn.
    if (std::fabs(thetaA - thetaB) > PI_F) {
        if (thetaA < thetaB)
            thetaA += TWO_PI_F;
        else
            thetaB += TWO_PI_F;
    }
    const float sweep = thetaB - thetaA;
    // A sweep of 1.0 at 0.25 per point gives 4 steps, which draw 5 points from A to B inclusive.
    const float steps = std::ceil(std::fabs(sweep) / settings.anglePerArcPoint);
    if (!std::isfinite(steps) || !std::isfinite(rA) || !std::isfinite(rB)) {
        path.push_back(P);
        return;
    }
    // A tiny angle per arc point asks for more steps than an int holds: clamp before converting.
    const int n = static_cast<int>(std::min(steps, static_cast<float>(MAX_ARC_STEPS)));
    for (int i = 0; i <= n; ++i) {
        const float f = n == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n);
        const float angle = thetaA + f * sweep;
        // The radius is blended from rA to rB because the two distances to the centre may differ.
        const float distance = rA + f * (rB - rA);
        const auto cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
        const auto sine = static_cast<float>(std::sin(static_cast<double>(angle)));
        path.push_back({center.x + cosine * distance, center.y + sine * distance});
    }
}

// Works from a copy so that each corner uses its original neighbours, not the arc points already
// appended. The two end points are kept as they are.
void roundCorners(Path& path, const SmoothingSettings& settings)
{
    const std::vector<Point> corners(path.begin(), path.end());
    path.clear();
    path.push_back(corners.front());
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        appendCorner(path, corners[i - 1], corners[i], corners[i + 1], settings);
    path.push_back(corners.back());
}

} // namespace

// Fewer than three points have no corner to smooth.
void Path::smooth(const LuaVar& settingsOwner)
{
    if (size() < 3)
        return;
    const SmoothingSettings settings = readSettings(settingsOwner);
    removeStraightRuns(*this);
    if (settings.doSlanting && size() >= 3)
        slantJogs(*this, settings);
    if (settings.doRounding && size() >= 3)
        roundCorners(*this, settings);
}
