// Tuning values read their tables' fields through the native class look-up and what its walks
// learned in the same table epoch; an answer must always be the one a script read gives.
#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

using TuningLookupTest = NX2::test::PlayerLevelTest;

// A class whose own look-up is a script function answers through it even when another class's
// chain, read just before in the same epoch, goes through it as a plain table and found nothing.
TEST_F(TuningLookupTest, AClassWithItsOwnLookUpIsAskedEvenWhereAnotherChainWentThroughIt)
{
    SmartPtr<Level> level = makeLevel();
    ASSERT_TRUE(level);
    run(R"(
        local Own = createClass('TuningOwnLookUp', 'SpriteExt')
        rawset(Own, '__index', function(object, key)
            if key == 'valueMultipliers' then return {k = 3} end
            return getClass('SpriteExt')[key]
        end)
        local Through = createClass('TuningThrough', 'SpriteExt')
        rawset(Through, '__base', Own)
        setmetatable(Through, {__index = Own}))");
    const auto make = [&](const char* className) {
        return app->getObjectFactory()->create(run((std::string("return {class = '") + className + "'}").c_str()));
    };
    SmartPtr<GameNode> through = make("TuningThrough");
    SmartPtr<GameNode> own = make("TuningOwnLookUp");
    ASSERT_TRUE(through && own);
    state->getGlobals()["through"] = through->getLuaTable();
    state->getGlobals()["own"] = own->getLuaTable();
    run("rawset(level, 'getDifficultyValue', function(self, entry) return entry end)");

    // Both reads in one script call: nothing runs between them that ends the epoch but the reads.
    EXPECT_EQ(run("return through:calcValue({'k', 5}) .. ' ' .. own:calcValue({'k', 5})").toString(), "5 15");
    EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 5.0f, through.get()), 5.0f);
    EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 5.0f, own.get()), 15.0f);
}

// What the converter writes is seen by every later read of the same value: the fields read ahead
// before it ran are read again, whether it adds, drops or changes a table on the object's class or
// the level.
TEST_F(TuningLookupTest, ReadsAfterTheConverterSeeWhatItWrote)
{
    SmartPtr<Level> level = makeLevel();
    ASSERT_TRUE(level);
    run("TuningWrites = createClass('TuningWrites', 'SpriteExt')");
    SmartPtr<GameNode> made = app->getObjectFactory()->create(run("return {class = 'TuningWrites', k = 5}"));
    ASSERT_TRUE(made);
    state->getGlobals()["made"] = made->getLuaTable();
    struct Case {
        const char* what;
        const char* setUp;
        const char* write;
        float expected;
    };
    const Case cases[] = {
        {"a multiplier added to the class", "", "TuningWrites.valueMultipliers = {k = 3}", 15.0f},
        {"a class's multiplier dropped", "TuningWrites.upgradeMultipliers = {k = 3}",
         "TuningWrites.upgradeMultipliers = nil", 5.0f},
        {"a class's multiplier changed", "TuningWrites.upgradeMultipliers = {k = 3}",
         "TuningWrites.upgradeMultipliers.k = 4", 20.0f},
        {"an adder added to the level", "", "level.valueAdders = {k = 1}", 6.0f},
        {"the object's own adder dropped", "made.upgradeAdders = {k = 1}", "made.upgradeAdders = nil", 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(R"(TuningWrites.valueMultipliers, TuningWrites.upgradeMultipliers = nil, nil
            level.valueAdders, made.upgradeAdders = nil, nil)");
        run(c.setUp);
        run((std::string("rawset(level, 'getDifficultyValue', function(self, entry) ") + c.write +
             " return entry end)")
                .c_str());
        EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 1.0f, made.get()), c.expected);
    }
}

// A getter that names a field part-way answers it through the script, once, in its turn: the fields
// before it are read ahead, the ones after it are read again after it ran and see what it wrote.
TEST_F(TuningLookupTest, AGetterPartWayIsAskedInItsTurnAndWhatItWritesIsSeen)
{
    SmartPtr<Level> level = makeLevel();
    ASSERT_TRUE(level);
    run(R"(calls = {}
        local Getting = createClass('TuningGetting', 'SpriteExt')
        rawset(Getting, '__getters', {timedValueMultipliers = function(self)
            table.insert(calls, 'getter')
            rawset(Getting, 'valueAdders', {k = 1})
            return {k = 2}
        end})
        rawset(level, 'getDifficultyValue', function(self, entry)
            table.insert(calls, tostring(entry))
            return entry
        end))");
    SmartPtr<GameNode> made = app->getObjectFactory()->create(run("return {class = 'TuningGetting', k = 5}"));
    ASSERT_TRUE(made);
    state->getGlobals()["made"] = made->getLuaTable();
    run("made.valueMultipliers = {k = 3} calls = {}");

    EXPECT_FLOAT_EQ(level->getDifficultyValue("k", 1.0f, made.get()), 31.0f);
    EXPECT_EQ(run("return table.concat(calls, ' ')").toString(), "5 3 getter 2 1");
}

} // namespace
