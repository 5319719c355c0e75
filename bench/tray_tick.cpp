// One frame of the heroine's tray: the slide and hover of its products, the work hooks, and her
// queue's auto close and previews, with 0, 4 and 16 queued ingredient works (each a work task of
// hers at a source whose script names its ingredient, every fourth one a compound's start) over
// 20 and 200 products on the tray, headless, on a restaurant level of its own.
//
// In the same run: 16 works cost at most 5 times 4 works (the tasks are walked once per queue, not
// once per group or preview), and 200 products at most 10 times 20 (no product question is worse
// than one pass over the list). Each case runs untimed frames first and fails when the products
// did not stand on the tray or the works were not grouped.
#include "BenchLevel.h"

#include "game/objects/Object.h"
#include "game/orders/Tray.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/WorkTask.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int WARM_UP_FRAMES = 20;
constexpr int FRAMES = 400;
constexpr int ROUNDS = 5;

class TrayLevel : public NX2Bench::BenchLevel {
public:
    TrayLevel(int products, int works)
        : BenchLevel([] {
            ObjectFactory* factory = Application::getInstance()->getObjectFactory();
            factory->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
            factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
            factory->registerFactory("Tray", std::make_shared<Tray::TrayFactory>());
            factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
            return new CorLevel();
        })
    {
        level().possibleProducts.clear();
        for (const char* name : {"#bread-cheese", "#soup", "#tea"})
            level().addPossibleProduct(name);
        m_hero = SmartPtr<Object>(new Object());
        m_level->getGameLayer()->addChildRef(m_hero);
        m_tray = SmartPtr<Tray>(new Tray());
        m_tray->maxSize = products;
        m_level->getGameLayer()->addChildRef(m_tray);
        TrayQueue& queue = m_tray->getQueue(m_hero.get());
        for (int i = 0; i < products; ++i)
            queue.makeProduct(i % 2 ? "#soup" : "#tea", LuaVar());

        // Bread, cheese, soup, tea over and over: a compound and two products every four works.
        const char* const ingredients[] = {"#bread", "-cheese", "#soup", "#tea"};
        utf8string named("return function(self) return self.ingredient end");
        const LuaVar nameOf = state()->runString(named);
        for (int i = 0; i < works; ++i) {
            SmartPtr<Object> source(new Object());
            m_level->getGameLayer()->addChildRef(source);
            source->getLuaTable()["ingredient"] = ingredients[i % 4];
            source->getLuaTable()["getIngredientNameForTrayIcon"] = nameOf;
            m_sources.push_back(source);
            system().addTask(std::make_shared<WorkTask>(m_hero.get(), source.get()));
        }
    }

    ~TrayLevel() override
    {
        m_sources.clear();
        m_tray.reset();
        m_hero.reset();
    }

    CorLevel& level() { return *dynamic_cast<CorLevel*>(m_level.get()); }
    Tray& tray() { return *m_tray; }
    TrayQueue& queue() { return m_tray->getQueue(m_hero.get()); }

    // The tray's own frame, the way the tick walk reaches it.
    void trayFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_tray->tick(FRAME_MS);
    }

private:
    SmartPtr<Object> m_hero;
    SmartPtr<Tray> m_tray;
    std::vector<SmartPtr<Object>> m_sources;
};

// Rounds of FRAMES tray frames, in seconds; an error text when the case did not hold.
NX2Bench::Times timeTray(int products, int works, std::string& error)
{
    TrayLevel shift(products, works);
    shift.trayFrames(WARM_UP_FRAMES);
    if (shift.tray().getProductCount() != products)
        error = "the products are not all on the tray";
    const int groups = shift.queue().collectIngredientGroups("getIngredientNameForTrayIcon").size();
    if (groups != works / 4 * 3)
        error = "the works were not grouped: " + std::to_string(groups) + " groups";
    NX2Bench::Times times;
    times.run(ROUNDS, [&] {
        const auto start = Clock::now();
        shift.trayFrames(FRAMES);
        return std::chrono::duration<double>(Clock::now() - start).count();
    });
    return times;
}

void BM_TrayTick(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        NX2Bench::Times seconds[2][3];
        const int productCounts[] = {20, 200};
        const int workCounts[] = {0, 4, 16};
        for (int p = 0; p < 2; ++p)
            for (int w = 0; w < 3; ++w)
                seconds[p][w] = timeTray(productCounts[p], workCounts[w], error);
        NX2Bench::Limits limits(state, "tray_tick");
        if (!limits.premise(error.empty(), error))
            return;
        for (int p = 0; p < 2; ++p)
            for (int w = 0; w < 3; ++w)
                state.counters["us_per_frame_" + std::to_string(productCounts[p]) + "p_" +
                               std::to_string(workCounts[w]) + "w"] = seconds[p][w].median() / FRAMES * 1e6;
        limits.atMost("16_to_4_works", seconds[0][1], seconds[0][2], 5.0);
        limits.atMost("200_to_20_products", seconds[0][1], seconds[1][1], 10.0);
    }
}
BENCHMARK(BM_TrayTick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
