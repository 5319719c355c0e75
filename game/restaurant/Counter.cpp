#include "game/restaurant/Counter.h"

#include "engine/script/LuaBinding.h"

using namespace NX2;

Counter::Counter()
{
    setLuaClass("Counter");
}

Counter::~Counter() = default;

void Counter::registerClass(LuaState* state)
{
    registerLuaClass(state, "Counter", "Desk", &Desk::registerClass, &Counter::exportToLua);
}

void Counter::exportToLua(LuaVar&) {}
