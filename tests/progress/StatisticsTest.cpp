// A profile's lifetime statistics and its record of each shift: saved keys, lenient reading,
// merging two copies, the distance walked in metres, and what scripts reach of them.
#include "shell/ShellFixture.h"

#include "engine/script/ObjectFactory.h"
#include "game/progress/GameStatistics.h"
#include "game/progress/ShiftStatistics.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// The twelve lifetime counters, each of which a fresh record saves as the number 0.
const char* const kCounters[] = {"pixelsTraveled", "timesRegisterUsed", "starScoreChain", "cheeseProductsServed",
                                 "numTimesQuickBonus", "levelsCleanBeforeEnd", "tablesCleaned", "growProducts",
                                 "customersEntertained", "notSpilled", "silverCoinsCollected",
                                 "tablesWithCustomerWaitingCleaned"};

// Copies the engine's string list into standard strings, so gtest can compare it, order included,
// with a vector literal.
std::vector<std::string> names(const NXVector<utf8string>& list)
{
    std::vector<std::string> out;
    for (const utf8string& name : list)
        out.push_back(name.str());
    return out;
}

class StatisticsTest : public ShellTest {};

TEST_F(StatisticsTest, LifetimeCountersAreSavedReadLenientlyAndMerged)
{
    start(shellEntries(""));
    GameStatistics fresh;
    LuaVar saved = app->getLuaState()->newTable();
    // A fresh record saves every counter as 0 and choicesMade and hof as empty tables.
    fresh.save(saved);
    for (const char* key : kCounters) {
        EXPECT_TRUE(saved[key].isNumber()) << key;
        EXPECT_EQ(saved[key].toLuaVar().toNumber(), 0) << key;
    }
    EXPECT_TRUE(saved["choicesMade"].isTable());
    EXPECT_EQ(saved["choicesMade"].toLuaVar().countEntries(), 0);
    EXPECT_TRUE(saved["hof"].isTable());
    EXPECT_EQ(saved["hof"].toLuaVar().countEntries(), 0);
    // The session counters have no key.
    for (const char* key : {"comboCheckoutChain", "nrProductsBurned", "nrOfTimesDoorKnocked", "cachedPixelsPerMeter"})
        EXPECT_TRUE(saved[key].isNil()) << key;

    GameStatistics read;
    read.silverCoinsCollected = 4;
    read.hiddenObjectFound("kept");
    // Loads over a record that already holds values, so only keys that read well replace them.
    read.load(evaluate(R"(result = { pixelsTraveled = 10.25, timesRegisterUsed = 3.9, silverCoinsCollected = "12",
        growProducts = 1e300, notSpilled = 0/0, choicesMade = { "b", "a", "b", 7 }, hof = { "x", "kept", "x" } })"));
    // The distance is a float and keeps its fraction.
    EXPECT_FLOAT_EQ(read.pixelsTraveled, 10.25f);
    // Whole counters cut 3.9 to 3.
    EXPECT_EQ(read.timesRegisterUsed, 3);
    // Text is no number, so the earlier 4 stays.
    EXPECT_EQ(read.silverCoinsCollected, 4);
    // 1e300 does not fit an int32 and reads as its largest value.
    EXPECT_EQ(read.growProducts, 2147483647);
    // NaN reads as 0.
    EXPECT_EQ(read.notSpilled, 0);
    // choicesMade is a set: the repeated b is dropped and the number 7 becomes the text "7".
    EXPECT_EQ(read.choicesMade, (std::set<std::string>{"7", "a", "b"}));
    // hof adds after the existing kept, and the repeat x and the kept already there are skipped.
    EXPECT_EQ(names(read.hiddenObjectsFound), (std::vector<std::string>{"kept", "x"}));
    // Tables that are not there add nothing.
    read.load(evaluate("result = { choicesMade = 5, hof = 'x' }"));
    // Still the three choices from the first load.
    EXPECT_EQ(read.choicesMade.size(), 3u);

    GameStatistics found;
    for (const char* name : {"a", "b", "a"})
        found.hiddenObjectFound(name);
    // The list keeps first-found order and ignores a repeat.
    EXPECT_EQ(names(found.hiddenObjectsFound), (std::vector<std::string>{"a", "b"}));
    GameStatistics other;
    other.hiddenObjectFound("b");
    other.hiddenObjectFound("c");
    other.pixelsTraveled = 10.5f;
    other.tablesCleaned = 5;
    other.nrProductsBurned = 9;
    other.addChoiceMade("k");
    found.pixelsTraveled = 10.25f;
    found.tablesCleaned = 7;
    found.timesRegisterUsed = 2;
    // Found objects join as a, b, c; lifetime counters take the larger value (10.5 over 10.25, 7
    // over 5, 2 over 0); the session counter nrProductsBurned is not merged in; choicesMade gains
    // k.
    found.merge(other);
    EXPECT_EQ(names(found.hiddenObjectsFound), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FLOAT_EQ(found.pixelsTraveled, 10.5f);
    EXPECT_EQ(found.tablesCleaned, 7);
    EXPECT_EQ(found.timesRegisterUsed, 2);
    EXPECT_EQ(found.nrProductsBurned, 0);
    EXPECT_EQ(found.choicesMade, (std::set<std::string>{"k"}));
    // Merging the other way, other takes found's 7 but keeps its own 9 products burned.
    other.merge(found);
    EXPECT_EQ(other.tablesCleaned, 7);
    EXPECT_EQ(other.nrProductsBurned, 9);
}

TEST_F(StatisticsTest, TheDistanceWalkedIsInMetresOfTheFirstUsableScale)
{
    start(shellEntries(""));
    GameStatistics stats;
    // 1000 pixels, divided below by each scale read from the Lua global.
    stats.pixelsTraveled = 1000;
    // No scale yet, none that can divide, or one that is no number: no distance.
    for (const char* scale : {"pixelsPerMeter = nil", "pixelsPerMeter = 0", "pixelsPerMeter = -4",
                              "pixelsPerMeter = '50'", "pixelsPerMeter = 0/0"}) {
        evaluate(scale);
        EXPECT_EQ(stats.travelProgress(), 0.0f) << scale;
    }
    // A scale of 1 or less is read again at every call.
    evaluate("pixelsPerMeter = 0.5");
    // 1000 / 0.5 = 2000, and 0.5 is not kept because it is no more than 1.
    EXPECT_FLOAT_EQ(stats.travelProgress(), 2000.0f);
    evaluate("pixelsPerMeter = 50");
    // 1000 / 50 = 20, and 50 is kept as this record's scale.
    EXPECT_FLOAT_EQ(stats.travelProgress(), 20.0f);
    // A usable one stays for the run.
    evaluate("pixelsPerMeter = 100");
    // The kept 50 is used, not 100, so the result is still 20.
    EXPECT_FLOAT_EQ(stats.travelProgress(), 20.0f);
    evaluate("pixelsPerMeter = 1e-44");
    // far has no kept scale of its own, so it reads 1e-44; 3e38 / 1e-44 is beyond float range, and
    // the result is 0.
    GameStatistics far;
    far.pixelsTraveled = 3e38f;
    EXPECT_EQ(far.travelProgress(), 0.0f);
}

TEST_F(StatisticsTest, AShiftRecordIsSavedReadLenientlyAndMerged)
{
    start(shellEntries(""));
    ShiftStatistics fresh;
    LuaVar saved = app->getLuaState()->newTable();
    // A fresh record saves four flags as false, highestScore as -1, completedLevel as -2 and the
    // four counts as 0.
    fresh.save(saved);
    EXPECT_TRUE(saved["foundMouse"].toLuaVar() == false);
    EXPECT_TRUE(saved["goldenHeart"].toLuaVar() == false);
    EXPECT_TRUE(saved["hsghic"].toLuaVar() == false);
    EXPECT_TRUE(saved["sua"].toLuaVar() == false);
    EXPECT_EQ(saved["highestScore"].toInt(), -1);
    EXPECT_EQ(saved["completedLevel"].toInt(), -2);
    for (const char* key : {"numTimesShiftFinished", "ncl", "ncs", "ncstm"})
        EXPECT_EQ(saved[key].toInt(), 0) << key;

    ShiftStatistics read;
    read.load(evaluate(R"(result = { foundMouse = true, goldenHeart = 1, highestScore = 1e300, ncl = "2",
        ncs = 4.8, ncstm = -1e300, completedLevel = false, hsghic = true, sua = "yes" })"));
    EXPECT_TRUE(read.foundMouse);
    // 1 is no boolean, so goldenHeart stays false; sua = "yes" likewise leaves sua false.
    EXPECT_FALSE(read.goldenHeart);
    // 1e300 reads as the int32 maximum and -1e300 as the int32 minimum.
    EXPECT_EQ(read.highestScore, 2147483647);
    // ncl takes no text: "2" leaves it at 0.
    EXPECT_EQ(read.ncl, 0);
    // 4.8 is cut to 4.
    EXPECT_EQ(read.ncs, 4);
    EXPECT_EQ(read.ncstm, -2147483647 - 1);
    // false is no number, so completedLevel keeps -2.
    EXPECT_EQ(read.completedLevel, -2);
    EXPECT_TRUE(read.hsghic);
    EXPECT_FALSE(read.sua);
    // Unlike ncl, completedLevel reads text: '3' gives 3.
    read.load(evaluate("result = { completedLevel = '3' }"));
    EXPECT_EQ(read.completedLevel, 3);

    // The two served counts, then the served, lost and moods expected after the merge.
    struct Case {
        int mineServed, theirServed;
        int served, lost, moods;
    };
    // Served takes the larger count. Lost (ncl) and moods (ncstm) come from the record with more
    // served, or from mine on a tie: 3 vs 5 takes their 2 and 20, while 5 vs 3 and 5 vs 5 keep my
    // 1 and 10.
    const Case cases[] = {{3, 5, 5, 2, 20}, {5, 3, 5, 1, 10}, {5, 5, 5, 1, 10}};
    for (const Case& c : cases) {
        ShiftStatistics mine, theirs;
        mine.ncs = c.mineServed;
        mine.ncl = 1;
        mine.ncstm = 10;
        mine.hsghic = true;
        mine.sua = true;
        mine.completedLevel = 2;
        mine.highestScore = 300;
        theirs.ncs = c.theirServed;
        theirs.ncl = 2;
        theirs.ncstm = 20;
        theirs.foundMouse = true;
        theirs.completedLevel = -1;
        theirs.highestScore = 500;
        theirs.numTimesShiftFinished = 4;
        // Whatever the served counts, hsghic stays true, sua ends false, foundMouse comes in true,
        // completedLevel keeps the larger 2, highestScore takes 500 and numTimesShiftFinished
        // takes 4.
        mine.merge(theirs);
        EXPECT_EQ(mine.ncs, c.served);
        EXPECT_EQ(mine.ncl, c.lost);
        EXPECT_EQ(mine.ncstm, c.moods);
        EXPECT_TRUE(mine.hsghic);
        EXPECT_FALSE(mine.sua);
        EXPECT_TRUE(mine.foundMouse);
        EXPECT_FALSE(mine.goldenHeart);
        EXPECT_EQ(mine.completedLevel, 2);
        EXPECT_EQ(mine.highestScore, 500);
        EXPECT_EQ(mine.numTimesShiftFinished, 4);
    }
}

TEST_F(StatisticsTest, ScriptsMakeBothByNameAndReachTheirNames)
{
    start(shellEntries(""));
    ObjectFactory* factory = app->getObjectFactory();
    // Registers each factory under the class name that a description's class key gives.
    factory->registerSharedFactory("GameStatistics", std::make_shared<GameStatistics::GameStatisticsFactory>());
    factory->registerSharedFactory("ShiftStatistics", std::make_shared<ShiftStatistics::ShiftStatisticsFactory>());
    LuaVar description = evaluate("result = { class = 'GameStatistics', pixelsTraveled = 500, hof = { 'a' } }");
    // createShared picks the factory by the description's class key and gives back the shared
    // object.
    const auto made = std::dynamic_pointer_cast<GameStatistics>(factory->createShared(description));
    ASSERT_NE(made, nullptr);
    // The description is read as a saved table.
    EXPECT_FLOAT_EQ(made->pixelsTraveled, 500.0f);
    // Publishes made's Lua table as the global stats for the script below.
    app->getLuaGlobal("stats") = made->getLuaTable();
    const LuaVar seen = evaluate(R"(
        pixelsPerMeter = 25
        stats:incTimesRegisterUsed() stats:incComboCheckoutChain() stats:incComboCheckoutChain()
        stats:incNrProductsBurned() stats:incNrOfTImesDoorKnocked() stats:incGrowProducts() stats:incTimesNotSpilled()
        stats:hiddenObjectFound("b") stats:hiddenObjectFound("a")
        local chain = 0
        stats:resetComboCheckoutChain()
        stats.travelProgress = 3
        stats:setup({ silverCoinsCollected = 8 })
        result = { travel = stats.travelProgress })");
    // Reads 500 / 25 = 20; the script's write of 3 to travelProgress leaves the value it reads at
    // 20.
    EXPECT_FLOAT_EQ(static_cast<float>(seen["travel"].toLuaVar().toNumber()), 20.0f);
    EXPECT_EQ(made->timesRegisterUsed, 1);
    // Two increments followed by the reset leave 0.
    EXPECT_EQ(made->comboCheckoutChain, 0);
    EXPECT_EQ(made->nrProductsBurned, 1);
    EXPECT_EQ(made->nrOfTimesDoorKnocked, 1);
    EXPECT_EQ(made->growProducts, 1);
    EXPECT_EQ(made->notSpilled, 1);
    // A script's setup reads its table like a saved one, so silverCoinsCollected becomes 8.
    EXPECT_EQ(made->silverCoinsCollected, 8);
    // a came in first from the description's hof, so the script's b follows it and its a is a
    // repeat.
    EXPECT_EQ(names(made->hiddenObjectsFound), (std::vector<std::string>{"a", "b"}));

    description = evaluate("result = { class = 'ShiftStatistics', foundMouse = true, ncs = 3 }");
    const auto record = std::dynamic_pointer_cast<ShiftStatistics>(factory->createShared(description));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ncs, 3);
    app->getLuaGlobal("record") = record->getLuaTable();
    // A script write of false to foundMouse still reads back true.
    EXPECT_TRUE(evaluate("record.foundMouse = false result = record.foundMouse") == true);
}

} // namespace
