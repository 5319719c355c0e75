// A bound, type-checked setter and getter called from Lua, next to the same calls through
// hand-written C functions, in one run. Each warms up untimed and fails when the loop's sum is not
// what the calls give.
#include "BenchCheck.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"

#include <lua.hpp>

#include <memory>

namespace {

using namespace NX2;

class Target : public BaseObject, public LuaObject {
public:
    Target() { createLuaTable(); }
    void setValue(float v) { value = v; }
    float getValue() const { return value; }
    float value = 0;
};

Target* handWrittenSelf(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return nullptr;
    lua_getfield(L, 1, "__cpp");
    void* link = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return link ? dynamic_cast<Target*>(static_cast<LuaObject*>(link)) : nullptr;
}

int handWrittenSet(lua_State* L)
{
    if (Target* target = handWrittenSelf(L))
        target->setValue(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int handWrittenGet(lua_State* L)
{
    Target* target = handWrittenSelf(L);
    lua_pushnumber(L, target ? target->getValue() : 0);
    return 1;
}

// Runs `loop` with obj, set and get bound as globals; the loop body does one set and one get.
void runLoop(benchmark::State& bench, bool bound)
{
    LuaState state;
    {
        auto target = std::make_shared<Target>();
        LuaVar globals = state.getGlobals();
        globals["obj"] = target->getLuaTable();
        if (bound) {
            LuaBinder(globals).method("set", &Target::setValue);
            LuaBinder(globals).method("get", &Target::getValue);
        } else {
            lua_State* L = state.getLuaState();
            lua_pushcfunction(L, handWrittenSet);
            lua_setglobal(L, "set");
            lua_pushcfunction(L, handWrittenGet);
            lua_setglobal(L, "get");
        }
        utf8string code = "return function(n) local obj, set, get = obj, set, get local s = 0 "
                          "for i = 1, n do set(obj, i) s = s + get(obj) end return s end";
        const LuaVar loop = state.runString(code);
        constexpr int batch = 1000;
        if (loop.call(batch).toNumber() != batch * (batch + 1) / 2.0) {
            bench.SkipWithError("the set and get calls did not reach the object");
            return;
        }
        for (auto _ : bench)
            benchmark::DoNotOptimize(loop.call(batch).toNumber());
        bench.SetItemsProcessed(bench.iterations() * batch);
    }
}

void BM_BoundSetGet(benchmark::State& bench) { runLoop(bench, true); }
void BM_HandWrittenSetGet(benchmark::State& bench) { runLoop(bench, false); }

BENCHMARK(BM_HandWrittenSetGet)->MinWarmUpTime(0.1);
BENCHMARK(BM_BoundSetGet)->MinWarmUpTime(0.1);

} // namespace

NX2_BENCHMARK_MAIN()
