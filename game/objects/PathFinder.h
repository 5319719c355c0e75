#pragma once
// Routes over the walk grid between two targets. One finder serves any number of searches: its
// per-cell tables are sized for the largest grid seen and made stale between searches by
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

    void pushOpen(int32_t node);
    void decreaseKey(int32_t node);
    int32_t popBest();
    void rise(int32_t place);
    void placeAt(int32_t place, int32_t node)
    {
        m_heap[place] = node;
        m_heapPosition[node] = place;
    }

    void buildPath(const Grid& grid, int32_t start, int32_t goal, Path& path) const;

    std::unique_ptr<uint32_t[]> m_block;
    uint32_t* m_costSoFar = nullptr;
    int32_t* m_estimate = nullptr;
    uint32_t* m_total = nullptr;
    int32_t* m_parent = nullptr;
    int32_t* m_heap = nullptr;
    int32_t* m_heapPosition = nullptr;
    uint32_t* m_openMarks = nullptr;
    uint32_t* m_closedMarks = nullptr;
    int32_t m_heapCount = 0;
    uint32_t m_openGeneration = 1;
    uint32_t m_closedGeneration = 2;
    uint32_t m_capacity = 0;
    int32_t m_turnPenalty = 0;
    int32_t m_expanded = 0;
};
