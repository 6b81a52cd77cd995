// One Lua 5.4 VM with the host binding: the `Host` root of registered classes, the "pb" module, module
// loaders, and calls between host and Lua. Main thread only, except that references may be dropped
// anywhere (they are freed on the next Tick). After Dispose every reference and callback into it
// reads as gone and does nothing. Scripts load modules only through package.preload and the loaders
// added here, and cannot start processes or load native libraries (os.execute, io.popen and
// package.loadlib are absent). Every chunk is text: precompiled chunks are refused everywhere.
// The standard file functions reach only the paths the path guard allows (none without one);
// `dofile` and `loadfile` read modules from the loaders; os.getenv, os.tmpname and every debug
// function but traceback and getinfo are absent (docs/script-sandbox.md).
//
//   script::Env env;
//   env.AddLoader([&](std::string& name) -> std::optional<std::string> { ... });
//   env.Eval<void>("require(...)", "chunk", "Main");
//   env.Call("GameMain.Start", protoList);                 // throws script::LuaException
//   auto update = env.Get<Delegate<void(float, float)>>("Update");  // none when missing
#pragma once

#include <memory>
#include <string_view>

#include "script/lua_ref.h"

namespace script {

class Env {
  public:
    Env();
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // Null once disposed.
    lua_State* state() const { return core_->alive ? core_->L : nullptr; }
    bool IsAlive() const { return core_->alive; }

    // Module loaders, asked in the order added when Lua requires a module it has not loaded; the first
    // that returns a source wins. The source runs under the chunk name "@" + module name.
    void AddLoader(Loader loader);
    // Decides which paths io.open, io.lines, io.input, io.output, os.remove and os.rename may touch.
    void SetPathGuard(PathGuard guard);

    // Runs `code` under `chunkName` (shown as [string "chunkName"] in messages) with the arguments as
    // the chunk's `...`; throws LuaException on a compile or run error.
    void DoString(std::string_view code, std::string_view chunkName = "chunk");
    template <class R = void, class... A>
    R Eval(std::string_view code, std::string_view chunkName, const A&... args);

    // A global or a dotted path ("GameMain.Start"); a missing value reads as T's none.
    template <class T = LuaValue>
    T Get(std::string_view path);
    template <class T>
    void SetGlobal(std::string_view name, const T& value);
    // Calls the function at a global or dotted path; throws LuaException when it is not a function,
    // when it raises an error, and when the VM is disposed.
    template <class R = void, class... A>
    R Call(std::string_view path, const A&... args);
    template <class R = LuaValue>
    R Require(std::string_view module) {
        return Call<R>("require", module);
    }
    LuaTable NewTable();

    // Per-frame housekeeping: frees the references released off the main thread, one GC step.
    void Tick();
    void Dispose();
    size_t MemoryInUse() const;

  private:
    lua_State* Prepare() const;  // checks liveness and thread, returns the running Lua thread
    // Pushes the message handler and the value at `path`.
    void PushPath(lua_State* L, std::string_view path);

    std::shared_ptr<detail::EnvCore> core_;
};

template <class R, class... A>
R Env::Eval(std::string_view code, std::string_view chunkName, const A&... args) {
    lua_State* L = Prepare();
    detail::StackTop restore(L);
    lua_checkstack(L, 8);
    lua_pushcfunction(L, detail::Traceback);
    std::string name(chunkName);
    if (detail::LoadText(L, code.data(), code.size(), name.c_str()) != LUA_OK)
        throw LuaException(detail::ErrorText(L, -1), "");
    return detail::CallOnStack<R>(L, args...);
}

template <class T>
T Env::Get(std::string_view path) {
    lua_State* L = Prepare();
    detail::StackTop restore(L);
    PushPath(L, path);
    detail::StackReader r(L);
    return engine::Marshal<T>::Read(r, lua_gettop(L));
}

template <class T>
void Env::SetGlobal(std::string_view name, const T& value) {
    lua_State* L = Prepare();
    detail::StackTop restore(L);
    lua_checkstack(L, 8);
    lua_pushcfunction(L, detail::Traceback);
    lua_pushcfunction(L, [](lua_State* s) {
        lua_setglobal(s, lua_tostring(s, 1));
        return 0;
    });
    lua_pushlstring(L, name.data(), name.size());
    detail::StackWriter w(L);
    engine::Marshal<detail::ArgOf<T>>::Write(w, value);
    detail::ProtectedCall(L, 2, 0);
}

template <class R, class... A>
R Env::Call(std::string_view path, const A&... args) {
    lua_State* L = Prepare();
    detail::StackTop restore(L);
    PushPath(L, path);
    if (!lua_isfunction(L, -1)) {
        if (luaL_getmetafield(L, -1, "__call") == LUA_TNIL)
            throw LuaException("attempt to call a " + std::string(luaL_typename(L, -1)) + " value ('" +
                                   std::string(path) + "')",
                               "");
        lua_pop(L, 1);
    }
    return detail::CallOnStack<R>(L, args...);
}

}  // namespace script
