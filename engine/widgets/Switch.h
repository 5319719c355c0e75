#pragma once
// A button that keeps an on or off state.

#include "engine/widgets/Button.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Switch : public Button {
public:
    Switch() { setLuaClass("Switch"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Switch", "Button", &Button::registerClass, nullptr);
    }
};

} // namespace NX2
