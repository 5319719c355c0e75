#pragma once
// Steps its client sprite through the frames of its image.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierFrame : public Modifier {
public:
    ModifierFrame() { setLuaClass("ModifierFrame"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierFrame", "Modifier", &Modifier::registerClass, nullptr);
    }
};

} // namespace NX2
