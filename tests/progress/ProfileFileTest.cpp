// Profiles through the real player file: every saved key read back equal, the file as earlier
// versions wrote it and a damaged one read as far as they go and written back whole, the lenient
// reading of each kind of key, and the running program's script and shutdown save.
#include "shell/ShellFixture.h"

#include "engine/app/PlayerManager.h"
#include "engine/script/LuaDataReader.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include "support/TestPaths.h"

using namespace NX2;
using namespace NX2::test;
namespace fs = std::filesystem;

namespace {

// Whether every pair of expected is in actual, tables compared pair by pair (arrays also by length).
bool holds(const LuaVar& actual, const LuaVar& expected, const std::string& path, std::string& why)
{
    // An expectation that is not a table is a leaf: the values must be equal, and on a mismatch
    // why names the path and both values.
    if (!expected.isTable()) {
        if (actual == expected)
            return true;
        why = path + ": " + actual.toDebugString().str() + " instead of " + expected.toDebugString().str();
        return false;
    }
    // An expected table needs a table in actual, so a scalar there stops the walk at this path.
    if (!actual.isTable()) {
        why = path + ": no table";
        return false;
    }
    // Lengths compare the array parts, so an array written longer or shorter fails here even when
    // each expected entry matches.
    if (actual.length() != expected.length()) {
        why = path + ": length " + std::to_string(actual.length()) + " instead of " + std::to_string(expected.length());
        return false;
    }
    // Only the keys of expected are visited, so extra keys in actual pass; each level adds a dot
    // and the key's text to the path.
    for (const auto& entry : expected)
        if (!holds(actual[entry.key].toLuaVar(), entry.value, path + "." + entry.key.toString().str(), why))
            return false;
    return true;
}

::testing::AssertionResult sameTables(const LuaVar& a, const LuaVar& b)
{
    std::string why;
    // holds ignores keys that are only in actual, so equality needs the check both ways; && stops
    // at the first failing direction, and why keeps that failure's reason.
    if (holds(a, b, "", why) && holds(b, a, "", why))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

// Runs the shell with a small story and a player list, so profiles save to and load from the real
// player file.
class ProfileFileTest : public ShellTest {
protected:
    // The player file, when given, is in place before the list reads it.
    void startWithPlayers(const char* playerFile = nullptr)
    {
        // Two episodes in the diner: episode 1 has shifts with levels a and b, and episode 2 has
        // one shift with level c, which is where profiles placed in episode 2 land.
        write("script/story.lua", "shifts = { { room = 'diner', { levels = { { 'a' } } }, { levels = { { 'b' } } } },"
                                  " { room = 'diner', { levels = { { 'c' } } } } }\n");
        make(shellEntries("  { name = \"Lua\", files = { { file = \"script/story.lua\" } } },\n"
                          "  { name = \"PlayerManager\" },\n"));
        if (playerFile)
            writeSaved("players.dtt", playerFile);
        app->init();
        ASSERT_TRUE(app->isRunning());
    }
    // Saves a profile into a fresh table of the app's state, so two profiles can be compared with
    // sameTables.
    LuaVar savedTable(Player& player)
    {
        LuaVar table = app->getLuaState()->newTable();
        player.save(table);
        return table;
    }
    // The player file as written, read by the data-only reader into a state of its own.
    LuaVar readFile()
    {
        // Each call replaces the previous state, so tables from an earlier call must not be used
        // after the next one.
        reader = std::make_unique<LuaState>();
        std::ifstream file(fs::path(saved) / "players.dtt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(loadLuaDataAs(reader.get(), bytes, "playerManager"));
        return reader->getGlobals()["playerManager"].toLuaVar();
    }
    // A member, so the tables readFile returns stay valid after it returns; a test may also load
    // more text into this same state.
    std::unique_ptr<LuaState> reader;
};

TEST_F(ProfileFileTest, EveryKeyComesBackEqualFromThePlayerFile)
{
    startWithPlayers();
    PlayerManager* list = app->getPlayerManager();
    // Quotes, backslashes and non-ASCII letters in names and keys put the file's string escaping
    // into the round trip.
    const utf8string name("Chef \"Jo\" \\ Zoë 料理");
    auto chef = std::make_shared<CorPlayer>(name);
    chef->setUnlocked(3, 11);
    chef->setSsue(7);
    // Shift -1 means no shift chosen; it is read back as the first shift, hence the adjustment
    // below.
    chef->setEpisodeAndShift(2, -1);
    chef->setSkipAllStory(true);
    chef->setShowHints(false);
    chef->setDifficulty(0);
    chef->setMetaDifficulty(1);
    chef->setLosingStreak(4);
    chef->setWinningStreak(5);
    chef->setNeverShowHint("tip \"quoted\"");
    chef->setNeverShowHint("tip\\back");
    chef->setNeverShowHint("Zoë");
    chef->markAnimationSeen("wave");
    chef->setUpgradeSelection("oven \"x\"", "steel", false);
    chef->getUpgradeRecord("oven \"x\"").count("ü") = 3;
    // Looking a group up creates it empty, and that empty group must survive the file too.
    chef->getUpgradeRecord("looked");
    chef->addGiftList({{"a\\b", "\"c\""}, {"ß", "1"}});
    // An empty gift list is kept as its own entry.
    chef->addGiftList({});
    chef->setMoney(1234);
    chef->setHearts(12);
    // A key set straight on the profile's Lua table must round-trip beside the typed fields.
    chef->getLuaTable()["hasSeenExtraTastyEnabledAnimation"] = true;
    chef->addSeenIntroduction("oven");
    chef->getShownUpgradeAnimations().push_back("steel\\");
    chef->setNuefnl(2);
    GameStatistics& stats = chef->getGameStatistics();
    stats.pixelsTraveled = 1234.5f;
    stats.timesRegisterUsed = 1;
    stats.levelsCleanBeforeEnd = 2;
    stats.starScoreChain = 3;
    stats.cheeseProductsServed = 4;
    stats.numTimesQuickBonus = 5;
    stats.tablesCleaned = 6;
    stats.growProducts = 7;
    stats.customersEntertained = 8;
    stats.notSpilled = 9;
    stats.silverCoinsCollected = 10;
    stats.tablesWithCustomerWaitingCleaned = 11;
    stats.addChoiceMade("gb\"a\"");
    stats.addChoiceMade("gcé");
    stats.hiddenObjectFound("z");
    stats.hiddenObjectFound("ä\\");
    // Episode 6, shift 10 lies outside this story, yet its day record is filled and must come
    // back.
    ShiftStatistics& day = *chef->getShiftStatistics(6, 10);
    day.foundMouse = day.goldenHeart = day.hsghic = day.sua = true;
    day.highestScore = 4321;
    day.numTimesShiftFinished = 3;
    day.completedLevel = 2;
    day.ncl = 1;
    day.ncs = 12;
    day.ncstm = 40;
    list->getPlayers().push_back(chef);
    list->setCurrentPlayer(chef);
    list->save();

    // A second list on the same state reads the file afresh, apart from the running list's
    // profiles.
    PlayerManager fresh(app->getLuaState());
    fresh.load();
    ASSERT_EQ(fresh.getPlayers().size(), 1u);
    auto* read = dynamic_cast<CorPlayer*>(fresh.getPlayers()[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getName(), name);
    // No shift chosen comes back as the first; the level is the first of that shift.
    EXPECT_EQ(read->getShiftId(), 1);
    EXPECT_EQ(read->getLevelScriptPath(), "c");
    // The expected table is the original's save with only _shiftId changed from -1 to 1.
    LuaVar expected = savedTable(*chef);
    expected["_shiftId"] = 1;
    // The tables are compared both ways, so a key the file drops or adds fails with its path.
    EXPECT_TRUE(sameTables(savedTable(*read), expected));
    EXPECT_EQ(read->getGiftsBought(), chef->getGiftsBought());
}

TEST_F(ProfileFileTest, EachKindOfKeyIsReadLeniently)
{
    startWithPlayers();
    struct Case {
        const char* saved;
        std::function<int(const CorPlayer&)> field;
        int expected;
    };
    // Traced from the cases: fractions are dropped (2.7 gives 2, 5.9 gives 5), and values clamp to
    // each key's range (difficulty 9 gives 2, _unlockedShift 40 gives 11, _episodeId 9 gives 6).
    // ±1e300 saturates at the int32 bounds and NaN gives 0. Text counts as a number for
    // _difficulty but not for _unlockedShift or ssue. A number does not set _skip, and text does
    // not set _showHints.
    const Case cases[] = {
        {"_difficulty = false", [](const CorPlayer& p) { return p.getDifficulty(); }, 1},
        {"_difficulty = true", [](const CorPlayer& p) { return p.getDifficulty(); }, 0},
        {"_difficulty = 2.7", [](const CorPlayer& p) { return p.getDifficulty(); }, 2},
        {"_difficulty = '2'", [](const CorPlayer& p) { return p.getDifficulty(); }, 2},
        {"_difficulty = 9", [](const CorPlayer& p) { return p.getDifficulty(); }, 2},
        {"_metaDifficulty = -3", [](const CorPlayer& p) { return p.getMetaDifficulty(); }, 0},
        {"_metaDifficulty = 'x'", [](const CorPlayer& p) { return p.getMetaDifficulty(); }, 0},
        {"_unlockedShift = '3'", [](const CorPlayer& p) { return p.getUnlockedShift(); }, 1},
        {"_unlockedShift = 11", [](const CorPlayer& p) { return p.getUnlockedShift(); }, 11},
        {"_unlockedShift = 40", [](const CorPlayer& p) { return p.getUnlockedShift(); }, 11},
        {"_unlockedEpisode = 7", [](const CorPlayer& p) { return p.getUnlockedEpisode(); }, 7},
        {"_unlockedEpisode = 0", [](const CorPlayer& p) { return p.getUnlockedEpisode(); }, 1},
        {"_shiftId = -1", [](const CorPlayer& p) { return p.getShiftId(); }, 1},
        {"_shiftId = 12", [](const CorPlayer& p) { return p.getShiftId(); }, 10},
        {"_episodeId = 9", [](const CorPlayer& p) { return p.getEpisode(); }, 6},
        {"_losingStreak = 1e300", [](const CorPlayer& p) { return p.getLosingStreak(); }, 2147483647},
        {"_losingStreak = 0/0", [](const CorPlayer& p) { return p.getLosingStreak(); }, 0},
        {"_winningStreak = -1e300", [](const CorPlayer& p) { return p.getWinningStreak(); }, -2147483647 - 1},
        {"ssue = 5.9", [](const CorPlayer& p) { return p.getSsue(); }, 5},
        {"ssue = '5'", [](const CorPlayer& p) { return p.getSsue(); }, 1},
        {"_skip = 1", [](const CorPlayer& p) { return int(p.skipAllStory()); }, 0},
        {"_showHints = false", [](const CorPlayer& p) { return int(p.isShowHints()); }, 0},
        {"_showHints = 'no'", [](const CorPlayer& p) { return int(p.isShowHints()); }, 1},
        {"_money = 1e300", [](const CorPlayer& p) { return p.getMoney(); }, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        CorPlayer player;
        // Each case is a one-key table built by Lua and read by a fresh profile, so no earlier
        // case leaks in.
        player.setup(evaluate(std::string("result = { ") + c.saved + " }"));
        EXPECT_EQ(c.field(player), c.expected);
    }

    // Setup adds to what the profile already holds: the hint and the count set here stay beside
    // the ones read.
    CorPlayer player;
    player.setNeverShowHint("kept");
    player.getUpgradeRecord("g").count("old") = 4;
    player.setup(evaluate(R"(result = {
        neverShowHints = { 12, "b", true }, seenAnimations = "x",
        upgrades = { g = { s = 5, ae = true, status = { new = "3", big = 1e300, bad = {} } }, [7] = { s = "u" } },
        giftsBought = { { { t = 1, v = "v" }, 5 }, "x" } })"));
    // Hint entries of other types become text: 12 becomes "12", and true becomes the empty string.
    EXPECT_EQ(player.getNeverShowHints(), (std::set<std::string>{"", "12", "b", "kept"}));
    // A seenAnimations value that is not a table leaves the set empty.
    EXPECT_TRUE(player.getSeenAnimations().empty());
    const UpgradeRecord& g = player.getUpgradeRecord("g");
    EXPECT_EQ(g.selection, "");
    EXPECT_TRUE(g.selectionMade);
    // A non-text s gives an empty selection, while ae still marks it as made; counts take text
    // numbers, saturate 1e300 and read a table as 0.
    EXPECT_EQ(g.counts, (std::unordered_map<utf8string, int32_t>{{"old", 4}, {"new", 3}, {"big", 2147483647}, {"bad", 0}}));
    // A numeric group key becomes its text.
    EXPECT_EQ(player.getUpgradeSelection("7"), "u");
    // Within a gift list, a number becomes its text and a non-table entry becomes an empty pair; a
    // list that is not a table becomes an empty list.
    const std::vector<Player::GiftList> gifts = {{{"1", "v"}, {"", ""}}, {}};
    EXPECT_EQ(player.getGiftsBought(), gifts);

    // Sets are written in byte order; a group only looked up is written empty.
    CorPlayer writer;
    // In byte order "B" (0x42) comes before "a" and "b", and "é", whose UTF-8 starts with 0xC3,
    // comes last.
    for (const char* hint : {"b", "a", "B", "é"})
        writer.setNeverShowHint(hint);
    writer.getUpgradeRecord("looked");
    const LuaVar table = savedTable(writer);
    const LuaVar hints = table["neverShowHints"].toLuaVar();
    ASSERT_EQ(hints.length(), 4);
    EXPECT_EQ(hints.at(1).toString(), "B");
    EXPECT_EQ(hints.at(2).toString(), "a");
    EXPECT_EQ(hints.at(3).toString(), "b");
    EXPECT_EQ(hints.at(4).toString(), "é");
    const LuaVar looked = table["upgrades"]["looked"].toLuaVar();
    EXPECT_EQ(looked["s"].toString(), "");
    EXPECT_TRUE(looked["ae"].toLuaVar() == false);
    EXPECT_TRUE(looked["status"].isTable());
    EXPECT_EQ(looked["status"].toLuaVar().countEntries(), 0);
}

// A profile as the previous version wrote it, and one damaged by hand, in one player file.
const char* const kOldAndDamaged = R"(playerManager = { currentPlayer = "Old", revisions = { Old = 2, Bad = 1 }, players = {
  { class = "CorPlayer", _name = "Old", _rev = 2, _checkpointReached = { "c1" },
    _unlockedEpisode = 2, _unlockedShift = 4, _episodeId = 2, _shiftId = 1,
    upgrades = { oven = { s = "steel", ae = true, status = { steel = 2 } } },
    _money = 300, choicesMade = { "gba" },
    rooms = { diner = { hbir = true, chchrs = { granny = 1 } } },
    sh = { { { completedLevel = 3, sua = true } } },
    hslmuic = true, lmss = 2, love = { 0, 1 }, hscuic = true, css = 1 },
  { class = "CorPlayer", _name = "Bad", _rev = 1,
    _unlockedEpisode = "2", _unlockedShift = 1e300, _episodeId = 0/0, _difficulty = {}, _losingStreak = 0/0,
    neverShowHints = 5, upgrades = { g = 3, h = { s = "x", status = { y = 1e300 } } },
    _money = 1e300, pixelsTraveled = "far", silverCoinsCollected = 0/0, choicesMade = "gba", hof = { "h1" },
    sh = { { 5, { completedLevel = 1e300, ncs = "4", foundMouse = true } } }, lmss = 0/0 },
} })";

TEST_F(ProfileFileTest, OlderAndDamagedProfilesLoadAsFarAsTheyGoAndAreWrittenBackWhole)
{
    startWithPlayers(kOldAndDamaged);
    PlayerManager* list = app->getPlayerManager();
    ASSERT_EQ(list->getPlayers().size(), 2u);
    // Profiles are found by name, so the order of the players array does not matter here.
    auto* old = dynamic_cast<CorPlayer*>(list->getPlayer("Old").get());
    auto* bad = dynamic_cast<CorPlayer*>(list->getPlayer("Bad").get());
    ASSERT_NE(old, nullptr);
    ASSERT_NE(bad, nullptr);

    EXPECT_EQ(old->getUnlockedShift(), 4);
    // Old sits at episode 2, shift 1, whose first level in this story is c.
    EXPECT_EQ(old->getLevelScriptPath(), "c");
    EXPECT_EQ(old->getUpgradeSelection("oven"), "steel");
    EXPECT_EQ(old->getGameStatistics().choicesMade, (std::set<std::string>{"gba"}));
    // sh is indexed by episode, then by shift, so sh[1][1] is episode 1, shift 1.
    EXPECT_EQ(old->getShiftStatistics(1, 1)->completedLevel, 3);
    // Without a _difficulty key the difficulty is 1.
    EXPECT_EQ(old->getDifficulty(), 1);

    // Bad's text "2" and its NaN leave both episodes at 1, and 1e300 clamps the unlocked shift to
    // 11.
    EXPECT_EQ(bad->getUnlockedEpisode(), 1);
    EXPECT_EQ(bad->getUnlockedShift(), 11);
    EXPECT_EQ(bad->getEpisode(), 1);
    EXPECT_EQ(bad->getLosingStreak(), 0);
    // A table as the difficulty reads as 0, whereas false reads as 1.
    EXPECT_EQ(bad->getDifficulty(), 0);
    EXPECT_EQ(bad->getUpgradeRecord("h").count("y"), 2147483647);
    EXPECT_EQ(bad->getMoney(), 2147483647);
    EXPECT_EQ(bad->getGameStatistics().pixelsTraveled, 0.0f);
    EXPECT_EQ(bad->getGameStatistics().silverCoinsCollected, 0);
    // Values of the wrong kind give zero or empty fields instead of failing the whole profile.
    EXPECT_TRUE(bad->getGameStatistics().choicesMade.empty());
    // sh[1][1] is the number 5, but sh[1][2] still loads: its level saturates, the text "4" reads
    // as 0 and the boolean is kept.
    EXPECT_EQ(bad->getShiftStatistics(1, 2)->completedLevel, 2147483647);
    EXPECT_EQ(bad->getShiftStatistics(1, 2)->ncs, 0);
    EXPECT_TRUE(bad->getShiftStatistics(1, 2)->foundMouse);

    list->save();
    // The written file is read by the data-only reader, apart from the running app's state.
    const LuaVar players = readFile()["players"].toLuaVar();
    ASSERT_EQ(players.length(), 2);
    // Every key the older version wrote is there with its value.
    std::string why;
    // The written order of the players is not assumed; each one is picked by name.
    const LuaVar oldSaved = players.at(1)["_name"].toString() == "Old" ? players.at(1) : players.at(2);
    const LuaVar badSaved = players.at(1)["_name"].toString() == "Bad" ? players.at(1) : players.at(2);
    // The planted file read into the same state, so that its values compare with the written ones.
    ASSERT_TRUE(loadLuaDataAs(reader.get(), kOldAndDamaged, "playerManager"));
    const LuaVar planted = reader->getGlobals()["playerManager"]["players"].toLuaVar();
    LuaVar oldPlanted = planted.at(1);
    // The day records were written whole: compare the one planted field by field.
    EXPECT_EQ(oldSaved["sh"][1][1]["completedLevel"].toInt(), 3);
    EXPECT_TRUE(oldSaved["sh"][1][1]["sua"].toLuaVar() == true);
    // A nil value removes the key from the expectation: holds compares array lengths, so sh and
    // love are checked entry by entry instead.
    oldPlanted["sh"] = LuaVar();
    oldPlanted["love"] = LuaVar();
    // The check runs one way only: the written profile may add keys, but it must keep each key of
    // the planted one with its value.
    EXPECT_TRUE(holds(oldSaved, oldPlanted, "Old", why)) << why;
    EXPECT_EQ(oldSaved["love"][1].toInt(), 0);
    EXPECT_EQ(oldSaved["love"][2].toInt(), 1);
    // What Bad read is what it writes: hof, the money saturated to the int32 maximum, the
    // selection x and the day record at sh[1][2].
    EXPECT_EQ(badSaved["hof"][1].toString(), "h1");
    EXPECT_EQ(badSaved["_money"].toInt(), 2147483647);
    EXPECT_EQ(badSaved["upgrades"]["h"]["s"].toString(), "x");
    EXPECT_EQ(badSaved["sh"][1][2]["completedLevel"].toInt(), 2147483647);
    EXPECT_TRUE(badSaved["sh"][1][2]["foundMouse"].toLuaVar() == true);
}

} // namespace

namespace {

// A complete profile as the game writes it, every value away from its start.
std::string plantedProfile()
{
    // Builds six episodes of ten day records; the final comparison is both ways, so each unplayed
    // row must be exactly what a save writes for an untouched day.
    std::string days;
    for (int e = 1; e <= 6; ++e) {
        days += "{";
        for (int s = 1; s <= 10; ++s) {
            // Only episode 2, shift 3 is played, the position the profile stands at.
            const bool played = e == 2 && s == 3;
            days += played ? "{ foundMouse = true, goldenHeart = true, highestScore = 900, numTimesShiftFinished = 2,"
                             " completedLevel = 3, hsghic = true, ncl = 1, ncs = 9, ncstm = 30, sua = true },"
                           : "{ foundMouse = false, goldenHeart = false, highestScore = -1, numTimesShiftFinished = 0,"
                             " completedLevel = -2, hsghic = false, ncl = 0, ncs = 0, ncstm = 0, sua = false },";
        }
        days += "},";
    }
    // Twenty trophies, awarded where n is a multiple of 3 and shown only for 9, so TROPHY11 starts
    // unawarded.
    std::string trophies = "trophies = { trophies = {";
    for (int n = 1; n <= 20; ++n)
        trophies += " TROPHY" + std::to_string(n) + " = { awarded = " + (n % 3 == 0 ? "true" : "false") +
                    ", shown = " + (n == 9 ? "true" : "false") + " },";
    trophies += " } },";
    // The name carries an escaped quote and a non-ASCII letter in all three places it appears.
    return R"(playerManager = { currentPlayer = "Zoë \"Z\"", revisions = { ["Zoë \"Z\""] = 3 }, players = { {
        class = "CorPlayer", _name = "Zoë \"Z\"", _rev = 3, _checkpointReached = { "c\\1" },
        neverShowHints = { "tip", "ß" }, seenAnimations = { "_wave_2_3_1" },
        upgrades = { oven = { s = "steel", ae = false, status = { steel = 3, iron = 1 } }, looked = { s = "", ae = false, status = {} } },
        _unlockedEpisode = 2, _unlockedShift = 5, ssue = 4, _episodeId = 2, _shiftId = 3, _skip = true, _showHints = false,
        _losingStreak = 1, _winningStreak = 2, _difficulty = 2, _metaDifficulty = 0,
        giftsBought = { { { t = "a", v = "b" } }, {} },
        )" + trophies + R"(
        _money = 777, _hearts = 4, dfti = 3, nuefnl = 2, hssuic = true, hehemfs = true, hsetea = true,
        hsuas = { "oven", "sink" }, totalNumberItemsBought = 6, hseuic = { 1, 4 }, hlmaics = { 2 },
        eheu = { 1, 0, 0, 0, 0, 9 }, ingredientUpgrades = { salt = 2 }, seenIntroductionObjects = { "a", "b" },
        pixelsTraveled = 2500.5, timesRegisterUsed = 1, starScoreChain = 2, cheeseProductsServed = 3, numTimesQuickBonus = 4,
        levelsCleanBeforeEnd = 5, tablesCleaned = 6, growProducts = 7, customersEntertained = 8, notSpilled = 9,
        silverCoinsCollected = 1000, tablesWithCustomerWaitingCleaned = 11, choicesMade = { "gba", "gcb" }, hof = { "z", "a" },
        rooms = { diner = { hbir = true, chchrs = { granny = 2 } } },
        sh = { )" + days + R"( },
        hslmuic = true, lmss = 3, love = { 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0 },
        hscuic = true, css = 2,
    } } })";
}

// Used both as the app's name, set before getSavedDataDir is read, and as the gameId entry of the
// script list.
const char* const kGameId = "ProfileFileTest";

// Builds a whole game in a temporary directory rather than through the shell fixture, and removes
// it afterwards.
class ProfileRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nx2profile-XXXXXX").string();
        // mkdtemp replaces the Xs in place, so the buffer then holds the created directory's name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data = pattern;
        // The three engine scripts are copied from the source tree so the game can start from this
        // directory.
        for (const char* script : {"core.lua", "sprites.lua", "modifiers.lua"})
        {
            std::ifstream file(fs::path(NX2Test::sourceDir()) / "data/engine" / script, std::ios::binary);
            write("engine/" + std::string(script),
                  std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        }
        // Relative script paths such as script/story.lua now resolve inside the temporary
        // directory.
        fs::current_path(data);
    }
    void TearDown() override
    {
        // The app goes first, before the instance is cleared and the directories it used are
        // removed.
        app.reset();
        Application::setInstance(nullptr);
        // The working directory is restored before data, which it was, is deleted.
        fs::current_path(m_start);
        fs::remove_all(data);
        // saved stays empty when a test stops before reading the saved-data directory.
        if (!saved.empty())
            fs::remove_all(saved);
    }
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((data / name).parent_path());
        // The temporary stream closes and flushes at the end of the statement.
        std::ofstream(data / name, std::ios::binary) << text;
    }

    fs::path data;
    std::string saved;
    std::unique_ptr<CorApp> app;
    fs::path m_start;
};

TEST_F(ProfileRunTest, TheRunningGamesScriptsSeeTheProfileAndAwardATrophyThatTheShutdownSaveKeeps)
{
    // Episode 2 has two shifts without levels, then shift 3 with the story level intro and the
    // playable level c.
    write("script/story.lua", "shifts = { { room = 'diner', { levels = { { 'a' } } } },"
                              " { room = 'diner', {}, {}, { levels = { { 'intro', story = true }, { 'c' } } } } }\n");
    // The tick function counts down: on the second tick it records what scripts see, tries two
    // writes and checks trophy 11; on the third tick it exits.
    write("script/frames.lua", R"(
        local left = 3
        gameTree.onTick = function()
            left = left - 1
            if left == 1 then
                seen = { player.unlockedEpisode, player.unlockedShift, player.episode, player.shift, player.level,
                         player.visitShift, player.room, player.difficultyFrac, player.metaDifficultyFrac,
                         player.skipAllStory, player.shiftCount, player:mayShowHint("tip"), player:mayShowHint("new"),
                         player:getMaxShift(), player:hasUpgrade("oven", "steel"), player:getUpgradeSelection("oven"),
                         player.mode, player.challenge }
                player.unlockedShift = 9
                player.room = "elsewhere"
                trophyProgress = player.trophyManager:checkTrophyGoalReached(11)
            end
            if left <= 0 then nxf.exitApp() end
        end)");
    write("script/Application.lua", std::string("return {\n"
        "  { name = \"Application\", gameId = \"") + kGameId + "\" },\n"
        "  { name = \"GameTree\" },\n"
        "  { name = \"TaskManager\" },\n"
        "  { name = \"Lua\", files = { { file = \"script/story.lua\" }, { file = \"script/frames.lua\" } } },\n"
        "  { name = \"GameWindow\", width = 320, height = 240, fullScreen = false },\n"
        "  { name = \"PlayerManager\" },\n}\n");
    app = std::make_unique<CorApp>();
    Application::setInstance(app.get());
    app->setName(kGameId);
    // The saved directory is emptied and recreated, so the planted file is the only profile data
    // the game finds.
    saved = getSavedDataDir().str();
    fs::remove_all(saved);
    fs::create_directories(saved);
    const std::string planted = plantedProfile();
    std::ofstream(fs::path(saved) / "players.dtt", std::ios::binary) << planted;

    app->init();
    ASSERT_TRUE(app->isRunning());
    app->mainLoop();
    // shutdown writes the player file that the end of the test reads.
    app->shutdown();
    {
        // Read before the state closes.
        const LuaVar seen = app->getLuaGlobal("seen").toLuaVar();
        ASSERT_TRUE(seen.isTable());
        // Unlocked 2/5 at episode 2, shift 3; the level is 2 because the profile skips story, so
        // intro is passed over for c.
        const double expected[] = {2, 5, 2, 3, 2, 13};
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(seen.at(i).toNumber(), expected[i - 1]) << i;
        EXPECT_EQ(seen.at(7).toString(), "diner");
        // The two fractions come from the planted _difficulty 2 and _metaDifficulty 0.
        EXPECT_EQ(seen.at(8).toNumber(), 1.0);
        EXPECT_EQ(seen.at(9).toNumber(), 0.0);
        EXPECT_TRUE(seen.at(10) == true);
        EXPECT_EQ(seen.at(11).toNumber(), 10);
        // tip is in the planted hints, and new is not.
        EXPECT_TRUE(seen.at(12) == false);
        EXPECT_TRUE(seen.at(13) == true);
        // The furthest shift in the current, unlocked episode 2 is the unlocked shift 5.
        EXPECT_EQ(seen.at(14).toNumber(), 5);
        EXPECT_TRUE(seen.at(15) == true);
        EXPECT_EQ(seen.at(16).toString(), "steel");
        EXPECT_EQ(seen.at(17).toString(), "story");
        EXPECT_EQ(seen.at(18).toNumber(), -1);
        // The goal check reports 1000, the planted silverCoinsCollected.
        EXPECT_EQ(app->getLuaGlobal("trophyProgress").toInt(), 1000);
    }
    app->finish();

    // Both files read into one state, one after the other, so that their values compare.
    LuaState reader;
    ASSERT_TRUE(loadLuaDataAs(&reader, planted, "playerManager"));
    LuaVar expectedPlayers = reader.getGlobals()["playerManager"]["players"].toLuaVar();
    // The script's check awarded the silver-coin trophy; nothing else changed.
    expectedPlayers[1]["trophies"]["trophies"]["TROPHY11"]["awarded"] = true;
    std::ifstream file(fs::path(saved) / "players.dtt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Loading the written file reassigns the global playerManager; expectedPlayers was taken from
    // it before that.
    ASSERT_TRUE(loadLuaDataAs(&reader, bytes, "playerManager"));
    const LuaVar written = reader.getGlobals()["playerManager"]["players"].toLuaVar();
    // Equal both ways: the script's writes to unlockedShift and room left no trace, and every
    // planted key came back with its value.
    EXPECT_TRUE(sameTables(written, expectedPlayers));
}

} // namespace
