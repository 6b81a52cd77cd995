// The binding's member lookup and metamethods with any receiver and any key: the input picks a
// receiver, a host metatable (taken past __metatable, as C code sees it), one of its metamethods and
// a second value, and the rest is the key. Lua errors are expected; crashes, leaks and hangs are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "engine/player.h"
#include "script/env.h"

namespace {

// Receivers: host objects of every kind, Lua values, and a userdata that is not the binding's.
const char kPool[] = R"(
  local pool = { {}, 5, 2.5, "text", true, print, io.stdin, Host, coroutine.create(function() end) }
  local function add(f) local ok, v = pcall(f); if ok and v ~= nil then pool[#pool + 1] = v end end
  add(function() return Host.GameObject("fuzz") end)
  add(function() return Host.GameObject("fuzz2").transform end)
  add(function() return Host.GameObject end)
  add(function() return Host.typeof(Host.GameObject) end)
  add(function() return Host.Vector3(1, 2, 3) end)
  add(function() return Host.Color(1, 0, 0, 1) end)
  add(function() return Host.Rect(0, 0, 1, 1) end)
  add(function() local g = Host.GameObject("fuzz3"); Host.Object.DestroyImmediate(g); return g end)
  add(function() return Host.Application end)
  add(function() return Host.Mathf end)
  add(function() return Host.KeyCode end)
  return pool
)";

const char* const kMetamethods[] = {"__index", "__newindex", "__len", "__call", "__tostring", "__pairs", "__eq",
                                    "__add", "__unm", "__lt", "__le", "__gc"};

struct Vm {
    engine::Player player;
    script::Env env;
    lua_State* L = nullptr;
    int pool = LUA_NOREF;
    int count = 0;
    Vm() {
        L = env.state();
        if (luaL_loadstring(L, kPool) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) std::abort();
        count = static_cast<int>(lua_rawlen(L, -1));
        pool = luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

// Runs one case from the stack: [pool, receiver, other, key]; protected, so errors stay in Lua.
int Case(lua_State* L) {
    const int mode = static_cast<int>(lua_tointeger(L, 1));
    const int meta = static_cast<int>(lua_tointeger(L, 2));
    const char* method = lua_tostring(L, 3);
    // 4 receiver, 5 other, 6 key, 7 the value whose metatable is used
    switch (mode % 4) {
        case 0: lua_pushvalue(L, 4); lua_pushvalue(L, 6); lua_gettable(L, -2); return 1;
        case 1: lua_pushvalue(L, 4); lua_pushvalue(L, 6); lua_pushvalue(L, 5); lua_settable(L, -3); return 0;
        case 2:
            lua_pushvalue(L, 4);
            lua_pushvalue(L, 6);
            lua_gettable(L, -2);
            lua_pushvalue(L, 4);
            lua_pushvalue(L, 5);
            lua_call(L, 2, 0);
            return 0;
        default:
            (void)meta;
            if (!lua_getmetatable(L, 7)) return 0;
            if (method && std::string(method) == "__gc") return 0;  // finalizers run once, by the collector
            lua_getfield(L, -1, method);
            lua_pushvalue(L, 4);
            lua_pushvalue(L, 6);
            lua_pushvalue(L, 5);
            lua_call(L, 3, 0);
            return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Vm* vm = new Vm;
    if (size < 4) return 0;
    lua_State* L = vm->L;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, Case);
    lua_pushinteger(L, data[0]);
    lua_pushinteger(L, data[1]);
    lua_pushstring(L, kMetamethods[data[2] % (sizeof kMetamethods / sizeof kMetamethods[0])]);
    lua_rawgeti(L, LUA_REGISTRYINDEX, vm->pool);
    const int pool = lua_gettop(L);
    lua_rawgeti(L, pool, 1 + (data[0] >> 2) % vm->count);      // receiver
    lua_rawgeti(L, pool, 1 + data[3] % vm->count);             // other
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 4), size - 4);  // key
    lua_rawgeti(L, pool, 1 + data[1] % vm->count);             // metatable source
    lua_remove(L, pool);
    lua_pcall(L, 7, 0, 0);
    lua_settop(L, top);
    vm->env.Tick();
    return 0;
}
