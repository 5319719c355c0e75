/*
 * Finds walk routes with A* on the four-neighbour grid. findPath turns two targets into grid
 * nodes, hands them to search, then replaces the path's end points. search keeps one record per
 * cell in m_cells and a binary min-heap of open cells in m_heap, ordered by total cost; placeAt
 * keeps each record's heapPosition equal to its heap place so decreaseKey can find it. Generation
 * marks, not clearing, tell which records belong to the current search, and buildPath follows
 * parent indices back from the goal.
 */
#include "game/objects/PathFinder.h"

#include "engine/app/Random.h"
#include "game/objects/Grid.h"
#include "game/objects/Path.h"
#include "game/tasks/Target.h"

#include <algorithm>
#include <cstdlib>

using namespace NX2;

// ---- PathFinder ----------------------------------------------------------------------------------

bool PathFinder::findPath(const Grid* grid, const Target& from, const Target& to, Path& path, uint32_t flags)
{
    if (!grid || !from.isValid() || !to.isValid())
        return false;
    const GridNode* start = from.getGridNode(grid);
    const GridNode* goal = to.getGridNode(grid);
    if (!start || !goal)
        return false;
    if (!search(grid, start, goal, path, flags))
        return false;
    // search returned true only with a non-empty path, so both ends exist: the first cell centre
    // becomes the walker's exact position and the last the goal rounded to whole units.
    path[0] = from.getPosition();
    path.back() = to.getRoundedPosition();
    return true;
}

// ---- PathFinderAStar ------------------------------------------------------------------------------

namespace {

// The four straight neighbours, in the order the random offset rotates.
constexpr int32_t NEIGHBOUR_DX[4] = {0, 0, -1, 1};
constexpr int32_t NEIGHBOUR_DY[4] = {-1, 1, 0, 0};

} // namespace

PathFinderAStar::PathFinderAStar(int32_t turnPenalty)
{
    setTurnPenalty(turnPenalty);
}

PathFinderAStar::~PathFinderAStar()
{
    freeArrays();
}

void PathFinderAStar::freeArrays()
{
    m_cells.reset();
    m_heap.reset();
    m_capacity = 0;
}

void PathFinderAStar::allocateArrays(uint32_t cells)
{
    // Old tables go first; the new records hold undefined values until clearMarks runs, which
    // search does right after.
    freeArrays();
    // The heap has one place more: place 0 is unused.
    m_cells = std::make_unique<CellState[]>(cells);
    m_heap = std::make_unique<OpenEntry[]>(size_t(cells) + 1);
    m_capacity = cells;
}

void PathFinderAStar::clearMarks(uint32_t cells)
{
    // Only the marks are reset: costs and parent are written in full whenever a cell is first
    // opened, so they need no clearing.
    for (uint32_t i = 0; i < cells; ++i) {
        m_cells[i].openMark = 0;
        m_cells[i].closedMark = 0;
    }
}

int32_t PathFinderAStar::indexOf(const GridNode& node) const
{
    // Row-major: on a grid 10 wide, x 3, y 2 is index 23; buildPath inverts this with % and /.
    return node.y * node.grid->getGridWidth() + node.x;
}

int32_t PathFinderAStar::heuristic(const GridNode& a, const GridNode& b) const
{
    // Example with a turn penalty of 2: from (0,0) to (0,5) gives 5, to (3,4) gives 3 + 4 + 2 = 9.
    const int32_t dx = std::abs(b.x - a.x);
    const int32_t dy = std::abs(b.y - a.y);
    if (dx == 0)
        return dy;
    if (dy == 0)
        return dx;
    // Off both axes at least one more turn is needed.
    return dx + dy + m_turnPenalty;
}

bool PathFinderAStar::search(const Grid* grid, const GridNode* start, const GridNode* goal, Path& path, uint32_t flags)
{
    // Reset before the early returns, so getExpandedCount reports 0 for a rejected request.
    m_expanded = 0;
    if (!grid || !start || !goal || start->grid != grid || goal->grid != grid)
        return false;
    if (goal->isBlockedFor(flags) || start == goal)
        return false;

    const auto cells = static_cast<uint32_t>(grid->count());
    // Tables only grow: a smaller grid reuses larger tables and uses only their first cells. New
    // tables restart the generations with every mark cleared.
    if (cells > m_capacity) {
        allocateArrays(cells);
        m_heapCount = 0;
        m_openGeneration = 1;
        m_closedGeneration = 2;
        clearMarks(cells);
    }

    const int32_t width = grid->getGridWidth();
    const int32_t height = grid->getGridHeight();
    const GridNode* nodes = grid->getNodes();
    const int32_t startIndex = indexOf(*start);
    const int32_t goalIndex = indexOf(*goal);

    CellState* const states = m_cells.get();
    CellState& first = states[startIndex];
    first.costSoFar = 0;
    // One draw per search: offset % 4 picks the neighbour tried first, so routes of equal cost
    // need not come out the same each time.
    const int32_t offset = getOrMakeRandom()->nextInt(0, 9999);
    first.estimate = heuristic(*start, *goal);
    first.total = static_cast<uint32_t>(first.estimate);
    first.parent = -1;
    m_heapCount = 0;
    pushOpen(startIndex);

    bool found = false;
    while (m_heapCount > 0) {
        const int32_t current = popBest();
        // The goal ends the search only when popped, not when first pushed, so a cheaper route
        // found in between can still re-parent it.
        if (current == goalIndex) {
            found = true;
            break;
        }
        ++m_expanded;
        CellState& here = states[current];
        // A closed cell is never reopened, even if a cheaper route reaches it later.
        here.closedMark = m_closedGeneration;
        const GridNode& node = nodes[current];
        // Directions are index differences: with width 10, a step right is +1 and a step down +10.
        // The start has none, so its first step pays the turn penalty whichever way it goes.
        const int32_t previousDirection = here.parent < 0 ? 0 : current - here.parent;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t k = (offset + i) % 4;
            const int32_t x = node.x + NEIGHBOUR_DX[k];
            const int32_t y = node.y + NEIGHBOUR_DY[k];
            if (x < 0 || x >= width || y < 0 || y >= height)
                continue;
            const int32_t next = y * width + x;
            CellState& there = states[next];
            if (nodes[next].isBlockedFor(flags) || there.closedMark == m_closedGeneration)
                continue;
            uint32_t step = 1;
            // Example with width 10 and penalty 2: arriving at 33 from 32 (direction +1), going on
            // to 34 costs 1, turning to 43 (+10) costs 3.
            if (next - current != previousDirection)
                step += static_cast<uint32_t>(m_turnPenalty);
            const uint32_t cost = here.costSoFar + step;
            // A mark left by an earlier search does not equal the current generation, so a stale
            // record counts as unseen and is overwritten in full.
            if (there.openMark != m_openGeneration) {
                there.costSoFar = cost;
                there.estimate = heuristic(nodes[next], *goal);
                there.total = cost + static_cast<uint32_t>(there.estimate);
                there.parent = current;
                pushOpen(next);
            } else if (cost <= there.costSoFar) {
                // An equal cost re-parents too: ties go to the route found last.
                there.costSoFar = cost;
                there.total = static_cast<uint32_t>(there.estimate) + cost;
                there.parent = current;
                decreaseKey(next);
            }
        }
    }

    if (found && states[goalIndex].parent != -1)
        buildPath(*grid, startIndex, goalIndex, path);

    // Stepping both by 2 retires this search's marks at once. From their start values open stays
    // odd and closed even, so closed is the one that wraps to 0; then both restart and every mark
    // is cleared, else a mark from long ago could match again.
    m_openGeneration += 2;
    m_closedGeneration += 2;
    if (m_openGeneration == 0 || m_closedGeneration == 0) {
        m_openGeneration = 1;
        m_closedGeneration = 2;
        clearMarks(cells);
    }
    return found && path.size() > 0;
}

void PathFinderAStar::buildPath(const Grid& grid, int32_t start, int32_t goal, Path& path) const
{
    // Counted first, then written from the back, so no point is inserted at the front one by one.
    int32_t cells = 1;
    // Counts cells by following parents from the goal; the walk stops at the start before reading
    // its parent of -1.
    for (int32_t node = goal; node != start; node = m_cells[node].parent)
        ++cells;
    const int32_t kept = path.size();
    path.resize(kept + cells);
    // Points already in the path move behind the new route; for the empty path callers pass, kept
    // is 0 and nothing moves.
    std::move_backward(path.begin(), path.begin() + kept, path.end());
    const int32_t width = grid.getGridWidth();
    int32_t at = cells - 1;
    for (int32_t node = goal;; node = m_cells[node].parent) {
        // Example on width 10 with parents 25 -> 24 -> 14: 3 cells, written at places 2, 1 and 0
        // as the centres of (5,2), (4,2) and (4,1).
        path[at--] = grid.getCellCenter(node % width, node / width);
        if (node == start)
            break;
    }
}

// ---- open heap: places 1 to count, children of k at 2k and 2k + 1 --------------------------------

void PathFinderAStar::pushOpen(int32_t node)
{
    // The new entry takes the last place and rises; the mark only tells search the cell is open.
    ++m_heapCount;
    placeAt(m_heapCount, OpenEntry{m_cells[node].total, node});
    rise(m_heapCount);
    m_cells[node].openMark = m_openGeneration;
}

void PathFinderAStar::decreaseKey(int32_t node)
{
    // Only an equal or lower total reaches here, so the entry may need to rise but never to sink.
    const int32_t place = m_cells[node].heapPosition;
    m_heap[place].total = m_cells[node].total;
    rise(place);
}

// A node rises above parents of equal total, so the newer of two equal nodes comes out first.
void PathFinderAStar::rise(int32_t place)
{
    const OpenEntry entry = m_heap[place];
    while (place > 1) {
        const int32_t parentPlace = place / 2;
        const OpenEntry parent = m_heap[parentPlace];
        if (entry.total > parent.total)
            break;
        placeAt(place, parent);
        place = parentPlace;
    }
    placeAt(place, entry);
}

int32_t PathFinderAStar::popBest()
{
    // The root holds the least total; the last entry is taken out and sinks from the root into the
    // hole.
    const int32_t best = m_heap[1].node;
    const OpenEntry moved = m_heap[m_heapCount];
    --m_heapCount;
    int32_t place = 1;
    if (m_heapCount > 0) {
        // Sinks past children of equal total; the right child wins a tie with the left.
        for (;;) {
            int32_t choice = place;
            uint32_t choiceTotal = moved.total;
            const int32_t left = 2 * place;
            if (left <= m_heapCount && m_heap[left].total <= choiceTotal) {
                choice = left;
                choiceTotal = m_heap[left].total;
            }
            const int32_t right = left + 1;
            if (right <= m_heapCount && m_heap[right].total <= choiceTotal)
                choice = right;
            if (choice == place)
                break;
            placeAt(place, m_heap[choice]);
            place = choice;
        }
        placeAt(place, moved);
    }
    // A popped cell is no longer open; 0 never matches an open generation counted up by 2 from 1.
    m_cells[best].openMark = 0;
    return best;
}
