// Class tables (static members, constructors, nested types), enumeration tables, the namespace tables
// under the Host root, and type values.
#include "script/binding_internal.h"

namespace script::detail {

using engine::BindingError;
using engine::TypeInfo;

// Turns registered host types into Lua tables that are built on first use and resolve names
// lazily. A lookup such as Host.UI.Button runs NamespaceIndex at each step, which asks the type
// registry and caches what it finds as a raw field, so the next read bypasses the metamethod.
// PushClassTable keeps one table per type in the environment's classTables, and scripts use a
// class through ClassIndex, ClassNewIndex and Construct. OpenBinding has to run first, because it
// creates the registry tables that PushClassTable reads and sets the Host global.
char kTypeMeta;

namespace {

// Only the address matters: it is a light userdata key for the miss counter, so the counter can
// sit in the same table as member names without clashing with a string key.
char kMissCount;
constexpr lua_Integer kMaxMisses = 512;

// Remembers (up to a bound) that the string at `key` names nothing in the lookup table `cache`, so a
// repeated miss is one table read instead of a registry search.
void RememberMiss(lua_State* L, int cache, int key) {
    // An absent counter reads as nil, which lua_tointeger turns into 0, so the cache needs no
    // setup. `cache` and `key` must be pseudo or absolute indices, since the pushes here would
    // shift relative ones.
    lua_rawgetp(L, cache, &kMissCount);
    const lua_Integer misses = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (misses >= kMaxMisses) return;
    lua_pushinteger(L, misses + 1);
    lua_rawsetp(L, cache, &kMissCount);
    lua_pushvalue(L, key);
    // False marks the miss, because storing nil would leave no entry behind.
    lua_pushboolean(L, 0);
    lua_rawset(L, cache);
}

// __index of class tables: upvalue 1 the static members (and remembered misses), 2 the type.
int ClassIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);  // the class table: results are cached on it
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION) {
        // Cached on the class table: later lookups are plain table reads.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    }
    // Static properties are not cached on the class table: the getter has to run on each read, and
    // a raw field would also keep later assignments from reaching ClassNewIndex.
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, e] {
            StackWriter w(L);
            const StackMark mark(L);
            e->property->bindGet(nullptr, nullptr, w);
            mark.Expect(L, 1, e->display.c_str());
            return 1;
        });
    }
    if (t == LUA_TBOOLEAN) {
        lua_pushnil(L);
        return 1;
    }
    lua_pop(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    return Guarded(L, [L, type] {
        Check(L, 4);
        // A nested type is searched under the outer type's full name, so Inner read on Game.Outer
        // becomes Game.Outer.Inner. This comes after the static members, which therefore win over
        // a nested type of the same name.
        std::string nested = type->fullName + "." + lua_tostring(L, 2);
        const TypeInfo* n = engine::TypeRegistry::Get().FindFull(nested);
        if (!n) {
            RememberMiss(L, lua_upvalueindex(1), 2);
            lua_pushnil(L);
            return 1;
        }
        PushClassTable(L, n);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
}

// Runs for names that are not raw fields of the class table. It reads the same static-member table
// as ClassIndex, and only a property entry with a setter accepts the value, taken from slot 3.
int ClassNewIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, e] {
            if (!e->property->bindSet) throw BindingError("'" + e->display + "' is read-only");
            StackReader r(L, 3, 0, e->display.c_str());
            e->property->bindSet(nullptr, r, 3);
            return 0;
        });
    }
    return luaL_error(L, "cannot assign '%s' of class %s", luaL_tolstring(L, 2, nullptr), type->fullName.c_str());
}

// __call of class tables: upvalue 1 the constructor group (or none), 2 the type.
int Construct(lua_State* L) {
    return Guarded(L, [L] {
        const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
        // A null light userdata comes back as a null pointer, so a type without a constructor
        // group falls through to the default creation below.
        if (const auto* g = static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)))) return DispatchConstructor(L, *g);
        if (type->noConstructor || type->engineObject || !type->create)
            throw BindingError(type->fullName + " cannot be constructed from Lua");
        if (lua_gettop(L) > 1) throw BindingError(type->fullName + "'s constructor takes no arguments");
        std::shared_ptr<void> obj = type->create();
        // The pointer is read before the move, since obj is empty afterwards and the order in
        // which arguments are evaluated is not fixed.
        void* p = obj.get();
        StackWriter(L).PlainObject(std::move(obj), p, type);
        return 1;
    });
}

int ClassToString(lua_State* L) {
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1)) return luaL_error(L, "bad self (class expected, got %s)", luaL_typename(L, 1));
    lua_getfield(L, -1, "__name");
    lua_pushfstring(L, "class %s", lua_tostring(L, -1));
    return 1;
}

// Names a class or enumeration table's metatable after its type and locks it: the metatable on the
// stack top is finished and set on the table below it.
void SealTypeMetatable(lua_State* L, const TypeInfo* type) {
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_setfield(L, -2, "__hosttype");
    lua_pushstring(L, type->fullName.c_str());
    // With this field set, getmetatable in a script returns the name and setmetatable raises an
    // error.
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

// Leaves the new class table on the stack. It starts empty, so the first read of a name reaches
// ClassIndex; the static members live in a separate table that ClassIndex and ClassNewIndex share
// as upvalue 1.
void BuildClassTable(lua_State* L, EnvCore& core, const TypeInfo* type) {
    lua_newtable(L);
    lua_createtable(L, 0, 8);
    lua_newtable(L);
    FillMembers(L, core, type, true);
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ClassIndex, 2);
    lua_setfield(L, -3, "__index");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ClassNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    MethodGroup* ctors = nullptr;
    if (!type->constructors.empty() && !type->noConstructor) {
        ctors = &NewGroup(core, type, type->name, true);
        // The group keeps pointers into type->constructors, so that container must stay in place
        // for as long as the class table can be called.
        for (const auto& c : type->constructors) ctors->candidates.push_back({&c, type});
    }
    lua_pushlightuserdata(L, ctors);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, Construct, 2);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, ClassToString);
    lua_setfield(L, -2, "__tostring");
    SealTypeMetatable(L, type);
}

// Enumeration tables read Name -> value and value -> name; they are read-only, and pairs() gives the
// names with their values.
int EnumNewIndex(lua_State* L) { return luaL_error(L, "enumeration values are read-only"); }

// Walks the lookup table captured by EnumPairs. That table holds both directions, so integer keys
// are skipped: popping the value leaves the key for the next lua_next.
int EnumNext(lua_State* L) {
    lua_settop(L, 2);
    while (lua_next(L, lua_upvalueindex(1))) {
        if (lua_type(L, -2) == LUA_TSTRING) return 2;
        lua_pop(L, 1);
    }
    return 0;
}

// The enumeration table itself has no entries, so plain iteration would find nothing; they are in
// the metatable's __index table. That table becomes the iterator's upvalue, and the state and
// start key are nil.
int EnumPairs(lua_State* L) {
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1)) return luaL_error(L, "bad self (enumeration expected, got %s)", luaL_typename(L, 1));
    if (lua_getfield(L, -1, "__index") != LUA_TTABLE) return luaL_error(L, "bad self (enumeration expected)");
    lua_pushcclosure(L, EnumNext, 1);
    lua_pushnil(L);
    lua_pushnil(L);
    return 3;
}

// The entries go into the __index table and the outer table stays empty, so even an assignment to
// an existing name reaches EnumNewIndex. With names A = 0 and B = 0 in that order, both read as 0
// while 0 reads as A.
void BuildEnumTable(lua_State* L, const TypeInfo* type) {
    lua_newtable(L);
    lua_createtable(L, 0, 7);
    lua_createtable(L, 0, static_cast<int>(type->enumValues.size() * 2));
    for (const auto& [name, value] : type->enumValues) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, name.c_str());
        lua_pushinteger(L, value);
        lua_rawget(L, -2);
        bool named = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!named) {  // the first name of a value is its name
            lua_pushstring(L, name.c_str());
            lua_rawseti(L, -2, value);
        }
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, EnumNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, EnumPairs);
    lua_setfield(L, -2, "__pairs");
    SealTypeMetatable(L, type);
}

// ----- namespaces and the Host root

bool IsNamespace(const std::string& prefix) {
    // The dot keeps whole segments apart: UI matches UI.Button but not UIKit.Button.
    const std::string dotted = prefix + ".";
    for (const TypeInfo* t : engine::TypeRegistry::Get().All())
        if (t->fullName.compare(0, dotted.size(), dotted) == 0) return true;
    return false;
}

void PushNamespace(lua_State* L, const std::string& prefix);

// __index of namespace tables: upvalue 1 the namespace's dotted prefix ("" for Host), 2 the names
// known to be neither a class nor a namespace.
int NamespaceIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);  // the namespace table: results are cached on it
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
        lua_pushnil(L);
        return 1;
    }
    lua_pop(L, 1);
    return Guarded(L, [L] {
        Check(L, 4);
        std::string prefix = lua_tostring(L, lua_upvalueindex(1));
        std::string full = prefix.empty() ? lua_tostring(L, 2) : prefix + "." + lua_tostring(L, 2);
        // Classes are tried before namespaces, so a name that is both gives the class table, and
        // its ClassIndex then finds the longer names as nested types.
        if (const TypeInfo* t = engine::TypeRegistry::Get().FindFull(full))
            PushClassTable(L, t);
        else if (IsNamespace(full))
            PushNamespace(L, full);
        else {
            RememberMiss(L, lua_upvalueindex(2), 2);
            lua_pushnil(L);
            return 1;
        }
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
}

void PushNamespace(lua_State* L, const std::string& prefix) {
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushstring(L, prefix.c_str());
    lua_newtable(L);
    lua_pushcclosure(L, NamespaceIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, prefix.empty() ? "Host" : ("Host." + prefix).c_str());
    lua_setfield(L, -2, "__name");
    lua_setmetatable(L, -2);
}

int TypeOfFunction(lua_State* L) {
    return Guarded(L, [L] {
        StackReader r(L, 1, 1, "typeof");
        const TypeInfo* t = r.ToType(1);
        if (!t) throw BindingError("bad argument #1 to 'typeof' (type expected, got nil)");
        StackWriter(L).Type(t);
        return 1;
    });
}

// ----- Type values

int TypeIndex(lua_State* L) {
    Box* b = ToBox(L, 1);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!b || b->kind != Box::Kind::Type || !b->type || !key) return 0;
    std::string_view k = key;
    if (k == "Name")
        lua_pushstring(L, b->type->name.c_str());
    else if (k == "FullName")
        lua_pushstring(L, b->type->fullName.c_str());
    else if (k == "IsEnum")
        lua_pushboolean(L, b->type->IsEnum());
    else
        return 0;
    return 1;
}


// Returns a registry reference to a table with weak values, so a cache entry does not keep its
// value alive and disappears once nothing else refers to it.
int NewWeakTable(lua_State* L) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

// Pushes exactly one value, the type's table. Reusing the stored one keeps class tables comparable
// with == and preserves the fields already cached on them. Check can throw, so the metamethods
// call this inside Guarded.
void PushClassTable(lua_State* L, const TypeInfo* type) {
    EnvCore& core = EnvCore::Of(L);
    Check(L, 8);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.classTables);
    if (lua_rawgetp(L, -1, type) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    if (type->IsEnum())
        BuildEnumTable(L, type);
    else
        BuildClassTable(L, core, type);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, type);
    lua_remove(L, -2);
}

void OpenBinding(lua_State* L) {
    EnvCore& core = EnvCore::Of(L);
    core.objectCache = NewWeakTable(L);
    core.typeCache = NewWeakTable(L);
    core.valueCache = NewWeakTable(L);
    lua_newtable(L);
    core.metatables = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    core.classTables = luaL_ref(L, LUA_REGISTRYINDEX);

    OpenContainers(L);
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, TypeIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushliteral(L, "Type");
    lua_setfield(L, -2, "__metatable");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTypeMeta);

    PushNamespace(L, "");
    // These are raw fields of Host, so they are found before NamespaceIndex runs and win over a
    // type or namespace of the same name.
    lua_pushcfunction(L, TypeOfFunction);
    lua_setfield(L, -2, "typeof");
    lua_pushcfunction(L, IsNullFunction);
    lua_setfield(L, -2, "IsNull");
    lua_setglobal(L, "Host");
}

}  // namespace script::detail
