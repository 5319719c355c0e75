#pragma once
// A node that plays a sound while it is in the tree.

#include "engine/scene/GameNode.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class SoundNode : public GameNode {
public:
    SoundNode() { setLuaClass("SoundNode"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "SoundNode", "GameNode", &GameNode::registerClass, nullptr);
    }
};

} // namespace NX2
