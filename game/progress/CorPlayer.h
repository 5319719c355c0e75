#pragma once
// The restaurant's player profile: the class the player file holds.

#include "game/progress/Player.h"

class CorPlayer : public Player {
public:
    explicit CorPlayer(const NX2::utf8string& name = NX2::utf8string());

    void save(NX2::LuaVar& table) override;

    static void registerClass(NX2::LuaState* state);
};
