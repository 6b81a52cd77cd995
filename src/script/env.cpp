#include "script/env.h"

#include <cstring>

#include "engine/log.h"
#include "script/pb_module.h"

namespace script {

namespace detail {

namespace {
thread_local std::string t_pendingError;

int Panic(lua_State* L) {
    // Only an error outside any protected call gets here (memory exhaustion); Lua aborts after this.
    engine::Debug::LogError(std::string("Lua panic: ") + ErrorText(L, -1));
    return 0;
}

// Resolves a dotted path from the globals (metamethods honoured, hence run protected).
int ResolvePath(lua_State* L) {
    size_t len = 0;
    const char* path = lua_tolstring(L, 1, &len);
    lua_pushglobaltable(L);
    size_t start = 0;
    while (start <= len) {
        const char* dot = static_cast<const char*>(std::memchr(path + start, '.', len - start));
        size_t end = dot ? static_cast<size_t>(dot - path) : len;
        if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushlstring(L, path + start, end - start);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (!dot) break;
        start = end + 1;
    }
    return 1;
}

// package.searchers entry: asks the VM's loaders in order.
int LoaderSearcher(lua_State* L) {
    return Guarded(L, [L] {
        EnvCore& core = EnvCore::Of(L);
        size_t len = 0;
        const char* raw = lua_tolstring(L, 1, &len);
        if (!raw) throw engine::BindingError("module name must be a string");
        const std::string required(raw, len);
        for (auto& loader : core.loaders) {
            std::string name = required;
            std::optional<std::string> source = loader(name);
            if (!source) continue;
            std::string chunkName = "@" + required;
            if (luaL_loadbuffer(L, source->data(), source->size(), chunkName.c_str()) != LUA_OK)
                throw LuaException("error loading module '" + required + "':\n\t" + ErrorText(L, -1), "");
            lua_pushlstring(L, required.data(), required.size());
            return 2;
        }
        lua_pushstring(L, ("no host module '" + required + "'").c_str());
        return 1;
    });
}
}  // namespace

void StoreError(const char* message, size_t size) {
    try {
        t_pendingError.assign(message, size);
    } catch (...) {
        t_pendingError.clear();
    }
}

void RaiseStoredError(lua_State* L) {
    lua_pushlstring(L, t_pendingError.data(), t_pendingError.size());
    t_pendingError.clear();
    lua_error(L);
    std::terminate();  // lua_error does not return
}

std::string ErrorText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        size_t len = 0;
        lua_pushvalue(L, idx);
        const char* s = lua_tolstring(L, -1, &len);
        std::string out(s, len);
        lua_pop(L, 1);
        return out;
    }
    return std::string("(error object is a ") + luaL_typename(L, idx) + " value)";
}

int Traceback(lua_State* L) {
    // Keeps the traceback beside the message, so the host sees both.
    luaL_traceback(L, L, nullptr, 1);
    size_t len = 0;
    const char* tb = lua_tolstring(L, -1, &len);
    try {
        EnvCore::Of(L).lastTraceback.assign(tb, len);
    } catch (...) {
    }
    lua_pop(L, 1);
    return 1;
}

void ThrowCallError(lua_State* L) {
    EnvCore& core = EnvCore::Of(L);
    std::string message = ErrorText(L, -1);
    std::string traceback = std::move(core.lastTraceback);
    lua_pop(L, 1);
    throw LuaException(std::move(message), std::move(traceback));
}

#ifndef NDEBUG
void CheckTop(lua_State* L, int expected, const char* where) {
    const int top = lua_gettop(L);
    if (top == expected) return;
    throw engine::BindingError("Lua stack unbalanced in " + std::string(where) + ": " + std::to_string(expected) +
                               " slots expected, " + std::to_string(top) + " found");
}
#endif

void InstallLoaderSearcher(lua_State* L) {
    // Modules come from package.preload (the built-in "pb") and the host's loaders only: never from
    // files on Lua's own search paths, never from native libraries.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_createtable(L, 2, 0);
    lua_rawgeti(L, -2, 1);  // the preload searcher
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, LoaderSearcher);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "searchers");
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pop(L, 1);
}

void RemoveProcessFunctions(lua_State* L) {
    const struct {
        const char* library;
        const char* function;
    } absent[] = {{"os", "execute"}, {"io", "popen"}};
    for (const auto& a : absent) {
        lua_getglobal(L, a.library);
        lua_pushnil(L);
        lua_setfield(L, -2, a.function);
        lua_pop(L, 1);
    }
}

}  // namespace detail

// ----- Env

Env::Env() : core_(std::make_shared<detail::EnvCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua VM");
    core_->L = L;
    *static_cast<detail::EnvCore**>(lua_getextraspace(L)) = core_.get();
    lua_atpanic(L, detail::Panic);
    luaL_openlibs(L);
    detail::OpenBinding(L);
    detail::InstallLoaderSearcher(L);
    detail::RemoveProcessFunctions(L);
    RegisterPb(L);
}

Env::~Env() {
    Dispose();
    if (core_->closePending) engine::Debug::LogError("a Lua VM was destroyed while it was running; it is left open");
}

void Env::Dispose() {
    if (core_->alive) {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->alive = false;
        core_->released.clear();
        core_->closePending = true;
    }
    // A VM cannot close under its own running code (a host call made from Lua disposing it): it closes
    // on the next Dispose or Tick made from outside Lua.
    if (!core_->closePending || core_->current || !core_->calls.empty()) return;
    core_->closePending = false;
    // Finalizers of host values run here; callbacks into this VM already read it as gone.
    lua_close(core_->L);
    core_->loaders.clear();
}

lua_State* Env::Prepare() const {
    if (!core_->alive) throw LuaException("the Lua VM has been disposed", "");
    if (!core_->OnOwnerThread()) throw LuaException("Lua called off its VM's thread", "");
    lua_State* L = core_->Running();
    if (!lua_checkstack(L, 8)) throw LuaException("Lua stack overflow", "");
    return L;
}

void Env::AddLoader(Loader loader) { core_->loaders.push_back(std::move(loader)); }

void Env::DoString(std::string_view code, std::string_view chunkName) { Eval<void>(code, chunkName); }

void Env::PushPath(lua_State* L, std::string_view path) {
    lua_pushcfunction(L, detail::Traceback);
    lua_pushcfunction(L, detail::Traceback);
    lua_pushcfunction(L, detail::ResolvePath);
    lua_pushlstring(L, path.data(), path.size());
    detail::ProtectedCall(L, 1, 1);
    lua_remove(L, -2);  // the lookup's handler
}

LuaTable Env::NewTable() {
    lua_State* L = Prepare();
    detail::StackTop restore(L);
    lua_newtable(L);
    return LuaTable(core_->Reference(L, -1));
}

void Env::Tick() {
    if (core_->closePending) return Dispose();
    if (!core_->alive || !core_->OnOwnerThread()) return;
    // The collector runs on its own allocation debt; a forced step here cost most of an idle frame.
    core_->DrainReleased();
}

size_t Env::MemoryInUse() const {
    if (!core_->alive) return 0;
    return static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNTB, 0));
}

}  // namespace script
