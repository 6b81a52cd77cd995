// The Host root, class and enumeration tables, object boxes and their members, and host lists, maps
// and callbacks as Lua values.
#include <cinttypes>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "engine/log.h"
#include "script/lua_ref.h"
#include "script/stack.h"

namespace script::detail {

using engine::BindingError;
using engine::BoxOps;
using engine::ScriptType;
using engine::TypeInfo;

namespace {

// The addresses of these bytes, not their values, are registry keys for the shared metatables.
// OpenBinding stores a metatable under each and StackWriter fetches it with lua_rawgetp. Every Lua
// state has its own registry, so several states can use the same keys.
char kListMeta, kMapMeta, kCallableMeta, kOpaqueMeta, kTypeMeta;

const TypeInfo* ObjectType() { return engine::TypeOf<engine::Object>(); }

// Names a value for error texts. A box of a host object gives its class and a host container gives
// the name in its ops; a value that is no box falls through to Lua's own type name.
std::string Describe(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) {
        switch (b->kind) {
            case Box::Kind::Engine:
            case Box::Kind::Plain: return b->type ? b->type->fullName : "object";
            case Box::Kind::Value: return b->ops->name;
            case Box::Kind::Type: return "Type";
        }
    }
    if (lua_type(L, idx) == LUA_TNONE) return "no value";
    return luaL_typename(L, idx);
}

// The object of a box as a pointer to `owner` (an ancestor of its class).
void* SelfAs(const Box* b, const TypeInfo* owner) {
    // The exact class needs no conversion. Otherwise the registered bases are tried, and for
    // engine objects fromObject is the last resort, because it asks the object itself rather than
    // the class it was boxed as.
    if (b->type == owner) return b->ptr;
    void* p = b->type->UpcastTo(b->ptr, owner);
    if (!p && b->kind == Box::Kind::Engine && owner->fromObject) p = owner->fromObject(b->object);
    if (!p) throw BindingError("a " + b->type->fullName + " is not a " + owner->fullName);
    return p;
}

// Registered ancestry is tested first and works for destroyed objects too. The fromObject fallback
// needs the live object, hence the Alive() check before it; a destroyed object therefore matches
// its boxed class and registered bases, nothing more. Callers must pass a non-null box.
bool IsOfClass(const Box* b, const TypeInfo* cls) {
    if (b->kind != Box::Kind::Engine && b->kind != Box::Kind::Plain) return false;
    if (b->type == cls || b->type->IsSubclassOf(cls)) return true;
    return b->kind == Box::Kind::Engine && cls->engineObject && cls->fromObject && b->Alive() && cls->fromObject(b->object);
}

std::string DestroyedText(const Box* b, std::string_view member) {
    return b->type->fullName + " has been destroyed (accessing '" + std::string(member) + "')";
}

// Lua owns the memory but knows nothing of the C++ members inside. Their destructor runs through
// BoxGc, so each caller must set a metatable with __gc on the result, or the owned pointers would
// not be released.
Box* NewBox(lua_State* L) {
    void* mem = lua_newuserdatauv(L, sizeof(Box), 0);
    return new (mem) Box();
}

// Looks `key` up in the weak cache table referenced by `cacheRef`; pushes the userdata and returns it
// when present, else pushes nothing.
Box* CacheLookup(lua_State* L, int cacheRef, const void* key, lua_Integer id) {
    // A null key selects the integer `id` instead. Engine objects are stored by id and plain
    // objects by address as light userdata, so both kinds can share one table without their keys
    // meeting.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef);
    int t = key ? lua_rawgetp(L, -1, key) : lua_rawgeti(L, -1, id);
    if (t == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return static_cast<Box*>(lua_touserdata(L, -1));
    }
    lua_pop(L, 2);
    return nullptr;
}

// With the new userdata on top: stores it under `key` (or `id`) in the cache.
void CacheStore(lua_State* L, int cacheRef, const void* key, lua_Integer id) {
    // With the cache table now on top, the userdata is at -2 and a copy of it is stored. The
    // userdata itself is left on the stack as the caller's result.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef);
    lua_pushvalue(L, -2);
    if (key)
        lua_rawsetp(L, -2, key);
    else
        lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}

// Throws instead of raising a Lua error, so that C++ locals of the callers are unwound.
// lua_checkstack reserves room beyond the current top, not a total size.
void Check(lua_State* L, int n) {
    if (!lua_checkstack(L, n)) throw BindingError("Lua stack overflow");
}

// Sets a field or property by name on `self` (an object of `type`); false when there is none.
bool SetMember(const TypeInfo* type, void* self, const std::string& name, engine::ValueReader& r, int slot) {
    // The search goes from the class towards its bases, and an entry without a setter is passed
    // over instead of ending it. A read-only member of a derived class thus lets a settable base
    // member of the same name be used, unlike in FillMembers, where the derived one hides it.
    for (const TypeInfo* t = type; t; t = t->base) {
        for (const auto& f : t->fields)
            if (f.name == name && f.bindSet) return f.bindSet(type->UpcastTo(self, t), r, slot), true;
        for (const auto& p : t->properties)
            if (p.name == name && !p.isStatic && p.bindSet) return p.bindSet(type->UpcastTo(self, t), r, slot), true;
    }
    return false;
}

}  // namespace

// The size is compared before the magic is read, so a smaller foreign userdata is not read past
// its end. The magic then tells a Box from a userdata that happens to have the same size, and also
// from a Box that BoxGc has already destroyed.
Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == Box::kMagic ? b : nullptr;
}

// ----- reading values

engine::ScriptType StackReader::TypeAt(int slot) const {
    switch (lua_type(L, slot)) {
        case LUA_TNONE:
        case LUA_TNIL: return ScriptType::None;
        case LUA_TBOOLEAN: return ScriptType::Bool;
        case LUA_TNUMBER: return ScriptType::Number;
        case LUA_TSTRING: return ScriptType::String;
        case LUA_TTABLE: return ScriptType::Table;
        case LUA_TFUNCTION: return ScriptType::Function;
        // Host userdata is told apart from userdata of other libraries here; the latter, like
        // threads and light userdata, count as Other.
        case LUA_TUSERDATA: return ToBox(L, slot) ? ScriptType::Object : ScriptType::Other;
        default: return ScriptType::Other;
    }
}

// Scores a slot for overload choice: 3 gives 2, 3.0 gives 1 and 3.5 gives 0. A string such as "3"
// also gives 0, although ToInteger would convert it, so numeric text does not count as an integer
// when overloads are compared.
int StackReader::IntegerMatch(int slot) const {
    if (lua_type(L, slot) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, slot)) return 2;
    int ok = 0;
    lua_tointegerx(L, slot, &ok);
    return ok ? 1 : 0;
}

// Turns a stack slot into the argument number the script author sees. With base_ 2, slot 3 is
// argument #2. A slot outside the arguments, such as an element pushed while a table is read, is
// reported under lastArg_, the argument that held it. Setters use a count of 0, so they end at
// "bad value for".
void StackReader::ThrowMismatch(int slot, std::string_view expected) {
    std::string what = std::string(expected) + " expected, got " + Describe(L, slot);
    int arg = 0;
    if (slot >= base_ && slot < base_ + count_)
        arg = slot - base_ + 1;
    else if (lastArg_ >= base_ && lastArg_ < base_ + count_)
        arg = lastArg_ - base_ + 1;
    if (context_ && arg > 0)
        throw BindingError("bad argument #" + std::to_string(arg) + " to '" + context_ + "' (" + what + ")");
    if (context_) throw BindingError("bad value for '" + std::string(context_) + "' (" + what + ")");
    throw BindingError(what);
}

// Nil and a missing argument read as false, but Lua's truthiness is not applied: 0 or a string is
// an error, not true.
bool StackReader::ToBool(int slot) {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return false;
    if (t != LUA_TBOOLEAN) Mismatch(slot, "boolean");
    return lua_toboolean(L, slot) != 0;
}

// lua_tointegerx also accepts 3.0 and the string "3". The separate text for numbers explains why
// 3.5 fails, where "number expected, got number" would be puzzling. Nil is an error here, unlike
// in ToBool.
std::int64_t StackReader::ToInteger(int slot) {
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, slot, &ok);
    if (!ok) {
        if (lua_type(L, slot) == LUA_TNUMBER) Mismatch(slot, "integer (number has no integer representation)");
        Mismatch(slot, "number");
    }
    return v;
}

double StackReader::ToNumber(int slot) {
    int ok = 0;
    lua_Number v = lua_tonumberx(L, slot, &ok);
    if (!ok) Mismatch(slot, "number");
    return v;
}

std::string_view StackReader::ToString(int slot) {
    size_t len = 0;
    int t = lua_type(L, slot);
    if (t == LUA_TSTRING) {
        // The view points into memory owned by Lua and holds as long as the string stays
        // reachable, for instance in its slot. Its length is explicit, so embedded zero bytes
        // survive.
        const char* s = lua_tolstring(L, slot, &len);
        return {s, len};
    }
    if (t == LUA_TNUMBER) {
        // Convert a copy: converting in place would upset table traversal.
        Check(L, 2);
        lua_pushvalue(L, slot);
        const char* s = lua_tolstring(L, -1, &len);
        // The converted copy is left on the stack on purpose, since the returned view points into
        // it. The stack is one slot higher after reading a number, so callers that count slots
        // must restore the top themselves.
        return {s, len};
    }
    Mismatch(slot, "string");
}

// Nil and destroyed engine objects both come back as null; a wrong kind or class throws. `engine`
// restricts the slot to engine objects, and `owner` receives a share in a plain object so that the
// pointer outlives the Lua box.
void* StackReader::ToObject(int slot, const TypeInfo* type, bool engine, std::shared_ptr<void>* owner) {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    const std::string expected = type ? type->fullName : engine ? "engine object" : "object";
    if (Box* b = ToBox(L, slot)) {
        if (b->kind == Box::Kind::Engine) {
            if (!engine && type && !type->engineObject) Mismatch(slot, expected);
            // This comes before the class conversion, so a destroyed object reads as null whatever
            // class was asked for, and nothing touches the dead object.
            if (!b->Alive()) return nullptr;
            if (!type) return static_cast<engine::Object*>(b->object);
            void* p = b->type == type ? b->ptr : b->type->UpcastTo(b->ptr, type);
            // The registered bases may not lead to the wanted class although the object belongs to
            // it; fromObject then decides on the live object.
            if (!p && type->fromObject) p = type->fromObject(b->object);
            if (!p) Mismatch(slot, expected);
            return p;
        }
        if (b->kind == Box::Kind::Plain && !engine && type) {
            void* p = b->type == type ? b->ptr : b->type->UpcastTo(b->ptr, type);
            if (!p) Mismatch(slot, expected);
            if (owner) *owner = b->strong;
            return p;
        }
        Mismatch(slot, expected);
    }
    // The new object is held by no box, so `owner` is required to keep it alive once this returns.
    // An empty table gives the object just as create() made it.
    if (t == LUA_TTABLE && !engine && type && type->create && owner) {
        // A value type from a table of its fields.
        lastArg_ = slot;
        std::shared_ptr<void> obj = type->create();
        int top = lua_gettop(L);
        Check(L, 4);
        lua_pushnil(L);
        while (lua_next(L, slot)) {
            // The type is checked before lua_tostring, which would turn a number key into a string
            // in place and break the lua_next traversal.
            if (lua_type(L, -2) != LUA_TSTRING) throw BindingError("fields of a " + type->fullName + " are named by strings");
            std::string key = lua_tostring(L, -2);
            if (!SetMember(type, obj.get(), key, *this, lua_gettop(L)))
                throw BindingError(type->fullName + " has no settable field '" + key + "'");
            // Drops the value and anything a setter left above it, such as ToString's copy of a
            // number, but keeps the key at top + 1, which lua_next needs for its next step.
            lua_settop(L, top + 1);
        }
        *owner = obj;
        return obj.get();
    }
    Mismatch(slot, expected);
}

// Scores for overload choice: 2 for the exact class, 1 for something convertible, 0 for no fit.
// Nil gives 1, so it suits any class but does not beat an exact match. The tests follow ToObject
// without converting or throwing.
int StackReader::MatchObject(int slot, const TypeInfo* type, bool engine) const {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return 1;
    if (Box* b = ToBox(L, slot)) {
        if (b->kind == Box::Kind::Engine) {
            if (!type) return engine ? 2 : 0;
            if (!type->engineObject) return 0;
            if (b->type == type) return 2;
            return IsOfClass(b, type) ? 1 : 0;
        }
        if (b->kind == Box::Kind::Plain && !engine && type) {
            if (b->type == type) return 2;
            return b->type->IsSubclassOf(type) ? 1 : 0;
        }
        return 0;
    }
    // A table is accepted without looking at its fields, so a wrong field name is reported later
    // by ToObject, after the overload has been chosen.
    return t == LUA_TTABLE && !engine && type && type->create ? 1 : 0;
}

// A mismatch gives null rather than an error, leaving the caller to try another reading. The
// stored type must be exactly `type`, as the returned pointer is untyped and no base conversion
// takes place.
void* StackReader::ToBoxed(int slot, const std::type_info& type, std::shared_ptr<void>* owner) {
    Box* b = ToBox(L, slot);
    if (!b || b->kind != Box::Kind::Value || *b->ops->type != type) return nullptr;
    if (owner) *owner = b->strong;
    return b->ptr;
}

bool StackReader::IsBoxed(int slot, const std::type_info& type) const {
    Box* b = ToBox(L, slot);
    return b && b->kind == Box::Kind::Value && *b->ops->type == type;
}

// Nil becomes a null function. Anything else must be a real Lua function; a table or userdata with
// __call is refused.
std::shared_ptr<engine::ScriptFunction> StackReader::ToFunction(int slot) {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TFUNCTION) Mismatch(slot, "function");
    return EnvCore::Of(L).Reference(L, slot);
}

const TypeInfo* StackReader::ToType(int slot) {
    switch (lua_type(L, slot)) {
        case LUA_TNIL:
        case LUA_TNONE: return nullptr;
        case LUA_TSTRING: {
            // A string names a type through the registry, and an unknown name is an error instead
            // of null, which is kept for nil.
            const TypeInfo* t = engine::TypeRegistry::Get().Find(lua_tostring(L, slot));
            if (!t) throw BindingError(std::string("no host type named '") + lua_tostring(L, slot) + "'");
            return t;
        }
        case LUA_TTABLE:
            // The C call reads the real metatable even though SealTypeMetatable locks it against
            // scripts. The raw read of "__hosttype" finds the mark of class and enumeration
            // tables; in other tables it gives null and the slot ends in the mismatch below.
            if (lua_getmetatable(L, slot)) {
                lua_pushliteral(L, "__hosttype");
                lua_rawget(L, -2);
                auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
                lua_pop(L, 2);
                if (t) return t;
            }
            break;
        case LUA_TUSERDATA:
            // A Type value yields the type it stands for, while an object yields the class it was
            // boxed as.
            if (Box* b = ToBox(L, slot); b && b->type) return b->type;
            break;
        default: break;
    }
    Mismatch(slot, "type");
}

std::any StackReader::ToAny(int slot) {
    switch (lua_type(L, slot)) {
        case LUA_TNIL:
        case LUA_TNONE: return {};
        case LUA_TBOOLEAN: return lua_toboolean(L, slot) != 0;
        case LUA_TNUMBER:
            // Lua's two number kinds are kept apart: 1 becomes a 64-bit integer and 1.0 a double,
            // so host code that casts the result must expect either.
            if (lua_isinteger(L, slot)) return static_cast<std::int64_t>(lua_tointeger(L, slot));
            return static_cast<double>(lua_tonumber(L, slot));
        case LUA_TSTRING: return std::string(ToString(slot));
        case LUA_TTABLE: return LuaTable(EnvCore::Of(L).Reference(L, slot));
        case LUA_TFUNCTION: return LuaFunction(EnvCore::Of(L).Reference(L, slot));
        default: break;
    }
    if (Box* b = ToBox(L, slot)) {
        switch (b->kind) {
            case Box::Kind::Engine:
                // A destroyed object becomes an empty value, which StackWriter::Any writes as nil.
                // A live one without a toAny of its own travels as a reference to engine::Object.
                if (!b->Alive()) return {};
                return b->type->toAny ? b->type->toAny(b->ptr, nullptr) : std::any(engine::Ref<engine::Object>(b->object));
            case Box::Kind::Plain: return b->type->toAny ? b->type->toAny(b->ptr, b->strong) : std::any(b->strong);
            case Box::Kind::Value: return b->ops->toAny(b->strong);
            case Box::Kind::Type: return b->type;
        }
    }
    // Threads, light userdata and foreign userdata have no host form, so they are kept as a
    // reference to the Lua value and can be handed back unchanged.
    return LuaValue(EnvCore::Of(L).Reference(L, slot));
}

// The raw length ignores __len. The slot is remembered because the elements read next lie outside
// the argument range, and ThrowMismatch then names this table's argument.
std::int64_t StackReader::Length(int slot) {
    lastArg_ = slot;
    return static_cast<std::int64_t>(lua_rawlen(L, slot));
}

// Returns the absolute slot of the pushed element, which stays valid when more is pushed. The
// element remains on the stack until the caller drops it.
int StackReader::PushIndex(int slot, std::int64_t index) {
    Check(L, 2);
    lua_rawgeti(L, slot, index);
    return lua_gettop(L);
}

// Starts a traversal: lua_next replaces this nil with a key and a value. The room for both is
// reserved here, which is why Next makes no check of its own.
void StackReader::PushNil() {
    Check(L, 3);
    lua_pushnil(L);
}

bool StackReader::Next(int slot) {
    lastArg_ = slot;
    return lua_next(L, slot) != 0;
}

// ----- writing values

void StackWriter::Nil() {
    lua_pushnil(L);
}
void StackWriter::Bool(bool v) {
    lua_pushboolean(L, v);
}
void StackWriter::Integer(std::int64_t v) {
    lua_pushinteger(L, static_cast<lua_Integer>(v));
}
void StackWriter::Number(double v) {
    lua_pushnumber(L, v);
}
void StackWriter::String(std::string_view v) {
    lua_pushlstring(L, v.data(), v.size());
}

void StackWriter::EngineObject(engine::Object* obj, const TypeInfo* staticType) {
    Check(L, 4);
    if (!obj) return lua_pushnil(L);
    EnvCore& core = EnvCore::Of(L);
    const lua_Integer id = obj->GetInstanceID();
    // The cache is asked before IsDestroyed, so a script that still holds the box of a destroyed
    // object gets that same box again. A destroyed object without a box becomes nil.
    if (CacheLookup(L, core.objectCache, nullptr, id)) return;
    if (obj->IsDestroyed()) return lua_pushnil(L);
    // The object's own type is preferred, so a base-typed return value still shows its derived
    // members. If that type is unknown or fromObject gives nothing, the pointer and the type both
    // fall back to engine::Object, since they must describe the same thing.
    const TypeInfo* type = obj->GetTypeInfo();
    if (!type) type = staticType ? staticType : ObjectType();
    void* p = type->fromObject ? type->fromObject(obj) : nullptr;
    if (!p) {
        type = ObjectType();
        p = obj;
    }
    // A weak pointer, so the script's box does not keep the engine object alive; `object` beside
    // it is a raw pointer and is to be used after Alive() has been checked.
    std::weak_ptr<engine::Object> weak = obj->weak_from_this();
    Box* b = NewBox(L);
    b->kind = Box::Kind::Engine;
    b->type = type;
    b->ptr = p;
    b->object = obj;
    b->weak = std::move(weak);
    PushClassMetatable(L, type);
    lua_setmetatable(L, -2);
    CacheStore(L, core.objectCache, nullptr, id);
}

void StackWriter::PlainObject(std::shared_ptr<void> owner, void* ptr, const TypeInfo* type) {
    Check(L, 4);
    if (!ptr || !type) return lua_pushnil(L);
    EnvCore& core = EnvCore::Of(L);
    // The address of the complete object is the key, so pointers to different base parts of one
    // object find the same box.
    const void* key = type->mostDerived ? type->mostDerived(ptr) : ptr;
    if (Box* hit = CacheLookup(L, core.objectCache, key, 0)) {
        // A cached box serves if its class is the wanted one or derived from it. A box for a first
        // member has the same address but an unrelated class, and returning it would show the
        // wrong members.
        if (hit->kind == Box::Kind::Plain && (hit->type == type || hit->type->IsSubclassOf(type))) return;
        lua_pop(L, 1);  // another object at the same address (a first member): a box of its own
    }
    if (type->dynamicType) {
        const std::type_info* dyn = type->dynamicType(ptr);
        if (*dyn != type->type) {
            const TypeInfo* d = engine::TypeRegistry::Get().Find(std::type_index(*dyn));
            // A registered derived class replaces the static one. The pointer must change with it,
            // because the box's pointer has to fit its type: `key` is the start of the complete
            // object, whereas `ptr` may point at a base part inside it.
            if (d && d != type && d->IsSubclassOf(type)) {
                type = d;
                ptr = const_cast<void*>(key);
            }
        }
    }
    Box* b = NewBox(L);
    b->kind = Box::Kind::Plain;
    b->type = type;
    b->ptr = ptr;
    // The owner is separate from the pointer and may hold a larger object that contains it. A box
    // for a field can thus keep the whole enclosing object alive.
    b->strong = std::move(owner);
    PushClassMetatable(L, type);
    lua_setmetatable(L, -2);
    CacheStore(L, core.objectCache, key, 0);
}

void StackWriter::Boxed(std::shared_ptr<void> value, const BoxOps& ops) {
    Check(L, 4);
    if (!value) return lua_pushnil(L);
    EnvCore& core = EnvCore::Of(L);
    // Lists and maps keep one box per container, so reading the same one twice gives equal values
    // in Lua while the first box lives. Callables and opaque values get a new box each time.
    const bool shared = ops.kind == BoxOps::Kind::List || ops.kind == BoxOps::Kind::Map;
    if (shared) {
        if (Box* hit = CacheLookup(L, core.valueCache, value.get(), 0)) {
            if (hit->ops == &ops) return;
            lua_pop(L, 1);
        }
    }
    Box* b = NewBox(L);
    b->kind = Box::Kind::Value;
    // The address is taken before `value` is moved from, and the CacheStore at the end uses b->ptr
    // for the same reason.
    b->ptr = value.get();
    b->strong = std::move(value);
    b->ops = &ops;
    switch (ops.kind) {
        case BoxOps::Kind::List: lua_rawgetp(L, LUA_REGISTRYINDEX, &kListMeta); break;
        case BoxOps::Kind::Map: lua_rawgetp(L, LUA_REGISTRYINDEX, &kMapMeta); break;
        case BoxOps::Kind::Callable: lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallableMeta); break;
        case BoxOps::Kind::Opaque: lua_rawgetp(L, LUA_REGISTRYINDEX, &kOpaqueMeta); break;
    }
    lua_setmetatable(L, -2);
    if (shared) CacheStore(L, core.valueCache, b->ptr, 0);
}

bool StackWriter::ScriptFunctionOf(const void* key) {
    EnvCore& core = EnvCore::Of(L);
    {
        // The key may be any address, so it is looked up among this environment's handles before
        // it is cast and read. The lock covers the lookup alone. On success the original Lua
        // function is pushed instead of a wrapper; on false nothing is pushed.
        std::lock_guard<std::mutex> lock(core.mutex);
        if (!core.handles.count(key)) return false;
    }
    const auto* handle = static_cast<const RefHandle*>(key);
    if (&handle->core() != &core) return false;
    Check(L, 1);
    handle->Push(L);
    return true;
}

void StackWriter::Type(const TypeInfo* type) {
    Check(L, 4);
    if (!type) return lua_pushnil(L);
    EnvCore& core = EnvCore::Of(L);
    // One box per type while it is in use makes typeof(a) == typeof(b) work by plain identity,
    // without an __eq.
    if (CacheLookup(L, core.typeCache, type, 0)) return;
    Box* b = NewBox(L);
    b->kind = Box::Kind::Type;
    b->type = type;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kTypeMeta);
    lua_setmetatable(L, -2);
    CacheStore(L, core.typeCache, type, 0);
}

namespace {
const BoxOps& OpaqueOps() {
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::Opaque;
        o.type = &typeid(std::any);
        o.name = "object";
        // The box holds a whole std::any, and this takes it out again. A value that passes through
        // Lua and back arrives as the same std::any, not as one nested in another.
        o.toAny = [](const std::shared_ptr<void>& box) { return *static_cast<const std::any*>(box.get()); };
        return o;
    }();
    return ops;
}
}  // namespace

void StackWriter::Any(const std::any& value) {
    if (!value.has_value()) return Nil();
    // Writers are found by the exact type stored in the std::any. A type without one becomes an
    // opaque box, which scripts can hold and pass on but not index or call.
    if (auto writer = engine::TypeRegistry::Get().FindAnyWriter(std::type_index(value.type()))) return writer(value, *this);
    Boxed(std::make_shared<std::any>(value), OpaqueOps());
}

// ----- members of objects

namespace {

// Serves both as Host.IsNull(x) and as obj:IsNull(). Nil and a destroyed object give true, while a
// number, string or table gives false since it is no box.
int IsNullFunction(lua_State* L) {
    Box* b = ToBox(L, 1);
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (b && !b->Alive()));
    return 1;
}

int BoxGc(lua_State* L) {
    if (Box* b = ToBox(L, 1)) {
        b->~Box();
        // Clearing the magic makes ToBox refuse the userdata from now on, so a second call or a
        // later access through ToBox finds no box instead of destroyed members.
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
            // The name is read from the object itself, so a destroyed one is shown by its class
            // alone.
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

const MethodGroup::Candidate& Choose(const MethodGroup& g, StackReader& r, int base, int n) {
    const auto& cs = g.candidates;
    if (cs.size() == 1) {
        // Too many arguments are an error, but missing ones are allowed and read as nil: with
        // arity 2, one argument passes and three do not.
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
            // Pass 0 keeps the exact count, pass 1 the longer ones. With overloads of 1 and 3
            // parameters and two arguments, pass 0 finds none and pass 1 considers the one with 3.
            if (pass == 0 ? arity != n : arity <= n) continue;
            ++counted;
            only = &c;
            int score = c.method->match ? c.method->match(r, base) : 0;
            // The best score starts at -1, so 0 is enough to be chosen and a negative score rules
            // an overload out. The comparison is strict, so on a tie the earlier candidate stays;
            // FillMembers adds derived classes first, which makes their overloads win.
            if (score > bestScore) {
                best = &c;
                bestScore = score;
            }
        }
        if (best) return *best;
        if (counted == 1) return *only;
        // Several overloads had the right count but none fitted by type. Longer ones are not tried
        // then, so that the error lists the argument types instead of some call with nils being
        // made.
        if (counted > 1) break;
    }
    std::string types;
    for (int i = 0; i < n; ++i) types += (i ? ", " : "") + Describe(r.L, base + i);
    throw BindingError("no overload of '" + g.display + "' takes (" + types + ")");
}

int Call(lua_State* L, const MethodGroup::Candidate& c, void* self, StackReader& r, int base, int n) {
    // Lua leaves LUA_MINSTACK free slots to a C function: enough unless arguments are missing or many.
    const int arity = c.method->arity;
    // The gap up to the arity is counted as well as the working room: arity 10 with 3 arguments
    // asks for 7 + 10 + 8 = 25 slots.
    if (arity > n || arity > 8) Check(L, std::max(arity - n, 0) + arity + 8);
    // The larger number makes a missing argument count as one. With arity 3 and one argument
    // given, an error in the third is still reported as #3.
    r.SetArgCount(std::max(arity, n));
    StackWriter w(L);
    // A member registered for reflection only has no script call.
    if (!c.method->call) throw BindingError("'" + c.method->name + "' cannot be called from scripts");
    return c.method->call(self, r, base, w);
}

int Dispatch(lua_State* L, const MethodGroup& g, void* self, int base) {
    // Slots before `base` hold the object or the class table. With base 2 and the top at 4, there
    // are three arguments.
    int n = lua_gettop(L) - base + 1;
    StackReader r(L, base, n, g.display.c_str());
    return Call(L, Choose(g, r, base, n), self, r, base, n);
}

int InstanceMethod(lua_State* L) {
    return Guarded(L, [L] {
        const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
        Box* b = ToBox(L, 1);
        // Tested before the class, so that a destroyed object is reported as destroyed and not as
        // a bad self.
        if (b && b->kind == Box::Kind::Engine && !b->Alive()) throw BindingError(DestroyedText(b, g.display));
        if (!b || !IsOfClass(b, g.cls)) throw BindingError("calling '" + g.display + "' on bad self (" + Describe(L, 1) + "; call methods with ':')");
        // With one candidate the declaring class is known at once. Self must be converted to that
        // class, which can be a base of g.cls, because the bound call expects a pointer of the
        // class that registered it.
        if (g.candidates.size() == 1) return Dispatch(L, g, SelfAs(b, g.candidates[0].owner), 2);
        // The owner depends on the overload chosen.
        int n = lua_gettop(L) - 1;
        StackReader r(L, 2, n, g.display.c_str());
        const auto& c = Choose(g, r, 2, n);
        return Call(L, c, SelfAs(b, c.owner), r, 2, n);
    });
}

int StaticMethod(lua_State* L) {
    return Guarded(L, [L] {
        const auto& g = *static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
        return Dispatch(L, g, nullptr, 1);
    });
}

// __index of objects: upvalue 1 is the class's member table.
int ObjectIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    // The kind of entry tells what to do: a function is a method and is returned, while a light
    // userdata is a MemberEntry whose getter runs now. The lookup is raw, on a table that
    // FillMembers has already filled with the inherited members.
    int t = lua_rawget(L, lua_upvalueindex(1));
    auto* b = static_cast<Box*>(lua_touserdata(L, 1));
    if (t == LUA_TFUNCTION) {
        // Even fetching a method from a destroyed object fails, before any call. IsNull is the
        // exception, since its purpose is to be asked of such objects.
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
            if (e->field)
                e->field->bindGet(self, b->Owner(), w);
            else
                e->property->bindGet(self, b->Owner(), w);
            return 1;
        });
    }
    // Destruction is reported ahead of a missing member, as it is the likelier cause.
    // luaL_tolstring is used because the key may be something other than a string.
    if (b->kind == Box::Kind::Engine && !b->Alive())
        return luaL_error(L, "%s has been destroyed (accessing '%s')", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
    return luaL_error(L, "%s has no member '%s'", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
}

int ObjectNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    auto* b = static_cast<Box*>(lua_touserdata(L, 1));
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, b, e] {
            if (!b->Alive()) throw BindingError(DestroyedText(b, e->display));
            const auto& set = e->field ? e->field->bindSet : e->property->bindSet;
            // Entries without a setter end here. A method name has a function as its entry, so it
            // does not reach this branch and gets the "cannot assign" error below.
            if (!set) throw BindingError("'" + e->display + "' is read-only");
            // The count of 0 puts the value outside the argument range, so a wrong value is
            // reported as "bad value for" the member and not as an argument.
            StackReader r(L, 3, 0, e->display.c_str());
            set(SelfAs(b, e->owner), r, 3);
            return 0;
        });
    }
    if (b->kind == Box::Kind::Engine && !b->Alive())
        return luaL_error(L, "%s has been destroyed (accessing '%s')", b->type->fullName.c_str(), luaL_tolstring(L, 2, nullptr));
    return luaL_error(L, "cannot assign '%s' of %s", luaL_tolstring(L, 2, nullptr), b->type->fullName.c_str());
}

MethodGroup& NewGroup(EnvCore& core, const TypeInfo* cls, const std::string& name, bool isStatic) {
    // Closures hold the address of the group as light userdata. The elements of core.groups must
    // therefore stay in place when more are added, and must live as long as the Lua state can call
    // them.
    MethodGroup& g = core.groups.emplace_back();
    g.display = cls->fullName + "." + name;
    g.cls = cls;
    g.isStatic = isStatic;
    return g;
}

// Fills the table on top with `name -> closure or member entry` for the instance (or static) members
// of `type` and its bases; derived members hide base members of the same name, overloads combine.
void FillMembers(lua_State* L, EnvCore& core, const TypeInfo* type, bool statics) {
    // The walk starts at the class itself, and the first field or property of a name wins. Entries
    // point into the TypeInfo's members, so these must stay in place once the table is built, and
    // members added later do not appear in it.
    std::map<std::string, MethodGroup*> groups;
    std::map<std::string, bool> taken;  // name -> is a method group
    for (const TypeInfo* t = type; t; t = t->base) {
        for (const auto& f : t->fields) {
            if (statics || taken.count(f.name)) continue;
            taken[f.name] = false;
            MemberEntry& e = core.members.emplace_back();
            e.field = &f;
            // The owner is the class that declares the member, which SelfAs converts to, while the
            // display name uses the class being filled. An inherited field is thus reported under
            // the class the script used.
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
            // A field or property already seen under this name hides the method. If the name
            // belongs to a method group, base overloads join it instead, after the derived ones.
            if (it != taken.end() && !it->second) continue;
            MethodGroup*& g = groups[m.name];
            if (!g) {
                g = &NewGroup(core, type, m.name, statics);
                taken[m.name] = true;
            }
            g->candidates.push_back({&m, t});
        }
    }
    for (auto& [name, g] : groups) {
        lua_pushlightuserdata(L, g);
        lua_pushcclosure(L, statics ? StaticMethod : InstanceMethod, 1);
        lua_setfield(L, -2, name.c_str());
    }
    // Set last, so it replaces any registered member called IsNull on engine classes.
    if (!statics && type->engineObject) {
        lua_pushcfunction(L, IsNullFunction);
        lua_setfield(L, -2, "IsNull");
    }
}

// Lua calls this when two different userdata are compared. Two plain boxes of exactly the same
// class are compared by value; every other pairing is unequal, including a class with its own
// base.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->kind == Box::Kind::Plain && b->kind == Box::Kind::Plain && a->type == b->type &&
                           a->type->equals && a->type->equals(a->ptr, b->ptr));
    return 1;
}

void BuildObjectMetatable(lua_State* L, EnvCore& core, const TypeInfo* type) {
    lua_createtable(L, 0, 8);
    lua_newtable(L);
    FillMembers(L, core, type, false);
    // Reading and writing share one member table. The copy goes into the __index closure and the
    // original into the __newindex closure, which is why the metatable is at -3 for the first and
    // at -2 for the second.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, ObjectIndex, 1);
    lua_setfield(L, -3, "__index");
    lua_pushcclosure(L, ObjectNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    if (type->equals) {
        lua_pushcfunction(L, BoxEq);
        lua_setfield(L, -2, "__eq");
    }
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__name");
    // With this field set, getmetatable in a script returns the class name and setmetatable raises
    // an error, so scripts do not change the shared metatable by those functions.
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__metatable");
}

// ----- class tables

// __index of class tables: upvalue 1 the static members, 2 the type.
int ClassIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION) {
        // Cached on the class table: later lookups are plain table reads.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    }
    // Static properties are read through their getter each time and are not cached on the class
    // table, since their value can change.
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* e = static_cast<const MemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return Guarded(L, [L, e] {
            StackWriter w(L);
            e->property->bindGet(nullptr, nullptr, w);
            return 1;
        });
    }
    lua_pop(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    return Guarded(L, [L, type] {
        // Other string keys may name a nested type: Inner on class A.Outer is looked up as
        // A.Outer.Inner. A miss gives nil and is not cached, so a type registered later can still
        // be found.
        std::string nested = type->fullName + "." + lua_tostring(L, 2);
        const TypeInfo* n = engine::TypeRegistry::Get().FindFull(nested);
        if (!n) {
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

int ClassNewIndex(lua_State* L) {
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
        // Arguments start at slot 2, as __call puts the class table in slot 1. A null upvalue
        // means that no constructor group was built, and the type's plain create() is the
        // remaining way.
        if (const auto* g = static_cast<const MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)))) return Dispatch(L, *g, nullptr, 2);
        if (type->noConstructor || type->engineObject || !type->create)
            throw BindingError(type->fullName + " cannot be constructed from Lua");
        if (lua_gettop(L) > 1) throw BindingError(type->fullName + "'s constructor takes no arguments");
        std::shared_ptr<void> obj = type->create();
        // The pointer is taken first because the owner is moved into the call.
        void* p = obj.get();
        StackWriter(L).PlainObject(std::move(obj), p, type);
        return 1;
    });
}

int ClassToString(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    lua_pushfstring(L, "class %s", lua_tostring(L, -1));
    return 1;
}

// Names a class or enumeration table's metatable after its type and locks it: the metatable on the
// stack top is finished and set on the table below it.
void SealTypeMetatable(lua_State* L, const TypeInfo* type) {
    // Expects the metatable on top and leaves just the table below it. "__hosttype" carries the
    // type for StackReader::ToType, so a class table can be passed wherever a type is wanted.
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_setfield(L, -2, "__hosttype");
    lua_pushstring(L, type->fullName.c_str());
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

void BuildClassTable(lua_State* L, EnvCore& core, const TypeInfo* type) {
    lua_newtable(L);
    lua_createtable(L, 0, 8);
    lua_newtable(L);
    FillMembers(L, core, type, true);
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ClassIndex, 2);
    lua_setfield(L, -3, "__index");
    // The member table is still on top here, and the second closure consumes it together with the
    // type, just as the first took a copy.
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_pushcclosure(L, ClassNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    // Stays null when there are no constructors or they are barred. It is still pushed as an
    // upvalue, so that the type keeps its place as upvalue 2 in Construct.
    MethodGroup* ctors = nullptr;
    if (!type->constructors.empty() && !type->noConstructor) {
        ctors = &NewGroup(core, type, type->name, true);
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

int EnumNext(lua_State* L) {
    // Cuts or pads the stack to the state and the previous key, as lua_next needs the key on top.
    // Integer keys, which map values back to names, are skipped, so each name comes up once. The
    // traversal runs over the table in the upvalue, not over the empty table the script holds.
    lua_settop(L, 2);
    while (lua_next(L, lua_upvalueindex(1))) {
        if (lua_type(L, -2) == LUA_TSTRING) return 2;
        lua_pop(L, 1);
    }
    return 0;
}

int EnumPairs(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__index");
    lua_pushcclosure(L, EnumNext, 1);
    lua_pushnil(L);
    lua_pushnil(L);
    return 3;
}

// The table given to scripts stays empty and the values live in the table used as __index. Every
// assignment therefore reaches EnumNewIndex, even one to an existing name.
void BuildEnumTable(lua_State* L, const TypeInfo* type) {
    lua_newtable(L);
    lua_createtable(L, 0, 7);
    lua_createtable(L, 0, static_cast<int>(type->enumValues.size() * 2));
    for (const auto& [name, value] : type->enumValues) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, name.c_str());
        // With A = 1 and then B = 1, both names read 1, but 1 reads "A": the reverse entry is
        // written only if none exists yet.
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
    // The added dot keeps "Game" from matching a type in "GameTools". The scan covers all
    // registered types, but NamespaceIndex stores a namespace it finds, so later reads of that
    // name do not repeat it.
    const std::string dotted = prefix + ".";
    for (const TypeInfo* t : engine::TypeRegistry::Get().All())
        if (t->fullName.compare(0, dotted.size(), dotted) == 0) return true;
    return false;
}

void PushNamespace(lua_State* L, const std::string& prefix);

// __index of namespace tables: upvalue 1 the namespace's dotted prefix ("" for Host).
int NamespaceIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    return Guarded(L, [L] {
        std::string prefix = lua_tostring(L, lua_upvalueindex(1));
        std::string full = prefix.empty() ? lua_tostring(L, 2) : prefix + "." + lua_tostring(L, 2);
        // A type is preferred to a namespace of the same name; its nested types are still reached
        // through ClassIndex. Hits are stored in the table with a raw write, so this function runs
        // again just for names not found before.
        if (const TypeInfo* t = engine::TypeRegistry::Get().FindFull(full))
            PushClassTable(L, t);
        else if (IsNamespace(full))
            PushNamespace(L, full);
        else {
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
    lua_pushcclosure(L, NamespaceIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, prefix.empty() ? "Host" : ("Host." + prefix).c_str());
    lua_setfield(L, -2, "__name");
    lua_setmetatable(L, -2);
}

int TypeOfFunction(lua_State* L) {
    return Guarded(L, [L] {
        StackReader r(L, 1, 1, "typeof");
        const TypeInfo* t = r.ToType(1);
        // ToType returns null for nil or a missing argument, which other callers accept but typeof
        // does not.
        if (!t) throw BindingError("bad argument #1 to 'typeof' (type expected, got nil)");
        StackWriter(L).Type(t);
        return 1;
    });
}

// ----- Type values

int TypeIndex(lua_State* L) {
    Box* b = ToBox(L, 1);
    const char* key = lua_tostring(L, 2);
    // Unknown names read as nil, unlike unknown members of objects, which raise an error.
    if (!b || !key) return 0;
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

// ----- lists, maps, callables

Box* ValueBox(lua_State* L, int idx, BoxOps::Kind kind) {
    // The methods are ordinary Lua functions that a script can call on any value, for example with
    // '.' instead of ':', so the kind is checked on every call before the ops are used.
    Box* b = ToBox(L, idx);
    if (!b || b->kind != Box::Kind::Value || b->ops->kind != kind)
        throw BindingError(std::string("bad self (") + (kind == BoxOps::Kind::List ? "List" : "Dictionary") +
                           " expected, got " + Describe(L, idx) + "; call methods with ':')");
    return b;
}

// Accepts 2, 2.0 and "2" but not 2.5. Indices are the host's, starting at 0, and no range is
// checked here; that is left to the container's ops.
std::int64_t IndexArg(lua_State* L, int idx) {
    int ok = 0;
    lua_Integer i = lua_tointegerx(L, idx, &ok);
    if (!ok) throw BindingError("bad index (integer expected, got " + Describe(L, idx) + ")");
    return i;
}

// A member of a host list or map: the box at 1, the arguments after it.
template <BoxOps::Kind K, class F>
int ContainerCall(lua_State* L, F&& f) {
    // One frame for the container methods: errors thrown by the check or by `f` pass through
    // Guarded, and the reader starts at slot 2, so the first argument after the container is
    // reported as #1.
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
std::int64_t IndexOf(Box* b, StackReader& r, int slot) {
    // Types without an equality have no indexOf, so Contains, Remove and IndexOf fail with this
    // text instead of calling an empty function. A negative result means not found.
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
        // Host index i goes to Lua index i + 1, so a list of three fills 1 to 3. lua_rawseti pops
        // the value, which keeps the stack level however long the list is.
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

int ListIndex(lua_State* L) {
    // Any string key is a member name, so list["0"] is an error and not an element. Other keys go
    // to ListGet with the stack as it was.
    if (lua_type(L, 2) == LUA_TSTRING) {
        std::string_view k = lua_tostring(L, 2);
        if (k == "Count" || k == "Length") {
            Box* b = ToBox(L, 1);
            lua_pushinteger(L, static_cast<lua_Integer>(b->ops->count(b->ptr)));
            return 1;
        }
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
        return luaL_error(L, "List has no member '%s'", lua_tostring(L, 2));
    }
    return ListGet(L);
}

// Also used as __len of maps, since it needs nothing but the count.
int ListLength(lua_State* L) {
    Box* b = ToBox(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(b->ops->count(b->ptr)));
    return 1;
}

// Iteration from index 0, the host's indexing.
int ListNext(lua_State* L) {
    return ListCall(L, [L](Box* b, StackReader&, StackWriter& w) {
        // The first step has nil as its key and starts at 0; later ones add 1 to the last index.
        // The count is read again each time, so growth during the loop is seen, while removing the
        // current element makes the loop skip the one that moves into its place.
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
        int top = lua_gettop(L);
        bool found = b->ops->find(b->ptr, r, 2, w);
        // A successful find pushes the value, and restoring the top drops it so that the boolean
        // is the result.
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
            // Puts the boolean below the value: scripts receive true, value on a hit and false,
            // nil on a miss.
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
        // A missing key reads as nil, as in a Lua table, without an error.
        if (!b->ops->find(b->ptr, r, 2, w)) w.Nil();
        return 1;
    });
}
int MapSet(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter&) {
        // Assigning nil removes the key, again as in a Lua table. Add, set_Item and map[key] =
        // value all come here and behave alike.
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
    return MapCall(L, [L, what](Box* b, StackReader& r, StackWriter& w) {
        Check(L, 8);
        lua_newtable(L);
        int out = lua_gettop(L);
        lua_pushnil(L);
        lua_Integer n = 0;
        while (true) {
            // `key` is the slot of the previous key, nil at first. next reads it and pushes the
            // new pair; the branches use up the value, leaving the new key above the old one.
            // Removing the old one moves the new key into the same slot, so the stack does not
            // grow with the map.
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

int MapIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        // Count and the method names come before the data. An entry whose key is one of those
        // names can still be read with get_Item or TryGetValue.
        if (std::string_view(lua_tostring(L, 2)) == "Count") {
            Box* b = ToBox(L, 1);
            lua_pushinteger(L, static_cast<lua_Integer>(b->ops->count(b->ptr)));
            return 1;
        }
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
        // Removes the nil of the failed lookup, so MapGet sees exactly the map and the key.
        lua_pop(L, 1);
    }
    return MapGet(L);
}

int MapNext(lua_State* L) {
    return MapCall(L, [L](Box* b, StackReader& r, StackWriter& w) {
        // Ensures that slot 2 exists and is on top, nil to begin with, since next expects the
        // previous key there. Returning no results ends the for loop.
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
        int n = lua_gettop(L) - 1;
        StackReader r(L, 2, n, "callback");
        StackWriter w(L);
        // The callable pushes its own results and returns how many there are. Slot 1 is the box,
        // so the arguments begin at 2.
        return b->ops->invoke(b->ptr, r, 2, n, w);
    });
}

// Builds one metatable and stores it in the registry under `key`, leaving the stack as it was. A
// null function leaves its field out, so Lua itself raises the error for that operation, for
// instance when an opaque value is indexed.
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

int ListNewIndex(lua_State* L) { return ListSet(L); }
int MapNewIndex(lua_State* L) { return MapSet(L); }

// Weak values let a box be collected although the cache lists it. Lua removes such entries before
// it runs the finalizer, so CacheLookup does not return a box that BoxGc has destroyed.
int NewWeakTable(lua_State* L) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void WriteLuaValue(const std::any& a, engine::ValueWriter& w) {
    // The cast cannot fail when called through the registry, which picks the writer by the exact
    // type registered for it below.
    engine::Marshal<LuaValue>::Write(w, std::any_cast<const LuaValue&>(a));
}
void WriteLuaTable(const std::any& a, engine::ValueWriter& w) {
    engine::Marshal<LuaTable>::Write(w, std::any_cast<const LuaTable&>(a));
}
void WriteLuaFunction(const std::any& a, engine::ValueWriter& w) {
    engine::Marshal<LuaFunction>::Write(w, std::any_cast<const LuaFunction&>(a));
}

// Runs while statics are initialised. With these writers, Lua values that ToAny wrapped are
// written back as the original value and not as an opaque box.
const bool scriptValuesRegistered = [] {
    auto& registry = engine::TypeRegistry::Get();
    registry.AddAnyWriter(typeid(LuaValue), WriteLuaValue);
    registry.AddAnyWriter(typeid(LuaTable), WriteLuaTable);
    registry.AddAnyWriter(typeid(LuaFunction), WriteLuaFunction);
    return true;
}();

}  // namespace

void PushClassMetatable(lua_State* L, const TypeInfo* type) {
    EnvCore& core = EnvCore::Of(L);
    Check(L, 8);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.metatables);
    // Metatables are built at the first use of a class and kept per environment. On a hit the
    // holding table is removed from under the result, so either path leaves exactly one new value
    // on the stack.
    if (lua_rawgetp(L, -1, type) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    BuildObjectMetatable(L, core, type);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, type);
    lua_remove(L, -2);
}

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
    // The table is held strongly, so a class keeps the same table, with the methods and nested
    // types cached on it, for as long as the environment lives.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, type);
    lua_remove(L, -2);
}

// Must run before any host value is pushed: the writers rely on the caches, the metatable tables
// and the registry entries made here, and EnvCore::Of must already work for this state.
void OpenBinding(lua_State* L) {
    EnvCore& core = EnvCore::Of(L);
    core.objectCache = NewWeakTable(L);
    core.typeCache = NewWeakTable(L);
    core.valueCache = NewWeakTable(L);
    lua_newtable(L);
    core.metatables = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    core.classTables = luaL_ref(L, LUA_REGISTRYINDEX);

    NewValueMetatable(L, &kListMeta, "List", kListMethods, ListIndex, ListNewIndex, ListLength, ListPairs, nullptr);
    NewValueMetatable(L, &kMapMeta, "Dictionary", kMapMethods, MapIndex, MapNewIndex, ListLength, MapPairs, nullptr);
    NewValueMetatable(L, &kCallableMeta, "Delegate", nullptr, nullptr, nullptr, nullptr, nullptr, CallableCall);
    NewValueMetatable(L, &kOpaqueMeta, "object", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Type values get no __newindex, so assigning to them is an error raised by Lua, and no __eq,
    // as typeCache already makes equal types the same userdata.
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
    lua_pushcfunction(L, TypeOfFunction);
    // Stored directly in the Host table, these two names are found before NamespaceIndex is asked,
    // so a root type or namespace called typeof or IsNull would not be reachable through Host.
    lua_setfield(L, -2, "typeof");
    lua_pushcfunction(L, IsNullFunction);
    lua_setfield(L, -2, "IsNull");
    lua_setglobal(L, "Host");
}

}  // namespace script::detail
