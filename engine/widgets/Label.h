#pragma once
// A sprite that shows a text in a font.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Label : public Sprite {
public:
    Label() { setLuaClass("Label"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Label", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
