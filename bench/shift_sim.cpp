// The demo's first day played through by the scripted player (tests/support/DemoShift.h) on the
// built data folder, headless: the program's own frame tasks at fixed 16 ms steps with the render
// task switched off and the sound going to the silent output. Each run starts the program afresh
// and plays from the splash to the score screen; the frames from the level's first to the score
// screen are timed, and the run reports their simulated time over wall time and over the processor
// time they took on the bench's thread (which a loaded machine neither hides nor fakes). One run goes
// untimed first; then five timed runs give min, median and max of both.
//
// The bench fails when a run does not reach the score screen or serves nobody, or when either
// median is below the goal: 200 times faster than real time.
#include "BenchApp.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Task.h"
#include "engine/resources/Scrambler.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "support/DemoShift.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using WallClock = std::chrono::steady_clock;

constexpr int FRAME_MS = 16;
constexpr int TIMED_RUNS = 5;

class ShiftApp : public CorApp {
public:
    ShiftApp() { setInstance(this); }
    ~ShiftApp() override { setInstance(nullptr); }

protected:
    // The built data folder next to the bench's own.
    utf8string getExecutableFolder() const override { return NX2::getExecutableFolder() + "/../data"; }
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
};

// Every timed frame runs inside this function, so a profile can keep the shift's samples apart from
// the start-up's and the bench's own (keep the samples whose call chain holds timedFrame).
[[gnu::noinline]] void timedFrame(Application& app)
{
    app.getTaskManager()->runTasks(FRAME_MS);
    asm volatile("" ::: "memory");
}

struct Run {
    double simulatedOverWall = 0.0;
    double processorSeconds = 0.0;
    int frames = 0;
    int served = 0;
    bool finished = false;
};

// One run from a fresh start with a first-day profile; false when the program did not start.
bool playOnce(Run& run)
{
    audio::setOutputMaker([] { return audio::makeSilentOutput(); });
    ShiftApp app;
    app.setName("Restaurant");
    const std::filesystem::path players = std::filesystem::path(getSavedDataDir().str()) / "players.dtt";
    std::filesystem::create_directories(players.parent_path());
    std::string text = "playerManager = { players = { { class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, "
                       "_unlockedShift = 1 } } }";
    scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
    std::ofstream(players, std::ios::binary) << text;
    app.init();
    if (!app.isRunning() || !app.getTaskManager()) {
        app.finish();
        audio::setOutputMaker(nullptr);
        return false;
    }
    if (app.getRenderTask())
        app.getRenderTask()->setEnabled(false);
    // Timed from the first frame with the level to the score screen: the menus and the level's
    // loading before it are start-up, not the shift.
    WallClock::time_point start;
    double processorStart = 0.0;
    int framesBefore = -1;
    int frames = 0;
    NX2Test::DemoShift shift(app, [&] {
        if (framesBefore < 0 && Level::getLevelPtr()) {
            framesBefore = frames;
            start = WallClock::now();
            processorStart = NX2Bench::threadSeconds();
        }
        if (framesBefore < 0)
            app.getTaskManager()->runTasks(FRAME_MS);
        else
            timedFrame(app);
        ++frames;
    });
    run.finished = shift.play();
    const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
    run.processorSeconds = NX2Bench::threadSeconds() - processorStart;
    run.frames = framesBefore < 0 ? 0 : frames - framesBefore;
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    run.served = level ? level->groupsServed : 0;
    run.simulatedOverWall = run.frames * FRAME_MS / 1000.0 / seconds;
    app.shutdown();
    app.finish();
    audio::setOutputMaker(nullptr);
    return true;
}

void BM_ShiftSim(benchmark::State& state)
{
    for (auto _ : state) {
        Run warmUp;
        if (!playOnce(warmUp)) {
            state.SkipWithError("the program did not start");
            return;
        }
        std::vector<double> ratios;
        std::vector<double> processorRatios;
        std::vector<double> processor;
        Run last;
        for (int i = 0; i < TIMED_RUNS; ++i) {
            Run run;
            playOnce(run);
            if (!run.finished || run.served < 3 || run.frames <= 0) {
                state.SkipWithError("the shift did not reach the score screen with three groups served");
                return;
            }
            ratios.push_back(run.simulatedOverWall);
            processorRatios.push_back(run.frames * FRAME_MS / 1000.0 / run.processorSeconds);
            processor.push_back(run.processorSeconds * 1000.0);
            last = run;
        }
        std::sort(ratios.begin(), ratios.end());
        std::sort(processorRatios.begin(), processorRatios.end());
        std::sort(processor.begin(), processor.end());
        state.counters["frames"] = last.frames;
        state.counters["groups_served"] = last.served;
        state.counters["simulated_over_wall_min"] = ratios.front();
        state.counters["simulated_over_wall_median"] = ratios[TIMED_RUNS / 2];
        state.counters["simulated_over_wall_max"] = ratios.back();
        state.counters["simulated_over_processor_min"] = processorRatios.front();
        state.counters["simulated_over_processor_median"] = processorRatios[TIMED_RUNS / 2];
        state.counters["simulated_over_processor_max"] = processorRatios.back();
        state.counters["processor_ms_median"] = processor[TIMED_RUNS / 2];
        std::fprintf(stderr,
                     "shift_sim: simulated / wall %.0f / %.0f / %.0f, simulated / processor %.0f / %.0f / %.0f "
                     "(min / median / max of %d runs)\n",
                     ratios.front(), ratios[TIMED_RUNS / 2], ratios.back(), processorRatios.front(),
                     processorRatios[TIMED_RUNS / 2], processorRatios.back(), TIMED_RUNS);
        // Both against the goal: the wall figure is the player's, the processor figure the one a
        // loaded machine neither hides nor fakes.
        NX2Bench::Limits limits(state, "shift_sim");
        limits.atLeast("simulated_over_wall_median", ratios[TIMED_RUNS / 2], 200.0);
        limits.atLeast("simulated_over_processor_median", processorRatios[TIMED_RUNS / 2], 200.0);
    }
}
BENCHMARK(BM_ShiftSim)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
