// The hint step on a busy floor: 300 level objects (10 tables with a group of 4 ordering at each,
// so 40 customers with orders, ingredient buttons, a tray and plain objects), ticked headless at
// 16 ms frames with the hint step running, against the same frames with the player's hints off
// (the same gate the settings' switch closes). Reports both frame times, their ratio (held at 1.2
// or less) and the hint step's time per level object.
#include "BenchGroups.h"

#include "engine/app/PlayerManager.h"
#include "game/feedback/Hints.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace NX2;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int FRAMES = 200;
constexpr int ROUNDS = 5;
constexpr int OBJECTS = 300;

class HintFloor : public NX2Bench::GroupLevel {
public:
    HintFloor()
    {
        ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        m_players = std::make_shared<PlayerManager>(state());
        m_app.setPlayerManager(m_players);
        m_player = std::make_shared<CorPlayer>("Bench");
        m_players->setCurrentPlayer(m_player);
        level().shiftState = CorLevel::SHIFT_RUNNING;
        // The level's own setup would make its hint node; the bench level skips that setup.
        m_level->addChildRef(SmartPtr<GameNode>(new Hints()));
        level().addTray(nullptr, true, 3);
        utf8string script(R"(
            level.values = {moodDropTime = 100000000}
            level.getDifficultyValue = function(self, value) return value end
            function level.getObjectThatCanMakeIngredient(suffix, product) return nil end
            for i = 1, 10 do
                local t = level.gameLayer:newChild({class = 'Table', name = 'table' .. i, x = 100 * i, y = 300})
                local customers = {}
                for k = 1, 4 do customers[k] = {class = 'Customer', x = 100 * i, y = 320 + 10 * k} end
                local g = level:newChild({class = 'CustomerGroup', customers = customers})
                g.table = t
                g.order = {steps = {{'bread#cheese', 'soup'}}}
                g.state = 'Ordering'
            end
            for i = 1, 6 do
                level.gameLayer:newChild({class = 'IngredientButton', name = 'button' .. i, x = 60 * i, y = 700,
                    ingredientName = 'part' .. i})
            end
        )");
        state()->runString(script);
        NXVector<Object*> objects;
        m_level->collectGameLayerObjects(objects);
        for (int i = static_cast<int>(objects.size()); i < OBJECTS; ++i) {
            SmartPtr<Object> filler(new Object());
            filler->setName(utf8string("thing") + utf8string(std::to_string(i)));
            filler->setLocation(static_cast<float>(i % 40) * 50.0f, 900.0f + static_cast<float>(i / 40) * 40.0f);
            m_level->getGameLayer()->addChildRef(filler);
        }
        objects.clear();
        m_objects = m_level->collectGameLayerObjects(objects);
    }
    ~HintFloor() override
    {
        m_players->setCurrentPlayer(nullptr);
        m_app.setPlayerManager(nullptr);
    }

    int objectCount() const { return m_objects; }
    void setHints(bool on) { m_player->setShowHints(on); }

    // The wall time of a frame, in microseconds, over a run of frames.
    double frameMicros()
    {
        const auto start = Clock::now();
        for (int i = 0; i < FRAMES; ++i)
            frame(FRAME_MS);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / FRAMES;
    }

private:
    std::shared_ptr<PlayerManager> m_players;
    std::shared_ptr<CorPlayer> m_player;
    int m_objects = 0;
};

void BM_HintStep(benchmark::State& state)
{
    HintFloor floor;
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        with = HintFloor::bestOf(ROUNDS, [&] {
            floor.setHints(true);
            return floor.frameMicros();
        });
        without = HintFloor::bestOf(ROUNDS, [&] {
            floor.setHints(false);
            return floor.frameMicros();
        });
    }
    const double ratio = without > 0.0 ? with / without : 0.0;
    state.counters["objects"] = floor.objectCount();
    state.counters["frame_us_hints"] = with;
    state.counters["frame_us_off"] = without;
    state.counters["ratio"] = ratio;
    state.counters["hint_ns_per_object"] = (with - without) * 1000.0 / std::max(1, floor.objectCount());
    std::printf("hint step: %d objects, %.1f us a frame with hints, %.1f us without, ratio %.2f (bound 1.2), "
                "%.1f ns per object\n",
                floor.objectCount(), with, without, ratio, (with - without) * 1000.0 / std::max(1, floor.objectCount()));
    if (ratio > 1.2)
        state.SkipWithError("the hint step costs more than a fifth of the frame");
}
BENCHMARK(BM_HintStep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
