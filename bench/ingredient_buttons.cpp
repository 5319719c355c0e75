// One frame of 40 available ingredient buttons (their script class's hooks empty) on a restaurant
// level of its own, headless: while the heroine's queue holds 3 committed ingredients and 10 of her
// works wait at other objects, and, as the floor, with an empty tray and no work.
//
// In the same run the loaded frame costs at most 1.2 times the floor: what freezes a button is read
// from the committed list, never from a walk of the work or a script. Each case runs untimed frames
// first and fails when a button did not stay available with its timer counting, or the work and
// ingredients were not there.
#include "BenchLevel.h"

#include "game/objects/Character.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Tray.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/WorkTask.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int BUTTONS = 40;
constexpr int WARM_UP_FRAMES = 20;
constexpr int FRAMES = 400;
constexpr int ROUNDS = 9;
constexpr double BOUND = 1.2;

class ButtonLevel : public NX2Bench::BenchLevel {
public:
    explicit ButtonLevel(bool loaded)
        : BenchLevel([] {
            ObjectFactory* factory = Application::getInstance()->getObjectFactory();
            factory->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
            factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
            factory->registerFactory("IngredientButton",
                                     std::make_shared<IngredientButton::IngredientButtonFactory>());
            factory->registerFactory("Tray", std::make_shared<Tray::TrayFactory>());
            factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
            return new CorLevel();
        })
    {
        CorLevel& shift = level();
        shift.shiftState = CorLevel::SHIFT_RUNNING;
        utf8string emptyHooks(R"(
            local B = getClass('IngredientButton')
            local function nothing() end
            for _, hook in ipairs({'onDeactivate', 'onStartPreparing', 'onBecomeAvailable', 'onDecay',
                                   'updateStatusObjects', 'onStockChange', 'onDisplayStockChange'}) do
                B[hook] = nothing
            end)");
        state()->runString(emptyHooks);
        m_hero = SmartPtr<Character>(new Character());
        m_level->getGameLayer()->addChildRef(m_hero);
        m_level->setHero(m_hero.get());
        m_tray = shift.addTray(m_hero.get(), true, 3);
        TrayQueue& queue = m_tray->getQueue(m_hero.get());

        for (int i = 0; i < BUTTONS; ++i) {
            SmartPtr<IngredientButton> button(new IngredientButton());
            // A decay delay long enough never to end within the run.
            button->getStateTimer().setDuration(1 << 30);
            button->getStateTimer().setActive(true);
            m_level->getGameLayer()->addChildRef(button);
            m_buttons.push_back(button);
        }
        if (!loaded)
            return;
        for (int i = 0; i < 3; ++i)
            queue.ingredients.push_back(IngDesc{"#part", SmartPtr<Object>(new Object())});
        for (int i = 0; i < 10; ++i) {
            SmartPtr<Object> source(new Object());
            m_level->getGameLayer()->addChildRef(source);
            m_sources.push_back(source);
            system().addTask(std::make_shared<WorkTask>(m_hero.get(), source.get()));
        }
    }

    ~ButtonLevel() override
    {
        m_buttons.clear();
        m_sources.clear();
        m_tray = nullptr;
        m_level->setHero(nullptr);
        m_hero.reset();
    }

    CorLevel& level() { return *dynamic_cast<CorLevel*>(m_level.get()); }

    void buttonFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            for (const SmartPtr<IngredientButton>& button : m_buttons)
                button->tick(FRAME_MS);
    }

    // What the case must hold: every button counting, the work and ingredients in place.
    std::string check(bool loaded, int framesRun) const
    {
        for (const SmartPtr<IngredientButton>& button : m_buttons) {
            if (button->getState() != IngredientButton::AVAILABLE)
                return "a button left \"available\"";
            if (button->getStateTimer().getTime() != framesRun * FRAME_MS)
                return "a button's timer did not count every frame";
        }
        const int works = m_system->countTasksIf([](const Task*) { return true; });
        if (works != (loaded ? 10 : 0))
            return "the work is not what the case wants: " + std::to_string(works);
        if (m_tray->getQueue(m_hero.get()).ingredients.size() != (loaded ? 3 : 0))
            return "the committed ingredients are not what the case wants";
        return std::string();
    }

private:
    SmartPtr<Character> m_hero;
    Tray* m_tray = nullptr;
    std::vector<SmartPtr<IngredientButton>> m_buttons;
    std::vector<SmartPtr<Object>> m_sources;
};

// Seconds for FRAMES frames of the buttons on a level of their own; an error text when the case
// did not hold.
double timeButtons(bool loaded, std::string& error)
{
    ButtonLevel shift(loaded);
    shift.buttonFrames(WARM_UP_FRAMES);
    const std::string wrong = shift.check(loaded, WARM_UP_FRAMES);
    if (!wrong.empty())
        error = wrong;
    const auto start = Clock::now();
    shift.buttonFrames(FRAMES);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_IngredientButtons(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        // The two cases take turns, so that the machine's other work weighs on both alike.
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return timeButtons(false, error); },
                                                          [&] { return timeButtons(true, error); });
        NX2Bench::Limits limits(state, "ingredient_buttons");
        if (!limits.premise(error.empty(), error))
            return;
        state.counters["us_per_frame_floor"] = pairs.baseMedian() / FRAMES * 1e6;
        state.counters["us_per_frame_loaded"] = pairs.measuredMedian() / FRAMES * 1e6;
        pairs.ratios.report(state, "ratio_loaded_to_floor");
        limits.atMost("loaded_to_floor", pairs.ratios, BOUND);
    }
}
BENCHMARK(BM_IngredientButtons)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
