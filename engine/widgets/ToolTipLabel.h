#pragma once
// The label a tooltip shows its text in.

#include "engine/widgets/Label.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class ToolTipLabel : public Label {
public:
    ToolTipLabel() { setLuaClass("ToolTipLabel"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ToolTipLabel", "Label", &Label::registerClass, nullptr);
    }
};

} // namespace NX2
