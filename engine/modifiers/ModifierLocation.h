#pragma once
// Modifiers that move their client: along a straight line, around a centre on a circle or
// spiral, along a polygon at constant speed, or onto another node that may itself be moving.
// Every computed point reaches the node through a replaceable setter, so game code can move
// something else with the same motion (a particle effect's emitter, for one).

#include "engine/modifiers/ModifierFraction.h"
#include "engine/render/Geometry.h"

namespace NX2 {

class Polygon;
struct Vertex;

class ModifierLocation : public ModifierFraction {
public:
    // Receives a null node once the client is gone.
    using LocationSetter = void (*)(GameNode* node, float x, float y, bool moveX, bool moveY);

    // Captures the start when asked; it takes no inherited client, so it needs one of its own.
    void start() override;
    int tick(int ms) override;
    void finish() override;

    // The point captured as the start.
    virtual PointF getClientLocation();

    void moveClient(float x, float y);
    // The default setter: x then y, each when asked; nothing for a null node.
    static void setNodeLocation(GameNode* node, float x, float y, bool moveX, bool moveY);

    float startX = 0.0f;
    float startY = 0.0f;
    bool moveX = true;
    bool moveY = true;
    LocationSetter locationSetter = &ModifierLocation::setNodeLocation;

protected:
    using ModifierFraction::ModifierFraction;
    // Places the client for the current fraction (the tick short of the end and the finish).
    virtual void place() = 0;
};

class ModifierLocationLine : public ModifierLocation {
public:
    // From the client's location when it starts; with relative the end is an offset from there.
    ModifierLocationLine(int duration, bool relative, const CurvePair& curves, float endX, float endY);

    float endX;
    float endY;

protected:
    void place() override;
};

// Runs on the elapsed time of each repeat, not the eased fraction: curves and back-and-forth do
// nothing to it. Angles in radians.
class ModifierLocationWave : public ModifierLocation {
public:
    ModifierLocationWave(const PointF& centre, const PointF& amplitude, const PointF& angle, int amplitudeDuration,
                         int angleDuration, int repeatCount);

protected:
    void place() override;

private:
    float m_amplitudeStart;
    float m_amplitudeEnd;
    int32_t m_amplitudeDuration;
    float m_angleStart;
    float m_angleEnd;
    int32_t m_angleDuration;
};

// Walks the polygon forwards at constant speed along its length; each repeat walks it again
// from the start vertex. A fraction that falls back moves nothing until it passes the distance
// already covered.
class ModifierLocationPolygonicPath : public ModifierLocation {
public:
    ModifierLocationPolygonicPath(std::shared_ptr<Polygon> path, int duration, int repeatCount,
                                  const CurvePair& curves, int32_t startIndex);

    void onRepeat(bool last) override;

    double getPathLength() const { return m_pathLength; }

protected:
    void place() override;

private:
    const Vertex& vertexAt(int32_t index) const;

    std::shared_ptr<Polygon> m_path;
    double m_pathLength;
    double m_distance = 0.0;
    double m_segmentStart = 0.0;
    int32_t m_startIndex;
    int32_t m_currentIndex;
};

// Moves the client onto a point that may ride on another node: the followed node's origin plus
// targetOffset, with approachOffset fading out as the run goes on; the path starts at the start
// point and drifts by startDrift. With a followed node the points are global and the client is
// placed through its parent; without one they are in the client's parent space throughout. The
// followed node is held weakly: once it is gone the offsets alone remain.
class ModifierFollow : public ModifierLocation {
public:
    ModifierFollow(GameNode* target, const PointF& start, const PointF& startDrift, const PointF& targetOffset,
                   const PointF& approachOffset, int duration, const CurvePair& curves);
    // From where the client is when it starts.
    ModifierFollow(GameNode* target, const PointF& startDrift, const PointF& targetOffset,
                   const PointF& approachOffset, int duration, const CurvePair& curves);

    PointF getClientLocation() override;

protected:
    void place() override;

private:
    PointF targetPoint(float f) const;

    WeakRef<GameNode> m_followTarget;
    PointF m_targetOffset;
    PointF m_startDrift;
    PointF m_approachOffset;
    bool m_hasTarget;
};

// To the absolute y (x left alone).
std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(GameNode* node, int duration, const CurvePair& curves,
                                                               float y);
// To the absolute x (y left alone).
std::shared_ptr<ModifierLocationLine> makeModifierLocationLineX(GameNode* node, int duration,
                                                                const CurvePair& curves, float x);
std::shared_ptr<ModifierLocationLine> makeModifierLocationLineXY(GameNode* node, int duration, bool relative,
                                                                 const CurvePair& curves, float endX, float endY);
// x from start to end over 2000 ms, whatever the node's location.
std::shared_ptr<ModifierLocationLine> makeModifierSlideX(GameNode* node, const CurvePair& curves, float startX,
                                                         float endX);
std::shared_ptr<ModifierLocationLine> makeModifierSlideY(GameNode* node, int duration, const CurvePair& curves,
                                                         float startY, float endY);
// A horizontal swing about (centreX, 0).
std::shared_ptr<ModifierLocationWave> makeModifierLocationWave(GameNode* node, const PointF& amplitude,
                                                               const PointF& angle, int amplitudeDuration,
                                                               int angleDuration, int repeatCount, float centreX);
// A vertical swing about (0, centreY) without end.
std::shared_ptr<ModifierLocationWave> makeModifierLocationWaveY(GameNode* node, const PointF& amplitude,
                                                                const PointF& angle, int amplitudeDuration,
                                                                int angleDuration, float centreY);
std::shared_ptr<ModifierLocationWave> makeModifierLocationWaveXY(GameNode* node, const PointF& centre,
                                                                 const PointF& amplitude, const PointF& angle,
                                                                 int amplitudeDuration, int angleDuration,
                                                                 int repeatCount);
std::shared_ptr<ModifierLocationPolygonicPath> makeModifierLocationPolygonicPath(GameNode* node,
                                                                                 std::shared_ptr<Polygon> path,
                                                                                 int duration, int repeatCount,
                                                                                 const CurvePair& curves,
                                                                                 int32_t startIndex);
std::shared_ptr<ModifierFollow> makeModifierFollow(GameNode* node, GameNode* target, const PointF& start,
                                                   const PointF& startDrift, const PointF& targetOffset,
                                                   const PointF& approachOffset, int duration,
                                                   const CurvePair& curves);
std::shared_ptr<ModifierFollow> makeModifierFollowFromClient(GameNode* node, GameNode* target,
                                                             const PointF& startDrift, const PointF& targetOffset,
                                                             const PointF& approachOffset, int duration,
                                                             const CurvePair& curves);

} // namespace NX2
