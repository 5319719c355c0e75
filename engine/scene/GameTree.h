#pragma once
// The root node of the scene graph and the operations that link and unlink nodes. The tree keeps one
// rule: every node that has a parent holds exactly one counted reference owned by the tree. Removal is
// deferred: nodes are marked obsolete and unlinked by the purge at the end of the frame.

#include "engine/scene/GameNode.h"

#include <functional>

namespace NX2 {

class GameTree : public GameNode {
public:
    // Answers of a findNode predicate.
    enum FindResult { FIND_CONTINUE = 0, FIND_STOP = 1, FIND_SKIP_CHILDREN = 2 };
    using Predicate = std::function<int(GameNode*)>;

    // With a state, the tree's table becomes the script global "gameTree".
    explicit GameTree(LuaState* state = nullptr);

    using GameNode::addChild;

    // The root is never purged, so marking it does nothing.
    void setObsolete(bool obsolete) override;

    // Each linking operation refuses, with a log line, to make a node its own ancestor.
    static void addChild(GameNode* parent, GameNode* node);
    static void addChildFirst(GameNode* parent, GameNode* node);
    static void insertAfter(GameNode* sibling, GameNode* node);
    static void insertBefore(GameNode* sibling, GameNode* node);
    // Unlinks the node for relinking: the tree's reference stays with it (a detached node gains one),
    // so every caller links it somewhere right after.
    static void remove(GameNode* node);
    // Keeps the node's screen position (exact for translations), then links it first or last.
    static void reparent(GameNode* newParent, GameNode* node, bool first);
    // Maps the node's location into the new parent's space through the common ancestor, then links it last.
    static void reparentKeepingTransform(GameNode* newParent, GameNode* node);
    // Detaches every child, last to first, and releases the tree's references to them.
    static void releaseChildren(GameNode* node);
    // Pre-order over the start node's subtree, the start node included; an empty predicate throws.
    static GameNode* findNode(GameNode* start, const Predicate& predicate);
    static GameNode* findCommonAncestor(GameNode* a, GameNode* b);
    // Unlinks obsolete nodes below and including the node (children first) and drops the tree's references.
    static void purgeObsolete(GameNode* node);
    // The product of the horizontal scales of the sprites from the node up to, not including, the root.
    static float getAccumulatedScaleX(const GameNode* node);

private:
    // Whether node may be linked under newParent; logs the refusal.
    static bool canLinkUnder(const GameNode* newParent, const GameNode* node, const char* operation);
    static void unlink(GameNode* node);
};

} // namespace NX2
