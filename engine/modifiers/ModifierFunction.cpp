/*
 * Wraps one native call as a modifier. The first tick finishes it, and the finish marks it DONE
 * and runs the call. The makers build one with or without a client.
 */
#include "engine/modifiers/ModifierFunction.h"

namespace NX2 {

ModifierFunction::ModifierFunction(std::function<void()> function) : m_function(std::move(function))
{
}

ModifierFunction::~ModifierFunction()
{
    m_function = nullptr;
}

int ModifierFunction::tick(int ms)
{
    finish();
    // All of ms is handed back, because the call uses no time.
    return ms;
}

void ModifierFunction::finish()
{
    // The DONE check keeps the call to one run, even if tick follows an outside finish.
    if ((m_state & DONE) != 0)
        return;
    m_state |= DONE;
    if (m_function)
        m_function();
}

std::shared_ptr<Modifier> makeModifierFunction(std::function<void()> function)
{
    return std::make_shared<ModifierFunction>(std::move(function));
}

std::shared_ptr<Modifier> makeModifierFunction(GameNode* node, std::function<void()> function)
{
    auto modifier = std::make_shared<ModifierFunction>(std::move(function));
    if (node)
        modifier->setClient(node);
    return modifier;
}

} // namespace NX2
