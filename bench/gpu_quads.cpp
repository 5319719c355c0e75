// Frames per second of the graphics device drawing a sprite-heavy frame at 1024 × 768 with none of
// the engine above it (bench/RawQuads.h): 2,000 quads of one picture as one draw, and the same
// quads with three pictures in turn, one draw each as the engine's sprite scene makes them, which
// the device joins into draws over several texture units.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "RawQuads.h"
#include "platform/window/Window.h"

namespace {

using namespace NX2::gpu;

void BM_DeviceQuads(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    const int pictures = static_cast<int>(state.range(1));
    auto window = NX2::platform::Window::create(
        {"bench", RawQuads::screenWidth, RawQuads::screenHeight, true, false, true});
    Ref<Factory> factory(createFactory());
    if (!window || !factory) {
        state.SkipWithError("no display");
        return;
    }
    PresentParameters params;
    params.window = nativeWindow(window->nativeHandle());
    params.backBufferWidth = RawQuads::screenWidth;
    params.backBufferHeight = RawQuads::screenHeight;
    params.vsync = false;
    Ref<Device> device;
    if (factory->createDevice(0, params, device.out()) != Result::Ok) {
        state.SkipWithError("no device");
        return;
    }
    RawQuads::Scene scene;
    if (!RawQuads::make(device.get(), quads, pictures, scene)) {
        state.SkipWithError("no textures or buffers");
        return;
    }
    RawQuads::setStates(device.get(), scene);

    int frame = 0;
    device->counters() = {};
    for (auto _ : state)
        RawQuads::drawFrame(device.get(), scene, frame++);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    // Made on the device, and what reached the driver after joining neighbours.
    state.counters["draws_per_frame"] = frame ? static_cast<double>(device->counters().draws) / frame : 0.0;
    state.counters["driver_draws_per_frame"] =
        frame ? static_cast<double>(device->counters().deviceDraws) / frame : 0.0;
}

BENCHMARK(BM_DeviceQuads)->ArgNames({"quads", "pictures"})->Args({2000, 1})->Args({2000, 3})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without a display, draw off-screen (Mesa's software renderer).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
