// What a video costs: a 640 × 480 Theora clip (no sound) played through the playback state into its
// picture image on the off-screen device, one picture per step of a fake clock that moves on by a
// picture's time: decoding and converting, reported as pictures a second, every playback showing
// every picture; and the conversion of the decoder's current picture alone, reported in ns a
// pixel, with the allocations it makes (none: the picture is written straight into the locked
// texture).
#include "BenchApp.h"

#include "engine/media/TheoraData.h"
#include "render/AllocationCounter.h"
#include "support/FakeClock.h"
#include "support/FileFixtures.h"
#include "support/VideoFixtures.h"

#include <chrono>
#include <fstream>
#include <memory>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Pictures = 50;

// A gradient with a block that moves, so every picture holds new content.
fixtures::ClipOptions clipOptions()
{
    fixtures::ClipOptions options;
    options.width = Width;
    options.height = Height;
    options.frames = Pictures;
    options.pixel = [](int frame, int x, int y) {
        const bool block = x >= frame * 10 && x < frame * 10 + 96 && y >= 160 && y < 320;
        return fixtures::YCbCr{static_cast<uint8_t>(block ? 220 : 32 + (x + y + frame * 4) % 180),
                               static_cast<uint8_t>(64 + x % 128), static_cast<uint8_t>(64 + y % 128)};
    };
    return options;
}

struct VideoBench {
    BenchApp app;
    NX2Test::TempFolder folder;
    std::unique_ptr<test::FakeClock> clock;
    std::unique_ptr<TheoraData> video;

    bool start(benchmark::State& state)
    {
        if (!app.start(state))
            return false;
        const std::vector<uint8_t> bytes = fixtures::videoClip(clipOptions());
        folder.write("clip.ogv", std::string(bytes.begin(), bytes.end()));
        app.addArchive("bench", folder.str());
        clock = std::make_unique<test::FakeClock>(1000);
        return reopen(state);
    }
    bool reopen(benchmark::State& state)
    {
        video.reset();
        video = std::make_unique<TheoraData>();
        if (!video->openStream("clip.ogv", app.getRenderer()) || !video->hasTheora() || !video->getPictureImage()) {
            state.SkipWithError("the clip did not open with its pictures");
            return false;
        }
        return true;
    }
    void finish()
    {
        video.reset();
        clock.reset();
        app.shutdown();
        app.finish();
    }
};

void BM_DecodeAndConvert(benchmark::State& state)
{
    VideoBench bench;
    if (!bench.start(state))
        return;
    uint64_t pictures = 0;
    // Every playback that reached its end showed every picture: the clock never outruns them.
    uint32_t playbacks = 0;
    uint32_t fewest = Pictures;
    for (auto _ : state) {
        if (bench.video->isVideoEnded()) {
            state.PauseTiming();
            ++playbacks;
            fewest = std::min(fewest, bench.video->getConversions());
            if (!bench.reopen(state))
                break;
            state.ResumeTiming();
        }
        const uint32_t before = bench.video->getConversions();
        bench.video->decode();
        pictures += bench.video->getConversions() - before;
        bench.clock->advance(40);
    }
    state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.counters["playbacks"] = playbacks;
    NX2Bench::Limits limits(state, "video_decode");
    limits.premise(playbacks > 0, "no playback reached its end");
    limits.atLeast("fewest_pictures_shown_of_" + std::to_string(Pictures), fewest, Pictures);
    bench.finish();
}

void BM_ConvertOnly(benchmark::State& state)
{
    VideoBench bench;
    if (!bench.start(state))
        return;
    bench.video->decode();
    bench.video->convertFrame();  // the texture's first lock is warm-up
    const uint32_t before = bench.video->getConversions();
    const long allocationsBefore = allocationCount();
    for (auto _ : state)
        bench.video->convertFrame();
    const long allocations = allocationCount() - allocationsBefore;
    const uint32_t converted = bench.video->getConversions() - before;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(Width) * Height * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double perConversion = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocations_per_conversion"] = perConversion;
    NX2Bench::Limits limits(state, "video_decode convert");
    limits.premise(static_cast<int64_t>(converted) == state.iterations(), "the picture was not converted every time");
    limits.atMost("allocations_per_conversion", perConversion, 0.0);
    bench.finish();
}

BENCHMARK(BM_DecodeAndConvert)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertOnly)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
