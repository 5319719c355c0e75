#include "engine/modifiers/Modifier.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameNode.h"

#include <algorithm>

namespace NX2 {

// ---- tick ------------------------------------------------------------------------------------

int Modifier::tickChildren(int ms, uint32_t stamp)
{
    return m_children.empty() ? ms : tickChildList(m_children, ms, stamp);
}

int Modifier::tickChildList(const List& list, int ms, uint32_t stamp)
{
    // The copy keeps every member alive and the walk steady while ticks attach or remove modifiers.
    const List members = list;
    int result = ms;
    for (const std::shared_ptr<Modifier>& member : members) {
        Modifier& m = *member;
        // Attached during this frame's tick, or held: it counts as running and nothing below moves.
        if (m.m_tickStamp == stamp || m.m_paused) {
            result = -1;
            continue;
        }
        int left = ms;
        if (!m.m_cancelled && (m.m_state & DONE) == 0) {
            if ((m.m_state & STARTED) == 0) {
                m.start();
                m.m_state |= STARTED;
            }
            const int r = m.tick(ms);
            left = r < ms ? r : ms;
        }
        if (left < 0 || !m.isFinished()) {
            result = -1;
        } else {
            const int r2 = m.tickChildren(left, stamp);
            if (r2 < result)
                result = r2;
        }
    }
    return result;
}

void Modifier::start()
{
    if (m_client.lock())
        return;
    if (SmartPtr<GameNode> inherited = getInheritedClient())
        setClient(inherited.get());
}

// ---- client ----------------------------------------------------------------------------------

void Modifier::setClient(GameNode* node)
{
    m_client.reset(node);
}

SmartPtr<GameNode> Modifier::getInheritedClient() const
{
    const std::shared_ptr<Modifier> parent = m_parent.lock();
    return parent ? parent->getInheritedClient() : SmartPtr<GameNode>();
}

void Modifier::cancelForClient(GameNode* node)
{
    if (node && clientAddress() == node) {
        clearClient();
        setCancelled(true);
    }
    const List children = m_children;
    for (const std::shared_ptr<Modifier>& child : children)
        child->cancelForClient(node);
}

// ---- attaching and removing ------------------------------------------------------------------

uint32_t Modifier::currentFrameStamp() const
{
    if (const std::shared_ptr<AnimTree> tree = m_tree.lock())
        return static_cast<uint32_t>(tree->getFrameStamp());
    Application* app = Application::getInstance();
    AnimTree* tree = app ? app->getAnimTree() : nullptr;
    return tree ? static_cast<uint32_t>(tree->getFrameStamp()) : 0u;
}

void Modifier::setTreeRecursive(const std::weak_ptr<AnimTree>& tree)
{
    m_tree = tree;
    for (const std::shared_ptr<Modifier>& child : m_children)
        child->setTreeRecursive(tree);
}

void Modifier::shareTree(Modifier& a, Modifier& b)
{
    const bool aHas = !a.m_tree.expired();
    const bool bHas = !b.m_tree.expired();
    if (!aHas && bHas)
        a.setTreeRecursive(b.m_tree);
    else if (aHas && !bHas)
        b.setTreeRecursive(a.m_tree);
}

std::shared_ptr<Modifier> Modifier::atEnd(const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier || modifier.get() == this)
        return modifier;
    if (const std::shared_ptr<Modifier> oldParent = modifier->m_parent.lock())
        oldParent->removeChild(modifier.get());
    modifier->m_parent = sharedFromThis<Modifier>();
    m_children.push_back(modifier);
    shareTree(*this, *modifier);
    modifier->m_tickStamp = currentFrameStamp();
    return modifier;
}

bool Modifier::removeChild(Modifier* child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const std::shared_ptr<Modifier>& m) { return m.get() == child; });
    if (it == m_children.end())
        return false;
    const std::shared_ptr<Modifier> self = sharedFromThis<Modifier>();
    for (const std::shared_ptr<Modifier>& grandchild : child->m_children)
        grandchild->m_parent = self;
    const List moved = child->m_children;
    const auto at = m_children.insert(it, moved.begin(), moved.end());
    m_children.erase(at + static_cast<std::ptrdiff_t>(moved.size()));
    return true;
}

void Modifier::detach()
{
    if (const std::shared_ptr<Modifier> parent = m_parent.lock())
        parent->removeChild(this);
    m_parent.reset();
    m_children.clear();
}

void Modifier::purge(const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier)
        return;
    const List children = modifier->m_children;
    for (const std::shared_ptr<Modifier>& child : children)
        purge(child);
    if (!modifier->m_cancelled && !modifier->isDone())
        return;
    modifier->detach();
}

// ---- root ------------------------------------------------------------------------------------

ModifierRoot::ModifierRoot(const utf8string& name)
{
    m_name = name;
    m_state |= DONE;
}

void ModifierRoot::setCancelled(bool cancelled)
{
    if (cancelled == isCancelled())
        return;
    Modifier::setCancelled(cancelled);
    if (!cancelled)
        return;
    for (const std::shared_ptr<Modifier>& child : List(getChildren())) {
        child->setCancelled(true);
        cancelDescendants(*child);
    }
}

void ModifierRoot::cancelDescendants(Modifier& modifier)
{
    for (const std::shared_ptr<Modifier>& child : List(modifier.getChildren())) {
        child->setCancelled(true);
        cancelDescendants(*child);
    }
}

} // namespace NX2
