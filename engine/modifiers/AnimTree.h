#pragma once
// The application-wide root of the modifier tree: ticked once per frame by the update task with
// a raised frame stamp, purged at the end of the frame.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class AnimTree : public ModifierRoot {
public:
    AnimTree() : ModifierRoot("Animation Tree") { setLuaClass("AnimTree"); }

    // The tree is its own owning tree: everything attached below takes its frame stamp.
    std::shared_ptr<Modifier> add(const std::shared_ptr<Modifier>& modifier) override
    {
        setTree(weak_from_this().expired() ? std::weak_ptr<AnimTree>() : sharedFromThis<AnimTree>());
        return ModifierRoot::add(modifier);
    }

    // Raised by one every frame by the update task.
    int getFrameStamp() const { return m_frameStamp; }
    int nextFrameStamp() { return ++m_frameStamp; }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "AnimTree", "ModifierRoot", &ModifierRoot::registerClass, nullptr);
    }

private:
    int m_frameStamp = 0;
};

} // namespace NX2
