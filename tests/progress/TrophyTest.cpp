// The twenty trophies of the current profile: goals, progress, awarding (which checks the last
// trophy), the saved flags, merging, the frame task of the current profile and the script names.
#include "progress/ProfileFixture.h"

#include "engine/app/Task.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

class TrophyTest : public ProfileTest {
protected:
    // The data script defaults to empty, so goals that depend on shop data take their values
    // without a shop.
    void startWithPlayers(const std::string& data = "") { startWithData(data); }
    // Sets the awarded flag straight on TROPHY1 to TROPHY19, skipping the numbers in missing;
    // unlike awardTrophy, this never looks at trophy 20.
    static void awardAllBut(CorTrophyManager& trophies, std::initializer_list<int> missing)
    {
        for (int n = 1; n <= 19; ++n)
            if (std::find(missing.begin(), missing.end(), n) == missing.end())
                trophies.findTrophy(utf8string("TROPHY" + std::to_string(n)))->setAwarded(true);
    }
};

TEST_F(TrophyTest, GoalsAndProgressOverTheCurrentProfile)
{
    startWithPlayers();
    auto player = current("Ann");
    CorTrophyManager& trophies = *player->getTrophyManager();
    // Index 0 to 19 holds TROPHY1 to TROPHY20; isAwarded and getGoal take the 1-based number, and
    // 0 or 21 names no trophy.
    ASSERT_EQ(trophies.getTrophyCount(), 20);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(trophies.getTrophy(n - 1)->getName(), utf8string("TROPHY" + std::to_string(n)));
    EXPECT_FALSE(trophies.isAwarded(0));
    EXPECT_FALSE(trophies.isAwarded(21));
    EXPECT_EQ(CorTrophyManager::getGoal(5), 0);
    EXPECT_EQ(CorTrophyManager::getGoal(20), 19);
    // Without a shop: only the child's item counts.
    EXPECT_EQ(CorTrophyManager::getGoal(7), 3);
    EXPECT_EQ(CorTrophyManager::getGoal(12), 0);

    // Episode trophies: all five looked at, whichever is asked.
    player->setUnlocked(3, 5);
    // Asking about 4 with an award looks at all five: unlocking 5 of 3 awards 1 and 2, and the
    // call returns 0.
    EXPECT_EQ(trophies.checkTrophyGoal(4, true), 0);
    EXPECT_TRUE(trophies.isAwarded(1));
    EXPECT_TRUE(trophies.isAwarded(2));
    EXPECT_FALSE(trophies.isAwarded(3));
    player->setUnlocked(3, 11);
    // Raising it to 11 and asking about 1 awards 3 but not 4.
    trophies.checkTrophyGoal(1, true);
    EXPECT_TRUE(trophies.isAwarded(3));
    EXPECT_FALSE(trophies.isAwarded(4));

    GameStatistics& stats = player->getGameStatistics();
    // Each case gives the trophy, a step that sets the statistics, the progress both checks
    // return, and whether the trophy is held after the awarding check.
    struct Case {
        int trophy;
        std::function<void()> set;
        int progress;
        bool awarded;
    };
    // Trophy 13 counts thousands of metres at 10 pixels per metre: 149000 pixels are 14900 metres,
    // so 14; 150000 are 15000, so 15, which earns it.
    const Case cases[] = {
        {11, [&] { stats.silverCoinsCollected = 999; }, 999, false},
        {11, [&] { stats.silverCoinsCollected = 1000; }, 1000, true},
        {14, [&] { stats.tablesWithCustomerWaitingCleaned = 0; }, 0, false},
        {14, [&] { stats.tablesWithCustomerWaitingCleaned = 1; }, 1, true},
        {15, [&] { stats.comboCheckoutChain = 5; }, 0, true},
        {13, [&] { evaluate("pixelsPerMeter = 10"); stats.pixelsTraveled = 149000; }, 14, false},
        {13, [&] { stats.pixelsTraveled = 150000; }, 15, true},
        // A saved distance beyond what an int holds counts as the most it holds.
        {13, [&] { stats.pixelsTraveled = 1e30f; }, 2147483647 / 1000, true},
        {17, [&] { stats.nrProductsBurned = 12; }, 0, false},
        {19, [&] { for (int i = 0; i < 10; ++i) stats.hiddenObjectFound(utf8string(std::to_string(i))); }, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trophy);
        c.set();
        EXPECT_EQ(trophies.checkTrophyGoal(c.trophy, false), c.progress);
        // A check without awarding must not grant a trophy that the case counts as unearned.
        EXPECT_FALSE(trophies.isAwarded(c.trophy) && !c.awarded);
        EXPECT_EQ(trophies.checkTrophyGoal(c.trophy, true), c.progress);
        EXPECT_EQ(trophies.isAwarded(c.trophy), c.awarded);
    }
    // The profile asks its manager, which answers for the current profile.
    EXPECT_EQ(player->checkTrophyGoal(11, false), 1000);
    CorPlayer other("Bo");
    // Bo is not in the list, yet gets Ann's 1000 coins, since the manager reads the current
    // profile.
    EXPECT_EQ(other.checkTrophyGoal(11, false), 1000);
    EXPECT_EQ(other.countNewTrophies(), player->countNewTrophies());
}

TEST_F(TrophyTest, TheLastTrophyNeedsAllOthersButTheSixth)
{
    startWithPlayers();
    auto player = current("Ann");
    CorTrophyManager& trophies = *player->getTrophyManager();
    awardAllBut(trophies, {6, 11});
    // 18 is the 17 awarded plus trophy 6, which counts whether or not it is awarded; 11 is still
    // missing.
    EXPECT_EQ(trophies.checkTrophyGoal(20, false), 18);
    // The award that completes the set brings the last trophy at once.
    player->getGameStatistics().silverCoinsCollected = 1000;
    // Awarding 11 completes the count of 19, so trophy 20 is awarded in the same call while 6
    // stays unawarded.
    trophies.checkTrophyGoal(11, true);
    EXPECT_TRUE(trophies.isAwarded(20));
    EXPECT_FALSE(trophies.isAwarded(6));
    // A repeat award changes nothing of its own but still looks at the last trophy.
    CorTrophyManager& repeated = *current("Cy")->getTrophyManager();
    awardAllBut(repeated, {6});
    EXPECT_FALSE(repeated.isAwarded(20));
    // Cy already holds 11, and the repeat award still checks trophy 20 and grants it.
    repeated.awardTrophy(11, false);
    EXPECT_TRUE(repeated.isAwarded(20));
    // Makes Ann current again so the counts below answer for her.
    app->getPlayerManager()->setCurrentPlayer(player);
    // Shown ones are no longer new.
    EXPECT_EQ(player->countNewTrophies(), 19);
    trophies.getTrophy(0)->setShown(true);
    // Ann holds 19 (all but 6): 19 new before TROPHY1 is shown, 18 after.
    EXPECT_EQ(player->countNewTrophies(), 18);

    auto second = current("Bo");
    CorTrophyManager& others = *second->getTrophyManager();
    awardAllBut(others, {5});
    others.findTrophy("TROPHY6")->setAwarded(true);
    // With 5 missing, 17 awarded plus 6 give 18, so asking for the award does not grant trophy 20.
    EXPECT_EQ(others.checkTrophyGoal(20, true), 18);
    EXPECT_FALSE(others.isAwarded(20));
    // Without a current profile nothing counts.
    app->getPlayerManager()->setCurrentPlayer(nullptr);
    EXPECT_EQ(others.checkTrophyGoal(20, true), 0);
    EXPECT_EQ(second->countNewTrophies(), 0);
}

TEST_F(TrophyTest, FlagsAreSavedMergedAndReadByName)
{
    // The shop and choice descriptions raise trophy 7's goal to 5 and trophy 12's goal to 6.
    startWithPlayers(R"(shopDesc = { diner = { a = { upgradeGroup = "oven" }, b = { upgradeGroup = "sink", selection = "upgrade" },
        c = { upgradeGroup = "x", selection = "2" }, d = { upgradeGroup = "" } } }
        choiceDesc = { diner = { 1, 2 }, pool = { a = 1 } })");
    EXPECT_EQ(CorTrophyManager::getGoal(7), 5);
    EXPECT_EQ(CorTrophyManager::getGoal(12), 6);
    auto player = current("Ann");
    player->setup(evaluate(R"(result = { trophies = { trophies = { TROPHY7 = { awarded = true }, TROPHY99 = { awarded = true },
        TROPHY3 = { awarded = 1, shown = true } } } })"));
    CorTrophyManager& trophies = *player->getTrophyManager();
    // TROPHY99 names no trophy, and reading it changes none.
    EXPECT_TRUE(trophies.isAwarded(7));
    // awarded = 1 is no boolean, so trophy 3 stays unawarded, though its shown flag is read.
    EXPECT_FALSE(trophies.isAwarded(3));
    EXPECT_TRUE(trophies.getTrophy(2)->isShown());

    // A second profile of the same name whose trophy 5 is awarded and shown.
    CorPlayer other("Ann");
    other.getTrophyManager()->findTrophy("TROPHY5")->setAwarded(true);
    other.getTrophyManager()->findTrophy("TROPHY5")->setShown(true);
    // The merge brings in 5's two flags and keeps Ann's own 7.
    player->merge(other);
    EXPECT_TRUE(trophies.isAwarded(5));
    EXPECT_TRUE(trophies.getTrophy(4)->isShown());
    EXPECT_TRUE(trophies.isAwarded(7));

    // The bought shop upgrades and the child's item count towards trophy 7.
    player->setUpgradeSelection("oven", "upgrade", true);
    player->setUpgradeSelection("sink", "upgrade", true);
    player->setUpgradeSelection("rest1_mirelitem", "3", true);
    // The two shop groups and the child's item selection bring progress to 5, the goal.
    EXPECT_EQ(trophies.checkTrophyGoal(7, false), 5);
}

TEST_F(TrophyTest, TheCurrentProfilesManagerIsAFrameTaskAndScriptsAwardThroughIt)
{
    startWithPlayers();
    TaskManager* tasks = app->getTaskManager();
    ASSERT_NE(tasks, nullptr);
    // Counts how often a profile's trophy manager is in the task list.
    const auto listed = [tasks](const std::shared_ptr<CorPlayer>& player) {
        return std::count(tasks->getTasks().begin(), tasks->getTasks().end(), player->getTrophyManager());
    };
    auto ann = current("Ann");
    // Making Ann current lists her manager once.
    EXPECT_EQ(listed(ann), 1);
    auto bo = current("Bo");
    // Once Bo is current and a tick has run, only Bo's manager is listed.
    tasks->tick();
    EXPECT_EQ(listed(ann), 0);
    EXPECT_EQ(listed(bo), 1);

    // The script's player global is the current profile, Bo, whose manager takes the award.
    const LuaVar seen = evaluate(R"(
        local trophies = player.trophyManager
        trophies:awardTrophy(3, false)
        result = { awarded = trophies:isAwarded(3), goal = trophies:getGoal(20), none = trophies:isAwarded(30),
                   progress = trophies:checkTrophyGoalReached(16) })");
    EXPECT_TRUE(seen["awarded"].toLuaVar() == true);
    EXPECT_EQ(seen["goal"].toInt(), 19);
    EXPECT_TRUE(seen["none"].toLuaVar() == false);
    // Trophy 16 shows progress 0 for this new profile.
    EXPECT_EQ(seen["progress"].toInt(), 0);
    EXPECT_TRUE(bo->getTrophyManager()->isAwarded(3));
}

} // namespace
