#pragma once
// A label whose letters move one by one.

#include "engine/widgets/Label.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class LabelLetters : public Label {
public:
    LabelLetters() { setLuaClass("LabelLetters"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "LabelLetters", "Label", &Label::registerClass, nullptr);
    }
};

} // namespace NX2
