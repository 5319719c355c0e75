#pragma once
// Small conversions between native values and script tables that the restaurant's classes and
// their neighbours share: points as {x, y} tables, flags that only an explicit false switches off,
// object and sprite links, and a flagged method call.

#include "engine/render/Geometry.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

class LuaObject;
class Sprite;

// Makes the target a table when it holds anything else, then sets its "x" and "y"; other fields stay.
void setVector2Fields(const Point_t<float>& vector, LuaVar& target);
// The slot's {x, y} ("x" or position 1, "y" or position 2); a component that is no number, or a
// slot that holds no table, gives 0.
Point_t<float>& fieldToVector2(const LuaTableRef& slot, Point_t<float>& out);
Point_t<float>& fieldToVector2(const LuaVar& value, Point_t<float>& out);
// True unless the slot holds exactly that boolean: against false, missing fields, nil, numbers and
// texts all count as true.
bool fieldNotEquals(const LuaTableRef& slot, bool value);
// The object's own table, or nil for none.
void assignLuaObject(LuaTableRef slot, const LuaObject* object);
// The sprite behind the slot's table; null when it carries no native object or another kind.
Sprite* toSprite(const LuaTableRef& slot);
// t[k](t, flag) in a protected call; out takes nil, the one result, or a list of several.
LuaVar& invokeWithFlag(const LuaTableRef& slot, LuaVar& out, bool flag);

} // namespace NX2
