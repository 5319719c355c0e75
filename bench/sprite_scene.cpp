// Frames per second of the whole engine on a scene of script-made sprites at 1024 × 768: the
// program starts on the built data folder as usual, a script then replaces the demo scene by N
// sprites of 64 × 64 from three pictures (every fourth turned, every third faded), and each
// frame runs the tick walk, the render walk through the graphics context and the renderer, and
// the present. Comparable with other engines drawing the same scene. The same run then draws the
// same quads in the same order straight through the device (bench/RawQuads.h) on the same window,
// and reports the engine's frame time against that floor.
#include "BenchApp.h"

#include "RawQuads.h"

#include "engine/app/FrameTasks.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;
using NX2Bench::startSpriteScene;

void BM_SpriteScene(benchmark::State& state)
{
    BenchApp app;
    if (!startSpriteScene(state, app, state.range(0)))
        return;

    auto* renderer = dynamic_cast<RendererD3D*>(app.getRenderer());
    gpu::Device* device = renderer ? renderer->getDevice() : nullptr;
    if (device)
        device->counters() = {};
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    const Clock::time_point engineStart = Clock::now();
    for (auto _ : state) {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        ++frames;
    }
    const double engineMs =
        std::chrono::duration<double, std::milli>(Clock::now() - engineStart).count() / std::max(frames, 1);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    if (device && frames > 0) {
        // Draws the renderer made, and what reached the driver after the device joined neighbours.
        state.counters["draws_per_frame"] = static_cast<double>(device->counters().draws) / frames;
        state.counters["driver_draws_per_frame"] = static_cast<double>(device->counters().deviceDraws) / frames;

        // The floor: the same quads straight through the device, as many frames as the engine drew.
        RawQuads::Scene scene;
        if (RawQuads::make(device, static_cast<int>(state.range(0)), 3, scene)) {
            RawQuads::setStates(device, scene);
            const Clock::time_point rawStart = Clock::now();
            for (int frame = 0; frame < frames; ++frame)
                RawQuads::drawFrame(device, scene, frame);
            const double rawMs = std::chrono::duration<double, std::milli>(Clock::now() - rawStart).count() / frames;
            state.counters["engine_ms"] = engineMs;
            state.counters["raw_device_ms"] = rawMs;
            state.counters["engine_to_raw"] = rawMs > 0.0 ? engineMs / rawMs : 0.0;
        }
    }
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_SpriteScene)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return NX2Bench::runBenchmarks(argc, argv);
}
