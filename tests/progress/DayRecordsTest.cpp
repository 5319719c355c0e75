// What a profile keeps for the calendar: a record per day, the love moments, the introduction
// flags and counter references, saved under their keys; and moving on through the story.
#include "shell/ShellFixture.h"

#include "game/progress/CorPlayer.h"

#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Each case first calls start with shellEntries. The last case adds a Lua entry for the story
// script it writes.
class DayRecordsTest : public ShellTest {};

TEST_F(DayRecordsTest, DaysLoveMomentsAndFlagsAreSavedAndReadBack)
{
    // A new profile has every record's completedLevel at -2 and every love moment at -1.
    // getShiftStatistics returns null outside episodes 1–6 and shifts 1–10, as the 0, 7 and 11
    // lookups show.
    start(shellEntries(""));
    CorPlayer fresh("Ann");
    EXPECT_EQ(fresh.getShiftStatistics(1, 1)->completedLevel, -2);
    EXPECT_EQ(fresh.getLoveMomentState(1), -1);
    EXPECT_EQ(fresh.getShiftStatistics(0, 1), nullptr);
    EXPECT_EQ(fresh.getShiftStatistics(7, 1), nullptr);
    EXPECT_EQ(fresh.getShiftStatistics(1, 11), nullptr);

    fresh.getShiftStatistics(2, 3)->completedLevel = 3;
    fresh.getShiftStatistics(6, 10)->setUnlockShown();
    fresh.setLoveMomentsIntroduced();
    fresh.setNewTrophyReference(4);
    // The saved "sh" always holds six episodes and "love" eighteen entries, whatever few values
    // were set.
    LuaVar saved = app->getLuaState()->newTable();
    fresh.save(saved);
    EXPECT_EQ(saved["sh"].toLuaVar().length(), 6);
    EXPECT_EQ(saved["sh"].toLuaVar().at(2).at(3)["completedLevel"].toInt(), 3);
    EXPECT_EQ(saved["love"].toLuaVar().length(), 18);

    CorPlayer read;
    read.setup(saved);
    EXPECT_EQ(read.getShiftStatistics(2, 3)->completedLevel, 3);
    EXPECT_EQ(read.getShiftStatistics(2, 4)->completedLevel, -2);
    EXPECT_TRUE(read.getShiftStatistics(6, 10)->sua);
    // setUnlockShown set sua on record (6,10) only; its neighbour stays false.
    EXPECT_FALSE(read.getShiftStatistics(6, 9)->sua);
    EXPECT_TRUE(read.isLoveMomentsIntroduced());
    EXPECT_FALSE(read.isCollectablesIntroduced());
    EXPECT_EQ(read.getNewTrophyReference(), 4);
    // 18 is the last love moment, and it comes back unfound.
    EXPECT_EQ(read.getLoveMomentState(18), -1);
}

TEST_F(DayRecordsTest, DamagedKeysAreReadAsFarAsTheyGo)
{
    start(shellEntries(""));
    // Seven episodes, an episode of twelve shifts, a record that is no table, twenty love
    // moments with a text among them, and flags and counts of the wrong types.
    const LuaVar saved = evaluate(R"(
        local sh = {}
        for e = 1, 7 do
            sh[e] = {}
            for s = 1, 12 do sh[e][s] = { completedLevel = e, sua = true } end
        end
        sh[1][2] = 5
        sh[3][1] = { completedLevel = "2", sua = "yes" }
        sh[3][2] = { completedLevel = false }
        sh[3][3] = { completedLevel = 0/0 }
        local love = {}
        for i = 1, 20 do love[i] = 1 end
        love[2] = "0"
        love[3] = 0
        love[4] = 0/0
        result = { sh = sh, love = love, hscuic = 1, hslmuic = true, lmss = "4", css = 2.9 })");
    CorPlayer read;
    read.setup(saved);
    // Episode 6, shift 10 is the last record read; the input's seventh episode and shifts 11 and
    // 12 are dropped.
    EXPECT_EQ(read.getShiftStatistics(6, 10)->completedLevel, 6);
    EXPECT_TRUE(read.getShiftStatistics(6, 10)->sua);
    EXPECT_EQ(read.getShiftStatistics(1, 2)->completedLevel, -2);
    EXPECT_FALSE(read.getShiftStatistics(1, 2)->sua);
    // The text "2" is read as the number 2, but the text "yes" does not make sua true.
    EXPECT_EQ(read.getShiftStatistics(3, 1)->completedLevel, 2);
    EXPECT_FALSE(read.getShiftStatistics(3, 1)->sua);
    EXPECT_EQ(read.getShiftStatistics(3, 2)->completedLevel, -2);
    // NaN, as the game's own writer writes it, keeps the defaults: not finished, not found.
    EXPECT_EQ(read.getShiftStatistics(3, 3)->completedLevel, -2);
    EXPECT_EQ(read.getLoveMomentState(4), -1);
    EXPECT_FALSE(read.hasLoveMoment(4));
    // Love moment 2 holds the text "0" and reads as -1. Moment 3 holds the number 0 and keeps it,
    // while moment 18's 1 is read normally.
    EXPECT_EQ(read.getLoveMomentState(2), -1);
    EXPECT_EQ(read.getLoveMomentState(3), 0);
    EXPECT_EQ(read.getLoveMomentState(18), 1);
    // hscuic = 1 is no boolean, so collectables stay not introduced; hslmuic = true is taken.
    EXPECT_FALSE(read.isCollectablesIntroduced());
    EXPECT_TRUE(read.isLoveMomentsIntroduced());
    // The text "4" leaves the love moment reference at 0, while 2.9 becomes a trophy reference of
    // 2.
    EXPECT_EQ(read.getLoveMomentReference(), 0);
    EXPECT_EQ(read.getNewTrophyReference(), 2);
}

// The states {0,1,0,-1,0,0,0} hold five zeros, so the moments left are those found but not viewed.
// The first update sets the reference to the six found (every state but -1) and returns true. The
// second call finds nothing new and returns false.
TEST_F(DayRecordsTest, TheLoveMomentCountGrowsOnceAndTheLeftOnesAreTheUnviewed)
{
    start(shellEntries(""));
    CorPlayer player;
    player.setup(evaluate("result = { love = { 0, 1, 0, -1, 0, 0, 0 } }"));
    EXPECT_EQ(player.countLoveMomentsLeft(), 5);
    EXPECT_TRUE(player.updateLoveMomentCount());
    EXPECT_EQ(player.getLoveMomentReference(), 6);
    EXPECT_FALSE(player.updateLoveMomentCount());
    EXPECT_EQ(player.countNewTrophies(), 0);
}

// The story has episode 1 with two shifts (a1 and a2, then b1) and episode 2 with one shift (c1).
// Each incLevel goes to the next level, then the next shift, then the next episode. It stays on c1
// once the story ends.
TEST_F(DayRecordsTest, MovingOnGoesToTheNextLevelShiftOrEpisode)
{
    write("script/story.lua", R"(shifts = {
        { { levels = { { "a1" }, { "a2" } } }, { levels = { { "b1" } } } },
        { { levels = { { "c1" } } } },
    })");
    start(shellEntries("  { name = \"Lua\", files = { { file = \"script/story.lua\" } } },\n"));
    CorPlayer player;
    EXPECT_TRUE(player.hasLevel(1, 1, 1));
    EXPECT_FALSE(player.hasLevel(1, 1, 2));
    EXPECT_FALSE(player.hasLevel(3, 1, 1));
    const char* const expected[] = {"a2", "b1", "c1", "c1"};
    player.setCurrentLevel(1, 1, 1);
    for (const char* script : expected) {
        player.incLevel();
        EXPECT_EQ(player.getLevelScriptPath(), script);
    }
    EXPECT_EQ(player.getEpisode(), 2);
    EXPECT_EQ(player.getShiftId(), 1);
}

} // namespace
