#pragma once
// A sprite that answers clicks.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Button : public Sprite {
public:
    Button() { setLuaClass("Button"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Button", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
