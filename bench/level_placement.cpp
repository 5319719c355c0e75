// Building and reordering the node chains of a level. Appending children to a plain node must cost
// the same per child whatever the count (1,000 and 4,000 children, total times at most 5 times apart);
// walkers moving up and down among the game layer's sprites re-sort in time that grows no faster
// than the sibling count (µs per setY with 100 and 400 siblings, at most 5 times apart). Each ratio is
// measured within one run: after an untimed round, rounds time the small and the large case back to
// back, the figure is the median of their ratios, and more rounds run while the spread is wider
// than the effect. The bench fails when a ratio misses its limit, the children were not all
// appended or the walkers did not move.
#include "BenchCheck.h"

#include "engine/app/Random.h"
#include "engine/scene/GameTree.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int APPEND_ROUNDS = 20;
constexpr int SET_Y_ROUNDS = 7;
constexpr double LIMIT = 5.0;

// Seconds to append count prepared nodes to a fresh parent; negative when the parent did not get
// every node.
double appendSeconds(int count)
{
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
    return children == count ? seconds : -1.0;
}

// Rounds of the small and the large case back to back (after an untimed pair); reports each
// case's median figure and their ratio, held to LIMIT.
template <typename Measure>
void reportRatio(benchmark::State& state, Measure measure, int smallSize, int largeSize, const char* unit, int rounds,
                 const char* name)
{
    std::vector<double> small, large;
    for (auto _ : state) {
        measure(smallSize);
        measure(largeSize);
        const NX2Bench::Ratios ratios(rounds, rounds * 3, [&] {
            const double a = measure(smallSize);
            const double b = measure(largeSize);
            if (a <= 0.0 || b <= 0.0)
                return -1.0;
            small.push_back(a);
            large.push_back(b);
            return b / a;
        });
        NX2Bench::Limits limits(state, name);
        if (!limits.premise(ratios.ok(), "what is measured did not happen"))
            return;
        state.counters[std::string(unit) + "_" + std::to_string(smallSize)] = NX2Bench::quartile(small, 2);
        state.counters[std::string(unit) + "_" + std::to_string(largeSize)] = NX2Bench::quartile(large, 2);
        ratios.report(state, "ratio");
        limits.atMost("ratio", ratios, LIMIT);
    }
}

void BM_AppendChildren(benchmark::State& state)
{
    reportRatio(state, [](int count) { return appendSeconds(count) * 1e6; }, 1000, 4000, "us", APPEND_ROUNDS,
                "level_placement append");
}
BENCHMARK(BM_AppendChildren)->Iterations(1)->Unit(benchmark::kMillisecond);

// Walkers moving up and down among siblings sprites of the current level's game layer.
class WalkerLayer {
public:
    static constexpr int WALKERS = 10;
    static constexpr int STEPS = 2000;

    explicit WalkerLayer(int siblings) : m_level(new Level()), m_random(1234)
    {
        m_level->createLayers(Layer::COUNT);
        m_level->setGameLayer(m_level->getLayers()[Layer::GAME]);
        Layer* layer = m_level->getGameLayer();
        for (int i = 0; i < siblings; ++i) {
            SmartPtr<SpriteExt> sprite(new SpriteExt());
            sprite->setSize(20.0f, 40.0f);
            sprite->setLocation(static_cast<float>(m_random.nextInt(0, 2000)),
                                static_cast<float>(m_random.nextInt(0, 1500)));
            layer->addChild(sprite.get());
            m_sprites.push_back(sprite);
        }
        for (int w = 0; w < WALKERS; ++w)
            m_speed[w] = static_cast<float>(m_random.nextInt(1, 8)) * (w % 2 ? 1.0f : -1.0f);
    }
    ~WalkerLayer() { Level::destroy(m_level); }

    // µs per setY over a round of steps; negative when the walkers did not move.
    double round()
    {
        const float startY = m_sprites[0]->getY();
        float firstStepY = startY;
        const auto start = Clock::now();
        for (int step = 0; step < STEPS; ++step) {
            if (step == 1)
                firstStepY = m_sprites[0]->getY();
            for (int w = 0; w < WALKERS; ++w) {
                SpriteExt& walker = *m_sprites[w];
                float y = walker.getY() + m_speed[w];
                if (y < 0.0f || y > 1500.0f) {
                    m_speed[w] = -m_speed[w];
                    y = walker.getY() + m_speed[w];
                }
                walker.setY(y);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A walker may stand where it began after a round of bounces, never after its first step.
        return firstStepY != startY ? seconds * 1e6 / (WALKERS * STEPS) : -1.0;
    }

private:
    SmartPtr<Level> m_level;
    Random m_random;
    std::vector<SmartPtr<SpriteExt>> m_sprites;
    float m_speed[WALKERS] = {};
};

// The two layers one after the other: only the current level's game layer re-sorts its walkers,
// so the two cannot take turns. More rounds of the larger one while the spreads are wider than
// the effect.
void BM_WalkersSetY(benchmark::State& state)
{
    for (auto _ : state) {
        NX2Bench::Times few, many;
        bool moved = true;
        const auto measure = [&moved](WalkerLayer& layer, NX2Bench::Times& times, const NX2Bench::Times* base) {
            layer.round();
            const auto round = [&] {
                const double micros = layer.round();
                moved = moved && micros > 0.0;
                return micros;
            };
            times.run(SET_Y_ROUNDS, round);
            while (base && times.rounds() < 3 * SET_Y_ROUNDS && NX2Bench::widerThanEffect(*base, times))
                times.add(round());
        };
        {
            WalkerLayer layer(100);
            measure(layer, few, nullptr);
        }
        {
            WalkerLayer layer(400);
            measure(layer, many, &few);
        }
        NX2Bench::Limits limits(state, "level_placement setY");
        if (!limits.premise(moved, "the walkers did not move"))
            return;
        state.counters["us_per_setY_100"] = few.median();
        state.counters["us_per_setY_400"] = many.median();
        limits.atMost("ratio", few, many, LIMIT);
    }
}
BENCHMARK(BM_WalkersSetY)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
