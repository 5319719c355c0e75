// The conveyor carries its objects round its track, two points apart, a lap every 14 seconds, while
// its belt runs its frames.
#include "RestaurantFixture.h"

#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/render/Polygon.h"
#include "game/restaurant/Conveyor.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

// Places a conveyor named belt and four plain objects, dish0 to dish3, at (5, 5) on the floor; Lua
// code in the tests reaches them by these names.
class ConveyorTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        // The Conveyor class must be registered before place can build one from its description.
        app->getObjectFactory()->registerFactory("Conveyor", std::make_shared<Conveyor::ConveyorFactory>());
        makeFloor();
        conveyor = place<Conveyor>("belt", "{class = 'Conveyor', name = 'belt'}");
        for (int i = 0; i < 4; ++i) {
            const std::string name = "dish" + std::to_string(i);
            dishes.push_back(place<Object>(name.c_str(), "{class = 'Object', name = '" + name + "', x = 5, y = 5}"));
        }
    }

    void TearDown() override
    {
        // Releases the fixture's own references before the base tear-down.
        dishes.clear();
        conveyor.reset();
        RestaurantTest::TearDown();
    }

    // Path modifiers moving the node and frame modifiers running it, in the scene's modifier tree.
    std::pair<int, int> modifiersOf(const GameNode* node)
    {
        // The first count is path modifiers and the second is frame modifiers, each counted only
        // where the node is the modifier's client.
        std::pair<int, int> counts{0, 0};
        countBelow(*scene->getModifierRoot(), node, counts);
        return counts;
    }

    static void countBelow(const Modifier& modifier, const GameNode* node, std::pair<int, int>& counts)
    {
        // A modifier counts only when its locked client is this node, but groups and children are
        // walked either way, so a match anywhere in the tree counts.
        if (modifier.lockClient().get() == node) {
            if (dynamic_cast<const ModifierLocationPolygonicPath*>(&modifier))
                ++counts.first;
            if (dynamic_cast<const ModifierFrame*>(&modifier))
                ++counts.second;
        }
        if (const auto* group = dynamic_cast<const ModifierGroup*>(&modifier)) {
            for (const auto& inner : group->getContents())
                countBelow(*inner, node, counts);
        }
        for (const auto& child : modifier.getChildren())
            countBelow(*child, node, counts);
    }

    SmartPtr<Conveyor> conveyor;
    std::vector<SmartPtr<Object>> dishes;
};

TEST_F(ConveyorTest, ObjectsRideTwoPointsApartAtAnEvenSpeed)
{
    // Six points round a 300 by 100 rectangle: 800 units a lap.
    run("belt.polygon = {{0, 0}, {150, 0}, {300, 0}, {300, 100}, {150, 100}, {x = 0, y = 100}}");
    // Four dishes on six points, two points apart: dish0 at point 0, dish1 at point 2, dish2 at
    // point 4, and dish3 wraps round to point 0.
    run("for i = 0, 3 do belt:addObject(_G['dish' .. i]) end belt:start()");
    frame(1);
    const float starts[][2] = {{0, 0}, {300, 0}, {150, 100}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dishes[i]->getX(), starts[i][0], 1.0f) << i;
        EXPECT_NEAR(dishes[i]->getY(), starts[i][1], 1.0f) << i;
        EXPECT_EQ(modifiersOf(dishes[i].get()).first, 1);
    }
    // The belt gets one frame modifier of its own, however many dishes it carries.
    EXPECT_EQ(modifiersOf(conveyor.get()).second, 1);
    // Half a lap by length: 400 units on from each start.
    frame(6999);
    // 1 + 6999 = 7000 ms, half the 14-second lap, so 400 units. dish0 goes 300 along the top and
    // 100 down; dish1 goes 100 down from (300, 0) and 300 back along the bottom.
    EXPECT_NEAR(dishes[0]->getX(), 300.0f, 1.0f);
    EXPECT_NEAR(dishes[0]->getY(), 100.0f, 1.0f);
    EXPECT_NEAR(dishes[1]->getX(), 0.0f, 1.0f);
    EXPECT_NEAR(dishes[1]->getY(), 100.0f, 1.0f);

    // A second start doubles it all.
    run("belt:start()");
    // A second start adds another path modifier per dish and another frame modifier instead of
    // replacing them.
    EXPECT_EQ(modifiersOf(dishes[2].get()).first, 2);
    EXPECT_EQ(modifiersOf(conveyor.get()).second, 2);
}

// The belt runs with the level: paused (the in-game menu, a question), neither the dishes nor the
// belt's frames move; given back, they go on from where they stood.
TEST_F(ConveyorTest, APausedLevelHoldsTheBeltAndItsDishes)
{
    run("belt.polygon = {{0, 0}, {150, 0}, {300, 0}, {300, 100}, {150, 100}, {x = 0, y = 100}}");
    run("belt:addObject(dish0) belt:start()");
    frame(1000);
    const float x = dishes[0]->getX();
    const int beltFrame = conveyor->getFrame();
    // Raising the pause count must freeze both the dish's position and the belt's frame through
    // two more seconds of frames.
    level->incPaused();
    frame(1000);
    frame(1000);
    EXPECT_EQ(dishes[0]->getX(), x);
    EXPECT_EQ(conveyor->getFrame(), beltFrame);
    // Lowering the count lets the next frames move the dish on from where it stopped.
    level->decPaused();
    frame(1000);
    EXPECT_GT(dishes[0]->getX(), x);
}

TEST_F(ConveyorTest, TheTrackGrowsWithEachAssignment)
{
    // The second assignment appends to the first track, giving 4 + 3 = 7 vertices. {11} sets only
    // x, so y is 0; {} leaves both at 0, and the colour is opaque white.
    run("belt.polygon = {{1, 2}, {3, 4}, {5, 6}, {7, 8}} belt.polygon = {{x = 10, y = 20}, {11}, {}}");
    const Polygon& track = *conveyor->getPolygon();
    ASSERT_EQ(track.vertexCount(), 7);
    EXPECT_TRUE(track.closed);
    EXPECT_EQ(track[3].x, 7.0f);
    EXPECT_EQ(track[4].x, 10.0f);
    EXPECT_EQ(track[4].y, 20.0f);
    EXPECT_EQ(track[5].y, 0.0f);
    EXPECT_EQ(track[6].x, 0.0f);
    EXPECT_EQ(track[6].color.argb, 0xFFFFFFFFu);
    // Read back from Lua, polygon is nil: the track can be set from scripts but not read.
    EXPECT_TRUE(check("return belt.polygon == nil"));
}

TEST_F(ConveyorTest, AnEmptyTrackOrListRunsOnlyTheBelt)
{
    // With no polygon set, start adds no path modifier for the dish, yet the belt still gets its
    // frame modifier.
    run("belt:addObject(dish0) belt:start()");
    EXPECT_EQ(modifiersOf(dishes[0].get()).first, 0);
    EXPECT_EQ(modifiersOf(conveyor.get()).second, 1);

    SmartPtr<Conveyor> bare = place<Conveyor>("bare", "{class = 'Conveyor', name = 'bare'}");
    // With two points and no objects, only the belt's frame modifier is added.
    run("bare.polygon = {{0, 0}, {10, 0}} bare:start()");
    EXPECT_EQ(modifiersOf(bare.get()).second, 1);
}

TEST_F(ConveyorTest, AnObjectGoneBeforeTheStartKeepsItsPlace)
{
    run("belt.polygon = {{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}}");
    // The level itself is added as a fourth object after the three dishes.
    run("for i = 0, 2 do belt:addObject(_G['dish' .. i]) end belt:addObject(level)");
    // dish1 is made obsolete and every reference to it dropped before the start. Its slot still
    // counts, so dish2 keeps point 4, which is (100, 100).
    dishes[1]->setObsolete(true);
    dishes[1].reset();
    run("dish1 = nil collectgarbage()");
    frame(16);
    run("belt:start()");
    frame(1);
    EXPECT_NEAR(dishes[2]->getX(), 100.0f, 1.0f);
    EXPECT_NEAR(dishes[2]->getY(), 100.0f, 1.0f);
    EXPECT_EQ(modifiersOf(dishes[2].get()).first, 1);
    // The object list still holds four entries, the lost dish's slot among them.
    EXPECT_EQ(conveyor->getObjects().size(), 4);
}

} // namespace
