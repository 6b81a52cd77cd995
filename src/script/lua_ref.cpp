// Checked references into a VM: registry references released on any thread, interned functions, calls
// of referenced functions, and the LuaRef family's operations.
#include "engine/log.h"
#include "script/lua_ref.h"

namespace script {

namespace detail {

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

RefHandle::~RefHandle() {
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (function_) {
            auto it = core_->functions.find(function_);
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

engine::ValueWriter* RefHandle::BeginCall(int nargs) {
    EnvCore& core = *core_;
    if (!core.alive.load(std::memory_order_acquire)) return nullptr;
    if (!core.OnOwnerThread()) {
        engine::Debug::LogError("a Lua callback was called off the main thread; the call is dropped");
        return nullptr;
    }
    lua_State* L = core.Running();
    if (!lua_checkstack(L, nargs + 4)) throw LuaException("Lua stack overflow", "");
    core.calls.push_back({L, lua_gettop(L)});
    lua_pushcfunction(L, Traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    core.callWriter.L = L;
    return &core.callWriter;
}

engine::ValueReader& RefHandle::RunCall(int nargs, int nresults, int& first) {
    EnvCore& core = *core_;
    const EnvCore::PendingCall call = core.calls.back();
    CheckTop(call.L, call.top + 2 + nargs, "the arguments of a Lua callback");
    ProtectedCall(call.L, nargs, nresults, call.top + 1);
    first = call.top + 2;
    core.callReader.L = call.L;
    return core.callReader;
}

void RefHandle::EndCall() {
    const EnvCore::PendingCall call = core_->calls.back();
    core_->calls.pop_back();
    if (core_->calls.empty()) core_->callReader.ForgetConverted();
    lua_settop(call.L, call.top);
}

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
        refs.swap(released);
    }
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace detail

// ----- LuaRef

bool LuaRef::operator==(const LuaRef& o) const {
    if (h_ == o.h_) return true;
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
