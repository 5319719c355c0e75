// Frames per second of the whole engine on a scene of script-made sprites at 1024 × 768: the
// program starts on the built data folder as usual, a script then replaces the demo scene by N
// sprites of 64 × 64 from three pictures (every fourth turned, every third faded), and each
// frame runs the tick walk, the render walk through the graphics context and the renderer, and
// the present. Comparable with other engines drawing the same scene.
#include "BenchApp.h"

#include "engine/app/FrameTasks.h"

namespace {

using namespace NX2;
using NX2Bench::BenchApp;
using NX2Bench::startSpriteScene;

void BM_SpriteScene(benchmark::State& state)
{
    BenchApp app;
    if (!startSpriteScene(state, app, state.range(0)))
        return;

    int frames = 0;
    for (auto _ : state) {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_SpriteScene)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return NX2Bench::runBenchmarks(argc, argv);
}
