#pragma once
// Drives a value from 0 to 1 over its duration; the base of the modifiers that fade or move.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierFraction : public Modifier {
public:
    ModifierFraction() { setLuaClass("ModifierFraction"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierFraction", "Modifier", &Modifier::registerClass, nullptr);
    }
};

} // namespace NX2
