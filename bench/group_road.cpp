// Customer groups that try again every frame: on a floor of 40 tables with plates on them, one
// group in five walks to a table that still has plates and looks for another, the others look for
// a place in a checkout queue that stays full. Ticked headless at 16 ms frames with 25 groups, then
// with 100 in the same run. Reports the cost of a frame per group for each, and fails when the
// cost per group with 100 is above 1.5 times that with 25: a retry walks the tables, never the
// other groups.
#include "BenchGroups.h"


#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int TABLES = 40;
constexpr int WARM_FRAMES = 60;
constexpr int TIMED_FRAMES = 200;
constexpr int ROUNDS = 5;

class RetryFloor : public NX2Bench::GroupLevel {
public:
    explicit RetryFloor(int groups)
    {
        LuaVar globals = state()->getGlobals();
        globals["groupCount"] = groups;
        globals["tableCount"] = TABLES;
        // Waits and moods that never run out within the run: every group keeps retrying.
        utf8string script(R"(
            level.values = {moodDropTime = 100000000, waitAtDirtyTableTime = 100000000, thinkTime = 100000000}
            level.getDifficultyValue = function(self, value) return value end
            function level:onTableStateChanged() end
            function level:fireTrigger() end
            function level:getDirtyStateImage() return nil end
            local layer = level.gameLayer
            local desk = layer:newChild({class = 'Desk', name = 'counter', queueDesc = {class = 'Queue',
                positions = {{{2000, 100}}}}})
            desk:onLevelInitialized()
            local holder = layer:newChild({class = 'Character', name = 'holder', x = 2000, y = 100})
            holder:enterQueue(desk.queue)
            tables = {}
            for i = 1, tableCount do
                local x, y = 100 + 120 * ((i - 1) % 10), 300 + 200 * math.floor((i - 1) / 10)
                local t = layer:newChild({class = 'Table', name = 't' .. i, x = x, y = y})
                for c = 1, 2 do
                    layer:newChild({class = 'Chair', name = 't' .. i .. '_chair' .. c, x = x - 40 + 80 * (c - 1),
                        y = y, workPos = {x - 40 + 80 * (c - 1), y + 60}})
                end
                t:cpp_onLevelInitialized()
                t.plateState = 'dirty'
                tables[i] = t
            end
            groups = {}
            for i = 1, groupCount do
                local group = level:newChild({class = 'CustomerGroup', customers = {{class = 'Customer',
                    x = 10 * i, y = 1400}, {class = 'Customer', x = 10 * i + 5, y = 1400}}})
                if i % 5 == 1 then
                    group.table = tables[(i - 1) / 5 % tableCount + 1]
                    group.state = 'WalkingToTable'
                else
                    group.state = 'LookingForCounterPositionToPay'
                end
                groups[i] = group
            end)");
        state()->runString(script);
    }

    ~RetryFloor() override
    {
        utf8string release("groups = nil tables = nil");
        state()->runString(release);
    }


    // Every group still where it retries.
    bool allRetrying()
    {
        for (CustomerGroup* group : groups()) {
            const utf8string& state = group->getState();
            if (state != CustomerGroup::STATE_WALKING_TO_TABLE && state != CustomerGroup::STATE_WAITING_AT_DIRTY_TABLE &&
                state != CustomerGroup::STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY)
                return false;
        }
        return true;
    }

    double timeFrames(int frames)
    {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            frame(FRAME_MS);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// Seconds per frame and group of rounds on a floor of its own (one floor current at a time); more
// rounds of the larger floor, while the spreads are wider than the effect; false when the groups
// were not all made or stopped retrying.
bool costPerGroup(int groups, NX2Bench::Times& times, const NX2Bench::Times* base)
{
    RetryFloor floor(groups);
    if (static_cast<int>(floor.groups().size()) != groups)
        return false;
    floor.timeFrames(WARM_FRAMES);
    auto round = [&] { return floor.timeFrames(TIMED_FRAMES) / TIMED_FRAMES / groups; };
    times.run(ROUNDS, round);
    while (base && times.rounds() < 3 * ROUNDS && NX2Bench::widerThanEffect(*base, times))
        times.add(round());
    return floor.allRetrying();
}

void BM_GroupRoadRetries(benchmark::State& state)
{
    for (auto _ : state) {
        NX2Bench::Times few, many;
        NX2Bench::Limits limits(state, "group_road");
        if (!limits.premise(costPerGroup(25, few, nullptr) && costPerGroup(100, many, &few),
                            "the groups were not all made or stopped retrying"))
            return;
        state.counters["us_per_group_frame_25"] = few.median() * 1e6;
        state.counters["us_per_group_frame_100"] = many.median() * 1e6;
        limits.atMost("per_group_100_to_25", few, many, 1.5);
    }
}

} // namespace

BENCHMARK(BM_GroupRoadRetries)->Unit(benchmark::kMillisecond)->Iterations(1);
NX2_BENCHMARK_MAIN()
