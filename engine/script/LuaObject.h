#pragma once
// Base of every native object that scripts can see: it owns the object's Lua table, whose field
// "__cpp" points back at this part and whose metatable is the object's Lua class.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

class LuaObject : public Interface {
public:
    LuaObject() = default;
    ~LuaObject() override;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

    virtual void layout();
    virtual void setup(const LuaVar& description);

    const LuaVar& getLuaTable() const { return luaTable; }
    LuaVar& getLuaTable() { return luaTable; }

protected:
    LuaVar luaTable;
};

} // namespace NX2
