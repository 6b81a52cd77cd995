// Host objects in Lua: their members by name, method dispatch over overloads, and the metatable of each
// class's objects.
#include <cstdio>
#include <map>
#include <string_view>

#include "script/binding_internal.h"
#include "script/hot_patch.h"

namespace script::detail {

using engine::BindingError;
using engine::TypeInfo;

// Turns the box's pointer into one that owner's members can take. An exact type needs no change, a
// base class goes through UpcastTo, and an engine object gets a last try through fromObject.
// Throws when all of them fail, so the result is not null on those later paths.
void* SelfAs(const Box* b, const TypeInfo* owner) {
    if (b->type == owner) return b->ptr;
    void* p = b->type->UpcastTo(b->ptr, owner);
    if (!p && b->kind == Box::Kind::Engine && owner->fromObject) p = owner->fromObject(b->object);
    if (!p) throw BindingError("a " + b->type->fullName + " is not a " + owner->fullName);
    return p;
}

// Value and Type boxes do not pass. The recorded type is tried first; fromObject works on the
// object itself, so Alive() has to be tested before it.
bool IsOfClass(const Box* b, const TypeInfo* cls) {
    if (b->kind != Box::Kind::Engine && b->kind != Box::Kind::Plain) return false;
    if (b->type == cls || b->type->IsSubclassOf(cls)) return true;
    return b->kind == Box::Kind::Engine && cls->engineObject && cls->fromObject && b->Alive() && cls->fromObject(b->object);
}

namespace {
std::string DestroyedText(const Box* b, std::string_view member) {
    return b->type->fullName + " has been destroyed (accessing '" + std::string(member) + "')";
}

}  // namespace

// Searches from the most derived class up, fields before properties at each level, and assigns
// through the first match that has a setter. self points to an object of type, so it is upcast to
// the level that declares the member. False means nothing was assigned.
bool SetMember(const TypeInfo* type, void* self, const std::string& name, engine::ValueReader& r, int slot) {
    for (const TypeInfo* t = type; t; t = t->base) {
        for (const auto& f : t->fields)
            if (f.name == name && f.bindSet) return f.bindSet(type->UpcastTo(self, t), r, slot), true;
        for (const auto& p : t->properties)
            if (p.name == name && !p.isStatic && p.bindSet) return p.bindSet(type->UpcastTo(self, t), r, slot), true;
    }
    return false;
}

int IsNullFunction(lua_State* L) {
    Box* b = ToBox(L, 1);
    // A missing argument, nil and a box whose object is gone all count as null.
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (b && !b->Alive()));
    return 1;
}

int BoxGc(lua_State* L) {
    if (Box* b = ToBox(L, 1)) {
        // Lua owns and frees the userdata block, so the destructor is called by hand and nothing
        // is deleted.
        b->~Box();
        b->magic = 0;
    }
    return 0;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return luaL_tolstring(L, 1, nullptr), 1;
    char address[32];
    std::snprintf(address, sizeof address, "%p", b->ptr);
    switch (b->kind) {
        case Box::Kind::Engine:
            if (b->Alive())
                lua_pushfstring(L, "%s (%s)", b->object->name().c_str(), b->type->fullName.c_str());
            else
                lua_pushfstring(L, "null (%s)", b->type->fullName.c_str());
            break;
        case Box::Kind::Plain: lua_pushfstring(L, "%s: %s", b->type->fullName.c_str(), address); break;
        case Box::Kind::Value: lua_pushfstring(L, "%s: %s", b->ops->name, address); break;
        case Box::Kind::Type: lua_pushfstring(L, "Type: %s", b->type->fullName.c_str()); break;
    }
    return 1;
}

namespace {

// Picks a candidate for n arguments starting at slot base. With overloads of arity 1 and 3, two
// arguments match nothing in the first pass, and the second pass takes the one of arity 3.
const MethodGroup::Candidate& Choose(const MethodGroup& g, StackReader& r, int base, int n) {
    const auto& cs = g.candidates;
    if (cs.size() == 1) {
        if (cs[0].method->arity < n)
            throw BindingError("'" + g.display + "' takes " + std::to_string(cs[0].method->arity) + " arguments, got " + std::to_string(n));
        return cs[0];
    }
    // By count: the overloads taking exactly n, else those taking more (the rest read as nil); then by
    // type. A single overload of the count is taken as it is, so its own argument error is reported.
    for (int pass = 0; pass < 2; ++pass) {
        const MethodGroup::Candidate* best = nullptr;
        const MethodGroup::Candidate* only = nullptr;
        int bestScore = -1, counted = 0;
        for (const auto& c : cs) {
            int arity = c.method->arity;
            if (pass == 0 ? arity != n : arity <= n) continue;
            ++counted;
            only = &c;
            int score = c.method->match ? c.method->match(r, base) : 0;
            // Strictly greater, so on equal scores the earlier candidate wins; FillMembers adds
            // derived classes first, which puts their overloads ahead of those of a base. A
            // negative score leaves best unset.
            if (score > bestScore) {
                best = &c;
                bestScore = score;
            }
        }
        if (best) return *best;
        if (counted == 1) return *only;
        // Several overloads had the right count but none fit by type, so wider ones are not tried
        // and the error lists the argument types.
        if (counted > 1) break;
    }
    std::string types;
    for (int i = 0; i < n; ++i) types += (i ? ", " : "") + Describe(r.L, base + i);
    throw BindingError("no overload of '" + g.display + "' takes (" + types + ")");
}

int Call(lua_State* L, const MethodGroup::Candidate& c, void* self, StackReader& r, int base, int n) {
    // Lua leaves LUA_MINSTACK free slots to a C function: enough unless arguments are missing or many.
    const int arity = c.method->arity;
    // Arity 10 with 4 arguments asks for 6 + 10 + 8 = 24 slots; arity 3 with 3 arguments asks for
    // none.
    if (arity > n || arity > 8) Check(L, std::max(arity - n, 0) + arity + 8);
    r.SetArgCount(std::max(arity, n));
    StackWriter w(L);
    // A member registered for reflection only has no script call.
    if (!c.method->call) throw BindingError("'" + c.method->name + "' cannot be called from scripts");
    const StackMark mark(L);
    const int results = c.method->call(self, r, base, w);
    mark.Expect(L, results, c.method->name.c_str());
    return results;
}

// Counts arguments from base to the stack top: base is 1 for static methods and 2 where slot 1 is
// not an argument.
int Dispatch(lua_State* L, const MethodGroup& g, void* self, int base) {
    int n = lua_gettop(L) - base + 1;
    StackReader r(L, base, n, g.display.c_str());
    return Call(L, Choose(g, r, base, n), self, r, base, n);
}

int InstanceMethodUnpatched(lua_State* L) {
    return Guarded(L, [L] {
        const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
        Box* b = ToBox(L, 1);
        if (b && b->kind == Box::Kind::Engine && !b->Alive()) throw BindingError(DestroyedText(b, g.display));
        if (!b || !IsOfClass(b, g.cls)) throw BindingError("calling '" + g.display + "' on bad self (" + Describe(L, 1) + "; call methods with ':')");
        if (g.candidates.size() == 1) return Dispatch(L, g, SelfAs(b, g.candidates[0].owner), 2);
        // The owner depends on the overload chosen.
        int n = lua_gettop(L) - 1;
        StackReader r(L, 2, n, g.display.c_str());
        const auto& c = Choose(g, r, 2, n);
        return Call(L, c, SelfAs(b, c.owner), r, 2, n);
    });
}

int StaticMethodUnpatched(lua_State* L) {
    return Guarded(L, [L] {
        const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
        return Dispatch(L, g, nullptr, 1);
    });
}

char kPatchCache;  // registry key: patch entry id -> the replacement compiled in this VM

const HotPatch::Entry* PatchOf(const MethodGroup& g) {
    std::uint64_t generation = HotPatch::generation();
    if (generation == 0 || g.candidates.empty()) return nullptr;
    if (g.patchGeneration != generation) {
        g.patch = HotPatch::Find(g.cls, g.candidates.front().owner, g.candidates.front().method->name, g.isStatic);
        g.patchGeneration = generation;
    }
    return static_cast<const HotPatch::Entry*>(g.patch);
}

// Runs the patch's replacement of the group with the arguments on the stack; no C++ object with a
// destructor lives in this frame, since Lua errors unwind it.
int CallPatched(lua_State* L, const MethodGroup& g, const HotPatch::Entry& e) {
    const lua_Integer id = static_cast<lua_Integer>(e.id);
    luaL_checkstack(L, 8, "patched call");
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPatchCache) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kPatchCache);
    }
    if (lua_rawgeti(L, -1, id) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        // The entry may be replaced while its chunk runs (it may load a patch): copy what is needed.
        lua_pushstring(L, e.display.c_str());
        if (LoadText(L, e.source.data(), e.source.size(), e.chunkName.c_str()) != LUA_OK) lua_error(L);
        lua_pushlightuserdata(L, const_cast<MethodGroup*>(&g));
        lua_pushcclosure(L, g.isStatic ? StaticMethodUnpatched : InstanceMethodUnpatched, 1);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) != LUA_TFUNCTION)
            return luaL_error(L, "the patch of %s did not return a function", lua_tostring(L, -2));
        lua_remove(L, -2);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, id);
    }
    lua_remove(L, -2);  // the cache
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int InstanceMethod(lua_State* L) {
    const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (const HotPatch::Entry* e = PatchOf(g)) return CallPatched(L, g, *e);
    return InstanceMethodUnpatched(L);
}

int StaticMethod(lua_State* L) {
    const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (const HotPatch::Entry* e = PatchOf(g)) return CallPatched(L, g, *e);
    return StaticMethodUnpatched(L);
}

// __index of objects: upvalue 1 is the class's member table.

// The box at 1 when it is an object of the class in upvalue 2 (the metamethod may be called on
// anything), else null.
Box* SelfOfClass(lua_State* L) {
    Box* b = ToBox(L, 1);
    const auto* cls = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!b || (b->kind != Box::Kind::Engine && b->kind != Box::Kind::Plain) || !b->type || !cls) return nullptr;
    return b->type == cls || b->type->IsSubclassOf(cls) ? b : nullptr;
}

int BadSelf(lua_State* L, const char* what) {
    const auto* cls = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    return luaL_error(L, "bad self for %s of %s (got %s)", what, cls ? cls->fullName.c_str() : "?", luaL_typename(L, 1));
}

// __index of objects: upvalue 1 is the class's member table, 2 the class.
int ObjectIndex(lua_State* L) {
    Box* b = SelfOfClass(L);
    if (!b) return BadSelf(L, "a member lookup");
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION) {
        if (b->kind == Box::Kind::Engine && !b->Alive() && lua_tocfunction(L, -1) != IsNullFunction)
            return luaL_error(L, "%s has been destroyed (accessing '%s')", b->type->fullName.c_str(), lua_tostring(L, 2));
        return 1;
    }
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, b, e] {
            if (!b->Alive()) throw BindingError(DestroyedText(b, e->display));
            void* self = SelfAs(b, e->owner);
            StackWriter w(L);
            const StackMark mark(L);
            if (e->field)
                e->field->bindGet(self, b->Owner(), w);
            else
                e->property->bindGet(self, b->Owner(), w);
            mark.Expect(L, 1, e->display.c_str());
            return 1;
        });
    }
    if (b->kind == Box::Kind::Engine && !b->Alive())
        return luaL_error(L, "%s has been destroyed (accessing '%s')", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
    return luaL_error(L, "%s has no member '%s'", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
}

int ObjectNewIndex(lua_State* L) {
    Box* b = SelfOfClass(L);
    if (!b) return BadSelf(L, "an assignment");
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, b, e] {
            if (!b->Alive()) throw BindingError(DestroyedText(b, e->display));
            const auto& set = e->field ? e->field->bindSet : e->property->bindSet;
            if (!set) throw BindingError("'" + e->display + "' is read-only");
            StackReader r(L, 3, 0, e->display.c_str());
            set(SelfAs(b, e->owner), r, 3);
            return 0;
        });
    }
    if (b->kind == Box::Kind::Engine && !b->Alive())
        return luaL_error(L, "%s has been destroyed (accessing '%s')", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
    return luaL_error(L, "cannot assign '%s' of %s", luaL_tolstring(L, 2, nullptr), b->type->fullName.c_str());
}

}  // namespace

// There is no self, and slot 1 is skipped, so arguments count from slot 2.
int DispatchConstructor(lua_State* L, const MethodGroup& g) { return Dispatch(L, g, nullptr, 2); }

// The group's address goes into Lua as light userdata, so core.groups must keep its elements in
// place as it grows.
MethodGroup& NewGroup(EnvCore& core, const TypeInfo* cls, const std::string& name, bool isStatic) {
    MethodGroup& g = core.groups.emplace_back();
    g.display = cls->fullName + "." + name;
    g.cls = cls;
    g.isStatic = isStatic;
    return g;
}

// Fills the table on top of the stack, walking from type up through its bases. A derived name
// hides the same field or property further up, while methods of one name are gathered from all
// levels into one group, unless a field or property took the name first. If a class has Move(a)
// and its base has Move(a, b), both become candidates.
void FillMembers(lua_State* L, EnvCore& core, const TypeInfo* type, bool statics) {
    std::map<std::string, MethodGroup*> groups;
    std::map<std::string, bool> taken;  // name -> is a method group
    for (const TypeInfo* t = type; t; t = t->base) {
        for (const auto& f : t->fields) {
            if (statics || taken.count(f.name)) continue;
            taken[f.name] = false;
            MemberEntry& e = core.members.emplace_back();
            e.field = &f;
            e.owner = t;
            e.display = type->fullName + "." + f.name;
            lua_pushlightuserdata(L, &e);
            lua_setfield(L, -2, f.name.c_str());
        }
        for (const auto& p : t->properties) {
            if (p.isStatic != statics || taken.count(p.name)) continue;
            taken[p.name] = false;
            MemberEntry& e = core.members.emplace_back();
            e.property = &p;
            e.owner = t;
            e.display = type->fullName + "." + p.name;
            lua_pushlightuserdata(L, &e);
            lua_setfield(L, -2, p.name.c_str());
        }
        for (const auto& m : t->methods) {
            if (m.isStatic != statics) continue;
            auto it = taken.find(m.name);
            if (it != taken.end() && !it->second) continue;
            MethodGroup*& g = groups[m.name];
            if (!g) {
                g = &NewGroup(core, type, m.name, statics);
                taken[m.name] = true;
            }
            // Records the declaring class t, not type, because SelfAs must convert self to the
            // class that the method expects.
            g->candidates.push_back({&m, t});
        }
    }
    for (auto& [name, g] : groups) {
        lua_pushlightuserdata(L, g);
        lua_pushcclosure(L, statics ? StaticMethod : InstanceMethod, 1);
        lua_setfield(L, -2, name.c_str());
    }
    if (!statics && type->engineObject) {
        // Set last, so it replaces a member that happens to be called IsNull.
        lua_pushcfunction(L, IsNullFunction);
        lua_setfield(L, -2, "IsNull");
    }
}

namespace {

// Compares by value, and just for two plain boxes of the very same type; a derived type on one
// side compares unequal. Lua checks for the same userdata before it calls this.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->kind == Box::Kind::Plain && b->kind == Box::Kind::Plain && a->type == b->type &&
                           a->type->equals && a->type->equals(a->ptr, b->ptr));
    return 1;
}

// Lua operators on values of a class that defines them as static op_* methods: a + b calls
// op_Addition(a, b) with the overloads of the class (a number on either side included).
struct OperatorName {
    const char* method;
    const char* metamethod;
};
constexpr OperatorName kOperators[] = {
    {"op_Addition", "__add"}, {"op_Subtraction", "__sub"},    {"op_Multiply", "__mul"},
    {"op_Division", "__div"}, {"op_Modulus", "__mod"},        {"op_UnaryNegation", "__unm"},
    {"op_Equality", "__eq"},  {"op_LessThan", "__lt"},        {"op_LessThanOrEqual", "__le"},
};

// Lua hands a unary metamethod its operand twice.
int UnaryOperator(lua_State* L) {
    // Without this the copy would count as a second argument, and a lone op_UnaryNegation of arity
    // 1 would be rejected.
    lua_settop(L, 1);
    return StaticMethod(L);
}

// True when an operator was installed under `op.metamethod` in the table on top of the stack.
bool AddOperator(lua_State* L, EnvCore& core, const TypeInfo* type, const OperatorName& op) {
    // The group is created at the first match, so a class without the operator adds none; later
    // matches, base classes included, become overloads.
    MethodGroup* g = nullptr;
    for (const TypeInfo* t = type; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.isStatic && m.name == op.method) {
                if (!g) g = &NewGroup(core, type, m.name, true);
                g->candidates.push_back({&m, t});
            }
    if (!g) return false;
    lua_pushlightuserdata(L, g);
    lua_pushcclosure(L, std::string_view(op.metamethod) == "__unm" ? UnaryOperator : StaticMethod, 1);
    lua_setfield(L, -2, op.metamethod);
    return true;
}

void BuildObjectMetatable(lua_State* L, EnvCore& core, const TypeInfo* type) {
    lua_createtable(L, 0, 8);
    lua_newtable(L);
    FillMembers(L, core, type, false);
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ObjectIndex, 2);
    lua_setfield(L, -3, "__index");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ObjectNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    bool ownEquality = false;
    for (const OperatorName& op : kOperators)
        if (AddOperator(L, core, type, op) && std::string_view(op.metamethod) == "__eq") ownEquality = true;
    if (type->equals && !ownEquality) {
        lua_pushcfunction(L, BoxEq);
        lua_setfield(L, -2, "__eq");
    }
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__metatable");
}


}  // namespace

// Leaves the class's metatable on the stack, built at first use and later found by the address of
// its TypeInfo, so that address must stay the same while the VM lives.
void PushClassMetatable(lua_State* L, const TypeInfo* type) {
    EnvCore& core = EnvCore::Of(L);
    Check(L, 8);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.metatables);
    if (lua_rawgetp(L, -1, type) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    BuildObjectMetatable(L, core, type);
    // The copy goes into the cache table at -3 and the other stays as the result, once the cache
    // table below it is removed.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, type);
    lua_remove(L, -2);
}

}  // namespace script::detail
