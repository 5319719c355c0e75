// Customers sit down on chairs, split over their tables, and stand up again.
#include "RestaurantFixture.h"

#include "game/tasks/WalkToTask.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

class SittingTest : public test::RestaurantTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        makeFloor();
        level->setScale(PointF{GetParam(), GetParam()});
        table = place<Table>("tbl", "{class = 'Table', name = 'table1', x = 320, y = 230}");
        // Listed in the game layer with the second chair first: the table orders them by world floor.
        chair2 = place<Chair>("chair2", "{class = 'Chair', name = 'table1_chair2', x = 340, y = 260, "
                                        "characterPos = {350, 240}, workPos = {360, 300}}");
        chair = place<Chair>("chair", "{class = 'Chair', name = 'table1_chair1', x = 300, y = 200, "
                                      "characterPos = {310, 180}, workPos = {280, 290}}");
        run("chair.direction = 'left'");
        table->onLevelInitialized();
        guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest', x = 50, y = 60}");
        other = place<CorCharacter>("other", std::string("{") + GUEST + ", name = 'other', x = 70, y = 80}");
        run("log = {} function chair:onLeave() log[#log + 1] = 'onLeave' end");
    }

    void TearDown() override
    {
        table.reset();
        chair.reset();
        chair2.reset();
        guest.reset();
        other.reset();
        RestaurantTest::TearDown();
    }

    SmartPtr<Table> table;
    SmartPtr<Chair> chair;
    SmartPtr<Chair> chair2;
    SmartPtr<CorCharacter> guest;
    SmartPtr<CorCharacter> other;
};

TEST_P(SittingTest, PlacingOnAChairSitsTheCustomerDownSplitOverTheTable)
{
    ASSERT_EQ(table->getChairs().size(), 2);
    EXPECT_EQ(table->getChairs()[0].get(), chair.get());
    EXPECT_EQ(chair->getTable(), table.get());
    EXPECT_TRUE(check("return chair:getTable() == tbl"));
    // Linking again, as a script may, keeps each chair once.
    run("tbl:cpp_onLevelInitialized()");
    ASSERT_EQ(table->getChairs().size(), 2);
    EXPECT_EQ(chair2->getTable(), table.get());

    run("chair2:place(other) chair:place(guest)");
    EXPECT_EQ(guest->getDirection(), Character::LEFT);
    EXPECT_EQ(guest->getCurrentAnimationEntry().animationName, "sit");
    EXPECT_EQ(guest->getParent(), chair.get());
    EXPECT_FLOAT_EQ(guest->getLocation().x, 10.0f);
    EXPECT_FLOAT_EQ(guest->getLocation().y, -20.0f);
    // Where characterPos puts it in the game layer, on screen.
    const float scale = GetParam();
    EXPECT_NEAR(guest->getScreenX(), level->getGameLayer()->getScreenX() + 310.0f * scale, 0.01f);
    EXPECT_NEAR(guest->getScreenY(), level->getGameLayer()->getScreenY() + 180.0f * scale, 0.01f);
    EXPECT_EQ(guest->getSeatedChair(), chair.get());

    // Both top parts under the table, after its other children, in chair order.
    CorCharacter* top = guest->getTopPart();
    ASSERT_TRUE(top);
    ASSERT_TRUE(other->getTopPart());
    EXPECT_EQ(top->getParent(), table.get());
    EXPECT_NEAR(top->getScreenX(), guest->getScreenX(), 0.01f);
    EXPECT_NEAR(top->getScreenY(), guest->getScreenY(), 0.01f);
    EXPECT_EQ(table->getLastChild(), other->getTopPart());
    EXPECT_EQ(top->getSibling(), other->getTopPart());
    EXPECT_EQ(top->getCurrentAnimationEntry().animationName, "sit");
    EXPECT_EQ(top->getDirection(), Character::LEFT);
    EXPECT_TRUE(top->getClipShape());
    EXPECT_TRUE(check("return guest.topPart ~= nil and other.topPart ~= nil"));

    // Standing up: at the chair's work position, back in the game layer, whole, no chair hook.
    run("chair:standUp()");
    EXPECT_EQ(guest->getParent(), level->getGameLayer());
    EXPECT_EQ(guest->getLocation().x, 280.0f);
    EXPECT_EQ(guest->getLocation().y, 290.0f);
    EXPECT_FALSE(guest->getTopPart());
    EXPECT_TRUE(top->isObsolete());
    EXPECT_FALSE(guest->getClipShape());
    EXPECT_EQ(guest->getStation(), nullptr);
    EXPECT_EQ(chair->numOccupants(), 0);
    EXPECT_EQ(run("return #log").toInt(), 0);
}

TEST_P(SittingTest, TheSplitFollowsTheChairsSettings)
{
    // Exactly false keeps the customer whole; 0 splits.
    run("chair.doTopPartSplit = false chair:place(guest)");
    EXPECT_FALSE(guest->getTopPart());
    run("chair:standUp() chair.doTopPartSplit = 0 chair:place(guest)");
    EXPECT_TRUE(guest->getTopPart());

    // Sitting again leaves one top part; the first goes.
    CorCharacter* first = guest->getTopPart();
    guest->sitDown(chair.get(), false);
    EXPECT_TRUE(first->isObsolete());
    ASSERT_TRUE(guest->getTopPart());
    EXPECT_NE(guest->getTopPart(), first);

    // A chair without a table keeps the top part under the character at its origin.
    SmartPtr<Chair> stool = place<Chair>("stool", "{class = 'Chair', name = 'stool', x = 600, y = 400}");
    run("stool:place(other)");
    ASSERT_TRUE(other->getTopPart());
    EXPECT_EQ(other->getTopPart()->getParent(), other.get());
    EXPECT_EQ(other->getTopPart()->getLocation().x, 0.0f);
    EXPECT_EQ(other->getTopPart()->getLocation().y, 0.0f);

    // Another kind of character is placed without sitting down.
    SmartPtr<Station> box = place<Station>("box", "{class = 'Station', name = 'box'}");
    run("function box:onPlace(c) end");
    run("chair2:place(box)");
    EXPECT_EQ(chair2->numOccupants(), 0);
}

TEST_P(SittingTest, AWalkStandsTheSeatedCustomerUpFirst)
{
    run("chair:place(guest)");
    ASSERT_EQ(guest->getParent(), chair.get());
    guest->addTask(std::make_shared<WalkToTask>(Target::point(400.0f, 400.0f)));
    play(16);
    EXPECT_EQ(guest->getParent(), level->getGameLayer());
    EXPECT_EQ(chair->numOccupants(), 0);
    EXPECT_FALSE(guest->getTopPart());
    EXPECT_EQ(run("return #log").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(LevelScales, SittingTest, ::testing::Values(1.0f, 0.5f));

using ChairTest = test::RestaurantTest;

TEST_F(ChairTest, DirectionAndPlatePositionFromScripts)
{
    makeFloor();
    SmartPtr<Chair> chair = place<Chair>("chair", "{class = 'Chair', name = 'c'}");
    EXPECT_EQ(chair->getDirection(), Character::RIGHT);
    EXPECT_EQ(chair->getPlatePosition().x, 0.0f);
    struct Case {
        const char* value;
        int32_t direction;
    };
    // A number beyond the int range stays at its end; NaN is no direction.
    for (const Case& c : {Case{"'left'", 2}, Case{"1.9", 1}, Case{"'side'", 1}, Case{"-1", 1}, Case{"7", 7},
                          Case{"1e300", 2147483647}, Case{"0/0", 2147483647}, Case{"1/0", 2147483647}}) {
        run((std::string("chair.direction = ") + c.value).c_str());
        EXPECT_EQ(chair->getDirection(), c.direction) << c.value;
    }
    SmartPtr<Chair> plated = place<Chair>("plated", "{class = 'Chair', name = 'p', platePosition = {x = 4, y = 5}}");
    EXPECT_EQ(plated->getPlatePosition().x, 4.0f);
    EXPECT_EQ(plated->getPlatePosition().y, 5.0f);

    // The work target: the chair's own work position, else the seated customer's.
    run("chair.workPos = {320, 240}");
    EXPECT_EQ(chair->getTarget().getPosition().x, 320.0f);
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", workPos = {11, 12}}");
    run("chair:place(guest)");
    EXPECT_EQ(chair->getTarget().getPosition().x, 11.0f);
    EXPECT_EQ(chair->getTarget().getPosition().y, 12.0f);
}

} // namespace
