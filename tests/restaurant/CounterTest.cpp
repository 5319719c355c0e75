// The takeaway counter: its capacity from its queue, the bags of its lines, the copy that shows while
// a customer is dragged over it, and what a leaving customer leaves behind.
#include "RestaurantFixture.h"

#include "engine/scene/Sprite.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

class CounterTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        factory()->registerFactory("SpriteExt", std::make_shared<SpriteExt::SpriteExtFactory>());
        makeFloor(", resourceSection = 'rest'");
        run("placed = {} left = {}");
    }

    void TearDown() override
    {
        guests.clear();
        bags.clear();
        counter.reset();
        RestaurantTest::TearDown();
    }

    ObjectFactory* factory() { return app->getObjectFactory(); }

    // A counter at (480, 120) whose queue has the lines given, over bag sprites "bagA" at (500, 100)
    // and "bagB" at (540, 100) in the game layer; extra fields go into its description.
    void makeCounter(const char* lines, const char* extra)
    {
        bags.push_back(place<SpriteExt>("bagA", "{class = 'SpriteExt', name = 'bagA', image = 'box:default', x = 500, y = 100}"));
        bags.push_back(place<SpriteExt>("bagB", "{class = 'SpriteExt', name = 'bagB', image = 'box:default', x = 540, y = 100}"));
        counter = place<Counter>("counter", std::string("{class = 'Counter', name = 'counter', x = 480, y = 120, "
                                                        "queueDesc = {class = 'Queue', positions = ") +
                                                lines + "}" + extra + "}");
        ASSERT_TRUE(counter);
        run(R"(function counter:onPlaceCharacter(c) placed[#placed + 1] = c.name end
               function counter:onLeaveCharacter(c) left[#left + 1] = c.name end)");
        run("counter:onLevelInitialized()");
    }

    SmartPtr<Customer> guest(const char* name)
    {
        guests.push_back(place<Customer>(name, std::string("{") + GUEST + ", class = 'Customer', name = '" + name +
                                                   "', x = 400, y = 300}"));
        return guests.back();
    }

    SmartPtr<Counter> counter;
    std::vector<SmartPtr<SpriteExt>> bags;
    std::vector<SmartPtr<Customer>> guests;
    static constexpr const char* TWO_LINES = "{{{0, 200}, {0, 230}, {0, 260}}, {{60, 200}, {60, 230}, {60, 260}}}";
};

TEST_F(CounterTest, TheQueueGivesTheCapacityAndTheTableTheBags)
{
    makeCounter(TWO_LINES, ", bag1 = 'bagA', bag2 = 'bagB', bag3 = 'bagC'");
    EXPECT_EQ(counter->getMaxOccupants(), 6);
    EXPECT_FALSE(counter->isCharacterPosRelative());
    ASSERT_EQ(counter->getBags().size(), 2);
    EXPECT_EQ(bags[0]->getFullColor().alpha, 0.0f);
    EXPECT_TRUE(bags[0]->isVisible());
    EXPECT_FLOAT_EQ(bags[0]->getX(), 20.0f);
    EXPECT_FLOAT_EQ(bags[1]->getY(), -20.0f);
    // Run again, the counter keeps its bags once and where they are.
    run("counter:onLevelInitialized()");
    EXPECT_EQ(counter->getBags().size(), 2);
    EXPECT_FLOAT_EQ(bags[0]->getX(), 20.0f);
    EXPECT_FLOAT_EQ(bags[1]->getY(), -20.0f);

    // Shown twice, it hangs once under the counter, in place.
    counter->showBag(0);
    counter->showBag(0);
    counter->showBag(2);
    EXPECT_EQ(bags[0]->getParent(), counter->getBagNode().get());
    EXPECT_EQ(counter->getBagNode()->getFirstChild(), bags[0].get());
    EXPECT_EQ(counter->getBagNode()->getFirstChild()->getSibling(), nullptr);
    EXPECT_EQ(bags[0]->getTag(), Counter::TAG_BAG_SHOWN);
    EXPECT_EQ(bags[0]->getFullColor().alpha, 1.0f);
    EXPECT_NEAR(bags[0]->getScreenX(), counter->getScreenX() + 20.0f, 0.01f);
}

TEST_F(CounterTest, BagsStartAtTheFirstName)
{
    makeCounter(TWO_LINES, ", bag2 = 'bagB'");
    EXPECT_TRUE(counter->getBags().empty());
}

TEST_F(CounterTest, TheFrontCustomersBagFadesOutWithSparklesAndComesBack)
{
    makeCounter(TWO_LINES, ", bag1 = 'bagA', bag2 = 'bagB'");
    SmartPtr<Customer> first = guest("first");
    SmartPtr<Customer> second = guest("second");
    ASSERT_TRUE(first->enterQueue(counter->getQueue()));
    ASSERT_TRUE(second->enterQueue(counter->getQueue()));
    const Queue* queue = counter->getQueue();
    // Each line's front spot: the best position balances the lines.
    const std::shared_ptr<QueueSpot> front0 = queue->getLines()[0][0]->getSpot();
    const std::shared_ptr<QueueSpot> front1 = queue->getLines()[1][0]->getSpot();
    ASSERT_TRUE(front0 && front1);

    // Not shown: nothing to hide.
    counter->hideBagAtSpot(front0.get());
    EXPECT_TRUE(counter->getBagNode()->getFirstChild() == nullptr);

    counter->showBag(0);
    counter->showBag(1);
    counter->hideBagAtSpot(front1.get());
    EXPECT_EQ(bags[1]->getTag(), Counter::TAG_BAG_HIDDEN);
    EXPECT_EQ(bags[0]->getTag(), Counter::TAG_BAG_SHOWN);
    // Sparkles burst on the bag.
    EXPECT_TRUE(bags[1]->getFirstChild());
    frame(425);
    EXPECT_NEAR(bags[1]->getFullColor().alpha, 0.5f, 0.02f);
    frame(425);
    frame(16);
    EXPECT_EQ(bags[1]->getParent(), nullptr);
    ASSERT_EQ(counter->getBags().size(), 2);

    // Shown again, it is back under the counter.
    counter->showBag(1);
    EXPECT_EQ(bags[1]->getParent(), counter->getBagNode().get());
    EXPECT_EQ(bags[1]->getFullColor().alpha, 1.0f);
    frame(16);
    EXPECT_EQ(bags[1]->getParent(), counter->getBagNode().get());

    // All of them at once.
    run("counter:setBagsInactive()");
    EXPECT_EQ(bags[0]->getTag(), Counter::TAG_BAG_HIDDEN);
    EXPECT_EQ(bags[1]->getTag(), Counter::TAG_BAG_HIDDEN);
}

TEST_F(CounterTest, ADraggedCustomerShowsACopyUntilItIsDropped)
{
    makeCounter("{{{0, 200}, {0, 230}}}", "");
    SmartPtr<Customer> walkIn = guest("walkIn");
    counter->onMouseEnter(walkIn.get());
    const SmartPtr<CorCharacter> copy = counter->getDropCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "walkIn_dropCopy");
    counter->onMouseLeave(walkIn.get());
    EXPECT_FALSE(counter->getDropCopy());
    EXPECT_TRUE(copy->isObsolete());
    EXPECT_EQ(run("return table.concat(placed, ',') .. '|' .. table.concat(left, ',')").toString(),
              "walkIn_dropCopy|walkIn_dropCopy");

    // Dropped: the real one is placed with the station's hooks, the copy goes.
    counter->onMouseEnter(walkIn.get());
    const SmartPtr<CorCharacter> second = counter->getDropCopy();
    EXPECT_TRUE(counter->acceptsDrop(walkIn.get()));
    EXPECT_TRUE(counter->onObjectDrop(walkIn.get()));
    EXPECT_TRUE(counter->isOccupant(walkIn.get()));
    EXPECT_FALSE(counter->getDropCopy());
    EXPECT_TRUE(second->isObsolete());
    EXPECT_EQ(run("return placed[#placed]").toString(), "walkIn");
    // Anything but a character is refused.
    EXPECT_FALSE(counter->onObjectDrop(counter.get()));
}

TEST_F(CounterTest, AFullCounterRefusesAndShowsNoCopy)
{
    makeCounter("{{{0, 200}}}", "");
    SmartPtr<Customer> inside = guest("inside");
    SmartPtr<Customer> late = guest("late");
    counter->place(inside.get());
    EXPECT_FALSE(counter->canPlace(late.get()));
    EXPECT_FALSE(counter->acceptsDrop(late.get()));
    counter->onMouseEnter(late.get());
    EXPECT_FALSE(counter->getDropCopy());
    EXPECT_FALSE(counter->onObjectDrop(late.get()));
    EXPECT_FALSE(counter->isOccupant(late.get()));
    // The lock does not count.
    const LockHolder held = counter->lock();
    EXPECT_TRUE(counter->canPlace(inside.get()));
}

TEST_F(CounterTest, ALeavingCustomerMakesTheCounterClickableAndLeavesItsSpot)
{
    makeCounter("{{{0, 200}, {0, 230}}}", "");
    SmartPtr<Customer> buyer = guest("buyer");
    ASSERT_TRUE(buyer->enterQueue(counter->getQueue()));
    counter->place(buyer.get());
    run("counter.clickable = false");
    ASSERT_FALSE(counter->isClickable());
    run("counter:leave(buyer)");
    EXPECT_TRUE(counter->isClickable());
    EXPECT_FALSE(buyer->getQueueSpot());
    // A counter keeps its customers where they stand, in the game layer.
    EXPECT_EQ(buyer->getParent(), level->getGameLayer());
}

} // namespace
