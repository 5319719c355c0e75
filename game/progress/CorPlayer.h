#pragma once
// The restaurant's player profile: the class the player file holds.

#include "engine/script/ObjectFactory.h"
#include "game/progress/Player.h"

class CorPlayer : public Player {
public:
    // Profiles are made with an empty name; the saved table names them.
    using CorPlayerFactory = NX2::SharedFactoryOf<CorPlayer>;

    explicit CorPlayer(const NX2::utf8string& name = NX2::utf8string());

    void save(NX2::LuaVar& table) override;

    static void registerClass(NX2::LuaState* state);
};
