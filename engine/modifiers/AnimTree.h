#pragma once
// The application-wide root of the modifier tree.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class AnimTree : public Modifier {
public:
    AnimTree() { setLuaClass("AnimTree"); }

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    // Raised by one every frame by the update task.
    int getFrameStamp() const { return m_frameStamp; }
    int nextFrameStamp() { return ++m_frameStamp; }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "AnimTree", "ModifierRoot", &registerModifierRoot, nullptr);
    }

private:
    static void registerModifierRoot(LuaState* state)
    {
        registerLuaClass(state, "ModifierRoot", "Modifier", &Modifier::registerClass, nullptr);
    }

    bool m_paused = false;
    int m_frameStamp = 0;
};

} // namespace NX2
