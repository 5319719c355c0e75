// The level's node searches and collectors below its game layer, and its walks over its own grid:
// the grid description's flags and stamped cells, the one finder and the turn penalty per request.
#include "LevelFixture.h"

#include "engine/app/Random.h"
#include "game/objects/Path.h"
#include "game/objects/PathFinder.h"
#include "game/tasks/Target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Two level sprite classes of the kind the game's objects are, to search by class.
class Crate : public SpriteExt {};
class Plant : public SpriteExt {};

class LevelSearchTest : public NX2::test::LevelTest {
protected:
    void TearDown() override
    {
        setRandom(nullptr);
        LevelTest::TearDown();
    }

    template <typename T = SpriteExt>
    T* add(GameNode* parent, const char* name)
    {
        T* node = new T();
        node->setName(name);
        parent->addChild(node);
        return node;
    }

    template <typename T>
    static std::vector<std::string> names(const NXVector<T*>& list)
    {
        std::vector<std::string> result;
        for (T* node : list)
            result.push_back(node->getName().str());
        return result;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(LevelSearchTest, FindsByNameAndClassThroughOtherNodesButNeverInsideObsoleteOnes)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    GameNode* game = level->getGameLayer();

    // A crate two levels down, under nodes of other classes.
    Sprite* shelf = add<Sprite>(game, "shelf");
    Crate* nested = add<Crate>(add<Plant>(shelf, "fern"), "box");
    EXPECT_EQ(level->findInGameLayer<Crate>("box"), nested);
    EXPECT_EQ(level->findSpriteExt("box"), nested);
    EXPECT_EQ(level->findSpriteExt("Box"), nullptr);

    // A node of the name but of another class is looked through, not taken.
    Plant* decoy = add<Plant>(game, "pot");
    Crate* deeper = add<Crate>(decoy, "pot");
    add<Sprite>(game, "stool");
    Crate* stoolCrate = add<Crate>(game->findChild("stool", false), "stool");
    EXPECT_EQ(level->findInGameLayer<Crate>("pot"), deeper);
    EXPECT_EQ(level->findSpriteExt("pot"), decoy);
    EXPECT_EQ(level->findSpriteExt("stool"), stoolCrate);

    // Nothing inside an obsolete node is found, not even a match below it; a later one is.
    SpriteExt* gone = add(game, "lamp");
    add(gone, "lamp");
    gone->setObsolete(true);
    EXPECT_EQ(level->findSpriteExt("lamp"), nullptr);
    SpriteExt* lamp = add(game, "lamp");
    EXPECT_EQ(level->findSpriteExt("lamp"), lamp);

    // The game layer itself is never a candidate.
    game->setName("layer");
    EXPECT_EQ(level->findSpriteExt("layer"), nullptr);
}

TEST_F(LevelSearchTest, CollectorsGatherParentsBeforeChildrenAndLeaveObsoleteSubtreesOut)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    GameNode* game = level->getGameLayer();

    Crate* outer = add<Crate>(game, "outer");
    outer->setTag(7);
    outer->setChoiceMark(true);
    outer->getLuaTable()["upgradeGroup"] = "ovens";
    Crate* nested = add<Crate>(outer, "nested");
    nested->setTag(7);
    nested->setChoiceMark(true);
    nested->setVisible(false);
    nested->setShowState(1);
    nested->getLuaTable()["upgradeGroup"] = "ovens";
    add<Sprite>(outer, "plain")->setTag(7);

    SpriteExt* gone = add(game, "gone");
    SpriteExt* below = add(gone, "below");
    for (SpriteExt* hidden : {gone, below}) {
        hidden->setTag(7);
        hidden->setChoiceMark(true);
        hidden->setShowState(1);
        hidden->getLuaTable()["upgradeGroup"] = "ovens";
    }
    gone->setObsolete(true);

    SpriteExt* second = add(game, "second");
    second->setTag(3);
    second->setChoiceMark(true);
    second->setShowState(2);
    second->getLuaTable()["upgradeGroup"] = "ovens";
    add(game, "numbered")->getLuaTable()["upgradeGroup"] = 5;

    const auto sprites = [&](auto collect) {
        NXVector<SpriteExt*> list;
        const int32_t count = collect(list);
        EXPECT_EQ(count, list.size());
        return names(list);
    };
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectSprites(game, list); }),
              (Names{"outer", "nested", "second", "numbered"}));
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectMarkedSprites(game, list); }),
              (Names{"outer", "second"}));
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectSpritesWithDisplayMode(game, list); }),
              (Names{"nested", "second"}));
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectUpgradeGroupSprites(game, list, "ovens"); }),
              (Names{"outer", "nested", "second"}));
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectUpgradeGroupSprites(game, list, "5"); }), Names{});
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectSprites(outer, list); }), Names{"nested"});
    EXPECT_EQ(sprites([&](auto& list) { return Level::collectSprites(nullptr, list); }), Names{});

    NXVector<Sprite*> tagged;
    EXPECT_EQ(Level::collectSpritesByTag(game, tagged, 7), 3);
    EXPECT_EQ(names(tagged), (Names{"outer", "nested", "plain"}));

    // By class, through the same walk.
    NXVector<Crate*> crates;
    Level::collectBelow(game, crates, [](const Crate&) { return true; });
    EXPECT_EQ(names(crates), (Names{"outer", "nested"}));

    // Collectors append to what the list holds; the game-layer form empties it first.
    NXVector<SpriteExt*> list;
    list.push_back(second);
    EXPECT_EQ(Level::collectMarkedSprites(outer, list), 1);
    EXPECT_EQ(Level::collectSprites(outer, list), 2);
    EXPECT_EQ(level->collectGameLayerUpgradeGroup(list, "ovens"), 3);
    EXPECT_EQ(names(list), (Names{"outer", "nested", "second"}));
}

TEST_F(LevelSearchTest, WithoutAGameLayerNothingIsFoundOrCollected)
{
    SmartPtr<Level> level = makeLevel();
    SpriteExt* loose = add(level.get(), "loose");
    loose->getLuaTable()["upgradeGroup"] = "ovens";

    EXPECT_EQ(level->findSpriteExt("loose"), nullptr);
    NXVector<SpriteExt*> list;
    list.push_back(loose);
    EXPECT_EQ(level->collectGameLayerUpgradeGroup(list, "ovens"), 0);
}

TEST_F(LevelSearchTest, TheGridDescriptionsFlagsAreStampedOnceForTheGridsLife)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    // Bit 0 obstructs; bits 1 and 2 only slow walkers down.
    level->createGrid(run(R"(return {class = 'Grid', gridWidth = 4, gridHeight = 2, cellWidth = 10, cellHeight = 10,
        flags = {"1 2 4 0", "0 3 0 1"}})"));
    Grid* first = level->getGrid();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nodeAt(1, 1).blockingFlags, 3u);
    std::vector<int> occupied;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            occupied.push_back(first->nodeAt(x, y).occupancyCount);
    EXPECT_EQ(occupied, (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(level->getObstructPoints().size(), 3);

    // A new grid gives the old claims back and stamps its own; a grid without flags stamps nothing.
    const SmartPtr<Grid> keep(first);
    level->createGrid(run("return {class = 'Grid', gridWidth = 4, gridHeight = 2, cellWidth = 10, cellHeight = 10}"));
    EXPECT_EQ(keep->nodeAt(0, 0).occupancyCount, 0);
    EXPECT_EQ(level->getObstructPoints().size(), 0);
    EXPECT_EQ(level->getGrid()->nodeAt(0, 0).occupancyCount, 0);
}

TEST_F(LevelSearchTest, WalksRunOnTheLevelsOneFinderWithThePenaltyOfTheRequest)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    Path path;
    // No grid yet: no walk.
    EXPECT_FALSE(level->findPath(Target::point(5, 5), Target::point(45, 35), path, 1));

    // The short way zig-zags through the maze; a high penalty takes a longer way with fewer turns.
    level->createGrid(run(R"(return {class = 'Grid', gridWidth = 6, gridHeight = 5, cellWidth = 10, cellHeight = 10,
        flags = {"0 1 0 0 0 0", "0 0 0 0 1 0", "1 1 0 1 1 0", "0 1 0 0 1 0", "0 0 1 0 0 0"}})"));
    PathFinderAStar* finder = &level->getPathFinder();
    const Target from = Target::point(2.25f, 6.5f);
    const Target to = Target::point(55.0f, 45.0f);
    const auto walk = [&](int32_t penalty, uint64_t seed, uint32_t flags) {
        level->setGridPathTurningPenalty(penalty);
        setRandom(std::make_shared<Random>(seed));
        Path route;
        EXPECT_TRUE(level->findPath(from, to, route, flags));
        return route;
    };
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const Path shortWay = walk(0, seed, 1);
        const Path fewTurns = walk(50, seed, 1);
        EXPECT_EQ(shortWay.size(), 10) << seed;
        EXPECT_EQ(fewTurns.size(), 12) << seed;
        // A negative penalty counts as 0; the same request gives the same route again.
        EXPECT_TRUE(walk(-5, seed, 1) == shortWay) << seed;
        EXPECT_TRUE(walk(0, seed, 1) == shortWay) << seed;
        for (const Point_t<float>& point : shortWay)
            EXPECT_EQ(level->getGrid()->getNodeAtPoint(point)->occupancyCount, 0);
    }
    // Flags 0: the stamped cells block nothing, the way is the straight one.
    EXPECT_EQ(walk(50, 1, 0).size(), 10);
    EXPECT_EQ(&level->getPathFinder(), finder);
}
