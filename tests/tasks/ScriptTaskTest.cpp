// Tasks whose steps are script functions: a call task's one call at its start, and a script
// task's start, update, finish, click, skip and work target, as a description or a script class
// gives them.
#include "tasks/ScriptedTaskFixture.h"

#include "engine/app/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using NX2::test::TestActor;
using Lines = std::vector<std::string>;

namespace {

// Gathers each logged line that contains "LuaState error" into scriptErrors, so a case can tell
// whether its task made the script layer report an error.
class ScriptTaskTest : public NX2::test::ScriptedTaskTest {
protected:
    void SetUp() override
    {
        ScriptedTaskTest::SetUp();
        // The hook is set after the base setup, so scriptErrors only gathers errors that come from
        // the test body.
        setLogHook([this](const utf8string& line) {
            if (line.str().find("LuaState error") != std::string::npos)
                scriptErrors.push_back(line.str());
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it is removed before the fixture goes away.
        setLogHook(nullptr);
        ScriptedTaskTest::TearDown();
    }

    // The error lines for the current case, cleared at the start of each case.
    std::vector<std::string> scriptErrors;
};

} // namespace

TEST_F(ScriptTaskTest, EachStepFollowsItsScriptFunctionOrItsDefault)
{
    SmartPtr<TestActor> cook = actor("cook");
    // The "start names a global function" case points its start at this function by name, and it
    // raises the same counter as the inline starts.
    run("function globalStart(self) calls = calls + 1 end");
    struct Case {
        const char* label;
        const char* kind;
        const char* description; // fields besides class, name and actor
        bool skipping;
        bool started;
        int endsAfter; // updates until it ends; -1: still running after five
        int calls;
        bool scriptError;
    };
    // Each row is traced through frames of 16 ms. "own update" returns true on its third call, so
    // it ends after 3 updates with 3 calls. "skip refuses" is asked on each of the five updates,
    // so it is still running with 5 calls. "call task without start" logs a script error, yet its
    // duration of 32 still ends it after two frames. A refused start runs nothing further.
    const Case cases[] = {
        {"only start", "LuaTask", "start = function(self) calls = calls + 1 end", false, true, 1, 1, false},
        {"start refuses", "LuaTask", "start = function() calls = calls + 1 return false end", false, false, 0, 1, false},
        {"start names a global function", "LuaTask", "start = 'globalStart'", false, true, 1, 1, false},
        {"nothing callable given", "LuaTask", "start = '42', update = 5, click = 'nil'", false, true, 1, 0, false},
        {"no limit and no update", "LuaTask", "duration = -1", false, true, -1, 0, false},
        {"own update", "LuaTask", "duration = -1, update = function(self, dt) calls = calls + 1 return calls == 3 end",
         false, true, 3, 3, false},
        {"skipped without skip", "LuaTask", "duration = -1", true, true, 1, 0, false},
        {"skip refuses", "LuaTask", "duration = -1, skip = function() calls = calls + 1 return false end", true, true,
         -1, 5, false},
        {"call task", "CallTask", "start = function(self) calls = calls + 1 end", false, true, 1, 1, false},
        {"call task without start", "CallTask", "duration = 32", false, true, 2, 0, true},
        {"call task refused", "CallTask", "start = function() calls = calls + 1 return false end", false, false, 0, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scriptErrors.clear();
        // Skipping applies to the whole system, so each case sets it before adding its task, and
        // it is cleared again after the loop.
        system->setSkipping(c.skipping);
        // The case's fields are spliced in after class, name and actor. The counter and log are
        // reset so that each case's expectations see only that case.
        run((std::string("calls = 0 log = {} task = taskSystem:addTask({class = '") + c.kind +
             "', name = 't', actor = cook, " + c.description + "})")
                .c_str());
        // This first frame starts the task, and only the frames that follow count as updates.
        frame();
        EXPECT_EQ(!cook->getRunningTasks().empty(), c.started);
        EXPECT_EQ(!scriptErrors.empty(), c.scriptError);
        if (c.started) {
            int updates = 0;
            // A task still running after five updates is reported as -1.
            while (!cook->getRunningTasks().empty() && updates < 5) {
                frame();
                ++updates;
            }
            EXPECT_EQ(cook->getRunningTasks().empty() ? updates : -1, c.endsAfter);
            // Leaves the actor with no running task for the next case.
            cook->cancelTasks();
        } else {
            // A refused start is followed by the system's cancel hook, and both are noted by the
            // fixture's hooks.
            EXPECT_EQ(logLines(), (Lines{"start t", "cancel t"}));
        }
        EXPECT_EQ(run("return calls").toInt(), c.calls);
        // Whether the task ended, was refused or was cancelled, the system's queue is empty
        // afterward.
        EXPECT_TRUE(system->getQueue().empty());
    }
    system->setSkipping(false);
    // A function named by the description is stored in the task's table.
    run("task = taskSystem:addTask({class = 'LuaTask', actor = cook, start = 'globalStart'})");
    // rawget skips the metatable, so this only holds if the function itself was stored in the
    // task's own table.
    EXPECT_TRUE(check("return rawget(task, 'start') == globalStart"));
}

TEST_F(ScriptTaskTest, ClicksAndTheObjectUnderThePointerComeFromTheScript)
{
    // Neither task has an actor or a description, and only clicker gets script functions.
    auto plain = std::make_shared<LuaTask>();
    auto clicker = std::make_shared<LuaTask>();
    // Makes the task's table a global, so the script can define methods on it.
    state->getGlobals()["clicker"] = clicker->getLuaTable();
    run("function clicker:click(x, y) clicked = {x, y} return x > 0 end");
    // With no click function, click answers false.
    EXPECT_FALSE(plain->click(5, 6));
    EXPECT_TRUE(clicker->click(5, 6));
    EXPECT_FALSE(clicker->click(-1, 6));
    // The arguments of the last call were recorded, even though that call answered false.
    EXPECT_TRUE(check("return clicked[1] == -1 and clicked[2] == 6"));

    // Without script functions, there is no object under the pointer and no valid work target.
    EXPECT_EQ(plain->getMouseOverObject(), nullptr);
    EXPECT_FALSE(plain->getWorkTarget().isValid());
    run("function clicker:getMouseOverObject() return {} end");
    // A table that is not an engine object yields no object.
    EXPECT_EQ(clicker->getMouseOverObject(), nullptr);
}

TEST_F(ScriptTaskTest, AWorkTargetNamingAnObjectIsWalkedToFirst)
{
    SmartPtr<Character> cook = walker("cook");
    // An object's target is where its work is done.
    SmartPtr<TestActor> stove = actor("stove", 200.0f, 10.0f);
    // The work position differs from the sprite's location of (200, 10), and the walk must end at
    // the work position.
    stove->workPosition = {120.0f, 40.0f};
    run(R"(task = taskSystem:addTask({class = 'LuaTask', name = 'cook up', actor = cook,
                                      start = function() started = true end})
           function task:getWorkTarget() return 'stove' end)");
    // The first frame puts a WalkToTask ahead of the task, so the walk is current and start has
    // not run yet.
    frame();
    ASSERT_FALSE(cook->getRunningTasks().empty());
    EXPECT_NE(dynamic_cast<WalkToTask*>(cook->getCurrentTask().get()), nullptr);
    EXPECT_FALSE(check("return started"));
    // This allows up to 300 frames for the walk and stops as soon as start has run.
    for (int i = 0; i < 300 && !check("return started == true"); ++i)
        frame();
    EXPECT_TRUE(check("return started"));
    EXPECT_FLOAT_EQ(cook->getX(), 120.0f);
    EXPECT_FLOAT_EQ(cook->getY(), 40.0f);
}

// A finish step of its own runs once, wherever it comes from; without one the task must not reach
// the modifier's finish, which would finish it again from inside its own finish.
TEST_F(ScriptTaskTest, FinishingHooksRunOnceWithOrWithoutAFinishOfItsOwn)
{
    SmartPtr<TestActor> cook = actor("cook");
    // The actor's hooks frame the system's finish hook. PoliteTask gives finish as a class method
    // rather than as a description field.
    run(R"(function cook:onTaskFinishing(task) table.insert(log, 'finishing ' .. task.name) end
           function cook:onTaskFinished(task) table.insert(log, 'finished ' .. task.name) end
           local polite = createClass('PoliteTask', 'LuaTask')
           function polite:finish() table.insert(log, 'own finish ' .. self.name) end)");
    struct Case {
        const char* label;
        const char* fields;
        Lines expected;
    };
    const Case cases[] = {
        {"none of its own", "class = 'LuaTask'", {"start t", "finishing t", "finish t", "finished t"}},
        {"from its description",
         "class = 'LuaTask', finish = function(self) table.insert(log, 'own finish ' .. self.name) end",
         {"start t", "finishing t", "finish t", "own finish t", "finished t"}},
        {"from its script class", "class = 'PoliteTask'",
         {"start t", "finishing t", "finish t", "own finish t", "finished t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Queued for the actor, and in a scripted animation, whose tick finishes it.
        for (const char* way : {"taskSystem:addTask(t)", "taskSystem:newAnimation({name = 'scene'}, {}):add(t)"}) {
            SCOPED_TRACE(way);
            // The log is reset for each way. The task has no duration, so it ends on its second
            // frame, within the three frames run here.
            run((std::string("log = {} t = {name = 't', actor = cook, ") + c.fields + "} " + way).c_str());
            frames(3);
            Lines lines;
            // The animation's own started and finished lines name "scene" and are dropped, so only
            // the task's lines are compared.
            for (const std::string& line : logLines())
                if (line.find(" scene") == std::string::npos)
                    lines.push_back(line);
            EXPECT_EQ(lines, c.expected);
        }
    }
}
