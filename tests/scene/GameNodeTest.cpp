#include "SceneTestSupport.h"

#include "engine/scene/NodeCast.h"
#include "engine/scene/iInputListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using namespace NX2;
using NX2::test::makeNode;

namespace {

struct Chain {
    Chain()
    {
        root.addRef();
        root.setLocation(10, 20);
        SmartPtr<GameNode> made = makeNode("child");
        child = root.addChild(made.get());
        child->setLocation(5, 5);
    }
    GameTree root;
    GameNode* child = nullptr;
};

// A node with a real (non-translation) transform, to check the chain products.
class ScaledNode : public GameNode {
public:
    bool getTransform(Matrix3x3& m) const override
    {
        const float px = 0, py = 0;
        m.setTransform(px, py, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, getX(), getY());
        return true;
    }
    bool getInverseTransform(Matrix3x3& m) const override
    {
        const float px = 0, py = 0;
        m.setInverseTransform(px, py, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, getX(), getY());
        return true;
    }
};

// GameNode is not its first base, so a downcast to it moves the pointer.
class ListeningNode : public iInputListener, public ScaledNode {};

// Two GameNode copies: from the second, the downcast's answer is a cross-cast that the static
// downcast does not give.
class OtherNode : public GameNode {};
class TwiceNode : public ListeningNode, public OtherNode {};

// Many classes, half of them scaled, for the kept answers to outgrow their table.
template <int N>
class KindNode : public std::conditional_t<N % 2 == 0, ScaledNode, GameNode> {};

template <int... N>
std::vector<std::unique_ptr<GameNode>> makeKinds(std::integer_sequence<int, N...>)
{
    std::vector<std::unique_ptr<GameNode>> kinds;
    (kinds.push_back(std::make_unique<KindNode<N>>()), ...);
    return kinds;
}

} // namespace

TEST(GameNode, NewNodeDefaults)
{
    GameNode node;
    EXPECT_EQ(node.getX(), 0);
    EXPECT_EQ(node.getY(), 0);
    EXPECT_EQ(node.getTag(), 0);
    EXPECT_TRUE(node.isVisible());
    EXPECT_FALSE(node.isSuspended());
    EXPECT_FALSE(node.isObsolete());
    EXPECT_TRUE(node.getName().empty());
    EXPECT_EQ(node.getBounds(), (Rectangle_t<float>{0, 0, 0, 0}));
    EXPECT_TRUE(node.getBoundsIn(Matrix3x3::scaling(3, 3, 1)).isEmpty());
    EXPECT_FALSE(node.isInside(0, 0));
    EXPECT_FALSE(node.getClipShape());
}

TEST(GameNode, TransformIsIdentityForTinyTranslations)
{
    GameNode node;
    node.setLocation(0.0005f, -0.0009f);
    Matrix3x3 m;
    EXPECT_FALSE(node.getTransform(m));
    EXPECT_EQ(m, Matrix3x3::IDENTITY);
    node.setLocation(0.002f, 0);
    EXPECT_TRUE(node.getTransform(m));
    EXPECT_FLOAT_EQ(m.m02, 0.002f);
    Matrix3x3 inverse;
    EXPECT_TRUE(node.getInverseTransform(inverse));
    EXPECT_FLOAT_EQ(inverse.m02, -0.002f);
}

TEST(GameNode, ScreenAndLocalMapping)
{
    Chain chain;
    GameNode* child = chain.child;
    EXPECT_EQ(child->getScreenLocation(), (Point_t<float>{15, 25}));
    EXPECT_EQ(child->localToGlobal(1, 1), (Point_t<float>{16, 26}));
    EXPECT_EQ(child->globalToLocal(16, 26), (Point_t<float>{1, 1}));
    EXPECT_EQ(child->toGlobal(1, 1), child->localToGlobal(1, 1));
    EXPECT_FLOAT_EQ(child->getParentX(), 10);
    EXPECT_FLOAT_EQ(child->getParentY(), 20);
    EXPECT_FLOAT_EQ(chain.root.getParentX(), 0);

    EXPECT_EQ(child->getLocationIn(nullptr), (Point_t<float>{15, 25}));
    EXPECT_EQ(child->getLocationIn(&chain.root), (Point_t<float>{5, 5}));
    SmartPtr<GameNode> elsewhere = makeNode("elsewhere");
    chain.root.addChild(elsewhere.get());
    EXPECT_EQ(child->getLocationIn(elsewhere.get()), (Point_t<float>{0, 0}));
}

TEST(GameNode, ChainProductsPutTheParentOnTheLeft)
{
    GameTree root;
    root.addRef();
    root.setLocation(10, 0);
    SmartPtr<GameNode> scaled(new ScaledNode());
    scaled->setLocation(100, 100);
    root.addChild(scaled.get());
    SmartPtr<GameNode> leaf = makeNode("leaf");
    leaf->setLocation(1, 2);
    scaled->addChild(leaf.get());

    // leaf (1,2) → scaled space (2,4) → parent (102,104) → screen (112,104).
    EXPECT_EQ(leaf->getScreenLocation(), (Point_t<float>{112, 104}));
    const Point_t<float> local = leaf->globalToLocal(112, 104);
    EXPECT_NEAR(local.x, 0, 1e-4);
    EXPECT_NEAR(local.y, 0, 1e-4);
    const Point_t<float> back = leaf->globalToLocal(leaf->localToGlobal(3, -7).x, leaf->localToGlobal(3, -7).y);
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, -7, 1e-4);

    // Stop node excluded: from leaf's parent space into the root's space.
    Matrix3x3 m;
    EXPECT_TRUE(leaf->getLocalToGlobalMatrix(m, &root, false));
    EXPECT_FLOAT_EQ(m.m00, 2);
    EXPECT_FLOAT_EQ(m.m02, 100);
}

TEST(GameNode, FindChildSkipsObsoleteSubtrees)
{
    GameTree root;
    root.addRef();
    auto add = [](GameNode* parent, const char* name) {
        SmartPtr<GameNode> node = makeNode(name);
        return parent->addChild(node.get());
    };
    GameNode* obsoleteA = add(&root, "A");
    add(obsoleteA, "A");
    obsoleteA->setObsolete(true);
    GameNode* b = add(&root, "B");
    GameNode* grandchild = add(b, "A");
    GameNode* third = add(&root, "A");

    EXPECT_EQ(root.findChild("A", false), third);
    EXPECT_EQ(root.findChild("A", true), grandchild);
    EXPECT_EQ(root.findChild("missing", true), nullptr);
    EXPECT_EQ(root.findChild<GameTree>("A"), nullptr);  // first match is no tree: no search beyond it
    EXPECT_EQ(b->findChild("B", true), nullptr);       // the node itself is never compared
}

TEST(GameNode, TreeBoundsUniteTheChildrenInTheTargetSpace)
{
    class Boxed : public GameNode {
    public:
        Box_t<float> getBoundsIn(const Matrix3x3& m) const override
        {
            Box_t<float> box;
            m.transformPoint(getX(), getY(), box.left, box.top);
            m.transformPoint(getX() + 10, getY() + 10, box.right, box.bottom);
            return box;
        }
    };
    GameTree root;
    root.addRef();
    root.setLocation(100, 0);
    SmartPtr<GameNode> a(new Boxed());
    SmartPtr<GameNode> b(new Boxed());
    SmartPtr<GameNode> gone(new Boxed());
    a->setLocation(0, 0);
    b->setLocation(5, 20);
    gone->setLocation(-500, -500);
    root.addChild(a.get());
    a->addChild(b.get());
    root.addChild(gone.get());
    gone->setObsolete(true);

    const Box_t<float> box = root.getTreeBounds(false, nullptr);
    EXPECT_EQ(box, (Box_t<float>{100, 0, 115, 30}));
    EXPECT_EQ(a->getTreeBounds(true, &root), (Box_t<float>{0, 0, 15, 30}));
    SmartPtr<GameNode> lone = makeNode();
    EXPECT_TRUE(lone->getTreeBounds(false, nullptr).isEmpty());
}

// The per-type answers of the tree walks' downcast agree with dynamic_cast, on the first sight of a
// type and on every later one, across a base that moves the pointer.
TEST(GameNode, NodeCastAnswersAsDynamicCastForTypesSeenBefore)
{
    GameNode plain;
    ScaledNode scaled;
    ListeningNode listening;
    // Runs of one type and changes between them, a type whose answer is never kept among them.
    GameNode* nodes[] = {&plain, &plain, &scaled, &scaled, &listening, &listening, &scaled, &plain, nullptr};
    for (int round = 0; round < 2; ++round) {
        for (GameNode* node : nodes) {
            EXPECT_EQ(nodeCast<ScaledNode>(node), dynamic_cast<ScaledNode*>(node));
            EXPECT_EQ(nodeCast<ListeningNode>(node), dynamic_cast<ListeningNode*>(node));
        }
    }
    EXPECT_EQ(nodeCast<ListeningNode>(static_cast<GameNode*>(&listening)), &listening);
}

// Every thread keeps its own answers, made at its first cast and freed when it ends: threads that
// never cast (the graphics driver's, the sound's) carry none of them.
TEST(GameNode, NodeCastKeepsAnswersPerThread)
{
    ScaledNode scaled;
    ListeningNode listening;
    GameNode* nodes[] = {&scaled, &listening, &scaled};
    auto castAll = [&nodes] {
        int agreeing = 0;
        for (int round = 0; round < 3; ++round) {
            for (GameNode* node : nodes) {
                agreeing += nodeCast<ScaledNode>(node) == dynamic_cast<ScaledNode*>(node);
                agreeing += nodeCast<ListeningNode>(node) == dynamic_cast<ListeningNode*>(node);
            }
        }
        return agreeing;
    };
    EXPECT_EQ(castAll(), 18);
    for (int i = 0; i < 3; ++i) {
        int agreeing = 0;
        std::thread other([&] { agreeing = castAll(); });
        other.join();
        EXPECT_EQ(agreeing, 18);
    }
    EXPECT_EQ(castAll(), 18);
}

// Each GameNode copy of a class gets its own answer, whichever is seen first; the second copy's
// answer, which the static downcast would get wrong, is never kept.
TEST(GameNode, NodeCastTellsTheCopiesOfABaseApart)
{
    for (const bool secondFirst : {true, false}) {
        TwiceNode twice;
        GameNode* first = static_cast<ScaledNode*>(&twice);
        GameNode* second = static_cast<OtherNode*>(&twice);
        ASSERT_NE(first, second);
        GameNode* order[] = {secondFirst ? second : first, secondFirst ? first : second};
        for (int round = 0; round < 3; ++round) {
            for (GameNode* node : order) {
                EXPECT_EQ(nodeCast<ScaledNode>(node), dynamic_cast<ScaledNode*>(node));
                EXPECT_EQ(nodeCast<ListeningNode>(node), dynamic_cast<ListeningNode*>(node));
                EXPECT_EQ(nodeCast<OtherNode>(node), dynamic_cast<OtherNode*>(node));
                EXPECT_EQ(sideCast<iInputListener>(node), dynamic_cast<iInputListener*>(node));
            }
        }
        EXPECT_EQ(nodeCast<ListeningNode>(second), static_cast<ListeningNode*>(&twice));
        EXPECT_EQ(sideCast<iInputListener>(second), static_cast<iInputListener*>(&twice));
    }
}

// More classes than the table keeps: those past it are answered by dynamic_cast, still right.
TEST(GameNode, NodeCastAnswersRightForManyClasses)
{
    const auto kinds = makeKinds(std::make_integer_sequence<int, 150>());
    for (int round = 0; round < 2; ++round) {
        for (const auto& kind : kinds) {
            GameNode* node = kind.get();
            ASSERT_EQ(nodeCast<ScaledNode>(node), dynamic_cast<ScaledNode*>(node));
            ASSERT_EQ(sideCast<iInputListener>(node), nullptr);
            const GameNode* constant = node;
            ASSERT_EQ(nodeCast<const ScaledNode>(constant), dynamic_cast<const ScaledNode*>(constant));
        }
    }
    ListeningNode listening;
    const GameNode* node = &listening;
    EXPECT_EQ(sideCast<const iInputListener>(node), &listening);
    EXPECT_EQ(sideCast<const iInputListener>(node), &listening);
}
