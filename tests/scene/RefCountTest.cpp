/*
 * Tests reference counting of scene nodes: how SmartPtr holds, the tree's child links and WeakRef
 * share one node's count and when the node is destroyed. TrackedNode's journal entry shows when a
 * node was destroyed, and a WeakRef that no longer locks shows that its node is gone.
 */
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace NX2;
using NX2::test::TrackedNode;

namespace {

// A second base in front of the node, so the counted part does not sit at the object's address.
struct Padding {
    virtual ~Padding() = default;
    double payload[4] = {};
};

class ManyBasesNode : public Padding, public TrackedNode {
public:
    ManyBasesNode(std::vector<std::string>* journal, bool* derivedDestroyed)
        : TrackedNode("many", journal), m_derivedDestroyed(derivedDestroyed)
    {
    }
    // Setting the flag proves that releasing through a GameNode pointer runs this most-derived
    // destructor.
    ~ManyBasesNode() override { *m_derivedDestroyed = true; }

private:
    bool* m_derivedDestroyed;
};

} // namespace

TEST(RefCount, FactoryNodeLivesWhileTheTreeHoldsItAndDiesAtThePurge)
{
    std::vector<std::string> journal;
    GameTree root;
    root.addRef();  // the application's hold

    SmartPtr<GameNode> made(new TrackedNode("child", &journal));
    GameNode* node = made.get();
    EXPECT_EQ(node->getRefCount(), 1);
    WeakRef<GameNode> weak = node->getWeakRef();

    root.addChild(node);
    // Linking the node gives the tree its own reference, so dropping the factory's pointer leaves
    // a count of 1.
    EXPECT_EQ(node->getRefCount(), 2);
    made.reset();
    EXPECT_EQ(node->getRefCount(), 1);
    EXPECT_EQ(weak.lock().get(), node);

    node->setObsolete(true);
    EXPECT_EQ(root.getFirstChild(), node);  // still linked until the end of the frame
    GameTree::purgeObsolete(&root);
    EXPECT_EQ(journal, std::vector<std::string>{"child"});
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_FALSE(weak.lock());
}

TEST(RefCount, LastReleaseRunsTheMostDerivedDestructor)
{
    std::vector<std::string> journal;
    bool derivedDestroyed = false;
    {
        SmartPtr<GameNode> held(new ManyBasesNode(&journal, &derivedDestroyed));
        // A successful cast shares the count (2); the failed cast to GameTree yields an empty
        // pointer and adds none.
        SmartPtr<ManyBasesNode> cast = SmartPtr<ManyBasesNode>::dynamicCast(held);
        ASSERT_TRUE(cast);
        EXPECT_EQ(held->getRefCount(), 2);
        EXPECT_FALSE(SmartPtr<GameTree>::dynamicCast(held));
    }
    EXPECT_TRUE(derivedDestroyed);
    EXPECT_EQ(journal, std::vector<std::string>{"many"});
}

TEST(RefCount, WeakReferenceRules)
{
    // A node nobody counts yet exists but does not lock.
    GameNode* fresh = new GameNode("fresh");
    // A node with a count of 0 does not lock until a SmartPtr starts counting it.
    WeakRef<GameNode> early(fresh);
    EXPECT_FALSE(early.lock());

    SmartPtr<GameNode> held(fresh);
    EXPECT_EQ(early.lock().get(), fresh);

    // Copies share one block, which outlives the node.
    WeakRef<GameNode> copy = early;
    WeakRef<GameNode> assigned;
    assigned = copy;
    // Dropping the only strong hold deletes the node, and every copy of the weak reference then
    // fails to lock.
    held.reset();
    EXPECT_FALSE(early.lock());
    EXPECT_FALSE(copy.lock());
    EXPECT_FALSE(assigned.lock());

    WeakRef<GameNode> empty;
    EXPECT_FALSE(empty.lock());
    assigned.reset(nullptr);
    EXPECT_FALSE(assigned.lock());
}

TEST(RefCount, SmartPtrAssignmentKeepsTheNewObjectBeforeReleasingTheOld)
{
    SmartPtr<GameNode> a = NX2::test::makeNode("a");
    SmartPtr<GameNode> b = NX2::test::makeNode("b");
    GameNode* rawA = a.get();
    SmartPtr<GameNode>& alias = a;
    a = alias;  // self-assignment keeps the count
    EXPECT_EQ(rawA->getRefCount(), 1);
    // b's old node is released and a's node gains the second count; after a.reset, b alone keeps
    // "a" alive.
    b = a;
    EXPECT_EQ(rawA->getRefCount(), 2);
    a.reset();
    EXPECT_EQ(b->getName(), "a");
    EXPECT_EQ(rawA->getRefCount(), 1);
}
