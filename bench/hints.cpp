// The hint step on a busy floor: 300 level objects drawn in the bench's own window (10 tables with a
// group of 4 ordering at each, so 40 customers with orders, 6 ingredient buttons, a tray, an
// object asking for its arrow and plain objects), each frame the program's whole frame at 16 ms
// (the tree's tick with the hint step, the modifiers, the render), against the same frames with
// the "usehints" setting off. Rounds of frames alternate between the two, each ending when its
// pixels exist; the figure is the median of the rounds' ratios.
// Reported: both frame times, their ratio (held at 1.2 or less) and the hint step's time per level
// object, from the frames and from the rules' walk alone (the thread's processor time, which a busy
// machine disturbs far less than the frames' wall time). The bench fails when the floor is not what
// it claims (objects, customers, orders, drawn pictures), the hint step did no work (the object's
// arrow and the order's make arrow asked for and shown, a customer chosen for the order hints), or
// the frame with hints came out cheaper than without in three rounds of four (the step only adds
// work: such a pair measures something else).
#include "BenchApp.h"
#include "BenchGroups.h"

#include "engine/app/GameSettings.h"
#include "engine/app/PlayerManager.h"
#include "game/feedback/Hints.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int FRAMES = 60;
constexpr int ROUNDS = 15;
constexpr int OBJECTS = 300;
constexpr int GROUPS = 10;
constexpr int BUTTONS = 6;
const char* const OWN_ARROW = "bench station";
const char* const MAKE_ARROW = "make #bread#cheese";

// The floor's objects, laid out on the 1024 x 768 window: 40 units a place, 25 places a row from
// (30, 30), so that no two overlap and the window's bottom rows stay empty.
const char* const kFloor = R"(
local B = getClass('IngredientButton')
local function nothing() end
for _, hook in ipairs({'onDeactivate', 'onStartPreparing', 'onBecomeAvailable', 'onDecay',
                       'updateStatusObjects', 'onStockChange', 'onDisplayStockChange'}) do
    B[hook] = nothing
end
local place = 0
local function nextPlace()
    local x, y = 30 + (place % 25) * 40, 30 + math.floor(place / 25) * 40
    place = place + 1
    return x, y
end
local function picture(class, name, image)
    local x, y = nextPlace()
    return {class = class, name = name, image = image, width = 32, height = 32, x = x, y = y}
end
level.values = {moodDropTime = 100000000}
level.getDifficultyValue = function(self, value) return value end
local makers = {}
for i = 1, BUTTONS do
    local button = picture('IngredientButton', 'button' .. i, 'button:default')
    button.ingredientName = '#part' .. i
    makers['#part' .. i] = level.gameLayer:newChild(button)
end
makers['#bread'] = makers['#part1']
function level.getObjectThatCanMakeIngredient(suffix, product) return makers[suffix] end
for i = 1, GROUPS do
    level.gameLayer:newChild(picture('Table', 'table' .. i, 'checker:default'))
    local customers = {}
    -- Customers are drawn as coloured boxes: the ordering pose has no picture on this floor.
    for k = 1, 4 do
        customers[k] = picture('Customer', nil, nil)
        customers[k].draw = 'color'
        customers[k].color = {r = 0.3, g = 0.5, b = 0.8}
    end
    local g = level:newChild({class = 'CustomerGroup', customers = customers, table = 'table' .. i,
        order = {steps = {{'bread#cheese', 'soup'}}}})
    g.state = 'Ordering'
end
local station = level.gameLayer:newChild(picture('Object', 'station', 'checker:default'))
station.hintArrowId = OWN_ARROW
function station:needsHintArrow() return true end
)";

const char* const kFillers = R"(
for i = 1, count do
    level.gameLayer:newChild({class = 'Object', name = 'thing' .. i, image = 'checker:default', width = 32,
        height = 32, x = 30 + (place % 25) * 40, y = 30 + math.floor(place / 25) * 40})
    place = place + 1
end
)";

class HintFloor : public NX2Bench::GroupLevel {
public:
    explicit HintFloor(NX2Bench::BenchApp& app) : GroupLevel(&app), m_bench(app)
    {
        ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        m_player = std::make_shared<CorPlayer>("Bench");
        m_app.getPlayerManager()->setCurrentPlayer(m_player);
        level().shiftState = CorLevel::SHIFT_RUNNING;
        // The level's own setup would make its hint node; the bench level skips that setup.
        m_hints = SmartPtr<Hints>(new Hints());
        m_level->addChildRef(m_hints);
        level().addTray(nullptr, true, 3);

        LuaVar globals = state()->getGlobals();
        globals["BUTTONS"] = LuaVar(state(), BUTTONS);
        globals["GROUPS"] = LuaVar(state(), GROUPS);
        globals["OWN_ARROW"] = LuaVar(state(), OWN_ARROW);
        // One chunk: the fillers go on from the floor's last place.
        NXVector<Object*> objects;
        utf8string floor(std::string(kFloor) + "local count = " + std::to_string(OBJECTS - 1 - BUTTONS - GROUPS * 5) +
                         "\n" + kFillers);
        state()->runString(floor);
        m_objects = m_level->collectGameLayerObjects(objects);
    }
    ~HintFloor() override { m_app.getPlayerManager()->setCurrentPlayer(nullptr); }

    void setHints(bool on) { writeUseHints(*m_app.getGameSettings(), on); }

    int objectCount() const { return m_objects; }

    // The wall time of a frame, in microseconds, over a round of frames ended when their pixels exist.
    double frameMicros()
    {
        return NX2Bench::timeFrames(FRAMES, [this] { frame(FRAME_MS); }) * 1000.0;
    }

    // The thread's processor time, in nanoseconds per level object, of the rules' walk over the
    // floor as a frame runs it (best of a few rounds): unlike the frames' wall time it holds still
    // on a busy machine.
    double rulesNanosPerObject()
    {
        double least = 1e18;
        for (int round = 0; round < ROUNDS; ++round) {
            const double start = NX2Bench::threadSeconds() * 1e9;
            for (int i = 0; i < FRAMES; ++i)
                m_hints->runTutorials();
            least = std::min(least, (NX2Bench::threadSeconds() * 1e9 - start) / FRAMES);
        }
        return least / m_objects;
    }

    // What keeps the floor from being the one described; empty when it is.
    std::string floorFault()
    {
        NXVector<Object*> objects;
        m_level->collectGameLayerObjects(objects);
        int customers = 0, tables = 0, buttons = 0;
        for (Object* object : objects) {
            customers += dynamic_cast<Customer*>(object) != nullptr;
            tables += dynamic_cast<Table*>(object) != nullptr;
            buttons += dynamic_cast<IngredientButton*>(object) != nullptr;
        }
        int ordering = 0;
        for (CustomerGroup* group : groups()) {
            ordering += group->getOrder() && group->getOrder()->getCurrentStep() && group->getTable() &&
                        group->getState() == CustomerGroup::STATE_ORDERING;
        }
        if (static_cast<int>(objects.size()) != OBJECTS || customers != GROUPS * 4 || tables != GROUPS ||
            buttons != BUTTONS || ordering != GROUPS || level().trays.empty())
            return "the floor is not 300 objects with 40 customers ordering in 10 groups at tables, 6 buttons "
                   "and a tray: " + std::to_string(objects.size()) + " objects, " + std::to_string(customers) +
                   " customers, " + std::to_string(ordering) + " groups ordering, " + std::to_string(tables) +
                   " tables, " + std::to_string(buttons) + " buttons";
        // Every object's picture shows at its centre on a black window.
        const std::vector<uint32_t> pixels = NX2Bench::readBackBuffer(device());
        const int width = NX2Bench::BenchApp::ownWidth;
        int drawn = 0;
        for (Object* object : objects) {
            const PointF at = object->getScreenCenter();
            const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            drawn += x >= 0 && x < width && y >= 0 && index < pixels.size() && (pixels[index] & 0xFFFFFFu) != 0;
        }
        if (drawn != OBJECTS)
            return "only " + std::to_string(drawn) + " of the objects' pictures were drawn";
        return {};
    }

    // What keeps the hint step from having done its work in the last frame; empty when it did.
    std::string workFault() const
    {
        const HintArrowDescription* own = m_hints->findArrow(OWN_ARROW);
        const HintArrowDescription* make = m_hints->findArrow(MAKE_ARROW);
        if (!own || !own->active || !make || !make->active)
            return "the hint step did not ask for the station's arrow and the order's make arrow";
        const std::shared_ptr<HintArrowDescription>& current = m_hints->getCurrentArrow();
        if (!current || current->id != OWN_ARROW || !current->sprite)
            return "the hint step shows no arrow on the station";
        if (!dynamic_cast<Customer*>(m_hints->getOrderHintTarget()))
            return "the hint step chose no customer for its order hints";
        return {};
    }

    // With the setting off no arrow stands.
    bool arrowsHidden() const
    {
        return std::none_of(m_hints->getArrows().begin(), m_hints->getArrows().end(),
                            [](const std::shared_ptr<HintArrowDescription>& arrow) { return arrow->sprite; });
    }

private:
    gpu::Device* device() const
    {
        auto* renderer = dynamic_cast<RendererD3D*>(m_bench.getRenderer());
        return renderer ? renderer->getDevice() : nullptr;
    }

    NX2Bench::BenchApp& m_bench;
    std::shared_ptr<CorPlayer> m_player;
    SmartPtr<Hints> m_hints;
    int m_objects = 0;
};

void measure(benchmark::State& state, HintFloor& floor)
{
    // Past the arrows' wait, so that the step shows its arrow as it does in play.
    floor.setHints(true);
    for (int i = 0; i < 150; ++i)
        floor.frame(FRAME_MS);
    if (const std::string fault = floor.floorFault(); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    std::string fault;
    NX2Bench::Pairs pairs;
    for (auto _ : state) {
        pairs = NX2Bench::timePairs(
            ROUNDS, 3 * ROUNDS,
            [&] {
                floor.setHints(false);
                const double micros = floor.frameMicros();
                if (fault.empty() && !floor.arrowsHidden())
                    fault = "an arrow stands with the hints off";
                return fault.empty() ? micros : -1.0;
            },
            [&] {
                floor.setHints(true);
                const double micros = floor.frameMicros();
                if (fault.empty())
                    fault = floor.workFault();
                return fault.empty() ? micros : -1.0;
            });
    }
    NX2Bench::Limits limits(state, "hints");
    if (!limits.premise(fault.empty(), fault))
        return;
    const double with = pairs.measuredMedian();
    const double without = pairs.baseMedian();
    const double rules = floor.rulesNanosPerObject();
    const double perObject = (with - without) * 1000.0 / floor.objectCount();
    state.counters["objects"] = floor.objectCount();
    state.counters["frame_us_hints"] = with;
    state.counters["frame_us_off"] = without;
    pairs.ratios.report(state, "ratio");
    state.counters["hint_ns_per_object"] = perObject;
    state.counters["rules_ns_per_object"] = rules;
    std::printf("hint step: %d objects, %.1f us a frame with hints, %.1f us without (medians of %d rounds), "
                "%.1f ns per object; the rules' walk alone %.1f ns per object\n",
                floor.objectCount(), with, without, pairs.ratios.rounds(), perObject, rules);
    // The two differ by the hint step alone, which only adds work: a frame with it cheaper than
    // without in three rounds of four says the pair measures something else.
    limits.premise(pairs.ratios.upper() >= 1.0, "the frame with hints came out cheaper than without it (quartiles " +
                                                    std::to_string(pairs.ratios.lower()) + "-" +
                                                    std::to_string(pairs.ratios.upper()) + ")");
    limits.atMost("with_to_without", pairs.ratios, 1.2);
}

void BM_HintStep(benchmark::State& state)
{
    NX2Bench::BenchApp app;
    if (!app.start(state))
        return;
    {
        HintFloor floor(app);
        measure(state, floor);
    }
    app.shutdown();
    app.finish();
}
BENCHMARK(BM_HintStep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
