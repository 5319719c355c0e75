/*
 * Keeps the children's link order in a vector that stays valid while the parent's child link stamp
 * is the one it was read at. When a move changed the links by exactly one unlink and one link,
 * moveChild patches the vector in place instead of rereading it.
 */
#include "game/level/Layer.h"

#include "engine/scene/GameTree.h"

#include <algorithm>

using namespace NX2;

const std::vector<GameNode*>& Layer::childOrder()
{
    if (m_order.read && m_order.stamp == getChildLinkStamp())
        return m_order.nodes;
    m_order.nodes.clear();
    for (GameNode* child = getFirstChild(); child; child = child->getSibling())
        m_order.nodes.push_back(child);
    m_order.stamp = getChildLinkStamp();
    m_order.read = true;
    return m_order.nodes;
}

std::size_t Layer::slotOf(const GameNode* child, std::size_t hint)
{
    const std::vector<GameNode*>& nodes = childOrder();
    // The search runs from the hint to the end, then wraps to the start; a hint past the end is
    // clamped, so the whole order is searched.
    const auto from = nodes.begin() + static_cast<std::ptrdiff_t>(std::min(hint, nodes.size()));
    auto found = std::find(from, nodes.end(), child);
    if (found == nodes.end()) {
        found = std::find(nodes.begin(), from, child);
        if (found == from)
            return nodes.size();
    }
    return static_cast<std::size_t>(found - nodes.begin());
}

void Layer::moveChild(std::size_t from, std::size_t to)
{
    std::vector<GameNode*>& nodes = m_order.nodes;
    childOrder();
    if (from >= nodes.size() || from == to)
        return;
    GameNode* child = nodes[from];
    const uint64_t before = getChildLinkStamp();
    if (to < nodes.size())
        GameTree::insertBefore(nodes[to], child);
    else
        GameTree::addChild(this, child);
    const uint64_t after = getChildLinkStamp();
    if (after == before)
        return;
    // Unlinked and linked again, nothing else: the kept order takes the same step.
    if (after != before + 2 || child->getParent() != this) {
        m_order.read = false;
        return;
    }
    const auto at = nodes.begin();
    const auto moved = at + static_cast<std::ptrdiff_t>(from);
    // Example: order A B C D E, from 1, to 4: rotating slots 1 to 4 gives A C D B E, with B now in
    // front of E as the links have it.
    const auto place = at + static_cast<std::ptrdiff_t>(std::min(to, nodes.size()));
    if (moved < place)
        std::rotate(moved, moved + 1, place);
    else
        std::rotate(place, moved, moved + 1);
    m_order.stamp = after;
}
