#pragma once
// A restaurant level with the heroine, a cook, the default tray "TRAY" (three slots) and sources of
// ingredients whose scripts name them: bread "#bread", cheese "-cheese", soup "#soup", tea "#tea",
// odd "#odd" and silent "". The level can make "#bread-cheese", "#soup" and "#tea"; each has its
// picture in the icon section, bread has an ingredient icon, and "DELETE" has five frames.

#include "level/CorLevelFixture.h"

#include "engine/modifiers/ModifierBlink.h"
#include "game/orders/OrderBalloon.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <string>

namespace NX2::test {

class TrayTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
        factory->registerSharedFactory("Task", std::make_shared<Task::TaskFactory>());
        factory->registerFactory("OrderBalloon", std::make_shared<OrderBalloon::OrderBalloonFactory>());
        folder.write("gfx/strip.png", NX2Test::makeSolidPng(50, 10, 255, 0, 0, 255));
        folder.write("tray.lua", R"(resourceList = {
            {class = "Image", id = "product#soup", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "product#tea", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "product#bread-cheese", file = "gfx/icon.png", sections = "menu_icons"},
            {class = "Image", id = "icon#bread", file = "gfx/box.png", sections = "menu_icons"},
            {class = "Image", id = "DELETE", file = "gfx/strip.png", sections = "gamescene", cols = 5},
        })");
        resources->addResourceFile("tray.lua");
        resources->readResourceList();
        run(R"(function source(name, ingredient)
            local named = function(self) return ingredient end
            return {class = 'Object', name = name, getIngredientNameForLogic = named,
                    getIngredientNameForTrayIcon = named}
        end)");
        level = makeCorLevel(R"(return {class = 'CorLevel', resourceSection = 'menu', getDifficultyValue = same,
            values = {maxTraySize = 3},
            objects = {{class = 'Character', name = 'hero'}, {class = 'Character', name = 'cook'},
                       {class = 'Tray', name = 'TRAY'},
                       source('bread', '#bread'), source('cheese', '-cheese'), source('soup', '#soup'),
                       source('tea', '#tea'), source('odd', '#odd'), source('silent', '')}})");
        level->possibleProducts.clear();
        for (const char* name : {"#bread-cheese", "#soup", "#tea"})
            level->addPossibleProduct(name);
        hero = level->getHero();
        cook = level->findObject("cook");
        tray = level->getTray(hero);
        run("hero = level:getCharacter('hero') cook = level:getCharacter('cook') tray = level:getTray(hero)");
    }

    void TearDown() override
    {
        tray = nullptr;
        hero = nullptr;
        cook = nullptr;
        level.reset();
        CorLevelTest::TearDown();
    }

    Object* object(const char* name) { return level->findObject(name); }

    // Work of the actor at the named source, queued in the level's task system.
    std::shared_ptr<WorkTask> work(Object* actor, const char* source)
    {
        auto task = std::make_shared<WorkTask>(actor, object(source));
        EXPECT_TRUE(level->getTaskSystem()->addTask(task));
        return task;
    }

    // The groups as "a,b|c".
    static std::string describe(const IngredientGroups& groups)
    {
        std::string text;
        for (const IngredientList& group : groups) {
            if (!text.empty())
                text += "|";
            for (int32_t i = 0; i < group.size(); ++i)
                text += (i ? "," : "") + group[i].ingredientName.str();
        }
        return text;
    }

    // One frame of the tray and the modifiers.
    void step(int ms)
    {
        tray->tick(ms);
        frame(ms);
    }

    SmartPtr<CorLevel> level;
    Character* hero = nullptr;
    Object* cook = nullptr;
    Tray* tray = nullptr;
};

} // namespace NX2::test
