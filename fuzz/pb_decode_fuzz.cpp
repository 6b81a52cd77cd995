// The "pb" decoder: the input's first byte picks one of the test descriptors' message types, the rest
// is decoded as that message's wire bytes. What decodes must encode again and decode again; errors are
// expected, crashes, leaks and hangs are not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <lua.hpp>

#include "script/pb_module.h"

namespace {

const char* const kTypes[] = {"test.Scalars", "test.Repeated",      "test.Maps",         "test.Tree",
                              "test.Wide",    "test.Narrow",        "test.legacy.Record", "test.common.Point"};

const char kCheck[] = R"(
  local pb, T, bytes = ...
  local msg = pb.decode(T, bytes)
  if msg == nil then return end
  local again = pb.encode(T, msg)
  assert(pb.decode(T, again), "re-encoded bytes do not decode")
)";

lua_State* MakeVm() {
    // The descriptor set protoc made of tests/script/fixtures when the target was built.
    std::ifstream in(PB_FIXTURE_SET, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) std::abort();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_requiref(L, "pb", script::OpenPb, 0);
    lua_getfield(L, -1, "load");
    lua_pushlstring(L, bytes.data(), bytes.size());
    if (lua_pcall(L, 1, 1, 0) != LUA_OK || !lua_toboolean(L, -1)) std::abort();
    lua_pop(L, 1);
    if (luaL_loadstring(L, kCheck) != LUA_OK) std::abort();
    return L;  // the module table and the check chunk stay on the stack
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lua_State* L = MakeVm();
    if (size == 0) return 0;
    const char* type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    lua_pushvalue(L, 2);  // the check
    lua_pushvalue(L, 1);  // pb
    lua_pushstring(L, type);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
        // A decode error comes back as nil and a message; an error raised here is a real fault.
        std::fprintf(stderr, "%s: %s\n", type, lua_tostring(L, -1));
        std::abort();
    }
    return 0;
}
