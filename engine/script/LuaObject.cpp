#include "engine/script/LuaObject.h"

namespace NX2 {

LuaObject::~LuaObject()
{
    // A table that scripts still hold outlives the object: make it harmless.
    if (luaTable.isTrue()) {
        if (luaTable.getRawCpp().isTrue())
            luaTable.rawSet("__cpp", LuaVar(luaTable.getState(), "<deleted>"));
        luaTable.setMetatable(LuaVar());
        luaTable.rawSet("__deleted", LuaVar(luaTable.getState(), true));
        luaTable.setNil();
    }
    luaTable.reset(nullptr);
}

void LuaObject::layout()
{
    const LuaVar function = luaTable["layout"].toLuaVar();
    if (function.isTrue())
        function.call(luaTable);
}

void LuaObject::setup(const LuaVar& description)
{
    const LuaVar nested = description["setup"].toLuaVar();
    if (nested.isTable())
        setup(nested);
    LuaTableRef(luaTable, LuaVar(luaTable.getState(), "copySetupTable")).callWith(description);
    const LuaVar init = description["init"].toLuaVar();
    if (init.isCallable())
        luaTable["init"] = init;
}

} // namespace NX2
