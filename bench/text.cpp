// Costs of the engine text type: character positions are found by scanning the bytes, and case
// folding runs for every archive path looked up.
//
// A scan by character index over a whole text (as the engine's text layout reads a line) costs one
// pass: the scan of a text 16 times longer (64 repeats of the sample against 4) costs at most 20
// times as much, measured in the same run. Each figure comes after untimed runs; the bench fails
// when the scan reads other characters than the text holds.
#include "BenchCheck.h"

#include "engine/app/Utf8IndexScan.h"
#include "engine/app/utf8string.h"


#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// The sample's characters (30 bytes).
constexpr int32_t SAMPLE_CHARACTERS = 28;

NX2::utf8string sampleText(size_t repeats)
{
    NX2::utf8string text;
    for (size_t i = 0; i < repeats; ++i)
        text += "Caf\xC3\xA9 Stra\xC3\x9F" "e/Images/Item.PNG ";
    return text;
}

// Every 7th character by index, summed.
uint32_t scanByIndex(const NX2::utf8string& text)
{
    uint32_t sum = 0;
    const int32_t length = static_cast<int32_t>(text.length());
    NX2::Utf8IndexScan scan(text);
    for (int32_t i = 0; i < length; i += 7)
        sum += scan.charAt(i);
    return sum;
}

// The same sum from one walk over the bytes, to check the scan against.
uint32_t scanByBytes(const NX2::utf8string& text)
{
    uint32_t sum = 0;
    int32_t index = 0;
    for (size_t byte = 0; byte < text.byteLength(); ++byte) {
        if ((static_cast<unsigned char>(text.str()[byte]) & 0xC0) == 0x80)
            continue;
        if (index % 7 == 0)
            sum += text.codePointAt(static_cast<int32_t>(byte));
        ++index;
    }
    return sum;
}

bool checkScan(benchmark::State& state, const NX2::utf8string& text)
{
    if (static_cast<int32_t>(text.length()) != SAMPLE_CHARACTERS * static_cast<int32_t>(state.range(0)) ||
        scanByIndex(text) != scanByBytes(text)) {
        state.SkipWithError("the scan by index read other characters than the text holds");
        return false;
    }
    return true;
}

void BM_CharAtScan(benchmark::State& state)
{
    const NX2::utf8string text = sampleText(static_cast<size_t>(state.range(0)));
    if (!checkScan(state, text))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(scanByIndex(text));
    state.counters["characters"] = static_cast<double>(text.length());
}
BENCHMARK(BM_CharAtScan)->Arg(4)->Arg(64)->MinWarmUpTime(0.1);

// Both lengths timed in one run, in alternating rounds; each figure the median round's time per scan.
void BM_CharAtScanGrowth(benchmark::State& state)
{
    constexpr int ROUNDS = 15;
    constexpr int SCANS = 2000;
    const NX2::utf8string shortText = sampleText(4);
    const NX2::utf8string longText = sampleText(64);
    const auto timeScans = [](const NX2::utf8string& text) {
        const auto start = Clock::now();
        for (int i = 0; i < SCANS; ++i)
            benchmark::DoNotOptimize(scanByIndex(text));
        return std::chrono::duration<double>(Clock::now() - start).count() / SCANS;
    };
    for (auto _ : state) {
        if (scanByIndex(shortText) != scanByBytes(shortText) || scanByIndex(longText) != scanByBytes(longText)) {
            state.SkipWithError("the scan by index read other characters than the text holds");
            return;
        }
        timeScans(shortText);
        timeScans(longText);
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return timeScans(shortText); },
                                                          [&] { return timeScans(longText); });
        state.counters["scan_us_4"] = pairs.baseMedian() * 1e6;
        state.counters["scan_us_64"] = pairs.measuredMedian() * 1e6;
        state.counters["scans_per_round"] = SCANS;
        pairs.ratios.report(state, "ratio_64_to_4");
        NX2Bench::Limits(state, "text").atMost("64_to_4", pairs.ratios, 20.0);
    }
}
BENCHMARK(BM_CharAtScanGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CaseFold(benchmark::State& state)
{
    const NX2::utf8string text = sampleText(static_cast<size_t>(state.range(0)));
    const NX2::utf8string folded = NX2::caseFold(text);
    if (folded.str().find("images/item.png") == std::string::npos) {
        state.SkipWithError("case folding did not fold the sample");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(NX2::caseFold(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.byteLength()));
}
BENCHMARK(BM_CaseFold)->Arg(1)->Arg(64)->MinWarmUpTime(0.1);

} // namespace

NX2_BENCHMARK_MAIN()
