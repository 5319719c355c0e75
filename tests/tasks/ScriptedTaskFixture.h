#pragma once
// The task fixture with the script-made task kinds and scripted animations known by name, task
// system hooks that note every call in the script table "log", and a current profile and
// telemetry gatherer on demand.

#include "tasks/TaskFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/PlayerManager.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/progress/Player.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/LuaTask.h"
#include "game/tasks/PlayAnimationTask.h"
#include "game/tasks/TasksAnimation.h"

#include <memory>

namespace NX2::test {

class ScriptedTaskTest : public TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Animation", std::make_shared<Animation::AnimationFactory>());
        factory->registerSharedFactory("CallTask", std::make_shared<CallTask::CallTaskFactory>());
        factory->registerSharedFactory("DirectionTask", std::make_shared<DirectionTask::DirectionTaskFactory>());
        factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::LuaTaskFactory>());
        factory->registerSharedFactory("PlayAnimationTask",
                                       std::make_shared<PlayAnimationTask::PlayAnimationTaskFactory>());
        factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::TasksAnimationFactory>());
        factory->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        noteSystemHooks();
    }

    void TearDown() override
    {
        app->setPlayerManager(nullptr);
        app->setDataGatherer(nullptr);
        players.reset();
        TaskTest::TearDown();
    }

    // The task system's hooks, each noting its name and its subject's name in "log".
    void noteSystemHooks()
    {
        run(R"(
            log = {}
            local function note(what) return function(self, subject) table.insert(log, what .. ' ' .. subject.name) end end
            taskSystem.onTaskStart = note('start')
            taskSystem.onTaskFinish = note('finish')
            taskSystem.onTaskCancel = note('cancel')
            taskSystem.onAnimationStarted = note('started')
            taskSystem.onAnimationFinished = note('finished')
            function taskSystem:createAnimation(name, root, params) return nil end
        )");
    }

    // A character in the game layer (only characters walk), also the script global of its name.
    SmartPtr<Character> walker(const char* name)
    {
        SmartPtr<Character> made(new Character());
        made->setName(name);
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    // A current profile at episode 1, shift 1, level 1, playing the given level script.
    std::shared_ptr<Player> choosePlayer(const char* levelScript = "")
    {
        players = std::make_shared<PlayerManager>(state);
        app->setPlayerManager(players);
        auto player = std::make_shared<Player>("Ann");
        player->setLevelScriptPath(levelScript);
        players->setCurrentPlayer(player);
        return player;
    }

    std::shared_ptr<PlayerManager> players;
};

} // namespace NX2::test
