#include "game/restaurant/Mirel.h"

#include "engine/script/LuaBinding.h"

using namespace NX2;

Mirel::Mirel()
{
    setLuaClass("Mirel");
}

Mirel::~Mirel() = default;

void Mirel::registerClass(LuaState* state)
{
    registerLuaClass(state, "Mirel", "CorCharacter", &CorCharacter::registerClass, &Mirel::exportToLua);
}

void Mirel::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("mirelState", [](Mirel* child) { return child->mirelState; });
    binder.propertySetter("mirelState", [](Mirel* child, utf8string state) { child->mirelState = state; });
}
