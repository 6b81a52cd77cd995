// Checked references from host code to Lua values: any value, tables and functions. Each one knows
// its VM's alive token: once the VM is disposed it reads as invalid and calls through it fail cleanly.
// They cross to and from Lua through Marshal like any host value, so members and callbacks can take
// and return them.
#pragma once

#include <memory>
#include <string_view>
#include <tuple>

#include "engine/marshal.h"
#include "script/lua_exception.h"
#include "script/stack.h"

namespace script {

class LuaTable;
class LuaFunction;

class LuaRef {
  public:
    LuaRef() = default;
    explicit LuaRef(std::shared_ptr<detail::RefHandle> h) : h_(std::move(h)) {}

    // Refers to a value of a VM that is still alive.
    bool IsValid() const { return h_ && h_->Alive(); }
    explicit operator bool() const { return IsValid(); }
    // LUA_TNIL for none and for a value of a disposed VM.
    int Type() const { return IsValid() ? h_->type() : LUA_TNIL; }
    // The same Lua value (handles of the same value compare equal too).
    bool operator==(const LuaRef& o) const;
    const std::shared_ptr<detail::RefHandle>& handle() const { return h_; }

  protected:
    std::shared_ptr<detail::RefHandle> h_;
};

// Any Lua value.
class LuaValue : public LuaRef {
  public:
    using LuaRef::LuaRef;
    bool IsNil() const { return Type() == LUA_TNIL; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    LuaTable AsTable() const;        // invalid unless a table
    LuaFunction AsFunction() const;  // invalid unless a function
    // The value converted as a host value of type T (throws BindingError when it does not fit).
    template <class T>
    T As() const;
};

// A table. Element access is raw (no metamethods); Call looks the method up like Lua does.
class LuaTable : public LuaRef {
  public:
    using LuaRef::LuaRef;

    template <class V = LuaValue, class K>
    V RawGet(const K& key) const;
    template <class K, class V>
    void RawSet(const K& key, const V& value) const;
    std::int64_t Length() const;
    // t:method(args...): throws LuaException on a Lua error or when the method is missing.
    template <class R = void, class... A>
    R Call(std::string_view method, const A&... args) const;
};

class LuaFunction : public LuaRef {
  public:
    using LuaRef::LuaRef;

    // Calls on the VM's thread; throws LuaException on a Lua error, and when the VM is gone.
    template <class R = void, class... A>
    R Call(const A&... args) const;
    // A host callback with the function's identity (equal for the same function).
    template <class Sig>
    Delegate<Sig> ToDelegate() const;
};

namespace detail {
template <class A>
using ArgOf = std::decay_t<const A>;

template <class R>
struct Results {
    static constexpr int count = 1;
    static R Read(engine::ValueReader& r, int first) { return engine::Marshal<R>::Read(r, first); }
};
template <>
struct Results<void> {
    static constexpr int count = 0;
};
template <class... R>
struct Results<std::tuple<R...>> {
    static constexpr int count = sizeof...(R);
    static std::tuple<R...> Read(engine::ValueReader& r, int first) {
        return ReadAll(r, first, std::index_sequence_for<R...>{});
    }
    template <size_t... I>
    static std::tuple<R...> ReadAll(engine::ValueReader& r, int first, std::index_sequence<I...>) {
        return std::tuple<R...>{engine::Marshal<R>::Read(r, first + static_cast<int>(I))...};
    }
};

// Restores a stack top when it goes out of scope.
struct StackTop {
    lua_State* L;
    int top;
    explicit StackTop(lua_State* s) : L(s), top(lua_gettop(s)) {}
    ~StackTop() { lua_settop(L, top); }
};

// Calls the function at the top of the stack (message handler below it) with host arguments.
template <class R, class... A>
R CallOnStack(lua_State* L, const A&... args) {
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 4)) throw LuaException("Lua stack overflow", "");
    const int fn = lua_gettop(L);  // the results replace the function
    StackWriter w(L);
    (engine::Marshal<ArgOf<A>>::Write(w, args), ...);
    CheckTop(L, fn + static_cast<int>(sizeof...(A)), "the arguments of a call into Lua");
    ProtectedCall(L, static_cast<int>(sizeof...(A)), Results<R>::count);
    if constexpr (!std::is_void_v<R>) {
        StackReader r(L);
        return Results<R>::Read(r, fn);
    }
}

// Pushes the message handler and the referenced value (a function to call).
lua_State* BeginRefCall(const RefHandle& h);
}  // namespace detail

template <class T>
T LuaValue::As() const {
    if (!IsValid()) {
        if constexpr (std::is_default_constructible_v<T>) return T{};
    }
    lua_State* L = h_->core().Running();
    detail::StackTop restore(L);
    h_->Push(L);
    detail::StackReader r(L);
    return engine::Marshal<T>::Read(r, lua_gettop(L));
}

template <class V, class K>
V LuaTable::RawGet(const K& key) const {
    if (!IsValid()) return V{};
    lua_State* L = h_->core().Running();
    detail::StackTop restore(L);
    lua_checkstack(L, 4);
    h_->Push(L);
    detail::StackWriter w(L);
    engine::Marshal<detail::ArgOf<K>>::Write(w, key);
    lua_rawget(L, -2);
    detail::StackReader r(L);
    return engine::Marshal<V>::Read(r, lua_gettop(L));
}

template <class K, class V>
void LuaTable::RawSet(const K& key, const V& value) const {
    if (!IsValid()) throw LuaException("table of a disposed Lua VM", "");
    lua_State* L = h_->core().Running();
    detail::StackTop restore(L);
    lua_checkstack(L, 4);
    h_->Push(L);
    detail::StackWriter w(L);
    engine::Marshal<detail::ArgOf<K>>::Write(w, key);
    if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != lua_tonumber(L, -1)))
        throw engine::BindingError("table index is nil or NaN");
    engine::Marshal<detail::ArgOf<V>>::Write(w, value);
    lua_rawset(L, -3);
}

template <class R, class... A>
R LuaTable::Call(std::string_view method, const A&... args) const {
    if (!IsValid()) throw LuaException("table of a disposed Lua VM", "");
    lua_State* L = detail::BeginRefCall(*h_);  // handler, table
    detail::StackTop restore(L);
    restore.top -= 2;
    int table = lua_gettop(L);
    lua_pushcfunction(L, detail::Traceback);
    lua_pushcfunction(L, [](lua_State* s) {
        lua_gettable(s, 1);
        return 1;
    });
    lua_pushvalue(L, table);
    lua_pushlstring(L, method.data(), method.size());
    detail::ProtectedCall(L, 2, 1);  // handler, method
    if (!lua_isfunction(L, -1))
        throw LuaException("attempt to call a " + std::string(luaL_typename(L, -1)) + " value (method '" +
                               std::string(method) + "')",
                           "");
    lua_remove(L, -2);   // the lookup's handler
    lua_replace(L, -2);  // the method takes the table's place: handler, method
    return detail::CallOnStack<R>(L, *this, args...);
}

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
    if (!h_) throw LuaException("attempt to call a nil value", "");
    if (!h_->Alive()) throw LuaException("call into a disposed Lua VM", "");
    lua_State* L = detail::BeginRefCall(*h_);
    detail::StackTop restore(L);
    restore.top -= 2;
    return detail::CallOnStack<R>(L, args...);
}

template <class Sig>
Delegate<Sig> LuaFunction::ToDelegate() const {
    if (!h_ || h_->type() != LUA_TFUNCTION) return {};
    return [this]<class R, class... A>(std::type_identity<R(A...)>) {
        return engine::MakeScriptDelegate<R, A...>(h_);
    }(std::type_identity<Sig>{});
}

}  // namespace script

namespace engine {

namespace detail {
template <class T>
struct ScriptRefMarshal {
    static T Read(ValueReader& r, int s) {
        auto& sr = static_cast<script::detail::StackReader&>(r);
        int t = lua_type(sr.L, s);
        if (t == LUA_TNIL || t == LUA_TNONE) return T{};
        if constexpr (std::is_same_v<T, script::LuaTable>) {
            if (t != LUA_TTABLE) r.Mismatch(s, "table");
        } else if constexpr (std::is_same_v<T, script::LuaFunction>) {
            if (t != LUA_TFUNCTION) r.Mismatch(s, "function");
        }
        return T(script::detail::EnvCore::Of(sr.L).Reference(sr.L, s));
    }
    static void Write(ValueWriter& w, const T& v) {
        auto& sw = static_cast<script::detail::StackWriter&>(w);
        if (!v.IsValid()) return lua_pushnil(sw.L);
        if (&v.handle()->core() != &script::detail::EnvCore::Of(sw.L))
            ThrowBinding("a Lua value cannot move to another VM");
        lua_checkstack(sw.L, 2);
        v.handle()->Push(sw.L);
    }
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        if (t == ScriptType::None) return 1;
        if constexpr (std::is_same_v<T, script::LuaTable>) return t == ScriptType::Table ? 2 : 0;
        if constexpr (std::is_same_v<T, script::LuaFunction>) return t == ScriptType::Function ? 2 : 0;
        return 1;
    }
};
}  // namespace detail

template <>
struct Marshal<script::LuaValue> : detail::ScriptRefMarshal<script::LuaValue> {};
template <>
struct Marshal<script::LuaTable> : detail::ScriptRefMarshal<script::LuaTable> {};
template <>
struct Marshal<script::LuaFunction> : detail::ScriptRefMarshal<script::LuaFunction> {};

}  // namespace engine
