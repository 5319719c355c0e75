#pragma once
// A text the player types into.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class LabelInput : public Sprite {
public:
    LabelInput() { setLuaClass("LabelInput"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "LabelInput", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
