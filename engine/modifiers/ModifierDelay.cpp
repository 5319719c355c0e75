/*
 * Finishes after a set number of milliseconds, or once a held modifier reports done or has been
 * released; tick returns the part of the frame left after the wait.
 */
#include "engine/modifiers/ModifierDelay.h"

namespace NX2 {

ModifierDelay::ModifierDelay()
{
    setLuaClass("ModifierDelay");
}

// Clamped at 0 because a negative remaining time means waiting for a held modifier.
ModifierDelay::ModifierDelay(int duration) : m_remaining(duration < 0 ? 0 : duration)
{
    setLuaClass("ModifierDelay");
}

std::shared_ptr<ModifierDelay> ModifierDelay::makeShared(int duration)
{
    return std::make_shared<ModifierDelay>(duration);
}

void ModifierDelay::setHeldModifier(const std::shared_ptr<Modifier>& modifier)
{
    m_heldModifier = modifier;
    m_remaining = -1;
}

int ModifierDelay::tick(int ms)
{
    if (m_remaining >= 0) {
        m_remaining -= ms;
        if (m_remaining <= 0)
            finish();
        // Remaining 30 and a 50 ms tick give 20 left over; while still waiting this is the negated
        // time to go.
        return -m_remaining;
    }
    // A cancelled held modifier never gets its done bit: the wait ends once the purge let it go.
    const std::shared_ptr<Modifier> held = m_heldModifier.lock();
    if (!held || (held->getState() & DONE) != 0) {
        finish();
        return ms;
    }
    return -1;
}

void ModifierDelay::setup(const LuaVar& description)
{
    Modifier::setup(description);
    const LuaVar duration = description.getFirstOf("duration|time");
    if (duration.isNumber()) {
        // Not clamped: a negative number here switches to the held-modifier wait with none held,
        // so the first tick finishes.
        m_remaining = duration.toInt();
        return;
    }
    if (std::shared_ptr<Modifier> held = fromTable(description["modifier"].toLuaVar()))
        setHeldModifier(held);
}

void ModifierDelay::registerClass(LuaState* state)
{
    registerLuaClass(state, "ModifierDelay", "Modifier", &Modifier::registerClass, nullptr);
}

} // namespace NX2
