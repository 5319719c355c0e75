// The current level and its teardown, the animation root, layers and their roles, areas, the grid's
// attachment and the resource index.
#include "LevelFixture.h"

#include "engine/modifiers/ModifierGroup.h"
#include "game/level/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

// Notes, when it is torn down, whom the global "level" names and whether it is still current.
class WatchedLevel : public Level {
public:
    explicit WatchedLevel(std::vector<std::string>* journal) : m_journal(journal) {}
    void onDestroy() override
    {
        const LuaVar global = getLuaTable().getGlobals()["level"].toLuaVar();
        m_journal->push_back(std::string("level names ") + (global == getLuaTable() ? "me" : "another") +
                             (getLevelPtr() == this ? ", current" : ", not current"));
    }

private:
    std::vector<std::string>* m_journal;
};

using LevelCoreTest = NX2::test::LevelTest;

} // namespace

TEST_F(LevelCoreTest, ASecondLevelTearsTheFirstDownAfterTheGlobalNamesIt)
{
    std::vector<std::string> journal;
    SmartPtr<Level> first(new WatchedLevel(&journal));
    EXPECT_EQ(Level::getLevelPtr(), first.get());
    EXPECT_TRUE(journal.empty());

    SmartPtr<Level> second(new Level());
    EXPECT_EQ(journal, (std::vector<std::string>{"level names another, current"}));
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(Level::getLevelPtr(), second.get());
    EXPECT_TRUE(state->getGlobals()["level"].toLuaVar() == second->getLuaTable());
    // The score opens clamped at 0 once the level is current.
    EXPECT_TRUE(second->getScore().clamped);
    EXPECT_EQ(second->getScore().min, 0);

    // Only the owner's reference keeps the torn-down level alive.
    EXPECT_EQ(first->getRefCount(), 1);
}

TEST_F(LevelCoreTest, DestroyingTheCurrentLevelLeavesNoAccessorAnswering)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    level->createGrid(run("return {class = 'Grid', gridWidth = 4, gridHeight = 3, cellWidth = 10, cellHeight = 10}"));
    EXPECT_EQ(Level::getCurrentGrid(), level->getGrid());
    ASSERT_NE(level->getGrid(), nullptr);
    EXPECT_EQ(level->getGrid()->getParent(), level->getGridLayer());

    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot("one");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Level::getAnimationRoot("two"), root);
    EXPECT_EQ(root->getName(), "Level Animation Root");

    Level::destroy(level);
    EXPECT_TRUE(level);
    EXPECT_TRUE(level->isObsolete());
    EXPECT_EQ(Level::getLevelPtr(), nullptr);
    EXPECT_EQ(Level::getCurrentGrid(), nullptr);
    const std::shared_ptr<ModifierGroup> a = Level::getAnimationRoot("fallback");
    const std::shared_ptr<ModifierGroup> b = Level::getAnimationRoot("fallback");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, root);
    EXPECT_EQ(a->getName(), "fallback");

    // Destroying a level that is not current touches nothing else.
    SmartPtr<Level> next = makeLevel();
    Level::destroy(level);
    EXPECT_EQ(Level::getLevelPtr(), next.get());
    SmartPtr<Level> none;
    Level::destroy(none);
    EXPECT_EQ(Level::getLevelPtr(), next.get());
}

TEST_F(LevelCoreTest, TheAnimationRootOutlivesQuietFramesUntilItsLevelIsGone)
{
    SmartPtr<Level> level = makeLevel();
    const std::shared_ptr<ModifierGroup> root = level->getOwnAnimationRoot();
    ASSERT_NE(root, nullptr);
    // Frames with nothing to run leave it in the scene's tree: a step added later runs.
    frame(10);
    frame(10);
    const auto step = NX2::test::timed(15);
    root->add(step);
    frame(10);
    frame(10);
    EXPECT_EQ(step->ticks, 2);
    EXPECT_TRUE(step->isDone());
    EXPECT_EQ(root->getParent(), scene->getModifierRoot());
    // A gone level's root leaves once it has run empty.
    Level::destroy(level);
    frame(10);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST_F(LevelCoreTest, CreatingLayersAgainClearsTheRolesBeforeTheNewOnesCome)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    std::vector<SmartPtr<Layer>> old(level->getLayers().begin(), level->getLayers().end());
    ASSERT_EQ(old.size(), 10u);
    level->createLayers(10);
    for (const SmartPtr<Layer>& layer : old)
        EXPECT_TRUE(layer->isObsolete());
    EXPECT_EQ(level->getGameLayer(), nullptr);
    EXPECT_EQ(level->getGridLayer(), nullptr);
    EXPECT_EQ(level->getGuiLayer(), nullptr);
    ASSERT_EQ(level->getLayers().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(level->getLayers()[i]->getTag(), i);
        EXPECT_EQ(level->getLayers()[i]->getParent(), level.get());
        EXPECT_FALSE(level->getLayers()[i]->isObsolete());
    }
    // The new layers stand behind nothing old: after the purge they are the level's layer children in
    // order (the level's hints node, made by its setup, stands before them).
    frame(0);
    std::vector<GameNode*> children;
    for (GameNode* child = level->getFirstChild(); child; child = child->getSibling()) {
        if (dynamic_cast<Layer*>(child))
            children.push_back(child);
    }
    ASSERT_EQ(children.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(children[i], level->getLayers()[i].get());

    level->createLayers(0);
    EXPECT_TRUE(level->getLayers().empty());
}

TEST_F(LevelCoreTest, RoleSettersReplaceByCountAndGridLayerAttachesTheGrid)
{
    SmartPtr<Level> level = makeLevel();
    level->createLayers(3);
    SmartPtr<Layer> layer = level->getLayers()[1];
    const int32_t held = layer->getRefCount();
    level->setGameLayer(layer);
    level->setGameLayer(layer);
    EXPECT_EQ(layer->getRefCount(), held + 1);
    level->setGameLayer(SmartPtr<Layer>());
    EXPECT_EQ(layer->getRefCount(), held);

    // No grid yet: nothing to attach; the grid goes to the grid layer when it is made.
    level->setGridLayer(level->getLayers()[0]);
    EXPECT_EQ(level->getLayers()[0]->getFirstChild(), nullptr);
    level->createGrid(run("return {class = 'Grid', gridWidth = 2, gridHeight = 2, cellWidth = 5, cellHeight = 5}"));
    EXPECT_EQ(level->getGrid()->getParent(), level->getLayers()[0].get());
    // A new grid layer while a grid exists takes the grid as its last child.
    SmartPtr<GameNode> other(new GameNode("other"));
    level->getLayers()[2]->addChild(other.get());
    level->setGridLayer(level->getLayers()[2]);
    EXPECT_EQ(level->getLayers()[2]->getLastChild(), level->getGrid());
}

TEST_F(LevelCoreTest, AreasComeThroughTheFactoryAndOnlyAreasAreKept)
{
    SmartPtr<Level> level = makeLevel();
    level->addAreas(run(R"(return {
        {class = "Area", entranceList = {{x = 1, y = 2}}},
        {class = "SpriteExt"},
        {name = "no class"},
    })"));
    ASSERT_EQ(level->getAreas().size(), 1);
    SmartPtr<Area> area = level->getAreas()[0];
    EXPECT_EQ(area->getEntrances()[0], (Point_t<float>{1, 2}));
    level->removeAreas();
    EXPECT_TRUE(level->getAreas().empty());
    EXPECT_TRUE(area->isObsolete());
}

TEST_F(LevelCoreTest, StoryCountsDecidePlayingAndStoryRunning)
{
    SmartPtr<Level> level = makeLevel();
    level->startStory(false, false);
    level->startStory(false, false);
    level->endStory(false);
    EXPECT_FALSE(level->isPlaying());
    EXPECT_TRUE(level->isStoryRunning());
    level->endStory(false);
    level->endStory(false);
    EXPECT_EQ(level->getStoryCount(), 0);
    EXPECT_TRUE(level->isPlaying());
}

TEST_F(LevelCoreTest, LayerResourcesAreListedUnderTheirBaseName)
{
    SmartPtr<Level> level = makeLevel();
    EXPECT_TRUE(level->hasResource("b_walk_tray", "s"));
    EXPECT_TRUE(level->hasResource("b_walk_tray", "s"));
    EXPECT_FALSE(level->hasResource("b_walk_tray=layer", "s"));
    EXPECT_EQ(level->getLayerResource("b_walk_tray"), "b_walk_tray=layer");
    EXPECT_EQ(level->getLayerResource("box"), "");
    EXPECT_TRUE(level->hasResource("box", "default"));
    EXPECT_FALSE(level->hasResource("box", "icons"));
    EXPECT_FALSE(level->hasResource("box", ""));
    EXPECT_TRUE(check("return level:hasResource('coin', 'shop') and not level:hasResource('coin', 'icons')"));
}
