#pragma once
// Waits for its duration, then is done.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierDelay : public Modifier {
public:
    ModifierDelay() { setLuaClass("ModifierDelay"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierDelay", "Modifier", &Modifier::registerClass, nullptr);
    }
};

} // namespace NX2
