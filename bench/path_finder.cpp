// The grid path finder on a 40 x 30 walk grid with 30 % of its cells blocked (seeded) and a turn
// penalty of 10: paths per second and cells expanded for a short and a corner-to-corner search;
// whether the long/short time ratio stays within twice the ratio of expanded cells; and the
// allocations of a search on a reused finder and path once they have grown. Each warms up untimed
// and fails when a search finds no path.
#include "BenchCheck.h"

#include "engine/app/Random.h"
#include "game/objects/Grid.h"
#include "game/objects/Path.h"
#include "game/objects/PathFinder.h"
#include "game/tasks/Target.h"


#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Out of line: inlined, g++ pairs malloc and free with new and delete and warns of a mismatch.
[[gnu::noinline]] void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(size_t size, std::align_val_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t align = static_cast<size_t>(alignment);
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

using namespace NX2;

constexpr int WIDTH = 40;
constexpr int HEIGHT = 30;
constexpr int CELL = 20;
constexpr int PENALTY = 10;
constexpr uint32_t WALKER_FLAGS = 1;

Target cell(int x, int y)
{
    return Target::point(x * CELL + CELL / 2.0f, y * CELL + CELL / 2.0f);
}

struct Scene {
    SmartPtr<Grid> grid{new Grid()};
    Target shortFrom = cell(10, 10);
    Target shortTo = cell(13, 11);
    Target longFrom = cell(0, 0);
    Target longTo = cell(WIDTH - 1, HEIGHT - 1);

    // The first seed from 1 on whose blocking leaves both routes open.
    Scene()
    {
        PathFinderAStar finder(PENALTY);
        for (uint64_t seed = 1;; ++seed) {
            grid->create(WIDTH, HEIGHT, CELL, CELL);
            Random dice(seed);
            for (int i = 0; i < WIDTH * HEIGHT; ++i)
                grid->getNodes()[i].blockingFlags = dice.nextInt(0, 100) < 30 ? 1u : 0u;
            for (const Target* end : {&shortFrom, &shortTo, &longFrom, &longTo})
                end->getGridNode(grid.get())->blockingFlags = 0;
            Path a, b;
            if (finder.findPath(grid.get(), shortFrom, shortTo, a, WALKER_FLAGS) &&
                finder.findPath(grid.get(), longFrom, longTo, b, WALKER_FLAGS))
                return;
        }
    }
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

// Runs searches until at least the given time has passed; returns nanoseconds per search.
double timeSearches(PathFinderAStar& finder, Path& path, const Target& from, const Target& to, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long count = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 64; ++i) {
            path.clear();
            benchmark::DoNotOptimize(finder.findPath(scene().grid.get(), from, to, path, WALKER_FLAGS));
        }
        count += 64;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return elapsed * 1e9 / static_cast<double>(count);
}

void runSearch(benchmark::State& state, const Target& from, const Target& to)
{
    setRandom(std::make_shared<Random>(7));
    PathFinderAStar finder(PENALTY);
    Path path;
    if (!finder.findPath(scene().grid.get(), from, to, path, WALKER_FLAGS) || path.size() < 2) {
        state.SkipWithError("the search found no path");
        setRandom(nullptr);
        return;
    }
    for (auto _ : state) {
        path.clear();
        benchmark::DoNotOptimize(finder.findPath(scene().grid.get(), from, to, path, WALKER_FLAGS));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["expanded"] = finder.getExpandedCount();
    state.counters["points"] = path.size();
    setRandom(nullptr);
}

void BM_ShortPath(benchmark::State& state)
{
    runSearch(state, scene().shortFrom, scene().shortTo);
}
BENCHMARK(BM_ShortPath)->MinWarmUpTime(0.1);

void BM_LongPath(benchmark::State& state)
{
    runSearch(state, scene().longFrom, scene().longTo);
}
BENCHMARK(BM_LongPath)->MinWarmUpTime(0.1);

// Both searches timed in one run, so the ratio compares like with like; plus the allocations of
// searches on a finder and path that have already grown.
void BM_LongShortRatioAndAllocations(benchmark::State& state)
{
    setRandom(std::make_shared<Random>(7));
    PathFinderAStar finder(PENALTY);
    Path path;
    Scene& s = scene();
    // Warm-up: the finder's tables and the path's buffer reach their size.
    bool found = true;
    for (int i = 0; i < 8; ++i) {
        path.clear();
        found = finder.findPath(s.grid.get(), s.longFrom, s.longTo, path, WALKER_FLAGS) && found;
    }
    if (!found) {
        state.SkipWithError("the search found no path");
        setRandom(nullptr);
        return;
    }
    double shortNs = 0, longNs = 0, shortExpanded = 0, longExpanded = 0;
    long allocations = 0;
    for (auto _ : state) {
        shortNs = timeSearches(finder, path, s.shortFrom, s.shortTo, 0.2);
        shortExpanded = finder.getExpandedCount();
        longNs = timeSearches(finder, path, s.longFrom, s.longTo, 0.2);
        longExpanded = finder.getExpandedCount();
        const long before = g_allocations.load();
        for (int i = 0; i < 1000; ++i) {
            path.clear();
            finder.findPath(s.grid.get(), i % 2 ? s.longFrom : s.shortFrom, i % 2 ? s.longTo : s.shortTo, path, WALKER_FLAGS);
        }
        allocations = g_allocations.load() - before;
    }
    const double timeRatio = longNs / shortNs;
    const double expandedRatio = longExpanded / shortExpanded;
    state.counters["short_ns"] = shortNs;
    state.counters["long_ns"] = longNs;
    state.counters["time_ratio"] = timeRatio;
    state.counters["expanded_ratio"] = expandedRatio;
    state.counters["allocs_per_1000"] = static_cast<double>(allocations);
    NX2Bench::Limits limits(state, "path_finder");
    limits.atMost("time_ratio_over_expanded_ratio", timeRatio / expandedRatio, 2.0);
    limits.atMost("allocations_per_1000_searches", static_cast<double>(allocations), 0.0);
    setRandom(nullptr);
}
BENCHMARK(BM_LongShortRatioAndAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
