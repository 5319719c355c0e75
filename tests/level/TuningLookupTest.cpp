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

} // namespace
