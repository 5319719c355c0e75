#pragma once
// A knob the player drags along a bar.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Slider : public Sprite {
public:
    Slider() { setLuaClass("Slider"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Slider", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
