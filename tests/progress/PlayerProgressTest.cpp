// How far a profile has come: unlocking, moving through the story of the script table "shifts"
// (with and without its story levels), rooms and visits, hints, upgrade selections, merging and
// resetting, and what scripts see of it.
#include "progress/ProfileFixture.h"

#include <filesystem>
#include <set>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Two episodes in the diner (the first with shifts of story and play levels and one without any
// levels), the last shift of the last episode, and nothing beyond.
const char* const kStory = R"(shifts = {
    { room = "diner",
      { levels = { { "s1", story = true }, { "p2" }, { "s3", story = true }, { "p4" } } },
      { levels = { { "p1" }, { "s2", story = true } } },
      { },
    },
    { room = "diner", { levels = { { "e2s1" } } }, { levels = { { 7 } } }, { levels = { { "e2s3" } } } },
    [6] = { room = "<roomname>", [10] = { levels = { { "last" } } } },
})";

class CountingPlayer : public CorPlayer {
public:
    using CorPlayer::CorPlayer;
    void onProgressChanged() override { ++changes; }
    int changes = 0;
};

class PlayerProgressTest : public ProfileTest {
protected:
    void startWithStory() { startWithData(kStory); }
    std::filesystem::path playerFile() const { return std::filesystem::path(saved) / "players.dtt"; }
};

TEST_F(PlayerProgressTest, UnlockingRaisesOnlyForwardButAlwaysTellsAndSaves)
{
    startWithStory();
    struct Case {
        int episode, shift;
        bool changed;
        int unlockedEpisode, unlockedShift;
    };
    const Case cases[] = {
        {3, 0, true, 3, 2},   // the shift is clamped to 1 first
        {2, 9, false, 3, 2},  // behind the unlocked position
        {3, 1, false, 3, 2},  // the same position
        {3, 5, true, 3, 6},
        {6, 10, true, 7, 1},  // past the last shift: every episode is finished
        {9, 12, false, 7, 1}, // clamped to the last shift
    };
    CountingPlayer player("Ann");
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + "/" + std::to_string(c.shift));
        std::filesystem::remove(playerFile());
        EXPECT_EQ(player.unlockShift(c.episode, c.shift), c.changed);
        EXPECT_EQ(player.changes, ++calls);
        EXPECT_TRUE(std::filesystem::exists(playerFile()));
        EXPECT_EQ(player.getUnlockedEpisode(), c.unlockedEpisode);
        EXPECT_EQ(player.getUnlockedShift(), c.unlockedShift);
    }
    // Raising takes the shift after the last one too.
    CorPlayer other;
    EXPECT_TRUE(other.raiseUnlocked(1, 40));
    EXPECT_EQ(other.getUnlockedShift(), 11);

    // The furthest shift: the unlocked one in the unlocked episode, all ten elsewhere.
    CorPlayer at;
    at.setUnlocked(2, 4);
    at.setEpisodeAndShift(2, 1);
    EXPECT_EQ(at.getMaxShift(LuaVar()), 4);
    EXPECT_EQ(at.getMaxShift(LuaVar(app->getLuaState(), 1)), 10);
    EXPECT_EQ(at.getMaxShift(LuaVar(app->getLuaState(), 2.9)), 4);
    EXPECT_EQ(at.getMaxShift(LuaVar(app->getLuaState(), "1")), 4);
    // With no shift chosen the current one is the last played, at most the last of an episode.
    at.setEpisodeAndShift(2, -1);
    at.setUnlocked(2, 1);
    EXPECT_EQ(at.getCurrentShift(), 0);
    at.setUnlocked(2, 11);
    EXPECT_EQ(at.getCurrentShift(), 10);
}

TEST_F(PlayerProgressTest, MovingThroughTheStoryWithAndWithoutItsStoryLevels)
{
    startWithStory();
    struct Case {
        bool skip;
        int episode, shift, level;
        int episodeAfter, shiftAfter, levelAfter;
        const char* script;
    };
    const Case cases[] = {
        {false, 1, 1, 3, 1, 1, 3, "s3"},
        {false, 7, 3, 1, 6, 10, 1, "last"},       // past the last episode: its last shift
        {false, 2, 4, 0, 5, 5, 1, "kept"},        // level 0: nothing
        {false, 3, 1, 1, 5, 5, 1, "kept"},        // no such episode
        {false, 2, 7, 1, 2, 5, 1, "kept"},        // no such shift: only the episode moves
        {false, 1, -1, 1, 1, -1, 1, "kept"},      // no shift chosen: level and script stay
        {false, 1, 3, 1, 1, 3, 1, ""},            // a shift without levels
        {false, 1, 1, 9, 1, 1, 9, ""},            // past the shift's levels
        {false, 2, 2, 1, 2, 2, 1, ""},            // a level whose first entry is no text
        {true, 1, 1, 1, 1, 1, 2, "p2"},           // the first playable at or after the level asked
        {true, 1, 1, 3, 1, 1, 4, "p4"},
        {true, 1, 1, 9, 1, 1, 4, "p4"},
        {true, 1, 2, 2, 1, 2, 1, "p1"},           // else the last playable before it
        {true, 1, 3, 2, 1, 3, 2, ""},             // no playable level: the level asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skip) + " " + std::to_string(c.episode) + "/" + std::to_string(c.shift) + "/" +
                     std::to_string(c.level));
        CorPlayer player("Bo");
        player.setSkipAllStory(c.skip);
        player.setEpisodeAndShift(5, 5);
        player.setLevelScriptPath("kept");
        player.setCurrentLevel(c.episode, c.shift, c.level);
        EXPECT_EQ(player.getEpisode(), c.episodeAfter);
        EXPECT_EQ(player.getShiftId(), c.shiftAfter);
        EXPECT_EQ(player.getLevel(), c.levelAfter);
        EXPECT_EQ(player.getLevelScriptPath(), c.script);
    }

    // The same position with a script already known is kept as it is.
    CorPlayer same;
    same.setCurrentLevel(1, 1, 2);
    same.setLevelScriptPath("mine");
    same.setCurrentLevel(1, 1, 2);
    EXPECT_EQ(same.getLevelScriptPath(), "mine");

    // Levels after the current one: any while story plays, only playable ones while it is skipped.
    CorPlayer skipping;
    EXPECT_TRUE(skipping.hasLevel(1, 2, 1));
    skipping.setSkipAllStory(true);
    EXPECT_FALSE(skipping.hasLevel(1, 2, 1));
    EXPECT_TRUE(skipping.hasLevel(1, 1, 2));
    EXPECT_FALSE(skipping.hasLevel(1, 1, 4));
    EXPECT_FALSE(skipping.hasLevel(1, 3, 0));
    // Skipping walks the playable levels, then on to the next shift and past one without a first
    // level to the next episode.
    skipping.setCurrentLevel(1, 1, 1);
    const char* const expected[] = {"p4", "p1", "e2s1"};
    for (const char* script : expected) {
        skipping.incLevel();
        EXPECT_EQ(skipping.getLevelScriptPath(), script);
    }
    EXPECT_EQ(skipping.getEpisode(), 2);
    EXPECT_EQ(skipping.getShiftId(), 1);

    // The end of the story: the position stays.
    CorPlayer last;
    last.setCurrentLevel(6, 10, 1);
    last.incLevel();
    EXPECT_EQ(last.getEpisode(), 6);
    EXPECT_EQ(last.getShiftId(), 10);
    EXPECT_EQ(last.getLevelScriptPath(), "last");
}

TEST_F(PlayerProgressTest, ProbesOfTheStoryMakeNoTables)
{
    startWithStory();
    EXPECT_FALSE(Player::hasEpisode(6));
    EXPECT_FALSE(Player::hasEpisode(6));
    EXPECT_TRUE(evaluate("result = shifts[7] == nil and shifts[6][11] == nil and shifts[1][3].levels == nil").isTrue());
    EXPECT_FALSE(Player::hasShift(6, 10));
    EXPECT_TRUE(Player::hasEpisode(1));
    EXPECT_TRUE(evaluate("result = shifts[6][11] == nil").isTrue());
}

TEST_F(PlayerProgressTest, RoomsCountTheirVisitsInStoryOrder)
{
    startWithStory();
    EXPECT_EQ(Player::getRoomName(1), "diner");
    EXPECT_EQ(Player::getRoomName(6), "pool");
    EXPECT_EQ(Player::getRoomName(4), "");
    EXPECT_EQ(Player::getRoomOfEpisode(1), 1);
    EXPECT_EQ(Player::getRoomOfEpisode(2), 2);
    EXPECT_EQ(Player::getRoomOfEpisode(6), 1);
    EXPECT_EQ(Player::getRoomOfEpisode(4), -1);
    CorPlayer player;
    player.setEpisodeAndShift(2, 3);
    EXPECT_EQ(player.visitShift(), 13);
    player.setEpisodeAndShift(1, 3);
    EXPECT_EQ(player.visitShift(), 3);
}

TEST_F(PlayerProgressTest, UpgradeSelectionsHintsAndAnimations)
{
    startWithStory();
    CorPlayer player;
    LuaState* lua = app->getLuaState();
    player.getUpgradeRecord("g").count("v") = 3;
    player.setUpgradeSelection("g", evaluate("result = { 'u', false }"));
    const UpgradeRecord& g = player.getUpgradeRecord("g");
    EXPECT_EQ(g.selection, "u");
    EXPECT_FALSE(g.selectionMade);
    EXPECT_EQ(player.getUpgradeRecord("g").count("u"), 2);
    EXPECT_TRUE(player.hasUpgrade("g", "u"));
    player.setUpgradeSelection("g", evaluate("result = { 'v', 'yes' }"));
    EXPECT_TRUE(g.selectionMade);
    EXPECT_EQ(player.getUpgradeRecord("g").count("v"), 3);
    EXPECT_FALSE(player.hasUpgrade("g", "u"));
    EXPECT_TRUE(player.ownsUpgrade("g", "u"));
    // Nothing else selects.
    for (const char* value : {"result = 5", "result = { 5, true }", "result = nil", "result = {}"})
        player.setUpgradeSelection("g", evaluate(value));
    EXPECT_EQ(g.selection, "v");
    player.setUpgradeSelection("g", LuaVar(lua, "w"));
    EXPECT_EQ(g.selection, "w");
    EXPECT_TRUE(g.selectionMade);
    // A look-up makes the group.
    EXPECT_EQ(player.getUpgradeSelection("new"), "");
    EXPECT_EQ(player.getUpgradeRecords().count("new"), 1u);

    EXPECT_TRUE(player.mayShowHint("tip"));
    player.setNeverShowHint("tip");
    EXPECT_FALSE(player.mayShowHint("tip"));
    player.removeNeverShowHint("tip");
    player.removeNeverShowHint("absent");
    EXPECT_TRUE(player.mayShowHint("tip"));

    player.setCurrentLevel(1, 2, 1);
    EXPECT_FALSE(player.markAnimationSeen("N"));
    EXPECT_TRUE(player.markAnimationSeen("N"));
    player.setCurrentLevel(1, 3, 1);
    EXPECT_FALSE(player.markAnimationSeen("N"));
    EXPECT_EQ(player.getSeenAnimations(), (std::set<std::string>{"_N_1_2_1", "_N_1_3_1"}));
}

TEST_F(PlayerProgressTest, MergingTakesTheFurtherPositionAndKeepsMadeSelections)
{
    startWithStory();
    struct Case {
        int mineEpisode, mineShift, theirEpisode, theirShift, episode, shift;
    };
    const Case cases[] = {{2, 5, 2, 7, 2, 7}, {2, 7, 2, 5, 2, 7}, {3, 2, 2, 8, 3, 2}, {2, 8, 3, 2, 3, 2}};
    for (const Case& c : cases) {
        CorPlayer mine, theirs;
        mine.setUnlocked(c.mineEpisode, c.mineShift);
        theirs.setUnlocked(c.theirEpisode, c.theirShift);
        mine.merge(theirs);
        EXPECT_EQ(mine.getUnlockedEpisode(), c.episode);
        EXPECT_EQ(mine.getUnlockedShift(), c.shift);
    }

    CorPlayer mine("Ann"), theirs("Ann");
    mine.setUpgradeSelection("kept", "a", true);
    theirs.getUpgradeRecord("kept").count("b") = 5;
    mine.getUpgradeRecord("taken").count("x") = 1;
    theirs.setUpgradeSelection("taken", "y", false);
    theirs.getUpgradeRecord("taken").count("x") = 4;
    theirs.getUpgradeRecord("taken").count("z") = 1;
    mine.setNeverShowHint("h1");
    theirs.setNeverShowHint("h2");
    theirs.markAnimationSeen("A");
    theirs.setDifficulty(2);
    theirs.setRevision(3);
    mine.merge(theirs);
    // A selection made here survives an empty one.
    EXPECT_EQ(mine.getUpgradeRecord("kept").selection, "a");
    EXPECT_EQ(mine.getUpgradeRecord("kept").counts.count("b"), 0u);
    const UpgradeRecord& taken = mine.getUpgradeRecord("taken");
    EXPECT_EQ(taken.selection, "y");
    EXPECT_FALSE(taken.selectionMade);
    EXPECT_EQ(taken.counts, (std::unordered_map<utf8string, int32_t>{{"x", 2}, {"y", 2}, {"z", 0}}));
    EXPECT_EQ(mine.getNeverShowHints(), (std::set<std::string>{"h1", "h2"}));
    EXPECT_EQ(mine.getSeenAnimations(), (std::set<std::string>{"_A_1_1_1"}));
    EXPECT_EQ(mine.getDifficulty(), 1);
    EXPECT_EQ(mine.getRevision(), 3);
}

TEST_F(PlayerProgressTest, ResettingStartsTheProgressAgainAndKeepsTheRest)
{
    startWithStory();
    CorPlayer player;
    player.setUnlocked(4, 6);
    player.setSsue(9);
    player.setDifficulty(2);
    player.setMetaDifficulty(0);
    player.setLosingStreak(3);
    player.setWinningStreak(2);
    player.setShowHints(false);
    player.setNeverShowHint("tip");
    player.setSkipAllStory(true);
    player.setUpgradeSelection("g", "u", true);
    player.addGiftList({{"t", "v"}});
    player.setCurrentLevel(2, 3, 1);
    player.markAnimationSeen("A");
    player.resetProgress();
    EXPECT_EQ(player.getUnlockedEpisode(), 1);
    EXPECT_EQ(player.getUnlockedShift(), 1);
    EXPECT_EQ(player.getSsue(), 1);
    EXPECT_EQ(player.getDifficulty(), 1);
    EXPECT_EQ(player.getMetaDifficulty(), 2);
    EXPECT_EQ(player.getLosingStreak(), 0);
    EXPECT_EQ(player.getWinningStreak(), 0);
    EXPECT_TRUE(player.isShowHints());
    EXPECT_TRUE(player.getNeverShowHints().empty());
    EXPECT_TRUE(player.skipAllStory());
    EXPECT_EQ(player.getUpgradeSelection("g"), "u");
    EXPECT_EQ(player.getGiftsBought().size(), 1u);
    // The game's profile starts the story again.
    EXPECT_EQ(player.getEpisode(), 1);
    EXPECT_EQ(player.getShiftId(), 1);
    EXPECT_EQ(player.getSeenAnimations().size(), 1u);
}

TEST_F(PlayerProgressTest, ScriptsReadTheProfileAndChangeOnlyHintsAndSelections)
{
    startWithStory();
    PlayerManager* list = app->getPlayerManager();
    auto ann = std::make_shared<CorPlayer>("Ann");
    ann->setUnlocked(2, 4);
    ann->setCurrentLevel(2, 3, 1);
    ann->setDifficulty(2);
    ann->setMetaDifficulty(1);
    ann->setSkipAllStory(true);
    list->getPlayers().push_back(ann);
    list->setCurrentPlayer(ann);

    const LuaVar seen = evaluate(R"(
        local before = { player.unlockedEpisode, player.unlockedShift, player.episode, player.shift, player.level,
                         player.visitShift, player.room, player.mode, player.challenge, player.difficultyFrac,
                         player.metaDifficultyFrac, player.skipAllStory, player.shiftCount }
        player.unlockedEpisode = 6 player.shift = 9 player.room = "x" player.difficultyFrac = 0 player.shiftCount = 3
        player.skipAllStory = false
        local after = { player.unlockedEpisode, player.shift, player.room, player.difficultyFrac, player.shiftCount,
                        player.skipAllStory }
        local hint = player:mayShowHint("tip")
        player:setNeverShowHint("tip")
        local hidden = not player:mayShowHint("tip")
        player:setUpgradeSelection("g", "u")
        player:setUpgradeSelection("h", { "v", false })
        result = { before = before, after = after, hint = hint, hidden = hidden, max = player:getMaxShift(),
                   maxOther = player:getMaxShift(1), has = player:hasUpgrade("g", "u"),
                   hasNot = player:hasUpgrade("g", "v"), selection = player:getUpgradeSelection("h") })");
    const LuaVar before = seen["before"].toLuaVar();
    EXPECT_EQ(before.at(1).toInt(), 2);
    EXPECT_EQ(before.at(2).toInt(), 4);
    EXPECT_EQ(before.at(3).toInt(), 2);
    EXPECT_EQ(before.at(4).toInt(), 3);
    EXPECT_EQ(before.at(5).toInt(), 1);
    EXPECT_EQ(before.at(6).toInt(), 13);
    EXPECT_EQ(before.at(7).toString(), "diner");
    EXPECT_EQ(before.at(8).toString(), "story");
    EXPECT_EQ(before.at(9).toInt(), -1);
    EXPECT_DOUBLE_EQ(before.at(10).toNumber(), 1.0);
    EXPECT_DOUBLE_EQ(before.at(11).toNumber(), 0.5);
    EXPECT_TRUE(before.at(12) == true);
    EXPECT_EQ(before.at(13).toInt(), 10);
    const LuaVar after = seen["after"].toLuaVar();
    EXPECT_EQ(after.at(1).toInt(), 2);
    EXPECT_EQ(after.at(2).toInt(), 3);
    EXPECT_EQ(after.at(3).toString(), "diner");
    EXPECT_DOUBLE_EQ(after.at(4).toNumber(), 1.0);
    EXPECT_EQ(after.at(5).toInt(), 10);
    EXPECT_TRUE(after.at(6) == true);
    EXPECT_TRUE(seen["hint"].toLuaVar() == true);
    EXPECT_TRUE(seen["hidden"].toLuaVar() == true);
    EXPECT_FALSE(ann->mayShowHint("tip"));
    EXPECT_EQ(seen["max"].toInt(), 4);
    EXPECT_EQ(seen["maxOther"].toInt(), 10);
    EXPECT_TRUE(seen["has"].toLuaVar() == true);
    EXPECT_TRUE(seen["hasNot"].toLuaVar() == false);
    EXPECT_EQ(seen["selection"].toString(), "v");
    EXPECT_FALSE(ann->getUpgradeRecord("h").selectionMade);
    EXPECT_EQ(ann->getUnlockedEpisode(), 2);
    EXPECT_EQ(ann->getShiftId(), 3);
}

} // namespace
