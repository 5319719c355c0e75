// Where a profile stands in the story: the saved position and unlocked day, and the animations seen
// at a position.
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

    // The saved table is edited in place, so setup reads values that no save produced, including a
    // shift of -1.
    saved["_unlockedEpisode"] = 2;
    saved["_unlockedShift"] = 7;
    saved["_episodeId"] = 3;
    saved["_shiftId"] = -1;
    CorPlayer read;
    // The name also comes from the table, because this profile was made without one.
    read.setup(saved);
    EXPECT_EQ(read.getName(), "Ann");
    EXPECT_EQ(read.getUnlockedEpisode(), 2);
    EXPECT_EQ(read.getUnlockedShift(), 7);
    EXPECT_EQ(read.getEpisode(), 3);
    // No shift chosen is read as the first shift.
    EXPECT_EQ(read.getCurrentShift(), 1);
}

} // namespace

TEST_F(PlayerPositionTest, AnAnimationIsSeenOncePerEpisodeShiftAndLevel)
{
    start(shellEntries(""));
    CorPlayer player("Ann");
    player.setEpisodeAndShift(1, 2);
    // markAnimationSeen answers whether the animation was already seen at this position, then
    // marks it as seen.
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    EXPECT_TRUE(player.markAnimationSeen("intro"));
    player.setEpisodeAndShift(1, 3);
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    // A shift of -1 is a position of its own and keeps the -1 in its key.
    player.setEpisodeAndShift(1, -1);
    EXPECT_FALSE(player.markAnimationSeen("intro"));
    // Each key joins the name, episode, shift and level with underscores, and the level is 1 in
    // every key.
    EXPECT_EQ(player.getSeenAnimations(), (std::set<std::string>{"_intro_1_-1_1", "_intro_1_2_1", "_intro_1_3_1"}));
}
