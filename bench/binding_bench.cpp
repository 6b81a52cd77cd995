// The binding's call paths beside hand-written Lua C API code doing the same work, timed alternately in
// the same iterations: counters ours_ns and raw_ns are per call, ratio = ours / raw (goal: 1.5 or less).
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/type_registry.h"
#include "script/env.h"

namespace {

class Accumulator {
public:
    long long total = 0;
    long long Add(long long by) { return total += by; }
    static long long Sum(long long a, long long b) { return a + b; }
};

ENGINE_REGISTER_TYPE(Accumulator, "Bench.Accumulator") {
    type.Constructor<>().Method("Add", &Accumulator::Add).StaticMethod("Sum", &Accumulator::Sum);
}

// The raw references: what one writes by hand against the C API.
const char* const kRawMeta = "bench.RawAccumulator";

int RawSum(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, static_cast<lua_Integer>(Accumulator::Sum(a, b)));
    return 1;
}

int RawAdd(lua_State* L) {
    auto* acc = static_cast<Accumulator*>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushinteger(L, static_cast<lua_Integer>(acc->Add(luaL_checkinteger(L, 2))));
    return 1;
}

int RawNew(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Accumulator), 0)) Accumulator();
    luaL_setmetatable(L, kRawMeta);
    return 1;
}

void InstallRaw(lua_State* L) {
    luaL_newmetatable(L, kRawMeta);
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_pushcfunction(L, RawSum);
    lua_setglobal(L, "RawSum");
    lua_pushcfunction(L, RawNew);
    lua_setglobal(L, "RawNew");
}

constexpr int kCallsPerRound = 1000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs `ours` and `raw` (each a round of kCallsPerRound calls) alternately and reports both.
template <class Ours, class Raw>
void Compare(benchmark::State& state, Ours&& ours, Raw&& raw) {
    double oursTime = 0, rawTime = 0;
    long long rounds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        auto t1 = Clock::now();
        raw();
        auto t2 = Clock::now();
        oursTime += Seconds(t1 - t0);
        rawTime += Seconds(t2 - t1);
        ++rounds;
    }
    double calls = static_cast<double>(rounds) * kCallsPerRound;
    state.counters["ours_ns"] = oursTime / calls * 1e9;
    state.counters["raw_ns"] = rawTime / calls * 1e9;
    state.counters["ratio"] = rawTime > 0 ? oursTime / rawTime : 0;
}

// A Lua loop calling `call` kCallsPerRound times, made once and run by the round.
struct LuaLoop {
    script::LuaFunction fn;
    LuaLoop(script::Env& env, const std::string& body) {
        fn = env.Eval<script::LuaFunction>("return function(n) local s = 0 for i = 1, n do " + body + " end return s end", "bench");
    }
    void operator()() const { benchmark::DoNotOptimize(fn.Call<long long>(kCallsPerRound)); }
};

void BM_StaticCall(benchmark::State& state) {
    script::Env env;
    InstallRaw(env.state());
    env.DoString("Sum = Host.Bench.Accumulator.Sum");
    LuaLoop ours(env, "s = Sum(s, i)");
    LuaLoop raw(env, "s = RawSum(s, i)");
    Compare(state, ours, raw);
}
BENCHMARK(BM_StaticCall);

void BM_InstanceMethodCall(benchmark::State& state) {
    script::Env env;
    InstallRaw(env.state());
    env.DoString("ours = Host.Bench.Accumulator() raw = RawNew()");
    LuaLoop oursLoop(env, "s = ours:Add(1)");
    LuaLoop rawLoop(env, "s = raw:Add(1)");
    Compare(state, oursLoop, rawLoop);
}
BENCHMARK(BM_InstanceMethodCall);

void BM_HostToLuaCallback(benchmark::State& state) {
    script::Env env;
    env.DoString("function inc(x) return x + 1 end");
    auto callback = env.Get<Delegate<long long(long long)>>("inc");
    lua_State* L = env.state();
    lua_getglobal(L, "inc");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    Compare(
        state,
        [&] {
            long long v = 0;
            for (int i = 0; i < kCallsPerRound; ++i) v = callback(v);
            benchmark::DoNotOptimize(v);
        },
        [&] {
            lua_Integer v = 0;
            for (int i = 0; i < kCallsPerRound; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_pushinteger(L, v);
                if (lua_pcall(L, 1, 1, 0) != LUA_OK) std::abort();
                v = lua_tointeger(L, -1);
                lua_pop(L, 1);
            }
            benchmark::DoNotOptimize(v);
        });
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
BENCHMARK(BM_HostToLuaCallback);

}  // namespace

BENCHMARK_MAIN();
