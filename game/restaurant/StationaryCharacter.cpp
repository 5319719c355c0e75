#include "game/restaurant/StationaryCharacter.h"

#include "engine/script/LuaBinding.h"

using namespace NX2;

StationaryCharacter::StationaryCharacter()
{
    setLuaClass("StationaryCharacter");
}

StationaryCharacter::~StationaryCharacter() = default;

void StationaryCharacter::registerClass(LuaState* state)
{
    registerLuaClass(state, "StationaryCharacter", "CorCharacter", &CorCharacter::registerClass,
                     &StationaryCharacter::exportToLua);
}

void StationaryCharacter::exportToLua(LuaVar&) {}
