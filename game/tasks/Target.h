#pragma once
// Where a task goes or works: a level sprite, an object, a queue spot, a grid node or a plain point.
// A target never dangles: what it names is held weakly (a grid node through its grid and cell),
// and a referent that has gone answers as missing: not valid, at (0, 0), on no node, nil in script.
//
// An object is a level sprite that is also an actor; its position is that of the target it names
// for itself. A queue spot answers through its position's target, so it follows the spot as the
// queue moves it; a spot whose position has gone counts as missing.

#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace NX2 {
class LuaState;
class LuaVar;
} // namespace NX2

class Actor;
class Grid;
class GridNode;
class QueueSpot;
class SpriteExt;

class Target {
public:
    enum class Kind : int32_t { None = 0, Sprite = 1, Object = 2, QueueSpot = 3, GridNode = 4, Point = 5 };

    Target() = default;
    static Target point(float x, float y);
    static Target point(NX2::Point_t<float> position) { return point(position.x, position.y); }
    // A null node gives a target of kind 0.
    static Target gridNode(const GridNode* node);
    // Kind 2 for a sprite that is an actor, else kind 1; a null sprite gives kind 1 without one.
    static Target sprite(SpriteExt* sprite);
    // A null spot gives a target of kind 0.
    static Target queueSpot(const std::shared_ptr<QueueSpot>& spot);

    // A script value as a target: starts from a sprite target without a sprite, so a value that
    // carries an engine object of no known class gives that invalid target; see assign.
    static Target fromScript(const NX2::LuaVar& value);
    // An engine object (a table with a link, or a link itself): an actor sprite, a sprite, a queue
    // spot, a queue position (a copy of the position's own target) or a grid node, any other leaving
    // the target as it was; a name: the current level's sprite of that name, else kind 0; a plain
    // table: a point from "x" and "y" (else entries 1 and 2); else kind 0.
    void assign(const NX2::LuaVar& value);

    Kind getKind() const { return m_kind; }
    // Points always; named things while they exist; kind 0 never.
    bool isValid() const;
    NX2::Point_t<float> getPosition() const;
    // Each coordinate rounded to the nearest whole number, halves to the even neighbour.
    NX2::Point_t<float> getRoundedPosition() const;
    // The node of the current level's grid under the target; null without a level or a grid.
    GridNode* getGridNode() const;
    // The node of the given grid under the target; null without a grid or a built one, and for a
    // grid-node target of another grid.
    GridNode* getGridNode(const Grid* grid) const;
    // The sprite of a sprite or object target while it lives; null otherwise.
    SpriteExt* getSprite() const;
    // The actor of an object target while it lives; null otherwise.
    Actor* getActor() const;
    // The spot of a queue-spot target while it lives; null otherwise.
    std::shared_ptr<QueueSpot> getQueueSpot() const;

    // Pushes exactly one value: the sprite's or object's table, the script form of a spot's position's
    // target, the grid node, a new {x, y} table, or nil for kind 0 and a missing referent.
    void pushToLua(NX2::LuaState* state) const;
    NX2::LuaVar toLua(NX2::LuaState* state) const;

private:
    // The grid of a grid-node target while its cell still lies inside it.
    Grid* cellGrid() const;
    // The target of a live spot's live position.
    std::optional<Target> spotTarget() const;
    void clear();

    Kind m_kind = Kind::None;
    float m_x = 0.0f;
    float m_y = 0.0f;
    NX2::WeakRef<SpriteExt> m_sprite;
    std::weak_ptr<QueueSpot> m_spot;
    NX2::WeakRef<Grid> m_grid;
    int32_t m_cellX = 0;
    int32_t m_cellY = 0;
};
