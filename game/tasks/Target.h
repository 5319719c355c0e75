#pragma once
// Where a task goes or works: a level sprite, an object, a queue spot, a grid node or a plain point.
// A target never dangles: what it names is held weakly (a grid node through its grid and cell),
// and a referent that has gone answers as missing: not valid, at (0, 0), on no node.
//
// The point and grid-node kinds are complete here; the sprite, object and queue-spot kinds arrive
// with their classes, and until then nothing makes them.

#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"

#include <cstdint>

class Grid;
class GridNode;

class Target {
public:
    enum class Kind : int32_t { None = 0, Sprite = 1, Object = 2, QueueSpot = 3, GridNode = 4, Point = 5 };

    Target() = default;
    static Target point(float x, float y);
    static Target point(NX2::Point_t<float> position) { return point(position.x, position.y); }
    // A null node gives a target of kind 0.
    static Target gridNode(const GridNode* node);

    Kind getKind() const { return m_kind; }
    // Points always; named things while they exist; kind 0 never.
    bool isValid() const;
    NX2::Point_t<float> getPosition() const;
    // Each coordinate rounded to the nearest whole number, halves to the even neighbour.
    NX2::Point_t<float> getRoundedPosition() const;
    // The node of the given grid under the target; null without a grid or a built one, and for a
    // grid-node target of another grid.
    GridNode* getGridNode(const Grid* grid) const;

private:
    // The grid of a grid-node target while its cell still lies inside it.
    Grid* cellGrid() const;

    Kind m_kind = Kind::None;
    float m_x = 0.0f;
    float m_y = 0.0f;
    NX2::WeakRef<Grid> m_grid;
    int32_t m_cellX = 0;
    int32_t m_cellY = 0;
};
