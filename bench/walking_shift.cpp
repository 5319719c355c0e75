// Characters walking through a simulated five-minute shift at 16 ms frames, headless: a 40 x 30
// walk grid of 50-unit cells with 30 % of its cells walled at random (seeded), 20 and 100
// characters each walking from cell to random open cell, a new walk queued as soon as the last
// one ends. Each reports simulated time over wall time and the share of the wall time spent in
// the walks' starts, where the route is planned over the grid and smoothed (no target moves here,
// so no walk plans again on the way).
//
// A minute of the shift runs untimed first; the bench fails when the walkers did not walk.
//
// Goal: at least 200 times faster than real time with 20 walkers.
#include "BenchLevel.h"

#include "engine/app/Random.h"
#include "game/objects/Character.h"
#include "game/objects/Grid.h"
#include "game/tasks/WalkToTask.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int GRID_WIDTH = 40;
constexpr int GRID_HEIGHT = 30;
constexpr int CELL = 50;
constexpr int WALL_PERCENT = 30;
constexpr int FRAME_MS = 16;
constexpr int SHIFT_FRAMES = 5 * 60 * 1000 / FRAME_MS;
constexpr int WARM_UP_FRAMES = 60 * 1000 / FRAME_MS;
constexpr uint64_t SEED = 20261214;

// Wall time spent in walk starts, and their count.
double g_planningSeconds = 0.0;
long g_walks = 0;
long g_walksDone = 0;

// A walk whose start is timed: every route of these walks is planned there.
class TimedWalk : public WalkToTask {
public:
    TimedWalk(Actor* actor, const Target& target) : WalkToTask(actor, target) {}

    bool taskStart() override
    {
        const auto start = Clock::now();
        const bool started = WalkToTask::taskStart();
        g_planningSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++g_walks;
        return started;
    }

    void taskFinish() override
    {
        ++g_walksDone;
        WalkToTask::taskFinish();
    }
};

// A current level with its walk grid and task system, and the walkers in its game layer on open
// cells.
class Shift : public NX2Bench::BenchLevel {
public:
    explicit Shift(int walkers)
    {
        setRandom(std::make_shared<Random>(SEED));
        m_app.getObjectFactory()->registerFactory("Grid", std::make_shared<Grid::GridFactory>());
        Character::registerClass(state());
        WalkToTask::registerClass(state());
        // The task system's hooks are the scripts'; quiet ones keep the bridge from reporting them.
        utf8string hooks("function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end "
                         "function taskSystem:onTaskCancel() end");
        state()->runString(hooks);
        utf8string gridDescription("return {class = 'Grid', gridWidth = " + std::to_string(GRID_WIDTH) +
                                   ", gridHeight = " + std::to_string(GRID_HEIGHT) + ", cellWidth = " +
                                   std::to_string(CELL) + ", cellHeight = " + std::to_string(CELL) + "}");
        m_level->createGrid(state()->runString(gridDescription));
        Grid* grid = m_level->getGrid();
        const std::shared_ptr<Random> random = getOrMakeRandom();
        for (int y = 0; y < GRID_HEIGHT; ++y) {
            for (int x = 0; x < GRID_WIDTH; ++x) {
                if (random->nextInt(0, 100) < WALL_PERCENT)
                    grid->nodeAt(x, y).blockingFlags |= 1u;
                else
                    m_open.push_back(grid->getCellCenter(x, y));
            }
        }
        for (int i = 0; i < walkers; ++i) {
            SmartPtr<Character> walker(new Character());
            walker->setName(utf8string("walker") + std::to_string(i).c_str());
            const Point_t<float> at = randomOpenCell();
            walker->setLocation(at.x, at.y);
            m_level->getGameLayer()->addChild(walker.get());
            m_walkers.push_back(walker);
        }
    }

    ~Shift() override
    {
        m_walkers.clear();
        setRandom(nullptr);
    }

    // Wall seconds for the frames.
    double run(int frames)
    {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            for (const SmartPtr<Character>& walker : m_walkers) {
                if (walker->getRunningTasks().empty())
                    sendOff(*walker);
            }
            frame(FRAME_MS);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    Point_t<float> randomOpenCell()
    {
        return m_open[static_cast<size_t>(getOrMakeRandom()->nextInt(0, static_cast<int>(m_open.size())))];
    }

    // Queues the next walk unless the walker has one waiting already.
    void sendOff(Character& walker)
    {
        for (const std::shared_ptr<Task>& queued : system().getQueue())
            if (queued->getActor() == static_cast<Actor*>(&walker))
                return;
        walker.addTask(std::make_shared<TimedWalk>(&walker, Target::point(randomOpenCell())));
    }

    std::vector<Point_t<float>> m_open;
    std::vector<SmartPtr<Character>> m_walkers;
};

void BM_WalkingShift(benchmark::State& state)
{
    const int walkers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Shift shift(walkers);
        shift.run(WARM_UP_FRAMES);
        g_planningSeconds = 0.0;
        g_walks = 0;
        g_walksDone = 0;
        const double processorStart = NX2Bench::threadSeconds();
        const double seconds = shift.run(SHIFT_FRAMES);
        const double processor = NX2Bench::threadSeconds() - processorStart;
        // Every walker ends a few walks in five minutes.
        if (g_walksDone < 2L * walkers) {
            state.SkipWithError("the walkers did not walk");
            return;
        }
        const double ratio = SHIFT_FRAMES * FRAME_MS / 1000.0 / seconds;
        state.counters["frames"] = SHIFT_FRAMES;
        state.counters["warm_up_frames"] = WARM_UP_FRAMES;
        state.counters["simulated_over_wall"] = ratio;
        state.counters["simulated_over_processor"] = SHIFT_FRAMES * FRAME_MS / 1000.0 / processor;
        state.counters["planning_share"] = g_planningSeconds / seconds;
        state.counters["walks"] = static_cast<double>(g_walks);
        state.counters["walks_done"] = static_cast<double>(g_walksDone);
        if (walkers == 20)
            NX2Bench::Limits(state, "walking_shift 20").atLeast("simulated_over_wall", ratio, 200.0);
    }
}
BENCHMARK(BM_WalkingShift)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
