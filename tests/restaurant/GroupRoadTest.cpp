// The group's road: its row at the lookout, the table it picks and the walk to the chairs, sitting
// down or waiting at a table with plates, the order and its deliveries, the checkout queue and the
// way out.
#include "GroupFixture.h"

#include "engine/app/Random.h"
#include "engine/scene/GameTree.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/orders/OrderBalloon.h"
#include "game/progress/CorPlayer.h"
#include "game/tasks/Target.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace NX2;

namespace {

class GroupRoadTest : public test::CustomerGroupTest {
protected:
    void SetUp() override
    {
        CustomerGroupTest::SetUp();
        setRandom(std::make_shared<Random>(7));
        std::srand(7);
    }

    void TearDown() override
    {
        setRandom(nullptr);
        CustomerGroupTest::TearDown();
    }

    // A floor whose script records what the road asks of it in "log".
    void recordingFloor(const std::string& values, const std::string& extra = "")
    {
        floorWith(values, extra);
        run(R"(log = {}
            function note(text) log[#log + 1] = text end
            function level:fireTrigger(name) note('trigger ' .. name) end
            function level:generateOrder(steps, size, group) note('generateOrder ' .. tostring(steps) .. ' ' ..
                tostring(size) .. ' ' .. tostring(group == g)) return {'soup'} end
            function level:onReservationSuccess() note('reservation success') end
            function level:onReservationFailed() note('reservation failed') end
            local customer = getClass('Customer')
            function customer:enterRoom(i, n, spot) note('enterRoom ' .. self.name .. ' ' .. i .. ' ' .. n) end
            function customer:leaveRoom(i, target, served)
                local where = type(target) == 'table' and (target.x .. ',' .. target.y) or tostring(target)
                note('leaveRoom ' .. self.name .. ' ' .. i .. ' ' .. where .. ' ' .. tostring(served))
            end)");
    }

    std::string log() { return text("table.concat(log, ', ')"); }
    void clearLog() { run("log = {}"); }

    // A table with that many chairs, linked.
    SmartPtr<Table> tableWith(const char* name, int chairs, const std::string& fields = "")
    {
        SmartPtr<Table> made = place<Table>(name, std::string("{class = 'Table', name = '") + name + "', x = 300, y = 300" +
                                                      fields + "}");
        for (int i = 1; i <= chairs; ++i) {
            const std::string chair = std::string(name) + "_chair" + std::to_string(i);
            const std::string x = std::to_string(280 + 20 * i);
            place<Chair>(chair.c_str(), "{class = 'Chair', name = '" + chair + "', x = " + x + ", y = 300, workPos = {" +
                                            x + ", 350}}");
        }
        made->onLevelInitialized();
        return made;
    }

    // A desk whose queue has lines of the given lengths.
    SmartPtr<Desk> desk(const char* name, std::initializer_list<int> lines, bool autoSort = false)
    {
        std::string positions;
        int x = 0;
        for (int length : lines) {
            positions += "{";
            for (int i = 0; i < length; ++i)
                positions += "{" + std::to_string(x) + ", " + std::to_string(100 + 10 * i) + "},";
            positions += "},";
            x += 50;
        }
        SmartPtr<Desk> made = place<Desk>(name, std::string("{class = 'Desk', name = '") + name +
                                                     "', queueDesc = {class = 'Queue', autoSort = " +
                                                     (autoSort ? "true" : "false") + ", positions = {" + positions + "}}}");
        run((std::string(name) + ":onLevelInitialized()").c_str());
        return made;
    }

    SmartPtr<Hero> hero()
    {
        SmartPtr<Hero> made = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
        level->setHero(made.get());
        return made;
    }
};

TEST_F(GroupRoadTest, TheLookoutTakesTheFirstFreeRowLongEnough)
{
    recordingFloor("");
    SmartPtr<Desk> entrance = desk("background", {2, 4, 3});
    const Queue* queue = entrance->getQueue();
    SmartPtr<CorCharacter> waiting = place<CorCharacter>("waiting", std::string("{") + GUEST + ", name = 'waiting'}");
    waiting->takeQueueSpot(queue->getLines()[1][2]);
    run("function level:onCustomerGroupStateEntered(group, state) note('entered ' .. state) end");

    SmartPtr<CustomerGroup> three = group("", 3);
    run("g:onInitialized()");
    EXPECT_EQ(log(), "enterRoom c1 0 3, enterRoom c2 1 3, enterRoom c3 2 3, entered Lookout");
    int i = 0;
    for (const SmartPtr<Customer>& customer : three->liveCustomers()) {
        ASSERT_TRUE(customer->getQueueSpot());
        EXPECT_EQ(customer->getQueueSpot()->getPosition(), queue->getLines()[2][i++]);
    }
    // No row left for another group: it leaves at once, unannounced, lost.
    clearLog();
    SmartPtr<CustomerGroup> late = group("", 3);
    run("g:onInitialized()");
    EXPECT_EQ(late->getState(), "Leaving");
    EXPECT_EQ(log(), "leaveRoom c1 0 0 false, leaveRoom c2 1 0 false, leaveRoom c3 2 0 false, entered Leaving, "
                     "trigger groupLeave");
    EXPECT_EQ(level->groupsLost, 1);

    // Everyone stands at the lookout: the group waits there, its row given up.
    ticks(16);
    EXPECT_EQ(three->getState(), "Lookout");
    for (const SmartPtr<Customer>& customer : three->liveCustomers())
        customer->getLuaTable()["arrivedAtLookout"] = true;
    ticks(16);
    EXPECT_EQ(three->getState(), "WaitingAtLookout");
    EXPECT_FALSE(three->getMain()->getQueueSpot());
}

TEST_F(GroupRoadTest, AGroupTakesTheSmallestFittingTableAndWalksToItsChairs)
{
    recordingFloor("lookoutDuration = 3000, thinkTime = 100000");
    desk("background", {2, 2});
    SmartPtr<Table> four = tableWith("t4", 4);
    SmartPtr<Table> two = tableWith("t2", 2);
    SmartPtr<Table> reserved = tableWith("tr", 2, ", hasReservation = true");
    SmartPtr<CustomerGroup> pair = group("", 2);
    run("g:onInitialized()");
    ticks(16);
    EXPECT_EQ(pair->getState(), "WalkingToTable");
    EXPECT_EQ(pair->getTable(), two.get());
    EXPECT_EQ(two->getGroup(), pair.get());

    // The second guest sets off half a second after the first.
    const float firstStart = pair->getMain()->getX();
    const float secondStart = pair->liveCustomers()[1]->getX();
    ticks(16, 16);
    EXPECT_NE(pair->getMain()->getX(), firstStart);
    EXPECT_EQ(pair->liveCustomers()[1]->getX(), secondStart);
    for (int frame = 0; frame < 400 && pair->getState() == "WalkingToTable"; ++frame)
        ticks(16);
    EXPECT_EQ(pair->getState(), "Thinking");
    EXPECT_EQ(two->plateState, Table::PLATES_OCCUPIED);
    EXPECT_EQ(two->getChairByIndex(0)->getOccupant(0), pair->getMain());
    EXPECT_EQ(log(), "enterRoom c1 0 2, enterRoom c2 1 2, generateOrder nil nil true, trigger orderGenerated");
    ASSERT_TRUE(pair->getOrder());
    EXPECT_EQ(pair->getOrder()->getCurrentStep()->getProductNames()[0].name, "#soup");

    // A reserved group takes only a reserved table: with none free it leaves angry after the wait.
    reserved->setGroup(pair.get());
    clearLog();
    SmartPtr<CustomerGroup> booked = group("hasReservation = true", 2);
    run("g:onInitialized() for _, c in ipairs(g.customers) do c.arrivedAtLookout = true end");
    ticks(16);
    EXPECT_EQ(booked->getState(), "WaitingAtLookout");
    ticks(1000, 3);
    EXPECT_EQ(booked->getState(), "Leaving");
    EXPECT_EQ(booked->getMood(), CustomerGroup::MOOD_ANGRY);
    EXPECT_FALSE(booked->getTable());
    EXPECT_EQ(log(), "enterRoom c1 0 2, enterRoom c2 1 2, leaveRoom c1 0 0 false, leaveRoom c2 1 0 false, "
                     "trigger groupLeave, reservation failed");
    EXPECT_FALSE(four->getGroup());
}

// A group is not sent to a table still to be wiped while a clean one is free for it, even one with
// more chairs, in whatever order the tables come up; with none clean it takes the smallest dirty
// one and waits there.
TEST_F(GroupRoadTest, AGroupTakesACleanTableBeforeOneStillToBeWiped)
{
    recordingFloor("lookoutDuration = 3000, thinkTime = 100000");
    desk("background", {2, 2});
    SmartPtr<Table> dirtyTwo = tableWith("d2", 2);
    SmartPtr<Table> clean = tableWith("c4", 4);
    SmartPtr<Table> dirtyThree = tableWith("d3", 3);
    dirtyTwo->setPlateState(Table::PLATES_DIRTY);
    dirtyThree->setPlateState(Table::PLATES_DIRTY);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::srand(seed);
        SmartPtr<CustomerGroup> pair = group("", 2);
        run("g:onInitialized()");
        ticks(16);
        EXPECT_EQ(pair->getState(), "WalkingToTable") << seed;
        EXPECT_EQ(pair->getTable(), clean.get()) << seed;
        pair->setObsolete(true);
    }
    ASSERT_EQ(clean->plateState, Table::PLATES_EMPTY);

    clean->setGroup(group("").get());
    SmartPtr<CustomerGroup> pair = group("", 2);
    run("g:onInitialized()");
    ticks(16);
    EXPECT_EQ(pair->getTable(), dirtyTwo.get());
}

TEST_F(GroupRoadTest, ArrivingAtTheTable)
{
    recordingFloor("waitAtDirtyTableTime = 2000");
    SmartPtr<Hero> heroine = hero();
    SmartPtr<Table> t1 = tableWith("t1", 2);
    auto arrive = [&](CustomerGroup* g) {
        g->setState("WalkingToTable");
        TaskSystem* tasks = level->getTaskSystem();
        int i = 0;
        for (const SmartPtr<Customer>& customer : g->liveCustomers()) {
            tasks->cancelAllTasksFor(customer.get(), false);
            customer->onWalkFinished(Target::sprite(t1->getChairByIndex(i++)));
        }
    };

    // Annoyed guests leave unless their script keeps them.
    for (const char* keep : {"", ", leaveIfArriveAtTableAngry = false"}) {
        SmartPtr<CustomerGroup> annoyed = group(std::string("table = 't1', mood = 1") + keep, 2);
        arrive(annoyed.get());
        EXPECT_EQ(annoyed->getState(), *keep ? "Thinking" : "Leaving") << keep;
        annoyed->setObsolete(true);
    }

    // Plates on the table: nobody sits; after its first frame the wait stands while the heroine's
    // cleaning is queued.
    t1->setPlateState(Table::PLATES_DIRTY);
    SmartPtr<CustomerGroup> g = group("table = 't1', maySwitchFromDirtyTable = false", 2);
    arrive(g.get());
    EXPECT_EQ(g->getState(), "WaitingAtDirtyTable");
    EXPECT_FALSE(g->getMain()->getSeatedChair());
    heroine->setAcceptingTasks(false);
    auto cleaning = std::make_shared<WorkTask>(heroine.get(), t1.get());
    level->getTaskSystem()->addTask(cleaning);
    ticks(600, 3);
    EXPECT_EQ(g->getState(), "WaitingAtDirtyTable");
    EXPECT_EQ(g->getStateTimer().getTime(), 600);
    level->getTaskSystem()->cancelAllTasksFor(heroine.get(), false);
    ticks(600, 2);
    EXPECT_EQ(g->getStateTimer().getTime(), 1200);
    // Cleaned: the guests sit in that very frame.
    auto* player = dynamic_cast<CorPlayer*>(Level::getCurrentPlayer());
    const int32_t cleanedBefore = player ? player->getGameStatistics().tablesWithCustomerWaitingCleaned : 0;
    t1->setPlateState(Table::PLATES_EMPTY);
    ticks(16);
    EXPECT_EQ(g->getState(), "Thinking");
    EXPECT_EQ(g->getMain()->getSeatedChair(), t1->getChairByIndex(0));
    if (player) {
        EXPECT_EQ(player->getGameStatistics().tablesWithCustomerWaitingCleaned, cleanedBefore + 1);
    }

    // Nobody cleans: the group gives up and is counted.
    g->setObsolete(true);
    t1->setPlateState(Table::PLATES_DIRTY);
    SmartPtr<CustomerGroup> waiting = group("table = 't1', maySwitchFromDirtyTable = false, hasReservation = true");
    arrive(waiting.get());
    clearLog();
    ticks(1000, 2);
    EXPECT_EQ(waiting->getState(), "Leaving");
    EXPECT_EQ(level->numCustomersLeavesTableFull, 1);
    EXPECT_EQ(log(), "leaveRoom c1 0 0 false, trigger groupLeave, reservation failed");
}

TEST_F(GroupRoadTest, SeatedGuestsOrderThroughTheLevel)
{
    recordingFloor("");
    SmartPtr<Table> t1 = tableWith("t1", 2, ", hasReservation = true, skipThink = true");
    run("function t1:onCustomersBeSeated() note('seated') end "
        "function t1:onGroupOrdering() note('ordering') end");
    SmartPtr<CustomerGroup> booked = group("table = 't1', hasReservation = true, orderSize = 2", 2);
    booked->onSeated();
    EXPECT_EQ(booked->getState(), "Ordering");
    EXPECT_EQ(log(), "reservation success, seated, generateOrder nil 2 true, trigger orderGenerated, ordering");
    ASSERT_TRUE(booked->getOverheadBalloon());
    EXPECT_EQ(t1->getOverhead().get(), booked->getOverheadBalloon());

    // The menu comes first when the level asks for it; no order yet.
    booked->setObsolete(true);
    run("level.firstOrderMenu = true");
    clearLog();
    SmartPtr<CustomerGroup> menu = group("table = 't1', hasReservation = true");
    menu->onSeated();
    EXPECT_EQ(menu->getState(), "OrderingMenu");
    EXPECT_FALSE(menu->getOrder());
    ASSERT_TRUE(menu->getOverheadBalloon());
    EXPECT_EQ(menu->getOverheadBalloon()->getSlotSprites().size(), 1);
    EXPECT_EQ(log(), "reservation success, seated");
}

TEST_F(GroupRoadTest, DeliveriesMoveTheGroupOn)
{
    recordingFloor("moodDropTime = 5000");
    SmartPtr<Table> t1 = tableWith("t1", 2);
    SmartPtr<CustomerGroup> g = group("table = 't1', order = {steps = {'soup', 'cake'}}", 2);
    run("g.state = 'Ordering'");
    Step* step = g->getOrder()->getCurrentStep();
    // Nothing wanted yet delivered: the balloon only comes again.
    g->onOrderDelivered(0);
    EXPECT_EQ(g->getState(), "Ordering");
    EXPECT_EQ(g->getMood(), CustomerGroup::MOOD_HAPPY);
    // The whole step served to a group whose mood never fell: a heart and one mood up.
    step->takeProduct("#soup", true);
    run("g:onOrderDelivered(1)");
    EXPECT_EQ(g->getState(), "Eating");
    EXPECT_EQ(g->getMood(), CustomerGroup::MOOD_ECSTATIC);
    EXPECT_EQ(level->moodNeverDropped, 1);
    EXPECT_EQ(t1->plateState, Table::PLATES_BUSY);

    // Once the mood fell there is no reward; a delivery during a look at the child counts from the
    // state before the look.
    g->updateMood(-2);
    run("g.state = 'Ordering' g.state = 'LookingAtMirel'");
    g->getOrder()->setCurrentStepIndex(1);
    g->getOrder()->getCurrentStep()->takeProduct("#cake", true);
    g->onOrderDelivered(1);
    EXPECT_EQ(g->getState(), "LookingAtMirel");
    EXPECT_EQ(g->getPreviousState(), "Eating");
    EXPECT_EQ(g->getMood(), CustomerGroup::MOOD_NORMAL);
    EXPECT_FALSE(g->getOverheadBalloon());

    // A group without an order is left alone.
    SmartPtr<CustomerGroup> none = group("");
    run("g.state = 'Ordering' g:onOrderDelivered(1)");
    EXPECT_EQ(none->getState(), "Ordering");
    EXPECT_EQ(none->getMood(), CustomerGroup::MOOD_HAPPY);
}

TEST_F(GroupRoadTest, AfterAStepTheGroupGoesOnOrToPay)
{
    recordingFloor("");
    SmartPtr<Table> t1 = tableWith("t1", 2);
    struct Case {
        const char* order;
        int mood;
        const char* next;
    };
    for (const Case& c : {Case{"{'#menu', 'soup'}", 0, "Thinking"}, Case{"{'tea', 'soup'}", 1, "LookingForCounterPositionToPay"},
                          Case{"{'tea', 'soup'}", 2, "Thinking"}, Case{"{'tea'}", 4, "LookingForCounterPositionToPay"}}) {
        SmartPtr<CustomerGroup> g = group(std::string("table = 't1', order = {steps = ") + c.order + "}");
        g->updateMood(c.mood - g->getMood());
        g->onStepDone();
        EXPECT_EQ(g->getState(), c.next) << c.order << " " << c.mood;
        g->setObsolete(true);
    }
}

TEST_F(GroupRoadTest, TheCheckoutQueue)
{
    recordingFloor("thinkTime = 100000, moodDropTime = 100000");
    SmartPtr<Desk> counter = desk("counter", {2}, true);
    SmartPtr<Table> t1 = tableWith("t1", 2);
    SmartPtr<Table> t2 = tableWith("t2", 1);
    // Two waiting characters fill the queue.
    SmartPtr<CorCharacter> a = place<CorCharacter>("a", std::string("{") + GUEST + ", name = 'a'}");
    SmartPtr<CorCharacter> b = place<CorCharacter>("b", std::string("{") + GUEST + ", name = 'b'}");
    a->takeQueueSpot(counter->getQueue()->getLines()[0][0]);
    b->takeQueueSpot(counter->getQueue()->getLines()[0][1]);

    SmartPtr<CustomerGroup> pair = group("table = 't1'", 2);
    pair->seatCustomers();
    run("g.state = 'LookingForCounterPositionToPay'");
    EXPECT_EQ(t1->plateState, Table::PLATES_DIRTY);
    ticks(16, 3);
    EXPECT_EQ(pair->getState(), "LookingForCounterPositionToPay");
    // A place comes free: the main guest stands up and queues; the other keeps the table.
    a->resetQueueSpot();
    b->resetQueueSpot();
    ticks(16);
    EXPECT_EQ(pair->getState(), "WalkingToCounterFromTable");
    EXPECT_FALSE(pair->getMain()->getSeatedChair());
    EXPECT_EQ(pair->getTable(), t1.get());
    ASSERT_TRUE(pair->getMain()->getQueueSpot());
    // At the front of the sorting queue: in the queue and paying in one step.
    for (int frame = 0; frame < 600 && pair->getState() == "WalkingToCounterFromTable"; ++frame)
        ticks(16);
    EXPECT_EQ(pair->getState(), "Paying");
    EXPECT_FALSE(pair->getMain()->isClickable());

    // Alone at a table the guest gives it up as it sets off.
    SmartPtr<CustomerGroup> single = group("table = 't2'");
    single->seatCustomers();
    run("g.state = 'LookingForCounterPositionToPay'");
    ticks(16);
    EXPECT_EQ(single->getState(), "WalkingToCounterFromTable");
    EXPECT_FALSE(single->getTable());
    EXPECT_FALSE(t2->getGroup());

    // A takeaway group orders at the counter.
    pair->setObsolete(true);
    single->setObsolete(true);
    pair.reset();
    single.reset();
    ticks(16, 3);
    clearLog();
    SmartPtr<CustomerGroup> takeaway = group("place = 'counter'");
    run("g.state = 'WaitingAtLookout'");
    ticks(16);
    EXPECT_EQ(takeaway->getState(), "WalkingToCounter");
    for (int frame = 0; frame < 600 && takeaway->getState() == "WalkingToCounter"; ++frame)
        ticks(16);
    EXPECT_EQ(takeaway->getState(), "Thinking");
    EXPECT_EQ(log(), "generateOrder nil nil true, trigger orderGenerated");

    // Paying without the register: at once, served.
    clearLog();
    SmartPtr<CustomerGroup> quick = group("place = 'counter', skipRegister = true");
    run("g.state = 'Paying'");
    EXPECT_EQ(quick->getState(), "Leaving");
    EXPECT_FALSE(quick->getMain()->getOverhead());
    EXPECT_EQ(level->groupsServed, 1);
}

TEST_F(GroupRoadTest, LeavingSendsEveryLiveGuestOutOnce)
{
    recordingFloor("");
    SmartPtr<Table> t1 = tableWith("t1", 4);
    run("g = level:newChild{class = 'CustomerGroup', table = 't1', customers = {{class = 'Customer', name = 'c1'}, "
        "{class = 'Customer', name = 'c2'}, {class = 'Customer', name = 'c3'}, "
        "{class = 'Customer', name = 'c4', exit = {10, 20}}}}");
    SmartPtr<CustomerGroup> g(t1->getGroup());
    ASSERT_TRUE(g);
    g->liveCustomers()[1]->setObsolete(true);
    GameTree::purgeObsolete(tree.get());
    run("level.customerLeftNotEntertained = false "
        "function t1:onGroupLeave() note('table leave') end "
        "function g:groupLeave() note('group leave') end");
    EXPECT_TRUE(g->leave(false));
    EXPECT_EQ(log(), "table leave, group leave, leaveRoom c1 0 0 false, leaveRoom c3 1 0 false, "
                     "leaveRoom c4 2 10,20 false, trigger groupLeave");
    EXPECT_TRUE(check("return level.customerLeftNotEntertained == true"));
    EXPECT_FALSE(t1->getGroup());

    // A group leaves once: nothing more is counted or told.
    clearLog();
    EXPECT_FALSE(g->leave(true));
    g->leaveNow();
    EXPECT_EQ(log(), "");
    EXPECT_EQ(level->groupsLost, 1);
    EXPECT_EQ(level->groupsServed, 0);

    // An entertained table group and a takeaway group leave the flag alone.
    run("level.customerLeftNotEntertained = false");
    SmartPtr<CustomerGroup> entertained = group("", 1);
    run("g:finishBeingEntertained()");
    entertained->leave(true);
    SmartPtr<CustomerGroup> takeaway = group("place = 'counter'", 1);
    takeaway->leave(true);
    EXPECT_TRUE(check("return level.customerLeftNotEntertained == false"));
    EXPECT_EQ(level->groupsServed, 2);
    EXPECT_EQ(level->servedMoodPoints, 5 + 4);
}

} // namespace
