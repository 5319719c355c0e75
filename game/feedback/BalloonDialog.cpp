#include "game/feedback/BalloonDialog.h"

#include "engine/script/LuaBinding.h"

using namespace NX2;

BalloonDialog::BalloonDialog()
{
    setLuaClass("BalloonDialog");
}

BalloonDialog::~BalloonDialog() = default;

void BalloonDialog::registerClass(LuaState* state)
{
    registerLuaClass(state, "BalloonDialog", "SpriteExt", &SpriteExt::registerClass, &BalloonDialog::exportToLua);
}

void BalloonDialog::exportToLua(LuaVar&) {}
