// The game's profile: money and the shops it can buy from, golden hearts and the love moments
// they unlock, the mouse, pending choices, merging and resetting, its saved table and what
// scripts reach of it.
#include "progress/ProfileFixture.h"

#include <filesystem>
#include <set>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Two episodes in the diner and one at the pool, each diner episode's love moment unlocked by
// three golden hearts; a shop for the diner.
const char* const kGameData = R"(
shifts = {
    { room = "diner", lovemomentUnlockHearts = 3, { levels = { { "a" } } }, { levels = { { "b" } } } },
    { room = "diner", lovemomentUnlockHearts = 3, { levels = { { "c" } } } },
    { room = "pool", { levels = { { "d" } } } },
}
shopDesc = { diner = {
    free = { price = 0, upgradeGroup = "g0" }, negative = { price = -5, upgradeGroup = "g1" },
    text = { price = "10", upgradeGroup = "g2" }, dear = { price = 500, upgradeGroup = "g3" },
    owned = { price = 10, upgradeGroup = "g4" }, cheap = { price = 10, upgradeGroup = "g5" },
    fair = { price = 99.9, upgradeGroup = "g6" }, odd = 7,
} }
lovemoments = { { 2, 3 }, { "1", nil } }
)";

// startWithGameData loads kGameData through the fixture's startWithData. savedTable saves a player
// into a fresh table of the app's Lua state. playerFile is players.dtt in the fixture's saved
// directory.
class GameProfileTest : public ProfileTest {
protected:
    void startWithGameData() { startWithData(kGameData); }
    LuaVar savedTable(CorPlayer& player)
    {
        LuaVar table = app->getLuaState()->newTable();
        player.save(table);
        return table;
    }
    std::filesystem::path playerFile() const { return std::filesystem::path(saved) / "players.dtt"; }
};

// The saved keys are gathered into a set and compared whole, so a missing key fails the check, and
// so does an extra one.
TEST_F(GameProfileTest, ANewProfileSavesItsStartValuesUnderOneKeyEach)
{
    startWithGameData();
    CorPlayer fresh("Ann");
    const LuaVar table = savedTable(fresh);
    std::set<std::string> keys;
    for (const auto& entry : table)
        keys.insert(entry.key.toString().str());
    const std::set<std::string> expected = {
        "_name", "_rev", "_checkpointReached", "class", "neverShowHints", "seenAnimations", "upgrades",
        "_unlockedEpisode", "_unlockedShift", "ssue", "_episodeId", "_shiftId", "_skip", "_showHints",
        "_losingStreak", "_winningStreak", "_difficulty", "_metaDifficulty", "giftsBought",
        "_money", "_hearts", "dfti", "nuefnl", "hssuic", "hehemfs", "hsuas", "totalNumberItemsBought", "trophies",
        "pixelsTraveled", "timesRegisterUsed", "starScoreChain", "cheeseProductsServed", "numTimesQuickBonus",
        "levelsCleanBeforeEnd", "tablesCleaned", "growProducts", "customersEntertained", "notSpilled",
        "silverCoinsCollected", "tablesWithCustomerWaitingCleaned", "choicesMade", "hof",
        "hseuic", "hlmaics", "eheu", "ingredientUpgrades", "sh", "seenIntroductionObjects", "rooms",
        "hslmuic", "lmss", "love", "hscuic", "css"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(table["_money"].toInt(), 0);
    EXPECT_EQ(table["_hearts"].toInt(), 0);
    // dfti starts at 1 and eheu holds six entries, even on a fresh profile.
    EXPECT_EQ(table["dfti"].toInt(), 1);
    EXPECT_EQ(table["eheu"].toLuaVar().length(), 6);
    const LuaVar love = table["love"].toLuaVar();
    ASSERT_EQ(love.length(), 18);
    for (int i = 1; i <= 18; ++i)
        EXPECT_EQ(love.at(i).toInt(), -1) << i;
    // The trophies table holds exactly TROPHY1 to TROPHY20, each with awarded and shown false.
    const LuaVar trophies = table["trophies"]["trophies"].toLuaVar();
    EXPECT_EQ(trophies.countEntries(), 20);
    for (int n = 1; n <= 20; ++n) {
        const LuaVar trophy = trophies[utf8string("TROPHY" + std::to_string(n))].toLuaVar();
        EXPECT_TRUE(trophy["awarded"].toLuaVar() == false) << n;
        EXPECT_TRUE(trophy["shown"].toLuaVar() == false) << n;
    }
    // Six episodes of ten shift records each, matching the range getShiftStatistics accepts.
    const LuaVar days = table["sh"].toLuaVar();
    ASSERT_EQ(days.length(), 6);
    for (int e = 1; e <= 6; ++e)
        EXPECT_EQ(days.at(e).length(), 10) << e;
}

TEST_F(GameProfileTest, SavedKeysAreReadAsFarAsTheyGo)
{
    startWithGameData();
    CorPlayer player;
    // These values are set before setup, to show what setup keeps of a profile that already has
    // data.
    player.addSeenIntroduction("kept");
    player.getShownUpgradeAnimations().push_back("kept");
    player.getShiftStatistics(1, 7)->completedLevel = 2;
    player.setup(evaluate(R"(
        local sh = {}
        for e = 1, 7 do sh[e] = {} for s = 1, 12 do sh[e][s] = { completedLevel = 1 } end end
        sh[1] = { {}, {}, {}, { completedLevel = 3 } }
        local love = {}
        for i = 1, 20 do love[i] = 1 end
        love[2] = "0"
        result = { hseuic = { 2, 7, 0, 3.9 }, hlmaics = "x", eheu = { 1, "2", 3.5, {}, 5, 6, 7 }, sh = sh, love = love,
                   rooms = { r = { chchrs = { b = 2.7 } } }, seenIntroductionObjects = { "z", "a" },
                   hsuas = { "x", "kept", "x" }, ingredientUpgrades = { salt = "3", [4] = 2.5 },
                   _hearts = 7, dfti = "2", nuefnl = 2, hssuic = 1, hehemfs = true, totalNumberItemsBought = 4 })"));
    const LuaVar table = savedTable(player);
    const LuaVar flags = table["hseuic"].toLuaVar();
    // Of hseuic {2, 7, 0, 3.9}, only 2 and 3.9 survive, the latter truncated to 3.
    ASSERT_EQ(flags.length(), 2);
    EXPECT_EQ(flags.at(1).toInt(), 2);
    EXPECT_EQ(flags.at(2).toInt(), 3);
    // A text where the hlmaics table belongs reads as an empty list.
    EXPECT_EQ(table["hlmaics"].toLuaVar().length(), 0);
    // eheu {1, "2", 3.5, {}, 5, 6, 7}: the text "2" becomes 2, 3.5 becomes 3 and the table becomes
    // 0. Only six entries are kept.
    const int eheu[] = {1, 2, 3, 0, 5, 6};
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(table["eheu"].toLuaVar().at(i).toInt(), eheu[i - 1]) << i;
    // As with the day records, a love state of 1 is kept and the text "0" reads as -1.
    EXPECT_EQ(player.getLoveMomentState(1), 1);
    EXPECT_EQ(player.getLoveMomentState(2), -1);
    EXPECT_EQ(player.getLoveMomentState(18), 1);
    // sh[1] has only four entries, and only the fourth sets completedLevel, so (1,4) is 3. Record
    // (1,7) has no entry in the input and keeps the 2 set before setup.
    EXPECT_EQ(player.getShiftStatistics(1, 4)->completedLevel, 3);
    EXPECT_EQ(player.getShiftStatistics(1, 7)->completedLevel, 2);
    EXPECT_EQ(player.getShiftStatistics(6, 10)->completedLevel, 1);
    // Room r is read as not entered, and its chchrs count of 2.7 becomes 2.
    const CorPlayer::RoomRecord& room = player.getRoomRecord("r");
    EXPECT_FALSE(room.entered);
    EXPECT_EQ(room.customerBaseCounts.at("b"), 2);
    // The seen introductions are the earlier "kept" joined with "z" and "a", held in a sorted set.
    EXPECT_EQ(player.getSeenIntroductions(), (std::set<std::string>{"a", "kept", "z"}));
    // The hsuas list {"x", "kept", "x"} repeats "x", and the result holds two entries.
    EXPECT_EQ(player.getShownUpgradeAnimations().size(), 2u);
    // The text "3" is read as 3, and the numeric key 4 is saved under the text key "4", with 2.5
    // truncated to 2.
    EXPECT_EQ(table["ingredientUpgrades"]["salt"].toInt(), 3);
    EXPECT_EQ(table["ingredientUpgrades"]["4"].toInt(), 2);
    EXPECT_EQ(player.getHearts(), 7);
    // dfti given as the text "2" leaves the start value 1.
    EXPECT_EQ(table["dfti"].toInt(), 1);
    EXPECT_EQ(player.getNuefnl(), 2);
    // hssuic = 1 is no boolean and is saved back as false.
    EXPECT_TRUE(table["hssuic"].toLuaVar() == false);
    EXPECT_TRUE(player.isUpgradeAffordable());
    EXPECT_EQ(table["totalNumberItemsBought"].toInt(), 4);

    // The script field saved as "hsetea": written as it stands, read back as its truth, and
    // turned off by a table without it.
    CorPlayer tasted;
    // The script field is saved under hsetea exactly as it stands, here 5. Setup turns it into a
    // boolean, a nil field saves no key, and setup from a table without the key resets a true
    // field to false.
    tasted.getLuaTable()["hasSeenExtraTastyEnabledAnimation"] = 5;
    LuaVar written = savedTable(tasted);
    EXPECT_EQ(written["hsetea"].toInt(), 5);
    CorPlayer read;
    read.setup(written);
    EXPECT_TRUE(read.getLuaTable()["hasSeenExtraTastyEnabledAnimation"].toLuaVar() == true);
    read.getLuaTable()["hasSeenExtraTastyEnabledAnimation"] = LuaVar();
    written = savedTable(read);
    EXPECT_TRUE(written["hsetea"].isNil());
    read.getLuaTable()["hasSeenExtraTastyEnabledAnimation"] = true;
    read.setup(written);
    EXPECT_TRUE(read.getLuaTable()["hasSeenExtraTastyEnabledAnimation"].toLuaVar() == false);

    // Wrong types where tables belong leave the defaults and read the rest.
    CorPlayer damaged;
    // A text for sh, a number for trophies, the text "100" for money and a number for room r each
    // leave their defaults. The hearts, a proper number, are still read.
    damaged.setup(evaluate(R"(result = { sh = "x", trophies = 5, _money = "100", rooms = { r = 5 }, _hearts = 3 })"));
    EXPECT_EQ(damaged.getMoney(), 0);
    EXPECT_EQ(damaged.getHearts(), 3);
    EXPECT_FALSE(damaged.getRoomRecord("r").entered);
    EXPECT_EQ(damaged.getShiftStatistics(1, 1)->completedLevel, -2);
}

TEST_F(GameProfileTest, MoneyLooksForAffordableShopUpgradesAndSaves)
{
    startWithGameData();
    auto player = current("Ann");
    player->setMoney(100);
    // Marking g4 selected makes "owned" count as bought. Setting the selection alone does not make
    // isUpgradeAffordable true, until checkAffordableUpgrades looks.
    player->setUpgradeSelection("g4", "upgrade", true);
    EXPECT_FALSE(player->isUpgradeAffordable());
    // Only "cheap" and "fair": no price of 0 or less, no text, nothing dearer than the money,
    // nothing owned.
    EXPECT_EQ(player->checkAffordableUpgrades("diner"), 2);
    EXPECT_TRUE(player->isUpgradeAffordable());
    // The pool has no shop in the game data, so nothing there is affordable.
    EXPECT_EQ(player->checkAffordableUpgrades("pool"), 0);

    CorPlayer poor("Bo");
    poor.setMoney(5);
    // With the file removed, addMoney(0) writes it again, so even adding nothing saves the
    // profile. Five money cannot buy the cheapest priced-upgrade at 10.
    std::filesystem::remove(playerFile());
    poor.addMoney(0);
    EXPECT_FALSE(poor.isUpgradeAffordable());
    EXPECT_TRUE(std::filesystem::exists(playerFile()));
    // Every episode's room is looked at: the diner's shop comes in reach through the money added.
    poor.addMoney(5);
    EXPECT_TRUE(poor.isUpgradeAffordable());
    EXPECT_EQ(poor.getMoney(), 10);
    // Adding the largest int32 to 10 leaves 2147483647: the sum is held at the top instead of
    // wrapping.
    poor.addMoney(2147483647);
    EXPECT_EQ(poor.getMoney(), 2147483647);

    // Two pending choices bringing the same customers count twice in the current room.
    player->setCurrentLevel(1, 1, 1);
    // getUpgradeChoice makes an empty pending choice for a group it lacks, so hasUpgradeChoice
    // turns true after it.
    EXPECT_FALSE(player->hasUpgradeChoice("ga"));
    EXPECT_EQ(player->getUpgradeChoice("ga").upgrade, "");
    EXPECT_TRUE(player->hasUpgradeChoice("ga"));
    player->setUpgradeChoice("ga", "x", "granny");
    player->setUpgradeChoice("gb", "y", "granny");
    // Committing adds each pending choice's customers to the current room's counts and empties the
    // pending choices.
    player->commitUpgradeChoices();
    EXPECT_EQ(player->countForCustomerBase("granny"), 2);
    EXPECT_EQ(player->countForCustomerBase("student"), 0);
    EXPECT_FALSE(player->hasUpgradeChoice("ga"));
    // A look from a room the profile has no record of yet makes the room's record.
    player->setCurrentLevel(3, 1, 1);
    ASSERT_EQ(player->getCurrentRoomName(), "pool");
    EXPECT_EQ(player->getRooms().count("pool"), 0u);
    EXPECT_EQ(player->countForCustomerBase("granny"), 0);
    ASSERT_EQ(player->getRooms().count("pool"), 1u);
    EXPECT_TRUE(player->getRooms().at("pool").customerBaseCounts.empty());
}

TEST_F(GameProfileTest, GoldenHeartsUnlockTheRoomsLoveMomentAndTheMouseIsFoundOnce)
{
    startWithGameData();
    auto player = current("Ann");
    // The pool episode has no lovemomentUnlockHearts. Its heart still marks a hint never to be
    // shown again.
    player->awardGoldenHeart(3, 1);
    EXPECT_FALSE(player->getNeverShowHints().empty());
    player->awardGoldenHeart(1, 1);
    // Two hearts of the three the diner's second visit needs.
    EXPECT_EQ(player->countGoldenHearts(), 2);
    EXPECT_EQ(player->getUpgradeRecords().count("diner_lovemoment2"), 0u);
    // Episodes 1 and 2 are both in the diner, so this is the third diner heart, and it unlocks
    // "diner_lovemoment2". The upgrade record is selected as "upgrade", with a count of 2.
    player->awardGoldenHeart(2, 1);
    const UpgradeRecord& unlocked = player->getUpgradeRecord("diner_lovemoment2");
    EXPECT_EQ(unlocked.selection, "upgrade");
    EXPECT_TRUE(unlocked.selectionMade);
    EXPECT_EQ(player->getUpgradeRecord("diner_lovemoment2").count("upgrade"), 2);
    // A heart already earned only hides the hint again.
    player->getUpgradeRecord("diner_lovemoment2").count("upgrade") = 0;
    player->awardGoldenHeart(2, 1);
    EXPECT_EQ(player->getUpgradeRecord("diner_lovemoment2").count("upgrade"), 0);
    EXPECT_FALSE(player->mayShowHint("heart"));
    // Outside the story's days nothing is recorded.
    player->awardGoldenHeart(7, 1);
    // The out-of-range heart leaves the total at the three counted before.
    EXPECT_EQ(player->countGoldenHearts(), 3);

    player->setCurrentLevel(1, 2, 1);
    player->foundMouse();
    // A second find in the same shift counts nothing more.
    player->foundMouse();
    EXPECT_EQ(player->countFoundMice(), 1);
    EXPECT_TRUE(player->getShiftStatistics(1, 2)->foundMouse);
    EXPECT_FALSE(player->mayShowHint("mouse"));
    CorPlayer outside;
    // Shift 11 has no record, so the mouse goes uncounted and shiftStats is null, yet the mouse
    // hint is still turned off.
    outside.setEpisodeAndShift(1, 11);
    outside.foundMouse();
    EXPECT_EQ(outside.countFoundMice(), 0);
    EXPECT_FALSE(outside.mayShowHint("mouse"));
    EXPECT_EQ(outside.shiftStats(), nullptr);

    // Love moments: found once, viewed ones stay viewed; numbers outside 1..18 are none.
    CorPlayer& p = *player;
    EXPECT_FALSE(p.hasLoveMoment(4));
    p.foundLoveMoment(4);
    EXPECT_EQ(p.getLoveMomentState(4), 0);
    EXPECT_TRUE(p.hasLoveMoment(4));
    EXPECT_TRUE(p.updateLoveMomentCount());
    EXPECT_FALSE(p.updateLoveMomentCount());
    // Love moments 0 and 19 lie outside 1–18 and are ignored.
    p.foundLoveMoment(0);
    p.foundLoveMoment(19);
    EXPECT_FALSE(p.hasLoveMoment(19));
    // From lovemoments {{2, 3}, {"1", nil}}: entry 1 gives episode 2 and shift 3. Entry 2's text
    // "1" reads as episode 1 and its nil shift as 0. Entry 5 does not exist and gives 0.
    EXPECT_EQ(CorPlayer::getLoveMomentEpisode(1), 2);
    EXPECT_EQ(CorPlayer::getLoveMomentShift(1), 3);
    EXPECT_EQ(CorPlayer::getLoveMomentEpisode(2), 1);
    EXPECT_EQ(CorPlayer::getLoveMomentShift(2), 0);
    EXPECT_EQ(CorPlayer::getLoveMomentEpisode(5), 0);

    // A reset starts the story again and keeps the rest.
    p.setMoney(50);
    p.setUnlocked(2, 5);
    p.setCurrentLevel(2, 1, 1);
    std::filesystem::remove(playerFile());
    // A reset sets the unlocked episode back to 1 and the current level back to the first one,
    // "a", and saves the file again. Money, love moments and golden hearts are kept.
    p.resetProgress();
    EXPECT_TRUE(std::filesystem::exists(playerFile()));
    EXPECT_EQ(p.getUnlockedEpisode(), 1);
    EXPECT_EQ(p.getEpisode(), 1);
    EXPECT_EQ(p.getShiftId(), 1);
    EXPECT_EQ(p.getLevelScriptPath(), "a");
    EXPECT_EQ(p.getMoney(), 50);
    EXPECT_EQ(p.getLoveMomentState(4), 0);
    EXPECT_EQ(p.countGoldenHearts(), 3);
}

TEST_F(GameProfileTest, MergingTakesTheLargerAmountsAndEveryLoveMomentFound)
{
    startWithGameData();
    CorPlayer mine("Ann"), theirs("Ann");
    mine.setMoney(10);
    theirs.setMoney(30);
    mine.setHearts(5);
    theirs.setHearts(2);
    mine.foundLoveMoment(2);
    // Viewed there, not found here: found and not yet viewed.
    theirs.setup(evaluate("result = { love = { 1, -1, 0 }, ingredientUpgrades = { salt = -3, pepper = 4 } }"));
    // setup replaces the love states, so moment 2, found above, now stands at 1 from this table.
    mine.setup(evaluate("result = { love = { -1, 1, -1 }, ingredientUpgrades = { pepper = 2 } }"));
    theirs.getShiftStatistics(2, 2)->goldenHeart = true;
    theirs.getGameStatistics().silverCoinsCollected = 8;
    theirs.addSeenIntroduction("oven");
    // Money and hearts each take the larger side. Each love moment takes the further state, except
    // that one viewed only on the other side comes in as found (0).
    mine.merge(theirs);
    EXPECT_EQ(mine.getMoney(), 30);
    EXPECT_EQ(mine.getHearts(), 5);
    EXPECT_EQ(mine.getLoveMomentState(1), 0);
    EXPECT_EQ(mine.getLoveMomentState(2), 1);
    EXPECT_EQ(mine.getLoveMomentState(3), 0);
    EXPECT_EQ(mine.getLoveMomentState(4), -1);
    const LuaVar table = savedTable(mine);
    // Per ingredient the larger value is taken, with a missing one counting as 0: salt's -3 gives
    // 0, and pepper's 4 beats 2.
    EXPECT_EQ(table["ingredientUpgrades"]["salt"].toInt(), 0);
    EXPECT_EQ(table["ingredientUpgrades"]["pepper"].toInt(), 4);
    // Golden hearts, game statistics and seen introductions come over from the other profile.
    EXPECT_TRUE(mine.getShiftStatistics(2, 2)->goldenHeart);
    EXPECT_EQ(mine.getGameStatistics().silverCoinsCollected, 8);
    EXPECT_TRUE(mine.hasSeenIntroduction("oven"));
}

TEST_F(GameProfileTest, ScriptsReachTheStatisticsMoneyAndLoveMoments)
{
    startWithGameData();
    auto player = current("Ann");
    player->setCurrentLevel(1, 2, 1);
    player->addMoney(40);
    const LuaVar seen = evaluate(R"(
        local before = player.money
        player.money = 5
        player:foundLoveMoment(4)
        player.gameStats:incTimesRegisterUsed()
        kept = player.gameStats
        keptCall = kept.incTimesRegisterUsed
        result = { before = before, after = player.money, found = player:hasLoveMoment(4),
                   record = player.shiftStats ~= nil, mouse = player.shiftStats.foundMouse })");
    EXPECT_EQ(seen["before"].toInt(), 40);
    // The script's write to player.money does not take, and the value stays 40. The script's love
    // moment and statistics calls do reach the profile.
    EXPECT_EQ(seen["after"].toInt(), 40);
    EXPECT_TRUE(seen["found"].toLuaVar() == true);
    EXPECT_TRUE(seen["record"].toLuaVar() == true);
    EXPECT_TRUE(seen["mouse"].toLuaVar() == false);
    EXPECT_EQ(player->getLoveMomentState(4), 0);
    EXPECT_EQ(player->getGameStatistics().timesRegisterUsed, 1);
    player->addMoney(2);
    // Money added from C++ afterwards is seen by scripts.
    EXPECT_EQ(evaluate("result = player.money").toInt(), 42);
    player->setEpisodeAndShift(1, 11);
    // Outside any shift record, scripts see shiftStats as nil.
    EXPECT_TRUE(evaluate("result = player.shiftStats == nil") == true);

    // A profile that goes leaves its statistics harmless to scripts still holding them.
    app->getPlayerManager()->getPlayers().clear();
    app->getPlayerManager()->setCurrentPlayer(nullptr);
    player.reset();
    EXPECT_EQ(evaluate("result = rawget(kept, '__cpp')").toString(), "<deleted>");
    EXPECT_TRUE(evaluate("keptCall(kept) result = 'called'").toString() == "called");
}

} // namespace
