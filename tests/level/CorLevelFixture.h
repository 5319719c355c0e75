/*
 * A gtest fixture built on LevelTest for tests that make CorLevel objects from Lua descriptions.
 * SetUp runs in a fixed order: the base fixture, then the class factories, then the picture list,
 * then the player manager and profile, and last the Lua globals. Tests make levels only after all
 * of that is in place. TearDown takes it down the other way round: the current level first, then
 * the profile, then the manager. makeCorLevel only narrows what makeLevel builds.
 */
#pragma once
// Restaurant levels made by class name, as the game scene makes them, with the restaurant's
// classes registered, a current profile "Ann" in the room "kitchen" (at episode 1, shift 1 unless
// a test moves her), and pictures for trays and products.

#include "LevelFixture.h"

#include "game/feedback/BalloonDialog.h"
#include "game/objects/Desk.h"
#include "game/objects/Object.h"
#include "game/objects/Queue.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/QueueTask.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"

namespace NX2::test {

// Tests derive from this with TEST_F. The players and player members stay set from SetUp to
// TearDown.
class CorLevelTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        // Registered under the class names that the level descriptions in the tests use.
        factory->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("Character", std::make_shared<CorCharacter::CorCharacterFactory>());
        factory->registerFactory("StationaryCharacter",
                                 std::make_shared<StationaryCharacter::StationaryCharacterFactory>());
        factory->registerFactory("Customer", std::make_shared<Customer::CustomerFactory>());
        factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
        factory->registerFactory("Counter", std::make_shared<Counter::CounterFactory>());
        factory->registerFactory("Table", std::make_shared<Table::TableFactory>());
        factory->registerFactory("Tray", std::make_shared<Tray::TrayFactory>());
        factory->registerFactory("BalloonDialog", std::make_shared<BalloonDialog::BalloonDialogFactory>());
        factory->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
        // Queue, QueueTask and TasksAnimation go through registerSharedFactory rather than
        // registerFactory.
        factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
        factory->registerSharedFactory("QueueTask", std::make_shared<QueueTask::QueueTaskFactory>());
        factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::TasksAnimationFactory>());

        // The list is written into the test folder before it is added, and it is read only after
        // it is added, so its pictures exist when a level asks for them.
        folder.write("restaurant.lua", R"(resourceList = {
            {class = "Image", id = "tray0", file = "gfx/box.png", sections = "gamescene"},
            {class = "Image", id = "tray3", file = "gfx/icon.png", sections = "gamescene"},
            {class = "Image", id = "productsoup-bread", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "productsoup-cake.big", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "productsoup#tea", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "iconbread", file = "gfx/box.png", sections = "menu_icons"},
        })");
        resources->addResourceFile("restaurant.lua");
        resources->readResourceList();

        // The manager is built on the fixture's Lua state and installed in the app before the
        // profile becomes current.
        players = std::make_shared<PlayerManager>(state);
        app->setPlayerManager(players);
        player = std::make_shared<CorPlayer>("Ann");
        players->setCurrentPlayer(player);
        // One shift in the room 'kitchen'. Tests that need other shifts overwrite this global
        // before they make a level.
        run("shifts = {{room = 'kitchen'}}");
        // The tuning values' converter for descriptions that give plain numbers.
        run("function same(self, value) return value end");
    }

    void TearDown() override
    {
        // The current level goes first, while the profile and manager it was made with are still
        // installed.
        Level::destroy(gCurrentLevel);
        // The current player is cleared before the fixture drops its own pointer. The manager is
        // then detached from the app before it is released.
        players->setCurrentPlayer(nullptr);
        player.reset();
        app->setPlayerManager(nullptr);
        players.reset();
        LevelTest::TearDown();
    }

    SmartPtr<CorLevel> makeCorLevel(const char* description)
    {
        // makeLevel builds whatever class the description names, and dynamicCast narrows the
        // result to CorLevel.
        return SmartPtr<CorLevel>::dynamicCast(makeLevel(description));
    }
    // Convenience overload. The c_str pointer only has to live for the duration of the call.
    SmartPtr<CorLevel> makeCorLevel(const std::string& description) { return makeCorLevel(description.c_str()); }

    std::shared_ptr<PlayerManager> players;
    std::shared_ptr<CorPlayer> player;
};

} // namespace NX2::test
