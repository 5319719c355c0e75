// Work tasks: who is asked when the work is added, started, stepped, finished, cancelled and
// clicked; work on an object that goes; the position lock; the pointer held on the object; the
// task system's filters for work tasks.
#include "tasks/TaskFixture.h"

#include "engine/app/Log.h"
#include "game/objects/Object.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using Lines = std::vector<std::string>;

namespace {

// Fixture for the work task tests; it makes plain objects and script-built work tasks, and it
// counts script failures so a test can show that a missing hook was not an error.
class WorkTaskTest : public test::TaskTest {
protected:
    // The two factories let script descriptions with class 'Object' or 'WorkTask' be built;
    // 'WorkTask' goes through the shared factory because work() calls createShared.
    void SetUp() override
    {
        TaskTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
        // Counts each log line that carries a Lua state error, so that scriptErrors == 0 shows no
        // hook failed.
        setLogHook([this](const utf8string& line) {
            if (line.str().find("LuaState error") != std::string::npos)
                ++scriptErrors;
        });
        // The system's own hooks are the scripts' business; these tests leave them quiet.
        run(R"(
            log = {}
            function note(what) table.insert(log, what) end
            function taskSystem:onTaskStart() end
            function taskSystem:onTaskFinish() end
            function taskSystem:onTaskCancel() end
        )");
    }

    void TearDown() override
    {
        // The hook's lambda captures this, so it is cleared before the fixture goes away and later
        // log lines cannot reach it.
        setLogHook(nullptr);
        TaskTest::TearDown();
    }

    // Makes an object whose location and work position are the same point, puts it in the game
    // layer, and publishes its Lua table under its own name, so scripts can write
    // stove:onWorkStart and the like.
    SmartPtr<Object> object(const char* name, float x = 0.0f, float y = 0.0f)
    {
        SmartPtr<Object> made(new Object());
        made->setName(name);
        made->setLocation(x, y);
        made->setWorkPos({x, y});
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    // A work task made by the script factory from the description's fields.
    std::shared_ptr<WorkTask> work(const std::string& fields)
    {
        // For example, fields "target = 'stove'" give the code "return {class = 'WorkTask', target
        // = 'stove'}".
        const std::string code = "return {class = 'WorkTask', " + fields + "}";
        auto made = std::dynamic_pointer_cast<WorkTask>(app->getObjectFactory()->createShared(run(code.c_str())));
        // A description that makes no WorkTask fails the test here, but the null is still
        // returned.
        EXPECT_NE(made, nullptr);
        return made;
    }

    // Work of the actor at the object, queued.
    std::shared_ptr<WorkTask> queueWork(Object& actor, Object& at, int32_t duration)
    {
        auto task = std::make_shared<WorkTask>(&actor, &at);
        // The duration is set before the task is queued; the tests use -1 for work that does not
        // end by time and 0 for work that ends at once.
        task->setDuration(duration);
        actor.addTask(task);
        return task;
    }

    // Raised by the log hook for each Lua state error.
    int scriptErrors = 0;
};

} // namespace

TEST_F(WorkTaskTest, AddingAsksTheObjectAndFalseAloneRefuses)
{
    struct Row {
        const char* hook;
        bool added;
    };
    // Only an explicit false refuses: no hook, true, no return value and a failing hook all let
    // the task be added. The last row answers false only when it sees stove as the work object.
    const Row rows[] = {
        {"", true},
        {"function stove:onAddWorkTaskOn(task) return true end", true},
        {"function stove:onAddWorkTaskOn(task) end", true},
        {"function stove:onAddWorkTaskOn(task) error('broken') end", true},
        {"function stove:onAddWorkTaskOn(task) return task.workObject == stove and false end", false},
    };
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hook);
        // Clears the last row's hook, so an empty row really runs without one.
        run("stove.onAddWorkTaskOn = nil");
        run(row.hook);
        auto task = std::make_shared<WorkTask>(hero.get(), stove.get());
        EXPECT_EQ(system->addTask(task), row.added);
        // Takes the hero's task away, so each row starts with no work queued or running.
        system->cancelAllTasksFor(hero.get(), false);
    }
}

TEST_F(WorkTaskTest, StartHooksDecideInTheirOrder)
{
    struct Row {
        const char* level;
        const char* object;
        bool started;
        Lines log;
    };
    const Row rows[] = {
        // The level's hook takes the start over with any answer but false.
        {"function level:onWorkStart() note('level') return true end", "true", true, {"level"}},
        {"function level:onWorkStart() note('level') end", "false", true, {"level"}},
        // A level without the hook, one that answers false and one that fails all leave the start
        // to the object, whose answer the actor hears.
        {"", "true", true, {"object", "actor true"}},
        {"function level:onWorkStart() note('level') return false end", "nil", true,
         {"level", "object", "actor nil"}},
        {"function level:onWorkStart() note('level') return false end", "false", false,
         {"level", "object", "actor false", "cancel"}},
        {"function level:onWorkStart() note('level') error('broken') end", "true", true,
         {"level", "object", "actor true"}},
        // An object hook that fails refuses the start.
        {"", "error('broken')", false, {"object", "actor false", "cancel"}},
    };
    // Publishes the level's table so the rows can define level:onWorkStart.
    state->getGlobals()["level"] = level->getLuaTable();
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    run(R"(
        function hero:onActorWorkStart(task, answer) note('actor ' .. tostring(answer)) end
        function stove:onWorkCancel(task) note('cancel') end
    )");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        SCOPED_TRACE(row.object);
        run("log = {} level.onWorkStart = nil");
        run(row.level);
        // The object's hook always notes 'object' and then evaluates the row's text, so
        // "error('broken')" makes the hook itself fail.
        run((std::string("function stove:onWorkStart(task) note('object') return ") + row.object + " end").c_str());
        // Endless work, so within this one frame the task can only be done because its start was
        // refused.
        auto task = queueWork(*hero, *stove, -1);
        frame();
        EXPECT_EQ(logLines(), row.log);
        EXPECT_EQ(!task->isDone(), row.started);
        system->cancelAllTasksFor(hero.get(), false);
    }
}

TEST_F(WorkTaskTest, WorkWithoutAnObjectIsRefusedWithoutHooks)
{
    state->getGlobals()["level"] = level->getLuaTable();
    SmartPtr<Object> hero = object("hero", 5.0f, 5.0f);
    // A sprite, not an Object, so the name 'plant' gives no work object.
    SmartPtr<SpriteExt> plant(new SpriteExt());
    plant->setName("plant");
    level->getGameLayer()->addChild(plant.get());
    run(R"(
        function level:onWorkStart() note('level start') end
        function level:onWorkFinish() note('level finish') end
        function hero:onTaskCancel(task) note('cancelled ' .. tostring(task.workObject)) end
    )");
    // A point, the name of a non-object and false: none of them yields a work object or a valid
    // work target.
    for (const char* target : {"target = {x = 40, y = 50}", "target = 'plant'", "target = false"}) {
        SCOPED_TRACE(target);
        run("log = {}");
        auto task = work(target);
        EXPECT_EQ(task->getWorkObject(), nullptr);
        EXPECT_FALSE(task->getWorkTarget().isValid());
        EXPECT_TRUE(hero->addTask(task) != nullptr && !system->getQueue().empty());
        frame();
        // Nothing to walk to: the start is refused at once and nothing of the work is asked.
        EXPECT_TRUE(system->getRunning().empty());
        // Only the actor's cancel hook runs, with a nil work object; the level's start and finish
        // hooks stay silent.
        EXPECT_EQ(logLines(), Lines{"cancelled nil"});
        EXPECT_FALSE(task->click(1.0f, 1.0f));
        EXPECT_EQ(task->getMouseOverObject(), nullptr);
        // With no work object, updateTimer reports the work as over even for 0 ms.
        EXPECT_TRUE(task->updateTimer(0));
    }
    EXPECT_EQ(scriptErrors, 0);
}

TEST_F(WorkTaskTest, WorkEndsByDurationByTheObjectOrWhenTheObjectGoes)
{
    state->getGlobals()["level"] = level->getLuaTable();
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    run(R"(
        function level:onWorkStart() return false end
        function level:onWorkFinish() note('level finish') end
        function stove:onWorkFinish() note('object finish') end
        function hero:onActorWorkFinish() note('actor finish') end
    )");

    // The timer reaches 1000 on the fourth step of 250 ms; the object's step ran on each.
    run("steps = 0 function stove:onWorkUpdate(task, ms) steps = steps + 1 end");
    // Of the five frames, the first starts the work and each of the other four steps it by 250 ms.
    auto timed = queueWork(*hero, *stove, 1000);
    frames(4, 250);
    EXPECT_FALSE(timed->isDone());
    frame(250);
    EXPECT_TRUE(timed->isDone() && !system->getRunning().size());
    EXPECT_TRUE(check("return steps == 4"));
    // The finish hooks run in this order: the level, the object, then the actor.
    EXPECT_EQ(logLines(), (Lines{"level finish", "object finish", "actor finish"}));

    // The object's true answer ends endless work at its first step.
    run("log = {} function stove:onWorkUpdate(task, ms) return ms == 16 end");
    auto endless = queueWork(*hero, *stove, -1);
    frames(2);
    EXPECT_TRUE(endless->isDone());
    // The same three finish notes as the timed work.
    EXPECT_EQ(logLines().size(), 3u);

    // A failing step does not end it; the object's destruction does, the next frame, silently.
    run("log = {} function stove:onWorkUpdate() error('broken') end");
    auto orphan = queueWork(*hero, *stove, -1);
    frames(3);
    EXPECT_FALSE(orphan->isDone());
    stove->setObsolete(true);
    // Drops the test's reference; the task keeps only its own pointer to the stove.
    stove.reset();
    frames(2);
    EXPECT_TRUE(orphan->isDone());
    // Work that ends because its object went runs no finish hook.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(WorkTaskTest, ALevelWithoutWorkHooksLetsTheObjectDecideSilently)
{
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    run("function stove:onWorkFinish() note('object finish') end");
    // With a duration of 0 the work ends once it has started, and no level hook is defined.
    auto task = queueWork(*hero, *stove, 0);
    frames(2);
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(logLines(), Lines{"object finish"});
    // Level hooks that are missing are skipped, not reported as script errors.
    EXPECT_EQ(scriptErrors, 0);
}

TEST_F(WorkTaskTest, ClicksAndThePointerGoToTheObjectsOfRunningWork)
{
    // The cook ticks first, so its work runs first.
    SmartPtr<Object> cook = object("cook");
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    SmartPtr<Object> sink = object("sink");
    // blockInputDuringWork is true for the stove and 1 for the sink; both count as set.
    run(R"(
        function stove:onWorkClick(task, x, y) note('stove ' .. x .. ' ' .. y) return true end
        function sink:onWorkClick(task, x, y) note('sink ' .. x .. ' ' .. y) end
        stove.blockInputDuringWork = true
        sink.blockInputDuringWork = 1
    )");
    auto atStove = std::make_shared<WorkTask>(hero.get(), stove.get());
    auto atSink = std::make_shared<WorkTask>(cook.get(), sink.get());
    // The sink's work is added first, so it leads the running list.
    for (const auto& task : {atSink, atStove}) {
        task->setDuration(-1);
        system->addTask(task);
    }
    frame();
    ASSERT_EQ(system->getRunning().size(), 2u);
    EXPECT_EQ(system->getRunning()[0], atSink);

    // The stove's hook answers true, so the click is taken; the sink's hook returns nothing, so
    // that click is not. Both hooks get the coordinates.
    EXPECT_TRUE(atStove->click(3.0f, 4.5f));
    EXPECT_FALSE(atSink->click(3.0f, 4.5f));
    EXPECT_EQ(logLines(), (Lines{"stove 3 4.5", "sink 3 4.5"}));

    // The work earlier in the running list holds the pointer first.
    EXPECT_EQ(system->getRunning()[0]->getMouseOverObject().get(), sink.get());
    EXPECT_EQ(atStove->getMouseOverObject().get(), stove.get());
    run("sink.blockInputDuringWork = false");
    // Once the sink stops blocking input, its work holds no pointer object.
    EXPECT_EQ(atSink->getMouseOverObject(), nullptr);
}

TEST_F(WorkTaskTest, PositionLockLastsAsLongAsTheTask)
{
    // A 4 x 4 grid of 50-pixel cells.
    level->createGrid(run("return {class = 'Grid', gridWidth = 4, gridHeight = 4, cellWidth = 50, cellHeight = 50}"));
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> stove = object("stove");
    // Cell (2, 1) covers x from 100 to 150 and y from 50 to 100, so it holds the point (120, 60).
    const GridNode& cell = *level->getGrid()->getNode(2, 1);

    auto task = work("target = 'stove', positionLock = {x = 120, y = 60}");
    EXPECT_EQ(task->getWorkObject(), stove.get());
    // The lock is taken when the task is made, before it is queued.
    EXPECT_EQ(cell.lockCount, 1);
    hero->addTask(task);
    frames(2);
    ASSERT_TRUE(task->isDone());
    EXPECT_EQ(cell.lockCount, 1);
    task.reset();
    // The lock outlives the finished run and is released only when the last pointer to the task is
    // dropped.
    EXPECT_EQ(cell.lockCount, 0);

    // A new lock replaces the old; a target off the grid keeps none.
    auto moved = std::make_shared<WorkTask>();
    moved->setPositionLock(Target::point(120.0f, 60.0f));
    // (10, 10) falls in cell (0, 0); taking it releases cell (2, 1).
    moved->setPositionLock(Target::point(10.0f, 10.0f));
    EXPECT_EQ(cell.lockCount, 0);
    EXPECT_EQ(level->getGrid()->getNode(0, 0)->lockCount, 1);
    level->removeGrid();
    moved->setPositionLock(Target::point(10.0f, 10.0f));
    // With no grid there is no cell to lock, so the task keeps no lock.
    EXPECT_EQ(moved->getPositionLock(), nullptr);
}

TEST_F(WorkTaskTest, ScriptSeesTheWorkObjectReadOnly)
{
    SmartPtr<Object> stove = object("stove");
    auto task = work("target = stove");
    state->getGlobals()["task"] = task->getLuaTable();
    EXPECT_TRUE(check("return task.workObject == stove"));
    // Assigning to the field is ignored.
    run("task.workObject = nil");
    EXPECT_TRUE(check("return task.workObject == stove"));
    stove->setObsolete(true);
    stove.reset();
    frame();
    // Once the destroyed stove is gone after a frame, the field reads nil.
    EXPECT_TRUE(check("return task.workObject == nil"));
}

TEST_F(WorkTaskTest, AbortingWorkCancelsTheActorsWorkOnOneObject)
{
    SmartPtr<Object> hero = object("hero");
    SmartPtr<Object> cook = object("cook");
    SmartPtr<Object> stove = object("stove");
    SmartPtr<Object> sink = object("sink");
    auto running = std::make_shared<WorkTask>(hero.get(), stove.get());
    running->setDuration(-1);
    auto queuedOnStove = std::make_shared<WorkTask>(hero.get(), stove.get());
    auto queuedOnSink = std::make_shared<WorkTask>(hero.get(), sink.get());
    auto othersOnStove = std::make_shared<WorkTask>(cook.get(), stove.get());
    // The cook does not take tasks, so its work stays queued and only the hero's first work runs.
    cook->setAcceptingTasks(false);
    for (const auto& task : {running, queuedOnStove, queuedOnSink, othersOnStove})
        system->addTask(task);
    frame();
    ASSERT_EQ(system->getRunning().size(), 1u);

    // The counts take in running and queued tasks alike: for the stove, the running task, the
    // queued one and the cook's; for the hero, its three tasks.
    EXPECT_EQ(system->countTasksIf([&](const Task* task) { return TaskSystem::isWorkTaskOn(task, stove.get()); }), 3);
    EXPECT_EQ(system->countTasksIf([&](const Task* task) { return TaskSystem::isWorkTaskOf(task, hero.get()); }), 3);
    // A task that is not work, with no actor given, does not match.
    EXPECT_FALSE(TaskSystem::isWorkTaskOf(test::probe().get(), nullptr));

    run("taskSystem:abortWorkTasksFor(hero, stove)");
    EXPECT_TRUE(running->isCancelled() && queuedOnStove->isCancelled());
    EXPECT_FALSE(queuedOnSink->isDone() || othersOnStove->isDone());
    // Only the hero's work on the sink and the cook's work on the stove are left.
    EXPECT_EQ(system->getQueue().size(), 2u);
}
