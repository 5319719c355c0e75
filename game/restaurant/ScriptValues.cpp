/*
 * Implements the shared script conversions. Each function reads or writes one table slot or value
 * through the engine's script wrappers. The point readers share a helper that works directly on
 * the Lua stack and falls back from a named field to a positional one.
 */
#include "game/restaurant/ScriptValues.h"

#include "engine/scene/Sprite.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"

#include <lua.hpp>

namespace NX2 {

namespace {

// table[key], else table[index], read on the script stack (places are read every frame).
float numberAt(const LuaVar& table, const char* key, int index)
{
    LuaState* state = table.getState();
    lua_State* L = state->getLuaState();
    // Nothing below pops the table or the value it reads, so the guard is left to restore the
    // stack.
    LuaStackGuard guard(state);
    table.push();
    // The table's slot is kept as an absolute index, so it stays valid after the key is pushed
    // above it.
    const int owner = lua_gettop(L);
    lua_pushstring(L, key);
    state->getTable(owner);
    // A nil under the key is popped and the position is tried instead. For example, {10, 20} has
    // no "x", so [1] gives 10.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushinteger(L, index);
        state->getTable(owner);
    }
    // Only a true number counts. The text "5" is not converted and gives 0, as does nil when both
    // the key and the position are missing.
    return lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
}

} // namespace

void setVector2Fields(const Point_t<float>& vector, LuaVar& target)
{
    if (!target.isTable())
        target.setNewTable();
    target["x"] = vector.x;
    target["y"] = vector.y;
}

Point_t<float>& fieldToVector2(const LuaTableRef& slot, Point_t<float>& out)
{
    return fieldToVector2(slot.toLuaVar(), out);
}

Point_t<float>& fieldToVector2(const LuaVar& value, Point_t<float>& out)
{
    // Reset first, so that a value that holds no table leaves (0, 0) in out.
    out = {0.0f, 0.0f};
    if (value.isTable())
        out = {numberAt(value, "x", 1), numberAt(value, "y", 2)};
    return out;
}

bool fieldNotEquals(const LuaTableRef& slot, bool value)
{
    // Without an interpreter the slot's value is compared as a whole with the boolean.
    if (!slot.getTable().hasInterpreter())
        return !(slot.toLuaVar() == value);
    // Only a boolean equals a boolean.
    bool held = false;
    // tryGetBool fails on anything but a boolean, so a 0 or a text against false still gives true.
    return !(slot.tryGetBool(held) && held == value);
}

void assignLuaObject(LuaTableRef slot, const LuaObject* object)
{
    if (object)
        slot = object->getLuaTable();
    else
        slot.setNil();
}

Sprite* toSprite(const LuaTableRef& slot)
{
    const LuaVar value = slot.toLuaVar();
    // A table without a native link gives null here, and so does a link that belongs to something
    // other than a sprite.
    LuaObject* object = value.isTable() ? LuaObject::fromLink(value.getRawCpp().getCppPointer()) : nullptr;
    return object ? dynamic_cast<Sprite*>(object) : nullptr;
}

LuaVar& invokeWithFlag(const LuaTableRef& slot, LuaVar& out, bool flag)
{
    // The slot's own table goes in as the first argument, so the function runs as a method of that
    // table.
    out = slot.toLuaVar().call(slot.getTable(), flag);
    return out;
}

} // namespace NX2
