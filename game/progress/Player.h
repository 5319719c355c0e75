#pragma once
// The game's player profile on the engine's profile base. Profiles save themselves as Lua tables
// whose "class" names the class, so that the object factory rebuilds the right one from the file.

#include "engine/app/AbstractPlayer.h"

class Player : public NX2::AbstractPlayer {
public:
    explicit Player(const NX2::utf8string& name = NX2::utf8string());

    void save(NX2::LuaVar& table) override;

    static void registerClass(NX2::LuaState* state);
};
