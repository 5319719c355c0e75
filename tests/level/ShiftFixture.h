#pragma once
// Restaurant levels run through their shift: a scene that records the commands it is sent, the
// dialogs the shift opens, a telemetry gatherer, events, and a task system whose scripted
// animations the test describes in the global "stories" (name -> milliseconds of one task).

#include "CorLevelFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/FrameTasks.h"
#include "engine/widgets/Dialog.h"
#include "game/level/Event.h"
#include "game/restaurant/Mirel.h"
#include "game/tasks/Task.h"

#include <string>
#include <vector>

namespace NX2::test {

class CommandScene : public Scene {
public:
    using Scene::Scene;
    void handleCommand(const utf8string& command, BaseObject* sender) override
    {
        commands.push_back(command.str());
        senders.push_back(sender);
    }
    std::vector<std::string> commands;
    std::vector<BaseObject*> senders;
};

class ShiftTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
        factory->registerSharedFactory("Task", std::make_shared<Task::TaskFactory>());
        factory->registerFactory("Mirel", std::make_shared<Mirel::MirelFactory>());
        factory->registerFactory("Dialog", std::make_shared<NodeFactoryWith<Dialog, SceneManager>>(scenes.get()));
        run("dialogs = {shift_start = {class = 'Dialog'}, shift_close = {class = 'Dialog'}, "
            "episode = {class = 'Dialog'}, DIALOG_HINT = {class = 'Dialog'}, menu = {class = 'Dialog'}}");
        commandScene = SmartPtr<CommandScene>(new CommandScene(scenes.get()));
        scenes->getModifierRoot()->add(commandScene->getModifierRoot());
        commandScene->getModifierRoot()->setPaused(false);
        scenes->show(commandScene);
        gatherer = std::make_shared<DataGatherer>(state);
        app->setDataGatherer(gatherer);
        // Scripted scenes by name: one task of the given length, none for other names.
        run(R"(stories = {} log = {}
            function note(text) table.insert(log, text) end
            function prepareStories(system)
                function system:createAnimation(name, root, params)
                    local ms = stories[name]
                    if not ms then return nil end
                    local a = self:newAnimation({name = name}, {})
                    a:add({class = 'Task', duration = ms})
                    return a
                end
            end)");
        player->setEpisodeAndShift(1, 2);
    }

    void TearDown() override
    {
        Level::destroy(gCurrentLevel);
        app->setDataGatherer(nullptr);
        gatherer.reset();
        scenes->show(scene);
        commandScene.reset();
        CorLevelTest::TearDown();
    }

    // A gameplay level ready to start its shift from the shop: the description's own fields follow
    // the class, the stories are hooked before the level moves on.
    SmartPtr<CorLevel> makeShiftLevel(const std::string& fields = std::string())
    {
        return makeCorLevel("return {class = 'CorLevel', getDifficultyValue = same, values = {closeDelay = 500}, "
                            "preInitializeLevel = function(self) prepareStories(taskSystem) end, "
                            "onLevelInitialized = function() end, onProductsInitialized = function() end, " +
                            fields + "}");
    }

    // A level running its shift (no stories): shop, choices, initialised.
    SmartPtr<CorLevel> startShift(const std::string& fields)
    {
        SmartPtr<CorLevel> level = makeShiftLevel(fields);
        level->preChoices();
        level->initializeLevel();
        return level;
    }

    std::string logText() { return run("return table.concat(log, ', ')").toString().str(); }

    // The values of the telemetry events of that name, in order.
    std::vector<std::string> events(const char* name)
    {
        std::vector<std::string> values;
        const LuaVar list = gatherer->getSessionTable(name);
        for (int i = 1; i <= list.length(); ++i)
            values.push_back(LuaVar(list.at(i)["value"]).toString().str());
        return values;
    }

    // Frames of the level and everything below it, as the frame tasks tick them.
    void ticks(CorLevel& level, int count, int ms = 16)
    {
        for (int i = 0; i < count; ++i)
            TaskTickUpdate::tickTree(&level, ms);
    }

    SmartPtr<CommandScene> commandScene;
    std::shared_ptr<DataGatherer> gatherer;
};

} // namespace NX2::test
