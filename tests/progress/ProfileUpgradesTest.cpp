// A profile's upgrades, money, choices and rooms: picks wait until they are committed, purchases on
// a choice's own line count for that line, and the player list brings everything saved back.
#include "shell/ShellFixture.h"

#include "engine/app/PlayerManager.h"
#include "game/progress/CorPlayer.h"

#include <set>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Starts the shell with Lua, the player list and a story script whose one shift is in the kitchen
// room, which is the room record these tests read.
class ProfileUpgradesTest : public ShellTest {
protected:
    void startWithPlayers()
    {
        write("script/story.lua", "shifts = { { room = 'kitchen' } }\n");
        start(shellEntries("  { name = \"Lua\", files = { { file = \"script/story.lua\" } } },\n"
                           "  { name = \"PlayerManager\" },\n"));
    }
};

TEST_F(ProfileUpgradesTest, PicksWaitUntilCommittedAndAPurchaseOnAChoiceLineCountsForTheLine)
{
    startWithPlayers();
    CorPlayer player("Ann");
    // setUpgradeChoice returns true when the group has no pending pick yet; the third argument is
    // a customer base, tallied in the room only at commit.
    EXPECT_TRUE(player.setUpgradeChoice("gb", "a", "granny"));
    // A second pick replaces the first.
    EXPECT_FALSE(player.setUpgradeChoice("gb", "b", "student"));
    // An empty customer base is still a new pick, so this returns true.
    EXPECT_TRUE(player.setUpgradeChoice("gc", "a", ""));
    // Until commit, the group's own selection stays empty.
    EXPECT_EQ(player.getUpgradeRecord("gb").selection, "");

    // Owns 3 of gb's b before the commit, so the commit meets a count higher than its own.
    player.getUpgradeRecord("gb").count("b") = 3;
    // The commit applies each pending pick (selection, selectionMade, counts and the room's
    // customer-base tally) and then empties the pending list.
    player.commitUpgradeChoices();
    EXPECT_TRUE(player.getPendingUpgradeChoices().empty());
    const UpgradeRecord& gb = player.getUpgradeRecord("gb");
    EXPECT_EQ(gb.selection, "b");
    EXPECT_TRUE(gb.selectionMade);
    // An owned count is never lowered.
    EXPECT_EQ(player.getUpgradeRecord("gb").count("b"), 3);
    // gc's a had no count before and reads 2 after the commit.
    EXPECT_EQ(player.getUpgradeRecord("gc").count("a"), 2);
    const auto& counts = player.getRoomRecord("kitchen").customerBaseCounts;
    // Only the replacing pick's base is tallied: student once, granny not at all.
    EXPECT_EQ(counts.at("student"), 1);
    EXPECT_EQ(counts.count("granny"), 0u);

    // A purchase on the line g_a sets the selection of both g and g_a to 1, and the item counts as
    // owned on g_a.
    player.recordPurchase("g", "g_a", "1");
    EXPECT_EQ(player.getUpgradeRecord("g").selection, "1");
    EXPECT_TRUE(player.ownsUpgrade("g_a", "1"));
    EXPECT_EQ(player.getUpgradeRecord("g_a").selection, "1");
}

TEST_F(ProfileUpgradesTest, ThePlayerListBringsBackWhatWasSavedButNotAPendingPick)
{
    startWithPlayers();
    PlayerManager* list = app->getPlayerManager();
    auto ann = std::make_shared<CorPlayer>("Ann");
    // With an empty line name only oven gets a record, since three records are read back below.
    ann->recordPurchase("oven", "", "2");
    ann->getUpgradeRecord("oven").count("1") = 3;
    ann->getUpgradeRecord("looked"); // only looked up: saved empty
    // Committed, so gb and its granny tally are saved.
    ann->setUpgradeChoice("gb", "a", "granny");
    ann->commitUpgradeChoices();
    // Left pending, so the reload has no pending pick, no gc record and no student tally.
    ann->setUpgradeChoice("gc", "b", "student");
    ann->setMoney(1250);
    ann->getGameStatistics().addChoiceMade("gba");
    ann->getRoomRecord("kitchen").entered = true;
    list->getPlayers().push_back(ann);
    list->setCurrentPlayer(ann);
    // Saves through the app's Lua state, and a new list on that same state reads it back.
    list->save();

    PlayerManager fresh(app->getLuaState());
    fresh.load();
    ASSERT_EQ(fresh.getPlayers().size(), 1u);
    auto* read = dynamic_cast<CorPlayer*>(fresh.getPlayers()[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getMoney(), 1250);
    EXPECT_EQ(read->getGameStatistics().choicesMade, (std::set<std::string>{"gba"}));
    EXPECT_TRUE(read->getPendingUpgradeChoices().empty());
    // The three are oven, the committed gb and the empty looked; the pending gc adds none.
    EXPECT_EQ(read->getUpgradeRecords().size(), 3u);
    for (const char* group : {"oven", "gb", "looked"}) {
        SCOPED_TRACE(group);
        // Each group's selection, selectionMade and counts must match the profile that was saved.
        const UpgradeRecord& before = ann->getUpgradeRecord(group);
        const UpgradeRecord& after = read->getUpgradeRecord(group);
        EXPECT_EQ(after.selection, before.selection);
        EXPECT_EQ(after.selectionMade, before.selectionMade);
        EXPECT_EQ(after.counts, before.counts);
    }
    const CorPlayer::RoomRecord& kitchen = read->getRoomRecord("kitchen");
    EXPECT_TRUE(kitchen.entered);
    EXPECT_EQ(kitchen.customerBaseCounts, (std::unordered_map<utf8string, int32_t>{{"granny", 1}}));
}

TEST_F(ProfileUpgradesTest, SavedValuesOfOtherTypesAreReadAsFarAsTheyGo)
{
    startWithPlayers();
    // A profile with money and a kept record, to show which saved values leave state already there
    // alone.
    CorPlayer player;
    player.setMoney(7);
    player.getUpgradeRecord("kept").count("x") = 2;
    // Most values here have a type other than the one their key normally holds.
    const LuaVar saved = evaluate(R"(result = {
        _name = "Bo", _money = "900",
        upgrades = { oven = { s = 5, ae = true, status = { ["1"] = "3", [2] = 2.7, bad = {} } }, kept = 4 },
        rooms = { kitchen = { chchrs = { granny = 2.7, student = "4" } }, hall = 3 },
        choicesMade = { "gba", 12 },
    })");
    // setup reads into the existing profile, so keys that don't read keep what was there.
    player.setup(saved);
    // Text is no money.
    EXPECT_EQ(player.getMoney(), 7);
    const UpgradeRecord& oven = player.getUpgradeRecord("oven");
    // s is a number, not text, so the selection stays empty, while ae = true still marks
    // selectionMade.
    EXPECT_EQ(oven.selection, "");
    EXPECT_TRUE(oven.selectionMade);
    // The text "3" reads as 3, the number key 2 becomes the text key "2" with 2.7 cut to 2, and a
    // table value reads as 0.
    EXPECT_EQ(oven.counts, (std::unordered_map<utf8string, int32_t>{{"1", 3}, {"2", 2}, {"bad", 0}}));
    // kept = 4 is no table, so the existing record stays as it was.
    EXPECT_EQ(player.getUpgradeRecord("kept").count("x"), 2);
    const CorPlayer::RoomRecord& kitchen = player.getRoomRecord("kitchen");
    EXPECT_FALSE(kitchen.entered);
    // Room tallies cut 2.7 to 2 and read the text "4" as 4; entered stays false because the
    // kitchen table has no key for it.
    EXPECT_EQ(kitchen.customerBaseCounts, (std::unordered_map<utf8string, int32_t>{{"granny", 2}, {"student", 4}}));
    // hall = 3 is no table and leaves a default room.
    EXPECT_FALSE(player.getRoomRecord("hall").entered);
    // The number 12 in choicesMade is kept as the text "12".
    EXPECT_EQ(player.getGameStatistics().choicesMade, (std::set<std::string>{"12", "gba"}));

    // Status keys stay text in the saved table.
    LuaVar table = app->getLuaState()->newTable();
    player.save(table);
    // The text key "1" holds a number, and the number key 1 holds nothing.
    EXPECT_TRUE(table["upgrades"]["oven"]["status"]["1"].isNumber());
    EXPECT_TRUE(table["upgrades"]["oven"]["status"][1].isNil());
    // Scripts read the money.
    EXPECT_EQ(player.getLuaTable()["money"].toInt(), 7);
}

} // namespace
