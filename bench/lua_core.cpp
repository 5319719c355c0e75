// Baselines for the script bridge: a call from native code into a Lua function, and reading a
// table field through LuaVar. Each warms up untimed and fails when the call or read answers wrong.
#include "BenchCheck.h"

#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"


namespace {

using NX2::LuaState;
using NX2::LuaVar;
using NX2::utf8string;

void BM_CallLuaFunction(benchmark::State& bench)
{
    // The inner block ends each LuaVar's lifetime before the LuaState it was made from is
    // destroyed.
    LuaState state;
    {
        utf8string code = "return function(a, b) return a + b end";
        const LuaVar add = state.runString(code);
        // The answer is checked once before timing; 1 + 2.5 is exactly 3.5 in a double, so the
        // exact comparison holds.
        if (add.call(1, 2.5).toNumber() != 3.5) {
            bench.SkipWithError("the function did not answer");
            return;
        }
        double total = 0;
        for (auto _ : bench)
            total += add.call(1, 2.5).toNumber();
        // Summing the answers and passing the total here keeps the timed calls from being dropped
        // as unused.
        benchmark::DoNotOptimize(total);
    }
}
// Google Benchmark runs the function untimed for at least 0.1 s before measuring.
BENCHMARK(BM_CallLuaFunction)->MinWarmUpTime(0.1);

void BM_ReadTableField(benchmark::State& bench)
{
    LuaState state;
    {
        utf8string code = "return {duration = 250, alpha = 0.5}";
        const LuaVar desc = state.runString(code);
        int read = 0;
        // Checks the result as well as the value, so a missing field fails the bench instead of
        // timing reads that find nothing.
        if (!desc.readInt("duration", read) || read != 250) {
            bench.SkipWithError("the field was not read");
            return;
        }
        int total = 0;
        for (auto _ : bench) {
            // Reset on each pass, so a failed read adds 0 rather than the last value.
            int duration = 0;
            desc.readInt("duration", duration);
            total += duration;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadTableField)->MinWarmUpTime(0.1);

void BM_ReadFieldWithAlternatives(benchmark::State& bench)
{
    LuaState state;
    {
        utf8string code = "return {time = 250}";
        const LuaVar desc = state.runString(code);
        int read = 0;
        // The table holds only "time", so 250 can come back only through the second name after the
        // bar.
        if (!desc.readInt("duration|time", read) || read != 250) {
            bench.SkipWithError("the field was not read under its other name");
            return;
        }
        int total = 0;
        for (auto _ : bench) {
            int duration = 0;
            desc.readInt("duration|time", duration);
            total += duration;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFieldWithAlternatives)->MinWarmUpTime(0.1);

} // namespace

NX2_BENCHMARK_MAIN()
