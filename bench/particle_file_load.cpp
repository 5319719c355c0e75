// Reading effect files of many records that refer to others: N shapes, N mesh instances and a
// layer whose mesh list names every instance, with N of 2,000 and 8,000. The bench reports the
// microseconds per record of each and fails when the larger file costs more than twice as much per
// record as the smaller one: reading has to grow with the file, not with its square. After an
// untimed pair, rounds read the two files back to back; the figure is the median of the rounds'
// ratios, reported with their spread.
#include "BenchCheck.h"

#include "platform/particles/EffectFile.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int ROUNDS = 20;

using namespace NX2::particles;

Curve flat()
{
    Curve c;
    c.keys.push_back({0.0f, 1.0f, {}});
    return c;
}

std::vector<uint8_t> fileOf(uint32_t records)
{
    EffectFile f;
    for (uint32_t i = 0; i < records; ++i) {
        f.shapes.emplace_back().id = i;
        f.mesh.instances.push_back({i, 0, nullptr, {}});
    }
    Emitter e;
    for (int n = 1; n <= 19; ++n)
        e.curve(n) = flat();
    Layer layer;
    layer.color.keys.push_back({});
    for (int n = 1; n <= 38; ++n)
        layer.curve(n) = flat();
    layer.hasShape = true;
    layer.shapeId = records - 1;
    for (uint32_t i = 0; i < records; ++i)
        layer.meshes.entries.push_back({records - 1 - i, 1, 0.0f, false, nullptr});
    e.layers.push_back(std::move(layer));
    f.emitters.push_back(std::move(e));
    return writeEffectFile(f);
}

// Seconds to read the file; negative when it was not read whole (every record of the layer's mesh
// list back).
double secondsToRead(const std::vector<uint8_t>& bytes, uint32_t records, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    MemoryFileIO io(bytes.data(), bytes.size());
    std::string error;
    const std::unique_ptr<EffectFile> file = loadEffectFile(io, nullptr, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!file) {
        state.SkipWithError(error.c_str());
        return -1.0;
    }
    const bool whole = file->emitters.size() == 1 && file->emitters[0].layers.size() == 1 &&
                       file->emitters[0].layers[0].meshes.entries.size() == records;
    return whole ? seconds : -1.0;
}

void BM_ReadGrowsWithTheFile(benchmark::State& state)
{
    const uint32_t small = 2000, large = 8000;
    const std::vector<uint8_t> smallFile = fileOf(small), largeFile = fileOf(large);
    std::vector<double> smallUs, largeUs;
    for (auto _ : state) {
        // An untimed pair first, then rounds of the two back to back; more rounds while the spread
        // of their ratios is wider than its distance from 1.
        secondsToRead(smallFile, small, state);
        secondsToRead(largeFile, large, state);
        const NX2Bench::Ratios ratios(ROUNDS, ROUNDS * 3, [&] {
            const double perSmall = secondsToRead(smallFile, small, state) / small;
            const double perLarge = secondsToRead(largeFile, large, state) / large;
            if (perSmall <= 0.0 || perLarge <= 0.0)
                return -1.0;
            smallUs.push_back(perSmall * 1e6);
            largeUs.push_back(perLarge * 1e6);
            return perLarge / perSmall;
        });
        NX2Bench::Limits limits(state, "particle_file_load");
        if (!limits.premise(ratios.ok(), "the files were not read"))
            return;
        state.counters["us_per_record_2000"] = NX2Bench::quartile(smallUs, 2);
        state.counters["us_per_record_8000"] = NX2Bench::quartile(largeUs, 2);
        ratios.report(state, "per_record_8000_to_2000");
        limits.atMost("per_record_8000_to_2000", ratios, 2.0);
    }
}
BENCHMARK(BM_ReadGrowsWithTheFile)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
