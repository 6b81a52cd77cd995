/*
 * Gives Lua scripts a table of functions that load protobuf descriptors, convert between tables
 * and wire bytes, and inspect or drop loaded types. One State per VM holds the interned names, the
 * reusable encode buffer and a list of type generations, and each DbBox holds one generation.
 * Calls that need types reach them through shared upvalues: they push the current generation, look
 * a type up in it, then hand its MsgInfo to the codec or walk its descriptors. Clearing without
 * arguments installs an empty generation, while the old one lives until Lua collects it.
 */
#include "script/pb_module.h"

#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "script/pb_codec.h"
#include "script/pb_types.h"

// Lua errors are longjmps here, so every function below keeps C++ objects with destructors out of any
// frame that calls a raising Lua API; C++ work sits in noexcept helpers that report through plain
// buffers.

namespace script {

namespace {

using pb::Db;
using pb::MsgInfo;
using pb::TypeEntry;
namespace gpb = google::protobuf;

// Every module function shares these upvalues.
const int kStateIdx = lua_upvalueindex(1);  // StateBox; uservalue 1 = current DbBox, 2 = names
// Entry i of the interner sits at key i + 1 here, and FieldInfo::name is used directly as a key
// into this table.
const int kNamesIdx = lua_upvalueindex(2);  // interned field and enum value names

// 1,048,576 bytes, compared with the buffer's capacity rather than the length of the last message.
constexpr size_t kKeptBuffer = 1 << 20;  // a bigger encode buffer is freed after use

const char kStateMeta[] = "script.pb.State";
const char kDbMeta[] = "script.pb.Db";
// Only the address serves as the registry key, so the value is irrelevant.
const char kRegistryKey = 0;

struct DbBox;

// Owned by the StateBox and deleted by StateGc, after every DbBox still listed here has been
// emptied.
struct State {
    pb::NameInterner names;
    // Entries below this index are in the Lua table. PushNewNames moves it forward only.
    size_t pushed = 0;  // names already copied into the Lua table
    pb::Buffer buf;
    DbBox* dbs = nullptr;  // every generation not yet finalized
};

// Userdata hold pointers so that a finalizer that runs late (lua_close) finds nullptr, not a dead object.
struct StateBox {
    // Null until NewState succeeds and again after StateGc, so every user has to test it first.
    State* impl;
};

// uservalue 1: type name -> lightuserdata MsgInfo, a lookup cache for this generation.
// Listed in its State because lua_close registers no finalizer for userdata made by other finalizers:
// a generation made then is freed with the State instead.
struct DbBox {
    // Owned. Null when allocation failed or after finalization.
    Db* impl;
    // Null while the box is in no list, which is how Unlink knows there is nothing to do.
    State* owner;
    DbBox* prev;
    DbBox* next;
};

// Takes a box out of its State's doubly linked list. With A, B, C listed, unlinking A makes B the
// head, and unlinking B joins A to C. A second call does nothing, so both finalizers may use it on
// the same box.
void Unlink(DbBox* box) {
    if (!box->owner) return;
    if (box->prev)
        box->prev->next = box->next;
    else
        box->owner->dbs = box->next;
    if (box->next) box->next->prev = box->prev;
    box->owner = nullptr;
    box->prev = box->next = nullptr;
}

int StateGc(lua_State* L) {
    auto* box = static_cast<StateBox*>(luaL_checkudata(L, 1, kStateMeta));
    if (State* st = box->impl) {
        // Unlink moves the head on, so reading it afresh each round reaches every box. This must
        // finish before the State is deleted, because Unlink writes to the owner. A DbGc that runs
        // later then finds a null owner and a null impl, and does nothing.
        while (DbBox* db = st->dbs) {
            Unlink(db);
            delete db->impl;
            db->impl = nullptr;
        }
        delete st;
        box->impl = nullptr;
    }
    return 0;
}

int DbGc(lua_State* L) {
    auto* box = static_cast<DbBox*>(luaL_checkudata(L, 1, kDbMeta));
    // Lua frees the box's memory after finalization, so it has to leave the list first or its
    // neighbours would point at freed memory.
    Unlink(box);
    delete box->impl;
    box->impl = nullptr;
    return 0;
}

// Turns any exception into nullptr, so that the caller can raise a Lua error from a frame without
// C++ objects.
Db* NewDb() noexcept {
    try {
        return new Db();
    } catch (...) {
        return nullptr;
    }
}

State* NewState() noexcept {
    try {
        return new State();
    } catch (...) {
        return nullptr;
    }
}

// On failure leaves a terminated message in `msg`, cut to `msg_size`. On success `msg` is not
// written. The std::string is destroyed before returning, so the caller may raise afterwards.
bool LoadFiles(Db* db, State* st, const char* data, size_t size, char* msg, size_t msg_size) noexcept {
    try {
        std::string error;
        if (db->Load(data, size, st->names, &error)) return true;
        std::snprintf(msg, msg_size, "%s", error.c_str());
    } catch (const std::exception& e) {
        std::snprintf(msg, msg_size, "%s", e.what());
    } catch (...) {
        std::snprintf(msg, msg_size, "unexpected error while loading descriptors");
    }
    return false;
}

// An exception gives false, which the caller cannot tell apart from a false result of the removal
// itself.
bool RemoveField(Db* db, State* st, std::string_view type, std::string_view field) noexcept {
    try {
        return db->RemoveField(type, field, st->names);
    } catch (...) {
        return false;
    }
}

// Pushes a new, empty generation of types.
void PushDb(lua_State* L, State* st) {
    auto* box = static_cast<DbBox*>(lua_newuserdatauv(L, sizeof(DbBox), 1));
    *box = DbBox{nullptr, nullptr, nullptr, nullptr};
    // Comes after the fields are nulled, because from here on DbGc may run on this box and reads
    // them.
    luaL_setmetatable(L, kDbMeta);
    lua_newtable(L);
    lua_setiuservalue(L, -2, 1);
    // Allocated once the raising table setup is done and stored in the box at once, so a Lua error
    // cannot leak it.
    box->impl = NewDb();
    if (!box->impl) luaL_error(L, "pb: out of memory");
    // Nothing from here on can raise, so the list never holds a half-linked box.
    box->owner = st;
    box->next = st->dbs;
    if (st->dbs) st->dbs->prev = box;
    st->dbs = box;
}

// Never returns null, since luaL_error does not return. Calling it first also rejects use after
// the State was finalized.
State* GetState(lua_State* L) {
    auto* box = static_cast<StateBox*>(lua_touserdata(L, kStateIdx));
    if (!box || !box->impl) luaL_error(L, "pb: module is closed");
    return box->impl;
}

// Pushes the current generation: the stack slot keeps it alive even if a finalizer run by the
// collector calls pb.clear() meanwhile.
Db* PushCurrentDb(lua_State* L) {
    // Leaves one extra value on the stack. Callers that use fixed slots call lua_settop first so
    // they know where it lands.
    lua_getiuservalue(L, kStateIdx, 1);
    auto* box = static_cast<DbBox*>(lua_touserdata(L, -1));
    if (!box || !box->impl) luaL_error(L, "pb: module is closed");
    return box->impl;
}

// The view points into the Lua string, so the argument must stay on the stack while it is used. A
// number argument is converted to a string in its slot.
std::string_view ArgView(lua_State* L, int arg) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    return {s, len};
}

// The message type named by argument `arg`, through the cache of the generation at `db`.
const MsgInfo* CheckMessage(lua_State* L, int arg, int db) {
    // Runs before the cache lookup so that a numeric argument has already become a string when it
    // is pushed as the key.
    std::string_view name = ArgView(L, arg);
    lua_getiuservalue(L, db, 1);
    lua_pushvalue(L, arg);
    // On a hit, both the cached pointer and the cache table are popped, leaving the stack as it
    // was.
    if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) {
        auto* msg = static_cast<const MsgInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
        return msg;
    }
    // Drops the nil from the miss but keeps the cache table, which the store below needs.
    lua_pop(L, 1);
    const TypeEntry* type = static_cast<DbBox*>(lua_touserdata(L, db))->impl->Find(name);
    if (!type || !type->msg) {
        luaL_error(L, "pb: '%s' is not a loaded message type", lua_tostring(L, arg));
        return nullptr;
    }
    lua_pushvalue(L, arg);
    // The cache holds a bare pointer, so removing a type has to remove its entries too, as PbClear
    // does.
    lua_pushlightuserdata(L, const_cast<MsgInfo*>(type->msg));
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return type->msg;
}

// Copies names interned by a load into the Lua table. Indexes are re-read every round because a
// finalizer may run a nested pb.load during the allocation.
void PushNewNames(lua_State* L, State* st) {
    while (st->pushed < st->names.size()) {
        size_t i = st->pushed;
        const std::string& name = st->names.at(i);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, kNamesIdx, static_cast<lua_Integer>(i) + 1);
        // If a nested load already moved `pushed` from 5 to 9 while i is 5, storing 6 would step
        // it back and copy names again.
        if (st->pushed < i + 1) st->pushed = i + 1;
    }
}

// For a message a.b.C the results are ".a.b.C", "C" and "message". An entry without `msg` must
// have `enm`, which is dereferenced unchecked.
int PushTypeInfo(lua_State* L, const TypeEntry& type) {
    if (type.msg) {
        lua_pushfstring(L, ".%s", type.msg->desc->full_name().c_str());
        lua_pushstring(L, type.msg->desc->name().c_str());
        lua_pushliteral(L, "message");
    } else {
        lua_pushfstring(L, ".%s", type.enm->desc->full_name().c_str());
        lua_pushstring(L, type.enm->desc->name().c_str());
        lua_pushliteral(L, "enum");
    }
    return 3;
}

// Pushes the field's default: the declared one, or with `zero` the type's zero value when none is
// declared. Message fields have none.
void PushDefault(lua_State* L, const gpb::FieldDescriptor* fd, bool zero) {
    // Repeated fields give nil even with `zero`, as they have no single default value.
    if ((!zero && !fd->has_default_value()) || fd->is_repeated()) {
        lua_pushnil(L);
        return;
    }
    switch (fd->cpp_type()) {
        case gpb::FieldDescriptor::CPPTYPE_INT32:
            lua_pushinteger(L, fd->default_value_int32());
            break;
        case gpb::FieldDescriptor::CPPTYPE_INT64:
            lua_pushinteger(L, fd->default_value_int64());
            break;
        case gpb::FieldDescriptor::CPPTYPE_UINT32:
            lua_pushinteger(L, fd->default_value_uint32());
            break;
        case gpb::FieldDescriptor::CPPTYPE_UINT64:
            // Values above 2^63 - 1 wrap to negative integers: 2^64 - 1 arrives in Lua as -1.
            lua_pushinteger(L, static_cast<lua_Integer>(fd->default_value_uint64()));
            break;
        case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(L, fd->default_value_double());
            break;
        case gpb::FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(L, fd->default_value_float());
            break;
        case gpb::FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(L, fd->default_value_bool());
            break;
        case gpb::FieldDescriptor::CPPTYPE_ENUM:
            // Enum defaults are given by name, not by number.
            if (const gpb::EnumValueDescriptor* v = fd->default_value_enum())
                lua_pushstring(L, v->name().c_str());
            else
                lua_pushnil(L);
            break;
        case gpb::FieldDescriptor::CPPTYPE_STRING: {
            const std::string& s = fd->default_value_string();
            // Passing the length keeps zero bytes inside a bytes default.
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case gpb::FieldDescriptor::CPPTYPE_MESSAGE:
            lua_pushnil(L);
            break;
    }
}

// Pushes key, number, type, declared default and label, in that order. PbFieldsNext relies on the
// key coming first, because the for loop hands it back as the control value.
int PushField(lua_State* L, const pb::FieldInfo& f) {
    const gpb::FieldDescriptor* fd = f.desc;
    lua_rawgeti(L, kNamesIdx, f.name);
    lua_pushinteger(L, fd->number());
    // Message and enum types appear as a dotted full name such as ".a.B", scalars as a plain type
    // name such as "int32".
    if (fd->message_type())
        lua_pushfstring(L, ".%s", fd->message_type()->full_name().c_str());
    else if (fd->enum_type())
        lua_pushfstring(L, ".%s", fd->enum_type()->full_name().c_str());
    else
        lua_pushstring(L, fd->type_name());
    PushDefault(L, fd, false);
    lua_pushstring(L, fd->is_repeated() ? "repeated" : fd->is_required() ? "required" : "optional");
    return 5;
}

// Returns nullptr for an unknown name and for an enum. The generation it pushes stays on the stack
// and keeps the returned pointer's owner alive.
const MsgInfo* FindMessage(lua_State* L, int arg) {
    std::string_view name = ArgView(L, arg);
    const TypeEntry* type = PushCurrentDb(L)->Find(name);
    return type ? type->msg : nullptr;
}

// The fields a message has now, as the codec sees them: its declared fields in declaration order
// (less those pb.clear dropped), then its extensions by number.
const pb::FieldInfo* NthField(const MsgInfo& m, size_t n) {
    const gpb::Descriptor* d = m.desc;
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* fd = d->field(i);
        const pb::FieldInfo* f = m.Find(static_cast<uint32_t>(fd->number()));
        // `n` drops only for a field that passes the earlier tests, so dropped fields take no
        // position. With a, b, c declared and b dropped, n = 1 becomes 0 at a, skips b and returns
        // c.
        if (f && f->desc == fd && n-- == 0) return f;
    }
    // Carries on with what is left of `n`, so extension positions follow directly after the
    // declared ones.
    for (const pb::FieldInfo& f : m.fields)
        if (f.desc->is_extension() && n-- == 0) return &f;
    return nullptr;
}

// The position of a field by its key in NthField's order, or -1.
int FieldIndex(lua_State* L, const MsgInfo& m, std::string_view name) {
    for (size_t i = 0;; ++i) {
        const pb::FieldInfo* f = NthField(m, i);
        if (!f) return -1;
        lua_rawgeti(L, kNamesIdx, f->name);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // Compared by length and bytes while the string is still on the stack, because the view is
        // not valid for long after the pop.
        bool same = s && std::string_view(s, len) == name;
        lua_pop(L, 1);
        if (same) return static_cast<int>(i);
    }
}

// ------------------------------------------------------------------------------------------ functions

int PbLoad(lua_State* L) {
    State* st = GetState(L);
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    // Drops extra arguments but keeps the data string in slot 1, so `data` stays valid during the
    // load.
    lua_settop(L, 1);
    Db* db = PushCurrentDb(L);
    char msg[512];
    bool ok = LoadFiles(db, st, data, size, msg, sizeof msg);
    // Runs before the result is checked, so names interned by a load that then fails are copied as
    // well and the table keeps up with the interner.
    PushNewNames(L, st);
    if (!ok) {
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "pb.load: %s", msg);
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

int PbEncode(lua_State* L) {
    State* st = GetState(L);
    // Fixes the layout: type name in 1, table in 2, generation in 3. The literal indexes below
    // depend on it.
    lua_settop(L, 2);
    PushCurrentDb(L);
    const MsgInfo* msg = CheckMessage(L, 1, 3);
    luaL_checktype(L, 2, LUA_TTABLE);
    pb::CodecError err;
    if (!pb::Encode(L, kNamesIdx, 2, *msg, st->buf, err)) {
        char text[512];
        err.Format(text, sizeof text);
        // Encoding failures raise, whereas PbDecode returns nil and a message. Lua copies the text
        // before unwinding this frame, so the local buffer is enough.
        return luaL_error(L, "pb.encode: %s: %s", msg->desc->full_name().c_str(), text);
    }
    // `data` is null if the buffer has never grown, as an empty message may leave it. Should this
    // push raise, the State still owns the buffer.
    lua_pushlstring(L, st->buf.data ? st->buf.data : "", st->buf.len);
    // Must follow the push, which has just copied the bytes out of the buffer.
    if (st->buf.cap > kKeptBuffer) st->buf.Release();
    return 1;
}

int PbDecode(lua_State* L) {
    // Called only for its check that the module is open.
    GetState(L);
    luaL_checkany(L, 1);
    size_t size = 0;
    // Missing or nil data decodes as an empty message.
    const char* data = luaL_optlstring(L, 2, "", &size);
    lua_settop(L, 2);
    PushCurrentDb(L);
    const MsgInfo* msg = CheckMessage(L, 1, 3);
    // Only a size hint: 5 fields reserve 5 slots and 300 reserve 16, as a message may set few of
    // its fields. The table lands in slot 4.
    lua_createtable(L, 0, static_cast<int>(msg->fields.size() < 16 ? msg->fields.size() : 16));
    pb::CodecError err;
    if (!pb::Decode(L, kNamesIdx, *msg, data, size, err)) {
        char text[512];
        err.Format(text, sizeof text);
        // Discards the partly filled table and anything the decoder left above it.
        lua_settop(L, 3);
        lua_pushnil(L);
        lua_pushfstring(L, "pb.decode: %s: %s", msg->desc->full_name().c_str(), text);
        return 2;
    }
    // Slot 4 is the result table, so this makes it the top value whatever lies above.
    lua_settop(L, 4);
    return 1;
}

int PbClear(lua_State* L) {
    State* st = GetState(L);
    // Replaces the whole generation instead of emptying it, so a call still holding the old one on
    // its stack can finish with it.
    if (lua_isnoneornil(L, 1)) {
        PushDb(L, st);
        lua_setiuservalue(L, kStateIdx, 1);
        return 0;
    }
    std::string_view name = ArgView(L, 1);
    // With a field name only that field is removed and the type stays loaded.
    if (!lua_isnoneornil(L, 2)) {
        std::string_view field = ArgView(L, 2);
        lua_settop(L, 2);
        Db* db = PushCurrentDb(L);
        lua_pushboolean(L, RemoveField(db, st, name, field));
        return 1;
    }
    // Puts the generation in slot 2 and its lookup cache in slot 3 for the loop below.
    lua_settop(L, 1);
    Db* db = PushCurrentDb(L);
    const TypeEntry* type = db->Find(name);
    if (!type) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Taken before the removal, after which `type` may no longer be used. Later it is only
    // compared as an address, never dereferenced.
    const void* gone = type->msg ? static_cast<const void*>(type->msg) : static_cast<const void*>(type->enm);
    db->Remove(name);
    // Cached lookups may spell the name with or without the dot: drop whatever points at it.
    lua_getiuservalue(L, 2, 1);
    lua_pushnil(L);
    // Enums match nothing here, because CheckMessage caches only message pointers.
    while (lua_next(L, 3)) {
        if (lua_touserdata(L, -1) == gone) {
            // Copies the key so that the original is left for lua_next. Assigning nil to an
            // existing key is allowed during a traversal.
            lua_pushvalue(L, -2);
            lua_pushnil(L);
            lua_rawset(L, 3);
        }
        lua_pop(L, 1);
    }
    lua_pushboolean(L, 1);
    return 1;
}

int PbType(lua_State* L) {
    std::string_view name = ArgView(L, 1);
    const TypeEntry* type = PushCurrentDb(L)->Find(name);
    if (!type) {
        lua_pushnil(L);
        return 1;
    }
    return PushTypeInfo(L, *type);
}

// Keeps no position of its own: each step finds the first type after the previous name, so the
// walk continues even if that type was removed in between.
int PbTypesNext(lua_State* L) {
    const Db::TypeMap& types = PushCurrentDb(L)->types();
    auto it = types.begin();
    if (!lua_isnoneornil(L, 2)) {
        std::string_view prev = ArgView(L, 2);
        // PushTypeInfo hands out ".a.B" while the map is searched with "a.B", so the dot has to go
        // before the comparison.
        if (!prev.empty() && prev.front() == '.') prev.remove_prefix(1);
        it = types.upper_bound(prev);
    }
    if (it == types.end()) {
        lua_pushnil(L);
        return 1;
    }
    return PushTypeInfo(L, it->second);
}

int PbTypes(lua_State* L) {
    GetState(L);
    // The iterator gets both upvalues in the order the module functions use, so the same
    // pseudo-indexes work inside it.
    lua_pushvalue(L, kStateIdx);
    lua_pushvalue(L, kNamesIdx);
    lua_pushcclosure(L, PbTypesNext, 2);
    return 1;
}

int PbField(lua_State* L) {
    const MsgInfo* m = FindMessage(L, 1);
    if (!m) {
        lua_pushnil(L);
        return 1;
    }
    const pb::FieldInfo* f = nullptr;
    // Tests the actual Lua type, so the number 5 is a field number but the string "5" is looked up
    // as a name.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        int isnum = 0;
        lua_Integer n = lua_tointegerx(L, 2, &isnum);
        // The range check precedes the cast, which would otherwise wrap large values onto other
        // field numbers. 3.0 is accepted as 3, while 3.5 leaves `isnum` at 0 and gives nil.
        if (isnum && n > 0 && n <= INT32_MAX) f = m->Find(static_cast<uint32_t>(n));
    } else {
        int i = FieldIndex(L, *m, ArgView(L, 2));
        if (i >= 0) f = NthField(*m, static_cast<size_t>(i));
    }
    if (!f) {
        lua_pushnil(L);
        return 1;
    }
    return PushField(L, *f);
}

int PbFieldsNext(lua_State* L) {
    const MsgInfo* m = FindMessage(L, 1);
    if (!m) {
        lua_pushnil(L);
        return 1;
    }
    size_t next = 0;
    if (!lua_isnoneornil(L, 2)) {
        int i = FieldIndex(L, *m, ArgView(L, 2));
        // If the previous field has been dropped during the loop, its position is lost and the
        // iteration ends.
        if (i < 0) {
            lua_pushnil(L);
            return 1;
        }
        next = static_cast<size_t>(i) + 1;
    }
    const pb::FieldInfo* f = NthField(*m, next);
    if (!f) {
        lua_pushnil(L);
        return 1;
    }
    return PushField(L, *f);
}

int PbFields(lua_State* L) {
    GetState(L);
    luaL_checkstring(L, 1);
    lua_pushvalue(L, kStateIdx);
    lua_pushvalue(L, kNamesIdx);
    lua_pushcclosure(L, PbFieldsNext, 2);
    // The for loop passes this type name back on each step, and the nil after it makes the first
    // step start at position 0.
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// Translates in both directions: a number gives the value's name, a string gives its number, and
// no match gives nil.
int PbEnum(lua_State* L) {
    std::string_view name = ArgView(L, 1);
    const TypeEntry* type = PushCurrentDb(L)->Find(name);
    if (!type || !type->enm) {
        lua_pushnil(L);
        return 1;
    }
    switch (lua_type(L, 2)) {
        case LUA_TNUMBER: {
            int isnum = 0;
            lua_Integer n = lua_tointegerx(L, 2, &isnum);
            const gpb::EnumValueDescriptor* v = nullptr;
            // Checked before narrowing to int, where 2^32 + 1 could otherwise pass for 1.
            if (isnum && n >= INT32_MIN && n <= INT32_MAX)
                v = type->enm->desc->FindValueByNumber(static_cast<int>(n));
            if (v)
                lua_pushstring(L, v->name().c_str());
            else
                lua_pushnil(L);
            return 1;
        }
        case LUA_TSTRING: {
            int32_t n = 0;
            if (type->enm->Find(ArgView(L, 2), &n))
                lua_pushinteger(L, n);
            else
                lua_pushnil(L);
            return 1;
        }
        default:
            return luaL_typeerror(L, 2, "string or integer");
    }
}

int PbDefaults(lua_State* L) {
    const MsgInfo* m = FindMessage(L, 1);
    if (!m) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, static_cast<int>(m->fields.size() < 64 ? m->fields.size() : 64));
    for (size_t i = 0;; ++i) {
        const pb::FieldInfo* f = NthField(*m, i);
        if (!f) break;
        const gpb::FieldDescriptor* fd = f->desc;
        // Left out of the table because PushDefault would give nil for them.
        if (fd->is_repeated() || fd->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) continue;
        lua_rawgeti(L, kNamesIdx, f->name);
        // Asks for zero values too, so fields without a declared default still get an entry,
        // unlike in PushField.
        PushDefault(L, fd, true);
        lua_rawset(L, -3);
    }
    return 1;
}

int PbToHex(lua_State* L) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t len = 0;
    // Unsigned bytes keep the table index between 0 and 15: as a signed char, 0xAB would be
    // negative and so would its shifted value.
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < len; ++i) {
        // Separates bytes without a leading or trailing space: bytes 1 and 171 give "01 AB".
        if (i) luaL_addchar(&b, ' ');
        luaL_addchar(&b, kDigits[s[i] >> 4]);
        luaL_addchar(&b, kDigits[s[i] & 15]);
    }
    luaL_pushresult(&b);
    return 1;
}

// Returns 0 to 15, or -1 for anything else: 'b' and 'B' both give 11.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int PbFromHex(lua_State* L) {
    size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // The first digit of an unfinished byte, or -1 when none is pending.
    int high = -1;
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = s[i];
        // Skipping does not touch `high`, so whitespace may even split a byte: "4 1" gives the
        // same result as "41".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        int v = HexValue(c);
        if (v < 0)
            return luaL_error(L, "pb.fromhex: invalid hex digit at position %d", static_cast<int>(i + 1));
        if (high < 0) {
            high = v;
        } else {
            // With 4 pending and v = 1 this appends 0x41, the letter A.
            luaL_addchar(&b, static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    // A digit still pending at the end has no partner, so the input is rejected rather than
    // padded.
    if (high >= 0) return luaL_error(L, "pb.fromhex: odd number of hex digits");
    luaL_pushresult(&b);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"load", PbLoad},   {"encode", PbEncode}, {"decode", PbDecode},   {"clear", PbClear},
    {"type", PbType},   {"types", PbTypes},   {"field", PbField},     {"fields", PbFields},
    {"enum", PbEnum},   {"tohex", PbToHex},   {"fromhex", PbFromHex}, {"defaults", PbDefaults},
    {nullptr, nullptr},
};

// Pushes the VM's state box and then its names table, creating both on first use.
void PushState(lua_State* L) {
    // On later calls the stored box is already on the stack, and only its names table has to be
    // added.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kRegistryKey) == LUA_TUSERDATA) {
        lua_getiuservalue(L, -1, 2);
        return;
    }
    lua_pop(L, 1);
    // The metatable is pushed whether it is new or already registered, hence the pop outside the
    // condition.
    if (luaL_newmetatable(L, kDbMeta)) {
        lua_pushcfunction(L, DbGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
    if (luaL_newmetatable(L, kStateMeta)) {
        lua_pushcfunction(L, StateGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
    auto* box = static_cast<StateBox*>(lua_newuserdatauv(L, sizeof(StateBox), 2));
    // Nulled before the metatable is set, because StateGc may run if a later step raises and it
    // tests this pointer.
    box->impl = nullptr;
    luaL_setmetatable(L, kStateMeta);
    box->impl = NewState();
    if (!box->impl) luaL_error(L, "pb: out of memory");
    // Needs the State to exist, since the new generation links itself into its list.
    PushDb(L, box->impl);
    lua_setiuservalue(L, -2, 1);
    lua_newtable(L);
    lua_setiuservalue(L, -2, 2);
    lua_pushvalue(L, -1);
    // Stored last, so a failure in any earlier step leaves no half-built state for the next call
    // to find.
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRegistryKey);
    lua_getiuservalue(L, -1, 2);
}

}  // namespace

// PushState leaves two values above the library table. luaL_setfuncs gives them to every function
// as upvalues 1 and 2, then pops them, so the table is on top for the return.
int OpenPb(lua_State* L) {
    luaL_newlibtable(L, kFunctions);
    PushState(L);
    luaL_setfuncs(L, kFunctions, 2);
    return 1;
}

// Only registers the opener: the state is created when a script first calls require "pb".
void RegisterPb(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, OpenPb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 1);
}

}  // namespace script
