/*
 * Converts Lua tables to protobuf wire bytes and back, driven by MsgInfo and FieldInfo
 * descriptions. Encoding walks a message's fields, looks their names up in the table and appends
 * to a Buffer; decoding reads tags in wire order and fills the table on top of the Lua stack. Both
 * recurse into nested messages up to a depth limit and return false on bad input. The innermost
 * failure writes the text into CodecError, and callers on the way out add their field or index,
 * which Format turns into a path. Field names are Lua strings fetched by number from the table at
 * stack index names.
 */
#include "script/pb_codec.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace script::pb {

void Buffer::Release() {
    std::free(data);
    data = nullptr;
    len = cap = 0;
}

// Doubles the capacity, starting at 256, until the request fits: with len 250, cap 256 and extra
// 300, want is 550 and next goes 256, 512, 1024. The block may move, so pointers into data must be
// computed after reserving.
bool Buffer::Grow(size_t extra) {
    // Keeps want within a quarter of the size_t range, so neither the sum nor the doubling below
    // can wrap.
    if (extra > SIZE_MAX / 4 - len) return false;
    size_t want = len + extra;
    size_t next = cap ? cap : 256;
    while (next < want) next *= 2;
    void* grown = std::realloc(data, next);
    // A failed realloc leaves the old block in place, so data, len and cap still describe it.
    if (!grown) return false;
    data = static_cast<char*>(grown);
    cap = next;
    return true;
}

// Steps were recorded from the inside out, so they are printed in reverse: index 3 followed by
// field items gives items[3]. A step without a name is an index.
void CodecError::Format(char* out, size_t size) const {
    if (depth == 0) {
        std::snprintf(out, size, "%s", message);
        return;
    }
    char path[256];
    size_t n = 0;
    auto put = [&](const char* fmt, auto... args) {
        // snprintf returns the length it wanted, so n can pass the size of path; this test then
        // turns further calls into no-ops.
        if (n < sizeof path) {
            int w = std::snprintf(path + n, sizeof path - n, fmt, args...);
            if (w > 0) n += static_cast<size_t>(w);
        }
    };
    if (truncated) put("%s", "...");
    for (int i = depth - 1; i >= 0; --i) {
        if (steps[i].name)
            put(n ? ".%s" : "%s", steps[i].name);
        else
            put("[%lld]", static_cast<long long>(steps[i].index));
    }
    std::snprintf(out, size, "field '%s': %s", path, message);
}

namespace {

// How a scalar is framed: kBare writes the value alone, for packed elements; kTagged puts the tag
// before it, even for zero; kImplicit does the same but writes nothing for zero or an empty
// string.
enum Mode { kBare, kTagged, kImplicit };

#if defined(__GNUC__)
#define PB_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PB_PRINTF(f, a)
#endif

// Returns false so that a caller can record the error and leave in one statement.
PB_PRINTF(2, 3) bool Fail(CodecError& err, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(err.message, sizeof err.message, fmt, ap);
    va_end(ap);
    return false;
}

// The cast holds only while Kind uses the same numbers as FieldDescriptor::Type.
const char* KindName(Kind kind) {
    return gpb::FieldDescriptor::TypeName(static_cast<gpb::FieldDescriptor::Type>(kind));
}

// Keeps small negatives short as varints: 0, -1, 1, -2 become 0, 1, 2, 3. The signed right shift
// spreads the sign bit over the whole word, so the XOR flips the bits of negative values.
inline uint32_t ZigZag32(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline uint64_t ZigZag64(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// Undoes ZigZag32: for 3, v >> 1 is 1 and the odd bit gives a mask of all ones, which turns 1 into
// -2.
inline int32_t UnZigZag32(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}
inline int64_t UnZigZag64(uint64_t v) {
    return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
}

// Writes seven bits per byte, lowest first, with the high bit set on all but the last: 300 becomes
// AC 02. It takes up to 10 bytes and does not look at the buffer's capacity, so reserve first.
inline char* PutVarint(char* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

// Must agree with PutVarint, since EndLen makes room by this count: 127 gives 1, 128 gives 2.
inline size_t VarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Shifting gives little-endian bytes whatever the host's own order is.
inline char* PutFixed32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
    return p + 4;
}

inline char* PutFixed64(char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
    return p + 8;
}

inline uint32_t GetFixed32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

inline uint64_t GetFixed64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

inline bool IsPackable(const FieldInfo& f) {
    return f.wire != kLen && f.wire != kStartGroup;
}

// ---------------------------------------------------------------------------------------------- encode

struct Enc {
    lua_State* L;
    int names;
    Buffer* b;
    CodecError* err;
};

bool OutOfMemory(Enc& e) {
    return Fail(*e.err, "out of memory");
}

bool ToInteger(Enc& e, int idx, lua_Integer* out) {
    // Tested first because lua_tointegerx would also convert a string such as "5". A float with an
    // integral value passes: 3.0 gives 3, while 3.5 fails below.
    if (lua_type(e.L, idx) != LUA_TNUMBER)
        return Fail(*e.err, "integer expected, got %s", luaL_typename(e.L, idx));
    int ok = 0;
    *out = lua_tointegerx(e.L, idx, &ok);
    if (!ok) return Fail(*e.err, "number %.14g has no integer representation", lua_tonumber(e.L, idx));
    return true;
}

bool ToRange(Enc& e, const FieldInfo& f, int idx, lua_Integer lo, lua_Integer hi, lua_Integer* out) {
    if (!ToInteger(e, idx, out)) return false;
    if (*out < lo || *out > hi)
        return Fail(*e.err, "%lld is out of range for %s", static_cast<long long>(*out), KindName(f.kind));
    return true;
}

// A name must be known to the enum, but a number just has to fit in int32, so values that PushEnum
// returned as numbers can be encoded again.
bool ToEnum(Enc& e, const FieldInfo& f, int idx, int32_t* out) {
    lua_State* L = e.L;
    int type = lua_type(L, idx);
    if (type == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        if (f.enm->Find(std::string_view(s, len), out)) return true;
        return Fail(*e.err, "'%s' is not a value of enum %s", s, f.enm->desc->full_name().c_str());
    }
    if (type != LUA_TNUMBER)
        return Fail(*e.err, "enum name or number expected, got %s", luaL_typename(L, idx));
    lua_Integer i = 0;
    if (!ToRange(e, f, idx, INT32_MIN, INT32_MAX, &i)) return false;
    *out = static_cast<int32_t>(i);
    return true;
}

// Writes one scalar (numbers, bool, enum, string, bytes) from the Lua value at idx.
bool EncodeScalar(Enc& e, const FieldInfo& f, int idx, Mode mode) {
    // Works in two steps: the switch on kind checks the value and turns it into raw bits in v,
    // then the switch on wire writes them. Strings and bytes finish inside the first. Checks come
    // before any write, so a rejected scalar adds nothing to the buffer.
    lua_State* L = e.L;
    uint64_t v = 0;
    lua_Integer i = 0;
    switch (f.kind) {
        case Kind::Int32:
            if (!ToRange(e, f, idx, INT32_MIN, INT32_MAX, &i)) return false;
            v = static_cast<uint64_t>(i);  // negative values sign-extend to ten bytes
            break;
        case Kind::SInt32:
            if (!ToRange(e, f, idx, INT32_MIN, INT32_MAX, &i)) return false;
            v = ZigZag32(static_cast<int32_t>(i));
            break;
        case Kind::SFixed32:
            if (!ToRange(e, f, idx, INT32_MIN, INT32_MAX, &i)) return false;
            v = static_cast<uint32_t>(static_cast<int32_t>(i));
            break;
        case Kind::UInt32:
        case Kind::Fixed32:
            if (!ToRange(e, f, idx, 0, UINT32_MAX, &i)) return false;
            v = static_cast<uint64_t>(i);
            break;
        case Kind::Int64:
        case Kind::UInt64:  // Lua integers carry the full 64 bits; above 2^63 they read negative
        case Kind::Fixed64:
        case Kind::SFixed64:
            if (!ToInteger(e, idx, &i)) return false;
            v = static_cast<uint64_t>(i);
            break;
        case Kind::SInt64:
            if (!ToInteger(e, idx, &i)) return false;
            v = ZigZag64(i);
            break;
        case Kind::Bool:
            if (lua_type(L, idx) != LUA_TBOOLEAN)
                return Fail(*e.err, "boolean expected, got %s", luaL_typename(L, idx));
            v = lua_toboolean(L, idx) ? 1 : 0;
            break;
        case Kind::Enum: {
            int32_t n = 0;
            if (!ToEnum(e, f, idx, &n)) return false;
            // Sign-extended like int32, so an enum value of -1 takes ten bytes.
            v = static_cast<uint64_t>(static_cast<int64_t>(n));
            break;
        }
        case Kind::Float: {
            if (lua_type(L, idx) != LUA_TNUMBER)
                return Fail(*e.err, "number expected, got %s", luaL_typename(L, idx));
            float x = static_cast<float>(lua_tonumber(L, idx));
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            v = bits;
            break;
        }
        case Kind::Double: {
            if (lua_type(L, idx) != LUA_TNUMBER)
                return Fail(*e.err, "number expected, got %s", luaL_typename(L, idx));
            double x = lua_tonumber(L, idx);
            std::memcpy(&v, &x, sizeof v);
            break;
        }
        case Kind::String:
        case Kind::Bytes: {
            if (lua_type(L, idx) != LUA_TSTRING)
                return Fail(*e.err, "string expected, got %s", luaL_typename(L, idx));
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            // For a field without presence an empty string is the same as an absent one, so not
            // even the tag is written.
            if (mode == kImplicit && len == 0) return true;
            if (len > INT32_MAX) return Fail(*e.err, "string too long");
            // The memcpy below copies the whole fixed-size tag array and then advances by tag_len
            // alone, so the reserve counts the full array, plus up to 10 bytes of length and the
            // text.
            if (!e.b->Reserve(sizeof f.tag + 10 + len)) return OutOfMemory(e);
            char* p = e.b->data + e.b->len;
            if (mode != kBare) {
                std::memcpy(p, f.tag, sizeof f.tag);
                p += f.tag_len;
            }
            p = PutVarint(p, len);
            std::memcpy(p, s, len);
            e.b->len = static_cast<size_t>(p + len - e.b->data);
            return true;
        }
        case Kind::Message:
        case Kind::Group:
            return Fail(*e.err, "internal: message field encoded as scalar");
    }
    // Bit-level zero test, so -0.0 is written like libprotobuf does.
    if (mode == kImplicit && v == 0) return true;
    if (!e.b->Reserve(sizeof f.tag + 10)) return OutOfMemory(e);
    char* p = e.b->data + e.b->len;
    if (mode != kBare) {
        std::memcpy(p, f.tag, sizeof f.tag);
        p += f.tag_len;
    }
    switch (f.wire) {
        case kFixed32:
            p = PutFixed32(p, static_cast<uint32_t>(v));
            break;
        case kFixed64:
            p = PutFixed64(p, v);
            break;
        default:
            p = PutVarint(p, v);
            break;
    }
    e.b->len = static_cast<size_t>(p - e.b->data);
    return true;
}

// One placeholder byte for the length; the body moves over in the rare case it needs more.
bool BeginLen(Enc& e, const uint8_t* tag, size_t tag_len, size_t* start) {
    if (!e.b->Reserve(tag_len + 1)) return OutOfMemory(e);
    std::memcpy(e.b->data + e.b->len, tag, tag_len);
    // start marks the first byte after the placeholder. It is an offset, not a pointer, because
    // the buffer may move while the body is written.
    e.b->len += tag_len + 1;
    *start = e.b->len;
    return true;
}

// A body of 100 bytes fits its length into the placeholder. For 300 bytes the length needs two, so
// extra is 1: the body moves up by one and AC 02 is written from start - 1.
bool EndLen(Enc& e, size_t start) {
    Buffer& b = *e.b;
    size_t n = b.len - start;
    if (n < 0x80) {
        b.data[start - 1] = static_cast<char>(n);
        return true;
    }
    if (n > INT32_MAX) return Fail(*e.err, "message larger than 2 GiB");
    size_t extra = VarintSize(n) - 1;
    if (!b.Reserve(extra)) return OutOfMemory(e);
    // Has to come before PutVarint, which would otherwise overwrite the first bytes of the body;
    // the ranges overlap, hence memmove.
    std::memmove(b.data + start + extra, b.data + start, n);
    PutVarint(b.data + start - 1, n);
    b.len += extra;
    return true;
}

bool EncodeMessage(Enc& e, const MsgInfo& m, int t, int depth);

// A message or group value at idx, tag included.
bool EncodeSub(Enc& e, const FieldInfo& f, int idx, int depth) {
    if (lua_type(e.L, idx) != LUA_TTABLE)
        return Fail(*e.err, "table expected for %s, got %s", f.msg->desc->full_name().c_str(),
                    luaL_typename(e.L, idx));
    // A group carries no length: a start tag and an end tag with the same field number enclose the
    // body.
    if (f.kind == Kind::Group) {
        if (!e.b->Reserve(f.tag_len)) return OutOfMemory(e);
        std::memcpy(e.b->data + e.b->len, f.tag, f.tag_len);
        e.b->len += f.tag_len;
        if (!EncodeMessage(e, *f.msg, idx, depth + 1)) return false;
        // Five bytes are enough, because a 29-bit field number and the wire type make a 32-bit
        // value.
        if (!e.b->Reserve(5)) return OutOfMemory(e);
        char* p = PutVarint(e.b->data + e.b->len, (static_cast<uint64_t>(f.number) << 3) | kEndGroup);
        e.b->len = static_cast<size_t>(p - e.b->data);
        return true;
    }
    size_t start = 0;
    return BeginLen(e, f.tag, f.tag_len, &start) && EncodeMessage(e, *f.msg, idx, depth + 1) &&
           EndLen(e, start);
}

// Reads elements 1 to the raw length; a nil within that range fails the element's type check. A
// packed field has one tag and one length for the whole run, while the others repeat the tag per
// element.
bool EncodeRepeated(Enc& e, const FieldInfo& f, int v, int depth) {
    lua_State* L = e.L;
    if (lua_type(L, v) != LUA_TTABLE)
        return Fail(*e.err, "table expected for repeated field, got %s", luaL_typename(L, v));
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, v));
    if (f.packed) {
        if (n == 0) return true;  // libprotobuf writes nothing for an empty packed field
        size_t start = 0;
        if (!BeginLen(e, f.packed_tag, f.packed_tag_len, &start)) return false;
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, v, i);
            bool ok = EncodeScalar(e, f, lua_gettop(L), kBare);
            lua_pop(L, 1);
            if (!ok) {
                e.err->Index(i);
                return false;
            }
        }
        return EndLen(e, start);
    }
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, v, i);
        int top = lua_gettop(L);
        bool ok = f.msg ? EncodeSub(e, f, top, depth) : EncodeScalar(e, f, top, kTagged);
        lua_settop(L, top - 1);
        if (!ok) {
            e.err->Index(i);
            return false;
        }
    }
    return true;
}

// Writes each pair as an entry message whose fields[0] is the key and fields[1] the value. The
// order is the one lua_next yields, so tables with equal content may give different bytes.
bool EncodeMap(Enc& e, const FieldInfo& f, int v, int depth) {
    lua_State* L = e.L;
    if (lua_type(L, v) != LUA_TTABLE)
        return Fail(*e.err, "table expected for map field, got %s", luaL_typename(L, v));
    const FieldInfo& kf = f.msg->fields[0];
    const FieldInfo& vf = f.msg->fields[1];
    lua_pushnil(L);
    // lua_next needs the key unchanged. EncodeScalar tests lua_type before it calls lua_tolstring,
    // so a numeric key is not turned into a string in place.
    while (lua_next(L, v)) {
        int value = lua_gettop(L);
        size_t start = 0;
        if (!BeginLen(e, f.tag, f.tag_len, &start)) return false;
        // libprotobuf writes key and value of an entry even when they are zero.
        if (!EncodeScalar(e, kf, value - 1, kTagged)) {
            e.err->Field(kf.desc->name().c_str());
            return false;
        }
        bool ok = vf.msg ? EncodeSub(e, vf, value, depth) : EncodeScalar(e, vf, value, kTagged);
        if (!ok) {
            e.err->Field(vf.desc->name().c_str());
            return false;
        }
        if (!EndLen(e, start)) return false;
        // Pops the value but keeps the key, from which the next lua_next call continues.
        lua_settop(L, value - 1);
    }
    return true;
}

// Goes from the description to the table, in the order of m.fields, so keys that match no field
// are passed over without an error. t must be an absolute index, as values are pushed above it.
bool EncodeMessage(Enc& e, const MsgInfo& m, int t, int depth) {
    lua_State* L = e.L;
    // This also ends the recursion for a table that contains itself.
    if (depth > kMaxDepth) return Fail(*e.err, "messages nested deeper than %d", kMaxDepth);
    if (!lua_checkstack(L, 6)) return Fail(*e.err, "Lua stack overflow");
    for (const FieldInfo& f : m.fields) {
        lua_rawgeti(L, e.names, f.name);
        // Only nil counts as absent: false, 0 and an empty string go on to the encoder, where the
        // mode decides whether they are written.
        if (lua_rawget(L, t) == LUA_TNIL) {
            lua_pop(L, 1);
            continue;
        }
        int v = lua_gettop(L);
        bool ok;
        if (f.map)
            ok = EncodeMap(e, f, v, depth);
        else if (f.repeated)
            ok = EncodeRepeated(e, f, v, depth);
        else if (f.msg)
            ok = EncodeSub(e, f, v, depth);
        else
            ok = EncodeScalar(e, f, v, f.implicit ? kImplicit : kTagged);
        // Done before ok is tested, because a helper that failed may have left values above v.
        lua_settop(L, v - 1);
        if (!ok) {
            e.err->Field(f.desc->name().c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- decode

struct Dec {
    lua_State* L;
    int names;
    // Start of the whole input, from which FailAt counts its byte offsets, even inside nested
    // messages.
    const uint8_t* base;
    CodecError* err;
};

PB_PRINTF(3, 4) bool FailAt(Dec& d, const uint8_t* at, const char* fmt, ...) {
    char what[150];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    return Fail(*d.err, "%s at byte %zu", what, static_cast<size_t>(at - d.base));
}

// Leaves p after the varint. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. An error names the
// offset of the first byte, not of the one where reading stopped.
bool ReadVarint(Dec& d, const uint8_t*& p, const uint8_t* end, uint64_t* out) {
    if (p < end && *p < 0x80) {
        *out = *p++;
        return true;
    }
    const uint8_t* at = p;
    uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        if (p >= end) return FailAt(d, at, "truncated varint");
        uint8_t byte = *p++;
        v |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *out = v;
            return true;
        }
    }
    return FailAt(d, at, "varint longer than 10 bytes");
}

bool ReadLength(Dec& d, const uint8_t*& p, const uint8_t* end, const uint8_t** sub_end) {
    const uint8_t* at = p;
    uint64_t len = 0;
    if (!ReadVarint(d, p, end, &len)) return false;
    // Compares with the bytes that are left before adding, so a huge length cannot make p + len
    // run out of range.
    if (len > static_cast<uint64_t>(end - p))
        return FailAt(d, at, "length %" PRIu64 " runs past the end of the data", len);
    *sub_end = p + len;
    return true;
}

inline bool ReadTag(Dec& d, const uint8_t*& p, const uint8_t* end, uint32_t* number, unsigned* wire) {
    // Shortcut for one-byte tags, fields 1 to 15 with a valid wire type: 0x0A is field 1, wire
    // type 2. Anything else, bad tags included, takes the full path below.
    if (p < end && *p < 0x80 && *p >= 0x08 && (*p & 7) <= kFixed32) {
        *number = *p >> 3;
        *wire = *p++ & 7;
        return true;
    }
    const uint8_t* at = p;
    uint64_t tag = 0;
    if (!ReadVarint(d, p, end, &tag)) return false;
    uint64_t n = tag >> 3;
    // Field numbers run from 1 to 2^29 - 1. Ruling out 0 here lets DecodeMessage use group 0 to
    // mean that no group is open.
    if (n == 0 || n > 0x1fffffff) return FailAt(d, at, "invalid field number %" PRIu64, n);
    *number = static_cast<uint32_t>(n);
    *wire = static_cast<unsigned>(tag & 7);
    if (*wire > kFixed32) return FailAt(d, at, "invalid wire type %u", *wire);
    return true;
}

// Moves p past one value whose tag has already been read. A group has no length to jump over, so
// its fields are walked one by one, inner groups recursively, until the end tag with the same
// number.
bool Skip(Dec& d, const uint8_t*& p, const uint8_t* end, unsigned wire, uint32_t number, int depth) {
    const uint8_t* at = p;
    uint64_t ignored = 0;
    const uint8_t* sub_end = nullptr;
    switch (wire) {
        case kVarint:
            return ReadVarint(d, p, end, &ignored);
        case kFixed64:
            if (end - p < 8) return FailAt(d, at, "truncated fixed64");
            p += 8;
            return true;
        case kFixed32:
            if (end - p < 4) return FailAt(d, at, "truncated fixed32");
            p += 4;
            return true;
        case kLen:
            if (!ReadLength(d, p, end, &sub_end)) return false;
            p = sub_end;
            return true;
        case kStartGroup:
            if (depth > kMaxDepth) return FailAt(d, at, "groups nested deeper than %d", kMaxDepth);
            while (p < end) {
                uint32_t n = 0;
                unsigned w = 0;
                const uint8_t* tag_at = p;
                if (!ReadTag(d, p, end, &n, &w)) return false;
                if (w == kEndGroup) {
                    if (n == number) return true;
                    return FailAt(d, tag_at, "end-group tag %u does not match group %u", n, number);
                }
                if (!Skip(d, p, end, w, n, depth + 1)) return false;
            }
            return FailAt(d, at, "unterminated group %u", number);
        // ReadTag has ruled out wire types above kFixed32, so this is an end-group tag, which
        // DecodeMapEntry passes on without a check of its own.
        default:
            return FailAt(d, at, "unexpected end-group tag %u", number);
    }
}

// Pushes the value's name, or the number when the enum has no name for it, so unknown values are
// not lost. A name number of 0 means there is none.
void PushEnum(Dec& d, const EnumInfo& enm, int32_t n) {
    int name = enm.NameOf(n);
    if (name && lua_rawgeti(d.L, d.names, name) == LUA_TSTRING) return;
    if (name) lua_pop(d.L, 1);
    lua_pushinteger(d.L, n);
}

// Pushes the value of one scalar element.
bool DecodeScalar(Dec& d, const FieldInfo& f, const uint8_t*& p, const uint8_t* end) {
    // Pushes one value on success and nothing on failure. The form is taken from f.wire, so the
    // caller must have matched the tag's wire type or be inside a packed run.
    lua_State* L = d.L;
    const uint8_t* at = p;
    switch (f.wire) {
        case kVarint: {
            uint64_t v = 0;
            if (!ReadVarint(d, p, end, &v)) return false;
            switch (f.kind) {
                case Kind::Int32:
                    // Keeps the low 32 bits: -1 arrives sign-extended as ten bytes and comes out
                    // as -1 again.
                    lua_pushinteger(L, static_cast<int32_t>(static_cast<uint32_t>(v)));
                    break;
                case Kind::UInt32:
                    lua_pushinteger(L, static_cast<uint32_t>(v));
                    break;
                case Kind::SInt32:
                    lua_pushinteger(L, UnZigZag32(static_cast<uint32_t>(v)));
                    break;
                case Kind::SInt64:
                    lua_pushinteger(L, UnZigZag64(v));
                    break;
                case Kind::Bool:
                    lua_pushboolean(L, v != 0);
                    break;
                case Kind::Enum:
                    PushEnum(d, *f.enm, static_cast<int32_t>(static_cast<uint32_t>(v)));
                    break;
                default:  // int64, uint64
                    lua_pushinteger(L, static_cast<lua_Integer>(v));
                    break;
            }
            return true;
        }
        case kFixed32: {
            if (end - p < 4) return FailAt(d, at, "truncated fixed32");
            uint32_t v = GetFixed32(p);
            p += 4;
            if (f.kind == Kind::Float) {
                float x;
                std::memcpy(&x, &v, sizeof x);
                lua_pushnumber(L, static_cast<lua_Number>(x));
            } else if (f.kind == Kind::SFixed32) {
                lua_pushinteger(L, static_cast<int32_t>(v));
            } else {
                lua_pushinteger(L, v);
            }
            return true;
        }
        case kFixed64: {
            if (end - p < 8) return FailAt(d, at, "truncated fixed64");
            uint64_t v = GetFixed64(p);
            p += 8;
            if (f.kind == Kind::Double) {
                double x;
                std::memcpy(&x, &v, sizeof x);
                lua_pushnumber(L, x);
            } else {
                lua_pushinteger(L, static_cast<lua_Integer>(v));
            }
            return true;
        }
        case kLen: {
            const uint8_t* sub_end = nullptr;
            if (!ReadLength(d, p, end, &sub_end)) return false;
            lua_pushlstring(L, reinterpret_cast<const char*>(p), static_cast<size_t>(sub_end - p));
            p = sub_end;
            return true;
        }
        default:
            return FailAt(d, at, "internal: bad scalar wire type");
    }
}

// The value a map entry gets for a missing key or value.
void PushZero(Dec& d, const FieldInfo& f) {
    lua_State* L = d.L;
    switch (f.kind) {
        case Kind::Bool:
            lua_pushboolean(L, 0);
            break;
        case Kind::String:
        case Kind::Bytes:
            lua_pushliteral(L, "");
            break;
        case Kind::Float:
        case Kind::Double:
            lua_pushnumber(L, 0);
            break;
        case Kind::Enum:
            // Goes through PushEnum so that a default shows up as a name, just like a decoded
            // value.
            PushEnum(d, *f.enm, f.desc->default_value_enum() ? f.desc->default_value_enum()->number() : 0);
            break;
        case Kind::Message:
        case Kind::Group:
            lua_createtable(L, 0, 0);
            break;
        default:
            lua_pushinteger(L, 0);
            break;
    }
}

// Caps the space reserved up front, so a message type with 200 fields does not cost 200 slots per
// table.
int RecordHint(const MsgInfo& m) {
    return static_cast<int>(std::min<size_t>(m.fields.size(), 16));
}

// Leaves t[name] on the stack, creating the table first if absent.
int GetOrCreate(Dec& d, int t, int name, int narr) {
    // Returns an absolute index, which stays right as more is pushed above it. A value that is
    // present but not a table is replaced by a new one.
    lua_State* L = d.L;
    lua_rawgeti(L, d.names, name);
    if (lua_rawget(L, t) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, narr, 0);
        lua_rawgeti(L, d.names, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, t);
    }
    return lua_gettop(L);
}

bool DecodeMessage(Dec& d, const MsgInfo& m, const uint8_t*& p, const uint8_t* end, int depth,
                   uint32_t group);

// Body of a message or group into the table on top of the stack.
bool DecodeBody(Dec& d, const FieldInfo& f, const uint8_t*& p, const uint8_t* end, int depth) {
    // A group's end is not known in advance, so it gets the enclosing end and its own number to
    // stop at. A length-delimited body gets its exact end and 0.
    if (f.kind == Kind::Group) return DecodeMessage(d, *f.msg, p, end, depth + 1, f.number);
    const uint8_t* sub_end = nullptr;
    if (!ReadLength(d, p, end, &sub_end)) return false;
    return DecodeMessage(d, *f.msg, p, sub_end, depth + 1, 0);
}

bool DecodeSingle(Dec& d, const MsgInfo& m, const FieldInfo& f, const uint8_t*& p, const uint8_t* end, int t,
                  int depth) {
    // The name is pushed first and stays below the value, so the rawset further down finds key and
    // value in the order it needs.
    lua_State* L = d.L;
    lua_rawgeti(L, d.names, f.name);
    if (f.msg) {
        // A message field seen twice merges, as in libprotobuf.
        lua_pushvalue(L, -1);
        if (lua_rawget(L, t) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_createtable(L, 0, RecordHint(*f.msg));
        }
        // Decoding into the table found above is what merges: fields set earlier stay unless this
        // body sets them again.
        if (!DecodeBody(d, f, p, end, depth)) return false;
    } else if (!DecodeScalar(d, f, p, end)) {
        return false;
    }
    lua_rawset(L, t);
    if (f.oneof >= 0) {
        // The last member of a oneof on the wire is the one that is set.
        for (int name : m.oneofs[static_cast<size_t>(f.oneof)]) {
            if (name == f.name) continue;
            lua_rawgeti(L, d.names, name);
            lua_pushnil(L);
            lua_rawset(L, t);
        }
    }
    return true;
}

bool DecodeElement(Dec& d, const FieldInfo& f, const uint8_t*& p, const uint8_t* end, int t, int depth) {
    // Appends one element after those already in the list, so elements scattered over the input
    // keep their wire order. Unlike in DecodeSingle, a message gets a fresh table and does not
    // merge.
    lua_State* L = d.L;
    int a = GetOrCreate(d, t, f.name, 4);
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, a)) + 1;
    if (f.msg) {
        lua_createtable(L, 0, RecordHint(*f.msg));
        if (!DecodeBody(d, f, p, end, depth)) {
            d.err->Index(n);
            return false;
        }
    } else if (!DecodeScalar(d, f, p, end)) {
        return false;
    }
    lua_rawseti(L, a, n);
    lua_settop(L, a - 1);
    return true;
}

// Counts on from the list's current length, so several runs and single elements of one field can
// mix. An empty run still creates an empty table.
bool DecodePacked(Dec& d, const FieldInfo& f, const uint8_t*& p, const uint8_t* end, int t) {
    lua_State* L = d.L;
    const uint8_t* sub_end = nullptr;
    if (!ReadLength(d, p, end, &sub_end)) return false;
    int a = GetOrCreate(d, t, f.name, 4);
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, a));
    while (p < sub_end) {
        // The limit is sub_end, so an element cut off by the run's length fails and does not read
        // on into the next field.
        if (!DecodeScalar(d, f, p, sub_end)) {
            d.err->Index(n + 1);
            return false;
        }
        lua_rawseti(L, a, ++n);
    }
    lua_settop(L, a - 1);
    return true;
}

// Keeps the entry in two fixed slots above the map. The key starts as its default; the value
// starts as nil, which tells an absent value apart and gets the default at the end. An entry whose
// key is already in the map replaces the old value.
bool DecodeMapEntry(Dec& d, const FieldInfo& f, const uint8_t*& p, const uint8_t* end, int t, int depth) {
    lua_State* L = d.L;
    const uint8_t* sub_end = nullptr;
    if (!ReadLength(d, p, end, &sub_end)) return false;
    const FieldInfo& kf = f.msg->fields[0];
    const FieldInfo& vf = f.msg->fields[1];
    int map = GetOrCreate(d, t, f.name, 0);
    PushZero(d, kf);
    lua_pushnil(L);
    const int key = map + 1, value = map + 2;
    while (p < sub_end) {
        uint32_t n = 0;
        unsigned wire = 0;
        if (!ReadTag(d, p, sub_end, &n, &wire)) return false;
        if (n == kf.number && wire == kf.wire) {
            if (!DecodeScalar(d, kf, p, sub_end)) {
                d.err->Field(kf.desc->name().c_str());
                return false;
            }
            lua_replace(L, key);
        } else if (n == vf.number && wire == vf.wire) {
            bool ok;
            if (vf.msg) {
                // A message value that appears twice in one entry merges into the table made the
                // first time.
                if (!lua_istable(L, value)) {
                    lua_createtable(L, 0, RecordHint(*vf.msg));
                    lua_replace(L, value);
                }
                lua_pushvalue(L, value);
                ok = DecodeBody(d, vf, p, sub_end, depth);
                lua_pop(L, 1);
            } else {
                ok = DecodeScalar(d, vf, p, sub_end);
                if (ok) lua_replace(L, value);
            }
            if (!ok) {
                d.err->Field(vf.desc->name().c_str());
                return false;
            }
        } else if (!Skip(d, p, sub_end, wire, n, depth)) {
            return false;
        }
    }
    if (lua_isnil(L, value)) {
        PushZero(d, vf);
        lua_replace(L, value);
    }
    lua_rawset(L, map);
    lua_settop(L, map - 1);
    return true;
}

// Fills the table on top of the stack and, on success, returns with it on top again. group is the
// number of the group being read, or 0 at the top level and in length-delimited bodies. p is a
// reference, so the caller's position moves past the body.
bool DecodeMessage(Dec& d, const MsgInfo& m, const uint8_t*& p, const uint8_t* end, int depth,
                   uint32_t group) {
    lua_State* L = d.L;
    if (depth > kMaxDepth) return FailAt(d, p, "messages nested deeper than %d", kMaxDepth);
    // Covers what the helpers push at this level; a nested message asks for its own slots.
    if (!lua_checkstack(L, 8)) return FailAt(d, p, "Lua stack overflow");
    const int t = lua_gettop(L);
    const uint8_t* group_at = p;
    while (p < end) {
        uint32_t n = 0;
        unsigned wire = 0;
        const uint8_t* tag_at = p;
        if (!ReadTag(d, p, end, &n, &wire)) return false;
        if (wire == kEndGroup) {
            // With group 0 this cannot match, as ReadTag rejects field number 0, so a stray end
            // tag is reported.
            if (group == n) return true;
            return FailAt(d, tag_at, "unexpected end-group tag %u", n);
        }
        // The helpers leave the stack as they found it. A known field with an unexpected wire type is
        // skipped as unknown, as libprotobuf does.
        const FieldInfo* f = m.Find(n);
        bool ok;
        if (f && wire == f->wire) {
            if (f->map)
                ok = DecodeMapEntry(d, *f, p, end, t, depth);
            else if (f->repeated)
                ok = DecodeElement(d, *f, p, end, t, depth);
            else
                ok = DecodeSingle(d, m, *f, p, end, t, depth);
        } else if (f && f->repeated && wire == kLen && IsPackable(*f)) {
            ok = DecodePacked(d, *f, p, end, t);  // packed and unpacked are both accepted
        } else {
            if (!Skip(d, p, end, wire, n, depth)) return false;
            // ok is not set on this path and f may be null, so the check below has to be bypassed.
            continue;
        }
        if (!ok) {
            d.err->Field(f->desc->name().c_str());
            return false;
        }
    }
    // Reaching end is the normal finish for other bodies, but a group must stop at its end tag.
    if (group) return FailAt(d, group_at, "unterminated group %u", group);
    return true;
}

}  // namespace

// names and table must be absolute stack indexes, as values are pushed above them. The old content
// of out is dropped while its capacity is reused. After a failure out may hold part of a message,
// so its bytes count only when the result is true.
bool Encode(lua_State* L, int names, int table, const MsgInfo& msg, Buffer& out, CodecError& err) {
    Enc e{L, names, &out, &err};
    out.len = 0;
    err.Reset();
    return EncodeMessage(e, msg, table, 0);
}

// The caller first puts the table to fill on top of the stack; empty input succeeds and leaves it
// unchanged. After a failure the table may be partly filled with other values left above it, so
// the caller has to reset the stack top.
bool Decode(lua_State* L, int names, const MsgInfo& msg, const char* data, size_t size, CodecError& err) {
    Dec d{L, names, reinterpret_cast<const uint8_t*>(data), &err};
    err.Reset();
    const uint8_t* p = d.base;
    return DecodeMessage(d, msg, p, p + size, 0, 0);
}

}  // namespace script::pb
