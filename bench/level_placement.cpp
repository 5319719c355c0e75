// Building and reordering the node chains of a level. Appending children to a plain node must cost
// the same per child whatever the count (1,000 and 4,000 children, total times at most 5 times apart);
// walkers moving up and down among the game layer's sprites re-sort in time that grows no faster
// than the sibling count (µs per setY with 100 and 400 siblings, at most 5 times apart). Each ratio is
// measured within one run, the best of several rounds after an untimed one; the bench fails when
// the children were not all appended or the walkers did not move.
#include "engine/app/Random.h"
#include "engine/scene/GameTree.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int APPEND_ROUNDS = 20;
constexpr int SET_Y_ROUNDS = 7;

// Seconds to append count prepared nodes to a fresh parent, the best of a few rounds after an
// untimed one; a negative answer when a parent did not get every node.
double appendSeconds(int count)
{
    double best = 1e9;
    for (int round = -1; round < APPEND_ROUNDS; ++round) {
        SmartPtr<GameNode> parent(new GameNode("parent"));
        std::vector<SmartPtr<GameNode>> nodes;
        nodes.reserve(count);
        for (int i = 0; i < count; ++i)
            nodes.emplace_back(new GameNode());
        const auto start = Clock::now();
        for (const SmartPtr<GameNode>& node : nodes)
            parent->addChildRef(node);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        int children = 0;
        for (GameNode* child = parent->getFirstChild(); child; child = child->getSibling())
            ++children;
        if (children != count)
            return -1.0;
        if (round >= 0)
            best = std::min(best, seconds);
    }
    return best;
}

// Runs measure for the small and the large size in one run and reports both figures and their ratio,
// which must stay within 5.
template <typename Measure>
void reportRatio(benchmark::State& state, Measure measure, int smallSize, int largeSize, const char* unit, int rounds)
{
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small = measure(smallSize);
        large = measure(largeSize);
    }
    if (small <= 0.0 || large <= 0.0) {
        state.SkipWithError("what is measured did not happen");
        return;
    }
    state.counters["rounds"] = rounds;
    const double ratio = large / small;
    state.counters[std::string(unit) + "_" + std::to_string(smallSize)] = small;
    state.counters[std::string(unit) + "_" + std::to_string(largeSize)] = large;
    state.counters["ratio"] = ratio;
    state.counters["ratio_ok"] = ratio <= 5.0 ? 1 : 0;
}

void BM_AppendChildren(benchmark::State& state)
{
    reportRatio(state, [](int count) { return appendSeconds(count) * 1e6; }, 1000, 4000, "us", APPEND_ROUNDS);
}
BENCHMARK(BM_AppendChildren)->Iterations(1)->Unit(benchmark::kMillisecond);

// µs per setY of walkers among siblings sprites of the current level's game layer.
double setYMicroseconds(int siblings)
{
    SmartPtr<Level> level(new Level());
    level->createLayers(Layer::COUNT);
    level->setGameLayer(level->getLayers()[Layer::GAME]);
    Layer* layer = level->getGameLayer();
    Random random(1234);
    std::vector<SmartPtr<SpriteExt>> sprites;
    for (int i = 0; i < siblings; ++i) {
        SmartPtr<SpriteExt> sprite(new SpriteExt());
        sprite->setSize(20.0f, 40.0f);
        sprite->setLocation(static_cast<float>(random.nextInt(0, 2000)), static_cast<float>(random.nextInt(0, 1500)));
        layer->addChild(sprite.get());
        sprites.push_back(sprite);
    }
    constexpr int WALKERS = 10;
    constexpr int STEPS = 2000;
    std::vector<float> speed(WALKERS);
    for (int w = 0; w < WALKERS; ++w)
        speed[w] = static_cast<float>(random.nextInt(1, 8)) * (w % 2 ? 1.0f : -1.0f);
    // The best of several rounds after an untimed one: the machine's other work only ever adds time.
    const float startY = sprites[0]->getY();
    float firstStepY = startY;
    double best = 1e9;
    for (int round = -1; round < SET_Y_ROUNDS; ++round) {
        const auto start = Clock::now();
        for (int step = 0; step < STEPS; ++step) {
            for (int w = 0; w < WALKERS; ++w) {
                SpriteExt& walker = *sprites[w];
                float y = walker.getY() + speed[w];
                if (y < 0.0f || y > 1500.0f) {
                    speed[w] = -speed[w];
                    y = walker.getY() + speed[w];
                }
                walker.setY(y);
            }
            if (round < 0 && step == 0)
                firstStepY = sprites[0]->getY();
        }
        if (round >= 0)
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    const bool moved = firstStepY != startY;
    Level::destroy(level);
    if (!moved)
        return -1.0;
    return best * 1e6 / (WALKERS * STEPS);
}

void BM_WalkersSetY(benchmark::State& state)
{
    reportRatio(state, setYMicroseconds, 100, 400, "us_per_setY", SET_Y_ROUNDS);
}
BENCHMARK(BM_WalkersSetY)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
