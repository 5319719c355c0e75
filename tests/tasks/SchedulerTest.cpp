// The per-actor scheduler: updating, finishing and starting tasks, walks to work targets, offers,
// the hooks around each step, cancelling, holds, and the tasks of actors that have died.
#include "tasks/TaskFixture.h"

#include "engine/app/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using NX2::test::ProbeTask;
using NX2::test::TestActor;
using NX2::test::probe;
using Lines = std::vector<std::string>;

namespace {

// The scheduler fixture adds one thing to `TaskTest`: it clears the log hook before the base
// teardown runs.
class SchedulerTest : public NX2::test::TaskTest {
protected:
    void TearDown() override
    {
        // The log hook in the missing-hooks test captures a local vector by reference. Clearing it
        // here keeps later logging from writing into that vector after it is gone.
        setLogHook(nullptr);
        NX2::test::TaskTest::TearDown();
    }

    // Hooks on the actor's table and the system's that note each call in "log".
    void recordHooks(const char* actorName)
    {
        // `a` is the named actor's script table. Each noting hook appends "what name" to the
        // global log. The system's start hook vetoes only the task named 'vetoed', by returning
        // whatever the test's own `veto()` returns.
        run((std::string("local a = ") + actorName + R"(
            log = {}
            local function note(what) return function(self, task) table.insert(log, what .. ' ' .. task.name) end end
            a.onTaskAssigned = note('assigned')
            a.onTaskStart = note('actor start')
            a.onTaskFinishing = note('finishing')
            a.onTaskFinished = note('finished')
            a.onTaskCancel = note('actor cancel')
            taskSystem.onTaskFinish = note('system finish')
            taskSystem.onTaskCancel = note('system cancel')
            function taskSystem:onTaskStart(task)
                table.insert(log, 'system start ' .. task.name)
                if task.name == 'vetoed' then return veto() end
            end
        )").c_str());
    }
};

} // namespace

TEST_F(SchedulerTest, AFinishedTasksSuccessorStartsNextFrame)
{
    SmartPtr<TestActor> cook = actor("cook");
    // 32 lets the first task run for a while; -1 keeps the second running until something ends it.
    auto first = probe("first", 32);
    auto second = probe("second", -1);
    cook->addTask(first);
    cook->addTask(second);
    run("updates = 0 function cook:onTaskUpdate(task, dt) updates = updates + 1 end");

    // The first frame only starts the task. No update runs in the frame a task starts.
    frame();
    EXPECT_EQ(first->starts, 1);
    EXPECT_EQ(first->updates, 0);
    frame();
    // Both the actor's hook and the task's own step run every frame.
    EXPECT_EQ(first->updates, 1);
    EXPECT_TRUE(check("return updates == 1"));
    // The third frame finishes the first task, but its successor is not started in the same frame.
    // It waits for the next one.
    frame();
    EXPECT_EQ(first->finishes, 1);
    EXPECT_EQ(second->starts, 0);
    frame();
    EXPECT_EQ(second->starts, 1);

    // A true answer of the hook alone finishes the task.
    run("function cook:onTaskUpdate(task, dt) return task.name == 'second' end");
    // The hook returns true only for 'second', and that alone ends it even though its own length
    // is endless.
    frame();
    EXPECT_EQ(second->finishes, 1);
    EXPECT_TRUE(system->getRunning().empty() && system->getQueue().empty());
}

TEST_F(SchedulerTest, WalksGoFirstUnlessTheActorStandsOnTheTarget)
{
    // The cook stands exactly on the first target, so its task starts with no walk.
    SmartPtr<Character> cook = character("cook", 4.5f, 7.0f);
    auto here = probe("here", -1);
    here->target = Target::point(4.5f, 7.0f);
    cook->addTask(here);
    frame();
    EXPECT_EQ(here->starts, 1);
    system->cancelTaskOf(here.get(), cook.get());

    auto near = probe("near", -1);
    // A target only 0.001 away still counts as elsewhere. A walk runs first while the work task
    // waits in the queue.
    near->target = Target::point(4.501f, 7.0f);
    cook->addTask(near);
    frame();
    ASSERT_EQ(system->getRunning().size(), 1u);
    EXPECT_NE(dynamic_cast<WalkToTask*>(system->getRunning()[0].get()), nullptr);
    EXPECT_EQ(near->starts, 0);
    EXPECT_EQ(system->getQueue().size(), 1u);
    frame();
    // The walk ends on the rounded position, which is not exactly the target: the next walk has
    // arrived already and is cancelled in its start, and the task starts without one.
    EXPECT_TRUE(system->getRunning().empty());
    frame();
    EXPECT_EQ(near->starts, 1);
    EXPECT_TRUE(system->getQueue().empty());
    system->cancelTaskOf(near.get(), cook.get());

    // No target, or one whose referent is missing: no walk.
    SmartPtr<SpriteExt> gone(new SpriteExt());
    auto none = probe("none", -1);
    auto objectless = probe("objectless", -1);
    // Dropping the pointer leaves this target with no sprite behind it, which counts like no
    // target.
    objectless->target = Target::sprite(gone.get());
    gone.reset();
    cook->addTask(none);
    cook->addTask(objectless);
    frame();
    EXPECT_EQ(none->starts, 1);
    // Cancelled so the cook is free when the next frame offers 'objectless'.
    system->cancelTaskOf(none.get(), cook.get());
    frame();
    EXPECT_EQ(objectless->starts, 1);
}

TEST_F(SchedulerTest, TasksForOtherActorsAreNeverOffered)
{
    SmartPtr<TestActor> cook = actor("cook");
    SmartPtr<TestActor> waiter = actor("waiter");
    // The waiter takes nothing, and its own task 'foreign' is never offered to the cook either.
    waiter->setAcceptingTasks(false);
    // The wrapper records every offer the cook receives and then defers to the native accept,
    // which is stored on the next line before any frame runs.
    run("offers = {} function cook:acceptsTask(task) table.insert(offers, task.name) return self:cpp_accepts(task) end");
    run("cook.cpp_accepts = getClass('TestActor').acceptsTask");
    auto foreign = probe("foreign", -1);
    auto free = probe("free", -1);
    auto own = probe("own", -1);
    waiter->addTask(foreign);
    system->addTask(free);
    cook->addTask(own);
    frame();
    // Exactly two offers reach the cook, in queue order; the waiter's task is not among them.
    EXPECT_TRUE(check("return #offers == 2 and offers[1] == 'free' and offers[2] == 'own'"));
    EXPECT_EQ(own->starts, 1);
    // The default refuses a task without an actor.
    EXPECT_EQ(free->starts, 0);

    // The task put in front is offered first.
    system->cancelTaskOf(own.get(), cook.get());
    auto urgent = probe("urgent", -1);
    urgent->setActor(cook.get());
    // Put in front, 'urgent' is offered ahead of 'free', which is still queued.
    system->addTaskAtFront(urgent);
    run("offers = {}");
    frame();
    EXPECT_TRUE(check("return offers[1] == 'urgent'"));
    EXPECT_EQ(urgent->starts, 1);
}

TEST_F(SchedulerTest, RefusedStartsAreBoundedPerFrame)
{
    SmartPtr<TestActor> cook = actor("cook");
    std::vector<std::shared_ptr<ProbeTask>> tasks;
    for (int i = 0; i < 1000; ++i) {
        tasks.push_back(probe("refusing", -1));
        tasks.back()->startAnswer = false;
        cook->addTask(tasks.back());
    }
    // Both system hooks are defined so no missing-hook error is logged for each of the thousand
    // tasks.
    run("function taskSystem:onTaskStart() end function taskSystem:onTaskCancel() end");
    frame();
    // 1000 refusing tasks: the first frame cancels 999 of them (indices 0 to 998), and the last
    // one stays queued untouched until the next frame.
    EXPECT_EQ(tasks[998]->cancels, 1);
    EXPECT_EQ(tasks[999]->starts, 0);
    EXPECT_EQ(system->getQueue().size(), 1u);
    frame();
    EXPECT_EQ(tasks[999]->cancels, 1);
    EXPECT_TRUE(system->getQueue().empty());
}

TEST_F(SchedulerTest, HooksRunInTheirOrder)
{
    // The system's "onTaskStart" vetoes by truth; several values arrive as a table, which is true.
    for (const char* veto : {"return true", "return 1", "return false, false"}) {
        SCOPED_TRACE(veto);
        SmartPtr<TestActor> cook = actor("cook");
        recordHooks("cook");
        run((std::string("function veto() ") + veto + " end").c_str());
        auto vetoed = probe("vetoed", 0);
        auto refused = probe("refused", 0);
        refused->startAnswer = false;
        auto done = probe("done", 0);
        cook->addTask(vetoed);
        cook->addTask(refused);
        cook->addTask(done);
        // Two frames run the first three tasks to their end. 'vetoed' is cancelled before its own
        // start, 'refused' starts and is cancelled, and 'done' (length 0) starts and finishes.
        frames(2);
        auto cancelled = probe("cancelled", -1);
        cook->addTask(cancelled);
        frame();
        state->getGlobals()["cancelled"] = cancelled->getLuaTable();
        run("taskSystem:cancelTask(cancelled)");

        // Starts go system, own, actor. Finishes go actor finishing, system, own, actor finished.
        // Cancels go own, actor, system. A veto skips every start hook after the system's.
        EXPECT_EQ(logLines(), (Lines{"assigned vetoed", "system start vetoed", "own cancel vetoed",
                                     "actor cancel vetoed", "system cancel vetoed", "assigned refused",
                                     "system start refused", "own start refused", "own cancel refused",
                                     "actor cancel refused", "system cancel refused", "assigned done",
                                     "system start done", "own start done", "actor start done", "finishing done",
                                     "system finish done", "own finish done", "finished done", "assigned cancelled",
                                     "system start cancelled", "own start cancelled", "actor start cancelled",
                                     "own cancel cancelled", "actor cancel cancelled", "system cancel cancelled"}));
        for (const auto* task : {vetoed.get(), refused.get(), done.get(), cancelled.get()})
            EXPECT_TRUE(task->isCancelled() && task->isDone());
        // Dropping the obsolete cook and running a frame removes it before the next pass makes a
        // fresh "cook".
        cook->setObsolete(true);
        cook.reset();
        frame();
    }
}

TEST_F(SchedulerTest, MissingSystemHooksAreReportedAndNeverRefuse)
{
    std::vector<std::string> lines;
    // Collects every log line so the test can count the reported missing hooks.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    SmartPtr<TestActor> cook = actor("cook");
    auto task = probe("plain", 0);
    cook->addTask(task);
    frames(2);
    EXPECT_EQ(task->starts, 1);
    EXPECT_EQ(task->finishes, 1);
    int errors = 0;
    for (const std::string& line : lines)
        errors += line.find("LuaState error") != std::string::npos;
    EXPECT_EQ(errors, 2); // onTaskStart and onTaskFinish
}

TEST_F(SchedulerTest, EveryTaskEndsOnce)
{
    SmartPtr<TestActor> cook = actor("cook");
    recordHooks("cook");
    // Each hook asks again for the end under way.
    run(R"(
        local onFinishing, onCancel = cook.onTaskFinishing, cook.onTaskCancel
        function cook:onTaskFinishing(task) onFinishing(self, task) task:finish() taskSystem:cancelTask(task) end
        function cook:onTaskCancel(task) onCancel(self, task) task:finish() self:cancelTasks() end
        function taskSystem:onTaskStart() end
    )");
    auto finished = probe("a", 0);
    cook->addTask(finished);
    frames(2);
    auto cancelled = probe("b", -1);
    cook->addTask(cancelled);
    frame();
    run("cook:cancelTasks()");
    // Even though each hook asks again for the end under way, every hook appears once.
    EXPECT_EQ(logLines(), (Lines{"assigned a", "own start a", "actor start a", "finishing a", "system finish a",
                                 "own finish a", "finished a", "assigned b", "own start b", "actor start b",
                                 "own cancel b", "actor cancel b", "system cancel b"}));
    EXPECT_EQ(finished->finishes + finished->cancels, 1);
    EXPECT_EQ(cancelled->finishes + cancelled->cancels, 1);
}

TEST_F(SchedulerTest, Cancelling)
{
    SmartPtr<Character> cook = character("cook");
    run("function taskSystem:onTaskStart() end function taskSystem:onTaskCancel() end");
    std::vector<std::shared_ptr<ProbeTask>> running;
    for (const char* name : {"one", "two", "three"}) {
        running.push_back(probe(name, -1));
        running.back()->setActor(cook.get());
        // `startTask` runs the task at once, skipping the queue and the offer.
        ASSERT_TRUE(system->startTask(running.back(), cook.get()));
    }
    run("cook:cancelTasks()");
    for (const auto& task : running)
        EXPECT_EQ(task->cancels, 1);
    EXPECT_TRUE(cook->getRunningTasks().empty() && system->getRunning().empty());

    // Only walks go, queued or running.
    auto walkRunning = std::make_shared<WalkToTask>(cook.get(), Target::point(50.0f, 50.0f));
    ASSERT_TRUE(system->startTask(walkRunning, cook.get()));
    auto walkQueued = std::make_shared<WalkToTask>(cook.get(), Target::point(60.0f, 60.0f));
    auto work = probe("work", -1);
    cook->addTask(walkQueued);
    cook->addTask(work);
    system->cancelAllTasksFor(cook.get(), true);
    EXPECT_TRUE(walkRunning->hasEnded() && walkQueued->hasEnded());
    EXPECT_EQ(work->cancels, 0);
    // After the walks-only cancel, only 'work' is left in the queue.
    ASSERT_EQ(system->getQueue().size(), 1u);

    // A cancelled queued task never starts and is no longer counted.
    const auto isWork = [&](const Task* task) { return task == work.get(); };
    // The count covers queued tasks too, so 'work' counts while it waits.
    EXPECT_EQ(system->countTasksIf(isWork), 1);
    state->getGlobals()["work"] = work->getLuaTable();
    run("taskSystem:cancelTask(work)");
    EXPECT_EQ(system->countTasksIf(isWork), 0);
    // Later frames neither start the cancelled task nor cancel it a second time.
    frames(3);
    EXPECT_EQ(work->starts, 0);
    EXPECT_EQ(work->cancels, 1);
}

TEST_F(SchedulerTest, HeldActorsStartNothing)
{
    SmartPtr<TestActor> cook = actor("cook");
    run("function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end");
    auto task = probe("held", 0);
    cook->addTask(task);
    {
        // While the holder lives the cook is locked; three frames start nothing.
        LockHolder hold = cook->lock();
        ASSERT_TRUE(hold.isLocked());
        frames(3);
        EXPECT_EQ(task->starts, 0);
    }
    // The lock ends with the holder's scope, and the very next frame starts the task.
    frame();
    EXPECT_EQ(task->starts, 1);

    // Listed in an animation: the current task runs to its end, nothing new starts. A second
    // actor that stays busy keeps the animation from starting.
    SmartPtr<TestActor> busy = actor("busy");
    // The endless task keeps 'busy' occupied for the rest of the test.
    busy->addTask(probe("endless", -1));
    auto current = probe("current", 32);
    auto next = probe("next", 0);
    cook->addTask(current);
    cook->addTask(next);
    frames(2);
    ASSERT_EQ(current->starts, 1);
    auto scene = std::make_shared<TasksAnimation>("scene");
    scene->addActor(cook.get());
    scene->addActor(busy.get());
    system->addAnimation(scene);
    // Within four frames the current task finishes, but 'next' stays held because the cook is
    // listed in the waiting animation.
    frames(4);
    EXPECT_EQ(current->finishes, 1);
    EXPECT_EQ(next->starts, 0);
    // The cook leaves the animation while 'busy' stays in it.
    scene->removeActor(cook.get());
    // An exclusive animation holds every actor.
    scene->setExclusive(true);
    frames(2);
    EXPECT_EQ(next->starts, 0);
    scene->setExclusive(false);
    // Once the animation is no longer exclusive and the cook is not listed, 'next' starts.
    frame();
    EXPECT_EQ(next->starts, 1);
}

TEST_F(SchedulerTest, StartingAnUnskippableTaskEndsSkipping)
{
    SmartPtr<TestActor> cook = actor("cook");
    run("function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end");
    // Skipping is switched on from the script side.
    run("taskSystem.skipping = true");
    auto skippable = probe("skippable", -1);
    cook->addTask(skippable);
    frame();
    // A skippable start leaves skipping on.
    EXPECT_TRUE(system->isSkipping());
    // A skipping system ends the task at its next update.
    frame();
    EXPECT_EQ(skippable->finishes, 1);
    auto firm = probe("firm", -1);
    firm->setSkippable(false);
    cook->addTask(firm);
    frame();
    EXPECT_EQ(firm->starts, 1);
    // Starting the unskippable task switched skipping off, and the script side sees it too.
    EXPECT_TRUE(check("return taskSystem.skipping == false"));
}

TEST_F(SchedulerTest, TasksOfADeadActorAreCancelledAtTheNextTick)
{
    SmartPtr<TestActor> cook = actor("cook");
    recordHooks("cook");
    // `veto` returns nothing, so no start is vetoed.
    run("function veto() end");
    auto running = probe("running", -1);
    auto queued = probe("queued", -1);
    cook->addTask(running);
    cook->addTask(queued);
    frame();
    ASSERT_EQ(running->starts, 1);
    // The log is cleared so only the cancels caused by the death are checked.
    run("log = {}");
    // The purge at the end of the frame destroys the actor.
    cook->setObsolete(true);
    cook.reset();
    // The first frame after the purge leaves the task without an actor but not yet cancelled.
    frame();
    EXPECT_EQ(running->getActor(), nullptr);
    EXPECT_EQ(running->cancels, 0);
    // The following tick cancels both the running task and the queued one.
    frame();
    EXPECT_EQ(running->cancels, 1);
    EXPECT_EQ(queued->cancels, 1);
    // Its own cancel and the system's hook; the actor's hooks went with it.
    EXPECT_EQ(logLines(), (Lines{"own cancel running", "system cancel running", "own cancel queued",
                                 "system cancel queued"}));
    EXPECT_TRUE(system->getRunning().empty() && system->getQueue().empty());
}
