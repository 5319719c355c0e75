/*
 * Gives a group a contents list of its own, beside the chain of children every modifier keeps.
 * Ticks, client cancels, name lookups, removal and insertion go through the contents first and
 * then to the base class's children. A tick's time goes to the contents, and what they leave goes
 * to the children. Lua gets removeContents, getContent and an isGroup flag on the class table.
 */
#include "engine/modifiers/ModifierGroup.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierWalk.h"
#include "engine/scene/GameNode.h"

namespace NX2 {

using modifierwalk::Snapshot;

ModifierGroup::ModifierGroup(const utf8string& groupName)
{
    name = groupName;
    setLuaClass("ModifierGroup");
}

ModifierGroup::~ModifierGroup()
{
    m_contents.clear();
}

int ModifierGroup::tickChildren(int ms, uint32_t stamp)
{
    // A cancelled or empty group passes all of ms on. A negative remainder ends the tick before
    // the children are reached; otherwise they get only the time the contents returned.
    const int left = !isCancelled() && !m_contents.empty() ? tickChildList(m_contents, ms, stamp) : ms;
    if (left < 0 || getChildren().empty())
        return left;
    return tickChildList(getChildren(), left, stamp);
}

void ModifierGroup::cancelForClient(GameNode* node)
{
    Modifier::cancelForClient(node);
    if (m_contents.empty())
        return;
    // The cancel goes through a Snapshot of the contents rather than the live list.
    const Snapshot contents(m_contents);
    for (const std::shared_ptr<Modifier>& content : contents)
        content->cancelForClient(node);
}

SmartPtr<GameNode> ModifierGroup::getInheritedClient() const
{
    // A client set on the group itself wins over one inherited from above.
    if (SmartPtr<GameNode> own = lockClient())
        return own;
    return Modifier::getInheritedClient();
}

std::shared_ptr<Modifier> ModifierGroup::add(const std::shared_ptr<Modifier>& modifier)
{
    // A null modifier, or one prepareAttach refuses, comes back unchanged but is not added.
    if (!modifier || !prepareAttach(this, *modifier, "add"))
        return modifier;
    m_contents.push_back(modifier);
    adopt(*modifier);
    return modifier;
}

std::shared_ptr<Modifier> ModifierGroup::findByName(const utf8string& wanted) const
{
    // A cancelled group skips its own name and contents and leaves the whole search to the base
    // class.
    if (isCancelled())
        return Modifier::findByName(wanted);
    if (wanted == name)
        return const_cast<ModifierGroup*>(this)->sharedFromThis<Modifier>();
    for (const std::shared_ptr<Modifier>& content : m_contents)
        if (std::shared_ptr<Modifier> found = content->findByName(wanted))
            return found;
    return Modifier::findByName(wanted);
}

bool ModifierGroup::removeChild(Modifier* child)
{
    // The base class's children are searched only when the child is not among the contents.
    return removeFromList(m_contents, child) || Modifier::removeChild(child);
}

bool ModifierGroup::insertChildAfter(Modifier* anchor, const std::shared_ptr<Modifier>& modifier)
{
    return insertAfter(m_contents, anchor, modifier) || Modifier::insertChildAfter(anchor, modifier);
}

std::shared_ptr<Modifier> ModifierGroup::getContent(int index) const
{
    // With three contents, index -1 or 3 gives null.
    if (index < 0 || static_cast<size_t>(index) >= m_contents.size())
        return nullptr;
    return m_contents[static_cast<size_t>(index)];
}

std::shared_ptr<ModifierGroup> ModifierGroup::addToScene(Scene* scene)
{
    // Delegates to AnimTree with an empty name.
    return AnimTree::addToScene(scene, utf8string());
}

void ModifierGroup::registerClass(LuaState* state)
{
    registerLuaClass(state, "ModifierGroup", "Modifier", &Modifier::registerClass, &ModifierGroup::exportToLua);
}

void ModifierGroup::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("removeContents", [](ModifierGroup* group) { group->removeContents(); });
    binder.method("getContent", [](ModifierGroup* group, int index) { return group->getContent(index); });
    classTable.rawSet("isGroup", LuaVar(classTable.getState(), true));
}

} // namespace NX2
