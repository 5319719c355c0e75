#pragma once
// Fades its client's alpha along the fraction.

#include "engine/modifiers/ModifierFraction.h"

namespace NX2 {

class ModifierAlpha : public ModifierFraction {
public:
    ModifierAlpha() { setLuaClass("ModifierAlpha"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierAlpha", "ModifierFraction", &ModifierFraction::registerClass, nullptr);
    }
};

} // namespace NX2
