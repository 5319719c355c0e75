// The restaurant level's shift: from the shop through the choices to the start, the running shift
// and its orderly end, the predicates other code asks, and the variants of the road.
#include "ShiftFixture.h"

#include "game/level/TriggerSystem.h"
#include "game/objects/Character.h"
#include "game/restaurant/CorCharacter.h"
#include "game/tasks/Task.h"
#include "game/tasks/WalkToTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

using test::ShiftTest;

// The hooks and the event's handlers append to a log through note, so the tests can read the order
// in which they ran; the overrides of onShiftStartBegin and onShiftClose still call the class's
// own versions.
const char* const HOOKS = R"(
    onShiftStartBegin = function(self) note('begin') getClass('CorLevel').onShiftStartBegin(self) end,
    onShiftStartEnd = function(self) note('startEnd') end,
    onShiftClose = function(self) note('close') getClass('CorLevel').onShiftClose(self) end,
    onShiftFinishStart = function(self) note('finishStart') end,
    createPostShiftAnimation = function(self) note('post') end,
    eventDesc = {class = 'Event', onInitialized = function() end, onShiftStart = function() note('event start') end,
                 onShiftClose = function() note('event close') end},
    objects = {{class = 'Character', name = 'hero'}},
)";

TEST_F(ShiftTest, FromTheShopThroughTheChoicesToTheRunningShift)
{
    // The stories table puts one story before the choices and another before the shift; five ticks
    // outlast the first and eight the second below.
    run("stories = {preChoices = 40, preShift = 100}");
    SmartPtr<CorLevel> level = makeShiftLevel(HOOKS);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);

    // "shop_continue": the story before the choices, then the choices.
    level->preChoices();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_PRE_CHOICES);
    EXPECT_TRUE(level->isStoryPaused());
    EXPECT_TRUE(level->getChoiceLayer()->isVisible());
    EXPECT_FALSE(level->getShopLayer()->isVisible());
    // Once the pre-choices story ends, the choices open and the story pause lifts; the level
    // duration stays 0 until initializeLevel.
    ticks(*level, 5);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
    EXPECT_FALSE(level->isStoryPaused());
    EXPECT_EQ(level->levelDuration, 0);

    // The confirmed choices initialise the level; "preShift" holds the start until its end.
    level->initializeLevel();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_PRE_SHIFT);
    EXPECT_GT(level->levelDuration, 0);
    EXPECT_TRUE(level->getGuiLayer()->isVisible());
    EXPECT_FALSE(level->getChoiceLayer()->isVisible());
    // No hook has run yet: the start waits for the pre-shift story to end.
    EXPECT_EQ(logText(), "");
    EXPECT_FALSE(level->autoStartShift);
    ticks(*level, 8);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    // The hooks run in this order: the level's begin, its start end, then the event's shift start.
    EXPECT_EQ(logText(), "begin, startEnd, event start");
    EXPECT_FALSE(level->isShiftClosed);
    EXPECT_TRUE(commandScene->findDialog("shift_start"));
    // The first play of this level records a levelStart event marked "new".
    EXPECT_EQ(events("levelStart_Medium_1_2"), std::vector<std::string>({"new"}));
    // Initialising again once started does nothing.
    level->initializeLevel();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);

    // Without "preShift" the shift starts at once.
    run("stories = {} log = {}");
    player->setEpisodeAndShift(1, 3);
    level = makeShiftLevel(HOOKS);
    level->preChoices();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
    level->initializeLevel();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    EXPECT_EQ(logText(), "begin, startEnd, event start");
    // Started at once, the shift has autoStartShift set, which stayed false above while the
    // pre-shift story held the start.
    EXPECT_TRUE(level->autoStartShift);
}

// closeDelay spaces the characters' exits 500 ms apart in the exit test, the door area supplies
// the exit point 90,15, and the customer, tables and child are what can hold the shift's end.
const char* const STAFFED = R"(
    values = {closeDelay = 500, heroWalkSpeed = 300},
    onShiftClose = function(self) note('close') getClass('CorLevel').onShiftClose(self) end,
    onShiftFinishStart = function(self) note('finishStart') end,
    createPostShiftAnimation = function(self) note('post') end,
    eventDesc = {class = 'Event', onInitialized = function() end, onShiftClose = function() note('event close') end},
    grid = {class = 'Grid', cellWidth = 10, cellHeight = 10, cells = {'..........', '..........'}},
    areas = {{class = 'Area', name = 'door', exitList = {{90, 15}}}},
    objects = {{class = 'Character', name = 'hero'}, {class = 'Character', name = 'waiter'},
               {class = 'Customer', name = 'guest'}, {class = 'Table', name = 't1'},
               {class = 'Table', name = 't2'}, {class = 'Mirel', name = 'mirel'}},
)";

TEST_F(ShiftTest, TheShiftClosesAndEndsOnceCustomersStaffAndHelpersAreDone)
{
    SmartPtr<CorLevel> level = startShift(STAFFED);
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    // A short duration and end delay, so the close and the end delay each pass within a few ticks.
    level->levelDuration = 100;
    level->endLevelDelay = 40;
    auto* guest = dynamic_cast<Customer*>(level->findObject("guest"));
    auto* waiter = dynamic_cast<Character*>(level->findObject("waiter"));
    auto* hero = level->getHero();
    auto* dirty = dynamic_cast<Table*>(level->findObject("t1"));
    auto* child = dynamic_cast<Mirel*>(level->findObject("mirel"));
    ASSERT_TRUE(guest && waiter && hero && dirty && child);
    // A group built through the object factory holds the guest, so the group's state decides
    // whether the closed shift may move on.
    auto group = SmartPtr<CustomerGroup>::dynamicCast(app->getObjectFactory()->create(run("return {class = 'CustomerGroup'}")));
    ASSERT_NE(group, nullptr);
    group->addCustomer(guest);

    // Open until the level time reaches the duration.
    ticks(*level, 6);
    EXPECT_FALSE(level->isShiftClosed);
    ticks(*level, 1);
    EXPECT_TRUE(level->isShiftClosed);
    // Closing runs the level's onShiftClose hook and then the event's handler, and opens the
    // shift_close dialog.
    EXPECT_EQ(logText(), "close, event close");
    EXPECT_TRUE(commandScene->findDialog("shift_close"));

    // A group that has not left holds the shift.
    ticks(*level, 3);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    group->getLuaTable()["state"] = "Leaving";
    ticks(*level, 1);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_END_DELAY);

    // The end delay, then the staff that must leave finish their work.
    waiter->addTask(std::make_shared<Task>(100));
    ticks(*level, 2);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_END_DELAY);
    ticks(*level, 1);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_FOR_STAFF);
    // The waiter's unfinished task keeps the shift waiting for staff; only once it is done does
    // the finish-start hook run.
    ticks(*level, 2);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_FOR_STAFF);
    ticks(*level, 6);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_TO_FINISH);
    EXPECT_EQ(logText(), "close, event close, finishStart");

    // The heroine still at work waits for the dirty table; the child, a story and a guest in a
    // group hold the end each.
    dirty->plateState = 3;
    hero->addTask(std::make_shared<Task>(1000));
    child->setMirelState("pickup");
    ticks(*level, 3);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_TO_FINISH);
    dirty->plateState = 0;
    ticks(*level, 2);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_TO_FINISH);
    child->setMirelState("walking");
    level->startStory(false, false);
    ticks(*level, 2);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_TO_FINISH);
    level->endStory(false);
    ticks(*level, 2);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_TO_FINISH);
    // Taking the guest out of its group removes the last hold.
    guest->setGroup(nullptr);

    // Then every task goes, the shift is evaluated and its post-shift scene asked for.
    ticks(*level, 1);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_FINISHING);
    EXPECT_EQ(hero->getCurrentTask(), nullptr);
    EXPECT_EQ(logText(), "close, event close, finishStart, post");
    ASSERT_NE(player->getEndLevelInfo(), nullptr);
    ticks(*level, 5);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_FINISHING);

    // Only shiftPendingFinish moves on: with no exits requested it finishes, sends nextLevel from
    // the level to the command scene, removes the shift_start dialog and leaves the level no
    // longer in progress.
    level->shiftPendingFinish();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_FINISHED);
    EXPECT_EQ(commandScene->commands, std::vector<std::string>({"nextLevel"}));
    EXPECT_EQ(commandScene->senders, std::vector<BaseObject*>({level.get()}));
    EXPECT_FALSE(commandScene->findDialog("shift_start"));
    EXPECT_FALSE(level->isInProgress());
}

TEST_F(ShiftTest, AllCharactersAskedToLeaveWalkOutHalfASecondApartBeforeTheEnd)
{
    SmartPtr<CorLevel> level = startShift(STAFFED);
    // finishShift jumps straight to finishing; shiftPendingFinish then consumes the exit request
    // and clears the flag.
    level->finishShift();
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_FINISHING);
    level->exitAllCharactersRequested = true;
    level->shiftPendingFinish();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHARACTERS_EXITING);
    EXPECT_FALSE(level->exitAllCharactersRequested);

    // The override gives the waiter his own exit point; for every other character it returns nil
    // and the door's exit is used.
    run("function level:getExitPositionForCharacter(c) if c.name == 'waiter' then return {7, 8} end end");
    // With the guest left out, three characters get exit tasks.
    dynamic_cast<Character*>(level->findObject("guest"))->setNeedsToExitForLevelEnd(false);
    // A single tick hands out the exit tasks and moves the state on to waiting for the exits.
    ticks(*level, 1, 0);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_FOR_EXITS);
    std::vector<int32_t> waits;
    std::vector<std::string> places;
    for (const char* name : {"hero", "waiter", "mirel"}) {
        const auto* actor = dynamic_cast<Character*>(level->findObject(name));
        ASSERT_NE(actor, nullptr);
        std::vector<Task*> own;
        // A character's tasks may already be running or still queued, so both lists are searched.
        for (const TaskSystem::TaskList* list : {&level->getTaskSystem()->getRunning(), &level->getTaskSystem()->getQueue()})
            for (const std::shared_ptr<Task>& task : *list)
                if (task->getActor() == static_cast<const Actor*>(actor))
                    own.push_back(task.get());
        // Each character gets a wait followed by a walk to its exit.
        ASSERT_EQ(own.size(), 2u) << name;
        waits.push_back(own[0]->getDuration());
        const auto* walk = dynamic_cast<WalkToTask*>(own[1]);
        ASSERT_NE(walk, nullptr);
        const Point_t<float> to = walk->getTarget().getPosition();
        places.push_back(std::to_string(int(to.x)) + "," + std::to_string(int(to.y)));
    }
    // Each wait is the character's place in line times closeDelay: 0, 1 × 500 and 2 × 500.
    EXPECT_EQ(waits, std::vector<int32_t>({0, 500, 1000}));
    // The hero and the child walk to the door's exit at 90,15; the waiter goes to 7,8 from the
    // override.
    EXPECT_EQ(places, std::vector<std::string>({"90,15", "7,8", "90,15"}));

    // Fifty ticks are not enough for the last walker, who starts 1000 ms late; after a hundred
    // more everyone is out and the level finishes with nextLevel.
    ticks(*level, 50);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_WAITING_FOR_EXITS);
    ticks(*level, 100);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_FINISHED);
    EXPECT_EQ(commandScene->commands, std::vector<std::string>({"nextLevel"}));
}

TEST_F(ShiftTest, TheShiftsPredicatesByState)
{
    SmartPtr<CorLevel> level = makeShiftLevel();
    struct Row {
        int state;
        bool running, finished, finishing, over, clockFade, inProgress, playing;
    };
    // Each predicate is listed for raw states 0 to 13 with the shift open: only 11 counts as
    // finishing; only 12 counts as finished in the script's sense, and only 0 and 12 as not in
    // progress; only 6, 7, 8 and 10 count as playing.
    const Row rows[] = {
        {0, false, false, false, false, false, false, false}, {1, false, false, false, false, true, true, false},
        {2, false, false, false, false, true, true, false},   {3, false, false, false, false, true, true, false},
        {4, true, false, false, false, false, true, false},   {5, true, false, false, false, false, true, false},
        {6, true, false, false, false, true, true, true},     {7, true, false, false, false, true, true, true},
        {8, true, true, false, false, true, true, true},      {9, true, true, false, false, true, true, false},
        {10, false, true, false, false, true, true, true},    {11, false, true, true, false, true, true, false},
        {12, false, true, false, true, true, false, false},   {13, false, true, false, false, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        level->shiftState = row.state;
        level->isShiftClosed = false;
        EXPECT_EQ(level->isShiftRunning(), row.running);
        EXPECT_EQ(level->hasShiftFinished(), row.finished);
        // The script getters must agree with the C++ predicates in every state.
        EXPECT_EQ(run("return level.hasShiftFinished").toBool(), row.finished);
        EXPECT_EQ(run("return level.shiftstateShiftFinishing").toBool(), row.finishing);
        EXPECT_EQ(run("return level.shiftstateShiftFinished").toBool(), row.over);
        EXPECT_EQ(level->showsClockStoryFade(), row.clockFade);
        EXPECT_EQ(level->isInProgress(), row.inProgress);
        EXPECT_EQ(level->isPlaying(), row.playing);
        // With addLevelTime on, level time is added exactly when the level plays.
        EXPECT_EQ(level->needsToAddLevelTime(), row.playing);
        // A closed shift plays whatever the state, but not in a story.
        level->isShiftClosed = true;
        EXPECT_TRUE(level->isPlaying());
        level->startStory(false, false);
        EXPECT_FALSE(level->isPlaying());
        level->endStory(false);
    }
    // Turning off addLevelTime stops level time even in the running shift.
    level->shiftState = CorLevel::SHIFT_RUNNING;
    level->addLevelTime = false;
    EXPECT_FALSE(level->needsToAddLevelTime());
    // A level that is not a gameplay level counts as in progress even before its shift starts.
    level->isGamePlayLevel = false;
    level->shiftState = CorLevel::SHIFT_NOT_STARTED;
    EXPECT_TRUE(level->isInProgress());
}

TEST_F(ShiftTest, WithoutLevelTimeTheShiftNeverClosesByItself)
{
    // With addLevelTime off the elapsed time never grows, so it never reaches the duration of 50
    // and the shift stays open after 100 ticks.
    SmartPtr<CorLevel> level = startShift("");
    level->levelDuration = 50;
    level->addLevelTime = false;
    ticks(*level, 100);
    EXPECT_FLOAT_EQ(level->elapsedTime, 0.0f);
    EXPECT_FALSE(level->isShiftClosed);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
}

TEST_F(ShiftTest, AStartAgainInStateFiveRecordsTheStartButDoesNotBeginTwice)
{
    // Shift 11 of episode 1 with episode 2 unlocked makes this level a replay.
    player->setEpisodeAndShift(1, 11);
    player->setUnlocked(2, 3);
    SmartPtr<CorLevel> level = startShift(HOOKS);
    EXPECT_EQ(logText(), "begin, startEnd, event start");
    // Forcing the state back to SHIFT_STARTING and starting again records a second levelStart
    // event but runs none of the hooks.
    level->shiftState = CorLevel::SHIFT_STARTING;
    level->shiftStart();
    EXPECT_EQ(logText(), "begin, startEnd, event start");
    // Shift 11 counts as the episode's first; a later unlocked episode makes it a replay.
    EXPECT_EQ(events("levelStart_Medium_1_1"), std::vector<std::string>({"replay", "replay"}));
}

TEST_F(ShiftTest, TheEpisodeOpensOnlyOnTheFirstLevelOfItsFirstShift)
{
    struct Row {
        int shift;
        const char* fields;
        bool shown;
    };
    // Shift 1 shows the episode dialog and shift 2 does not; dontShowEpisodeDialog on the level
    // suppresses it even for shift 1.
    const Row rows[] = {{1, "", true}, {2, "", false}, {1, "dontShowEpisodeDialog = true", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shift);
        commandScene->removeAllDialogs();
        player->setEpisodeAndShift(1, row.shift);
        SmartPtr<CorLevel> level = makeShiftLevel(row.fields);
        // Depending on the shift, the level starts in the shop or already at the choices; either
        // way it must reach the choices before it is initialised.
        if (level->shiftState == CorLevel::SHIFT_SHOP)
            level->preChoices();
        ASSERT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
        level->initializeLevel();
        EXPECT_EQ(commandScene->findDialog("episode") != nullptr, row.shown);
    }
}

TEST_F(ShiftTest, SkippedChoicesAreMadeAtOnceAndTheLevelInitialised)
{
    // SKIP_CHOICES plus a kitchen choice for the group corner in shift 1; the object's
    // upgradeChoice supplies the selection that gets recorded.
    run("SKIP_CHOICES = true choiceDesc = {kitchen = {{upgradeGroup = 'corner', shiftId = 1, "
        "choice1 = {characterId = 'cat'}}}}");
    SmartPtr<CorLevel> level = makeShiftLevel("objects = {{class = 'Object', upgradeGroup = 'corner', upgradeChoice = 'a'}}");
    level->preChoices();
    // preChoices makes the choice itself and initialises the level, so the shift is running with
    // no choices state in between.
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    EXPECT_EQ(player->getUpgradeSelection("corner"), "a");
    // The task system is not left skipping.
    EXPECT_EQ(run("return taskSystem.skipping").toBool(), false);
}

} // namespace
