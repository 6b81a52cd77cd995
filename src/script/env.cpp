#include "script/env.h"

#include <cstring>

#include "engine/log.h"
#include "script/pb_module.h"

namespace script {

namespace detail {

namespace {
// lua_error may leave by a long jump that skips destructors, so the text waits here and not in a
// local string that would leak.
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
    // For "GameMain.Start" the first pass ends at the dot, index 8, and looks up "GameMain"; the
    // second starts at 9, finds no dot, looks up "Start" and stops. Only the latest value stays on
    // the stack.
    while (start <= len) {
        const char* dot = static_cast<const char*>(std::memchr(path + start, '.', len - start));
        size_t end = dot ? static_cast<size_t>(dot - path) : len;
        // A path that runs through nil, a number or another plain value yields nil and raises no
        // error.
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

// The source of module `required` from the VM's loaders, in order; false when none has it.
bool FindModule(EnvCore& core, const std::string& required, std::string& source) {
    for (auto& loader : core.loaders) {
        std::string name = required;
        std::optional<std::string> found = loader(name);
        if (!found) continue;
        source = std::move(*found);
        return true;
    }
    return false;
}

// package.searchers entry: asks the VM's loaders in order.
int LoaderSearcher(lua_State* L) {
    return Guarded(L, [L] {
        EnvCore& core = EnvCore::Of(L);
        size_t len = 0;
        const char* raw = lua_tolstring(L, 1, &len);
        if (!raw) throw engine::BindingError("module name must be a string");
        const std::string required(raw, len);
        std::string source;
        if (!FindModule(core, required, source)) {
            lua_pushstring(L, ("no host module '" + required + "'").c_str());
            return 1;
        }
        std::string chunkName = "@" + required;
        if (LoadText(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK)
            throw LuaException("error loading module '" + required + "':\n\t" + ErrorText(L, -1), "");
        lua_pushlstring(L, required.data(), required.size());
        return 2;
    });
}

// loadfile's body: the chunk of module arg 1 from the loaders (with arg 3 as its _ENV when given), or
// nil and a message.
int LoadModuleChunk(lua_State* L) {
    const bool hasEnv = !lua_isnone(L, 3);
    return Guarded(L, [L, hasEnv] {
        size_t len = 0;
        const char* raw = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
        if (!raw) throw engine::BindingError("a module name is required (files and standard input are not read)");
        const std::string required(raw, len);
        std::string source;
        if (!FindModule(EnvCore::Of(L), required, source)) {
            lua_pushnil(L);
            lua_pushstring(L, ("no host module '" + required + "'").c_str());
            return 2;
        }
        const std::string chunkName = "@" + required;
        if (LoadText(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        if (hasEnv) {
            lua_pushvalue(L, 3);
            if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
        }
        return 1;
    });
}

int LoadFile(lua_State* L) {
    if (lua_gettop(L) > 3) lua_settop(L, 3);
    return LoadModuleChunk(L);
}

int DoFile(lua_State* L) {
    lua_settop(L, 1);
    if (LoadModuleChunk(L) == 2) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

bool IsBinary(const char* data, size_t size) { return size > 0 && data[0] == LUA_SIGNATURE[0]; }

// load with mode "t" whatever the script asks; upvalue 1 is the library's load.
int TextLoad(lua_State* L) {
    const int n = lua_gettop(L);
    lua_settop(L, 4);
    size_t size = 0;
    const char* data = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "=(load)";
    if (name[0] == '@' || name[0] == '=') ++name;
    if (data && IsBinary(data, size)) {
        luaL_checkstack(L, 2, nullptr);
        lua_pushnil(L);
        lua_pushfstring(L, "%s: precompiled chunks are refused (scripts load text only)", name);
        return 2;
    }
    luaL_checkstack(L, 5, nullptr);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushliteral(L, "t");
    int args = 3;
    if (n >= 4) {
        lua_pushvalue(L, 4);
        args = 4;
    }
    lua_call(L, args, 2);
    if (lua_isnil(L, -2) && lua_type(L, -1) == LUA_TSTRING && std::strstr(lua_tostring(L, -1), "binary chunk")) {
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: precompiled chunks are refused (scripts load text only)", name);
    }
    return 2;
}

// The path arguments of a standard file function, asked of the guard; false when one is refused.
// `refused` receives the slot of the refused argument.
bool PathsAllowed(lua_State* L, const char* library, const char* function, int paths, int& refused) {
    EnvCore& core = EnvCore::Of(L);
    for (int i = 1; i <= paths; ++i) {
        const int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) continue;  // a file handle, nothing: no path
        size_t len = 0;
        const char* s = lua_tolstring(L, i, &len);
        bool ok = false;
        try {
            ok = core.pathGuard && core.pathGuard(library, function, std::string(s, len));
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string(library) + "." + function + ": " + e.what());
        } catch (...) {
        }
        if (!ok) {
            if (!core.pathGuard) engine::Debug::LogError(std::string(library) + "." + function + ": file access is off in this VM; refused");
            refused = i;
            return false;
        }
    }
    return true;
}

// A standard file function behind the path guard. Upvalues: the library's function, the library
// name, the function name, how many leading arguments are paths, whether a refusal raises an error
// (else it answers nil and a message, as the function does when it fails).
int GuardedFileFunction(lua_State* L) {
    const char* library = lua_tostring(L, lua_upvalueindex(2));
    const char* function = lua_tostring(L, lua_upvalueindex(3));
    const int paths = static_cast<int>(lua_tointeger(L, lua_upvalueindex(4)));
    int refused = 0;
    if (!PathsAllowed(L, library, function, paths, refused)) {
        lua_pushfstring(L, "%s.%s: '%s' is outside the persistent and streaming folders", library, function,
                        lua_tostring(L, refused));
        if (lua_toboolean(L, lua_upvalueindex(5))) return lua_error(L);
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    const int n = lua_gettop(L);
    luaL_checkstack(L, 1, nullptr);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

void Absent(lua_State* L, const char* library, const char* function) {
    lua_getglobal(L, library);
    lua_pushnil(L);
    lua_setfield(L, -2, function);
    lua_pop(L, 1);
}
}  // namespace

void StoreError(const char* message, size_t size) {
    try {
        // Copying can itself run out of memory. The error is then raised with an empty text, as no
        // exception may escape from here.
        t_pendingError.assign(message, size);
    } catch (...) {
        t_pendingError.clear();
    }
}

void RaiseStoredError(lua_State* L) {
    // Lua takes its own copy, so the buffer can be emptied before the jump.
    lua_pushlstring(L, t_pendingError.data(), t_pendingError.size());
    t_pendingError.clear();
    lua_error(L);
    std::terminate();  // lua_error does not return
}

std::string ErrorText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        size_t len = 0;
        // lua_tolstring turns a number into a string in place, so it is given a copy. error(42)
        // reads as "42", and error({}) gives "(error object is a table value)".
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
    // Lua calls this handler, so an exception must not leave it; if the copy fails, the original
    // message is still returned.
    try {
        EnvCore::Of(L).lastTraceback.assign(tb, len);
    } catch (...) {
    }
    lua_pop(L, 1);
    return 1;
}

void ThrowCallError(lua_State* L) {
    EnvCore& core = EnvCore::Of(L);
    // The text is copied out before the pop, after which Lua may free the string.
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
    // A new two-entry list replaces the standard one: preload first, then the host's loaders, so a
    // preloaded module wins over a loader's module of the same name.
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

int LoadText(lua_State* L, const char* data, size_t size, const char* chunkName) {
    if (IsBinary(data, size)) {
        const char* shown = chunkName[0] == '@' || chunkName[0] == '=' ? chunkName + 1 : chunkName;
        lua_pushfstring(L, "%s: precompiled chunks are refused (scripts load text only)", shown);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, data, size, chunkName, "t");
}

void RemoveProcessFunctions(lua_State* L) {
    Absent(L, "os", "execute");
    Absent(L, "io", "popen");
}

void ConfineStandardLibraries(lua_State* L) {
    // Files only where the guard allows.
    const struct {
        const char* library;
        const char* function;
        int paths;
        bool raises;
    } guarded[] = {{"io", "open", 1, false},   {"io", "lines", 1, true},  {"io", "input", 1, true},
                   {"io", "output", 1, true},  {"os", "remove", 1, false}, {"os", "rename", 2, false}};
    for (const auto& g : guarded) {
        lua_getglobal(L, g.library);
        lua_getfield(L, -1, g.function);
        lua_pushstring(L, g.library);
        lua_pushstring(L, g.function);
        lua_pushinteger(L, g.paths);
        lua_pushboolean(L, g.raises);
        lua_pushcclosure(L, GuardedFileFunction, 5);
        lua_setfield(L, -2, g.function);
        lua_pop(L, 1);
    }
    Absent(L, "os", "tmpname");
    Absent(L, "io", "tmpfile");  // a file outside every folder the guard allows
    Absent(L, "os", "getenv");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, TextLoad, 1);
    lua_setglobal(L, "load");
    lua_register(L, "loadfile", LoadFile);
    lua_register(L, "dofile", DoFile);
    // debug keeps what error reports need; the rest reaches past every metatable and upvalue.
    lua_getglobal(L, "debug");
    lua_createtable(L, 0, 2);
    for (const char* kept : {"traceback", "getinfo"}) {
        lua_getfield(L, -2, kept);
        lua_setfield(L, -2, kept);
    }
    lua_setglobal(L, "debug");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_getglobal(L, "debug");
    lua_setfield(L, -2, "debug");
    lua_pop(L, 3);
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
    detail::ConfineStandardLibraries(L);
    RegisterPb(L);
}

Env::~Env() {
    Dispose();
    if (core_->closePending) engine::Debug::LogError("a Lua VM was destroyed while it was running; it is left open");
}

void Env::Dispose() {
    // Later calls skip this block and only retry the close. The lock is needed because other
    // threads may be dropping references at the same moment.
    if (core_->alive) {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->alive = false;
        core_->released.clear();
        core_->closePending = true;
    }
    // A VM cannot close under its own running code (a host call made from Lua disposing it): it closes
    // on the next Dispose or Tick made from outside Lua.
    if (!core_->closePending || core_->current || !core_->calls.empty()) return;
    // Cleared before closing, so a finalizer that calls Dispose again returns early and does not
    // close the VM twice.
    core_->closePending = false;
    // Finalizers of host values run here; callbacks into this VM already read it as gone.
    lua_close(core_->L);
    core_->loaders.clear();
}

lua_State* Env::Prepare() const {
    // Liveness comes first, since after disposal the Lua state may already be closed. The eight
    // slots reserved below also cover the four that PushPath fills.
    if (!core_->alive) throw LuaException("the Lua VM has been disposed", "");
    if (!core_->OnOwnerThread()) throw LuaException("Lua called off its VM's thread", "");
    lua_State* L = core_->Running();
    if (!lua_checkstack(L, 8)) throw LuaException("Lua stack overflow", "");
    return L;
}

void Env::AddLoader(Loader loader) { core_->loaders.push_back(std::move(loader)); }

void Env::SetPathGuard(PathGuard guard) { core_->pathGuard = std::move(guard); }

void Env::DoString(std::string_view code, std::string_view chunkName) { Eval<void>(code, chunkName); }

void Env::PushPath(lua_State* L, std::string_view path) {
    // The first handler stays for the caller's own call and the second serves the lookup. The
    // stack goes from handler, handler, function, path to handler, handler, value, and the last
    // line leaves handler, value.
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
    // Lua reports whole kilobytes and the remainder separately: 23 and 512 make 23 * 1024 + 512 =
    // 24064 bytes.
    return static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNTB, 0));
}

}  // namespace script
