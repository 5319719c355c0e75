// Whether joining draws of different textures into one draw pays on the device in use: the sprite
// scene's quads drawn through the device (bench/RawQuads.h, four pictures in turn, one draw a
// sprite) on devices side by side, one keeping the draws apart (one texture unit, no shared
// layers), one joining them over four units, one joining them as layers of one array texture;
// blocks of frames of the sides alternate so that a busy machine slows all alike. Reports each
// one's median frame time, joined ÷ apart for both ways, and what the device chooses by itself
// (units and layers 0: the driver's default).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchApp.h"
#include "RawQuads.h"
#include "platform/window/Window.h"

namespace {

using namespace NX2::gpu;
using Clock = std::chrono::steady_clock;

struct Side {
    std::unique_ptr<NX2::platform::Window> window;
    Ref<Factory> factory;
    Ref<Device> device;
    RawQuads::Scene scene;
    int frame = 0;

    // units, layers 0: what the device chooses by itself.
    bool open(int quads, int units, int layers)
    {
        window = NX2::platform::Window::create({"bench", RawQuads::screenWidth, RawQuads::screenHeight, true, false, true});
        factory = Ref<Factory>(createFactory());
        if (!window || !factory)
            return false;
        if (units > 0 || layers > 0) {
            Caps caps;
            factory->deviceCaps(0, caps);
            caps.textureUnits = units;
            caps.textureLayers = layers;
            factory->overrideCaps(caps);
        }
        PresentParameters params;
        params.window = nativeWindow(window->nativeHandle());
        params.backBufferWidth = RawQuads::screenWidth;
        params.backBufferHeight = RawQuads::screenHeight;
        params.vsync = false;
        if (factory->createDevice(0, params, device.out()) != Result::Ok || !RawQuads::make(device.get(), quads, scene))
            return false;
        RawQuads::setStates(device.get(), scene);
        return true;
    }

    // Milliseconds a frame over `frames` frames, ended when their pixels exist (the device's
    // context is current after its present).
    double block(int frames)
    {
        return NX2Bench::timeFrames(frames, [this] { RawQuads::drawFrame(device.get(), scene, ++frame); });
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_JoinedAgainstApart(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    const int blockFrames = static_cast<int>(state.range(1));
    Side apart, joined, layered, chosen;
    if (!apart.open(quads, 1, 1) || !joined.open(quads, 4, 1) || !layered.open(quads, 1, 0) ||
        !chosen.open(quads, 0, 0)) {
        state.SkipWithError("no display or no device");
        return;
    }
    for (Side* side : {&apart, &joined, &layered, &chosen})
        side->block(3);
    for (Side* side : {&apart, &joined, &layered, &chosen})
        side->device->counters() = {};
    std::vector<double> apartMs, joinedMs, layeredMs, chosenMs, ratios, layeredRatios;
    for (auto _ : state) {
        apartMs.push_back(apart.block(blockFrames));
        joinedMs.push_back(joined.block(blockFrames));
        layeredMs.push_back(layered.block(blockFrames));
        chosenMs.push_back(chosen.block(blockFrames));
        ratios.push_back(joinedMs.back() / apartMs.back());
        layeredRatios.push_back(layeredMs.back() / apartMs.back());
    }
    const auto frames = static_cast<double>(apartMs.size()) * blockFrames;
    state.counters["frames_each"] = frames;
    state.counters["apart_ms"] = median(apartMs);
    state.counters["joined_ms"] = median(joinedMs);
    state.counters["chosen_ms"] = median(chosenMs);
    state.counters["layered_ms"] = median(layeredMs);
    state.counters["joined_to_apart"] = median(ratios);
    state.counters["layered_to_apart"] = median(layeredRatios);
    state.counters["driver_draws_joined"] = static_cast<double>(joined.device->counters().deviceDraws) / frames;
    state.counters["driver_draws_chosen"] = static_cast<double>(chosen.device->counters().deviceDraws) / frames;
    std::fprintf(stderr, "gpu_quads %d quads, %.0f frames each: apart %.1f ms, joined over units %.1f ms, joined in "
                         "layers %.1f ms, chosen %.1f ms (%.0f driver draws), joined / apart %.3f, layered / apart "
                         "%.3f (medians of %zu blocks)\n",
                 quads, frames, median(apartMs), median(joinedMs), median(layeredMs), median(chosenMs),
                 static_cast<double>(chosen.device->counters().deviceDraws) / frames, median(ratios),
                 median(layeredRatios), ratios.size());
    const bool separate = apart.device->counters().deviceDraws == apart.device->counters().draws;
    const bool together = joined.device->counters().deviceDraws < joined.device->counters().draws &&
                          layered.device->counters().deviceDraws < layered.device->counters().draws;
    if (!separate || !together)
        state.SkipWithError("the devices did not keep the draws apart and join them as asked");
}

BENCHMARK(BM_JoinedAgainstApart)->ArgNames({"quads", "block"})->Args({2000, 5})->Args({10000, 2})->Iterations(10)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
