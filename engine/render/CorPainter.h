#pragma once
// The game's dialog painter.

#include "engine/render/DialogPainter.h"

namespace NX2 {

class CorPainter : public DialogPainter {
public:
    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "CorPainter", "DialogPainter", &DialogPainter::registerClass, nullptr);
    }
};

} // namespace NX2
