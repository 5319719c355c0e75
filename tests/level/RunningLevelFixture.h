#pragma once
// A level fixture with a current player (level time runs only with one) in the room "pool", the
// factories of the trigger system, the event, the task system and its animations, and a level
// whose script turns difficulty entries {n} into n.

#include "LevelFixture.h"

#include "engine/app/PlayerManager.h"
#include "game/level/Event.h"
#include "game/level/TriggerSystem.h"
#include "game/progress/Player.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"

#include <memory>
#include <string>

namespace NX2::test {

class RunningLevelTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("TriggerSystem", std::make_shared<TriggerSystem::TriggerSystemFactory>());
        factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        factory->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
        factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::TasksAnimationFactory>());
        factory->registerSharedFactory("Task", std::make_shared<Task::TaskFactory>());
        players = std::make_shared<PlayerManager>(state);
        app->setPlayerManager(players);
        player = std::make_shared<Player>("Ann");
        players->setCurrentPlayer(player);
        run("shifts = {{room = 'pool'}}");
        level = makeLevel();
        run("function level:getDifficultyValue(e) if type(e) == 'table' then return e[1] end return e end");
    }

    void TearDown() override
    {
        level.reset();
        players->setCurrentPlayer(nullptr);
        player.reset();
        app->setPlayerManager(nullptr);
        players.reset();
        LevelTest::TearDown();
    }

    // A trigger system made by class name from "triggers = ...", owned by the level, its list
    // scheduled.
    SmartPtr<TriggerSystem> makeTriggers(const std::string& triggers, bool owned = true)
    {
        const LuaVar description = run(("return {class = 'TriggerSystem', triggers = " + triggers + "}").c_str());
        auto system = SmartPtr<TriggerSystem>::dynamicCast(app->getObjectFactory()->create(description));
        if (system && owned)
            system->setOwner(level.get());
        if (system)
            system->addTriggers();
        return system;
    }

    std::shared_ptr<Event> makeEvent(const std::string& fields)
    {
        const LuaVar description = run(("return {class = 'Event', " + fields + "}").c_str());
        return std::dynamic_pointer_cast<Event>(app->getObjectFactory()->createShared(description));
    }

    std::shared_ptr<PlayerManager> players;
    std::shared_ptr<Player> player;
    SmartPtr<Level> level;
};

} // namespace NX2::test
