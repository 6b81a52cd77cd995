// Shared pieces of the Lua component tests: a Lua VM that records hook calls, and a resource-manager
// fixture with the hooks reset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "boot/lua_behaviour.h"
#include "boot/lua_load_manager.h"
#include "boot/lua_loader.h"
#include "resources/fixture.h"
#include "script/env.h"

namespace luacomp {

inline void ResetHooks() {
    LuaLoader::DeleteDelegate();
    LuaLoader::activeLuaEnv = nullptr;
}

// A VM whose global `calls` lists every hook call as "name:args".
struct RecordingVm {
    std::shared_ptr<script::Env> env = std::make_shared<script::Env>();
    RecordingVm() {
        env->DoString(R"(
            calls = {}
            function record(name) return function(...) calls[#calls + 1] = name .. ":" .. table.concat({...}, ",") end end
            function joined() return table.concat(calls, " ") end
        )");
        LuaLoader::activeLuaEnv = env;
    }
    std::string Calls() { return env->Call<std::string>("joined"); }
    void Clear() { env->DoString("calls = {}"); }
    void Run(const std::string& code) { env->DoString(code); }
};

}  // namespace luacomp
