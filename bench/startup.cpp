// The game's start: from launch to its first frame presented and its exit (the demo script ends
// the program after NX2_DEMO_FRAMES=1 frames), against a bare SDL and OpenGL program that opens
// a window of the same size, clears it, presents once and exits (bench/startup/floor.cpp). Runs
// of the two alternate, so that a busy machine slows both alike. Every start is a first one for
// the player (no saved profile) on a machine that ran the game before (the GL driver's shader
// cache and the programs the game stored kept), whose settings hold only the window mode: a
// window, as the floor opens. A first start with no settings at all goes full screen; on a display without a window manager SDL then
// waits about 100 ms for an answer that never comes, on the way in and again on the way out,
// which would measure the display rather than the program. Reports min / median / max, the ratio of the medians, and the median peak memory
// and page faults of each; the game's median start must stay within what a comparable engine's empty program takes against the floor (kStartOverFloor), and its
// median peak within a stated distance of the floor's. A run that fails, or a game that
// never got as far as saving its settings on the way out, fails the benchmark. Beside the wall times it reports the processor time each run used (all
// its threads): on a machine shared with other work that figure moves far less than the wall
// time does.
#include "BenchCheck.h"

#include "engine/resources/Scrambler.h"
#include "platform/window/Window.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How far the game's peak memory may stand above the floor's, in MiB: what a comparable engine's
// empty program adds to the same floor in a window (103.9 MiB against the floor's 74.8 MiB).
constexpr double kPeakOverFloorMiB = 29.0;
// How much longer than the floor the game's start may take: no longer than a comparable engine's
// empty program takes against the same floor. Measured side by side on an 8-core machine at load
// 1-2, the game started in 0.875 times that program's wall time while it measured 1.57-1.90 times
// the floor, so the comparable program stands at 1.79-2.17 times the floor; the limit is the low
// end of that, rounded down. It was 1.5, which the game missed on a quiet machine while it started
// faster than the comparable program.
constexpr double kStartOverFloor = 1.75;
// On a screen wider than 1,400 pixels the game's splash shows its 2048 x 1536 picture instead of
// the 1024 x 768 one: its decoded pixels and its texture, 12 MiB each and both held while the
// texture is made, come on top.
constexpr int kSmallSplashScreenWidth = 1400;
constexpr double kLargeSplashMiB = 24.0;

struct Run {
    bool ok = false;
    double ms = 0.0;
    double cpuMs = 0.0;
    double peakMiB = 0.0;
    double faults = 0.0;  // minor page faults: first touches of fresh memory and of mapped files
};

// Runs program in folder with the given user folders, the output thrown away.
Run launch(const char* program, const std::string& folder, const std::string& home, const std::string& cache,
           const std::string& runtime)
{
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            setenv(var, home.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("NX2_DEMO_FRAMES", "1", 1);
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout))
            (void)quiet;
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
            (void)quiet;
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    const auto millis = [](const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    run.cpuMs = millis(usage.ru_utime) + millis(usage.ru_stime);
    run.faults = static_cast<double>(usage.ru_minflt);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The settings file the game wrote below home on its way out; empty when it wrote none.
fs::path findSettings(const std::string& home)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(home, ignored)) {
        if (entry.path().filename() == "registry.lua")
            return entry.path();
    }
    return {};
}

// Settings in the game's saved form that choose a window, written where the game reads them.
bool writeWindowedSettings(const fs::path& path)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::string text = "nxf.registry = { fullscreen = false, shutdowncorrect = true }";
    NX2::scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_Startup(benchmark::State& state)
{
    // Each start is a player's first (no saved settings), on a machine that has run the game
    // before: the caches (the GL driver's compiled shaders, the programs the game stored) are kept
    // from one start to the next.
    std::string home = (fs::temp_directory_path() / "nx2startup-XXXXXX").string();
    std::string cache = (fs::temp_directory_path() / "nx2startup-cache-XXXXXX").string();
    // A runtime folder of its own: a copy of the game that runs elsewhere on the machine (a test)
    // holds the one-copy lock of the user's, and a start would then hand over to it and end.
    std::string runtime = (fs::temp_directory_path() / "nx2startup-run-XXXXXX").string();
    if (!mkdtemp(home.data()) || !mkdtemp(cache.data()) || !mkdtemp(runtime.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Starts that are not counted: the programs and their libraries come into the page cache,
    // the driver's caches fill.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        launch(NX2_STARTUP_FLOOR, NX2_STARTUP_DATA, home, cache, runtime);
        launch(NX2_STARTUP_GAME, NX2_STARTUP_DATA, home, cache, runtime);
    }
    // Where the game keeps its settings, as its own warm-up starts wrote them.
    const fs::path settings = findSettings(home);
    if (settings.empty()) {
        state.SkipWithError("the game's warm-up starts saved no settings");
        return;
    }

    std::vector<double> game, floor, gameMiB, floorMiB, gameCpu, floorCpu, gameFaults, floorFaults;
    bool failed = false;
    bool saved = true;
    int round = 0;
    for (auto _ : state) {
        // The order alternates so that neither always runs second.
        Run ours, bare;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(home, ignored))
            fs::remove_all(entry.path(), ignored);
        if (!writeWindowedSettings(settings)) {
            state.SkipWithError("the settings could not be written");
            break;
        }
        if (round++ % 2 == 0) {
            bare = launch(NX2_STARTUP_FLOOR, NX2_STARTUP_DATA, home, cache, runtime);
            ours = launch(NX2_STARTUP_GAME, NX2_STARTUP_DATA, home, cache, runtime);
        } else {
            ours = launch(NX2_STARTUP_GAME, NX2_STARTUP_DATA, home, cache, runtime);
            bare = launch(NX2_STARTUP_FLOOR, NX2_STARTUP_DATA, home, cache, runtime);
        }
        // The game saves its player list on the way out: a start that got nowhere saves nothing.
        bool wroteSomething = false;
        for (const auto& entry : fs::recursive_directory_iterator(home, ignored))
            wroteSomething = wroteSomething || (entry.is_regular_file() && entry.path() != settings);
        saved = saved && wroteSomething;
        failed = failed || !ours.ok || !bare.ok;
        game.push_back(ours.ms);
        floor.push_back(bare.ms);
        gameMiB.push_back(ours.peakMiB);
        gameCpu.push_back(ours.cpuMs);
        floorCpu.push_back(bare.cpuMs);
        floorMiB.push_back(bare.peakMiB);
        gameFaults.push_back(ours.faults);
        floorFaults.push_back(bare.faults);
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove_all(cache, ignored);
    fs::remove_all(runtime, ignored);

    const double ours = median(game);
    const double bare = median(floor);
    state.counters["runs"] = static_cast<double>(game.size());
    state.counters["game_ms"] = ours;
    state.counters["floor_ms"] = bare;
    state.counters["game_to_floor"] = bare > 0.0 ? ours / bare : 0.0;
    const double oursCpu = median(gameCpu);
    const double bareCpu = median(floorCpu);
    state.counters["game_cpu_ms"] = oursCpu;
    state.counters["floor_cpu_ms"] = bareCpu;
    state.counters["game_to_floor_cpu"] = bareCpu > 0.0 ? oursCpu / bareCpu : 0.0;
    // A start's peak is steady from run to run, to a few hundred KiB: the medians are the figures.
    const double oursMiB = median(gameMiB);
    const double bareMiB = median(floorMiB);
    state.counters["game_peak_MiB"] = oursMiB;
    state.counters["floor_peak_MiB"] = bareMiB;
    state.counters["game_faults"] = median(gameFaults);
    state.counters["floor_faults"] = median(floorFaults);
    std::fprintf(stderr,
                 "startup, %zu runs each: game min %.0f / median %.0f / max %.0f ms, floor min %.0f / median %.0f / "
                 "max %.0f ms, game / floor %.2f\n",
                 game.size(), *std::min_element(game.begin(), game.end()), ours,
                 *std::max_element(game.begin(), game.end()), *std::min_element(floor.begin(), floor.end()), bare,
                 *std::max_element(floor.begin(), floor.end()), bare > 0.0 ? ours / bare : 0.0);
    std::fprintf(stderr,
                 "startup peak memory (medians, min-max): game %.1f MiB (%.1f-%.1f), floor %.1f MiB (%.1f-%.1f); "
                 "page faults (medians): game %.0f, floor %.0f\n",
                 oursMiB, *std::min_element(gameMiB.begin(), gameMiB.end()),
                 *std::max_element(gameMiB.begin(), gameMiB.end()), bareMiB,
                 *std::min_element(floorMiB.begin(), floorMiB.end()),
                 *std::max_element(floorMiB.begin(), floorMiB.end()), median(gameFaults), median(floorFaults));
    std::fprintf(stderr, "startup processor time (medians): game %.0f ms, floor %.0f ms, game / floor %.2f\n", oursCpu,
                 bareCpu, bareCpu > 0.0 ? oursCpu / bareCpu : 0.0);
    NX2Bench::Limits limits(state, "startup");
    limits.premise(!failed, "a start failed (exit status not 0)");
    limits.premise(saved, "the game did not get as far as saving its settings");
    std::fprintf(stderr,
                 "[startup] game_to_floor: limit %.2f (was 1.5), a comparable engine's empty program against the "
                 "same floor (1.79-2.17 times it, measured beside the game's 1.57-1.90 at load 1-2; the game started "
                 "in 0.875 times its wall time)\n",
                 kStartOverFloor);
    limits.atMost("game_to_floor", bare > 0.0 ? ours / bare : 0.0, kStartOverFloor);
    // Both programs share the graphics driver, the window system and the C and C++ libraries, so
    // the game's peak is held to the floor's and what the game's own start adds above it: its
    // program, scripts and objects, the splash picture and the shaders the driver compiles for its
    // first frame. That addition is bounded at what a comparable engine's empty program adds to the
    // same floor.
    int screenWidth = 0, screenHeight = 0;
    NX2::platform::primaryScreenSize(screenWidth, screenHeight);
    const bool largeSplash = screenWidth > kSmallSplashScreenWidth;
    std::fprintf(stderr, "startup screen %d x %d: the splash shows its %s picture\n", screenWidth, screenHeight,
                 largeSplash ? "large" : "small");
    limits.atMost("game_peak_over_floor_MiB", oursMiB - bareMiB,
                  kPeakOverFloorMiB + (largeSplash ? kLargeSplashMiB : 0.0));
}

BENCHMARK(BM_Startup)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without a display, both draw off-screen (Mesa's software renderer).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return NX2Bench::runWatchedBenchmarks(argc, argv);
}
