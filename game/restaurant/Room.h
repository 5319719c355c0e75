#pragma once
// A room of the restaurant: a level area under a class of its own, so descriptions and scripts can
// tell rooms from other areas and give rooms functions of their own.

#include "engine/script/ObjectFactory.h"
#include "game/objects/Area.h"

class Room : public Area {
public:
    using RoomFactory = NX2::NodeFactoryOf<Room>;

    Room();
    ~Room() override;

    // Declares "Area" first when missing, then "Room" on it.
    static void registerClass(NX2::LuaState* state);
};
