#pragma once
// Waits: a number of milliseconds, or until another modifier is done.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierDelay : public Modifier {
public:
    ModifierDelay();
    // A negative duration waits nothing.
    explicit ModifierDelay(int duration);

    int tick(int ms) override;
    void setup(const LuaVar& description) override;

    static std::shared_ptr<ModifierDelay> makeShared(int duration);

    // Waits until the modifier's done bit is set or the modifier is gone; never keeps it alive.
    void setHeldModifier(const std::shared_ptr<Modifier>& modifier);
    int getRemaining() const { return m_remaining; }

    static void registerClass(LuaState* state);

private:
    // Zero or more: the time still to wait; negative: the wait is for the held modifier.
    int m_remaining = 0;
    std::weak_ptr<Modifier> m_heldModifier;
};

} // namespace NX2
