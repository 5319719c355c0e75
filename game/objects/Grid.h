#pragma once
// The level's walk grid: equal rectangular cells over the floor, each with blocking flags from the
// level description, an occupancy count that standing objects raise and a lock count for claimed
// destinations. The grid is a sprite so that it hangs in the level's grid layer like any node; its
// size is the grid's extent.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>

class Grid;
class Target;

// One cell. The nodes of a grid live in one block, row by row.
class GridNode {
public:
    Grid* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t occupancyCount = 0;
    int32_t lockCount = 0;
    uint32_t blockingFlags = 0;

    // Whether a walker with these flags may not enter: a shared bit, or bit 0 and something standing here.
    bool isBlockedFor(uint32_t flags) const
    {
        return (blockingFlags & flags) != 0 || ((flags & 1u) != 0 && occupancyCount > 0);
    }

    // Pushes the node's script form: a new table whose raw "__cpp" is the node as a light userdata
    // (absent for a null node), with the script class "GridNode" as metatable when the scripts declare it.
    static void pushToLua(NX2::LuaState* state, const GridNode* node);
    // The node of a live grid that a script's light userdata names; null for anything else.
    static GridNode* fromLink(const void* link);
};

// One counted claim on a cell: kind 0 counts on the occupancy count, any other kind on the lock
// count. The claim names its cell by the grid's build serial and the column and row, never by the
// node's address: a rebuilt grid may reuse the old block, and a stale claim must not lower the
// counts of the new one.
class GridLock {
public:
    enum Kind { Obstruction = 0, Position = 2 };

    GridLock() = default;
    // Claims the cell when the grid is built and the cell lies inside it; otherwise holds no claim.
    GridLock(Grid* grid, int32_t kind, int32_t x, int32_t y);
    // A copy claims anew on the same grid, but only when the source holds a claim.
    GridLock(const GridLock& other);
    // A moved lock hands its claim over.
    GridLock(GridLock&& other) noexcept;
    GridLock& operator=(const GridLock& other);
    GridLock& operator=(GridLock&& other) noexcept;
    ~GridLock() { giveBack(); }

    // A position claim on the cell of the current level's grid under the target; none when the
    // target is on no cell of it.
    static std::shared_ptr<GridLock> positionLockOn(const Target& target);

    int32_t getKind() const { return m_kind; }
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    bool holdsClaim() const { return m_claimed; }
    // The claimed node while the grid still has the build the claim was taken on; null otherwise.
    GridNode* getNode() const;

private:
    void claim(Grid* grid);
    void giveBack();
    int32_t* counter(GridNode& node) const { return m_kind == Obstruction ? &node.occupancyCount : &node.lockCount; }

    int32_t m_kind = Obstruction;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_claimed = false;
    uint64_t m_serial = 0;
    NX2::WeakRef<Grid> m_grid;
};

class Grid : public NX2::Sprite {
public:
    using GridFactory = NX2::NodeFactoryOf<Grid>;

    Grid();
    ~Grid() override;

    // Declares "Sprite" first when missing, then "Grid" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite keys, then the sizes and "offset"; builds the nodes. "flags" is the level's to apply.
    void setup(const NX2::LuaVar& description) override;

    // Rebuilds the nodes (flags and counts start at 0, the offset stays); a size below 1 leaves the grid empty.
    void create(int32_t gridWidth, int32_t gridHeight, int32_t cellWidth, int32_t cellHeight);
    void clear();

    // Column and row clamped into the grid; null for an empty grid.
    GridNode* getNode(int32_t x, int32_t y) const;
    bool isValid(int32_t x, int32_t y) const { return x >= 0 && x < m_gridWidth && y >= 0 && y < m_gridHeight; }
    // The node under a level point (float division, truncated toward zero, then clamped).
    GridNode* getNodeAtPoint(NX2::Point_t<float> point) const;
    NX2::Point_t<float> getCellCenter(int32_t x, int32_t y) const;
    int32_t count() const { return m_gridWidth * m_gridHeight; }

    // ORs the description's flags text (one hexadecimal row string per grid row) into the nodes.
    void setNodeFlags(const NX2::LuaVar& flags);
    // Appends one obstruction lock per cell whose blocking flags have bit 0.
    void stampObstructions(NX2::NXVector<GridLock>& list);

    int32_t getGridWidth() const { return m_gridWidth; }
    int32_t getGridHeight() const { return m_gridHeight; }
    int32_t getCellWidth() const { return m_cellWidth; }
    int32_t getCellHeight() const { return m_cellHeight; }
    int32_t getOffsetX() const { return m_offsetX; }
    int32_t getOffsetY() const { return m_offsetY; }
    // Changes with every build, unique across grids.
    uint64_t getSerial() const { return m_serial; }
    // Inside the grid only: no clamping.
    GridNode& nodeAt(int32_t x, int32_t y) const { return m_nodes[static_cast<size_t>(y) * m_gridWidth + x]; }
    GridNode* getNodes() const { return m_nodes.get(); }

private:
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    uint64_t m_serial = 0;
    std::unique_ptr<GridNode[]> m_nodes;
};
