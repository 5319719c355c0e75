// Lines, waves, polygon paths and follows, with the setter that carries their points.
#include "ModifierTestSupport.h"

#include "engine/modifiers/ModifierLocation.h"
#include "engine/render/Polygon.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NX2;
using NX2::test::FrameDriver;
using NX2::test::nodeAt;
using NX2::test::WriteCounter;

namespace {

// Checks where location modifiers put their clients on each frame: lines that move one axis or a
// relative offset, waves that circle on elapsed time, polygon paths walked at constant speed, and
// follows that track a moving target through the client's parent. Each test adds its modifier to a
// FrameDriver tree and steps frames; WriteCounter nodes count x and y writes so the tests can show
// which axis was never touched. The last test swaps the location setter for a function that
// records each point and whether a node was still given.
const CurvePair kLinear = makeCurvePair(0);

// A closed square with side 10 yields a 40-unit path, which the path tests walk at 10 units per
// 100 ms.
std::shared_ptr<Polygon> square(float side)
{
    auto path = std::make_shared<Polygon>();
    for (PointF p : {PointF{0, 0}, PointF{side, 0}, PointF{side, side}, PointF{0, side}}) {
        Vertex& v = path->addDefaultVertex();
        v.x = p.x;
        v.y = p.y;
    }
    path->closed = true;
    return path;
}

} // namespace

TEST(ModifierLocation, LinesMoveOnlyTheirAxesFromWhereTheClientStarts)
{
    FrameDriver driver;
    SmartPtr<WriteCounter> node = nodeAt(30, 40);
    driver.tree().add(makeModifierLocationLine(node.get(), 200, kLinear, 100));
    driver.frame(100);
    // y moves from 40 towards 100 over 200 ms, so half way gives 70; x stays at 30 and is never
    // written.
    EXPECT_EQ(node->getLocation(), (PointF{30, 70}));
    driver.frame(100);
    EXPECT_EQ(node->getLocation(), (PointF{30, 100}));
    EXPECT_EQ(node->xWrites, 0);

    // A relative end is an offset from the captured start.
    SmartPtr<WriteCounter> moved = nodeAt(5, 5);
    auto relative = makeModifierLocationLineXY(moved.get(), 100, true, kLinear, 10, 0);
    driver.tree().add(relative);
    driver.frame(150);
    // The end 10 is added to the captured x of 5, giving 15; 150 ms is more than the 100 ms run,
    // so it is done.
    EXPECT_EQ(moved->getLocation(), (PointF{15, 5}));
    EXPECT_TRUE(relative->isDone());

    // A slide starts where it is told, not where the node is.
    SmartPtr<WriteCounter> slid = nodeAt(500, 7);
    driver.tree().add(makeModifierSlideX(slid.get(), kLinear, 0, 100));
    driver.frame(1000);
    // The node's x of 500 is not used as the start.
    EXPECT_EQ(slid->getLocation(), (PointF{50, 7}));
}

TEST(ModifierLocation, WaveCirclesOnElapsedTime)
{
    FrameDriver driver;
    SmartPtr<WriteCounter> node = nodeAt(3, 3);
    auto wave = makeModifierLocationWaveXY(node.get(), {0, 0}, {10, 10}, {0, 6.2831855f}, 1000, 1000, 2);
    // The eased fraction plays no part.
    wave->setCurves(makeCurvePair(1));
    driver.tree().add(wave);
    // A quarter of the first run puts the point at (0, 10).
    driver.frame(250);
    EXPECT_NEAR(node->getX(), 0.0f, 1e-4f);
    EXPECT_NEAR(node->getY(), 10.0f, 1e-4f);
    // The second run starts the circle again.
    driver.frame(1000);
    EXPECT_NEAR(node->getX(), 0.0f, 1e-4f);
    EXPECT_NEAR(node->getY(), 10.0f, 1e-4f);
    EXPECT_FALSE(wave->isDone());
    driver.frame(750);
    EXPECT_TRUE(wave->isDone());
    EXPECT_NEAR(node->getX(), 10.0f, 1e-4f);

    // The horizontal swing leaves y alone.
    SmartPtr<WriteCounter> swing = nodeAt(0, 42);
    driver.tree().add(makeModifierLocationWave(swing.get(), {5, 5}, {0, 3.1415927f}, 100, 100, 1, 50));
    driver.frame(100);
    // Only x is written; after 100 ms it lands at 45.
    EXPECT_NEAR(swing->getX(), 45.0f, 1e-4f);
    EXPECT_EQ(swing->yWrites, 0);
}

TEST(ModifierLocation, PathWalksTheSquareAtConstantSpeed)
{
    FrameDriver driver;
    SmartPtr<WriteCounter> node = nodeAt(0, 0);
    auto path = makeModifierLocationPolygonicPath(node.get(), square(10), 400, 2, kLinear, 0);
    // Four sides of 10 make 40.
    EXPECT_DOUBLE_EQ(path->getPathLength(), 40.0);
    driver.tree().add(path);
    driver.frame(150);
    // 150 ms of 400 covers 15 units: along the bottom edge to (10, 0), then 5 up the right edge.
    EXPECT_EQ(node->getLocation(), (PointF{10, 5}));
    // The second run walks from the start vertex again.
    driver.frame(300);
    // 450 ms in total is 50 ms into the second run, so 5 units from the start vertex along the
    // first edge.
    EXPECT_EQ(node->getLocation(), (PointF{5, 0}));
    driver.frame(350);
    EXPECT_TRUE(path->isDone());
    // 800 ms ends both runs on the closed square's start vertex.
    EXPECT_EQ(node->getLocation(), (PointF{0, 0})) << "back on the start vertex";
}

TEST(ModifierLocation, PathWaitsWhileTheFractionDips)
{
    FrameDriver driver;
    SmartPtr<WriteCounter> node = nodeAt(0, 0);
    // Curve pair 4 goes below 0 early in the run.
    auto path = makeModifierLocationPolygonicPath(node.get(), square(10), 1000, 1, makeCurvePair(4), 0);
    driver.tree().add(path);
    std::vector<float> fractions;
    for (int i = 0; i < 5; ++i) {
        driver.frame(100);
        fractions.push_back(path->getFraction());
    }
    // The first fraction is negative, and the client is left unwritten while the fractions stay
    // below 0.
    EXPECT_LT(fractions.front(), 0.0f);
    EXPECT_EQ(node->xWrites + node->yWrites, 0) << "the client waits on the start vertex";
    driver.frame(500);
    // At 1000 ms the closed loop ends back at (0, 0), and x has been written by then.
    EXPECT_EQ(node->getLocation(), (PointF{0, 0}));
    EXPECT_GT(node->xWrites, 0);
}

TEST(ModifierLocation, FollowEndsOnItsMovingTargetAndOnTheOffsetsOnceItIsGone)
{
    FrameDriver driver;
    SmartPtr<GameNode> root(new GameNode);
    SmartPtr<GameNode> parent(new GameNode);
    parent->setLocation(100, 0);
    root->addChild(parent.get());
    SmartPtr<GameNode> client(new GameNode);
    client->setLocation(10, 10);
    parent->addChild(client.get());
    // Held here alone, so letting go destroys it.
    SmartPtr<GameNode> target(new GameNode);
    target->setLocation(300, 300);

    // The end is the target's location plus the (5, 5) offset, read again on each frame, so moving
    // the target half way still ends the client on it.
    auto follow = makeModifierFollowFromClient(client.get(), target.get(), {0, 0}, {5, 5}, {0, -40}, 200, kLinear);
    driver.tree().add(follow);
    driver.frame(100);
    target->setLocation(400, 200);
    driver.frame(100);
    // Global (405, 205), placed through the parent at (100, 0).
    EXPECT_EQ(client->getLocation(), (PointF{305, 205}));

    // Without its target only the offsets remain, in the parent's space.
    auto orphaned = makeModifierFollowFromClient(client.get(), target.get(), {0, 0}, {5, 5}, {0, 0}, 100, kLinear);
    driver.tree().add(orphaned);
    driver.frame(50);
    target.reset();
    driver.frame(50);
    // With the target released, the end is (5, 5) less the parent's (100, 0), giving (-95, 5).
    EXPECT_EQ(client->getLocation(), (PointF{-95, 5}));

    // No followed node: the client's own location and the points stay in its parent's space.
    client->setLocation(10, 10);
    auto plain = makeModifierFollowFromClient(client.get(), nullptr, {0, -50}, {50, 10}, {0, -50}, 100, kLinear);
    driver.tree().add(plain);
    driver.frame(50);
    // Half way: from (10, -15) towards (50, -15), half of it.
    EXPECT_EQ(client->getLocation(), (PointF{30, -15}));
    driver.frame(50);
    EXPECT_EQ(client->getLocation(), (PointF{50, 10}));
}

namespace {

// File-scope records filled by recordPoint; the test clears them first so earlier runs leave
// nothing behind.
std::vector<PointF> g_points;
std::vector<bool> g_hadNode;

// Matches the locationSetter signature; the two flags are ignored.
void recordPoint(GameNode* node, float x, float y, bool, bool)
{
    g_points.push_back({x, y});
    g_hadNode.push_back(node != nullptr);
}

} // namespace

TEST(ModifierLocation, AReplacedSetterGetsThePointsAndANullNodeOnceTheClientIsGone)
{
    g_points.clear();
    g_hadNode.clear();
    SmartPtr<GameNode> node(new GameNode);
    auto line = makeModifierSlideY(node.get(), 100, kLinear, 0, 100);
    line->locationSetter = &recordPoint;
    line->start();
    line->tick(50);
    node.reset();
    // The second tick still reaches the setter, with the final point and a null node.
    line->tick(50);
    EXPECT_EQ(g_points, (std::vector<PointF>{{0, 50}, {0, 100}}));
    EXPECT_EQ(g_hadNode, (std::vector<bool>{true, false}));
}
