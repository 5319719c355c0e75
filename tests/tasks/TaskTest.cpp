// Tasks made and queued from script, their timers, actors by name, and tasks run in a modifier tree.
#include "tasks/TaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NX2;
using NX2::test::TestActor;

namespace {

using TaskScriptTest = NX2::test::TaskTest;

} // namespace

TEST_F(TaskScriptTest, QueuedTasksEndWithTheirTimers)
{
    SmartPtr<TestActor> cook = actor("cook");
    run("t500 = taskSystem:addTask{class = 'Task', actor = cook, duration = 500}");
    ASSERT_TRUE(check("return t500 ~= nil and t500.actor == cook and t500.duration == 500 and t500.workTarget == nil"
                      " and t500.timer.duration == 500"));
    // Held past its end, when the task system lets it go.
    const std::shared_ptr<Modifier> held500 = Modifier::fromTable(run("return t500"));
    // Started in the first frame, updated from the second on.
    frames(5, 100);
    EXPECT_TRUE(check("return not t500.isDone"));
    frame(100);
    EXPECT_TRUE(check("return t500.isDone"));
    // The step alone keeps answering done once the timer has run out.
    EXPECT_TRUE(check("return t500:update(0) == true and t500:update(0) == true"));

    run("t0 = taskSystem:addTask{class = 'Task', actor = cook}");
    const std::shared_ptr<Modifier> held0 = Modifier::fromTable(run("return t0"));
    frame();
    EXPECT_TRUE(check("return not t0.isDone"));
    frame();
    EXPECT_TRUE(check("return t0.isDone"));

    run("endless = taskSystem:addTask{class = 'Task', actor = cook, duration = -1}");
    frames(50, 100);
    EXPECT_TRUE(check("return not endless.isDone and endless:update(100000) == false"));
}

TEST_F(TaskScriptTest, WhatIsNoTaskOrIsRefusedIsNotQueued)
{
    SmartPtr<TestActor> picky = actor("picky");
    picky->refuseAdds = true;
    EXPECT_TRUE(check("return taskSystem:addTask(5) == nil and taskSystem:addTask{class = 'ModifierDelay'} == nil"
                      " and taskSystem:addTask(function() end) == nil"));
    EXPECT_TRUE(check("return taskSystem:addTask{class = 'Task', actor = picky} == nil"));
    EXPECT_TRUE(system->getQueue().empty());
}

TEST_F(TaskScriptTest, ActorsByName)
{
    SmartPtr<TestActor> cook = actor("cook");
    run("t = taskSystem:addTask{class = 'Task', actor = 'cook'}");
    EXPECT_TRUE(check("return t.actor == cook and not t.isDone"));
    // A staff character the level does not have: the task is over, its actor untouched.
    run("t.actor = 'cleaner'");
    EXPECT_TRUE(check("return t.isDone and t.actor == cook"));
    run("t.actor = ''");
    EXPECT_TRUE(check("return t.actor == cook"));
    run("t.actor = 'nobody'");
    EXPECT_TRUE(check("return t.actor == nil"));
    run("t.actor = cook");
    EXPECT_TRUE(check("return t.actor == cook"));
    run("t.actor = 7");
    EXPECT_TRUE(check("return t.actor == nil"));
}

TEST_F(TaskScriptTest, AConditionTheActorDoesNotMeetDropsTheTaskUnstarted)
{
    SmartPtr<TestActor> cook = actor("cook");
    run(R"(
        log = {}
        function cook:onTaskAssigned(task) table.insert(log, 'assigned ' .. task.name) end
        function met(task) return task.name == 'free' end
        gated = tree:add{class = 'Task', name = 'gated', actor = cook, condition = true, duration = -1}
        gated.evaluateActorSetting = met
        free = tree:add{class = 'Task', name = 'free', condition = true, duration = -1}
        free.evaluateActorSetting = met
    )");
    const std::shared_ptr<Modifier> gated = Modifier::fromTable(run("return gated"));
    frame();
    EXPECT_TRUE(gated->isDone());
    EXPECT_TRUE(check("return #log == 0"));
    // Without an actor the condition is not asked.
    EXPECT_TRUE(check("return not free.isDone"));
    EXPECT_EQ(system->getRunning().size(), 1u);
    // The tree drops the task that never started and keeps the other.
    const auto& children = driver->tree().getChildren();
    EXPECT_EQ(std::count(children.begin(), children.end(), gated), 0);
    EXPECT_EQ(std::count(children.begin(), children.end(), Modifier::fromTable(run("return free"))), 1);
}
