// The restaurant level's initialisation (star scores, the script's hooks, hearts) and the end of
// its shift: stars, the result record, star money, golden heart, statistics, streaks and the
// level's telemetry record.
#include "ShiftFixture.h"

#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

class EvaluationTest : public test::ShiftTest {
protected:
    void SetUp() override
    {
        ShiftTest::SetUp();
        run("shoppingMoney1Star = 10 shoppingMoney2Star = 20 shoppingMoney3Star = 40 "
            "storyStarScores = {[1] = {[2] = {target = 500, 600, 900, 1200}, [10] = {7, 8, 9}}}");
    }

    std::string stars(const CorLevel& level)
    {
        return std::to_string(level.star1Score) + " " + std::to_string(level.star2Score) + " " +
               std::to_string(level.star3Score);
    }

    // The level's latest telemetry record.
    LuaVar record()
    {
        const LuaVar records = gatherer->getSessionTable("level");
        return records.at(records.length());
    }
};

TEST_F(EvaluationTest, StarScoresFromTheStoryTableAndTheTuningValues)
{
    struct Row {
        const char* what;
        int shift;        // the profile's current shift; -1 none
        int unlocked;     // the profile's unlocked shift
        const char* fields;
        const char* stars;
        int maximum;
    };
    const Row rows[] = {
        {"named target wins, the rest by position", 2, 1, "", "500 900 1200", 1320},
        {"no current shift: the last unlocked, at most 10", -1, 15, "", "7 8 9", 9},
        {"no entry", 3, 1, "", "1 2 3", 3},
        {"a tuning value wins", 2, 1, "values = {closeDelay = 500, star2Score = 1000}", "500 1000 1200", 1320},
        {"a larger maximum stays", 2, 1, "maximumScore = 2000", "500 900 1200", 2000},
        {"no gameplay", 2, 1, "isGamePlayLevel = false", "0 0 0", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        player->setEpisodeAndShift(1, row.shift);
        player->setUnlocked(1, row.unlocked);
        SmartPtr<CorLevel> level = makeShiftLevel(row.fields);
        if (level->shiftState == CorLevel::SHIFT_SHOP)
            level->preChoices();
        if (level->shiftState == CorLevel::SHIFT_CHOICES)
            level->initializeLevel();
        EXPECT_EQ(stars(*level), row.stars);
        EXPECT_EQ(level->maximumScore, row.maximum);
    }
}

// The event's products hook may be any callable value, called with the event's table.
TEST_F(EvaluationTest, InitialisationRunsTheScriptsHooksInOrderPastAFailingOne)
{
    player->setUpgradeChoice("stove", "steel", "");
    SmartPtr<CorLevel> level = makeShiftLevel(R"(maxHearts = '3',
        defaultOnInitialized = function(self) note('default') end,
        initializeLevel = function(self) note('initialize') error('broken') end,
        initializeMultipliersAndAdders = function(self) note('multipliers') end,
        onLevelInitialized = function(self) note('level') end,
        onProductsInitialized = 5,
        eventDesc = {class = 'Event', onInitialized = function(self) note('event') end,
                     onProductsInitialized = setmetatable({}, {__call = function(hook, event)
                         note(event.onInitialized and 'event products' or 'not the event') end})},
        initialStocks = {pot = 4.7, nothing = 2},
        objects = {{class = 'Object', name = 'pot'}})");
    level->preChoices();
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
    level->hearts.target = 7;
    level->hearts.value = -2;
    level->initializeLevel();
    EXPECT_EQ(logText(), "default, initialize, multipliers, level, event, event products");
    EXPECT_EQ(level->findObject("pot")->getStock().target, 4);
    EXPECT_EQ(level->maxHearts, 3);
    EXPECT_EQ(level->hearts.target, 3);
    EXPECT_EQ(level->hearts.value, 0);
    EXPECT_EQ(level->hearts.max, 3);
    EXPECT_TRUE(level->hearts.clamped);
    // The choices made before the shift are committed.
    EXPECT_TRUE(player->getPendingUpgradeChoices().empty());
    EXPECT_EQ(player->getUpgradeRecord("stove").selection, "steel");
    // The level's telemetry record opens with the profile's position.
    EXPECT_EQ(LuaVar(record()["Shift"]).toInt(), 2);
    EXPECT_EQ(LuaVar(record()["GamePlay"]).toBool(), true);

    // Once the shift has begun, nothing runs again.
    run("log = {}");
    level->initializeLevel();
    EXPECT_EQ(logText(), "");
}

// The level's and the event's expected hooks are called whatever their fields hold: one that is
// missing or not a function is named once in the log, and the initialisation goes on.
TEST_F(EvaluationTest, AMissingOrWrongInitialisationHookIsNamedInTheLog)
{
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    std::string logged;
    setLogHook([&logged](const utf8string& line) { logged += line.str(); });
    SmartPtr<CorLevel> level = makeShiftLevel(
        "onLevelInitialized = 5, onProductsInitialized = nil, eventDesc = {class = 'Event'}, "
        "initialStocks = {pot = 2}, objects = {{class = 'Object', name = 'pot'}}");
    level->preChoices();
    level->initializeLevel();
    setLogHook(nullptr);
    EXPECT_EQ(count(logged, "level: the hook \"onLevelInitialized\" is not a function (number)"), 1) << logged;
    EXPECT_EQ(count(logged, "level event: the hook \"onInitialized\" is not a function (nil)"), 1) << logged;
    EXPECT_EQ(count(logged, "level: the hook \"onProductsInitialized\" is not a function (nil)"), 1) << logged;
    // The event's products hook is its own to give.
    EXPECT_EQ(count(logged, "onProductsInitialized"), 1) << logged;
    EXPECT_EQ(level->findObject("pot")->getStock().target, 2);
    EXPECT_GE(level->shiftState, CorLevel::SHIFT_PRE_SHIFT);
}

TEST_F(EvaluationTest, TheShiftsResult)
{
    struct Row {
        const char* what;
        int score;
        int best;            // the shift's best score before; -1 never finished
        const char* fields;  // extra level description
        bool won;
        int stars;
        int money;
        bool goldenHeart;
        int meta;            // the meta difficulty after, from 1
    };
    const Row rows[] = {
        {"exactly the first star", 500, -1, "maxHearts = 3", true, 1, 10, false, 2},
        {"one below", 499, -1, "", false, 0, 0, false, 0},
        {"two stars after a one-star best", 950, 600, "maxHearts = 3", true, 2, 20, false, 2},
        {"below the best", 700, 800, "maxHearts = 3", true, 1, 0, false, 2},
        {"no hearts to collect", 1300, -1, "maxHearts = 0", true, 3, 70, true, 2},
        {"wins needed to climb", 600, -1, "levelsWonForHigherDifficulty = 2, maxHearts = 3", true, 1, 10, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        player->setMetaDifficulty(1);
        player->setWinningStreak(0);
        player->setLosingStreak(0);
        player->setMoney(100);
        ShiftStatistics* stats = player->shiftStats();
        ASSERT_NE(stats, nullptr);
        stats->highestScore = row.best;
        stats->numTimesShiftFinished = 0;
        stats->completedLevel = -2;
        stats->goldenHeart = false;
        stats->ncs = 0;
        SmartPtr<CorLevel> level = startShift(row.fields);
        level->getScore().set(row.score);
        level->groupsServed = 4;
        level->finishShift();
        ASSERT_EQ(level->shiftState, CorLevel::SHIFT_FINISHING);
        const std::shared_ptr<EndLevelInfo> info = player->getEndLevelInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->won, row.won);
        EXPECT_EQ(info->stars, row.stars);
        EXPECT_EQ(info->score, row.score);
        EXPECT_EQ(info->moneyBefore, 100);
        EXPECT_EQ(info->shift, 2);
        EXPECT_EQ(player->getMoney(), 100 + row.money);
        EXPECT_EQ(level->moneyEarned, row.money);
        EXPECT_EQ(stats->goldenHeart, row.goldenHeart);
        EXPECT_EQ(player->getMetaDifficulty(), row.meta);
        EXPECT_EQ(stats->numTimesShiftFinished, row.won ? 1 : 0);
        if (row.won) {
            EXPECT_EQ(stats->highestScore, std::max(row.best, row.score));
            EXPECT_EQ(stats->completedLevel, row.stars);
            EXPECT_EQ(stats->ncs, 4);
            EXPECT_TRUE(info->unlockedNextShift || player->getUnlockedShift() > 2);
        }
        const std::vector<std::string> completed =
            events(("levelComplete_Medium_1_2_" + std::string(row.won ? "won" : "lost")).c_str());
        ASSERT_FALSE(completed.empty());
        EXPECT_EQ(completed.back(), std::to_string(row.score));
        EXPECT_EQ(LuaVar(record()["EndReason"]).toString(), "end");
        EXPECT_EQ(LuaVar(record()["Outcome"]).toString(), row.won ? "won" : "lost");
    }
}

TEST_F(EvaluationTest, ALevelWithoutGameplayKeepsTheRecordButChangesNoProgress)
{
    SmartPtr<CorLevel> level = makeShiftLevel("isGamePlayLevel = false");
    player->setWinningStreak(3);
    level->getScore().set(40);
    level->groupsPaid = 5;
    level->checkoutHappy = 2;
    level->finishShift();
    ASSERT_NE(player->getEndLevelInfo(), nullptr);
    EXPECT_EQ(player->getEndLevelInfo()->score, 40);
    EXPECT_EQ(player->getWinningStreak(), 3);
    EXPECT_EQ(player->shiftStats()->numTimesShiftFinished, 0);
    EXPECT_TRUE(gatherer->getSessionTable("levelComplete_Medium_1_2_won").length() == 0);
    // Every payment counts as "CheckoutAngry", whatever the mood.
    EXPECT_EQ(LuaVar(record()["CheckoutAngry"]).toInt(), 5);
    EXPECT_EQ(LuaVar(record()["CheckoutHappy"]).toInt(), 2);
    EXPECT_EQ(LuaVar(record()["Score"]).toInt(), 40);
}

// The level's end writes its record whether the shift was played to its end or left: a finished
// shift keeps the outcome of its evaluation and gets the session's fields as well.
TEST_F(EvaluationTest, TheLevelsEndCompletesItsRecordWhetherTheShiftFinishedOrNot)
{
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        SmartPtr<CorLevel> level = startShift("");
        level->balloonTimes = {100, 201};
        level->getScore().set(600);
        if (finished)
            level->finishShift();
        level.reset();
        Level::destroy(gCurrentLevel);
        frame(0);
        const LuaVar rec = record();
        EXPECT_EQ(LuaVar(rec["EndReason"]).toString(), "quit");
        EXPECT_EQ(LuaVar(rec["End"]).toString(), "quit");
        EXPECT_TRUE(LuaVar(rec["Duration"]).isNumber());
        EXPECT_EQ(LuaVar(rec["AverageBalloonTime"]).toInt(), 150);
        EXPECT_EQ(LuaVar(rec["Score"]).toInt(), 600);
        if (finished)
            EXPECT_EQ(LuaVar(rec["Outcome"]).toString(), "won");
        else
            EXPECT_TRUE(LuaVar(rec["Outcome"]).isNil());
    }
}

// Without a current profile the end of a shift, the walk count and the start change only the level.
TEST_F(EvaluationTest, WithoutAProfileOnlyTheLevelChanges)
{
    SmartPtr<CorLevel> level = startShift("");
    players->setCurrentPlayer(nullptr);
    level->addWalkDistance(12.5f);
    EXPECT_FLOAT_EQ(level->heroWalkDistance, 12.5f);
    level->onShiftStartBegin();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    level->getScore().set(900);
    level->finishShift();
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_FINISHING);
    EXPECT_EQ(player->getEndLevelInfo(), nullptr);
    EXPECT_EQ(player->getGameStatistics().pixelsTraveled, 0.0f);
    players->setCurrentPlayer(player);

    // With one, the walk counts for the profile too.
    level->addWalkDistance(2.5f);
    EXPECT_FLOAT_EQ(level->heroWalkDistance, 15.0f);
    EXPECT_FLOAT_EQ(player->getGameStatistics().pixelsTraveled, 2.5f);
}

// The burnt-products trophy counts only while the level's score is above its three-star score.
TEST_F(EvaluationTest, TheBurntProductsTrophyWaitsForAThreeStarRun)
{
    SmartPtr<CorLevel> level = startShift("");
    player->getGameStatistics().nrProductsBurned = 12;
    level->star3Score = 100;
    level->getScore().set(100);
    EXPECT_EQ(player->checkTrophyGoal(17, true), 0);
    EXPECT_FALSE(player->getTrophyManager()->isAwarded(17));
    level->getScore().set(101);
    EXPECT_EQ(player->checkTrophyGoal(17, true), 12);
    EXPECT_TRUE(player->getTrophyManager()->isAwarded(17));
}

} // namespace
