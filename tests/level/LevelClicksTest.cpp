// The running level's answers to the player and to scripts: releases of the left button and the
// story keys, named triggers for the scene, and the walk checks.
#include "LevelFixture.h"

#include "game/objects/Grid.h"
#include "game/tasks/Target.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace NX2;

namespace {

// Notes every command with whether the level sent it.
class RecordingScene : public Scene {
public:
    explicit RecordingScene(SceneManager* manager) : Scene(manager) {}
    void handleCommand(const utf8string& command, BaseObject* sender) override
    {
        commands.emplace_back(command.str(), sender == Level::getLevelPtr());
    }
    std::vector<std::pair<std::string, bool>> commands;
};

class LevelClicksTest : public test::LevelTest {};

TEST_F(LevelClicksTest, NextLevelAndTheFinalAnimationGoToTheCurrentScene)
{
    SmartPtr<RecordingScene> recorder(new RecordingScene(scenes.get()));
    scenes->show(recorder);
    SmartPtr<Level> level = makeLevel();

    EXPECT_FALSE(level->handleTrigger("nextLevel", LuaVar()));
    EXPECT_FALSE(level->handleTrigger("open", LuaVar()));
    EXPECT_FALSE(level->handleTrigger("finalAnimEnd", LuaVar()));
    EXPECT_EQ(recorder->commands,
              (std::vector<std::pair<std::string, bool>>{{"nextLevel", true}, {"finalAnimEnd", true}}));

    // No current scene: nothing to tell, still false.
    scenes->show(SmartPtr<Scene>());
    EXPECT_FALSE(level->handleTrigger("nextLevel", LuaVar()));
    EXPECT_EQ(recorder->commands.size(), 2u);
}

TEST_F(LevelClicksTest, WalkChecksAskTheFinderWithNothingBlocking)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    // A wall across the whole grid: cells flagged closed and stamped occupied.
    level->createGrid(run("return {class = 'Grid', gridWidth = 5, gridHeight = 5, cellWidth = 10, cellHeight = 10,"
                          " flags = {'0 0 0 0 0', '0 0 0 0 0', '1 1 1 1 1', '0 0 0 0 0', '0 0 0 0 0'}}"));
    ASSERT_EQ(level->getGrid()->nodeAt(2, 2).occupancyCount, 1);

    struct Case {
        Point_t<float> from, to;
        bool walks;
    };
    const Case cases[] = {
        {{5, 5}, {45, 45}, true},   // through the wall: flags and counts block nothing here
        {{5, 5}, {45, 5}, true},    // along a row
        {{1, 1}, {9.4f, 9.4f}, false}, // within one cell
        {{5, 5}, {9.6f, 5}, true},  // rounded into the next cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.x) + ", " + std::to_string(c.to.y));
        EXPECT_EQ(level->canWalkFromTo(Target::point(c.from), Target::point(c.to)), c.walks);
    }

    // Without "validPosition" no search at all, even within one cell; with it, from there.
    EXPECT_TRUE(level->canWalkTo(Target::point(1, 1)));
    run("level.validPosition = {x = 2, y = 2}");
    EXPECT_FALSE(level->canWalkTo(Target::point(1, 1)));
    EXPECT_TRUE(level->canWalkTo(Target::point(45, 45)));
}

} // namespace
