/*
 * Tests how PlayerManager and CorPlayer load, select, remove, merge and save player profiles in
 * the saved-data folder, and how the device id is made. Each test writes a player file through the
 * fixture and builds a manager with start(), which loads it at once. It then checks the manager's
 * list and current player, and the Lua global "player". It reads players.dtt back in a separate
 * Lua state and counts the MSG_PLAYER_CHOSEN messages posted to the application. NotedPlayer
 * profiles record each setActive call in activations(), so the order in which a load switches
 * profiles on and off can be checked.
 */
#include "SavedDataFixture.h"

#include "engine/app/AbstractPlayer.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Random.h"

#include <climits>
#include <regex>
#include <thread>

using namespace NX2;

namespace NX2::test {
namespace {

// Copies the checkpoints into plain strings, keeping their order and duplicates, so gtest can
// compare them with a vector<string> literal.
std::vector<std::string> checkpointsOf(const AbstractPlayer& player)
{
    std::vector<std::string> out;
    for (const utf8string& checkpoint : player.getCheckpoints())
        out.push_back(checkpoint.str());
    return out;
}

// A player file of NotedPlayer profiles: {name, revision} each.
std::string playerFile(const std::vector<std::pair<std::string, int>>& profiles, const char* current = nullptr,
                       const char* revisions = "")
{
    // The revisions text is pasted in raw, so callers pass Lua field syntax such as "A = 3, B =
    // 1". Names go between single quotes as given. For example, playerFile({{"A", 1}}, "A") yields
    // playerManager = { revisions = {}, players = {{ class = 'NotedPlayer', _name = 'A', _rev = 1
    // },}, currentPlayer = 'A' }.
    std::string text = "playerManager = { revisions = {" + std::string(revisions) + "}, players = {";
    for (const auto& [name, revision] : profiles)
        text += "{ class = 'NotedPlayer', _name = '" + name + "', _rev = " + std::to_string(revision) + " },";
    text += "}";
    // currentPlayer is written only when a name is given; without it the load makes the last
    // profile current, as a later test shows.
    if (current)
        text += ", currentPlayer = '" + std::string(current) + "'";
    return text + " }";
}

class PlayerManagerTest : public SavedDataTest {
protected:
    // Every test expects the file to be read already, and selecting, publishing and the save that
    // a selection makes all happen inside load.
    std::shared_ptr<PlayerManager> start()
    {
        auto players = std::make_shared<PlayerManager>(lua());
        players->load();
        return players;
    }
    std::vector<std::string> names(const PlayerManager& players) const
    {
        std::vector<std::string> out;
        for (const auto& player : players.getPlayers())
            out.push_back(player->getName().str());
        return out;
    }
    // Parses what is on disk in the fixture's own reader state, so checks see the written file
    // rather than the live tables.
    LuaVar file() { return readBack("players.dtt", "playerManager"); }
    LuaVar publishedPlayer() { return lua()->getGlobals()["player"].toLuaVar(); }
    // Yields one entry per MSG_PLAYER_CHOSEN posted: 1 when it carries a true bool, and 0 for
    // false or no bool data. Tests use its length to see whether a merge posted anything.
    std::vector<int> chosenMessages() const
    {
        std::vector<int> out;
        for (const Message& message : app->posted)
            if (message.id == MSG_PLAYER_CHOSEN)
                out.push_back(message.getBoolData() && message.getBoolData()->value ? 1 : 0);
        return out;
    }
};

TEST_F(PlayerManagerTest, ProfileBaseSavesSetsUpAndMerges)
{
    CorPlayer fresh("Ann");
    LuaVar saved = lua()->newTable();
    fresh.save(saved);
    EXPECT_EQ(saved["_name"].toString(), "Ann");
    EXPECT_TRUE(saved["_rev"].toLuaVar() == 1);
    EXPECT_TRUE(saved["_checkpointReached"].isTable());
    EXPECT_EQ(saved["_checkpointReached"].toLuaVar().countEntries(), 0);
    // The most derived class names itself last, so the factory rebuilds the right one.
    EXPECT_EQ(saved["class"].toString(), "CorPlayer");
    // name is called from Lua with the profile's own table as self.
    EXPECT_EQ(fresh.getLuaTable()["name"].callWith(fresh.getLuaTable()).toString(), "Ann");

    // _rev is a string here, and one checkpoint is a number. setup keeps the revision set before
    // (4) and turns 5 into "5", keeping the duplicate "x".
    utf8string code = "return { _name = 'Bob', _rev = '7', _checkpointReached = { 'x', 'x', 5 } }";
    CorPlayer loaded;
    loaded.setRevision(4);
    loaded.setup(lua()->runString(code));
    EXPECT_EQ(loaded.getName(), "Bob");
    EXPECT_EQ(loaded.getRevision(), 4);
    EXPECT_EQ(checkpointsOf(loaded), (std::vector<std::string>{"x", "x", "5"}));
    // A numeric _rev is taken, and a missing _checkpointReached leaves the list empty.
    code = "return { _rev = 2 }";
    CorPlayer bare;
    bare.setup(lua()->runString(code));
    EXPECT_EQ(bare.getRevision(), 2);
    EXPECT_TRUE(bare.getCheckpoints().empty());

    CorPlayer older("Cy");
    older.setRevision(2);
    older.addCheckpoint("b");
    older.addCheckpoint("c");
    CorPlayer newer("Other name");
    newer.setRevision(3);
    newer.addCheckpoint("a");
    newer.addCheckpoint("b");
    // The merge takes the higher revision (3), appends only checkpoints it lacks ("a", since "b"
    // is there) and keeps its own name.
    older.merge(newer);
    EXPECT_EQ(older.getRevision(), 3);
    EXPECT_EQ(checkpointsOf(older), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(older.getName(), "Cy");
}

TEST_F(PlayerManagerTest, OlderFileNameIsReadAndNeverWritten)
{
    // Only the older, scrambled players.dat exists; loading reads it but must not create
    // players.dtt.
    write("players.dat", playerFile({{"Ann", 2}}), true);
    const std::string old = bytes("players.dat");
    auto players = start();
    EXPECT_EQ(names(*players), (std::vector<std::string>{"Ann"}));
    EXPECT_FALSE(exists("players.dtt"));

    // save writes the scrambled players.dtt and leaves players.dat byte for byte as it was.
    players->save();
    EXPECT_TRUE(isScrambled("players.dtt", "playerManager"));
    EXPECT_EQ(file()["players"][1]["_name"].toString(), "Ann");
    EXPECT_EQ(bytes("players.dat"), old);
}

TEST_F(PlayerManagerTest, NamedCurrentPlayerIsSelectedAndPublished)
{
    write("players.dtt", playerFile({{"A", 1}, {"B", 1}, {"C", 1}}, "B"));
    const std::string before = bytes("players.dtt");
    auto players = start();

    ASSERT_NE(players->getCurrentPlayer(), nullptr);
    EXPECT_EQ(players->getCurrentPlayer()->getName(), "B");
    EXPECT_TRUE(publishedPlayer() == players->getCurrentPlayer()->getLuaTable());
    // setActive calls made during the load, in order, as logged by NotedPlayer.
    EXPECT_EQ(activations(), (std::vector<std::string>{"A on", "C off", "B on"}));
    // The selection saved the list.
    EXPECT_NE(bytes("players.dtt"), before);
    EXPECT_EQ(file()["currentPlayer"].toString(), "B");
    // Loading leaves no playerManager global behind in the application's state.
    EXPECT_TRUE(lua()->getGlobals()["playerManager"].isNil());
}

TEST_F(PlayerManagerTest, WithoutACurrentNameTheLastProfileIsCurrentAndNothingIsWritten)
{
    write("players.dtt", playerFile({{"A", 1}, {"B", 1}, {"C", 1}}));
    const std::string before = bytes("players.dtt");
    auto players = start();
    ASSERT_NE(players->getCurrentPlayer(), nullptr);
    EXPECT_EQ(players->getCurrentPlayer()->getName(), "C");
    EXPECT_TRUE(publishedPlayer() == players->getCurrentPlayer()->getLuaTable());
    // Falling back to the last profile is no selection, so the file stays untouched.
    EXPECT_EQ(bytes("players.dtt"), before);
}

TEST_F(PlayerManagerTest, RemovingTheCurrentProfileRaisesItsRevision)
{
    write("players.dtt", playerFile({{"A", 3}, {"B", 1}}, "A", "A = 3, B = 1"));
    auto players = start();
    // The stored revision 3 is raised by one on removal. Clearing the current profile also clears
    // the published global and drops currentPlayer from the saved file.
    players->removePlayer("A");

    EXPECT_EQ(players->getCurrentPlayer(), nullptr);
    EXPECT_TRUE(publishedPlayer().isNil());
    EXPECT_EQ(players->getRevision("A"), 4);
    EXPECT_EQ(names(*players), (std::vector<std::string>{"B"}));
    EXPECT_EQ(file()["players"].toLuaVar().length(), 1);
    EXPECT_EQ(file()["players"][1]["_name"].toString(), "B");
    EXPECT_TRUE(file()["revisions"]["A"].toLuaVar() == 4);
    EXPECT_TRUE(file()["currentPlayer"].isNil());

    // A name that matches nothing changes nothing.
    const std::string saved = bytes("players.dtt");
    players->removePlayer("Nobody");
    EXPECT_EQ(bytes("players.dtt"), saved);
}

// A file without revisions: the removed profile's name still ends above the profile's own
// revision, so the old profile merged in again is refused.
TEST_F(PlayerManagerTest, ARemovedProfileWithoutAStoredRevisionCannotComeBack)
{
    write("players.dtt", playerFile({{"A", 1}, {"B", 1}}));
    auto players = start();
    players->removePlayer("A");
    // With no stored revision, the profile's own revision 1 is raised to 2.
    EXPECT_EQ(players->getRevision("A"), 2);
    // readTable merges a file text. A comes back at revision 1, below 2, so it is refused.
    players->readTable(playerFile({{"A", 1}, {"B", 1}}));
    EXPECT_EQ(names(*players), (std::vector<std::string>{"B"}));
}

TEST_F(PlayerManagerTest, SafeNamesMatchForLookupsButSelectionIsExact)
{
    write("players.dtt", playerFile({{"Ann", 1}, {"Bob", 1}}, "Bob", "Cleo = 5"));
    auto players = start();

    // Lookups treat "A:n*n" and "<Ann>" as Ann, so the characters those add don't count, while the
    // extra letter of "Anne" does.
    ASSERT_NE(players->getPlayer("A:n*n"), nullptr);
    EXPECT_EQ(players->getPlayer("A:n*n")->getName(), "Ann");
    EXPECT_TRUE(players->isNameInUse("<Ann>"));
    EXPECT_FALSE(players->isNameInUse("Anne"));
    // Stored revisions are looked up the same way; a name with none reads as 1.
    EXPECT_EQ(players->getRevision("C?leo"), 5);
    EXPECT_EQ(players->getRevision("Dan"), 1);
    // An empty name gives the current player.
    EXPECT_EQ(players->getPlayer("")->getName(), "Bob");

    // Selection needs the exact name: the mangled one leaves Bob current.
    players->selectPlayer("A:n*n");
    EXPECT_EQ(players->getCurrentPlayer()->getName(), "Bob");
    players->selectPlayer("Ann");
    EXPECT_EQ(players->getCurrentPlayer()->getName(), "Ann");
}

TEST_F(PlayerManagerTest, TypedNamesReadBackEqual)
{
    // Quotes, backslashes, control characters, non-ASCII text and Lua long-bracket and comment
    // tokens must all survive a save and a load.
    const std::vector<std::string> typed = {"quote \" and ' back \\ slash", "line\nfeed\ttab\x01", "Zoë 東京",
                                            "]] --[[ end"};
    {
        auto players = start();
        for (const std::string& name : typed)
            players->getPlayers().push_back(std::make_shared<CorPlayer>(name));
        players->save();
    }
    auto again = start();
    EXPECT_EQ(names(*again), typed);
}

TEST_F(PlayerManagerTest, OutsideVersionsMergeUnderTheRevisionRule)
{
    write("players.dtt", playerFile({{"A", 2}, {"B", 1}}, "A", "A = 2, B = 1, Gone = 4"));
    auto players = start();
    const auto current = players->getCurrentPlayer();
    const auto other = players->getPlayer("B");
    players->save();
    const std::string saved = bytes("players.dtt");

    // A profile removed here comes back with its old revision: refused, nothing written or posted.
    players->readTable(playerFile({{"Gone", 3}}));
    EXPECT_EQ(names(*players), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(bytes("players.dtt"), saved);
    EXPECT_TRUE(chosenMessages().empty());

    // Text handed in from another thread is merged at the next frame.
    const std::string newer = "playerManager = { players = {"
                              "{ class = 'CorPlayer', _name = 'A', _rev = 3, _checkpointReached = { 'won' } },"
                              "{ class = 'CorPlayer', _name = 'B', _rev = 5 },"
                              "{ class = 'AnimTree', _name = 'Intruder', _rev = 9 },"
                              "{ class = 'CorPlayer', _name = 'New', _rev = 1 } } }";
    // Content handed in from another thread is only held as pending.
    std::thread([&] { players->getObservedFile()->onContent(newer.data(), newer.size()); }).join();
    players->getObservedFile()->onContent(nullptr, 0);
    // Until update runs, nothing has been merged or posted, even after the second call with no
    // bytes.
    EXPECT_TRUE(chosenMessages().empty());
    players->update(16);

    // The current profile object is updated in place: revision 3 and the "won" checkpoint.
    EXPECT_EQ(players->getCurrentPlayer(), current);
    EXPECT_EQ(current->getRevision(), 3);
    EXPECT_EQ(checkpointsOf(*current), (std::vector<std::string>{"won"}));
    // A newer copy of another profile takes its place.
    EXPECT_NE(players->getPlayer("B"), other);
    EXPECT_EQ(players->getPlayer("B")->getRevision(), 5);
    // The AnimTree entry is not a player class and is dropped. The new profile is appended after
    // the existing ones.
    EXPECT_EQ(names(*players), (std::vector<std::string>{"A", "B", "New"}));
    EXPECT_EQ(chosenMessages(), (std::vector<int>{1}));
    // The merge is saved, with B's new revision 5 recorded.
    EXPECT_TRUE(file()["revisions"]["B"].toLuaVar() == 5);
    EXPECT_TRUE(players->getObservedFile()->getPending().empty());

    // Texts that are no player file are ignored.
    players->readTable("playerManager = { players = { print('x') } }");
    players->readTable("os.exit()");
    EXPECT_EQ(chosenMessages(), (std::vector<int>{1}));
}

TEST_F(PlayerManagerTest, RevisionsOutsideTheIntRangeStayAtItsEndsAndNaNReadsAsNoRevision)
{
    // 0/0 is NaN in Lua.
    write("players.dtt", "playerManager = { revisions = { a = 1e10, b = 0/0, c = -3.7, d = -1e300 } }");
    auto players = start();
    // 1e10 clamps to INT_MAX, NaN reads as the default 1, -3.7 truncates toward zero to -3, and
    // -1e300 clamps to INT_MIN.
    EXPECT_EQ(players->getRevision("a"), INT_MAX);
    EXPECT_EQ(players->getRevision("b"), 1);
    EXPECT_EQ(players->getRevision("c"), -3);
    EXPECT_EQ(players->getRevision("d"), INT_MIN);
}

TEST_F(PlayerManagerTest, UnreadableFileIsSetAsideAndKept)
{
    // The setmetatable call makes the file unreadable as data.
    write("players.dtt", "playerManager = { players = { setmetatable({}, {}) } }");
    const std::string broken = bytes("players.dtt");
    auto players = start();
    EXPECT_TRUE(players->getPlayers().empty());
    // The broken file is renamed aside, not deleted, so exactly one copy with the unreadable
    // marker exists.
    EXPECT_FALSE(exists("players.dtt"));
    const auto aside = setAside("players.dtt");
    ASSERT_EQ(aside.size(), 1u);

    players->getPlayers().push_back(std::make_shared<CorPlayer>("Ann"));
    // A later save writes a fresh players.dtt and leaves the set-aside copy byte-identical.
    players->save();
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), broken);
    EXPECT_EQ(file()["players"][1]["_name"].toString(), "Ann");
}

// A file that assigns the list but no list of players would be saved over as an empty list.
TEST_F(PlayerManagerTest, AListWithoutAListOfPlayersIsSetAsideAndLogged)
{
    for (const char* text : {"playerManager = { players = 5, currentPlayer = 'Ann' }",
                             "playerManager = { players = 'Ann', revisions = { Ann = 2 } }"}) {
        write("players.dtt", text);
        // Copies set aside on earlier passes of the loop stay, so the count is compared with what
        // was there before.
        const size_t asideBefore = setAside("players.dtt").size();
        std::vector<std::string> lines;
        // The hook gathers log lines so the test can require exactly one message naming the file.
        setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
        auto players = start();
        setLogHook(nullptr);
        EXPECT_TRUE(players->getPlayers().empty()) << text;
        ASSERT_EQ(setAside("players.dtt").size(), asideBefore + 1) << text;
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_NE(lines[0].find("players.dtt cannot be read (its players are a"), std::string::npos) << lines[0];

        players->getPlayers().push_back(std::make_shared<CorPlayer>("Bob"));
        players->save();
        EXPECT_EQ(file()["players"][1]["_name"].toString(), "Bob");
    }
    // Each set-aside copy still holds its original players assignment.
    for (const std::string& aside : setAside("players.dtt")) {
        std::ifstream kept(aside, std::ios::binary);
        EXPECT_NE(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()).find("players = "),
                  std::string::npos);
    }
}

// Two copies of the game on one saved-data folder: each save takes in what the other saved since.
TEST_F(PlayerManagerTest, ASaveKeepsWhatAnotherCopySavedMeanwhile)
{
    write("players.dtt", playerFile({{"Ann", 1}, {"Gone", 1}}, "Ann"));
    auto mine = start();
    // Gone's revision becomes 2 in mine.
    mine->removePlayer("Gone");

    // The other copy read the file before the removal and saves a hint of Ann's, a profile of its
    // own and its old copy of the removed one.
    auto other = std::make_shared<PlayerManager>(lua());
    // The file is rewritten as it was before the removal, so other loads both profiles at revision
    // 1.
    write("players.dtt", playerFile({{"Ann", 1}, {"Gone", 1}}, "Ann"));
    other->load();
    dynamic_cast<CorPlayer&>(*other->getPlayer("Ann")).setNeverShowHint("KalvoResend");
    other->getPlayers().push_back(std::make_shared<CorPlayer>("Cid"));
    other->save();

    // Before writing, mine reads what other saved: Cid and Ann's hint are taken in, and Gone at
    // revision 1 is refused against 2.
    mine->save();
    EXPECT_EQ(names(*mine), (std::vector<std::string>{"Ann", "Cid"}));
    EXPECT_FALSE(dynamic_cast<CorPlayer&>(*mine->getPlayer("Ann")).mayShowHint("KalvoResend"));
    const LuaVar saved = file();
    EXPECT_EQ(saved["players"].toLuaVar().length(), 2);
    EXPECT_EQ(saved["players"][2]["_name"].toString(), "Cid");
    EXPECT_TRUE(saved["revisions"]["Gone"].toLuaVar() == 2);
    EXPECT_EQ(chosenMessages(), (std::vector<int>{1}));

    // A file the other copy left unreadable is kept beside before the save writes over it.
    write("players.dtt", "playerManager = { players = { print('x') } }");
    mine->save();
    ASSERT_EQ(setAside("players.dtt").size(), 1u);
    EXPECT_EQ(names(*mine), (std::vector<std::string>{"Ann", "Cid"}));
    EXPECT_EQ(file()["players"].toLuaVar().length(), 2);

    // Its own saves it does not read again.
    mine->save();
    EXPECT_EQ(chosenMessages(), (std::vector<int>{1}));
}

// The id's draws come from the generator the game plays with: only a computer's first start makes
// them, so a seeded run there draws 16 numbers more than the same run on a later start.
TEST_F(PlayerManagerTest, DeviceIdIsMadeOnceFromTheApplicationGenerator)
{
    // With no generator, the manager has to create one to draw the id.
    setRandom(nullptr);
    std::string id;
    {
        auto players = start();
        id = players->getUniqueDeviceId().str();
    }
    // Sixteen characters, each an uppercase letter or a digit.
    EXPECT_TRUE(std::regex_match(id, std::regex("[A-Z0-9]{16}"))) << id;
    // Without the "Random" entry a clock-seeded generator was made for it.
    EXPECT_NE(getRandom(), nullptr);
    EXPECT_EQ(readBack("registry.lua", "nxf.registry")["uniqueDeviceId"].toString(), id);
    EXPECT_TRUE(isScrambled("registry.lua", "nxf.registry"));

    // Clears the in-memory registry so the next start has to read registry.lua for the id.
    lua()->getNxfTable()["registry"].setNil();
    setRandom(std::make_shared<Random>(1));
    auto later = start();
    EXPECT_EQ(later->getUniqueDeviceId(), id);
    // The id is read, not made, so the seeded generator is untouched.
    EXPECT_EQ(getRandom()->state(), Random(1).state()) << "a later start draws nothing";
    EXPECT_EQ(readBack("registry.lua", "nxf.registry")["uniqueDeviceId"].toString(), id);

    // A first start on a seeded generator: exactly the id's 16 draws.
    std::filesystem::remove(path("registry.lua"));
    lua()->getNxfTable()["registry"].setNil();
    setRandom(std::make_shared<Random>(1));
    auto first = start();
    Random expected(1);
    // One nextInt(0, 36) per character of the id, 16 in all.
    for (int i = 0; i < 16; ++i)
        expected.nextInt(0, 36);
    EXPECT_EQ(getRandom()->state(), expected.state());
    // Clears the seeded generator so it does not outlive this test.
    setRandom(nullptr);
}

} // namespace
} // namespace NX2::test
