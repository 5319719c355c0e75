#pragma once
// A sprite that scrolls its children within its bounds.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class ScrollPanel : public Sprite {
public:
    ScrollPanel() { setLuaClass("ScrollPanel"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ScrollPanel", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
