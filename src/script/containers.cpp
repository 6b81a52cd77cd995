// Host lists, maps and callbacks as Lua values: indexing from 0, the List and Dictionary members (Add,
// Count, ContainsKey, TryGetValue...), iteration, and calls of host callables.
#include "script/binding_internal.h"

namespace script::detail {

using engine::BindingError;
using engine::BoxOps;

// Gives boxed host containers and callbacks their Lua operators by forwarding to the function
// pointers in the box's BoxOps. A list or map member goes through ListCall or MapCall to
// ContainerCall, which checks the box at slot 1 and hands over a reader for the arguments and a
// writer for the results. Elements are read from the host object at each access, and only ToTable,
// Keys and Values build copies. OpenContainers registers the four metatables under the addresses
// of these variables.
char kListMeta, kMapMeta, kCallableMeta, kOpaqueMeta;

namespace {

// Throws rather than returning null, so callers run inside Guarded. The ops pointer is read only
// after the kind is known to be Value. Calling list.Add(x) with a dot puts x in slot 1, which is
// why the message hints at the colon.
Box* ValueBox(lua_State* L, int idx, BoxOps::Kind kind) {
    Box* b = ToBox(L, idx);
    if (!b || b->kind != Box::Kind::Value || b->ops->kind != kind)
        throw BindingError(std::string("bad self (") + (kind == BoxOps::Kind::List ? "List" : "Dictionary") +
                           " expected, got " + Describe(L, idx) + "; call methods with ':')");
    return b;
}

// lua_tointegerx also takes floats with an integral value and numeric strings: 2.0 gives 2 and "3"
// gives 3, while 2.5 throws.
std::int64_t IndexArg(lua_State* L, int idx) {
    int ok = 0;
    lua_Integer i = lua_tointegerx(L, idx, &ok);
    if (!ok) throw BindingError("bad index (integer expected, got " + Describe(L, idx) + ")");
    return i;
}

// A member of a host list or map: the box at 1, the arguments after it.
template <BoxOps::Kind K, class F>
int ContainerCall(lua_State* L, F&& f) {
    // Capturing f by reference holds because Guarded runs the lambda before this call returns.
    // Slots given to the reader are plain stack indices, so the first argument after the box is
    // slot 2.
    return Guarded(L, [L, &f] {
        Box* b = ValueBox(L, 1, K);
        StackReader r(L, 2, lua_gettop(L) - 1, b->ops->name);
        StackWriter w(L);
        return f(b, r, w);
    });
}

template <class F>
int ListCall(lua_State* L, F&& f) {
    return ContainerCall<BoxOps::Kind::List>(L, std::forward<F>(f));
}

int ListAdd(lua_State* L) {
    return ListCall(L, [](Box* b, StackReader& r, StackWriter&) {
        b->ops->add(b->ptr, r, 2);
        return 0;
    });
}
int ListInsert(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader& r, StackWriter&) {
        b->ops->insert(b->ptr, IndexArg(L, 2), r, 3);
        return 0;
    });
}
int ListRemoveAt(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader&, StackWriter&) {
        b->ops->removeAt(b->ptr, IndexArg(L, 2));
        return 0;
    });
}
// Shared by IndexOf, Contains and Remove; a negative result means the element is not in the list.
// The function pointer is null for elements that cannot be compared, so it is tested before the
// call.
std::int64_t IndexOf(Box* b, StackReader& r, int slot) {
    if (!b->ops->indexOf) throw BindingError("the elements of this List cannot be compared");
    return b->ops->indexOf(b->ptr, r, slot);
}
int ListIndexOf(lua_State* L) {
    return ListCall(L, [](Box* b, StackReader& r, StackWriter& w) {
        w.Integer(IndexOf(b, r, 2));
        return 1;
    });
}
int ListContains(lua_State* L) {
    return ListCall(L, [](Box* b, StackReader& r, StackWriter& w) {
        w.Bool(IndexOf(b, r, 2) >= 0);
        return 1;
    });
}
int ListRemove(lua_State* L) {
    return ListCall(L, [](Box* b, StackReader& r, StackWriter& w) {
        std::int64_t i = IndexOf(b, r, 2);
        if (i >= 0) b->ops->removeAt(b->ptr, i);
        w.Bool(i >= 0);
        return 1;
    });
}
int ListClear(lua_State* L) {
    return ListCall(L, [](Box* b, StackReader&, StackWriter&) {
        b->ops->clear(b->ptr);
        return 0;
    });
}
int ListToTable(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader&, StackWriter& w) {
        std::int64_t n = b->ops->count(b->ptr);
        Check(L, 4);
        lua_createtable(L, static_cast<int>(n), 0);
        // Host index i goes to Lua index i + 1, so three elements at 0 to 2 land at 1 to 3. Each
        // get must push exactly one value, which lua_rawseti pops.
        for (std::int64_t i = 0; i < n; ++i) {
            b->ops->get(b->ptr, i, w);
            lua_rawseti(L, -2, i + 1);
        }
        return 1;
    });
}
int ListGet(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader&, StackWriter& w) {
        b->ops->get(b->ptr, IndexArg(L, 2), w);
        return 1;
    });
}
int ListSet(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader& r, StackWriter&) {
        b->ops->set(b->ptr, IndexArg(L, 2), r, 3);
        return 0;
    });
}

const luaL_Reg kListMethods[] = {{"Add", ListAdd},         {"Insert", ListInsert}, {"RemoveAt", ListRemoveAt},
                                 {"Remove", ListRemove},   {"Clear", ListClear},   {"Contains", ListContains},
                                 {"IndexOf", ListIndexOf}, {"ToTable", ListToTable}, {"get_Item", ListGet},
                                 {"set_Item", ListSet},    {nullptr, nullptr}};

// Count of a list or map (both answer #).
int ListLength(lua_State* L) {
    return Guarded(L, [L] {
        Box* b = ToBox(L, 1);
        if (!b || b->kind != Box::Kind::Value || (b->ops->kind != BoxOps::Kind::List && b->ops->kind != BoxOps::Kind::Map))
            throw BindingError("bad self (List or Dictionary expected, got " + Describe(L, 1) + ")");
        lua_pushinteger(L, static_cast<lua_Integer>(b->ops->count(b->ptr)));
        return 1;
    });
}

// String keys are member names and anything else is an element index. Count and Length are
// answered as values, the other members come back as functions to call, and an unknown name raises
// an error instead of giving nil.
int ListIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        std::string_view k = lua_tostring(L, 2);
        if (k == "Count" || k == "Length") return ListLength(L);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
        return luaL_error(L, "List has no member '%s'", lua_tostring(L, 2));
    }
    return ListGet(L);
}


// Iteration from index 0, the host's indexing.
int ListNext(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader&, StackWriter& w) {
        // The control value is the last index: nil starts at 0, 0 leads to 1, and with a count of
        // 2 the step to 2 ends the loop. The count is read again at each step, so a change of
        // length during the loop moves the end.
        std::int64_t i = lua_isnil(L, 2) ? 0 : IndexArg(L, 2) + 1;
        if (i >= b->ops->count(b->ptr)) return 0;
        w.Integer(i);
        b->ops->get(b->ptr, i, w);
        return 2;
    });
}

int ListPairs(lua_State* L) {
    lua_pushcfunction(L, ListNext);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

template <class F>
int MapCall(lua_State* L, F&& f) {
    return ContainerCall<BoxOps::Kind::Map>(L, std::forward<F>(f));
}

int MapContainsKey(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter& w) {
        // find pushes the value when it succeeds, so the stack is cut back before the boolean is
        // written.
        int top = lua_gettop(L);
        bool found = b->ops->find(b->ptr, r, 2, w);
        lua_settop(L, top);
        w.Bool(found);
        return 1;
    });
}
int MapTryGetValue(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter& w) {
        int top = lua_gettop(L);
        if (b->ops->find(b->ptr, r, 2, w)) {
            w.Bool(true);
            // The value was pushed first; the swap gives the order found, value.
            lua_insert(L, -2);
            return 2;
        }
        lua_settop(L, top);
        w.Bool(false);
        w.Nil();
        return 2;
    });
}
int MapGet(lua_State* L) {
    return MapCall(L, [](Box* b, StackReader& r, StackWriter& w) {
        if (!b->ops->find(b->ptr, r, 2, w)) w.Nil();
        return 1;
    });
}
int MapSet(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter&) {
        // Assigning nil erases the key, as in a Lua table. Add and set_Item are bound to this
        // function as well, so they do the same with an explicit nil.
        if (lua_isnil(L, 3))
            b->ops->erase(b->ptr, r, 2);
        else
            b->ops->put(b->ptr, r, 2, 3);
        return 0;
    });
}
int MapRemove(lua_State* L) {
    return MapCall(L, [](Box* b, StackReader& r, StackWriter& w) {
        w.Bool(b->ops->erase(b->ptr, r, 2));
        return 1;
    });
}
int MapClear(lua_State* L) {
    return MapCall(L, [](Box* b, StackReader&, StackWriter&) {
        b->ops->clear(b->ptr);
        return 0;
    });
}
// Keys, Values and ToTable copy into Lua tables.
int MapCollect(lua_State* L, int what) {
    // `what` picks the result: 0 the keys and 1 the values, both as arrays from 1, and 2 a table
    // from key to value.
    return MapCall(L, [L, what](Box* b, StackReader& r, StackWriter& w) {
        Check(L, 8);
        lua_newtable(L);
        int out = lua_gettop(L);
        lua_pushnil(L);
        lua_Integer n = 0;
        while (true) {
            // At the top of each round the stack ends with the result table and the previous key,
            // nil at first. next adds the new key and value, each branch uses up the value, and
            // removing the old key puts the new one in the same slot.
            int key = lua_gettop(L);
            if (!b->ops->next(b->ptr, r, key, w)) break;  // pushes key, value
            if (what == 0) {
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                lua_rawseti(L, out, ++n);
            } else if (what == 1) {
                lua_rawseti(L, out, ++n);
            } else {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, out);
            }
            lua_remove(L, key);  // keep the new key for the next step
        }
        lua_settop(L, out);
        return 1;
    });
}
int MapKeys(lua_State* L) { return MapCollect(L, 0); }
int MapValues(lua_State* L) { return MapCollect(L, 1); }
int MapToTable(lua_State* L) { return MapCollect(L, 2); }

const luaL_Reg kMapMethods[] = {{"ContainsKey", MapContainsKey}, {"TryGetValue", MapTryGetValue}, {"Add", MapSet},
                                {"Remove", MapRemove},           {"Clear", MapClear},             {"Keys", MapKeys},
                                {"Values", MapValues},           {"ToTable", MapToTable},         {"get_Item", MapGet},
                                {"set_Item", MapSet},            {nullptr, nullptr}};

// Count and the members are looked up before the entries, so an entry whose key is Keys is not
// reached by indexing; get_Item reads it.
int MapIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        if (std::string_view(lua_tostring(L, 2)) == "Count") return ListLength(L);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
        lua_pop(L, 1);
    }
    return MapGet(L);
}

int MapNext(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter& w) {
        // An absent key becomes nil, which starts the iteration, and extra arguments are dropped.
        lua_settop(L, 2);
        return b->ops->next(b->ptr, r, 2, w) ? 2 : 0;
    });
}

int MapPairs(lua_State* L) {
    lua_pushcfunction(L, MapNext);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int CallableCall(lua_State* L) {
    return Guarded(L, [L] {
        Box* b = ToBox(L, 1);
        if (!b || b->kind != Box::Kind::Value || b->ops->kind != BoxOps::Kind::Callable)
            throw BindingError("bad self (Delegate expected, got " + Describe(L, 1) + ")");
        int n = lua_gettop(L) - 1;
        StackReader r(L, 2, n, "callback");
        StackWriter w(L);
        const StackMark mark(L);
        const int results = b->ops->invoke(b->ptr, r, 2, n, w);
        // Lua takes the results from the top of the stack, so the count that invoke returns is
        // compared with what was pushed since the mark.
        mark.Expect(L, results, "callback");
        return results;
    });
}

// A null function leaves out that metamethod, so Lua's own error answers the operation. `index`
// receives the members table as upvalue 1, empty when `methods` is null. The finished metatable is
// popped into the registry under the address `key`.
void NewValueMetatable(lua_State* L, const void* key, const char* name, const luaL_Reg* methods, lua_CFunction index,
                       lua_CFunction newindex, lua_CFunction len, lua_CFunction pairs, lua_CFunction call) {
    lua_createtable(L, 0, 8);
    if (index) {
        lua_newtable(L);
        if (methods) luaL_setfuncs(L, methods, 0);
        lua_pushcclosure(L, index, 1);
        lua_setfield(L, -2, "__index");
    }
    if (newindex) {
        lua_pushcfunction(L, newindex);
        lua_setfield(L, -2, "__newindex");
    }
    if (len) {
        lua_pushcfunction(L, len);
        lua_setfield(L, -2, "__len");
    }
    if (pairs) {
        lua_pushcfunction(L, pairs);
        lua_setfield(L, -2, "__pairs");
    }
    if (call) {
        lua_pushcfunction(L, call);
        lua_setfield(L, -2, "__call");
    }
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__metatable");
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// Lua passes box, key and value in slots 1 to 3, the layout set_Item has. A name such as Count
// fails in IndexArg, so the members of a list cannot be assigned.
int ListNewIndex(lua_State* L) { return ListSet(L); }
int MapNewIndex(lua_State* L) { return MapSet(L); }

}  // namespace

void OpenContainers(lua_State* L) {
    NewValueMetatable(L, &kListMeta, "List", kListMethods, ListIndex, ListNewIndex, ListLength, ListPairs, nullptr);
    NewValueMetatable(L, &kMapMeta, "Dictionary", kMapMethods, MapIndex, MapNewIndex, ListLength, MapPairs, nullptr);
    NewValueMetatable(L, &kCallableMeta, "Delegate", nullptr, nullptr, nullptr, nullptr, nullptr, CallableCall);
    // Opaque values get no index or call metamethod, so scripts can hold them and pass them on but
    // not look inside.
    NewValueMetatable(L, &kOpaqueMeta, "object", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace script::detail
