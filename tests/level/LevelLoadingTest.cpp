// Loading a level's scripts, the generic part of its description and its tuning values.
#include "LevelFixture.h"

#include "engine/app/PlayerManager.h"
#include "game/feedback/Hints.h"
#include "game/progress/Player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include "support/TestPaths.h"

using namespace NX2;

namespace {

class LevelLoadingTest : public NX2::test::PlayerLevelTest {
protected:
    std::string text(const char* code) { return run(code).toString().str(); }
};

} // namespace

TEST_F(LevelLoadingTest, LoadingClearsTheLastLevelsGlobalsThenRunsTheLevelAndItsAnimationScripts)
{
    folder.write("script/remembered.lua", "reruns = (reruns or 0) + 1 table.insert(writes or {}, 'rerun')");
    folder.write("script/levels/x_1.lua", "levelDesc = {class = 'Level', sawLevel = tostring(level)}");
    folder.write("script/animations/x_1_animations.lua", "animationsDesc = {{'walk'}, {'run'}}");
    folder.write("script/animations/kitchen_animations.lua",
                 "sawOwn = tostring(animationsDesc) animationsDesc = {{'cook'}}");
    state->runFile("script/remembered.lua", 1, false);

    // Every global of the old level lives behind the metatable, so each write to it shows.
    run(R"(
        writes = {}
        local store = {}
        for _, name in ipairs{'levelDesc', 'level', 'animationsList', 'taskSystem', 'event', 'hints', 'eventBar',
                              'hero', 'mirel', 'kalvo', 'cleaner', 'entertainer', 'tray'} do
            store[name] = true
        end
        setmetatable(_G, {__index = store, __newindex = function(_, key, value)
            table.insert(writes, key .. '=' .. type(value))
            store[key] = value
        end}))");
    Level::loadDescriptions("script/levels/x_1.lua");
    run("local store = getmetatable(_G).__index setmetatable(_G, nil) for k, v in pairs(store) do rawset(_G, k, v) end");

    EXPECT_EQ(text("return table.concat(writes, ' ')"),
              "levelDesc=nil level=nil animationsList=nil taskSystem=nil event=nil hints=nil eventBar=nil hero=nil "
              "mirel=nil kalvo=nil cleaner=nil entertainer=nil tray=nil resourceList=table rerun levelDesc=table "
              "animationsList=table animationsDesc=nil animationsDesc=table animationsDesc=nil sawOwn=string "
              "animationsDesc=table");
    EXPECT_EQ(run("return reruns").toInt(), 2);
    EXPECT_EQ(text("return levelDesc.sawLevel"), "nil");
    // The room script saw no leftovers of the level's own animation script.
    EXPECT_EQ(text("return sawOwn"), "nil");
    EXPECT_EQ(text("local names = {} for i, a in ipairs(animationsList) do names[i] = a[1] end "
                   "return table.concat(names, ' ')"),
              "walk run cook");
    EXPECT_EQ(text("return levelDesc.levelFileName"), "x_1");
}

TEST_F(LevelLoadingTest, AnimationScriptsAreFoundBesideOrInPlaceOfTheLevelsFolder)
{
    struct Row {
        const char* levelFile;
        const char* levelScript;
        const char* animationFile;
        const char* entries;
        const char* fileName;
    };
    const Row rows[] = {
        {"script/levels/endscene_1.lua", "levelDesc = {}", "script/animations/endscene_1_animations.lua",
         "own room", "endscene_1"},
        // Without "/levels/" the folder stays.
        {"script/other/y_2.lua", "levelDesc = {}", "script/other/y_2_animations.lua", "own room", "y_2"},
        {"a/levels/b/levels/z.lua", "levelDesc = {}", "a/animations/b/animations/z_animations.lua", "own room", "z"},
        // A failing level script leaves no description, and loading goes on.
        {"script/levels/broken.lua", "error('broken level')", "script/animations/broken_animations.lua", "own room",
         nullptr},
        // A level without an animation script of its own has the room's alone.
        {"script/levels/lone.lua", "levelDesc = {}", "script/animations/elsewhere_animations.lua", "room", "lone"},
    };
    folder.write("script/animations/kitchen_animations.lua", "animationsDesc = {{'room'}}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levelFile);
        folder.write(row.levelFile, row.levelScript);
        folder.write(row.animationFile, "animationsDesc = {{'own'}}");
        run("levelDesc = {stale = true}");
        Level::loadDescriptions(row.levelFile);
        EXPECT_EQ(text("local names = {} for i, a in ipairs(animationsList) do names[i] = a[1] end "
                       "return table.concat(names, ' ')"),
                  row.entries);
        if (row.fileName) {
            EXPECT_EQ(text("return levelDesc.levelFileName"), row.fileName);
        } else {
            EXPECT_TRUE(run("return levelDesc").isNil());
        }
    }

    // The room's placeholder name stands for the pool.
    folder.write("script/animations/pool_animations.lua", "animationsDesc = {{'swim'}}");
    run("shifts[1].room = '<roomname>'");
    Level::loadDescriptions("script/levels/lone.lua");
    EXPECT_EQ(text("return animationsList[1][1]"), "swim");
}

TEST_F(LevelLoadingTest, SetupTakesCallableHooksTheLayoutIdAndOneHintsNode)
{
    player->setLevelScriptPath("script/levels/endscene_1.lua");
    run("function myClick() end");
    SmartPtr<Level> level = makeLevel(R"(return {class = 'Level', onClick = 'myClick', onMouseDown = '5',
        onMouseUp = 5, onObjectDrop = function() return 'dropped' end, handleTrigger = 'nothing + 1',
        layoutId = 'hall', x = 12})");
    ASSERT_NE(level, nullptr);
    state->getGlobals()["lv"] = level->getLuaTable();
    EXPECT_TRUE(check("return rawget(lv, 'onClick') == myClick"));
    EXPECT_TRUE(check("return rawget(lv, 'onObjectDrop')() == 'dropped'"));
    // An expression giving a number, a number and a failing expression leave the fields unset.
    EXPECT_TRUE(check("return rawget(lv, 'onMouseDown') == nil and rawget(lv, 'onMouseUp') == nil "
                      "and rawget(lv, 'handleTrigger') == nil"));
    EXPECT_EQ(level->layoutId, "hall");
    EXPECT_FLOAT_EQ(level->getX(), 12.0f);

    Hints* hints = level->getHints();
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->getParent(), level.get());
    EXPECT_TRUE(state->getGlobals()["hints"].toLuaVar() == hints->getLuaTable());
    EXPECT_EQ(level->getShowKeywords(), (NXVector<utf8string>{"endscene_1"}));

    // A second setup keeps its hints node, appends the keyword again and keeps a layout id it is not given.
    level->setup(run("return {layoutId = 7}"));
    EXPECT_EQ(level->getHints(), hints);
    int hintNodes = 0;
    for (GameNode* child = level->getFirstChild(); child; child = child->getNext())
        hintNodes += dynamic_cast<Hints*>(child) ? 1 : 0;
    EXPECT_EQ(hintNodes, 1);
    EXPECT_EQ(level->getShowKeywords(), (NXVector<utf8string>{"endscene_1", "endscene_1"}));
    EXPECT_EQ(level->layoutId, "hall");
    EXPECT_TRUE(check("return rawget(lv, 'onClick') == myClick"));
}

TEST_F(LevelLoadingTest, TuningValuesTakeABaseThenFactorsThenAddends)
{
    SmartPtr<Level> level = makeLevel();
    SmartPtr<GameNode> object = app->getObjectFactory()->create(run("return {class = 'SpriteExt'}"));
    ASSERT_NE(object, nullptr);
    state->getGlobals()["o"] = object->getLuaTable();
    run("function convert(self, entry) if type(entry) == 'table' then return entry[1] end return entry end");
    const char* clear = R"(
        for _, name in ipairs{'values', 'valueMultipliers', 'timedValueMultipliers', 'upgradeMultipliers',
                              'valueAdders', 'timedValueAdders', 'upgradeAdders', 'k'} do
            rawset(level, name, nil) rawset(o, name, nil)
        end
        rawset(level, 'getDifficultyValue', convert)
        rawset(rawget(getClass('SpriteExt'), '__getters'), 'valueAdders', nil)
        getClass('SpriteExt').k = nil getClass('Level').values = nil)";

    struct Row {
        const char* tables;
        bool withObject;
        float value;
    };
    const Row rows[] = {
        {"level.values = {k = 2}", false, 2.0f},
        {"level.values = {k = 2} level.valueMultipliers = {k = 3}", false, 6.0f},
        {"level.values = {k = 2} level.valueMultipliers = {k = 3} level.valueAdders = {k = 1}", false, 7.0f},
        // Without a base the default takes the factors and addends.
        {"level.valueMultipliers = {k = 3} level.valueAdders = {k = 1}", false, 16.0f},
        {"level.values = {k = 2} rawset(o, 'k', 3) o.values = {k = 4}", true, 4.0f},
        {"level.values = {k = 2} rawset(o, 'k', 3)", true, 3.0f},
        {"level.values = {k = 2} rawset(o, 'k', 3)", false, 2.0f},
        // A field of the object's class is no base.
        {"level.values = {k = 2} getClass('SpriteExt').k = 9", true, 2.0f},
        // The level's own table honours its class and metatables.
        {"getClass('Level').values = {k = 8}", false, 8.0f},
        {"level.values = setmetatable({}, {__index = {k = 6}})", false, 6.0f},
        {"level.values = {k = 0}", false, 0.0f},
        {"level.values = {k = false}", false, 5.0f},
        {"level.values = 'no table' level.valueAdders = {k = 1}", false, 6.0f},
        // Every present entry goes through the converter.
        {"level.values = {k = {3}} level.valueAdders = {k = '2'}", false, 5.0f},
        {"level.values = {k = 'many'}", false, 0.0f},
        {"o.valueMultipliers = {k = 2} o.timedValueMultipliers = {k = 0.5} o.upgradeMultipliers = {k = 4} "
         "level.valueMultipliers = {k = 3} level.upgradeMultipliers = {k = 0.5}",
         true, 30.0f},
        {"o.valueAdders = {k = 1} o.timedValueAdders = {k = 2} o.upgradeAdders = {k = 3} level.valueAdders = {k = 4} "
         "level.upgradeAdders = {k = 5} level.valueMultipliers = {k = 2}",
         true, 25.0f},
        // The object's tables count only for the object.
        {"o.valueMultipliers = {k = 2} o.values = {k = 1}", false, 5.0f},
        // A table a getter of the object's class answers with.
        {"rawset(rawget(getClass('SpriteExt'), '__getters'), 'valueAdders', function() return {k = 7} end)", true,
         12.0f},
        // A table that a converter call makes is read when its turn comes.
        {"level.values = {k = 2} level.getDifficultyValue = function(self, entry) "
         "  if entry == 2 then rawset(o, 'valueAdders', {k = 1}) self.upgradeAdders = {k = 10} end return entry end",
         true, 13.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tables);
        run(clear);
        run(row.tables);
        EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 5.0f, row.withObject ? object.get() : nullptr), row.value);
    }

    run(clear);
    run("level.values = {k = -2.7, up = 2.7}");
    EXPECT_EQ(level->getDifficultyValueInt("k", nullptr), -2);
    EXPECT_EQ(level->getDifficultyValueInt("up", 9, nullptr), 2);
    EXPECT_EQ(level->getDifficultyValueInt("absent", 9, nullptr), 9);

    // The script forms: a key alone, or {key, default, object}.
    run("level.values = nil rawset(o, 'k', 3) level.valueAdders = {k = 1}");
    EXPECT_FLOAT_EQ(Level::calcValue(level.get(), run("return 'k'")), 1.0f);
    EXPECT_FLOAT_EQ(Level::calcValue(level.get(), run("return {'k', 5}")), 6.0f);
    EXPECT_FLOAT_EQ(Level::calcValue(level.get(), run("return {'k', 5, o}")), 4.0f);
    EXPECT_FLOAT_EQ(Level::calcValue(level.get(), run("return {'k', 5, {}}")), 6.0f);
    EXPECT_FLOAT_EQ(Level::calcValue(level.get(), run("return {'k', 5, level}")), 6.0f);
    run("level.valueAdders = {k = -8.5}");
    EXPECT_EQ(Level::calcValueI(level.get(), run("return {'k', 5}")), -3);

    // Without a converter every present entry counts as 0: a factor zeroes, an addend adds nothing.
    run(clear);
    run("level.getDifficultyValue = nil level.valueMultipliers = {k = 3}");
    EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 5.0f, nullptr), 0.0f);
    run("level.valueMultipliers = nil level.valueAdders = {k = 3}");
    EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 5.0f, nullptr), 5.0f);
}

TEST_F(LevelLoadingTest, TuningValuesSeeEveryChangeToTheClassesSinceTheLastRead)
{
    SmartPtr<Level> level = makeLevel();
    SmartPtr<GameNode> object = app->getObjectFactory()->create(run("return {class = 'SpriteExt'}"));
    ASSERT_NE(object, nullptr);
    state->getGlobals()["o"] = object->getLuaTable();
    run("rawset(level, 'getDifficultyValue', function(self, entry) return entry end)");
    const auto read = [&]() { return level->getDifficultyValue("k", 5.0f, object.get()); };

    // Reads in one script, with class changes between them that call nothing.
    EXPECT_EQ(text(R"(
        local seen = {o:calcValue({'k', 5})}
        getClass('SpriteExt').valueMultipliers = {k = 2}
        seen[#seen + 1] = o:calcValue({'k', 5})
        getClass('LuaObject').valueAdders = {k = 1}
        seen[#seen + 1] = o:calcValue({'k', 5})
        rawset(rawget(getClass('GameNode'), '__getters'), 'values', function() return {k = 3} end)
        seen[#seen + 1] = o:calcValue({'k', 5})
        getClass('SpriteExt').valueMultipliers = nil
        rawset(rawget(getClass('GameNode'), '__getters'), 'values', nil)
        seen[#seen + 1] = o:calcValue({'k', 5})
        return table.concat(seen, ' '))"),
              "5 10 12 8 7"); // the level's class chain shares the classes from Sprite on

    // Reads from the engine around a write by the engine, and around scripts.
    EXPECT_FLOAT_EQ(read(), 7.0f);
    run("getClass('SpriteExt').upgradeAdders = {k = 2}");
    EXPECT_FLOAT_EQ(read(), 9.0f);
    run("getClass('SpriteExt').upgradeAdders = nil");
    EXPECT_FLOAT_EQ(read(), 7.0f);
    state->getClass("Sprite").rawSet("values", run("return {k = 4}"));
    EXPECT_FLOAT_EQ(read(), 6.0f);
    run("getClass('Sprite').values.k = 8");
    EXPECT_FLOAT_EQ(read(), 10.0f);
    run("getClass('LuaObject').valueAdders = nil getClass('Sprite').values = nil");
    EXPECT_FLOAT_EQ(read(), 5.0f);
}

// The engine's class library is one of the scripts a load runs again; the classes declared so far
// and their bindings outlive it, so the next level still gets its class.
TEST_F(LevelLoadingTest, RerunningTheClassLibraryKeepsTheDeclaredClasses)
{
    std::ifstream library(NX2Test::sourcePath("/data/engine/core.lua"), std::ios::binary);
    folder.write("engine/core.lua", std::string(std::istreambuf_iterator<char>(library), {}));
    state->runFile("engine/core.lua", 1, true);
    folder.write("script/levels/plain.lua", "levelDesc = {class = 'Level'}");
    Level::loadDescriptions("script/levels/plain.lua");

    EXPECT_TRUE(check("return getClass('Level') ~= nil and rawget(getClass('Level'), 'hasResource') ~= nil"));
    SmartPtr<Level> level = makeLevel("return levelDesc");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(check("return getmetatable(level) == getClass('Level') and level.copySetupTable ~= nil"));
}
