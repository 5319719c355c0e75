// Customer groups: their setup, the named state machine and its hooks, the frame's timers, the
// shared mood with its hearts, and the customers that tell their group where their walks end.
#include "GroupFixture.h"

#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/restaurant/Mirel.h"
#include "game/tasks/Target.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

using CustomerGroupTest = test::CustomerGroupTest;

TEST_F(CustomerGroupTest, SetupSettlesKindCustomersMoodAndFirstInterval)
{
    floorWith("moodDropTime = 10000", ", firstOrderMenu = true");
    struct Case {
        const char* fields;
        int kind;
        int interval;
    };
    for (const Case& c : {Case{"place = 'counter'", 0, 10000}, Case{"preferedPlace = 'counter'", 0, 10000},
                          Case{"place = 't2'", 1, 20000}, Case{"", 1, 20000}}) {
        SmartPtr<CustomerGroup> g = group(c.fields);
        ASSERT_TRUE(g) << c.fields;
        EXPECT_EQ(g->getGroupKind(), c.kind) << c.fields;
        EXPECT_EQ(g->getMoodTimer().getDuration(), c.interval) << c.fields;
        EXPECT_EQ(g->getState(), "Entered");
    }
    EXPECT_EQ(level->tableGroupCount, 2);

    // Two described customers stand in the game layer; the group counts them.
    SmartPtr<CustomerGroup> pair = group("order = 'soup', mood = 7", 2);
    EXPECT_EQ(run("return g.size").toInt(), 2);
    EXPECT_EQ(pair->getCustomers().size(), 2);
    EXPECT_EQ(pair->getMain()->getParent(), level->getGameLayer());
    EXPECT_TRUE(check("return g.customers[2] == g.customers[2].group.customers[2] and g.main.name == 'c1'"));
    EXPECT_EQ(pair->getMood(), 4);
    EXPECT_EQ(pair->getParent(), level.get());
    // The menu comes before the order's own step.
    ASSERT_TRUE(pair->getOrder());
    ASSERT_EQ(pair->getOrder()->getSteps().size(), 2);
    EXPECT_EQ(pair->getOrder()->getSteps()[0]->getProductNames()[0].name, "#menu");
    EXPECT_EQ(pair->getOrder()->getSteps()[1]->getProductNames()[0].name, "#soup");

    // Nobody to seat: gone unless allowed.
    auto made = [this](const char* description) { return app->getObjectFactory()->create(run(description)); };
    EXPECT_TRUE(made("return {class = 'CustomerGroup', customers = {}}")->isObsolete());
    EXPECT_FALSE(made("return {class = 'CustomerGroup', allowConstructEmpty = true}")->isObsolete());

    // A requested place is used once.
    SmartPtr<CustomerGroup> g = group("preferedPlace = 't2'");
    EXPECT_FALSE(g->resolvePlace());
    EXPECT_EQ(g->getPlace(), "t2");
    EXPECT_EQ(g->preferedPlace, "done");
    g->resolvePlace();
    EXPECT_EQ(g->getPlace(), "");
    EXPECT_TRUE(check("return g.persistent == true and g.tablePlace == ''"));
}

TEST_F(CustomerGroupTest, AStateChangeRunsTheHooksInOrder)
{
    floorWith("");
    run(R"(log = {}
        function note(text) log[#log + 1] = text end
        function level:onCustomerGroupStateLeave(group, state) note('level leave ' .. state) end
        function level:onCustomerGroupStateEnter(group, state) note('level enter ' .. state) end
        function level:onCustomerGroupStateEntered(group, state)
            note('level entered ' .. state .. ' ' .. group.stateTimer.timeLeft)
        end)");
    SmartPtr<CustomerGroup> g = group("");
    run(R"(function g:onStateLeave(state) note('group leave ' .. state) getClass('CustomerGroup').onStateLeave(self, state) end
        function g:onStateEnter(state) note('group enter ' .. state) getClass('CustomerGroup').onStateEnter(self, state) end)");
    run("g.state = 'WaitingAtLookout' g.state = 'WaitingAtLookout'");
    EXPECT_EQ(text("table.concat(log, ', ')"), "group leave Entered, level leave Entered, group enter WaitingAtLookout, "
                                               "level enter WaitingAtLookout, level entered WaitingAtLookout 3000");
    EXPECT_EQ(g->getPreviousState(), "Entered");

    // A leave inside an entry finishes before the entry goes on.
    run(R"(log = {}
        function level:onCustomerGroupStateEnter(group, state)
            note('level enter ' .. state)
            if state == 'Thinking' then group:leave(true) end
        end)");
    run("g.state = 'Thinking'");
    EXPECT_EQ(text("table.concat(log, ', ')"),
              "group leave WaitingAtLookout, level leave WaitingAtLookout, group enter Thinking, level enter Thinking, "
              "group leave Thinking, level leave Thinking, group enter Leaving, level enter Leaving, "
              "level entered Leaving 3000, level entered Thinking 0");
    EXPECT_EQ(g->getState(), "Leaving");
    EXPECT_TRUE(g->leavesServed);

    // The script's own entry replaces the built-in one; a hook that is no function is passed over,
    // an erroring one reported.
    run(R"(log = {}
        level.onCustomerGroupStateEnter = 5
        function level:onCustomerGroupStateLeave() error('broken') end
        function g:onStateEnter(state) note('own ' .. state) end)");
    std::string logged;
    setLogHook([&](const utf8string& message) { logged += message.str(); });
    run("g.state = 'Eating'");
    setLogHook(nullptr);
    EXPECT_NE(logged.find("broken"), std::string::npos);
    EXPECT_EQ(text("table.concat(log, ', ')"), "group leave Leaving, own Eating");
    EXPECT_EQ(g->getState(), "Eating");
}

TEST_F(CustomerGroupTest, ALookAtTheChildDefersOtherStatesUntilItEnds)
{
    floorWith("");
    SmartPtr<CustomerGroup> g = group("", 2);
    run("leaves = {} function level:onCustomerGroupStateLeave(group, state) leaves[#leaves + 1] = state end");
    run("g.state = 'Thinking' g.state = 'LookingAtMirel' g.stateTimer.duration = 500");
    const uint32_t worth = 5000;
    g->getMain()->setAppearance("lookmirel", "lookmirel", &worth);
    run("g.state = 'Ordering' g.state = 'LookingAtMirel'");
    EXPECT_EQ(g->getState(), "LookingAtMirel");
    EXPECT_EQ(g->getPreviousState(), "Ordering");
    EXPECT_EQ(g->getMain()->getAppearance("lookmirel"), "");

    // The look runs on through a story.
    level->startStory(false, false);
    ticks(250);
    EXPECT_EQ(g->getState(), "LookingAtMirel");
    ticks(250);
    EXPECT_EQ(g->getState(), "Ordering");
    EXPECT_EQ(text("leaves[#leaves]"), "None");
}

TEST_F(CustomerGroupTest, TheFrameAdvancesTimedStates)
{
    floorWith("lookoutDuration = 3000, thinkTime = 0, eatTime = 1000");
    SmartPtr<CustomerGroup> g = group("");
    run("g.state = 'Thinking'");
    ticks(16);
    EXPECT_EQ(g->getState(), "Ordering");

    // Stories and the child's visit hold the state timer.
    run("g.state = 'Eating'");
    level->startStory(false, false);
    ticks(600);
    g->mirelVisiting = true;
    level->endStory(false);
    ticks(600);
    EXPECT_EQ(g->getStateTimer().getTime(), 0);
    g->mirelVisiting = false;
    ticks(600);
    EXPECT_EQ(g->getStateTimer().getTime(), 600);

    // Nobody comes to the lookout's table: the group leaves angry.
    run("g.state = 'WaitingAtLookout'");
    ticks(1000, 2);
    EXPECT_EQ(g->getState(), "WaitingAtLookout");
    ticks(1000);
    EXPECT_EQ(g->getState(), "Leaving");
    EXPECT_EQ(g->getMood(), 0);

    // The last customer gone, the group goes in its next frame.
    g->getMain()->setObsolete(true);
    ticks(16);
    EXPECT_EQ(g->getParent(), level.get());
    ticks(16);
    EXPECT_EQ(g->getParent(), nullptr) << "purged as obsolete";
}

TEST_F(CustomerGroupTest, AReservedGroupShowsItsWaitOverTheMainCustomer)
{
    floorWith("lookoutDuration = 3000");
    SmartPtr<CustomerGroup> g = group("hasReservation = true", 2);
    run("g.state = 'WaitingAtLookout'");
    ticks(1500);
    OrderBalloon* balloon = g->getOverheadBalloon();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(g->getMain()->getOverhead().get(), balloon);
    ASSERT_TRUE(balloon->getQuickBonusFill());
    // Half drained: the fill is clipped as at progress 0.5.
    const Sprite& fill = *balloon->getQuickBonusFill();
    auto clipTop = [&fill]() {
        return fill.getClipShape() && fill.getClipShape()->rectangle ? fill.getClipShape()->rectangle->y : -1.0f;
    };
    const float shown = clipTop();
    balloon->setFillProgress(0.5f, true);
    EXPECT_FLOAT_EQ(clipTop(), shown);
    balloon->setFillProgress(0.0f, true);
    EXPECT_NE(clipTop(), shown);

    // Leaving the waits drops the reservation balloon once.
    run("g.state = 'Ordering'");
    ticks(16);
    EXPECT_FALSE(g->getOverheadBalloon());
    EXPECT_FALSE(g->getMain()->getOverhead());
}

TEST_F(CustomerGroupTest, TheMoodFallsWhileWaitingAnnoys)
{
    floorWith("moodDropTime = 10000, queueMoodDurationMultiplier = 1.5, terraceMoodDurationMultiplier = 3");
    SmartPtr<CustomerGroup> g = group("place = 'counter'");
    run("g.state = 'InQueueAtCounter' g:resetMoodDropTimer()");
    EXPECT_EQ(g->getMoodTimer().getDuration(), 10000);
    ticks(1000, 7);
    EXPECT_FALSE(AnimTree::find("blinkHeart"));
    ticks(1000);
    EXPECT_TRUE(AnimTree::find("blinkHeart"));
    ticks(1000, 2);
    EXPECT_EQ(g->getMood(), 2);
    EXPECT_EQ(g->getMoodTimer().getDuration(), 15000);
    // A long frame drops one step only.
    ticks(50000);
    EXPECT_EQ(g->getMood(), 1);

    // Calm states, stories and a finished shift hold the mood.
    for (const char* state : {"Thinking", "Eating", "WaitingAtLookout"}) {
        run((std::string("g.state = '") + state + "'").c_str());
        EXPECT_FALSE(check("return g:isMoodDropping()")) << state;
    }
    run("g.state = 'Ordering'");
    EXPECT_TRUE(check("return g:isMoodDropping()"));
    level->startStory(false, false);
    EXPECT_FALSE(check("return g:isMoodDropping()"));
    level->endStory(false);
    level->shiftState = CorLevel::SHIFT_WAITING_FOR_STAFF;
    EXPECT_FALSE(check("return g:isMoodDropping()"));
    level->shiftState = CorLevel::SHIFT_NOT_STARTED;
    run("g.moodDropEnabled = false");

    // The interval after a drop at a table comes from the table's place.
    SmartPtr<Table> terrace = table("t1", "terrace");
    SmartPtr<CustomerGroup> seated = group("table = 't1'");
    run("g.state = 'Ordering'");
    EXPECT_EQ(seated->getMoodTimer().getDuration(), 20000);
    ticks(20000);
    EXPECT_EQ(seated->getMood(), 2);
    EXPECT_EQ(seated->getMoodTimer().getDuration(), 30000);

    // Angry and out of time: the group leaves and counts as lost to anger.
    run("g.mood = 0");
    ticks(30000);
    EXPECT_EQ(seated->getState(), "Leaving");
    EXPECT_EQ(seated->getMood(), 0);
    EXPECT_EQ(level->numCustomersLeavesAngry, 1);
}

TEST_F(CustomerGroupTest, MoodChangesAndTimeBonuses)
{
    floorWith("moodDropTime = 4000");
    SmartPtr<CustomerGroup> g = group("place = 'counter', startMood = 2.9");
    EXPECT_EQ(g->getMood(), 2);
    g->getMoodTimer().setTime(2000);
    g->shiftMoodTime(5000);
    EXPECT_EQ(g->getMood(), 3);
    EXPECT_EQ(g->getMoodTimer().getTime(), 1000);
    // At the top the rest of a bonus is dropped.
    run("g.mood = 4");
    g->shiftMoodTime(9000);
    EXPECT_EQ(g->getMoodTimer().getTime(), 0);
    g->getMoodTimer().setTime(3000);
    run("g.mood = 9");
    EXPECT_EQ(g->getMood(), 4);
    EXPECT_EQ(g->getMoodTimer().getTime(), 0);

    // Staying angry is not leaving.
    run("g.mood = 0");
    g->updateMood(0);
    EXPECT_EQ(g->getState(), "Entered");

    // A paying group that falls below Angry is neither sent away again nor counted.
    run("g.state = 'PayingAnimation'");
    g->updateMood(-1);
    EXPECT_EQ(g->getState(), "PayingAnimation");
    EXPECT_EQ(level->numCustomersLeavesAngry, 0);

    // Each group completes only its own heart blink.
    SmartPtr<CustomerGroup> other = group("place = 'counter'");
    g->setState("Ordering");
    ticks(500, 5);
    const std::shared_ptr<Modifier> blink = AnimTree::find("blinkHeart");
    ASSERT_TRUE(blink);
    other->updateMood(0);
    EXPECT_FALSE(blink->isDone());
    g->updateMood(0);
    ticks(0);
    EXPECT_TRUE(blink->isDone());
}

// Moods from a script beyond the int range are held to the moods; a NaN start keeps the default.
TEST_F(CustomerGroupTest, MoodsBeyondTheIntRangeAreHeldToTheMoods)
{
    floorWith("moodDropTime = 4000");
    const std::pair<const char*, int32_t> starts[] = {{"1e300", 4}, {"-1e300", 0}, {"0/0", 3}};
    for (const auto& [start, mood] : starts)
        EXPECT_EQ(group(std::string("place = 'counter', startMood = ") + start)->getMood(), mood) << start;
    SmartPtr<CustomerGroup> g = group("place = 'counter', startMood = 2");
    run("g.mood = 2147483647");
    EXPECT_EQ(g->getMood(), 4);
    run("g.mood = -2147483648");
    EXPECT_EQ(g->getMood(), 0);
}

TEST_F(CustomerGroupTest, HeartsShowOverTheTableOrTheMainCustomer)
{
    floorWith("moodDropTime = 100000");
    SmartPtr<CustomerGroup> g = group("place = 'counter'");
    Sprite* hearts = g->getMoodHearts();
    EXPECT_EQ(hearts->getParent(), level->getTopLayer());
    run("g.state = 'Ordering'");
    ticks(500);
    EXPECT_FLOAT_EQ(hearts->getFullColor().alpha, 0.5f);
    EXPECT_EQ(hearts->getParent(), g->getMain());
    // Full hearts up to the mood.
    int shown = 0;
    for (GameNode* heart = hearts->getFirstChild(); heart; heart = heart->getSibling())
        shown += heart->getFirstChild()->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 4);

    // Over the table's overhead sprite, 3 above its top.
    SmartPtr<Table> t1 = table("t1");
    run("t1:createOverhead('icon') g.table = 't1'");
    ticks(16);
    SpriteExt* overhead = t1->getOverhead().get();
    ASSERT_TRUE(overhead);
    EXPECT_EQ(hearts->getParent(), overhead);
    EXPECT_FLOAT_EQ(hearts->getLocation().y, 3.0f - overhead->getBounds().height);

    run("g:leave(false)");
    ticks(1000);
    EXPECT_FLOAT_EQ(hearts->getFullColor().alpha, 0.0f);
}

TEST_F(CustomerGroupTest, AGroupThatGoesLetsGoOfItsTable)
{
    floorWith("");
    SmartPtr<Table> t1 = table("t1");
    SmartPtr<CustomerGroup> g = group("table = 't1'");
    t1->setPlateState(Table::PLATES_OCCUPIED);
    EXPECT_EQ(t1->getGroup(), g.get());
    EXPECT_TRUE(check("return t1.group == g"));
    g->setObsolete(true);
    EXPECT_EQ(t1->getGroup(), nullptr);
    EXPECT_EQ(t1->plateState, Table::PLATES_EMPTY);
}

TEST_F(CustomerGroupTest, CustomersShowTheMoodAndTellTheirWalks)
{
    floorWith("");
    run("moodAppearances = {'angry', 'annoyed', 'normal', 'happy', 'ecstatic'}");
    SmartPtr<CustomerGroup> counter = group("place = 'counter', mood = 4");
    SmartPtr<Customer> guest(counter->getMain());
    auto worth = [&](const char* key) {
        CandidateList candidates;
        guest->getAnimationCandidates("idle", candidates);
        for (const AnimationCandidate& candidate : candidates.items) {
            if (candidate.name == key)
                return candidate.worth;
        }
        return 0u;
    };
    EXPECT_EQ(worth("ecstatic"), Customer::MOOD_WORTH);
    EXPECT_TRUE(check("return g.main.lovesMirelFactor == 3 and g.main.group == g"));
    EXPECT_FALSE(guest->hasExit());
    run("g.main.showCustomerMoodAppearance = false");
    EXPECT_EQ(worth("ecstatic"), 0u);
    guest->showCustomerMoodAppearance = true;
    const SmartPtr<CorCharacter> copy = guest->clone();
    EXPECT_EQ(dynamic_cast<Customer*>(copy.get())->getGroup(), counter.get());

    // Reaching the queue spot matters only on the way to the counter.
    run("g.state = 'Eating'");
    guest->onArrived();
    EXPECT_EQ(counter->getState(), "Eating");
    run("g.state = 'WalkingToCounter'");
    guest->onArrived();
    EXPECT_EQ(counter->getState(), "InQueueAtCounter");
    // At the counter a takeaway group thinks about its order, a table group pays.
    guest->onWalkFinished(Target());
    EXPECT_EQ(counter->getState(), "Thinking");
    SmartPtr<CustomerGroup> seated = group("");
    run("g.state = 'InQueueAtCounter'");
    seated->getMain()->onWalkFinished(Target());
    EXPECT_EQ(seated->getState(), "Paying");

    // Without its group the look loses the mood.
    counter->setObsolete(true);
    counter.reset();
    run("g = nil collectgarbage()");
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(guest->getGroup(), nullptr);
    EXPECT_EQ(worth("ecstatic"), 0u);
}

} // namespace
