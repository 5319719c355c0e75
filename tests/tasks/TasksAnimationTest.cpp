// Scripted task animations: the start gate and the actors' locks, the finish notices, when an
// animation may be skipped and how a skip runs it to its end, cancelling by name, triggers and
// the telemetry record of the newest animation.
#include "tasks/ScriptedTaskFixture.h"

#include "engine/app/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace NX2;
using NX2::test::TestActor;
using NX2::test::probe;
using Lines = std::vector<std::string>;

namespace {

// Fixture that adds only a by-name animation lookup to the scripted-task fixture; each test drives
// the task system through scripts and frames.
class TasksAnimationTest : public NX2::test::ScriptedTaskTest {
protected:
    // The result is compared with nullptr to tell whether an animation of that name has ended or
    // been removed.
    TasksAnimation* animation(const char* name) { return system->getScriptedAnimation(name); }
};

} // namespace

TEST_F(TasksAnimationTest, StartsOnceItsActorsAreIdleAndLocksThemWhileItRuns)
{
    SmartPtr<TestActor> cook = actor("cook");
    SmartPtr<TestActor> bob = actor("bob");
    // The chore has to outlast the first frame, so the animation is made while the cook is still
    // busy.
    cook->addTask(probe("chore", 48));
    frame();
    ASSERT_FALSE(cook->getRunningTasks().empty());

    // A repeat and values that are no actor are left out.
    run(R"(scene = taskSystem:newAnimation({name = 'scene'}, {cook, bob, cook, 7, 'bob', {}})
           scene:add({class = 'Task', name = 'pose', actor = cook, duration = 100}))");
    // The second cook, the number 7, the string 'bob' and the empty table were all dropped, so two
    // actors are left, in the order they first appear.
    EXPECT_TRUE(check("local a = scene:getActors() return #a == 2 and a[1] == cook and a[2] == bob"));
    TasksAnimation* scene = animation("scene");
    ASSERT_NE(scene, nullptr);

    // The chore ends in the cook's own update of the third frame; the gate opens in the next tick.
    frames(3);
    ASSERT_TRUE(cook->getRunningTasks().empty());
    EXPECT_FALSE(scene->isStarted());
    // Waiting time is not counted: the timer stays at zero until the gate opens.
    EXPECT_EQ(scene->getTimer().getTime(), 0);
    EXPECT_EQ(cook->getLockCount(), 0);
    frame();
    ASSERT_TRUE(scene->isStarted());
    // The animation starts and runs its first default 16 ms frame in the same tick.
    EXPECT_EQ(scene->getTimer().getTime(), 16);
    // While the animation runs, each of its actors holds exactly one lock from it.
    EXPECT_EQ(cook->getLockCount(), 1);
    EXPECT_EQ(bob->getLockCount(), 1);

    // A lock of someone else's outlives the animation's.
    LockHolder outside = bob->lock();
    // Ten frames of 16 ms, 160 ms in all, outlast the 100 ms pose, so the scene ends and is
    // removed from the list.
    frames(10);
    EXPECT_TRUE(system->getAnimations().empty());
    EXPECT_EQ(cook->getLockCount(), 0);
    EXPECT_EQ(bob->getLockCount(), 1);
    // The chore's notices from the system and from the cook ("own") all come before "started
    // scene", and the scene's own notices enclose those of the pose.
    EXPECT_EQ(logLines(), (Lines{"start chore", "own start chore", "finish chore", "own finish chore",
                                 "started scene", "start pose", "finish pose", "finished scene"}));
}

TEST_F(TasksAnimationTest, AnExclusiveAnimationWaitsForTheWholeLevel)
{
    SmartPtr<TestActor> cook = actor("cook");
    SmartPtr<TestActor> bob = actor("bob");
    // This chore is longer than the 48 ms one in the first test, so it is still running when the
    // exclusive animation is made and checked.
    cook->addTask(probe("chore", 64));
    frame();
    // The actor list is empty, so only the wait for the whole level can hold this animation back.
    run("taskSystem:newAnimation({name = 'all', exclusive = true}, {})");
    auto errand = probe("errand");
    bob->addTask(errand);
    frames(3);
    // Bob is idle, but the level is not; and nobody takes a queued task meanwhile.
    EXPECT_FALSE(animation("all")->isStarted());
    EXPECT_EQ(errand->starts, 0);
    // Three more frames let the chore end, the empty animation start and end, and the errand
    // start.
    frames(3);
    EXPECT_EQ(animation("all"), nullptr);
    EXPECT_EQ(errand->starts, 1);
    const Lines log = logLines();
    // Gives the index of the first log line equal to the given one, or the log's length if there
    // is none.
    const auto at = [&log](const char* line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("finish chore"), at("started all"));
    EXPECT_LT(at("finished all"), at("start errand"));
}

// What shows the skip button: an exclusive animation blocks the level from its making until it has
// ended or was cancelled; one that is not exclusive never does.
TEST_F(TasksAnimationTest, AnExclusiveAnimationBlocksTheLevelUntilItEnds)
{
    SmartPtr<TestActor> cook = actor("cook");
    // This animation is not exclusive; once it is running, it still does not block the level.
    run("taskSystem:newAnimation({name = 'aside'}, {cook}):add({class = 'Task', name = 'nod', actor = cook, duration = 200})");
    frame();
    EXPECT_FALSE(system->hasBlockingAnimation());

    run("taskSystem:newAnimation({name = 'story', exclusive = true}, {cook})"
        ":add({class = 'Task', name = 'bow', actor = cook, duration = 50})");
    // An exclusive animation blocks the level as soon as it is made, before any frame has run.
    EXPECT_TRUE(system->hasBlockingAnimation()) << "waiting to start";
    // The loop stops after 30 frames at most, so a start that never comes fails the ASSERT below
    // and does not hang the test.
    for (int i = 0; i < 30 && !animation("story")->isStarted(); ++i)
        frame();
    ASSERT_TRUE(animation("story")->isStarted());
    EXPECT_TRUE(system->hasBlockingAnimation()) << "running";
    for (int i = 0; i < 30 && animation("story"); ++i)
        frame();
    EXPECT_EQ(animation("story"), nullptr);
    EXPECT_FALSE(system->hasBlockingAnimation());

    run("taskSystem:newAnimation({name = 'cut', exclusive = true}, {cook})"
        ":add({class = 'Task', name = 'wave', actor = cook, duration = 500})");
    EXPECT_TRUE(system->hasBlockingAnimation());
    // Removing by name stops the blocking at once, without running a frame.
    system->removeAnimation("cut");
    EXPECT_FALSE(system->hasBlockingAnimation());
}

TEST_F(TasksAnimationTest, AnEmptyAnimationEndsInItsFirstTickAndNoticesComeOnce)
{
    run("taskSystem:newAnimation({name = 'empty'}, {})");
    frame();
    EXPECT_EQ(logLines(), (Lines{"started empty", "finished empty"}));
    EXPECT_TRUE(system->getAnimations().empty());

    // Clearing log starts a fresh record; the 'wait' task has no actor, so nothing holds the gate.
    run("log = {} local a = taskSystem:newAnimation({name = 'long'}, {}) a:add({class = 'Task', name = 'wait', duration = 50})");
    frame();
    // Sent early, while 'wait' is still running; the expected log shows "finished long" only once,
    // so the real end sends no second notice.
    system->notifyAnimationsFinished();
    // Six frames of 16 ms (96 ms) outlast the 50 ms wait, so the animation is gone.
    frames(6);
    EXPECT_TRUE(system->getAnimations().empty());
    EXPECT_EQ(logLines(), (Lines{"started long", "start wait", "finished long", "finish wait"}));
}

TEST_F(TasksAnimationTest, SkippableAlwaysOrOnceSeenAfterASecondWithoutAnUnskippableTask)
{
    // The cases that count as seen need a player to remember earlier showings.
    choosePlayer();
    // seenBefore shows an animation of the same name beforehand, unskippableInside puts a
    // skippable = false task into an at-end group, and ms is the play time run after the start.
    struct Case {
        const char* label;
        bool animSkippable;
        bool seenBefore;
        bool unskippableInside;
        int ms;
        bool skippable;
    };
    const Case cases[] = {
        {"always", true, false, false, 0, true},
        {"first showing", false, false, false, 5000, false},
        {"seen, too early", false, true, false, 990, false},
        {"seen, a second on", false, true, false, 1000, true},
        {"seen, with a firm task deep inside", false, true, true, 5000, false},
    };
    // The 990 ms and 1000 ms cases bracket the one-second threshold: 99 and 100 frames of 10 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        state->getGlobals()["label"] = c.label;
        // Making an animation and removing it at once is enough to count as a showing.
        if (c.seenBefore)
            run("taskSystem:newAnimation({name = label}, {}) taskSystem:removeAnimation(label)");
        frame(0);
        // The previous case's removal must have taken effect by now.
        ASSERT_TRUE(system->getAnimations().empty());
        state->getGlobals()["skippable"] = c.animSkippable;
        state->getGlobals()["firm"] = c.unskippableInside;
        // The 100000 ms delay keeps the animation running through every case; the firm task sits
        // inside an at-end group, so the check looks past the top-level tasks.
        run(R"(local a = taskSystem:newAnimation({name = label, animSkippable = skippable}, {})
               a:add({class = 'ModifierDelay', duration = 100000})
               local g = a:atEndGroup('later')
               g:atEnd({class = 'Task', duration = -1, skippable = not firm}))");
        // Starts in this tick with no time run yet.
        frame(0);
        // c.ms / 10 frames of 10 ms each; for 1000 that is 100 frames, exactly one second.
        for (int run = 0; run < c.ms; run += 10)
            frame(10);
        EXPECT_EQ(system->hasSkippableAnimation(), c.skippable);
        // Removing the animation and running a zero-length frame leaves the list empty for the
        // next case.
        run("taskSystem:removeAnimation(label)");
        frame(0);
    }
}

TEST_F(TasksAnimationTest, ASkipEndsAScenesTasksInOneCall)
{
    // The tasks below need a Character to walk and turn.
    SmartPtr<Character> cook = walker("cook");
    run(R"(scene = taskSystem:newAnimation({name = 'scene'}, {cook})
           local walk = scene:add({class = 'WalkToTask', name = 'walk', actor = cook, target = {x = 300, y = 40}})
           walk:atEnd({class = 'DirectionTask', name = 'turn', actor = cook, direction = 'left'})
               :atEnd({class = 'PlayAnimationTask', name = 'wave', actor = cook, duration = 5000, cycles = -1, wait = true})
               :atEnd({class = 'CallTask', name = 'bow', actor = cook, duration = 60000, start = function() end}))");
    frame();
    ASSERT_TRUE(animation("scene")->isStarted());
    ASSERT_EQ(cook->getLockCount(), 1);

    // Passing false lets the skip pass animations made with allowAutoSkip = false as well (see the
    // next test); everything is done before the call returns.
    system->skipAnimations(false);
    EXPECT_TRUE(system->getAnimations().empty());
    EXPECT_EQ(cook->getLockCount(), 0);
    EXPECT_FALSE(system->isSkipping());
    // The turn happens in its refused start, which cancels it; the scene goes on.
    EXPECT_EQ(cook->getDirection(), Character::LEFT);
    // The endless wave (cycles = -1) and the 60 s bow are finished, not cancelled; only the turn
    // is cancelled, because its start is refused.
    EXPECT_EQ(logLines(), (Lines{"started scene", "start walk", "finish walk", "start turn", "cancel turn",
                                 "start wave", "finish wave", "start bow", "finish bow", "finished scene"}));
}

TEST_F(TasksAnimationTest, ASkipStopsWhereItCannotGoOn)
{
    SmartPtr<TestActor> cook = actor("cook");
    // Only the player's skip-all is refused: the one after it waits too.
    run(R"(taskSystem:newAnimation({name = 'firstManual', allowAutoSkip = false}, {})
           taskSystem:newAnimation({name = 'second'}, {}))");
    // Passing true is refused by 'firstManual', and 'second' stays queued behind it.
    system->skipAnimations(true);
    ASSERT_EQ(system->getAnimations().size(), 2u);
    system->skipAnimations(false);
    EXPECT_TRUE(system->getAnimations().empty());

    // One whose actor stays busy never opens its gate: it stays first, and so does what follows.
    auto endless = probe("endless", -1);
    cook->addTask(endless);
    frame();
    run(R"(taskSystem:newAnimation({name = 'blocked'}, {cook}) taskSystem:newAnimation({name = 'after'}, {}))");
    // The skip cannot open 'blocked''s gate, so it stops there; 'after' has no actors but stays
    // queued behind it.
    system->skipAnimations(false);
    ASSERT_EQ(system->getAnimations().size(), 2u);
    EXPECT_EQ(system->getAnimations()[0]->getName(), "blocked");
    EXPECT_FALSE(system->isSkipping());
    // Freeing the cook and running a frame lets 'blocked' and 'after' run out before the next part
    // counts animations.
    system->cancelTaskOf(endless.get(), cook.get());
    frame();

    // A task that must not be skipped ends the skip once its animation is over.
    run(R"(log = {}
           local a = taskSystem:newAnimation({name = 'firm'}, {})
           a:add({class = 'Task', name = 'vow', duration = 300, skippable = false})
           taskSystem:newAnimation({name = 'rest'}, {}))");
    // 'firm' runs to its end and the skip stops there, so 'rest' stays.
    system->skipAnimations(false);
    ASSERT_EQ(system->getAnimations().size(), 1u);
    EXPECT_EQ(system->getAnimations()[0]->getName(), "rest");
    EXPECT_FALSE(system->isSkipping());
}

TEST_F(TasksAnimationTest, AGivenUpSkipLeavesASeenAnimationSkippableInsteadOfWrappingItsTime)
{
    SmartPtr<TestActor> cook = actor("cook");
    // As the animation is marked seen, whether it is skippable depends only on the time run and on
    // firm tasks.
    choosePlayer()->markAnimationSeen("stubborn");
    // Both the task's update and skip return false, so a skip can never end it.
    run(R"(local a = taskSystem:newAnimation({name = 'stubborn', animSkippable = false}, {cook})
           a:add({class = 'LuaTask', actor = cook, update = function() return false end, skip = function() return false end}))");
    frame();
    // After a single frame, less than a second has run.
    ASSERT_FALSE(system->hasSkippableAnimation());
    system->skipAnimations(false);
    ASSERT_EQ(system->getAnimations().size(), 1u);
    // The skip gives up and sets the timer to INT_MAX, well past one second; the animation has
    // been seen, so it now counts as skippable.
    EXPECT_EQ(system->getAnimations()[0]->getTimer().getTime(), INT_MAX);
    EXPECT_TRUE(system->hasSkippableAnimation());
}

TEST_F(TasksAnimationTest, RemovingCancelsTheFirstOfANameWhichTicksOnceMoreWithoutItsContents)
{
    SmartPtr<TestActor> cook = actor("cook");
    // Removing a name that no animation has does nothing.
    system->removeAnimation("nobody");
    // Two animations share the name 'x'; each holds the cook with an endless task and has an
    // after-task.
    run(R"(for i = 1, 2 do
               local a = taskSystem:newAnimation({name = 'x'}, {cook})
               a:add({class = 'Task', name = 'hold' .. i, actor = cook, duration = -1})
               a:atEnd({class = 'CallTask', name = 'after' .. i, start = function() end})
           end)");
    // Kept so the test can check which of the two survives the removal.
    TasksAnimation* second = system->getAnimations()[1].get();
    system->removeAnimation("x");
    frame();
    ASSERT_EQ(system->getAnimations().size(), 1u);
    EXPECT_EQ(animation("x"), second);
    // The first opened its gate and ran its children, never its contents, and sent no finish
    // notice; it let the cook go, so the second started in the same tick.
    EXPECT_EQ(logLines(), (Lines{"started x", "start after1", "finish after1", "started x", "start hold2"}));
    // The cook's single lock now comes from the second animation.
    EXPECT_EQ(cook->getLockCount(), 1);
}

TEST_F(TasksAnimationTest, TheAnimationTriggerAsksTheScriptsWhateverTheyAnswer)
{
    // The hook records each call with its arguments and returns an animation only for 'real';
    // otherwise it returns 5, which is not an animation.
    run(R"(asked = {}
           function taskSystem:createAnimation(name, root, params)
               table.insert(asked, {name, root, params})
               if name == 'real' then return self:newAnimation({name = 'real'}, {}) end
               return 5
           end
           r, p = {}, {})");
    struct Case {
        const char* call;
        bool answer;
        int asked;
    };
    // asked is a running total: only an 'animation' trigger with a table holding a string name
    // reaches the hook, and the answer is true whenever the hook was asked, even when it returned
    // 5.
    const Case cases[] = {
        {"return taskSystem:handleTrigger('animation', {name = 'x', root = r, params = p})", true, 1},
        {"return taskSystem:handleTrigger('sound', {name = 'x'})", false, 1},
        {"return taskSystem:handleTrigger('animation', {name = 3})", false, 1},
        {"return taskSystem:handleTrigger('animation', 'x')", false, 1},
        {"return taskSystem:handleTrigger('animation', {name = 'real'})", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(c.call).toBool(), c.answer);
        EXPECT_EQ(run("return #asked").toInt(), c.asked);
    }
    // The first call passed the root and params tables themselves, along with the name.
    EXPECT_TRUE(check("return asked[1][1] == 'x' and asked[1][2] == r and asked[1][3] == p"));
    EXPECT_NE(system->getScriptedAnimation("real"), nullptr);

    const LuaVar nil;
    // Called from C++, an answer that is not an animation gives nullptr.
    EXPECT_EQ(system->createAnimation("other", nil, nil), nullptr);
    const std::shared_ptr<TasksAnimation> made = system->createAnimation("real", nil, nil);
    EXPECT_EQ(made, system->getAnimations().back());
}

// A level whose script makes no animations of its own (a short end scene) is asked for its
// opening scene all the same: no animation, and no script error in the log.
TEST_F(TasksAnimationTest, WithoutTheScriptsHookNoAnimationIsMadeAndNothingIsLogged)
{
    // Takes the script hook away, so that creating an animation finds no hook.
    run("taskSystem.createAnimation = nil");
    std::string logged;
    setLogHook([&logged](const utf8string& message) { logged += message.str(); });
    EXPECT_EQ(system->createAnimation("initScene", LuaVar(), LuaVar()), nullptr);
    // A trigger still counts as handled without the hook.
    EXPECT_TRUE(run("return taskSystem:handleTrigger('animation', {name = 'x'})").toBool());
    // The hook is removed before the asserts, so it never outlives the string its lambda writes
    // into.
    setLogHook({});
    EXPECT_TRUE(system->getAnimations().empty());
    EXPECT_EQ(logged, "");
}

TEST_F(TasksAnimationTest, TelemetryRecordsTheNewestAnimationAndTheLevelPlayed)
{
    // The gatherer is installed before any animation is made, so the first one is recorded.
    auto gatherer = std::make_shared<DataGatherer>(state);
    app->setDataGatherer(gatherer);
    run("taskSystem:newAnimation({name = 'before'}, {})");
    LuaVar records = gatherer->getSessionTable("Level_Animation");
    ASSERT_EQ(records.length(), 1);
    // No player or level has been chosen yet, so the record's level is empty.
    EXPECT_EQ(records.at(1)["level"].toString(), "");
    EXPECT_EQ(records.at(1)["name"].toString(), "before");

    choosePlayer("script/levels/demo_1.lua");
    run("taskSystem:newAnimation({name = 'intro'}, {})");
    records = gatherer->getSessionTable("Level_Animation");
    // Lua lists start at 1, so the record at index length() is the newest.
    const LuaVar newest = records.at(records.length());
    EXPECT_EQ(newest["level"].toString(), "script/levels/demo_1.lua");
    EXPECT_EQ(newest["name"].toString(), "intro");
}

TEST_F(TasksAnimationTest, AnActorGoneWhileNoLevelIsCurrentCountsAsIdleAndIsNoLongerListed)
{
    SmartPtr<TestActor> cook = actor("cook");
    SmartPtr<TestActor> bob = actor("bob");
    // The endless chore keeps the scene waiting at its gate.
    cook->addTask(probe("chore", -1));
    frame();
    run("scene = taskSystem:newAnimation({name = 'scene'}, {cook, bob})");
    frame();
    ASSERT_FALSE(animation("scene")->isStarted());

    // Nothing tells the animation: no level is current while the cook goes.
    SmartPtr<Level> current = gCurrentLevel;
    gCurrentLevel.reset();
    // Every reference to the cook is dropped, from the script, from the flag and from C++, before
    // the tree is purged.
    run("cook = nil");
    cook->setObsolete(true);
    cook.reset();
    GameTree::purgeObsolete(tree.get());
    gCurrentLevel = current;
    current.reset();

    // The scene still drops the cook from its actor list.
    EXPECT_TRUE(check("local a = scene:getActors() return #a == 1 and a[1] == bob"));
    // With only the idle bob left, the empty scene starts and ends in one frame and lets go of
    // bob's lock.
    frame();
    EXPECT_EQ(animation("scene"), nullptr);
    EXPECT_EQ(logLines().back(), "finished scene");
    EXPECT_EQ(bob->getLockCount(), 0);
}
