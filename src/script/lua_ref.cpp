// Checked references into a VM: registry references released on any thread, interned functions, calls
// of referenced functions, and the LuaRef family's operations.
#include "engine/log.h"
#include "script/lua_ref.h"

namespace script {

namespace detail {

// Leaves two slots on the stack, Traceback and then the referenced value; LuaFunction::Call and
// LuaTable::Call lower their restore point by two to drop both. The checks throw before anything
// is pushed, so a failure leaves the stack as it was.
lua_State* BeginRefCall(const RefHandle& h) {
    EnvCore& core = h.core();
    if (!core.alive) throw LuaException("call into a disposed Lua VM", "");
    if (!core.OnOwnerThread()) throw LuaException("Lua called off its VM's thread", "");
    lua_State* L = core.Running();
    if (!lua_checkstack(L, 8)) throw LuaException("Lua stack overflow", "");
    lua_pushcfunction(L, Traceback);
    h.Push(L);
    return L;
}

RefHandle::RefHandle(std::shared_ptr<EnvCore> core, int ref, int type, const void* function)
    : core_(std::move(core)), ref_(ref), type_(type), function_(function) {}

// May run on any thread. On the owner thread the registry slot is freed at once; elsewhere its
// number is queued for DrainReleased, because the Lua state must be touched by its own thread.
RefHandle::~RefHandle() {
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (function_) {
            auto it = core_->functions.find(function_);
            // Reference may already have stored a newer handle for the same function, so the entry
            // is erased just when its weak pointer has expired.
            if (it != core_->functions.end() && it->second.expired()) core_->functions.erase(it);
            core_->handles.erase(this);
        }
        if (!core_->alive) return;
        if (core_->OnOwnerThread())
            now = true;
        else
            core_->released.push_back(ref_);
    }
    if (now) luaL_unref(core_->L, LUA_REGISTRYINDEX, ref_);
}

bool RefHandle::Alive() const { return core_->alive.load(std::memory_order_acquire); }

namespace {
// Reads the result on top in place when it fits, else through its converter (which throws the error).
template <class End>
inline void ReadResult(End& end, EnvCore& core, lua_State* L, engine::ScriptResult& r) {
    using K = engine::ScriptResult::Kind;
    switch (r.kind) {
        case K::Integer: {
            int ok = 0;
            const lua_Integer v = lua_tointegerx(L, -1, &ok);
            if (ok && v >= r.min && v <= r.max) {
                r.i = static_cast<std::int64_t>(v);
                r.inPlace = true;
                return;
            }
            break;
        }
        case K::Number: {
            int ok = 0;
            const lua_Number v = lua_tonumberx(L, -1, &ok);
            if (ok) {
                r.d = v;
                r.inPlace = true;
                return;
            }
            break;
        }
        case K::Bool: {
            const int t = lua_type(L, -1);
            if (t == LUA_TBOOLEAN || t == LUA_TNIL) {
                r.b = t == LUA_TBOOLEAN && lua_toboolean(L, -1);
                r.inPlace = true;
                return;
            }
            break;
        }
        case K::Other: break;
    }
    end.FixTop();
    core.callReader.L = L;
    r.read(core.callReader, lua_gettop(L), r.out);
}
}  // namespace

bool RefHandle::Call(const engine::ScriptArg* args, int nargs, engine::ScriptResult* result) {
    EnvCore& core = *core_;
    if (!core.alive.load(std::memory_order_acquire)) [[unlikely]]
        return false;
    if (!core.OnOwnerThread()) [[unlikely]] {
        engine::Debug::LogError("a Lua callback was called off the main thread; the call is dropped");
        return false;
    }
    lua_State* L = core.Running();
    if (!lua_checkstack(L, nargs + 4)) [[unlikely]]
        throw LuaException("Lua stack overflow", "");
    const StackMark mark(L);
    ++core.calls.depth;
    // Scalars push exactly one slot each, so the call counts what it pushed instead of asking for the
    // top; marshalled values may leave anything behind when they throw, so they fix the top first.
    // Converted texts are dropped only when the outermost call ends: an outer call may still read one.
    struct End {
        EnvCore& core;
        lua_State* L;
        int pushed = 0;
        int top = -1;
        void FixTop() {
            if (top < 0) top = lua_gettop(L) - pushed;
        }
        ~End() {
            if (--core.calls.depth == 0) core.callReader.ForgetConverted();
            lua_settop(L, top >= 0 ? top : -pushed - 1);
        }
    } end{core, L};
    lua_pushcfunction(L, Traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    end.pushed = 2;
    using K = engine::ScriptArg::Kind;
    for (int i = 0; i < nargs; ++i) {
        const engine::ScriptArg& a = args[i];
        switch (a.kind) {
            case K::Nil: lua_pushnil(L); break;
            case K::Bool: lua_pushboolean(L, a.b); break;
            case K::Integer: lua_pushinteger(L, static_cast<lua_Integer>(a.i)); break;
            case K::Number: lua_pushnumber(L, a.d); break;
            case K::String: lua_pushlstring(L, static_cast<const char*>(a.ptr), a.size); break;
            case K::Other:
                end.FixTop();
                // A nested callback may have pointed the shared writer at another thread.
                core.callWriter.L = L;
                a.write(core.callWriter, a.ptr);
                break;
        }
        ++end.pushed;
    }
    mark.Expect(L, 2 + nargs, "the arguments of a Lua callback");
    const int nresults = result ? 1 : 0;
    core.lastTraceback.clear();
    if (lua_pcall(L, nargs, nresults, -nargs - 2) != LUA_OK) [[unlikely]] {
        end.pushed = 2;  // the handler and the error
        end.FixTop();
        ThrowCallError(L);
    }
    end.pushed = 1 + nresults;
    if (result) ReadResult(end, core, L, *result);
    return true;
}

// A function that still has a live handle gets that same handle back, which gives equal functions
// one identity. Other values take a new registry slot per call.
std::shared_ptr<RefHandle> EnvCore::Reference(lua_State* s, int idx) {
    idx = lua_absindex(s, idx);
    int type = lua_type(s, idx);
    const void* fn = type == LUA_TFUNCTION ? lua_topointer(s, idx) : nullptr;
    if (fn) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = functions.find(fn);
        if (it != functions.end())
            if (auto h = it->second.lock()) return h;
    }
    lua_pushvalue(s, idx);
    int ref = luaL_ref(s, LUA_REGISTRYINDEX);
    auto h = std::make_shared<RefHandle>(shared_from_this(), ref, type, fn);
    if (fn) {
        std::lock_guard<std::mutex> lock(mutex);
        functions[fn] = h;
        handles.insert(h.get());
    }
    return h;
}

void EnvCore::DrainReleased() {
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping keeps the lock short: luaL_unref then runs with the mutex free.
        refs.swap(released);
    }
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace detail

// ----- LuaRef

bool LuaRef::operator==(const LuaRef& o) const {
    if (h_ == o.h_) return true;
    // Values of two VMs cannot be compared on one stack, so they count as different.
    if (!IsValid() || !o.IsValid() || &h_->core() != &o.h_->core()) return false;
    lua_State* L = h_->core().Running();
    detail::StackTop restore(L);
    lua_checkstack(L, 2);
    h_->Push(L);
    o.h_->Push(L);
    return lua_rawequal(L, -1, -2) != 0;
}

LuaTable LuaValue::AsTable() const { return IsTable() ? LuaTable(h_) : LuaTable(); }
LuaFunction LuaValue::AsFunction() const { return IsFunction() ? LuaFunction(h_) : LuaFunction(); }

std::int64_t LuaTable::Length() const {
    if (!IsValid()) return 0;
    lua_State* L = h_->core().Running();
    detail::StackTop restore(L);
    lua_checkstack(L, 2);
    h_->Push(L);
    return static_cast<std::int64_t>(lua_rawlen(L, -1));
}

}  // namespace script
