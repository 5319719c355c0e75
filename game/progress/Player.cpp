#include "game/progress/Player.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

Player::Player(const NX2::utf8string& name) : AbstractPlayer(name)
{
    setLuaClass("Player");
}

void Player::registerClass(NX2::LuaState* state)
{
    NX2::registerLuaClass(state, "Player", "AbstractPlayer", &AbstractPlayer::declareLuaClass, nullptr);
}

void Player::save(NX2::LuaVar& table)
{
    AbstractPlayer::save(table);
    table["class"] = "Player";
}
