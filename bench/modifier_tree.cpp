// Tick and purge of the modifier tree: N running steps in groups of ten under a root, one frame
// as the update and purge tasks run it, in nanoseconds per step. The ratio benchmark measures
// 1,000 and 10,000 steps side by side in one run: the cost per step should not grow with the tree.
// Each warms up untimed and fails when the steps were not ticked.
#include "BenchCheck.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"


#include <chrono>
#include <memory>

namespace {

using namespace NX2;

// A step that never finishes and does nothing itself, so only the tree's own work is measured.
class Running : public Modifier {
public:
    int tick(int) override
    {
        ++s_ticks;
        return -1;
    }
    static inline int64_t s_ticks = 0;
};

std::shared_ptr<AnimTree> treeOf(int steps)
{
    auto tree = std::make_shared<AnimTree>();
    auto root = makeModifierRoot("bench");
    tree->add(root);
    for (int g = 0; g < steps / 10; ++g) {
        auto group = root->addGroup("group");
        for (int i = 0; i < 10; ++i)
            group->add(std::make_shared<Running>());
    }
    return tree;
}

void frame(const std::shared_ptr<AnimTree>& tree)
{
    tree->tickChildren(16, tree->nextFrameStamp());
    Modifier::purge(tree);
}

void BM_TickAndPurge(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    const auto tree = treeOf(steps);
    frame(tree);
    Running::s_ticks = 0;
    for (auto _ : state)
        frame(tree);
    if (Running::s_ticks != static_cast<int64_t>(state.iterations()) * steps) {
        state.SkipWithError("the steps were not all ticked");
        return;
    }
    // Steps per nanosecond, inverted.
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * steps * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CostPerStepRatio(benchmark::State& state)
{
    const auto small = treeOf(1000);
    const auto large = treeOf(10000);
    frame(small);
    frame(large);
    using Clock = std::chrono::steady_clock;
    Clock::duration smallTime{}, largeTime{};
    int64_t rounds = 0;
    Running::s_ticks = 0;
    for (auto _ : state) {
        // Ten small frames for each large one: both sizes get the same number of steps ticked.
        auto t0 = Clock::now();
        for (int i = 0; i < 10; ++i)
            frame(small);
        auto t1 = Clock::now();
        frame(large);
        auto t2 = Clock::now();
        smallTime += t1 - t0;
        largeTime += t2 - t1;
        ++rounds;
    }
    if (Running::s_ticks != rounds * 20000) {
        state.SkipWithError("the steps were not all ticked");
        return;
    }
    const double steps = static_cast<double>(rounds) * 10000.0;
    const double smallNs = std::chrono::duration<double, std::nano>(smallTime).count() / steps;
    const double largeNs = std::chrono::duration<double, std::nano>(largeTime).count() / steps;
    state.counters["ns_per_step_1000"] = smallNs;
    state.counters["ns_per_step_10000"] = largeNs;
    state.counters["ratio_10000_to_1000"] = largeNs / smallNs;
    NX2Bench::Limits(state, "modifier_tree").atMost("per_step_10000_to_1000", largeNs / smallNs, 1.5);
}

BENCHMARK(BM_TickAndPurge)->Arg(1000)->Arg(10000)->MinWarmUpTime(0.1);
// Iterations fixed (after the untimed frames of each tree): the ratio is judged once, on the whole run.
BENCHMARK(BM_CostPerStepRatio)->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace

NX2_BENCHMARK_MAIN()
