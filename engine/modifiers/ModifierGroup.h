#pragma once
// Runs its child modifiers side by side and is done when all of them are.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierGroup : public Modifier {
public:
    ModifierGroup() { setLuaClass("ModifierGroup"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierGroup", "Modifier", &Modifier::registerClass, nullptr);
    }
};

} // namespace NX2
