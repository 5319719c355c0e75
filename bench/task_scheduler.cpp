// The per-actor task scheduler through a simulated five-minute shift: 300 actors (level sprites
// that are actors, ticked under the level's game layer) at 16 ms frames, headless, in four
// situations: idle; idle with 200 tasks queued for other actors; every actor on an endless task;
// short tasks with script hooks on the actors and the task system, each finished task replaced
// by a new one from the system's hook. Each reports simulated time over wall time.
//
// In the same run: idle actors cost at most 1.3 times the same nodes without the scheduler and
// make no script call; 200 queued tasks for other actors cost at most 1.5 times an empty queue and
// are offered in their order still; and frames in which no task starts or ends allocate nothing.
// Every situation runs untimed frames first and fails when its tasks did not run.
#include "BenchLevel.h"

#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/Actor.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "render/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int ACTORS = 300;
constexpr int FOREIGN_TASKS = 200;
constexpr int FRAME_MS = 16;
constexpr int SHIFT_FRAMES = 5 * 60 * 1000 / FRAME_MS;
constexpr int WARM_UP_FRAMES = 50;

// Starts and ends of every task, so frames in which none happens can be told apart.
long g_taskEvents = 0;
// Script calls made while counted.
long g_scriptCalls = 0;

void countCall(lua_State*, lua_Debug*)
{
    ++g_scriptCalls;
}

class BenchActor : public SpriteExt, public Actor {
public:
    BenchActor() { setLuaClass("BenchActor"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "BenchActor", "SpriteExt", &SpriteExt::registerClass, &BenchActor::exportToLua);
    }
    static void exportToLua(LuaVar& classTable) { Actor::exportToLua(classTable); }

    void tick(int ms) override
    {
        SpriteExt::tick(ms);
        if (scheduled)
            Actor::update(ms);
    }
    const LuaVar& getLuaVar() const override { return luaTable; }
    const LuaVar& getLuaObject() const override { return luaTable; }
    Target getTarget() const override { return Target::point(SpriteExt::getPosition()); }
    Point_t<float> getPosition() const override { return SpriteExt::getPosition(); }

    // Off, the node is the same but its tick leaves the scheduler out.
    bool scheduled = true;
};

class CountedTask : public Task {
public:
    using CountedTaskFactory = SharedFactoryOf<CountedTask>;

    CountedTask() = default;
    explicit CountedTask(int32_t duration) { setDuration(duration); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "CountedTask", "Task", &Task::registerClass, nullptr);
    }
    bool taskStart() override
    {
        ++g_taskEvents;
        return true;
    }
    void taskFinish() override { ++g_taskEvents; }
    void taskCancel() override { ++g_taskEvents; }
};

// A current level with its task system and ACTORS actors in its game layer.
class Shift : public NX2Bench::BenchLevel {
public:
    Shift()
    {
        ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerSharedFactory("CountedTask", std::make_shared<CountedTask::CountedTaskFactory>());
        factory->registerFactory("BenchActor", std::make_shared<NodeFactoryOf<BenchActor>>());
        for (int i = 0; i < ACTORS; ++i) {
            SmartPtr<BenchActor> actor(new BenchActor());
            actor->setName(utf8string("actor") + std::to_string(i).c_str());
            actor->setLocation(static_cast<float>(i % 20) * 50.0f, static_cast<float>(i / 20) * 50.0f);
            m_level->getGameLayer()->addChild(actor.get());
            m_actors.push_back(actor);
        }
    }

    const std::vector<SmartPtr<BenchActor>>& actors() const { return m_actors; }

    void setScheduled(bool scheduled)
    {
        for (const SmartPtr<BenchActor>& actor : m_actors)
            actor->scheduled = scheduled;
    }

    // Tasks addressed to actors outside the level's tree, which never take them.
    void queueForeignTasks(int count)
    {
        for (int i = 0; i < count; ++i) {
            SmartPtr<BenchActor> other(new BenchActor());
            m_others.push_back(other);
            other->addTask(std::make_shared<CountedTask>(-1));
        }
    }

    // Wall seconds for the frames; allocations are added up over the frames in which no task
    // started or ended.
    double run(int frames, long* quietAllocations = nullptr)
    {
        double seconds = 0.0;
        for (int i = 0; i < frames; ++i) {
            const long events = g_taskEvents;
            const long before = allocationCount();
            const auto start = Clock::now();
            frame(FRAME_MS);
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (quietAllocations && g_taskEvents == events)
                *quietAllocations += allocationCount() - before;
        }
        return seconds;
    }

private:
    std::vector<SmartPtr<BenchActor>> m_actors;
    std::vector<SmartPtr<BenchActor>> m_others;
};

// Frames in which no task starts or ends allocate nothing.
void reportShift(benchmark::State& state, NX2Bench::Limits& limits, double seconds, long quietAllocations)
{
    state.counters["frames"] = SHIFT_FRAMES;
    state.counters["simulated_over_wall"] = SHIFT_FRAMES * FRAME_MS / 1000.0 / seconds;
    state.counters["quiet_frame_allocations"] = static_cast<double>(quietAllocations);
    limits.atMost("quiet_frame_allocations", static_cast<double>(quietAllocations), 0.0);
}

// The whole shift, with the script calls it made.
void runShiftCountingScriptCalls(benchmark::State& state, NX2Bench::Limits& limits, Shift& shift)
{
    lua_State* L = shift.state()->getLuaState();
    g_scriptCalls = 0;
    lua_sethook(L, countCall, LUA_MASKCALL, 0);
    long quiet = 0;
    const double seconds = shift.run(SHIFT_FRAMES, &quiet);
    lua_sethook(L, nullptr, 0, 0);
    reportShift(state, limits, seconds, quiet);
    state.counters["script_calls"] = static_cast<double>(g_scriptCalls);
}

// Idle actors against the same nodes without the scheduler, and the script calls they make.
void BM_IdleShift(benchmark::State& state)
{
    for (auto _ : state) {
        Shift shift;
        shift.run(WARM_UP_FRAMES);
        constexpr int ROUNDS = 7;
        constexpr int FRAMES = 1500;
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(
            ROUNDS, 3 * ROUNDS,
            [&] {
                shift.setScheduled(false);
                return shift.run(FRAMES);
            },
            [&] {
                shift.setScheduled(true);
                return shift.run(FRAMES);
            });
        NX2Bench::Limits limits(state, "task_scheduler idle");
        runShiftCountingScriptCalls(state, limits, shift);
        // Idle actors wait without asking the scripts anything.
        limits.premise(g_scriptCalls == 0, "idle actors called into the scripts");
        state.counters["frames_per_round"] = FRAMES;
        pairs.ratios.report(state, "ratio_to_unscheduled");
        limits.atMost("scheduled_to_unscheduled", pairs.ratios, 1.3);
    }
}
BENCHMARK(BM_IdleShift)->Iterations(1)->Unit(benchmark::kMillisecond);

// Idle actors with tasks for others in the queue, against the same level with an empty queue
// (one level at a time is current, so the two are measured one after the other).
void BM_IdleShiftWithForeignTasks(benchmark::State& state)
{
    for (auto _ : state) {
        constexpr int ROUNDS = 7;
        constexpr int FRAMES = 1500;
        Shift shift;
        shift.run(WARM_UP_FRAMES);
        NX2Bench::Times emptyQueue, foreign;
        emptyQueue.run(ROUNDS, [&] { return shift.run(FRAMES); });
        shift.queueForeignTasks(FOREIGN_TASKS);
        const TaskSystem::TaskList order = shift.system().getQueue();
        shift.run(WARM_UP_FRAMES);
        NX2Bench::Limits limits(state, "task_scheduler foreign");
        if (!limits.premise(order.size() == static_cast<size_t>(FOREIGN_TASKS), "the foreign tasks were not all queued"))
            return;
        // Only the queued case can take more rounds: the queue does not empty again.
        foreign.run(ROUNDS, [&] { return shift.run(FRAMES); });
        while (foreign.rounds() < 3 * ROUNDS && NX2Bench::widerThanEffect(emptyQueue, foreign))
            foreign.add(shift.run(FRAMES));
        runShiftCountingScriptCalls(state, limits, shift);
        state.counters["frames_per_round"] = FRAMES;
        state.counters["queue_order_kept"] = shift.system().getQueue() == order ? 1 : 0;
        limits.premise(g_scriptCalls == 0 && shift.system().getQueue() == order,
                       "idle actors called into the scripts or reordered the others' tasks");
        limits.atMost("foreign_to_empty_queue", emptyQueue, foreign, 1.5);
    }
}
BENCHMARK(BM_IdleShiftWithForeignTasks)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every actor on an endless task: each frame updates one task per actor.
void BM_EndlessTasksShift(benchmark::State& state)
{
    for (auto _ : state) {
        Shift shift;
        utf8string hooks("function taskSystem:onTaskStart(task) end");
        shift.state()->runString(hooks);
        for (const SmartPtr<BenchActor>& actor : shift.actors())
            actor->addTask(std::make_shared<CountedTask>(-1));
        shift.run(WARM_UP_FRAMES);
        if (shift.system().getRunning().size() != static_cast<size_t>(ACTORS)) {
            state.SkipWithError("the actors did not all take their tasks");
            return;
        }
        long quiet = 0;
        const double seconds = shift.run(SHIFT_FRAMES, &quiet);
        NX2Bench::Limits limits(state, "task_scheduler endless");
        reportShift(state, limits, seconds, quiet);
        state.counters["running"] = static_cast<double>(shift.system().getRunning().size());
    }
}
BENCHMARK(BM_EndlessTasksShift)->Iterations(1)->Unit(benchmark::kMillisecond);

// Short tasks of 100 to 500 ms with script hooks: the actors answer every update and note starts
// and ends, the system's hooks replace each finished task with a new one for the same actor.
void BM_ShortTasksWithHooksShift(benchmark::State& state)
{
    for (auto _ : state) {
        Shift shift;
        utf8string hooks(R"(
            finished = 0
            local class = getClass('BenchActor')
            function class:onTaskUpdate(task, dt) return false end
            function class:onTaskStart(task) self.started = (self.started or 0) + 1 end
            function class:onTaskFinished(task) self.done = (self.done or 0) + 1 end
            function taskSystem:onTaskStart(task) end
            function taskSystem:onTaskCancel(task) end
            function taskSystem:onTaskFinish(task)
                finished = finished + 1
                taskSystem:addTask{class = 'CountedTask', actor = task.actor, duration = 100 + (finished % 5) * 100}
            end
        )");
        shift.state()->runString(hooks);
        int index = 0;
        for (const SmartPtr<BenchActor>& actor : shift.actors())
            actor->addTask(std::make_shared<CountedTask>(100 + (index++ % 5) * 100));
        shift.run(WARM_UP_FRAMES);
        const double finishedBefore = shift.state()->getGlobals()["finished"].toLuaVar().toDouble();
        long quiet = 0;
        const double seconds = shift.run(SHIFT_FRAMES, &quiet);
        const double finished = shift.state()->getGlobals()["finished"].toLuaVar().toDouble() - finishedBefore;
        // Each actor ends a task at least every second (each lasts half a second at most).
        if (finished < static_cast<double>(ACTORS) * SHIFT_FRAMES * FRAME_MS / 1000) {
            state.SkipWithError("the short tasks did not all end and start again");
            return;
        }
        NX2Bench::Limits limits(state, "task_scheduler short");
        reportShift(state, limits, seconds, quiet);
        state.counters["tasks_finished"] = finished;
    }
}
BENCHMARK(BM_ShortTasksWithHooksShift)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
