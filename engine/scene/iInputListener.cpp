/*
 * Implements the listener's flags, how they are loaded from and saved to descriptions, and the
 * tree walk that gathers active listeners for the input handler. collectNode visits nodes in child
 * order and appends each listener whose own input is on. It prunes subtrees that are hidden,
 * obsolete or below a listener with children input off, and sends onInputLost through them. A
 * modal listener resets and discards everything collected before it.
 */
#include "engine/scene/iInputListener.h"

#include "engine/app/InputHandler.h"
#include "engine/scene/GameNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <algorithm>

namespace NX2 {

namespace {

// Sends onInputLost to every descendant, depth first, but not to node itself; callers notify node
// separately.
void loseInputBelow(GameNode* node)
{
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        child->onInputLost();
        loseInputBelow(child);
    }
}

void collectNode(GameNode* node, std::vector<iInputListener*>& out)
{
    if (node->isObsolete() || !node->isVisible()) {
        node->onInputLost();
        loseInputBelow(node);
        return;
    }
    if (node->isInputListener()) {
        if (auto* listener = dynamic_cast<iInputListener*>(node)) {
            if (listener->isModal()) {
                // Listeners collected earlier are behind the modal one; each is reset before being
                // dropped, so none keeps a pressed or hover state.
                for (iInputListener* behind : out)
                    behind->resetInputState();
                out.clear();
            }
            if (listener->isSelfInputActive()) {
                // Removing first keeps each listener in out once, at its latest (front-most)
                // position.
                out.erase(std::remove(out.begin(), out.end(), listener), out.end());
                out.push_back(listener);
            }
            if (!listener->isChildrenInputActive()) {
                loseInputBelow(node);
                return;
            }
        }
    }
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        collectNode(child, out);
}

} // namespace

iInputListener::~iInputListener()
{
    InputHandler::listenerDestroyed(this);
}

void iInputListener::resetInputFlags()
{
    m_selfInputActive = true;
    m_childrenInputActive = true;
    m_modal = false;
}

void iInputListener::loadDescription(const LuaVar& description)
{
    bool value = false;
    // inputActive is applied before selfInputActive, so the finer key wins; e.g. inputActive false
    // with selfInputActive true leaves self on and children off.
    if (description.readBool("inputActive", value))
        setInputActive(value);
    if (description.readBool("selfInputActive", value))
        setSelfInputActive(value);
    description.readBool("childrenInputActive", m_childrenInputActive);
    description.readBool("modal", m_modal);
}

void iInputListener::saveDescription(LuaVar& description)
{
    // Both off is written as the single inputActive key, which loadDescription expands back into
    // both flags.
    if (!m_selfInputActive && !m_childrenInputActive) {
        description["inputActive"] = false;
    } else {
        if (!m_selfInputActive)
            description["selfInputActive"] = false;
        if (!m_childrenInputActive)
            description["childrenInputActive"] = false;
    }
    if (m_modal)
        description["modal"] = true;
}

void iInputListener::setSelfInputActive(bool active)
{
    // The early return makes resetInputState run only on a true-to-false change, never on repeated
    // calls.
    if (m_selfInputActive == active)
        return;
    m_selfInputActive = active;
    if (!active)
        resetInputState();
}

void iInputListener::setInputActive(bool active)
{
    setSelfInputActive(active);
    m_childrenInputActive = active;
}

void iInputListener::collectFromTree(GameNode* root, std::vector<iInputListener*>& out)
{
    if (root)
        collectNode(root, out);
}

void iInputListener::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("selfInputActive", [](iInputListener* listener) { return listener->isSelfInputActive(); });
    binder.propertySetter("selfInputActive",
        [](iInputListener* listener, bool active) { listener->setSelfInputActive(active); });
    binder.propertyGetter("childrenInputActive",
        [](iInputListener* listener) { return listener->isChildrenInputActive(); });
    binder.propertySetter("childrenInputActive",
        [](iInputListener* listener, bool active) { listener->setChildrenInputActive(active); });
    binder.propertySetter("inputActive", [](iInputListener* listener, bool active) { listener->setInputActive(active); });
    binder.method("resetInputState", [](iInputListener* listener) { listener->resetInputState(); });
}

} // namespace NX2
