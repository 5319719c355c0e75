// The cost of seating customers split over their tables: 20 tables with 4 chairs each and a
// customer seated on every chair (80 customers drawn clipped to the band the table hides, 80 top
// parts clipped above it: 160 sprites), against the same 160 sprites standing unclipped at the same
// places, each frame the tree's tick and its render walk through a renderer without a device.
//
// In the same run: the seated frame costs at most 1.5 times the standing one. Each figure is the
// median of rounds after untimed warm-up frames, the seated case running more rounds while the
// spreads are wider than the effect; the bench fails when the ratio misses its limit, the
// customers did not all sit split or nothing was drawn.
#include "BenchLevel.h"

#include "engine/render/Graphics.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Table.h"
#include "support/RecordingRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int TABLES = 20;
constexpr int CHAIRS = 4;
constexpr int FRAME_MS = 16;

class Dining : public NX2Bench::BenchLevel {
public:
    explicit Dining(bool seated)
    {
        // Their script classes carry the hooks that seat a customer.
        ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerFactory("Table", std::make_shared<Table::TableFactory>());
        factory->registerFactory("Chair", std::make_shared<Chair::ChairFactory>());
        factory->registerFactory("Character", std::make_shared<CorCharacter::CorCharacterFactory>());
        m_renderer = std::make_shared<testing::RecordingRenderer>();
        m_renderer->init();
        Layer* floor = m_level->getGameLayer();
        for (int t = 0; t < TABLES; ++t) {
            const float x = 60.0f + static_cast<float>(t % 5) * 190.0f;
            const float y = 120.0f + static_cast<float>(t / 5) * 170.0f;
            SmartPtr<Table> table(new Table());
            const utf8string name = utf8string("table") + std::to_string(t).c_str();
            table->setName(name);
            table->setLocation(x, y);
            floor->addChild(table.get());
            m_tables.push_back(table);
            for (int c = 0; c < CHAIRS; ++c) {
                SmartPtr<Chair> chair(new Chair());
                chair->setName(name + "_chair" + std::to_string(c + 1).c_str());
                chair->setLocation(x + static_cast<float>(c) * 45.0f, y);
                chair->setCharacterPos({x + static_cast<float>(c) * 45.0f + 20.0f, y + 60.0f});
                floor->addChild(chair.get());
                m_chairs.push_back(chair);
            }
        }
        for (const SmartPtr<Table>& table : m_tables)
            table->onLevelInitialized();
        for (const SmartPtr<Chair>& chair : m_chairs) {
            const PointF at = chair->getCharacterPos();
            // Standing, every place shows two figures, as a seated customer and its top part do.
            for (int copy = 0; copy < (seated ? 1 : 2); ++copy) {
                SmartPtr<CorCharacter> customer(new CorCharacter());
                customer->setDrawStyle(GraphicsSettings::DRAW_COLOR);
                customer->setSize(40.0f, 80.0f);
                customer->setAnchorXY(20.0f, 80.0f);
                customer->setFullColor(Color(0xFF5080C0u));
                customer->setLocation(at.x, at.y);
                floor->addChild(customer.get());
                if (seated)
                    chair->place(customer.get());
                m_customers.push_back(customer);
            }
        }
    }

    ~Dining() override
    {
        m_customers.clear();
        m_chairs.clear();
        m_tables.clear();
    }

    // Every customer sits split, its top part under its table.
    bool allSplit() const
    {
        for (const SmartPtr<CorCharacter>& customer : m_customers) {
            const CorCharacter* top = customer->getTopPart();
            if (!top || !dynamic_cast<Table*>(top->getParent()))
                return false;
        }
        return true;
    }

    void drawFrame()
    {
        frame(FRAME_MS);
        m_renderer->draws.clear();
        std::shared_ptr<Graphics> graphics = m_renderer->getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(m_tree.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        graphics->endFrame();
        m_drawn = m_renderer->draws.size();
    }

    double round(int frames)
    {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            drawFrame();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    size_t drawn() const { return m_drawn; }
    size_t customers() const { return m_customers.size(); }

private:
    std::shared_ptr<testing::RecordingRenderer> m_renderer;
    std::vector<SmartPtr<Table>> m_tables;
    std::vector<SmartPtr<Chair>> m_chairs;
    std::vector<SmartPtr<CorCharacter>> m_customers;
    size_t m_drawn = 0;
};

void BM_SeatedCustomersFrame(benchmark::State& state)
{
    constexpr int ROUNDS = 7;
    constexpr int FRAMES = 300;
    constexpr int WARM_UP_FRAMES = 50;
    for (auto _ : state) {
        NX2Bench::Times standing, seated;
        size_t standingDrawn = 0;
        {
            Dining dining(false);
            for (int i = 0; i < WARM_UP_FRAMES; ++i)
                dining.drawFrame();
            standing.run(ROUNDS, [&] { return dining.round(FRAMES); });
            standingDrawn = dining.drawn();
        }
        Dining dining(true);
        for (int i = 0; i < WARM_UP_FRAMES; ++i)
            dining.drawFrame();
        seated.run(ROUNDS, [&] { return dining.round(FRAMES); });
        // Only the seated case can take more rounds: the standing one is gone.
        while (seated.rounds() < 3 * ROUNDS && NX2Bench::widerThanEffect(standing, seated))
            seated.add(dining.round(FRAMES));
        NX2Bench::Limits limits(state, "seated_characters");
        if (!limits.premise(dining.allSplit() && dining.customers() == TABLES * CHAIRS,
                            "the customers did not all sit split over their tables") ||
            !limits.premise(dining.drawn() != 0 && standingDrawn != 0, "nothing was drawn"))
            return;
        state.counters["frames_per_round"] = FRAMES;
        state.counters["frame_us_standing"] = standing.median() / FRAMES * 1e6;
        state.counters["frame_us_seated"] = seated.median() / FRAMES * 1e6;
        state.counters["draws_standing"] = static_cast<double>(standingDrawn);
        state.counters["draws_seated"] = static_cast<double>(dining.drawn());
        limits.atMost("seated_to_standing", standing, seated, 1.5);
    }
}
BENCHMARK(BM_SeatedCustomersFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
