// The grid path finder: the request's checks, the route's shape, turn penalties, reuse across
// searches, and agreement with a breadth-first search on random grids.
#include "engine/app/Random.h"
#include "game/objects/Grid.h"
#include "game/objects/Path.h"
#include "game/objects/PathFinder.h"
#include "game/tasks/Target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

using namespace NX2;

namespace {

// Cell width and height in world units, so cell (x, y) covers x*10 to x*10+10 across and y*10 to
// y*10+10 down.
constexpr int CELL = 10;

class PathFinderTest : public ::testing::Test {
protected:
    // Seeding the shared generator makes the finder's random draws repeat from run to run.
    // TearDown clears it so no later test inherits this state.
    void SetUp() override { setRandom(std::make_shared<Random>(1234)); }
    void TearDown() override { setRandom(nullptr); }

    // Each call replaces the grid, so a test may rebuild at another size and `grid` always points
    // at the newest one.
    void build(int width, int height)
    {
        grid = SmartPtr<Grid>(new Grid());
        grid->create(width, height, CELL, CELL);
    }
    // A '1' sets blocking bit 1, so a search with flags 1 treats those cells as walls. The rows
    // are indexed by y and their characters by x.
    void buildMaze()
    {
        const char* rows[] = {
            "010000",
            "000010",
            "110110",
            "010010",
            "001000",
        };
        build(6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                grid->nodeAt(x, y).blockingFlags = rows[y][x] == '1' ? 1u : 0u;
    }
    // Inside the cell, off its centre, so that the exact start shows.
    static Target at(int x, int y) { return Target::point(x * CELL + 2.25f, y * CELL + 6.5f); }
    // The centre of a cell; for example, center(2, 1) is (25, 15).
    static Point_t<float> center(int x, int y) { return {x * CELL + CELL / 2.0f, y * CELL + CELL / 2.0f}; }

    // Counts the direction changes between consecutive steps, compared by cell coordinates rather
    // than raw points. An off-centre start or goal still gives unit steps this way. The cells
    // (0,0), (1,0), (1,1) count as one turn.
    int turns(const Path& path) const
    {
        int count = 0;
        // A path of fewer than three points has no pair of steps to compare and yields 0.
        for (int32_t i = 2; i < path.size(); ++i) {
            const GridNode* a = grid->getNodeAtPoint(path[i - 2]);
            const GridNode* b = grid->getNodeAtPoint(path[i - 1]);
            const GridNode* c = grid->getNodeAtPoint(path[i]);
            if ((b->x - a->x) != (c->x - b->x) || (b->y - a->y) != (c->y - b->y))
                ++count;
        }
        return count;
    }

    SmartPtr<Grid> grid;
};

} // namespace

TEST_F(PathFinderTest, RequestsThatFailBeforeSearching)
{
    build(6, 4);
    PathFinderAStar finder(3);
    Path path;
    // The generator's state is recorded so the test can show that none of the rejected requests
    // drew a number.
    const uint64_t drawn = getRandom()->state();

    // The same cell: no search, no random number, no generation step.
    EXPECT_FALSE(finder.findPath(grid.get(), at(1, 1), Target::point(17.9f, 19.0f), path, 1));
    // Blocked goals, while every other cell is free.
    grid->nodeAt(4, 2).blockingFlags = 4;
    // Node bits 4 and search flags 5 share bit 4, so the goal is blocked.
    EXPECT_FALSE(finder.findPath(grid.get(), at(0, 0), at(4, 2), path, 5));
    grid->nodeAt(5, 3).occupancyCount = 1;
    // With flags 1, an occupied cell counts as blocked even when it has no blocking bits.
    EXPECT_FALSE(finder.findPath(grid.get(), at(0, 0), at(5, 3), path, 1));
    // Invalid targets, a node of another grid, no grid.
    SmartPtr<Grid> other(new Grid());
    other->create(6, 4, CELL, CELL);
    EXPECT_FALSE(finder.findPath(grid.get(), Target(), at(2, 2), path, 0));
    EXPECT_FALSE(finder.findPath(grid.get(), at(0, 0), Target::gridNode(&other->nodeAt(3, 3)), path, 0));
    EXPECT_FALSE(finder.findPath(nullptr, at(0, 0), at(2, 2), path, 0));
    SmartPtr<Grid> empty(new Grid());
    EXPECT_FALSE(finder.findPath(empty.get(), at(0, 0), at(2, 2), path, 0));

    // Counters of 1 and 2 show that none of the rejected requests reached the search. The
    // successful search below moves them to 3 and 4.
    EXPECT_EQ(getRandom()->state(), drawn);
    EXPECT_EQ(finder.getOpenGeneration(), 1u);
    EXPECT_EQ(finder.getClosedGeneration(), 2u);
    EXPECT_EQ(path.size(), 0);

    // Flags 0 ignore masks and occupancy; the start is never tested.
    grid->nodeAt(0, 0).blockingFlags = 0xFF;
    EXPECT_TRUE(finder.findPath(grid.get(), at(0, 0), at(4, 2), path, 0));
    // A search that actually runs consumes random numbers.
    EXPECT_NE(getRandom()->state(), drawn);
    EXPECT_EQ(finder.getOpenGeneration(), 3u);
    EXPECT_EQ(finder.getClosedGeneration(), 4u);
    path.clear();
    // The start cell holds 0xFF, which includes bit 1, yet the search succeeds because the start
    // is never tested.
    EXPECT_TRUE(finder.findPath(grid.get(), at(0, 0), at(3, 3), path, 1));
}

// Rows 0 and 2 are walls for flags 2, which leaves row 1 as the only open way.
TEST_F(PathFinderTest, ACorridorGivesOneCentrePerCellBetweenExactStartAndRoundedGoal)
{
    build(6, 3);
    grid->setNodeFlags(LuaVar()); // a missing flags text changes nothing
    for (int x = 0; x < 6; ++x) {
        grid->nodeAt(x, 0).blockingFlags = 2;
        grid->nodeAt(x, 2).blockingFlags = 2;
    }
    PathFinderAStar finder(5);
    Path path;
    ASSERT_TRUE(finder.findPath(grid.get(), Target::point(1.25f, 14.0f), Target::point(52.5f, 13.5f), path, 2));
    // Six points: the exact start in cell 0, the centres of cells 1 to 4, then the goal in cell 5.
    // The goal (52.5, 13.5) becomes (52, 14), so each half goes to its even neighbour.
    ASSERT_EQ(path.size(), 6);
    EXPECT_EQ(path[0], (Point_t<float>{1.25f, 14.0f}));
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(path[x], center(x, 1));
    EXPECT_EQ(path[5], (Point_t<float>{52.0f, 14.0f}));

    // A grid-node goal ends on its cell's centre.
    path.clear();
    ASSERT_TRUE(finder.findPath(grid.get(), Target::point(1.25f, 14.0f), Target::gridNode(&grid->nodeAt(3, 1)), path, 2));
    // The start point, then the centres of cells 1, 2 and 3.
    ASSERT_EQ(path.size(), 4);
    EXPECT_EQ(path[3], center(3, 1));

    // Walled in: the heap runs empty.
    grid->nodeAt(4, 1).blockingFlags = 2;
    path.clear();
    EXPECT_FALSE(finder.findPath(grid.get(), at(0, 1), at(5, 1), path, 2));
    EXPECT_EQ(path.size(), 0);
}

TEST_F(PathFinderTest, AHighTurnPenaltyTakesFewerTurns)
{
    // An open field: every route pays for at least one turn, and with the penalty no more.
    build(8, 8);
    for (int seed = 1; seed <= 10; ++seed) {
        setRandom(std::make_shared<Random>(seed));
        PathFinderAStar finder(50);
        Path path;
        ASSERT_TRUE(finder.findPath(grid.get(), at(0, 0), at(7, 7), path, 1));
        // 7 steps right plus 7 steps down, plus the start, gives 15 points. Any shortest route in
        // this field needs at least one turn.
        EXPECT_EQ(path.size(), 15);
        EXPECT_EQ(turns(path), 1) << seed;
    }

    // The short way zig-zags; with the penalty the walk takes a longer way with fewer turns.
    buildMaze();
    for (int seed = 1; seed <= 8; ++seed) {
        Path shortWay, fewTurns;
        setRandom(std::make_shared<Random>(seed));
        // Both searches start from the same seed, so only the penalty differs between them.
        ASSERT_TRUE(PathFinderAStar(0).findPath(grid.get(), at(0, 0), at(5, 4), shortWay, 1));
        setRandom(std::make_shared<Random>(seed));
        ASSERT_TRUE(PathFinderAStar(50).findPath(grid.get(), at(0, 0), at(5, 4), fewTurns, 1));
        // The Manhattan distance is 5+4 = 9 steps, which is 10 points. The route with fewer turns
        // is two steps longer, at 12 points.
        EXPECT_EQ(shortWay.size(), 10) << seed;
        EXPECT_EQ(fewTurns.size(), 12) << seed;
        EXPECT_LT(turns(fewTurns), turns(shortWay)) << seed;
    }
}

TEST_F(PathFinderTest, ANegativePenaltyFindsWhatZeroFinds)
{
    buildMaze();
    for (int seed = 1; seed <= 5; ++seed) {
        Path zero, negative;
        setRandom(std::make_shared<Random>(seed));
        ASSERT_TRUE(PathFinderAStar(0).findPath(grid.get(), at(0, 0), at(5, 4), zero, 1));
        setRandom(std::make_shared<Random>(seed));
        PathFinderAStar finder(-5);
        // A negative penalty is stored as 0, so with equal seeds the two paths must match exactly.
        EXPECT_EQ(finder.getTurnPenalty(), 0);
        ASSERT_TRUE(finder.findPath(grid.get(), at(0, 0), at(5, 4), negative, 1));
        EXPECT_TRUE(zero == negative) << seed;
    }
}

TEST_F(PathFinderTest, WrappingGenerationsClearTheMarks)
{
    build(7, 5);
    PathFinderAStar finder(2);
    Path first;
    setRandom(std::make_shared<Random>(77));
    ASSERT_TRUE(finder.findPath(grid.get(), at(0, 0), at(6, 4), first, 1));

    // Marks of the first search carry generations 1 and 2, which come round again after the wrap.
    finder.setGenerations(0xFFFFFFFDu, 0xFFFFFFFEu);
    Path wrapping;
    ASSERT_TRUE(finder.findPath(grid.get(), at(6, 0), at(0, 4), wrapping, 1));
    EXPECT_EQ(finder.getOpenGeneration(), 1u);
    EXPECT_EQ(finder.getClosedGeneration(), 2u);

    Path again;
    setRandom(std::make_shared<Random>(77));
    ASSERT_TRUE(finder.findPath(grid.get(), at(0, 0), at(6, 4), again, 1));
    // The first search left its marks under generations 1 and 2, which are in use again after the
    // wrap. An identical path shows that those old marks were cleared rather than read as open or
    // closed.
    EXPECT_TRUE(again == first);
}

TEST_F(PathFinderTest, OneFinderServesGridsOfAnySize)
{
    PathFinderAStar finder(1);
    // A 20x15 grid comes after a smaller one and again after a narrower one, so the finder's
    // storage must adapt in both directions.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{3, 3}, {20, 15}, {4, 2}, {20, 15}}) {
        build(width, height);
        Path path;
        ASSERT_TRUE(finder.findPath(grid.get(), at(0, 0), at(width - 1, height - 1), path, 1));
        // Manhattan distance plus one; for example, the 20x15 grid gives 19+14+1 = 34 points.
        EXPECT_EQ(path.size(), width + height - 1);
    }
}

// A breadth-first search with the finder's blocking rule decides whether a route exists and how
// short it can be.
TEST_F(PathFinderTest, AgreesWithABreadthFirstSearchOnRandomGrids)
{
    // A separate generator builds the layouts, so they do not depend on the draws the finder
    // makes.
    Random dice(2024);
    const uint32_t flagChoices[] = {0, 1, 2, 5, 0xFFFFu};
    int found = 0, missed = 0;
    for (int round = 0; round < 400; ++round) {
        const int width = dice.nextInt(2, 14);
        const int height = dice.nextInt(1, 10);
        build(width, height);
        for (int i = 0; i < width * height; ++i) {
            GridNode& node = grid->getNodes()[i];
            if (dice.nextInt(0, 100) < 20)
                node.blockingFlags = 1u << dice.nextInt(0, 4);
            if (dice.nextInt(0, 100) < 10)
                node.occupancyCount = dice.nextInt(1, 3);
        }
        const uint32_t flags = flagChoices[dice.nextInt(0, 5)];
        // Every third round uses no penalty, which allows the exact-length check below.
        const int penalty = round % 3 == 0 ? 0 : dice.nextInt(1, 20);
        const int sx = dice.nextInt(0, width), sy = dice.nextInt(0, height);
        const int gx = dice.nextInt(0, width), gy = dice.nextInt(0, height);
        // The finder rejects a request whose start and goal are the same cell, so the round is
        // skipped.
        if (sx == gx && sy == gy)
            continue;

        // Reference: the start is never tested; the goal is.
        std::vector<int> distance(width * height, -1);
        std::deque<int> open{sy * width + sx};
        distance[open.front()] = 0;
        while (!open.empty()) {
            const int current = open.front();
            open.pop_front();
            const int cx = current % width, cy = current / width;
            const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& step : steps) {
                const int nx = cx + step[0], ny = cy + step[1];
                if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                    continue;
                const int next = ny * width + nx;
                // The goal is tested like any other neighbour, so a blocked goal keeps distance
                // -1.
                if (distance[next] >= 0 || grid->getNodes()[next].isBlockedFor(flags))
                    continue;
                distance[next] = distance[current] + 1;
                open.push_back(next);
            }
        }
        const int expected = distance[gy * width + gx];

        // The seed changes per round, so a failing round can be replayed from its number.
        setRandom(std::make_shared<Random>(round));
        PathFinderAStar finder(penalty);
        Path path;
        const bool ok = finder.findPath(grid.get(), at(sx, sy), at(gx, gy), path, flags);
        ASSERT_EQ(ok, expected >= 0) << "round " << round;
        if (!ok) {
            ++missed;
            continue;
        }
        ++found;
        if (penalty == 0) {
            // With no penalty the route is a shortest one: it has one point per step plus the
            // start.
            EXPECT_EQ(path.size(), expected + 1) << "round " << round;
        }
        // A penalty may lengthen the route but never shorten it below the breadth-first distance.
        EXPECT_GE(path.size(), expected + 1) << "round " << round;
        EXPECT_EQ(path[0], at(sx, sy).getPosition());
        const GridNode* previous = grid->getNodeAtPoint(path[0]);
        for (int32_t i = 1; i < path.size(); ++i) {
            const GridNode* cell = grid->getNodeAtPoint(path[i]);
            // Only inner points are cell centres: the start is exact, and the last point is the
            // rounded goal, which lies off centre.
            if (i + 1 < path.size()) {
                EXPECT_EQ(path[i], center(cell->x, cell->y)) << "round " << round;
            }
            // Each step moves exactly one cell along one axis.
            EXPECT_EQ(std::abs(cell->x - previous->x) + std::abs(cell->y - previous->y), 1) << "round " << round;
            EXPECT_FALSE(cell->isBlockedFor(flags)) << "round " << round;
            previous = cell;
        }
        EXPECT_EQ(previous, &grid->nodeAt(gx, gy));
    }
    // Both outcomes must have been exercised.
    EXPECT_GT(found, 50);
    // Checking both counts ensures that the random layouts exercised the success and the failure
    // branch.
    EXPECT_GT(missed, 20);
}
