// Customer groups through a simulated five-minute shift: 60 groups of 3 customers, set by script
// into timed states (thinking, eating, waiting at the lookout) and mood-dropping ones (ordering at a
// table, queueing at the counter) whose hearts show, ticked headless at 16 ms frames. Reports the
// simulated time over the wall time, the allocations of steady frames, the cost of a steady frame
// against the same frame with mood drop switched off, and whether two runs from one seed log the
// same states and moods.
#include "BenchGroups.h"

#include "engine/scene/Sprite.h"
#include "render/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int SHIFT_FRAMES = 5 * 60 * 1000 / FRAME_MS;
constexpr int GROUPS = 60;
constexpr int STEADY_FRAMES = 200;
constexpr int ROUNDS = 7;
constexpr int SETTLE_FRAMES = 70;

class GroupShift : public NX2Bench::GroupLevel {
public:
    explicit GroupShift(uint32_t seed)
    {
        LuaVar globals = state()->getGlobals();
        globals["seed"] = static_cast<int>(seed);
        // Long enough intervals that the dropping groups fall a step or two in the shift, not out of it.
        utf8string script(R"(
            math.randomseed(seed)
            level.values = {moodDropTime = 80000, thinkTime = 4000, eatTime = 600000, lookoutDuration = 600000}
            level.getDifficultyValue = function(self, value) return value end
            local states = {'Thinking', 'Eating', 'WaitingAtLookout', 'Ordering', 'InQueueAtCounter'}
            groups = {}
            for i = 1, 60 do
                local state = states[(i - 1) % #states + 1]
                local customers = {}
                for k = 1, 3 do
                    customers[k] = {class = 'Customer', x = 40 * i, y = 100 + 20 * k}
                end
                local place = state == 'InQueueAtCounter' and 'counter' or nil
                local table
                if state == 'Ordering' then
                    table = level.gameLayer:newChild({class = 'Table', name = 't' .. i, x = 40 * i, y = 60})
                    table:createOverhead('none')
                end
                local group = level:newChild({class = 'CustomerGroup', customers = customers, place = place,
                    startMood = 2 + math.random(0, 2)})
                if table then group.table = table end
                group.state = state
                groups[i] = group
            end)");
        state()->runString(script);
    }

    ~GroupShift() override
    {
        utf8string release("groups = nil");
        state()->runString(release);
    }


    void setMoodDrop(bool on)
    {
        for (CustomerGroup* group : groups())
            group->moodDropEnabled = on;
    }


    // Each group's state and mood, one line.
    std::string record()
    {
        std::string line;
        for (CustomerGroup* group : groups())
            line += group->getState().str() + ":" + std::to_string(group->getMood()) + " ";
        return line;
    }

    int shownHearts()
    {
        int shown = 0;
        for (CustomerGroup* group : groups())
            shown += group->getMoodHearts()->getFullColor().alpha > 0.0f ? 1 : 0;
        return shown;
    }
};

// Frames of the shift from where it stands; the states and moods logged once a simulated second.
std::string runShift(GroupShift& shift, int frames)
{
    std::string log;
    for (int i = 0; i < frames; ++i) {
        shift.frame(FRAME_MS);
        if (i % (1000 / FRAME_MS) == 0)
            log += shift.record() + "\n";
    }
    return log;
}

double timeFrames(GroupShift& shift, int frames)
{
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        shift.frame(FRAME_MS);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_CustomerGroupShift(benchmark::State& state)
{
    for (auto _ : state) {
        // The whole shift, simulated against wall time; its log against a second run's. One level
        // is current at a time, so each run has its own scope.
        std::string log;
        double wall = 0.0;
        {
            GroupShift first(7);
            if (first.groups().size() != GROUPS) {
                state.SkipWithError("the groups were not all made");
                return;
            }
            const auto start = Clock::now();
            log = runShift(first, SHIFT_FRAMES);
            wall = std::chrono::duration<double>(Clock::now() - start).count();
        }
        bool same = false;
        {
            GroupShift second(7);
            same = runShift(second, SHIFT_FRAMES) == log;
        }
        if (log.find("Ordering:1") == std::string::npos || log.find("Thinking") == std::string::npos) {
            state.SkipWithError("the moods did not fall or the thinkers never thought");
            return;
        }

        // Steady frames: the timed states run on, the dropping groups show their hearts.
        GroupShift steady(11);
        runShift(steady, 300);
        const int hearts = steady.shownHearts();
        if (hearts < GROUPS / 5) {
            state.SkipWithError("the hearts do not show");
            return;
        }
        const long before = allocationCount();
        timeFrames(steady, STEADY_FRAMES);
        const long allocations = allocationCount() - before;
        // The two cases alternate, so a machine that gets busier part-way slows both alike; after
        // each switch the hearts settle (fade in or out) before the timed frames.
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(
            ROUNDS, 3 * ROUNDS,
            [&] {
                steady.setMoodDrop(false);
                timeFrames(steady, SETTLE_FRAMES);
                return timeFrames(steady, STEADY_FRAMES);
            },
            [&] {
                steady.setMoodDrop(true);
                timeFrames(steady, SETTLE_FRAMES);
                return timeFrames(steady, STEADY_FRAMES);
            });
        steady.setMoodDrop(true);
        timeFrames(steady, SETTLE_FRAMES);
        const int heartsAfter = steady.shownHearts();

        const double dropping = pairs.measuredMedian();
        const double calm = pairs.baseMedian();
        std::printf("customer_groups: steady frame %.1f us with mood drop, %.1f us without (medians of %d alternating "
                    "rounds of %d frames); %d groups show hearts\n",
                    dropping / STEADY_FRAMES * 1e6, calm / STEADY_FRAMES * 1e6, pairs.ratios.rounds(), STEADY_FRAMES,
                    heartsAfter);
        state.counters["simulated_over_wall"] = SHIFT_FRAMES * FRAME_MS / 1000.0 / wall;
        state.counters["us_per_steady_frame"] = dropping / STEADY_FRAMES * 1e6;
        state.counters["us_per_frame_mood_drop_off"] = calm / STEADY_FRAMES * 1e6;
        pairs.ratios.report(state, "ratio_drop_to_off");
        state.counters["steady_frame_allocations"] = static_cast<double>(allocations) / STEADY_FRAMES;
        state.counters["hearts_shown"] = hearts;
        state.counters["same_log"] = same ? 1 : 0;
        NX2Bench::Limits limits(state, "customer_groups");
        limits.premise(heartsAfter >= GROUPS / 5, "the hearts do not show again after the calm rounds");
        limits.premise(same, "two runs from one seed logged different states or moods");
        limits.atMost("steady_frame_allocations", static_cast<double>(allocations), 0.0);
        limits.atMost("drop_to_off", pairs.ratios, 1.3);
    }
}

} // namespace

BENCHMARK(BM_CustomerGroupShift)->Unit(benchmark::kMillisecond)->Iterations(1);
NX2_BENCHMARK_MAIN()
