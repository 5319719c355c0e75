#pragma once
// Routes over the walk grid between two targets. One finder serves any number of searches: its
// per-cell records are sized for the largest grid seen and made stale between searches by
// generation marks, so a search allocates nothing once the tables and the path have grown.

#include "engine/app/Interface.h"

#include <cstdint>
#include <memory>

class Grid;
class GridNode;
class Path;
class Target;

class PathFinder : public NX2::Interface {
public:
    ~PathFinder() override = default;

    // Fills the path with the centres of the cells from start to goal, one per cell.
    virtual bool search(const Grid* grid, const GridNode* start, const GridNode* goal, Path& path, uint32_t flags) = 0;

    // The whole request over the grid: false without a grid, for an invalid target, a target on no
    // cell of the grid, the same cell for both, a goal blocked for these flags, or no route. On
    // success the path runs from the exact start position to the goal position rounded to whole
    // units. A cell blocks the walker when it shares a bit with the flags, or when the flags have
    // bit 0 and something stands on it. Callers pass an empty path.
    bool findPath(const Grid* grid, const Target& from, const Target& to, Path& path, uint32_t flags);
};

// A* over the four straight neighbours, with a penalty for every change of direction and one random
// choice per search of the neighbour order.
class PathFinderAStar : public PathFinder {
public:
    explicit PathFinderAStar(int32_t turnPenalty = 0);
    ~PathFinderAStar() override;
    PathFinderAStar(const PathFinderAStar&) = delete;
    PathFinderAStar& operator=(const PathFinderAStar&) = delete;

    bool search(const Grid* grid, const GridNode* start, const GridNode* goal, Path& path, uint32_t flags) override;

    // A negative penalty counts as 0: costs compare unsigned and the estimate must not fall below 0.
    void setTurnPenalty(int32_t turnPenalty) { m_turnPenalty = turnPenalty > 0 ? turnPenalty : 0; }
    int32_t getTurnPenalty() const { return m_turnPenalty; }

    int32_t heuristic(const GridNode& a, const GridNode& b) const;

    // Cells the last search took from the open heap.
    int32_t getExpandedCount() const { return m_expanded; }
    uint32_t getOpenGeneration() const { return m_openGeneration; }
    uint32_t getClosedGeneration() const { return m_closedGeneration; }
    // Lets a test reach the wrap of the generation marks without two billion searches.
    void setGenerations(uint32_t open, uint32_t closed)
    {
        m_openGeneration = open;
        m_closedGeneration = closed;
    }

private:
    void allocateArrays(uint32_t cells);
    void freeArrays();
    void clearMarks(uint32_t cells);
    int32_t indexOf(const GridNode& node) const;

    // What a search keeps of one cell, together: an expansion reads and writes a neighbour's fields
    // in one cache line rather than in as many tables. A large search touches most of the grid,
    // whose tables then no longer fit the processor's first cache; apart, they cost each expansion
    // a miss for every table it touched.
    struct CellState {
        uint32_t costSoFar;
        int32_t estimate;
        uint32_t total;
        int32_t parent;
        int32_t heapPosition;
        uint32_t openMark;
        uint32_t closedMark;
    };
    // A place of the open heap holds its cell's total beside the cell, so that sifting compares
    // without a look-up per place.
    struct OpenEntry {
        uint32_t total;
        int32_t node;
    };

    void pushOpen(int32_t node);
    void decreaseKey(int32_t node);
    int32_t popBest();
    void rise(int32_t place);
    void placeAt(int32_t place, const OpenEntry& entry)
    {
        m_heap[place] = entry;
        m_cells[entry.node].heapPosition = place;
    }

    void buildPath(const Grid& grid, int32_t start, int32_t goal, Path& path) const;

    std::unique_ptr<CellState[]> m_cells;
    std::unique_ptr<OpenEntry[]> m_heap;
    int32_t m_heapCount = 0;
    uint32_t m_openGeneration = 1;
    uint32_t m_closedGeneration = 2;
    uint32_t m_capacity = 0;
    int32_t m_turnPenalty = 0;
    int32_t m_expanded = 0;
};
