// The binding's call paths beside hand-written Lua C API code doing the same work, timed alternately in
// the same iterations, at 1,000, 10,000 and 100,000 calls per round. Counters ours_ns and raw_ns are per
// call, ratio = ours / raw (goal: 1.5 or less); read the median with --benchmark_repetitions.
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
    static int SumInt(int a, int b) { return a + b; }
};

ENGINE_REGISTER_TYPE(Accumulator, "Bench.Accumulator") {
    type.Constructor<>()
        .Method("Add", &Accumulator::Add)
        .Field("total", &Accumulator::total)
        .StaticMethod("Sum", &Accumulator::Sum)
        .StaticMethod("SumInt", &Accumulator::SumInt);
}

// The raw references: what one writes by hand against the C API.
const char* const kRawMeta = "bench.RawAccumulator";

int RawSum(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, static_cast<lua_Integer>(Accumulator::Sum(a, b)));
    return 1;
}

// The hand-written int version checks the range as the binding does.
int RawSumInt(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    luaL_argcheck(L, a >= INT32_MIN && a <= INT32_MAX, 1, "out of range");
    luaL_argcheck(L, b >= INT32_MIN && b <= INT32_MAX, 2, "out of range");
    lua_pushinteger(L, Accumulator::SumInt(static_cast<int>(a), static_cast<int>(b)));
    return 1;
}

int RawAdd(lua_State* L) {
    auto* acc = static_cast<Accumulator*>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushinteger(L, static_cast<lua_Integer>(acc->Add(luaL_checkinteger(L, 2))));
    return 1;
}

// Field reads through __index: a method table first, then the fields.
int RawIndex(lua_State* L) {
    auto* acc = static_cast<Accumulator*>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    if (key && std::string_view(key, len) == "total") {
        lua_pushinteger(L, static_cast<lua_Integer>(acc->total));
        return 1;
    }
    return luaL_error(L, "no member '%s'", key ? key : "?");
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
    lua_pushcclosure(L, RawIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_pushcfunction(L, RawSum);
    lua_setglobal(L, "RawSum");
    lua_pushcfunction(L, RawSumInt);
    lua_setglobal(L, "RawSumInt");
    lua_pushcfunction(L, RawNew);
    lua_setglobal(L, "RawNew");
    // A namespace-like table whose misses go through a C function, as the Host tables' do.
    luaL_dostring(L, "RawSpace = setmetatable({}, {__index = function() return nil end})");
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs `ours` and `raw` (each a round of `calls` calls) alternately and reports both.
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
    double calls = static_cast<double>(rounds) * static_cast<double>(state.range(0));
    state.counters["ours_ns"] = oursTime / calls * 1e9;
    state.counters["raw_ns"] = rawTime / calls * 1e9;
    state.counters["ratio"] = rawTime > 0 ? oursTime / rawTime : 0;
}

// A Lua loop running `body` n times, made once and run by the round.
struct LuaLoop {
    script::LuaFunction fn;
    long long n;
    LuaLoop(script::Env& env, const std::string& body, long long count) : n(count) {
        fn = env.Eval<script::LuaFunction>("return function(n) local s = 0 for i = 1, n do " + body + " end return s end", "bench");
    }
    void operator()() const { benchmark::DoNotOptimize(fn.Call<long long>(n)); }
};

// Both sides run inside one Lua VM with the same loop; only the callee differs.
void LuaPair(benchmark::State& state, const char* setup, const char* ours, const char* raw) {
    script::Env env;
    InstallRaw(env.state());
    env.DoString(setup);
    LuaLoop oursLoop(env, ours, state.range(0));
    LuaLoop rawLoop(env, raw, state.range(0));
    Compare(state, oursLoop, rawLoop);
}

void BM_StaticCall(benchmark::State& state) {
    LuaPair(state, "Sum = Host.Bench.Accumulator.Sum", "s = Sum(s, i)", "s = RawSum(s, i)");
}

void BM_StaticCallInt32(benchmark::State& state) {
    LuaPair(state, "SumInt = Host.Bench.Accumulator.SumInt", "s = SumInt(i, 1)", "s = RawSumInt(i, 1)");
}

void BM_InstanceMethodCall(benchmark::State& state) {
    LuaPair(state, "ours = Host.Bench.Accumulator() raw = RawNew()", "s = ours:Add(1)", "s = raw:Add(1)");
}

void BM_FieldRead(benchmark::State& state) {
    LuaPair(state, "ours = Host.Bench.Accumulator() raw = RawNew()", "s = s + ours.total", "s = s + raw.total");
}

// A name that is neither a class nor a namespace, looked up again and again.
void BM_MissingNameLookup(benchmark::State& state) {
    LuaPair(state, "Space = Host.Bench", "if Space.Missing then s = s + 1 end", "if RawSpace.Missing then s = s + 1 end");
}

void BM_HostToLuaCallback(benchmark::State& state) {
    script::Env env;
    env.DoString("function inc(x) return x + 1 end");
    auto callback = env.Get<Delegate<long long(long long)>>("inc");
    lua_State* L = env.state();
    lua_getglobal(L, "inc");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // The hand-written side reports errors as well: a traceback handler, pushed once.
    lua_pushcfunction(L, [](lua_State* s) {
        luaL_traceback(s, s, lua_tostring(s, 1), 1);
        return 1;
    });
    const int handler = lua_gettop(L);
    const long long n = state.range(0);
    Compare(
        state,
        [&] {
            long long v = 0;
            for (long long i = 0; i < n; ++i) v = callback(v);
            benchmark::DoNotOptimize(v);
        },
        [&] {
            lua_Integer v = 0;
            for (long long i = 0; i < n; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_pushinteger(L, v);
                if (lua_pcall(L, 1, 1, handler) != LUA_OK) std::abort();
                v = lua_tointeger(L, -1);
                lua_pop(L, 1);
            }
            benchmark::DoNotOptimize(v);
        });
    lua_settop(L, handler - 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

#define BINDING_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(BM_StaticCall) BINDING_SIZES;
BENCHMARK(BM_StaticCallInt32) BINDING_SIZES;
BENCHMARK(BM_InstanceMethodCall) BINDING_SIZES;
BENCHMARK(BM_FieldRead) BINDING_SIZES;
BENCHMARK(BM_MissingNameLookup) BINDING_SIZES;
BENCHMARK(BM_HostToLuaCallback) BINDING_SIZES;

}  // namespace

BENCHMARK_MAIN();
