/*
 * Splits a sprite into gridWidth by gridHeight cells, each a GridNode that knows its grid and
 * coordinates, and converts between level points and cells. create allocates the nodes, draws a
 * new serial and enters the grid in a shared list that fromLink searches to turn a node address
 * from a script back into a node; clear takes it out again. A GridLock raises a counter on one
 * node while it holds a claim and compares serials, so it stops touching a grid that has been
 * rebuilt since it claimed.
 */
#include "game/objects/Grid.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/tasks/Target.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Grids whose nodes scripts may name (window thread only, like every script call).
std::vector<const Grid*>& liveGrids()
{
    // Holds exactly the grids that have nodes: create adds a grid once its nodes exist, and clear,
    // which the destructor runs, removes it.
    static std::vector<const Grid*> grids;
    return grids;
}

uint64_t nextSerial()
{
    // The first serial handed out is 1, and each create takes a new one, so two creations of the
    // same grid never share a serial.
    static uint64_t serial = 0;
    return ++serial;
}

int32_t clampIndex(int32_t value, int32_t size)
{
    // Anything below 1 becomes 0 and anything past the end the last index: with size 10, -5 gives
    // 0, 3 gives 3 and 12 gives 9.
    return value < 1 ? 0 : std::min(value, size - 1);
}

// Truncation toward zero that stays defined for points far outside (or not on) the level.
int32_t truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // Converting a float outside the int range is undefined behaviour; 2147483647.0f rounds up to
    // 2^31, so this test catches every value too large to fit.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 ends the run of digits in setNodeFlags; the character that stopped it is taken as the
    // separator.
    return -1;
}

LuaVar lightUserdata(LuaState* state, const void* pointer)
{
    LuaVar result;
    result.reset(state);
    // A null node or a state without an interpreter yields an empty variable bound to the state,
    // which scripts see as nil.
    if (!pointer || !result.hasInterpreter())
        return result;
    lua_pushlightuserdata(state->getLuaState(), const_cast<void*>(pointer));
    result.takeFromStack(-1);
    return result;
}

} // namespace

// ---- GridNode ----------------------------------------------------------------------------------

void GridNode::pushToLua(LuaState* state, const GridNode* node)
{
    if (!state || !state->getLuaState())
        return;
    lua_State* L = state->getLuaState();
    lua_newtable(L);
    // Exactly one table is pushed whenever a lua_State exists; a null node leaves the table
    // without "__cpp", and the GridNode metatable is set only once that class is registered.
    if (node) {
        lua_pushlightuserdata(L, const_cast<GridNode*>(node));
        lua_setfield(L, -2, "__cpp");
    }
    const LuaVar nodeClass = state->getClass("GridNode");
    if (nodeClass.isTable()) {
        nodeClass.push();
        lua_setmetatable(L, -2);
    }
}

GridNode* GridNode::fromLink(const void* link)
{
    if (!link)
        return nullptr;
    const auto* address = static_cast<const char*>(link);
    for (const Grid* grid : liveGrids()) {
        const auto* first = reinterpret_cast<const char*>(grid->getNodes());
        const size_t bytes = static_cast<size_t>(grid->count()) * sizeof(GridNode);
        // The address has to fall inside a live grid's node array and on the start of a node; a
        // pointer into the middle of a node or into a grid already cleared gives null.
        if (address >= first && address < first + bytes && (address - first) % sizeof(GridNode) == 0)
            return grid->getNodes() + (address - first) / sizeof(GridNode);
    }
    return nullptr;
}

// ---- GridLock ----------------------------------------------------------------------------------

std::shared_ptr<GridLock> GridLock::positionLockOn(const Target& target)
{
    const GridNode* node = target.getGridNode();
    // Null for a target that is not on a grid node.
    return node ? std::make_shared<GridLock>(node->grid, Position, node->x, node->y) : nullptr;
}

GridLock::GridLock(Grid* grid, int32_t kind, int32_t x, int32_t y) : m_kind(kind), m_x(x), m_y(y)
{
    // An invalid grid or cell leaves the lock unclaimed, and it then gives nothing back.
    claim(grid);
}

GridLock::GridLock(const GridLock& other) : m_kind(other.m_kind), m_x(other.m_x), m_y(other.m_y)
{
    // The copy takes an increment of its own, so copy and source each give one back; an unclaimed
    // source or a destroyed grid yields an unclaimed copy.
    if (other.m_claimed)
        claim(other.m_grid.lock().get());
}

GridLock::GridLock(GridLock&& other) noexcept
    : m_kind(other.m_kind)
    , m_x(other.m_x)
    , m_y(other.m_y)
    , m_claimed(std::exchange(other.m_claimed, false))
    , m_serial(other.m_serial)
    , m_grid(other.m_grid)
{
}

GridLock& GridLock::operator=(const GridLock& other)
{
    if (this == &other)
        return *this;
    // Claim first: the source may be the only thing keeping its grid's count where it is.
    GridLock copy(other);
    // The copy claims before the move assignment hands back this lock's old claim, so a node
    // shared by both never drops to a lower count in between.
    return *this = std::move(copy);
}

GridLock& GridLock::operator=(GridLock&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old claim goes back before the other's is taken over, keeping each increment paired with
    // one decrement.
    giveBack();
    m_kind = other.m_kind;
    m_x = other.m_x;
    m_y = other.m_y;
    m_claimed = std::exchange(other.m_claimed, false);
    m_serial = other.m_serial;
    m_grid = other.m_grid;
    return *this;
}

void GridLock::claim(Grid* grid)
{
    if (!grid || !grid->isValid(m_x, m_y))
        return;
    GridNode& node = grid->nodeAt(m_x, m_y);
    // Raises whichever counter counter picks for this node; giveBack lowers the same one.
    ++*counter(node);
    m_claimed = true;
    m_serial = grid->getSerial();
    m_grid.reset(grid);
}

GridNode* GridLock::getNode() const
{
    if (!m_claimed)
        return nullptr;
    const SmartPtr<Grid> grid = m_grid.lock();
    // A destroyed grid, a grid rebuilt since the claim (new serial) or a cell no longer inside it
    // gives null, so no other node's count is changed.
    if (!grid || grid->getSerial() != m_serial || !grid->isValid(m_x, m_y))
        return nullptr;
    return &grid->nodeAt(m_x, m_y);
}

void GridLock::giveBack()
{
    // When the node can no longer be reached the claim is dropped without a decrement.
    if (GridNode* node = getNode())
        --*counter(*node);
    m_claimed = false;
    m_grid.release();
}

// ---- Grid: registration and binding -------------------------------------------------------------

Grid::Grid()
{
    setLuaClass("Grid");
}

Grid::~Grid()
{
    clear();
}

void Grid::registerClass(LuaState* state)
{
    registerLuaClass(state, "Grid", "Sprite", &Sprite::registerClass, &Grid::exportToLua);
}

void Grid::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Read-only size values for scripts; getNode clamps its coordinates, so scripts get the edge
    // node rather than nil for a cell past the border.
    binder.propertyGetter("count", [](Grid* grid) { return grid->count(); });
    binder.propertyGetter("gridWidth", [](Grid* grid) { return grid->getGridWidth(); });
    binder.propertyGetter("gridHeight", [](Grid* grid) { return grid->getGridHeight(); });
    binder.propertyGetter("cellWidth", [](Grid* grid) { return grid->getCellWidth(); });
    binder.propertyGetter("cellHeight", [](Grid* grid) { return grid->getCellHeight(); });
    binder.guard({"count", "gridWidth", "gridHeight", "cellWidth", "cellHeight"});
    binder.method("isValid", [](Grid* grid, int x, int y) { return grid->isValid(x, y); });
    binder.method("getNode", [](Grid* grid, int x, int y) {
        return lightUserdata(grid->getLuaTable().getState(), grid->getNode(x, y));
    });
}

// ---- Grid: setup --------------------------------------------------------------------------------

void Grid::setup(const LuaVar& description)
{
    Sprite::setup(description);
    // The current sizes are the defaults, so keys the description leaves out keep them; create
    // still rebuilds every node, clearing flags and ending older locks.
    int32_t gridWidth = m_gridWidth;
    int32_t gridHeight = m_gridHeight;
    int32_t cellWidth = m_cellWidth;
    int32_t cellHeight = m_cellHeight;
    description.readInt("gridWidth", gridWidth);
    description.readInt("gridHeight", gridHeight);
    description.readInt("cellWidth", cellWidth);
    description.readInt("cellHeight", cellHeight);
    const LuaVar offset = description["offset"].toLuaVar();
    if (offset.isTrue()) {
        // The offset is read from x and y, else from entries 1 and 2; a missing value keeps the
        // previous offset.
        if (!offset.readInt("x", m_offsetX))
            offset.getIntAt(1, m_offsetX);
        if (!offset.readInt("y", m_offsetY))
            offset.getIntAt(2, m_offsetY);
    }
    create(gridWidth, gridHeight, cellWidth, cellHeight);
}

void Grid::create(int32_t gridWidth, int32_t gridHeight, int32_t cellWidth, int32_t cellHeight)
{
    clear();
    // Drawn before the size checks, so even a create that fails leaves locks on the old nodes
    // unable to reach anything.
    m_serial = nextSerial();
    // Any size below 1, or more than the int maximum of cells (50000 by 50000 is 2.5 billion),
    // leaves the grid empty with size 0 and out of the shared list.
    if (gridWidth < 1 || gridHeight < 1 || cellWidth < 1 || cellHeight < 1)
        return;
    const int64_t cells = static_cast<int64_t>(gridWidth) * gridHeight;
    if (cells > std::numeric_limits<int32_t>::max())
        return;
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_nodes = std::make_unique<GridNode[]>(static_cast<size_t>(cells));
    for (int32_t y = 0; y < gridHeight; ++y) {
        for (int32_t x = 0; x < gridWidth; ++x) {
            GridNode& node = nodeAt(x, y);
            node.grid = this;
            node.x = x;
            node.y = y;
        }
    }
    liveGrids().push_back(this);
    // Pixel size from a 64-bit product: 40 columns of 32 give a width of 1280.
    setSize(static_cast<float>(static_cast<int64_t>(cellWidth) * gridWidth),
        static_cast<float>(static_cast<int64_t>(cellHeight) * gridHeight));
}

void Grid::clear()
{
    if (m_nodes)
        std::erase(liveGrids(), this);
    m_gridWidth = 0;
    m_gridHeight = 0;
    m_cellWidth = 0;
    m_cellHeight = 0;
    m_nodes.reset();
    setSize(0.0f, 0.0f);
}

// ---- Grid: cells and points ---------------------------------------------------------------------

GridNode* Grid::getNode(int32_t x, int32_t y) const
{
    if (!m_nodes)
        return nullptr;
    // Every coordinate maps to a node while nodes exist: on a 10 by 8 grid, (-3, 20) gives node
    // (0, 7).
    return &nodeAt(clampIndex(x, m_gridWidth), clampIndex(y, m_gridHeight));
}

GridNode* Grid::getNodeAtPoint(Point_t<float> point) const
{
    if (!m_nodes)
        return nullptr;
    // The offset is added in cells after dividing: with cellWidth 32 and offsetX 2, x 100 gives
    // 5.125, so column 5, and x -10 gives 1.6875, so column 1, since truncation goes toward zero.
    const float column = point.x / static_cast<float>(m_cellWidth) + static_cast<float>(m_offsetX);
    const float row = point.y / static_cast<float>(m_cellHeight) + static_cast<float>(m_offsetY);
    return getNode(truncateToInt(column), truncateToInt(row));
}

Point_t<float> Grid::getCellCenter(int32_t x, int32_t y) const
{
    // The reverse of getNodeAtPoint without clamping: cell 5 with offsetX 2 and width 32 gives 3 *
    // 32 + 16 = 112, which maps back to column 5.
    const auto column = static_cast<float>(static_cast<int64_t>(x) - m_offsetX);
    const auto row = static_cast<float>(static_cast<int64_t>(y) - m_offsetY);
    const auto cellWidth = static_cast<float>(m_cellWidth);
    const auto cellHeight = static_cast<float>(m_cellHeight);
    return {column * cellWidth + cellWidth * 0.5f, row * cellHeight + cellHeight * 0.5f};
}

// ---- Grid: flags and stamping -------------------------------------------------------------------

void Grid::setNodeFlags(const LuaVar& flags)
{
    // Row y is entry y + 1; each row holds hexadecimal values split by one non-hex character each,
    // so "1,,3" gives columns 0 to 2 the values 1, 0 and 3. Values are ORed into the existing
    // flags, and columns past the width are dropped.
    if (!flags.isTable())
        return;
    for (int32_t y = 0; y < m_gridHeight; ++y) {
        const LuaVar entry = flags.at(y + 1);
        // A number is read through its decimal text: 10 reads as the hexadecimal 10.
        if (!entry.isString() && !entry.isNumber())
            continue;
        const std::string text = entry.toString().str();
        size_t pos = 0;
        for (int32_t x = 0; pos < text.size(); ++x) {
            uint32_t value = 0;
            for (int digit; pos < text.size() && (digit = hexDigit(text[pos])) >= 0; ++pos)
                value = (value << 4) | static_cast<uint32_t>(digit);
            if (pos < text.size())
                ++pos; // the one separator
            if (x < m_gridWidth)
                nodeAt(x, y).blockingFlags |= value;
        }
    }
}

void Grid::stampObstructions(NXVector<GridLock>& list)
{
    for (int32_t y = 0; y < m_gridHeight; ++y) {
        for (int32_t x = 0; x < m_gridWidth; ++x) {
            // Bit 0 of the flags marks an obstructed cell; the other bits are ignored here.
            if ((nodeAt(x, y).blockingFlags & 1u) == 0)
                continue;
            // The list is only appended to, so locks already in it stay and a second call adds
            // another set for the same cells.
            GridLock lock(this, GridLock::Obstruction, x, y);
            list.push_back(lock);
        }
    }
}
