/*
 * Builds targets and answers questions about them. Each factory fills only the fields of one kind
 * on a default target of kind None. Each query checks the kind and then locks that kind's weak
 * reference, so a referent that has gone gets the same empty answer as kind None. Script values
 * come in through assign, which tries engine links first, then sprite names, then coordinate
 * tables; pushToLua and toLua send a target back to script. Queue-spot and object targets resolve
 * through another Target each time they are asked, so those queries can recurse.
 */
#include "game/tasks/Target.h"

#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/objects/Grid.h"
#include "game/objects/Queue.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/Actor.h"

#include <lua.hpp>

#include <cmath>
#include <optional>

using namespace NX2;

// Only the kind and coordinates are set. The reference fields keep their defaults, so getSprite,
// getActor and getQueueSpot return null for a point.
Target Target::point(float x, float y)
{
    Target target;
    target.m_kind = Kind::Point;
    target.m_x = x;
    target.m_y = y;
    return target;
}

// The node is kept as its grid plus cell indices rather than as a pointer. A grid that goes away
// or no longer holds the cell is then caught by cellGrid's lock and bounds check.
Target Target::gridNode(const GridNode* node)
{
    Target target;
    if (!node || !node->grid)
        return target;
    target.m_kind = Kind::GridNode;
    target.m_grid.reset(node->grid);
    target.m_cellX = node->x;
    target.m_cellY = node->y;
    return target;
}

Target Target::sprite(SpriteExt* sprite)
{
    Target target;
    // The object kind is fixed here. getActor casts again on every call instead of storing an
    // Actor pointer.
    target.m_kind = dynamic_cast<Actor*>(sprite) ? Kind::Object : Kind::Sprite;
    target.m_sprite.reset(sprite);
    return target;
}

Target Target::queueSpot(const std::shared_ptr<QueueSpot>& spot)
{
    Target target;
    if (!spot)
        return target;
    target.m_kind = Kind::QueueSpot;
    // Only a weak reference is kept, so the target never keeps a queue spot alive.
    target.m_spot = spot;
    return target;
}

// Resets every field to its default, including the coordinates and the weak references.
void Target::clear()
{
    *this = Target();
}

// ---- script values -------------------------------------------------------------------------------

Target Target::fromScript(const LuaVar& value)
{
    Target target;
    target.m_kind = Kind::Sprite;
    target.assign(value);
    return target;
}

void Target::assign(const LuaVar& value)
{
    // A table's raw link, or a link itself; a null link still counts as carrying an object.
    bool carries = false;
    const void* link = nullptr;
    // A table only counts as carrying an object when its raw entry is a light userdata; any other
    // table falls through to the coordinate reading below.
    if (value.isLightUserdata()) {
        carries = true;
        link = value.getCppPointer();
    } else if (value.isTable()) {
        const LuaVar raw = value.getRawCpp();
        if (raw.isLightUserdata()) {
            carries = true;
            link = raw.getCppPointer();
        }
    }
    if (carries) {
        // The casts run in a fixed order: sprite first, then spot, then queue position. The grid
        // node comes last and is looked up through its own fromLink on the raw link.
        LuaObject* object = LuaObject::fromLink(link);
        if (auto* sprite = dynamic_cast<SpriteExt*>(object)) {
            *this = Target::sprite(sprite);
        } else if (auto* spot = dynamic_cast<QueueSpot*>(object)) {
            *this = queueSpot(spot->sharedFromThis<QueueSpot>());
        } else if (const auto* position = dynamic_cast<QueuePosition*>(object)) {
            *this = position->getTarget();
        } else if (const GridNode* node = GridNode::fromLink(link)) {
            *this = gridNode(node);
        }
        // Returning here means a value that carries a link is never read as a name or as
        // coordinates, even when no cast matched.
        return;
    }
    if (value.isString()) {
        const Level* level = Level::getLevelPtr();
        SpriteExt* found = level ? level->findSpriteExt(value.toString()) : nullptr;
        if (found)
            *this = Target::sprite(found);
        else
            clear();
        return;
    }
    // The named fields win over the array entries for each coordinate separately. For example, {5,
    // 7} gives (5, 7), and {x = 1, 5, 7} gives (1, 7), because "y" is missing and entry 2 is 7.
    if (value.isTable()) {
        float x = 0.0f;
        float y = 0.0f;
        if (!value.readFloat("x", x))
            value.readFloatAt(1, x);
        if (!value.readFloat("y", y))
            value.readFloatAt(2, y);
        *this = point(x, y);
        return;
    }
    clear();
}

void Target::pushToLua(LuaState* state) const
{
    // Without a live Lua state nothing is pushed at all.
    if (!state || !state->getLuaState())
        return;
    lua_State* L = state->getLuaState();
    switch (m_kind) {
    case Kind::Sprite:
        if (const SpriteExt* sprite = getSprite()) {
            sprite->getLuaTable().push();
            return;
        }
        break;
    case Kind::Object:
        if (const Actor* actor = getActor()) {
            actor->getLuaObject().push();
            return;
        }
        break;
    case Kind::QueueSpot:
        // Recurses into the position's target, so the spot's script form is whatever that target
        // pushes.
        if (const std::optional<Target> target = spotTarget()) {
            target->pushToLua(state);
            return;
        }
        break;
    case Kind::GridNode:
        if (const Grid* grid = cellGrid()) {
            GridNode::pushToLua(state, &grid->nodeAt(m_cellX, m_cellY));
            return;
        }
        break;
    case Kind::Point:
        // A fresh table with two hash slots is built on every call; it never reuses an earlier
        // one.
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, m_x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, m_y);
        lua_setfield(L, -2, "y");
        return;
    default:
        break;
    }
    // Reached for kind None and for any kind whose referent is missing.
    lua_pushnil(L);
}

LuaVar Target::toLua(LuaState* state) const
{
    LuaVar result;
    if (!state || !state->getLuaState())
        return result;
    // Binds the result to the state, then captures the value pushToLua has just left at the top of
    // the stack.
    result.reset(state);
    pushToLua(state);
    result.takeFromStack(-1);
    return result;
}

// ---- position --------------------------------------------------------------------------------------

Grid* Target::cellGrid() const
{
    // A grid that is still alive but no longer contains the cell indices counts the same as a grid
    // that has gone.
    Grid* grid = m_grid.lock().get();
    return grid && grid->isValid(m_cellX, m_cellY) ? grid : nullptr;
}

SpriteExt* Target::getSprite() const
{
    if (m_kind != Kind::Sprite && m_kind != Kind::Object)
        return nullptr;
    // m_sprite is only filled by the sprite factory, but the kind check keeps other kinds from
    // answering with a sprite.
    return m_sprite.lock().get();
}

Actor* Target::getActor() const
{
    return m_kind == Kind::Object ? dynamic_cast<Actor*>(getSprite()) : nullptr;
}

std::shared_ptr<QueueSpot> Target::getQueueSpot() const
{
    return m_kind == Kind::QueueSpot ? m_spot.lock() : nullptr;
}

std::optional<Target> Target::spotTarget() const
{
    const std::shared_ptr<QueueSpot> spot = getQueueSpot();
    // Two weak steps, spot then position; if either has gone, the result is nullopt.
    const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
    if (!position)
        return std::nullopt;
    return position->getTarget();
}

bool Target::isValid() const
{
    switch (m_kind) {
    case Kind::Point:
        return true;
    case Kind::Sprite:
    case Kind::Object:
        return getSprite() != nullptr;
    case Kind::QueueSpot:
        return spotTarget().has_value();
    case Kind::GridNode:
        return cellGrid() != nullptr;
    default:
        return false;
    }
}

Point_t<float> Target::getPosition() const
{
    switch (m_kind) {
    case Kind::Point:
        return {m_x, m_y};
    case Kind::Sprite:
        if (const SpriteExt* sprite = getSprite())
            return sprite->getPosition();
        return {};
    case Kind::Object:
        if (const Actor* actor = getActor())
            return actor->getTarget().getPosition();
        return {};
    case Kind::QueueSpot:
        if (const std::optional<Target> target = spotTarget())
            return target->getPosition();
        return {};
    case Kind::GridNode:
        if (const Grid* grid = cellGrid())
            return grid->getCellCenter(m_cellX, m_cellY);
        return {};
    default:
        return {};
    }
}

Point_t<float> Target::getRoundedPosition() const
{
    const Point_t<float> position = getPosition();
    // nearbyint follows the current rounding mode. Under the default mode, (2.5, 3.5) becomes (2,
    // 4).
    return {std::nearbyint(position.x), std::nearbyint(position.y)};
}

GridNode* Target::getGridNode() const
{
    return getGridNode(Level::getCurrentGrid());
}

GridNode* Target::getGridNode(const Grid* grid) const
{
    // An empty grid answers null before any kind is looked at.
    if (!grid || grid->count() == 0)
        return nullptr;
    switch (m_kind) {
    case Kind::Point:
        return grid->getNodeAtPoint({m_x, m_y});
    case Kind::Sprite:
        if (const SpriteExt* sprite = getSprite())
            return grid->getNodeAtPoint(sprite->getPosition());
        return nullptr;
    case Kind::Object:
        // The node under the object's own target's position, not that target's node.
        if (const Actor* actor = getActor())
            return grid->getNodeAtPoint(actor->getTarget().getPosition());
        return nullptr;
    case Kind::QueueSpot:
        if (const std::optional<Target> target = spotTarget())
            return target->getGridNode(grid);
        return nullptr;
    case Kind::GridNode:
        // A grid-node target matches only by grid pointer, so a node on another grid gives null
        // even when the cell indices would fit.
        return cellGrid() == grid ? &grid->nodeAt(m_cellX, m_cellY) : nullptr;
    default:
        return nullptr;
    }
}
