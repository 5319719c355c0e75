// Where a profile stands in the story: the saved position and unlocked day, and moving to a level
// of the script table "shifts", which names each level's script.
#include "shell/ShellFixture.h"

#include "game/progress/CorPlayer.h"

#include <set>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

class PlayerPositionTest : public ShellTest {};

TEST_F(PlayerPositionTest, APositionIsSavedUnderItsKeysAndReadBack)
{
    start(shellEntries(""));
    CorPlayer fresh("Ann");
    LuaVar saved = app->getLuaState()->newTable();
    fresh.save(saved);
    for (const char* key : {"_unlockedEpisode", "_unlockedShift", "_episodeId", "_shiftId"})
        EXPECT_EQ(saved[key].toInt(), 1) << key;
    EXPECT_EQ(saved["class"].toString(), "CorPlayer");

    saved["_unlockedEpisode"] = 2;
    saved["_unlockedShift"] = 7;
    saved["_episodeId"] = 3;
    saved["_shiftId"] = -1;
    CorPlayer read;
    read.setup(saved);
    EXPECT_EQ(read.getName(), "Ann");
    EXPECT_EQ(read.getUnlockedEpisode(), 2);
    EXPECT_EQ(read.getUnlockedShift(), 7);
    EXPECT_EQ(read.getEpisode(), 3);
    // No shift chosen: the last one played.
    EXPECT_EQ(read.getCurrentShift(), 6);
}

TEST_F(PlayerPositionTest, MovingToALevelTakesItsScriptFromTheStory)
{
    write("script/story.lua", R"(shifts = {
        { { levels = { { "levels/a.lua" }, { "levels/b.lua" } } }, { levels = { { 7 } } } },
        [6] = { [10] = { levels = { { "levels/end.lua" } } } },
    })");
    start(shellEntries("  { name = \"Lua\", files = { { file = \"script/story.lua\" } } },\n"));
    struct Case {
        int episode, shift, level;
        int episodeAfter, shiftAfter, levelAfter;
        const char* script;
    };
    const Case cases[] = {
        {1, 1, 2, 1, 1, 2, "levels/b.lua"},
        // Past the last episode: its last shift.
        {7, 3, 1, 6, 10, 1, "levels/end.lua"},
        // A level whose first entry is no text has no script.
        {1, 2, 1, 1, 2, 1, ""},
        // What the story does not have changes nothing it cannot reach.
        {2, 4, 1, 5, 5, 1, "kept.lua"},
        {1, 1, 0, 5, 5, 1, "kept.lua"},
        {1, 3, 1, 1, 5, 1, "kept.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + "/" + std::to_string(c.shift) + "/" + std::to_string(c.level));
        CorPlayer player("Bo");
        player.setEpisodeAndShift(5, 5);
        player.setLevelScriptPath("kept.lua");
        player.setCurrentLevel(c.episode, c.shift, c.level);
        EXPECT_EQ(player.getEpisode(), c.episodeAfter);
        EXPECT_EQ(player.getShiftId(), c.shiftAfter);
        EXPECT_EQ(player.getLevel(), c.levelAfter);
        EXPECT_EQ(player.getLevelScriptPath(), c.script);
    }
}

} // namespace

TEST_F(PlayerPositionTest, AnAnimationIsSeenOncePerEpisodeShiftAndLevel)
{
    start(shellEntries(""));
    CorPlayer player("Ann");
    player.setEpisodeAndShift(1, 2);
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    EXPECT_TRUE(player.markAnimationSeen("intro"));
    player.setEpisodeAndShift(1, 3);
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    player.setEpisodeAndShift(1, -1);
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    EXPECT_EQ(player.getSeenAnimations(), (std::set<std::string>{"_intro_1_-1_1", "_intro_1_2_1", "_intro_1_3_1"}));
}
