// Baselines for the script bridge: a call from native code into a Lua function, and reading a
// table field through LuaVar.
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <benchmark/benchmark.h>

namespace {

using NX2::LuaState;
using NX2::LuaVar;
using NX2::utf8string;

void BM_CallLuaFunction(benchmark::State& bench)
{
    LuaState state;
    {
        utf8string code = "return function(a, b) return a + b end";
        const LuaVar add = state.runString(code);
        double total = 0;
        for (auto _ : bench)
            total += add.call(1, 2.5).toNumber();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CallLuaFunction);

void BM_ReadTableField(benchmark::State& bench)
{
    LuaState state;
    {
        utf8string code = "return {duration = 250, alpha = 0.5}";
        const LuaVar desc = state.runString(code);
        int total = 0;
        for (auto _ : bench) {
            int duration = 0;
            desc.readInt("duration", duration);
            total += duration;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadTableField);

void BM_ReadFieldWithAlternatives(benchmark::State& bench)
{
    LuaState state;
    {
        utf8string code = "return {time = 250}";
        const LuaVar desc = state.runString(code);
        int total = 0;
        for (auto _ : bench) {
            int duration = 0;
            desc.readInt("duration|time", duration);
            total += duration;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFieldWithAlternatives);

} // namespace

BENCHMARK_MAIN();
