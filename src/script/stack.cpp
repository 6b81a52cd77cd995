// Reading script values from a Lua stack and pushing host values onto it: the value reader and writer
// the call adapters work through, and the userdata boxes of host objects with their identity caches.
#include <cstdio>

#include "engine/log.h"
#include "script/binding_internal.h"

namespace script::detail {

using engine::BindingError;
using engine::BoxOps;
using engine::ScriptType;
using engine::TypeInfo;

namespace {

const TypeInfo* ObjectType() { return engine::TypeOf<engine::Object>(); }

Box* NewBox(lua_State* L) {
    void* mem = lua_newuserdatauv(L, sizeof(Box), 0);
    return new (mem) Box();
}

// Looks `key` up in the weak cache table referenced by `cacheRef`; pushes the userdata and returns it
// when present, else pushes nothing.
Box* CacheLookup(lua_State* L, int cacheRef, const void* key, lua_Integer id) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef);
    // A null key means lookup by id. Addresses go in as light userdata and ids as integers, so
    // both can share one table without meeting.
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
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef);
    // The store consumes this copy and the table is popped after it, which leaves the userdata on
    // top as the callers' result.
    lua_pushvalue(L, -2);
    if (key)
        lua_rawsetp(L, -2, key);
    else
        lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}

}  // namespace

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

Box* ToBox(lua_State* L, int idx) {
    // The size is compared before magic is read, so a smaller userdata of another library is not
    // read past its end.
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
        case LUA_TUSERDATA: return ToBox(L, slot) ? ScriptType::Object : ScriptType::Other;
        default: return ScriptType::Other;
    }
}

// Ranks the fit: 3 gives 2, 3.0 gives 1 because it converts exactly, 3.5 gives 0. The type check
// comes first since lua_tointegerx would also accept the string "3".
int StackReader::IntegerMatch(int slot) const {
    if (lua_type(L, slot) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, slot)) return 2;
    int ok = 0;
    lua_tointegerx(L, slot, &ok);
    return ok ? 1 : 0;
}

void StackReader::ThrowMismatch(int slot, std::string_view expected) {
    ThrowRejected(slot, std::string(expected) + " expected, got " + Describe(L, slot));
}

void StackReader::ThrowRejected(int slot, const std::string& why) {
    // Arguments are numbered from 1: with base_ 2 and count_ 3, slot 3 is argument 2. A value
    // pulled out of a table lies outside that range, so lastArg_, set when the walk began,
    // supplies the number instead.
    int arg = 0;
    if (slot >= base_ && slot < base_ + count_)
        arg = slot - base_ + 1;
    else if (lastArg_ >= base_ && lastArg_ < base_ + count_)
        arg = lastArg_ - base_ + 1;
    if (context_ && arg > 0)
        throw BindingError("bad argument #" + std::to_string(arg) + " to '" + context_ + "' (" + why + ")");
    if (context_) throw BindingError("bad value for '" + std::string(context_) + "' (" + why + ")");
    throw BindingError(why);
}

bool StackReader::ToBool(int slot) {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return false;
    if (t != LUA_TBOOLEAN) Mismatch(slot, "boolean");
    return lua_toboolean(L, slot) != 0;
}

std::int64_t StackReader::ToInteger(int slot) {
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, slot, &ok);
    if (!ok) {
        // Numeric strings such as "10" convert above. What fails is either a number like 3.5,
        // reported with its text, or a value that is no number at all.
        if (lua_type(L, slot) == LUA_TNUMBER) {
            Check(L, 2);
            lua_pushvalue(L, slot);  // a copy: formatting converts in place
            Reject(slot, std::string("number ") + lua_tostring(L, -1) + " has no integer representation");
        }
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

// For a string the view points into Lua's own memory and holds while that string stays reachable;
// for a number it points into converted_, which keeps the text after the stack copy is popped.
std::string_view StackReader::ToString(int slot) {
    size_t len = 0;
    int t = lua_type(L, slot);
    if (t == LUA_TSTRING) {
        const char* s = lua_tolstring(L, slot, &len);
        return {s, len};
    }
    if (t == LUA_TNUMBER) {
        // Convert a copy: converting in place would upset table traversal.
        Check(L, 2);
        lua_pushvalue(L, slot);
        const char* s = lua_tolstring(L, -1, &len);
        const std::string& kept = converted_.emplace_front(s, len);
        lua_pop(L, 1);
        return kept;
    }
    Mismatch(slot, "string");
}

// Returns null for nil, a missing value and an engine object that is no longer alive; a wrong type
// raises. owner, when given, receives shared ownership of a plain object or of one made from a
// table, and is left alone for engine objects.
void* StackReader::ToObject(int slot, const TypeInfo* type, bool engine, std::shared_ptr<void>* owner) {
    int t = lua_type(L, slot);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    const std::string expected = type ? type->fullName : engine ? "engine object" : "object";
    if (Box* b = ToBox(L, slot)) {
        if (b->kind == Box::Kind::Engine) {
            if (!engine && type && !type->engineObject) Mismatch(slot, expected);
            if (!b->Alive()) return nullptr;
            if (!type) return static_cast<engine::Object*>(b->object);
            // An exact type match uses ptr as it is; otherwise UpcastTo is tried, then fromObject
            // on the base object, and only when both give nothing is it a mismatch.
            void* p = b->type == type ? b->ptr : b->type->UpcastTo(b->ptr, type);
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
    // owner is required here because nothing else would hold the new object after the return. An
    // empty table gives the object as create made it.
    if (t == LUA_TTABLE && !engine && type && type->create && owner) {
        // A value type from a table of its fields.
        lastArg_ = slot;
        std::shared_ptr<void> obj = type->create();
        int top = lua_gettop(L);
        Check(L, 4);
        lua_pushnil(L);
        // slot must be an absolute index, since the pushed key would shift a relative one.
        while (lua_next(L, slot)) {
            // Checked before lua_tostring, which would turn a numeric key into a string in place
            // and break lua_next.
            if (lua_type(L, -2) != LUA_TSTRING) throw BindingError("fields of a " + type->fullName + " are named by strings");
            std::string key = lua_tostring(L, -2);
            if (!SetMember(type, obj.get(), key, *this, lua_gettop(L)))
                throw BindingError(type->fullName + " has no settable field '" + key + "'");
            // Keeps the key at top + 1 for the next lua_next and drops the value with whatever
            // SetMember may have left above it.
            lua_settop(L, top + 1);
        }
        *owner = obj;
        return obj.get();
    }
    Mismatch(slot, expected);
}

// Scores a value without converting it: 2 for the exact type, 1 for one that may be converted, 0
// for no match. Nil scores 1 whatever the type.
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
    return t == LUA_TTABLE && !engine && type && type->create ? 1 : 0;
}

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
            const TypeInfo* t = engine::TypeRegistry::Get().Find(lua_tostring(L, slot));
            if (!t) throw BindingError(std::string("no host type named '") + lua_tostring(L, slot) + "'");
            return t;
        }
        case LUA_TTABLE:
            // Pushes nothing when there is no metatable, so the two pops belong inside this
            // branch. A __hosttype that is not userdata reads as null and ends in the mismatch.
            if (lua_getmetatable(L, slot)) {
                lua_pushliteral(L, "__hosttype");
                lua_rawget(L, -2);
                auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
                lua_pop(L, 2);
                if (t) return t;
            }
            break;
        case LUA_TUSERDATA:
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
            // The Lua subtype is kept: 3 becomes an int64, 3.0 a double.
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
                // A dead engine object becomes an empty any, the same as nil.
                if (!b->Alive()) return {};
                return b->type->toAny ? b->type->toAny(b->ptr, nullptr) : std::any(engine::Ref<engine::Object>(b->object));
            case Box::Kind::Plain: return b->type->toAny ? b->type->toAny(b->ptr, b->strong) : std::any(b->strong);
            case Box::Kind::Value: return b->ops->toAny(b->strong);
            case Box::Kind::Type: return b->type;
        }
    }
    return LuaValue(EnvCore::Of(L).Reference(L, slot));
}

// Raw length, so __len is ignored. Length and Next note the slot in lastArg_ so that an error on
// an element names the argument it came from.
std::int64_t StackReader::Length(int slot) {
    lastArg_ = slot;
    return static_cast<std::int64_t>(lua_rawlen(L, slot));
}

int StackReader::PushIndex(int slot, std::int64_t index) {
    Check(L, 2);
    lua_rawgeti(L, slot, index);
    return lua_gettop(L);
}

void StackReader::PushNil() {
    Check(L, 3);
    lua_pushnil(L);
}

// Takes the key on top and pushes the next key and value, or nothing at the end. The caller drops
// the value and leaves the key before calling again.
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
    // The cache is asked before IsDestroyed, so while the box of a destroyed object is still
    // cached, that same box is pushed again; without one the script gets nil.
    if (CacheLookup(L, core.objectCache, nullptr, id)) return;
    if (obj->IsDestroyed()) return lua_pushnil(L);
    const TypeInfo* type = obj->GetTypeInfo();
    // The object's own type wins over the static one, and Object is the last resort. If the type
    // cannot produce a pointer, type and p both fall back to Object, as they must describe the
    // same thing.
    if (!type) type = staticType ? staticType : ObjectType();
    void* p = type->fromObject ? type->fromObject(obj) : nullptr;
    if (!p) {
        type = ObjectType();
        p = obj;
    }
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
    // Keyed by the address of the most derived object where the type can tell it, so pointers to
    // different bases of one object find the same box.
    const void* key = type->mostDerived ? type->mostDerived(ptr) : ptr;
    if (Box* hit = CacheLookup(L, core.objectCache, key, 0)) {
        if (hit->kind == Box::Kind::Plain && (hit->type == type || hit->type->IsSubclassOf(type))) return;
        lua_pop(L, 1);  // another object at the same address (a first member): a box of its own
    }
    if (type->dynamicType) {
        const std::type_info* dyn = type->dynamicType(ptr);
        if (*dyn != type->type) {
            const TypeInfo* d = engine::TypeRegistry::Get().Find(std::type_index(*dyn));
            // A registered derived type replaces the static one, and ptr then moves to the most
            // derived address, where an object of that type starts. An unregistered type keeps the
            // static view.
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
    b->strong = std::move(owner);
    PushClassMetatable(L, type);
    lua_setmetatable(L, -2);
    // This replaces an entry that was found unsuitable above, so the newest box holds the key.
    CacheStore(L, core.objectCache, key, 0);
}

void StackWriter::Boxed(std::shared_ptr<void> value, const BoxOps& ops) {
    Check(L, 4);
    if (!value) return lua_pushnil(L);
    EnvCore& core = EnvCore::Of(L);
    // Lists and maps keep their identity: pushing the same shared list twice yields one userdata
    // while it is still cached. Callables and opaque values get a new box each time.
    const bool shared = ops.kind == BoxOps::Kind::List || ops.kind == BoxOps::Kind::Map;
    if (shared) {
        if (Box* hit = CacheLookup(L, core.valueCache, value.get(), 0)) {
            if (hit->ops == &ops) return;
            lua_pop(L, 1);
        }
    }
    Box* b = NewBox(L);
    b->kind = Box::Kind::Value;
    // Read before the move on the next line, which empties value; the store at the end uses b->ptr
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
        // key may be the address of something else, so it is looked up among the known handles
        // before it is treated as a RefHandle. The lock covers only that lookup, not Push.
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
    // Static because each box keeps a pointer to its ops, as Boxed stores &ops.
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::Opaque;
        o.type = &typeid(std::any);
        o.name = "object";
        // Unwraps to the std::any that was boxed, so ToAny gives the host its own value back
        // rather than a box inside an any.
        o.toAny = [](const std::shared_ptr<void>& box) { return *static_cast<const std::any*>(box.get()); };
        return o;
    }();
    return ops;
}
}  // namespace

void StackWriter::Any(const std::any& value) {
    if (!value.has_value()) return Nil();
    if (auto writer = engine::TypeRegistry::Get().FindAnyWriter(std::type_index(value.type()))) return writer(value, *this);
    Boxed(std::make_shared<std::any>(value), OpaqueOps());
}

namespace {
void WriteLuaValue(const std::any& a, engine::ValueWriter& w) {
    engine::Marshal<LuaValue>::Write(w, std::any_cast<const LuaValue&>(a));
}
void WriteLuaTable(const std::any& a, engine::ValueWriter& w) {
    engine::Marshal<LuaTable>::Write(w, std::any_cast<const LuaTable&>(a));
}
void WriteLuaFunction(const std::any& a, engine::ValueWriter& w) {
    engine::Marshal<LuaFunction>::Write(w, std::any_cast<const LuaFunction&>(a));
}

// Exists for its initializer, which registers the writers during static initialization. They are
// the counterpart of ToAny: a table read into an any goes back through its own Marshal, not as an
// opaque box.
const bool scriptValuesRegistered = [] {
    auto& registry = engine::TypeRegistry::Get();
    registry.AddAnyWriter(typeid(LuaValue), WriteLuaValue);
    registry.AddAnyWriter(typeid(LuaTable), WriteLuaTable);
    registry.AddAnyWriter(typeid(LuaFunction), WriteLuaFunction);
    return true;
}();

}  // namespace

}  // namespace script::detail
