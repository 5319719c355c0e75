#pragma once
// A current level with its layers and task system, the task classes' factories, and actors that
// are level sprites running their scheduler from their tick. Frames tick the node tree (the level
// first, then its objects) and then the modifier tree, as the update task does.

#include "level/LevelFixture.h"

#include "engine/app/FrameTasks.h"
#include "game/objects/Character.h"
#include "game/tasks/Actor.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "game/tasks/WalkToTask.h"

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

class TestActor : public SpriteExt, public Actor {
public:
    TestActor() { setLuaClass("TestActor"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "TestActor", "SpriteExt", &SpriteExt::registerClass, &TestActor::exportToLua);
    }
    static void exportToLua(LuaVar& classTable) { Actor::exportToLua(classTable); }

    void tick(int ms) override
    {
        SpriteExt::tick(ms);
        Actor::update(ms);
    }
    bool taskAdded(Task* task) override { return !refuseAdds && Actor::taskAdded(task); }
    const LuaVar& getLuaVar() const override { return luaTable; }
    const LuaVar& getLuaObject() const override { return luaTable; }
    Target getTarget() const override { return Target::point(workPosition); }
    Point_t<float> getPosition() const override { return SpriteExt::getPosition(); }

    bool refuseAdds = false;
    Point_t<float> workPosition;
};

// A task that counts its own steps and notes them in the script table "log" when there is one.
class ProbeTask : public Task {
public:
    explicit ProbeTask(const char* taskName = "", int32_t duration = 0)
    {
        setName(taskName);
        setDuration(duration);
    }

    bool taskStart() override
    {
        ++starts;
        note("own start");
        return startAnswer;
    }
    bool update(int dt) override
    {
        ++updates;
        return Task::update(dt);
    }
    void taskFinish() override
    {
        ++finishes;
        note("own finish");
    }
    void taskCancel() override
    {
        ++cancels;
        note("own cancel");
    }
    Target getWorkTarget() const override { return target; }

    Target target;
    bool startAnswer = true;
    int starts = 0;
    int updates = 0;
    int finishes = 0;
    int cancels = 0;

private:
    void note(const char* step)
    {
        LuaVar log = luaTable.getGlobals()["log"].toLuaVar();
        if (log.isTable())
            log.append(utf8string(step) + " " + getName());
    }
};

inline std::shared_ptr<ProbeTask> probe(const char* name = "", int32_t duration = 0)
{
    return std::make_shared<ProbeTask>(name, duration);
}

class TaskTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        factory->registerSharedFactory("Task", std::make_shared<Task::TaskFactory>());
        factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::WalkToTaskFactory>());
        factory->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
        factory->registerFactory("TestActor", std::make_shared<NodeFactoryOf<TestActor>>());
        factory->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        level = makeLevelWithLayers();
        system = level->createTaskSystem().get();
    }

    void TearDown() override
    {
        system = nullptr;
        level.reset();
        LevelTest::TearDown();
    }

    // An actor in the game layer, also the script global of its name.
    SmartPtr<TestActor> actor(const char* name, float x = 0.0f, float y = 0.0f)
    {
        SmartPtr<TestActor> made(new TestActor());
        made->setName(name);
        made->setLocation(x, y);
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    // A character in the game layer (only characters walk), also the script global of its name.
    template <typename T = Character>
    SmartPtr<T> character(const char* name, float x = 0.0f, float y = 0.0f)
    {
        SmartPtr<T> made(new T());
        made->setName(name);
        made->setLocation(x, y);
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    void frame(int ms = 16)
    {
        TaskTickUpdate::tickTree(tree.get(), ms);
        LevelTest::frame(ms);
    }
    void frames(int count, int ms = 16)
    {
        for (int i = 0; i < count; ++i)
            frame(ms);
    }

    // The script table "log" as one line per entry.
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        const LuaVar log = state->getGlobals()["log"].toLuaVar();
        for (int i = 1; i <= log.length(); ++i)
            lines.push_back(log.at(i).toString().str());
        return lines;
    }

    SmartPtr<Level> level;
    TaskSystem* system = nullptr;
};

} // namespace NX2::test
