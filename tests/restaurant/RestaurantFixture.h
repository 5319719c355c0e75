#pragma once
// A restaurant level with its game layer, the restaurant's furniture and people registered, and
// helpers that place them on the floor.

#include "level/CorLevelFixture.h"

#include "engine/app/FrameTasks.h"

#include "game/level/Event.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/Hero.h"
#include "game/restaurant/Station.h"
#include "game/tasks/WalkToTask.h"

#include <string>

namespace NX2::test {

class RestaurantTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Station", std::make_shared<Station::StationFactory>());
        factory->registerFactory("Chair", std::make_shared<Chair::ChairFactory>());
        factory->registerFactory("Hero", std::make_shared<Hero::HeroFactory>());
        factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::WalkToTaskFactory>());
        // A guest's pictures (base "guest", section "rest"): standing, idle, sitting, walking, working.
        folder.write("rest.lua", R"(resourceList = {
            {class = "Image", id = "guest", file = "gfx/box.png", sections = "rest"},
            {class = "Image", id = "guest_idle", file = "gfx/box.png", sections = "rest"},
            {class = "Image", id = "guest_sit", file = "gfx/box.png", sections = "rest"},
            {class = "Image", id = "guest_walk", file = "gfx/box.png", sections = "rest"},
            {class = "Image", id = "guest_work", file = "gfx/box.png", sections = "rest"},
        })");
        resources->addResourceFile("rest.lua");
        resources->readResourceList();
    }

    void TearDown() override
    {
        // Nodes hold script tables: they go before the script state.
        level.reset();
        CorLevelTest::TearDown();
    }

    // A restaurant level current and shown.
    SmartPtr<CorLevel> makeFloor(const char* extra = "")
    {
        level = makeCorLevel(std::string("return {class = 'CorLevel'") + extra + "}");
        return level;
    }

    // An object made from its description and stood on the floor; the script global of that name
    // holds it.
    template <typename T>
    SmartPtr<T> place(const char* global, const std::string& description)
    {
        SmartPtr<T> object = SmartPtr<T>::dynamicCast(app->getObjectFactory()->create(run(("return " + description).c_str())));
        if (object && level && level->getGameLayer())
            level->getGameLayer()->addChildRef(object);
        if (object)
            state->getGlobals()[global] = object->getLuaTable();
        return object;
    }

    // A whole frame: the node tree's tick (characters, the task system), then the modifiers.
    void play(int ms)
    {
        TaskTickUpdate::tickTree(tree.get(), ms);
        frame(ms);
    }

    SmartPtr<CorLevel> level;
    // The description fields of a guest with pictures.
    static constexpr const char* GUEST = "class = 'Character', baseAnimation = 'guest', defaultSection = 'rest'";
};

} // namespace NX2::test
