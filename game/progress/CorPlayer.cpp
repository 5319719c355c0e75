#include "game/progress/CorPlayer.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

CorPlayer::CorPlayer(const NX2::utf8string& name) : Player(name)
{
    setLuaClass("CorPlayer");
}

void CorPlayer::registerClass(NX2::LuaState* state)
{
    NX2::registerLuaClass(state, "CorPlayer", "Player", &Player::registerClass, nullptr);
}

void CorPlayer::save(NX2::LuaVar& table)
{
    Player::save(table);
    table["class"] = "CorPlayer";
}
