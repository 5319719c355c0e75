#pragma once
// Painters draw dialog backgrounds; a dialog makes its painter from a description.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class AbstractPainter : public BaseObject {
public:
    // Reads the painter's settings from a description table.
    virtual void setup(const LuaVar& /*description*/) {}

    static void registerClass(LuaState* state) { registerLuaClass(state, "AbstractPainter", "", nullptr, nullptr); }
};

class DialogPainter : public AbstractPainter {
public:
    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "DialogPainter", "AbstractPainter", &AbstractPainter::registerClass, nullptr);
    }
};

} // namespace NX2
