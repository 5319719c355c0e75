#pragma once
// A button that opens a web address.

#include "engine/widgets/Button.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class ButtonURL : public Button {
public:
    ButtonURL() { setLuaClass("ButtonURL"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ButtonURL", "Button", &Button::registerClass, nullptr);
    }
};

} // namespace NX2
