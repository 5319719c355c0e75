// The walk grid: cells and points, the script class, the flags text, claims on cells and stamping.
#include "game/objects/Grid.h"

#include "scene/SceneScriptFixture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include "support/TestPaths.h"

using namespace NX2;

namespace {

// Builds a grid directly in C++, with no script description.
SmartPtr<Grid> makeGrid(int width, int height, int cellWidth, int cellHeight)
{
    SmartPtr<Grid> grid(new Grid());
    grid->create(width, height, cellWidth, cellHeight);
    return grid;
}

class GridScriptTest : public NX2::test::SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        // Runs the engine sprite script in the fixture's state, then registers the factory under
        // the class name that the descriptions below pass to newChild.
        std::ifstream file(NX2Test::sourcePath("/data/engine/sprites.lua"), std::ios::binary);
        utf8string sprites{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
        state->runString(sprites);
        app->getObjectFactory()->registerFactory("Grid", std::make_shared<Grid::GridFactory>());
    }

    Grid* grid(const char* name)
    {
        // Evaluates the named script global and casts its C++ object to Grid, which gives null
        // when that object is not a Grid.
        return dynamic_cast<Grid*>(static_cast<LuaObject*>(run((std::string("return ") + name).c_str()).getCppPointer()));
    }
};

} // namespace

TEST_F(GridScriptTest, DescriptionBuildsTheNodesAndTheSpriteSize)
{
    run(R"(g = gameTree:newChild{class = "Grid", name = "grid", gridWidth = 10, gridHeight = 6,
                                 cellWidth = 40, cellHeight = 30})");
    Grid* g = grid("g");
    ASSERT_NE(g, nullptr);
    // 10 × 6 cells give 60 nodes; the sprite size is 10·40 = 400 by 6·30 = 180.
    EXPECT_EQ(g->count(), 60);
    EXPECT_EQ(g->getSize(), (Point_t<float>{400.0f, 180.0f}));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Every node records its own grid and its column and row.
            const GridNode& node = g->nodeAt(x, y);
            EXPECT_EQ(node.grid, g);
            EXPECT_EQ(node.x, x);
            EXPECT_EQ(node.y, y);
        }
    }
    EXPECT_TRUE(check("return g.count == 60 and g.gridWidth == 10 and g.gridHeight == 6"
                      " and g.cellWidth == 40 and g.cellHeight == 30"));
    // Read-only: an assignment neither reaches the grid nor shadows the property.
    run("g.gridWidth = 3 g.cellHeight = 1 g.count = 2");
    EXPECT_EQ(g->getGridWidth(), 10);
    EXPECT_EQ(g->getCellHeight(), 30);
    EXPECT_TRUE(check("return g.gridWidth == 10 and g.cellHeight == 30 and g.count == 60"));

    // Script numbers truncate toward zero; a numeric string counts as its number, anything else as 0.
    EXPECT_TRUE(check("return g:isValid('3', 0) and not g:isValid('12', 0) and g:isValid(9.9, 5.5)"
                      " and not g:isValid(-5, 99) and g:isValid({}, 'x')"));
    // getNode clamps (-5, 99) to (0, 5) and hands scripts the node's address as light userdata,
    // which fromLink maps back to the same node.
    const LuaVar node = run("return g:getNode(-5, 99)");
    EXPECT_TRUE(node.isLightUserdata());
    EXPECT_EQ(node.getCppPointer(), &g->nodeAt(0, 5));
    EXPECT_EQ(GridNode::fromLink(node.getCppPointer()), &g->nodeAt(0, 5));
}

TEST_F(GridScriptTest, ASizeBelowOneLeavesTheGridEmpty)
{
    // A cell width of 0 is below one, so no node is built even though the cell counts are
    // positive.
    run(R"(g = gameTree:newChild{class = "Grid", gridWidth = 10, gridHeight = 6, cellWidth = 0, cellHeight = 30})");
    Grid* g = grid("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count(), 0);
    EXPECT_EQ(g->getNode(0, 0), nullptr);
    EXPECT_EQ(g->getNodeAtPoint({0, 0}), nullptr);
    EXPECT_EQ(g->getSize(), (Point_t<float>{0.0f, 0.0f}));
    EXPECT_TRUE(check("return g.count == 0 and g:getNode(0, 0) == nil and not g:isValid(0, 0)"));

    // A built grid emptied again gives its size back too.
    g->create(2, 2, 10, 10);
    EXPECT_EQ(g->getSize(), (Point_t<float>{20.0f, 20.0f}));
    // A height of -1 empties the grid again, and the stored width drops to 0 with it.
    g->create(2, -1, 10, 10);
    EXPECT_EQ(g->getSize(), (Point_t<float>{0.0f, 0.0f}));
    EXPECT_EQ(g->getGridWidth(), 0);
}

TEST_F(GridScriptTest, OffsetMovesTheLevelOriginIntoItsCell)
{
    // The offset is accepted both as a table with named fields and as a positional pair.
    for (const char* offset : {"{x = 2, y = 1}", "{2, 1}"}) {
        run((std::string("g = gameTree:newChild{class = 'Grid', gridWidth = 10, gridHeight = 6,"
                         " cellWidth = 40, cellHeight = 40, offset = ") + offset + "}").c_str());
        Grid* g = grid("g");
        ASSERT_NE(g, nullptr);
        struct Case {
            Point_t<float> point;
            int x, y;
        };
        // With offset (2, 1) and 40-pixel cells, point (0, 0) lies in cell (2, 1), and (39.9,
        // 79.9) gives 2 + 0.99 and 1 + 1.99, both truncated to 2; far-off points clamp to the
        // border cells.
        for (const Case& c : {Case{{0, 0}, 2, 1}, Case{{-10, -10}, 1, 0}, Case{{-100, -100}, 0, 0},
                 Case{{39.9f, 79.9f}, 2, 2}, Case{{1e30f, -1e30f}, 9, 0}, Case{{1e4f, 1e4f}, 9, 5}}) {
            const GridNode* node = g->getNodeAtPoint(c.point);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->x, c.x) << offset << " " << c.point.x;
            EXPECT_EQ(node->y, c.y) << offset << " " << c.point.y;
        }
        // Cell (2, 1) holds the origin, so its centre is half a cell in at (20, 20); cell (0, 0)
        // is two cells left and one up: 20 − 80 = −60, 20 − 40 = −20.
        EXPECT_EQ(g->getCellCenter(2, 1), (Point_t<float>{20.0f, 20.0f}));
        EXPECT_EQ(g->getCellCenter(0, 0), (Point_t<float>{-60.0f, -20.0f}));
    }
}

TEST(Grid, NodeClampsIntoTheGrid)
{
    const SmartPtr<Grid> grid = makeGrid(10, 6, 40, 30);
    struct Case {
        int inX, inY, x, y;
    };
    // Each axis is clamped on its own: (10, 6) becomes (9, 5) and (4, -1) becomes (4, 0).
    for (const Case& c : {Case{-5, 99, 0, 5}, Case{0, 0, 0, 0}, Case{9, 5, 9, 5}, Case{10, 6, 9, 5}, Case{4, -1, 4, 0}}) {
        const GridNode* node = grid->getNode(c.inX, c.inY);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->x, c.x);
        EXPECT_EQ(node->y, c.y);
    }
    // isValid does no clamping, so only coordinates inside the grid pass.
    EXPECT_FALSE(grid->isValid(-5, 99));
    EXPECT_TRUE(grid->isValid(9, 5));
    EXPECT_FALSE(grid->isValid(10, 5));
}

TEST_F(GridScriptTest, FlagsTextOrsEachRowIntoItsCells)
{
    struct Case {
        const char* rows;
        std::vector<std::vector<uint32_t>> expected; // rows 0 and 1, columns 0 to 3
    };
    // Fields are read as hex and split on spaces, commas and dots, and an empty field still takes
    // a column: '1,,6' puts 6 in column 2, and the number 10 reads as hex 16. Of '123456789', only
    // the low 32 bits remain.
    const std::vector<Case> cases = {
        {"{'1 0 0 6'}", {{1, 0, 0, 6}, {0, 0, 0, 0}}},
        {"{'1,,6'}", {{1, 0, 6, 0}, {0, 0, 0, 0}}},
        {"{'0x10'}", {{0, 16, 0, 0}, {0, 0, 0, 0}}},
        {"{'a', 'A'}", {{10, 0, 0, 0}, {10, 0, 0, 0}}},
        {"{'ff', '1f 2'}", {{255, 0, 0, 0}, {31, 2, 0, 0}}},
        {"{10, 1.5}", {{16, 0, 0, 0}, {1, 5, 0, 0}}},
        {"{'1 ', ' 1'}", {{1, 0, 0, 0}, {0, 1, 0, 0}}},
        {"{'123456789'}", {{0x23456789, 0, 0, 0}, {0, 0, 0, 0}}},
        // Fields past the last column and rows past the last row change nothing.
        {"{'1 2 3 4 5 6', '7', '8', '9'}", {{1, 2, 3, 4}, {7, 0, 0, 0}}},
        // A row that is not text still takes its place.
        {"{false, '2'}", {{0, 0, 0, 0}, {2, 0, 0, 0}}},
        {"{{}, '3'}", {{0, 0, 0, 0}, {3, 0, 0, 0}}},
        {"'1 1 1'", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"nil", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const SmartPtr<Grid> g = makeGrid(4, 2, 10, 10);
        // Each case starts on a fresh 4 × 2 grid, so earlier cases leave no flags behind.
        g->setNodeFlags(run((std::string("return ") + c.rows).c_str()));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(g->nodeAt(x, y).blockingFlags, c.expected[y][x]) << c.rows << " at " << x << "," << y;
    }

    // Flags only accumulate.
    const SmartPtr<Grid> g = makeGrid(4, 2, 10, 10);
    // Flags are ORed into what is already there: 1|2 = 3, 2|4 = 6 and 4|8 = 12.
    g->setNodeFlags(run("return {'1 2', '4'}"));
    g->setNodeFlags(run("return {'2 4', '8'}"));
    EXPECT_EQ(g->nodeAt(0, 0).blockingFlags, 3u);
    EXPECT_EQ(g->nodeAt(1, 0).blockingFlags, 6u);
    EXPECT_EQ(g->nodeAt(0, 1).blockingFlags, 12u);
}

TEST(GridLock, ClaimsCountOnTheirCellsAndGoBack)
{
    const SmartPtr<Grid> grid = makeGrid(4, 3, 10, 10);
    GridNode& cell = grid->nodeAt(1, 2);
    {
        // An Obstruction claim counts in occupancyCount and a Position claim in lockCount, and
        // each claim is given back when its lock is destroyed.
        GridLock first(grid.get(), GridLock::Obstruction, 1, 2);
        {
            GridLock second(grid.get(), GridLock::Obstruction, 1, 2);
            GridLock position(grid.get(), GridLock::Position, 1, 2);
            EXPECT_EQ(cell.occupancyCount, 2);
            EXPECT_EQ(cell.lockCount, 1);
            EXPECT_EQ(position.getNode(), &cell);
        }
        EXPECT_EQ(cell.occupancyCount, 1);
        EXPECT_EQ(cell.lockCount, 0);

        // Copies claim anew; a copy of a lock without a claim holds none.
        GridLock copy(first);
        EXPECT_EQ(cell.occupancyCount, 2);
        // Column 4 is past the last column of a 4-wide grid, so this lock holds no claim, just
        // like a lock with no grid.
        GridLock outside(grid.get(), GridLock::Obstruction, 4, 0);
        GridLock none(nullptr, GridLock::Obstruction, 0, 0);
        EXPECT_FALSE(outside.holdsClaim());
        EXPECT_FALSE(none.holdsClaim());
        GridLock copyOfNone(outside);
        EXPECT_FALSE(copyOfNone.holdsClaim());
        // Assigning a lock that holds no claim gives the copy's claim back, and occupancy returns
        // to 1.
        copy = outside;
        EXPECT_EQ(cell.occupancyCount, 1);
        EXPECT_FALSE(copy.holdsClaim());

        // A moved lock hands its claim over.
        GridLock moved(std::move(first));
        EXPECT_FALSE(first.holdsClaim());
        EXPECT_EQ(cell.occupancyCount, 1);
        // Moving into copy, which holds nothing, leaves the one claim counted once.
        copy = std::move(moved);
        EXPECT_EQ(cell.occupancyCount, 1);
    }
    EXPECT_EQ(cell.occupancyCount, 0);
    EXPECT_EQ(cell.lockCount, 0);
}

TEST(GridLock, AListKeepsEveryCountThroughGrowthAndGivesAllBack)
{
    const SmartPtr<Grid> grid = makeGrid(5, 5, 10, 10);
    {
        // Lock i claims cell (i % 5, i % 4), as a Position claim when i is a multiple of 3, and 17
        // pushes force the storage to grow to a capacity of 32; the copies and moves made while it
        // grows must leave each count exact.
        NXVector<GridLock> locks;
        for (int i = 0; i < 17; ++i)
            locks.push_back(GridLock(grid.get(), i % 3 == 0 ? GridLock::Position : GridLock::Obstruction, i % 5, i % 4));
        EXPECT_EQ(locks.capacity(), 32);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                int obstructions = 0, positions = 0;
                for (int i = 0; i < 17; ++i) {
                    if (i % 5 == x && i % 4 == y)
                        ++(i % 3 == 0 ? positions : obstructions);
                }
                EXPECT_EQ(grid->nodeAt(x, y).occupancyCount, obstructions) << x << "," << y;
                EXPECT_EQ(grid->nodeAt(x, y).lockCount, positions) << x << "," << y;
            }
        }
        // Erasing three locks gives back three claims: 17 − 3 = 14 remain.
        locks.erase(locks.begin(), locks.begin() + 3);
        int total = 0;
        for (int i = 0; i < 25; ++i)
            total += grid->getNodes()[i].occupancyCount + grid->getNodes()[i].lockCount;
        EXPECT_EQ(total, 14);
    }
    // Once the list goes out of scope, every cell is back to zero.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(grid->getNodes()[i].occupancyCount, 0);
        EXPECT_EQ(grid->getNodes()[i].lockCount, 0);
    }
}

TEST_F(GridScriptTest, StampingLocksTheCellsWithBitZero)
{
    const SmartPtr<Grid> grid = makeGrid(4, 3, 10, 10);
    // Only cells whose flags have bit 0 set are stamped: (0, 0) = 1, (3, 0) = 3 and (2, 1) = 1.
    // Flags 2, 4 and 6 have bit 0 clear.
    grid->setNodeFlags(run("return {'1 2 0 3', '0 4 1 0', '6 0 0 0'}"));
    NXVector<GridLock> locks;
    grid->stampObstructions(locks);
    ASSERT_EQ(locks.size(), 3);
    EXPECT_EQ(grid->nodeAt(0, 0).occupancyCount, 1);
    EXPECT_EQ(grid->nodeAt(3, 0).occupancyCount, 1);
    EXPECT_EQ(grid->nodeAt(2, 1).occupancyCount, 1);
    EXPECT_EQ(grid->nodeAt(1, 0).occupancyCount, 0);
    EXPECT_EQ(grid->nodeAt(1, 1).occupancyCount, 0);
    EXPECT_EQ(grid->nodeAt(0, 2).occupancyCount, 0);
    // Locks come in row order, so the second lock is (3, 0) and the third is (2, 1).
    EXPECT_EQ(locks[1].getX(), 3);
    EXPECT_EQ(locks[2].getY(), 1);
    // Clearing the list destroys the stamped locks and gives their claims back.
    locks.clear();
    EXPECT_EQ(grid->nodeAt(0, 0).occupancyCount, 0);
}

TEST(GridLock, AClaimOutlivingItsGridBuildChangesNothing)
{
    SmartPtr<Grid> grid = makeGrid(4, 3, 10, 10);
    // The locks live on the heap so that they can be destroyed after the grid is rebuilt.
    auto* lock = new GridLock(grid.get(), GridLock::Obstruction, 1, 1);
    auto* position = new GridLock(grid.get(), GridLock::Position, 1, 1);
    // The same sizes: the new block may well sit where the old one was.
    grid->create(4, 3, 10, 10);
    GridLock fresh(grid.get(), GridLock::Obstruction, 1, 1);
    EXPECT_EQ(lock->getNode(), nullptr);
    delete lock;
    delete position;
    // Deleting the detached locks leaves the new cell with only the fresh claim: occupancy 1 and
    // lockCount 0.
    EXPECT_EQ(grid->nodeAt(1, 1).occupancyCount, 1);
    EXPECT_EQ(grid->nodeAt(1, 1).lockCount, 0);

    // A claim on a grid that is gone, given back while another grid stands in its place.
    auto* orphan = new GridLock(fresh);
    grid = makeGrid(4, 3, 10, 10);
    GridLock other(grid.get(), GridLock::Obstruction, 1, 1);
    delete orphan;
    // Giving back the orphan's claim does not touch the new grid's cell, which keeps the count
    // from its own lock.
    EXPECT_EQ(grid->nodeAt(1, 1).occupancyCount, 1);
}

TEST_F(GridScriptTest, NodesReachScriptsAsGridNodeTables)
{
    const SmartPtr<Grid> grid = makeGrid(3, 3, 10, 10);
    const GridNode* node = &grid->nodeAt(2, 1);
    lua_State* L = state->getLuaState();
    // pushToLua pushes a table with the GridNode class as its metatable and the node address under
    // __cpp. For null, the table has no __cpp.
    GridNode::pushToLua(state, node);
    lua_setglobal(L, "n");
    GridNode::pushToLua(state, nullptr);
    lua_setglobal(L, "none");
    // Each push is consumed by lua_setglobal, leaving the stack empty.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(check("return getmetatable(n) == getClass('GridNode') and type(rawget(n, '__cpp')) == 'userdata'"
                      " and getmetatable(none) == getClass('GridNode') and rawget(none, '__cpp') == nil"));
    const LuaVar link = run("return rawget(n, '__cpp')");
    EXPECT_EQ(GridNode::fromLink(link.getCppPointer()), node);
    // Inside the block but not at a node's start, or anywhere else: no node.
    EXPECT_EQ(GridNode::fromLink(reinterpret_cast<const char*>(node) + 4), nullptr);
    int local = 0;
    EXPECT_EQ(GridNode::fromLink(&local), nullptr);
}
