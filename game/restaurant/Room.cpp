/*
 * Gives rooms the script class "Room", registered on top of "Area" with no bindings of its own.
 */
#include "game/restaurant/Room.h"

#include "engine/script/LuaBinding.h"

using namespace NX2;

Room::Room()
{
    setLuaClass("Room");
}

Room::~Room() = default;

void Room::registerClass(LuaState* state)
{
    registerLuaClass(state, "Room", "Area", &Area::registerClass, nullptr);
}
