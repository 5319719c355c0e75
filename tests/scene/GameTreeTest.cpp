/*
 * Checks GameTree's static linking operations, its purge and release of children, and its search
 * and order helpers on a root that holds one manual reference. Nodes come from the fixture's
 * `add`, which leaves the tree holding the only reference, so the tests can expect a count of 1
 * after any move. Besides child order, the tests check that no node becomes its own ancestor. They
 * also check that the cached last child matches a walk of the sibling chain, and that TrackedNode
 * records the order in which nodes are destroyed.
 */
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NX2;
using NX2::test::childNames;
using NX2::test::makeNode;
using NX2::test::TrackedNode;

namespace {

// A root held as the application holds it, with named children attached and released by the factory.
struct TreeFixture : ::testing::Test {
    // Gives the member root the one reference an owned root has, so count checks on it read 1.
    TreeFixture() { root.addRef(); }

    // The local SmartPtr is released on return, leaving the tree's reference as the only one. The
    // returned pointer is valid only while the node stays linked.
    GameNode* add(GameNode* parent, const char* name)
    {
        SmartPtr<GameNode> node = makeNode(name);
        parent->addChild(node.get());
        return node.get();
    }

    // Before the root: nodes still in the tree note their destruction here when the fixture ends.
    std::vector<std::string> journal;
    GameTree root;
};

} // namespace

TEST_F(TreeFixture, LinkingOperationsKeepOneTreeReference)
{
    GameNode* a = add(&root, "a");
    GameNode* b = add(&root, "b");
    GameNode* c = add(&root, "c");
    GameNode* other = add(&root, "other");
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"a", "b", "c", "other"}));

    // Moving to another parent: same count, mark cleared.
    a->setObsolete(true);
    other->addChild(a);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_FALSE(a->isObsolete());
    EXPECT_EQ(a->getParent(), other);

    // Re-appending the last child leaves the list as it was.
    root.addChild(other);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"b", "c", "other"}));

    // No-op placements.
    GameTree::insertBefore(c, b);
    GameTree::insertAfter(b, c);
    GameTree::insertAfter(nullptr, c);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"b", "c", "other"}));

    // Moving `other` before `b` puts it first; the next two calls move it back to the end and move
    // `c` to the front.
    GameTree::insertBefore(b, other);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"other", "b", "c"}));
    GameTree::insertAfter(c, other);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"b", "c", "other"}));
    GameTree::addChildFirst(&root, c);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"c", "b", "other"}));
    for (GameNode* node : {a, b, c, other})
        EXPECT_EQ(node->getRefCount(), 1) << node->getName();
}

TEST_F(TreeFixture, DetachedNodeLinkedByInsertGetsExactlyOneReference)
{
    GameNode* a = add(&root, "a");
    SmartPtr<GameNode> loose = makeNode("loose");
    GameTree::insertAfter(a, loose.get());
    // One reference from `loose` and one from the tree; relinking by insertBefore takes no second
    // tree reference.
    EXPECT_EQ(loose->getRefCount(), 2);
    GameTree::insertBefore(a, loose.get());
    EXPECT_EQ(loose->getRefCount(), 2);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"loose", "a"}));
}

TEST_F(TreeFixture, ANodeNeverBecomesItsOwnAncestor)
{
    GameNode* a = add(&root, "a");
    GameNode* b = add(a, "b");
    GameNode* c = add(b, "c");
    GameNode* d = add(c, "d");

    // Each call would put a node under itself or one of its descendants; for example, addChild(c,
    // a) would hang `a` under its own grandchild. All are refused, leaving parents and counts
    // unchanged.
    a->addChild(a);
    GameTree::addChild(c, a);
    GameTree::addChildFirst(d, b);
    GameTree::insertAfter(d, b);
    GameTree::insertBefore(d, a);
    GameTree::reparent(c, b, false);
    GameTree::reparentKeepingTransform(d, a);

    EXPECT_EQ(a->getParent(), &root);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(d->getParent(), c);
    EXPECT_EQ(childNames(c), std::vector<std::string>{"d"});
    for (GameNode* node : {a, b, c, d})
        EXPECT_EQ(node->getRefCount(), 1) << node->getName();
}

TEST_F(TreeFixture, PurgeUnlinksChildrenFirstAndSparesRelinkedNodes)
{
    {
        // The four SmartPtrs end with this block, so after it only the tree holds the nodes.
        SmartPtr<GameNode> p(new TrackedNode("parent", &journal));
        SmartPtr<GameNode> child(new TrackedNode("child", &journal));
        SmartPtr<GameNode> keeper(new TrackedNode("keeper", &journal));
        SmartPtr<GameNode> survivor(new TrackedNode("survivor", &journal));
        root.addChild(p.get());
        root.addChild(survivor.get());
        p->addChild(child.get());
        p->addChild(keeper.get());
        child->setObsolete(true);
        p->setObsolete(true);
        // Marked and moved in the same frame: stays.
        survivor->setObsolete(true);
        // Relinking clears the obsolete mark, as it did for `a` in the first test, so `survivor`
        // is spared.
        GameTree::insertBefore(p.get(), survivor.get());
    }
    GameTree::purgeObsolete(&root);
    // The obsolete child goes first; the parent takes its remaining child with it.
    EXPECT_EQ(journal, (std::vector<std::string>{"child", "parent", "keeper"}));
    EXPECT_EQ(childNames(&root), std::vector<std::string>{"survivor"});
    // The node left in the tree has lost its obsolete mark.
    EXPECT_FALSE(root.getFirstChild()->isObsolete());
}

TEST_F(TreeFixture, RootAndDetachedNodesAreNotPurged)
{
    root.setObsolete(true);
    // The root has no parent and ignores the mark.
    EXPECT_FALSE(root.isObsolete());
    GameTree::purgeObsolete(&root);
    EXPECT_EQ(root.getRefCount(), 1);

    // A detached node only loses its mark: the tree holds no reference to release.
    SmartPtr<GameNode> loose = makeNode("loose");
    loose->setObsolete(true);
    GameTree::purgeObsolete(loose.get());
    EXPECT_EQ(loose->getRefCount(), 1);
    EXPECT_FALSE(loose->isObsolete());
}

TEST_F(TreeFixture, ReleaseChildrenGoesFromLastToFirst)
{
    // A local journal, so only this test's nodes are recorded.
    std::vector<std::string> journal;
    for (const char* name : {"a", "b", "c"}) {
        SmartPtr<GameNode> node(new TrackedNode(name, &journal));
        root.addChild(node.get());
    }
    // Held by `kept`, `a` survives the release unrecorded. The release unlinks from the last child
    // to the first, so only `c` then `b` are destroyed, and `a` keeps just `kept`'s reference.
    SmartPtr<GameNode> kept(root.getFirstChild());
    GameTree::releaseChildren(&root);
    EXPECT_EQ(journal, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1);
}

TEST_F(TreeFixture, FindNodeFollowsThePredicate)
{
    GameNode* a = add(&root, "a");
    GameNode* a1 = add(a, "a1");
    add(a1, "a1x");
    GameNode* b = add(&root, "b");
    add(b, "b1");

    std::vector<std::string> visited;
    auto recordAndGo = [&](GameNode* node) {
        visited.push_back(node->getName().str());
        return GameTree::FIND_CONTINUE;
    };
    EXPECT_EQ(GameTree::findNode(&root, recordAndGo), nullptr);
    // Pre-order from the start node itself; the root's name is empty.
    EXPECT_EQ(visited, (std::vector<std::string>{"", "a", "a1", "a1x", "b", "b1"}));

    // The subtree of the start node only; its siblings are never visited.
    visited.clear();
    EXPECT_EQ(GameTree::findNode(a, recordAndGo), nullptr);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "a1", "a1x"}));

    visited.clear();
    auto skipA = [&](GameNode* node) -> int {
        visited.push_back(node->getName().str());
        if (node == a)
            return GameTree::FIND_SKIP_CHILDREN;
        // Any answer other than skip or stop, such as 7, continues the walk.
        return node->getName() == "b1" ? GameTree::FIND_STOP : 7;  // other answers go on
    };
    EXPECT_EQ(GameTree::findNode(&root, skipA)->getName(), "b1");
    EXPECT_EQ(visited, (std::vector<std::string>{"", "a", "b", "b1"}));

    visited.clear();
    // Skipping at the start node ends the walk after that one node.
    EXPECT_EQ(GameTree::findNode(a, [&](GameNode* node) {
        visited.push_back(node->getName().str());
        return GameTree::FIND_SKIP_CHILDREN;
    }), nullptr);
    EXPECT_EQ(visited, std::vector<std::string>{"a"});

    // An empty predicate is called anyway and throws std::bad_function_call.
    EXPECT_THROW(GameTree::findNode(&root, GameTree::Predicate()), std::bad_function_call);
}

TEST_F(TreeFixture, CommonAncestorAndPreOrderSuccessor)
{
    GameNode* a = add(&root, "a");
    GameNode* a1 = add(a, "a1");
    GameNode* b = add(&root, "b");
    GameTree other;
    other.addRef();
    EXPECT_EQ(GameTree::findCommonAncestor(a1, b), &root);
    EXPECT_EQ(GameTree::findCommonAncestor(a1, a1), a1);
    EXPECT_EQ(GameTree::findCommonAncestor(a1, a), a);
    // Nodes in different trees share no ancestor.
    EXPECT_EQ(GameTree::findCommonAncestor(a1, &other), nullptr);

    EXPECT_EQ(root.getNext(), a);
    EXPECT_EQ(a->getNext(), a1);
    EXPECT_EQ(a1->getNext(), b);
    // Given `a` as the limit, the successor stays within `a`'s subtree, where `a1` is last.
    EXPECT_EQ(a1->getNext(a), nullptr);
    EXPECT_EQ(b->getNext(), nullptr);
}

TEST_F(TreeFixture, ReparentKeepsTheScreenPosition)
{
    GameNode* a = add(&root, "a");
    a->setLocation(100, 50);
    GameNode* moving = add(a, "moving");
    moving->setLocation(10, 10);
    GameNode* b = add(&root, "b");
    b->setLocation(30, 40);

    // `moving` is on screen at (100 + 10, 50 + 10) = (110, 60). Under `b` at (30, 40) that is (80,
    // 20), and back under `a` it is (10, 10) again.
    GameTree::reparent(b, moving, true);
    EXPECT_EQ(moving->getParent(), b);
    EXPECT_FLOAT_EQ(moving->getX(), 80);
    EXPECT_FLOAT_EQ(moving->getY(), 20);

    GameTree::reparentKeepingTransform(a, moving);
    EXPECT_EQ(moving->getParent(), a);
    EXPECT_FLOAT_EQ(moving->getX(), 10);
    EXPECT_FLOAT_EQ(moving->getY(), 10);
}

// Appending and inserting use the parent's last child and each node's previous sibling: every
// linking operation has to keep both right, or a later append or insert corrupts the chain.
TEST_F(TreeFixture, EveryLinkingOperationKeepsBothEndsOfTheChain)
{
    // Finds the last child by following the siblings, to compare against the cached
    // `getLastChild`.
    const auto lastByWalk = [](const GameNode* parent) {
        GameNode* last = parent->getFirstChild();
        while (last && last->getSibling())
            last = last->getSibling();
        return last;
    };
    GameNode* a = add(&root, "a");
    GameNode* b = add(&root, "b");
    GameNode* c = add(&root, "c");
    GameNode* other = add(&root, "other");
    const std::vector<std::function<void()>> steps = {
        [&] { GameTree::insertAfter(c, a); },
        [&] { GameTree::insertBefore(b, other); },
        [&] { GameTree::addChildFirst(&root, a); },
        [&] { other->addChild(c); },
        [&] { GameTree::insertBefore(a, b); },
        [&] { GameTree::insertAfter(other, b); },
        [&] { b->setObsolete(true), GameTree::purgeObsolete(&root); },
        [&] { GameTree::addChild(&root, a); },
    };
    const std::vector<std::vector<std::string>> expected = {
        {"b", "c", "a", "other"}, {"other", "b", "c", "a"}, {"a", "other", "b", "c"}, {"a", "other", "b"},
        {"b", "a", "other"},      {"a", "other", "b"},      {"a", "other"},          {"other", "a"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        EXPECT_EQ(childNames(&root), expected[i]) << "step " << i;
        EXPECT_EQ(root.getLastChild(), lastByWalk(&root)) << "step " << i;
        // After each step a probe is appended, moved to the front and purged. This checks that
        // both ends of the chain still link right, and that the step's order returns once the
        // probe is gone.
        SmartPtr<GameNode> probe = makeNode("probe");
        root.addChild(probe.get());
        EXPECT_EQ(root.getLastChild(), probe.get());
        GameTree::insertBefore(root.getFirstChild(), probe.get());
        EXPECT_EQ(root.getFirstChild(), probe.get());
        probe->setObsolete(true);
        GameTree::purgeObsolete(&root);
        EXPECT_EQ(childNames(&root), expected[i]) << "step " << i;
    }
    // Once every child is released, neither end of the chain is left.
    GameTree::releaseChildren(&root);
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_EQ(root.getLastChild(), nullptr);
}
