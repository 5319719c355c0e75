// The restaurant's level as its description reader builds it: the parts in their order and roles,
// the grid sized from its rows, areas shown in the grid layer, the GUI from the scene's table, and
// object groups from "controllers".
#include "LevelFixture.h"

#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/level/View.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

class CorLevelTest : public test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        app->getObjectFactory()->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        app->getObjectFactory()->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        app->getObjectFactory()->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
        app->getObjectFactory()->registerSharedFactory("TasksAnimation",
                                                       std::make_shared<TasksAnimation::TasksAnimationFactory>());
    }

    SmartPtr<CorLevel> makeCorLevel(const char* description)
    {
        return SmartPtr<CorLevel>::dynamicCast(makeLevel(description));
    }
};

TEST_F(CorLevelTest, SetupBuildsThePartsInTheirRoles)
{
    LuaVar sceneTable = scene->getLuaTable();
    sceneTable["guiBar"] = run("return {class = 'SpriteExt', name = 'bar'}");
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        grid = {class = 'Grid', cellWidth = 10, cellHeight = 10, cells = {'....', '..#.', '....'}},
        objects = {{class = 'Object', name = 'a'}, {class = 'Object', name = 'b'}, {class = 'Object', name = 'c'},
            {class = 'Character', name = 'cook'}, {class = 'Object', name = 'chef'}},
        heroId = 'chef',
        areas = {{class = 'Area', name = 'door'}},
        controllers = {{'nobody', 'b', 'a'}}})");
    ASSERT_NE(level, nullptr);

    const char* const names[] = {"Game layer",   "Grid layer",   "GUI Menu layer", "GUI layer", "System layer",
                                 "Shop layer",   "Choice layer", "Balloon layer",  "Top layer", "Fade layer"};
    ASSERT_EQ(level->getLayers().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(level->getLayers()[i]->getName(), names[i]);
        EXPECT_EQ(level->getLayers()[i]->getTag(), i);
    }
    const std::vector<Layer*> roles = {level->getGameLayer(),   level->getGridLayer(),   level->getGuiMenuLayer(),
                                       level->getGuiLayer(),    level->getSystemLayer(), level->getShopLayer(),
                                       level->getChoiceLayer(), level->getBalloonLayer(), level->getTopLayer(),
                                       level->getFadeLayer()};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(roles[i], level->getLayers()[i].get()) << names[i];

    ASSERT_NE(level->getGrid(), nullptr);
    EXPECT_EQ(level->getGrid()->getGridWidth(), 4);
    EXPECT_EQ(level->getGrid()->getGridHeight(), 3);
    EXPECT_NE(level->getTaskSystem(), nullptr);
    EXPECT_NE(level->getHighlightBlink(), nullptr);
    ASSERT_EQ(level->getAreas().size(), 1u);
    EXPECT_EQ(level->getAreas()[0]->getParent(), level->getGridLayer());
    EXPECT_EQ(level->getView()->getLayerCount(), 3);
    ASSERT_NE(level->getGuiBar(), nullptr);
    EXPECT_EQ(level->getGuiBar()->getParent(), level->getGuiLayer());
    EXPECT_TRUE(level->getGuiLayer()->isVisible());

    // The object named by "heroId" is no character: no hero.
    EXPECT_EQ(level->getHero(), nullptr);

    // "b" lent its group to "a"; "c" stays on its own.
    Object* a = level->findObject("a");
    Object* b = level->findObject("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getObjectController(), b->getObjectController());
    EXPECT_EQ(b->getObjectController()->getFirstObject(), b);
    EXPECT_EQ(level->findObject("c")->getObjectController()->getObjects().size(), 1u);
}

TEST_F(CorLevelTest, GridRowsWidenTheGridAndAHiddenGuiStaysHidden)
{
    struct Case {
        const char* grid;
        int width, height;
    };
    const Case cases[] = {
        {"cells = {'..', '....'}, gridWidth = 3", 4, 2},
        {"cells = {'..', '....'}, gridWidth = 3, gridHeight = 5", 4, 5},
        {"cells = {'..', 7, '.'}", 2, 2},
        // No rows to count: the given sizes stand.
        {"cells = {1, 2}, gridWidth = 3, gridHeight = 2", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        const std::string description = std::string("return {class = 'CorLevel', hideGUI = true, grid = {class = "
                                                    "'Grid', cellWidth = 10, cellHeight = 10, ") +
                                        c.grid + "}}";
        SmartPtr<CorLevel> level = makeCorLevel(description.c_str());
        ASSERT_NE(level->getGrid(), nullptr);
        EXPECT_EQ(level->getGrid()->getGridWidth(), c.width);
        EXPECT_EQ(level->getGrid()->getGridHeight(), c.height);
        EXPECT_FALSE(level->getGuiLayer()->isVisible());
        EXPECT_FALSE(level->getGuiMenuLayer()->isVisible());
        EXPECT_EQ(level->getHero(), nullptr);
    }
}

TEST_F(CorLevelTest, TheScriptPreparesTheLevelBeforeItIsInitialisedAndLastMakesTheOpeningScene)
{
    run("asked = {}");
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Object', name = 'a'}},
        defaultOnPreInitialized = function(self)
            table.insert(asked, 'default ' .. tostring(self == level) .. ' ' .. self.levelDuration)
        end,
        preInitializeLevel = function(self)
            table.insert(asked, 'prepare ' .. tostring(self:getObject('a') ~= nil) .. ' ' .. self.levelDuration)
            function taskSystem:createAnimation(name, root, params)
                table.insert(asked, name .. ' ' .. tostring(root) .. ' ' .. tostring(params) .. ' ' ..
                    level.levelDuration)
                return self:newAnimation({name = name}, {})
            end
        end})");
    ASSERT_NE(level, nullptr);
    // The duration is worked out when the level is initialised.
    EXPECT_EQ(run("return table.concat(asked, ', ')").toString(), "default true 0, prepare true 0, initScene nil nil 1");
    ASSERT_EQ(level->getTaskSystem()->getAnimations().size(), 1u);
    EXPECT_EQ(level->getTaskSystem()->getAnimations()[0]->getName(), "initScene");

    // Hooks that are no functions are passed over, and no opening scene is nothing to keep.
    run("asked = {}");
    level = makeCorLevel("return {class = 'CorLevel', preInitializeLevel = 'prepare'}");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->getTaskSystem()->getAnimations().empty());
}

} // namespace
