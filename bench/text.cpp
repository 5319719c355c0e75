// Costs of the engine text type: character positions are found by scanning the bytes, and case
// folding runs for every archive path looked up.
#include "engine/app/utf8string.h"

#include <benchmark/benchmark.h>

namespace {

NX2::utf8string sampleText(size_t repeats)
{
    NX2::utf8string text;
    for (size_t i = 0; i < repeats; ++i)
        text += "Caf\xC3\xA9 Stra\xC3\x9F" "e/Images/Item.PNG ";
    return text;
}

void BM_CharAtScan(benchmark::State& state)
{
    const NX2::utf8string text = sampleText(static_cast<size_t>(state.range(0)));
    const int32_t length = static_cast<int32_t>(text.length());
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int32_t i = 0; i < length; i += 7)
            sum += text.charAt(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CharAtScan)->Arg(4)->Arg(64);

void BM_CaseFold(benchmark::State& state)
{
    const NX2::utf8string text = sampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(NX2::caseFold(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.byteLength()));
}
BENCHMARK(BM_CaseFold)->Arg(1)->Arg(64);

} // namespace

BENCHMARK_MAIN();
