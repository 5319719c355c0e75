/*
 * Acts as the root of the scene graph and links, moves and unlinks nodes by editing each parent's
 * intrusive child list (first and last child, and each child's previous and next sibling). Every
 * linking operation follows the same order: check that the move keeps the graph a tree, call
 * remove so the node is detached but still owns the tree's reference, splice it into the new
 * place, bump the parent's m_childLinkStamp, and clear its obsolete mark. purgeObsolete is the
 * only path that unlinks a node and then releases that reference. findNode and findCommonAncestor
 * read the same links without changing them.
 */
#include "engine/scene/GameTree.h"

#include "engine/app/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

// The root is built with an empty name; the script table is published only when a state is given
// and the table inherited from GameNode is a table.
GameTree::GameTree(LuaState* state) : GameNode(utf8string())
{
    if (!state || !luaTable.isTable())
        return;
    state->getGlobals()["gameTree"] = luaTable;
    // Diagnostics of the original tools; kept callable so scripts that use them run.
    LuaBinder binder(luaTable);
    binder.method("logVisibleSprites", [](LuaVar) {});
    binder.method("logAll", [](GameTree*) {});
}

// Only a clear reaches GameNode, so a root that is already unmarked stays unmarked and the purge
// never unlinks it.
void GameTree::setObsolete(bool obsolete)
{
    if (!obsolete)
        GameNode::setObsolete(false);
}

// A null parent or node is refused without a log line; only a node that is an ancestor of the new
// parent is logged, named by the calling operation.
bool GameTree::canLinkUnder(const GameNode* newParent, const GameNode* node, const char* operation)
{
    if (!newParent || !node)
        return false;
    if (node->isAncestorOf(newParent)) {
        logf("GameTree::%s: refused to link node '%s' into its own subtree.\n", operation, node->getName().c_str());
        return false;
    }
    return true;
}

// Requires an attached node, because the parent is dereferenced unchecked. It leaves the reference
// count alone, so each caller decides whether the reference is kept (remove) or released
// (purgeObsolete).
void GameTree::unlink(GameNode* node)
{
    GameNode* parent = node->m_parent;
    GameNode* previous = node->m_previous;
    GameNode* next = node->m_next;
    // Every change to a parent's child list bumps its stamp, here before the links are rewritten.
    ++parent->m_childLinkStamp;
    if (previous)
        previous->m_next = next;
    else
        parent->m_firstChild = next;
    if (next)
        next->m_previous = previous;
    else
        parent->m_lastChild = previous;
    node->m_parent = nullptr;
    node->m_next = nullptr;
    node->m_previous = nullptr;
}

// Clearing the mark first keeps a pending purge from releasing a node that is about to be
// relinked.
void GameTree::remove(GameNode* node)
{
    node->setObsolete(false);
    if (!node->m_parent)
        node->addRef();
    else
        unlink(node);
}

// Appends the node as the parent's last child.
void GameTree::addChild(GameNode* parent, GameNode* node)
{
    if (!canLinkUnder(parent, node, "addChild"))
        return;
    // remove runs before m_lastChild is read: if the node is already the parent's last child,
    // unlinking it changes m_lastChild, and the node is then appended behind the real last child.
    remove(node);
    ++parent->m_childLinkStamp;
    node->m_parent = parent;
    // m_next is not written here; the node relies on the null links that unlink leaves.
    node->m_previous = parent->m_lastChild;
    if (GameNode* last = parent->m_lastChild)
        last->m_next = node;
    else
        parent->m_firstChild = node;
    parent->m_lastChild = node;
    node->setObsolete(false);
}

// Prepends the node. As in addChild, remove must come before m_firstChild is read, and m_previous
// stays at the null left by unlink.
void GameTree::addChildFirst(GameNode* parent, GameNode* node)
{
    if (!canLinkUnder(parent, node, "addChildFirst"))
        return;
    remove(node);
    ++parent->m_childLinkStamp;
    node->m_parent = parent;
    node->m_next = parent->m_firstChild;
    if (parent->m_firstChild)
        parent->m_firstChild->m_previous = node;
    else
        parent->m_lastChild = node;
    parent->m_firstChild = node;
    node->setObsolete(false);
}

void GameTree::insertAfter(GameNode* sibling, GameNode* node)
{
    // A node already right after its sibling, or a node that is its own sibling, is left as it is
    // without a log line.
    if (!sibling || !node || sibling->m_next == node || sibling == node)
        return;
    if (!sibling->m_parent) {
        logf("GameTree::insertAfter: the sibling of '%s' has no parent.\n", node->getName().c_str());
        return;
    }
    if (!canLinkUnder(sibling->m_parent, node, "insertAfter"))
        return;
    // The sibling's m_next is read only after removal. For the order B, A, C, inserting B after A
    // first unlinks B, so A's next is C, and the result is A, B, C.
    remove(node);
    node->m_parent = sibling->m_parent;
    ++node->m_parent->m_childLinkStamp;
    node->m_previous = sibling;
    node->m_next = sibling->m_next;
    if (sibling->m_next)
        sibling->m_next->m_previous = node;
    else
        node->m_parent->m_lastChild = node;
    sibling->m_next = node;
    node->setObsolete(false);
}

void GameTree::insertBefore(GameNode* sibling, GameNode* node)
{
    // Mirrors insertAfter: a node already right before the sibling is left alone.
    if (!sibling || !node || node->m_next == sibling || sibling == node)
        return;
    if (!sibling->m_parent) {
        logf("GameTree::insertBefore: the sibling of '%s' has no parent.\n", node->getName().c_str());
        return;
    }
    if (!canLinkUnder(sibling->m_parent, node, "insertBefore"))
        return;
    remove(node);
    GameNode* parent = sibling->m_parent;
    ++parent->m_childLinkStamp;
    node->m_parent = parent;
    node->m_next = sibling;
    node->m_previous = sibling->m_previous;
    if (sibling->m_previous)
        sibling->m_previous->m_next = node;
    else
        parent->m_firstChild = node;
    sibling->m_previous = node;
    node->setObsolete(false);
}

void GameTree::reparent(GameNode* newParent, GameNode* node, bool first)
{
    if (!canLinkUnder(newParent, node, "reparent"))
        return;
    // Positions are taken before linking, while both screen positions still reflect the old
    // parents. For example, a node at screen (300, 200) under a new parent at screen (100, 50)
    // gets the local position (200, 150).
    const float x = node->getScreenX() - newParent->getScreenX();
    const float y = node->getScreenY() - newParent->getScreenY();
    node->setX(x);
    node->setY(y);
    if (first)
        addChildFirst(newParent, node);
    else
        addChild(newParent, node);
}

void GameTree::reparentKeepingTransform(GameNode* newParent, GameNode* node)
{
    if (!canLinkUnder(newParent, node, "reparentKeepingTransform"))
        return;
    // Only the location is mapped through the common ancestor. The node's own rotation, scale and
    // skew are carried over unchanged.
    GameNode* common = findCommonAncestor(node, newParent);
    Matrix3x3 toCommon;
    node->getLocalToGlobalMatrix(toCommon, common, false);
    Matrix3x3 fromCommon;
    newParent->getGlobalToLocalMatrix(fromCommon, common, true);
    // fromCommon is applied after toCommon, so a point goes from the node's old parent space up to
    // the common ancestor and then down into newParent's space.
    const Matrix3x3 matrix = Matrix3x3::product(fromCommon, toCommon);
    const Point_t<float> location = node->getLocation();
    Point_t<float> mapped;
    matrix.transformPoint(location.x, location.y, mapped.x, mapped.y);
    node->setLocation(mapped.x, mapped.y);
    addChild(newParent, node);
}

void GameTree::releaseChildren(GameNode* node)
{
    // Children are popped from the end, so each step rewrites only the tail. The links are cleared
    // before release, because release may destroy the child.
    while (GameNode* last = node->m_lastChild) {
        ++node->m_childLinkStamp;
        GameNode* previous = last->m_previous;
        if (previous)
            previous->m_next = nullptr;
        else
            node->m_firstChild = nullptr;
        node->m_lastChild = previous;
        last->m_parent = nullptr;
        last->m_previous = nullptr;
        last->release();
    }
}

// Walks the tree iteratively through the sibling and parent links, without recursion or a stack.
// FIND_STOP returns the current node, and FIND_SKIP_CHILDREN keeps the walk from descending.
GameNode* GameTree::findNode(GameNode* start, const Predicate& predicate)
{
    if (!start)
        return nullptr;
    GameNode* current = start;
    for (;;) {
        const int answer = predicate(current);
        if (answer == FIND_STOP)
            return current;
        if (answer != FIND_SKIP_CHILDREN && current->m_firstChild) {
            current = current->m_firstChild;
            continue;
        }
        // When the start node has no children, or they are skipped, nothing else is visited; the
        // start node's own siblings are never part of the walk.
        if (current == start)
            return nullptr;
        // Climbs until an ancestor has a next sibling, stopping at start. For a start node S with
        // children A (with child A1) and B, the order is S, A, A1, B, and the walk then climbs
        // back to S and returns null.
        while (!current->m_next) {
            current = current->m_parent;
            if (!current || current == start)
                return nullptr;
        }
        current = current->m_next;
    }
}

GameNode* GameTree::findCommonAncestor(GameNode* a, GameNode* b)
{
    // Tests a and each of its ancestors in turn, returning the first one for which isAncestorOf(b)
    // holds, or null if none does. Each test may walk b's own chain, so the cost grows with the
    // product of the two depths.
    for (GameNode* node = a; node; node = node->m_parent) {
        if (node->isAncestorOf(b))
            return node;
    }
    return nullptr;
}

void GameTree::purgeObsolete(GameNode* node)
{
    if (!node)
        return;
    // The next sibling is saved before recursing, because the recursion may unlink the child and
    // null its m_next.
    for (GameNode* child = node->m_firstChild; child;) {
        GameNode* next = child->m_next;
        purgeObsolete(child);
        child = next;
    }
    if (!node->m_obsolete)
        return;
    // Only an attached node carries a reference of the tree; a detached one only loses its mark.
    const bool attached = node->m_parent != nullptr;
    if (attached)
        unlink(node);
    // The mark is cleared before release, since release may free the node.
    node->setObsolete(false);
    if (attached)
        node->release();
}

} // namespace NX2

namespace NX2 {

// A null node or the root gives 1, and nodes that are not sprites add a factor of 1. A sprite with
// scale 2 under a sprite with scale 0.5 under the root gives 1.
float GameTree::getAccumulatedScaleX(const GameNode* node)
{
    float scale = 1.0f;
    // The loop stops at the node without a parent, so the root's own scale is never included.
    for (; node && node->getParent(); node = node->getParent()) {
        if (const auto* sprite = dynamic_cast<const Sprite*>(node))
            scale *= sprite->getScale().x;
    }
    return scale;
}

} // namespace NX2
