#pragma once
// A helper of the restaurant (the entertainer, the cleaner) who waits at a position of its own
// between jobs.

#include "engine/script/ObjectFactory.h"
#include "game/restaurant/CorCharacter.h"

class StationaryCharacter : public CorCharacter {
public:
    using StationaryCharacterFactory = NX2::NodeFactoryOf<StationaryCharacter>;

    StationaryCharacter();
    ~StationaryCharacter() override;

    // Declares "CorCharacter" first when missing, then "StationaryCharacter" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Whether the idle timer and the walk-order rule apply.
    bool stationaryActive = true;
};
