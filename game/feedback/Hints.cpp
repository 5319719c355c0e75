#include "game/feedback/Hints.h"

#include "engine/script/LuaBinding.h"

Hints::Hints()
{
    setLuaClass("Hints");
}

void Hints::registerClass(NX2::LuaState* state)
{
    NX2::registerLuaClass(state, "Hints", "GameNode", &NX2::GameNode::registerClass, nullptr);
}
