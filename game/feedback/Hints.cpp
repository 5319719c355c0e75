#include "game/feedback/Hints.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

Hints::Hints()
{
    setLuaClass("Hints");
}

void Hints::registerClass(NX2::LuaState* state)
{
    NX2::registerLuaClass(state, "Hints", "GameNode", &NX2::GameNode::registerClass, nullptr);
}

void Hints::successfulSequence(const NX2::utf8string& name)
{
    const NX2::LuaVar table = luaTable;
    const NX2::LuaVar hook = table.isTable() ? table["successfulSequence"].toLuaVar() : NX2::LuaVar();
    if (hook.isCallable())
        hook.call(table, name);
}
