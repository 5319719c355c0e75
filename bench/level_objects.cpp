// The update walk of a level's objects: 300 objects that take no tasks, ticked under the level's
// game layer at 16 ms frames, headless, with the level's hero, highlight blink and task system in
// place. The same walk runs with an empty queue and with 200 work tasks queued for actors outside
// the level (on the level's objects, so each object's look for its hero's queued work has to
// pass them by).
//
// In the same run: the walk with the 200 queued tasks costs at most 1.5 times the walk with none.
// Each figure is the median of rounds after untimed warm-up frames, the queued case running more
// rounds while the spreads are wider than the effect; the bench fails when the ratio misses its
// limit, the level's highlight blink did not run or the tasks were not queued.
#include "BenchLevel.h"

#include "engine/modifiers/ModifierBlink.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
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

constexpr int OBJECTS = 300;
constexpr int FOREIGN_TASKS = 200;
constexpr int FRAME_MS = 16;

// A current level with its task system, its highlight blink, a hero and OBJECTS objects in its game
// layer.
class Kitchen : public NX2Bench::BenchLevel {
public:
    Kitchen()
    {
        m_app.getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        m_level->createHighlightBlink();
        m_hero = SmartPtr<Character>(new Character());
        m_level->getGameLayer()->addChild(m_hero.get());
        m_level->setHero(m_hero.get());
        for (int i = 0; i < OBJECTS; ++i) {
            SmartPtr<Object> object(new Object());
            object->setName(utf8string("object") + std::to_string(i).c_str());
            object->setLocation(static_cast<float>(i % 20) * 50.0f, static_cast<float>(i / 20) * 50.0f);
            object->setAcceptingTasks(false);
            object->setClickable(true);
            m_level->getGameLayer()->addChild(object.get());
            m_objects.push_back(object);
        }
    }

    // Work on the level's objects for actors outside the level's tree, which never take it.
    void queueForeignWork(int count)
    {
        for (int i = 0; i < count; ++i) {
            SmartPtr<Object> other(new Object());
            m_others.push_back(other);
            other->addTask(std::make_shared<WorkTask>(other.get(), m_objects[i % OBJECTS].get()));
        }
    }

    size_t queued() const { return m_system->getQueue().size(); }

    double run(int frames)
    {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            frame(FRAME_MS);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Untimed frames that also note whether the highlight blink's alpha moved.
    void warmUp(int frames)
    {
        const ModifierBlink& blink = *m_level->getHighlightBlink();
        float least = blink.getCurrentAlpha();
        float most = least;
        for (int i = 0; i < frames; ++i) {
            frame(FRAME_MS);
            least = std::min(least, blink.getCurrentAlpha());
            most = std::max(most, blink.getCurrentAlpha());
        }
        m_blinkRan = m_blinkRan && most > least;
    }

    bool blinkRan() const { return m_blinkRan; }


private:
    SmartPtr<Character> m_hero;
    std::vector<SmartPtr<Object>> m_objects;
    std::vector<SmartPtr<Object>> m_others;
    bool m_blinkRan = true;
};

// The walk with tasks for others in the queue against the same level with an empty queue (one level
// at a time is current, so the two are measured one after the other).
void BM_ObjectWalkWithForeignTasks(benchmark::State& state)
{
    constexpr int ROUNDS = 7;
    constexpr int FRAMES = 1500;
    // More than one blink cycle.
    constexpr int WARM_UP_FRAMES = 100;
    for (auto _ : state) {
        Kitchen kitchen;
        kitchen.warmUp(WARM_UP_FRAMES);
        NX2Bench::Times emptyQueue, foreign;
        emptyQueue.run(ROUNDS, [&] { return kitchen.run(FRAMES); });
        kitchen.queueForeignWork(FOREIGN_TASKS);
        kitchen.warmUp(WARM_UP_FRAMES);
        foreign.run(ROUNDS, [&] { return kitchen.run(FRAMES); });
        // Only the queued case can take more rounds: the queue does not empty again.
        while (foreign.rounds() < 3 * ROUNDS && NX2Bench::widerThanEffect(emptyQueue, foreign))
            foreign.add(kitchen.run(FRAMES));
        NX2Bench::Limits limits(state, "level_objects");
        if (!limits.premise(kitchen.blinkRan(), "the level's highlight blink did not run") ||
            !limits.premise(kitchen.queued() == static_cast<size_t>(FOREIGN_TASKS), "the foreign tasks were not all queued"))
            return;
        state.counters["frames_per_round"] = FRAMES;
        state.counters["frame_us_empty_queue"] = emptyQueue.median() / FRAMES * 1e6;
        state.counters["frame_us_foreign_tasks"] = foreign.median() / FRAMES * 1e6;
        state.counters["queued"] = static_cast<double>(kitchen.queued());
        limits.atMost("foreign_to_empty_queue", emptyQueue, foreign, 1.5);
    }
}
BENCHMARK(BM_ObjectWalkWithForeignTasks)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
