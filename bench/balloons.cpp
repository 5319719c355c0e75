// Message balloons following their owners: 20 shown balloons over 20 level objects, drawn in the
// bench's own window. A frame in which every owner moves (and so places its balloon again, inside
// the level's bounds) must cost at most 1.2 times a frame in which the owners stand still, measured
// in one run as the median ratio of alternating rounds (each ended when its pixels exist) after an
// untimed one; more rounds run while their spread is wider than the effect. Placement inside the bounds makes
// no texture and lays out no label: the bench fails when the balloons did not follow their owners
// or a balloon's frame image changed while they did.
#include "BenchApp.h"

#include "engine/app/Task.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BalloonDialog.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Object.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int BALLOONS = 20;
constexpr int FRAMES = 120;
constexpr int ROUNDS = 7;

class BalloonScene {
public:
    explicit BalloonScene(NX2Bench::BenchApp& app) : m_app(app)
    {
        ObjectFactory* factory = app.getObjectFactory();
        factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("BalloonDialog", std::make_shared<BalloonDialog::BalloonDialogFactory>());
        run("gameTree:releaseChildren() gameTree.onTick = nil");
        m_level = SmartPtr<Level>(new Level());
        app.getGameTree()->addChild(m_level.get());
        m_level->createLayers(Layer::COUNT);
        m_level->setGameLayer(m_level->getLayers()[Layer::GAME]);
        m_level->setBalloonLayer(m_level->getLayers()[Layer::BALLOON]);
        for (int i = 0; i < BALLOONS; ++i) {
            const int x = 100 + (i % 5) * 200;
            const int y = 200 + (i / 5) * 150;
            SmartPtr<Object> owner = SmartPtr<Object>::dynamicCast(factory->create(run(
                "return {class = 'Object', image = 'character:default', x = " + std::to_string(x) +
                ", y = " + std::to_string(y) + "}")));
            m_level->getGameLayer()->addChild(owner.get());
            SmartPtr<BalloonDialog> balloon = SmartPtr<BalloonDialog>::dynamicCast(factory->create(run(
                "return {class = 'BalloonDialog', sidePadding = 12, topPadding = 8, bottomPadding = 8, "
                "children = {{class = 'Label', name = 'message', font = 'sans', wrapStyle = 'word', "
                "maxWidth = 160, text = 'Balloon " + std::to_string(i) + "'}}}")));
            if (!owner || !balloon)
                continue;
            owner->getLuaTable()["messageDialogs"] = run("return {}");
            owner->getLuaTable()["messageDialogs"][1] = balloon->getLuaTable();
            balloon->setDoPopIn(false);
            balloon->onShow();
            owner->calcMessagePosition();
            m_owners.push_back(owner);
            m_balloons.push_back(balloon);
        }
    }

    ~BalloonScene()
    {
        m_balloons.clear();
        m_owners.clear();
        Level::destroy(m_level);
        m_level.reset();
    }

    BalloonScene(const BalloonScene&) = delete;
    BalloonScene& operator=(const BalloonScene&) = delete;

    bool complete() const
    {
        return m_balloons.size() == BALLOONS &&
               std::all_of(m_balloons.begin(), m_balloons.end(), [](const SmartPtr<BalloonDialog>& b) {
                   return b->getImage() && b->findMessageLabel() && b->getTargetPoint().x != 0.0f &&
                          b->getParent() == Level::getLevelPtr()->getBalloonLayer();
               });
    }

    // Seconds for the frames, the owners stepping a unit back and forth when they move.
    double frames(bool moving)
    {
        const auto start = Clock::now();
        for (int f = 0; f < FRAMES; ++f) {
            if (moving) {
                const float step = (f % 2 == 0) ? 1.0f : -1.0f;
                for (const SmartPtr<Object>& owner : m_owners)
                    owner->setX(owner->getX() + step);
            }
            m_app.getTaskManager()->runTasks(16);
        }
        NX2Bench::waitForPixels();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    float firstTargetX() const { return m_balloons.front()->getTargetPoint().x; }
    std::vector<const Image*> images() const
    {
        std::vector<const Image*> list;
        for (const SmartPtr<BalloonDialog>& b : m_balloons)
            list.push_back(b->getImage().get());
        return list;
    }
    void stepOwners(float dx)
    {
        for (const SmartPtr<Object>& owner : m_owners)
            owner->setX(owner->getX() + dx);
    }

private:
    LuaVar run(const std::string& code)
    {
        utf8string text(code);
        return m_app.getLuaState()->runString(text);
    }

    NX2Bench::BenchApp& m_app;
    SmartPtr<Level> m_level;
    std::vector<SmartPtr<Object>> m_owners;
    std::vector<SmartPtr<BalloonDialog>> m_balloons;
};

void BM_BalloonsOverMovingOwners(benchmark::State& state)
{
    NX2Bench::BenchApp app;
    if (!app.start(state))
        return;
    {
        BalloonScene scene(app);
        if (!scene.complete()) {
            state.SkipWithError("the balloons were not made, shown and placed");
            app.shutdown();
            app.finish();
            return;
        }
        const std::vector<const Image*> before = scene.images();
        const float targetBefore = scene.firstTargetX();
        scene.stepOwners(3.0f);
        const bool followed = scene.firstTargetX() == targetBefore + 3.0f;
        scene.stepOwners(-3.0f);
        for (auto _ : state) {
            scene.frames(false);
            scene.frames(true);
            const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return scene.frames(false); },
                                                              [&] { return scene.frames(true); });
            NX2Bench::Limits limits(state, "balloons");
            if (!limits.premise(followed && scene.images() == before,
                                "the balloons did not follow their owners, or placing them made new frames"))
                break;
            state.counters["ms_per_frame_still"] = pairs.baseMedian() * 1e3 / FRAMES;
            state.counters["ms_per_frame_moving"] = pairs.measuredMedian() * 1e3 / FRAMES;
            pairs.ratios.report(state, "ratio");
            limits.atMost("moving_to_still", pairs.ratios, 1.2);
        }
    }
    app.shutdown();
    app.finish();
}
BENCHMARK(BM_BalloonsOverMovingOwners)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
