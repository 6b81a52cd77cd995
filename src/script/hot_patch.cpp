/*
 * Reads a binary patch of script sources, checks it, and keeps the result as one process-wide
 * table that is looked up by class, method name and static or instance kind. Bytes flow from the
 * stream through a bounded, checksumming reader into a plain method list. Loading then matches
 * that list against the type registry and test-compiles each source. The new table replaces the
 * old one only after every method has passed, so a rejected patch leaves the current one in force.
 * Each replacement or removal moves a generation counter, and the writer produces the same layout
 * the parser accepts.
 */
#include "script/hot_patch.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "engine/type_registry.h"
#include "script/stack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace script {

namespace {

using Key = std::tuple<const engine::TypeInfo*, std::string, bool>;

// The type pointer in the key is compared by address, so a lookup must use the registry's own
// TypeInfo object, not a copy.
struct Table {
    std::map<Key, HotPatch::Entry, std::less<>> entries;
};

// Null means no patch is loaded. A patch with zero methods still leaves a non-null, empty table.
std::unique_ptr<Table>& Loaded() {
    static std::unique_ptr<Table> table;
    return table;
}

std::uint64_t& Generation() {
    static std::uint64_t g = 0;
    return g;
}

// Ids start at 1 and are never reused, even when the load that drew them fails, so equal ids mean
// the same entry.
std::uint64_t NextId() {
    static std::uint64_t id = 0;
    return ++id;
}

class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    void Bytes(void* out, std::size_t n, const char* what) {
        // consumed_ never exceeds the limit, so the subtraction cannot wrap; adding n to consumed_
        // is avoided for the same reason.
        if (n > HotPatch::kMaxFileBytes - consumed_) throw PatchError(std::string("patch too large at ") + what);
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        if (static_cast<std::size_t>(in_.gcount()) != n) throw PatchError(std::string("patch ends inside ") + what);
        // Every read feeds the checksum, including the read of the stored checksum itself.
        crc_ = crc32(crc_, static_cast<const Bytef*>(out), static_cast<uInt>(n));
        consumed_ += n;
    }
    // Reads a little-endian number of at most 4 bytes, the size of the buffer. The loop starts at
    // the highest byte: bytes 02 01 give v = 1, then (1 << 8) | 2 = 258.
    std::uint64_t Number(int bytes, const char* what) {
        unsigned char b[4] = {};
        Bytes(b, static_cast<std::size_t>(bytes), what);
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
        return v;
    }
    // Allocates n bytes before reading any, so callers check the length against its limit first.
    std::string Text(std::size_t n, const char* what) {
        std::string s(n, '\0');
        if (n) Bytes(s.data(), n, what);
        return s;
    }
    uLong crc() const { return crc_; }
    bool AtEnd() {
        return in_.peek() == std::char_traits<char>::eof();
    }
    std::istream& stream() { return in_; }

private:
    std::istream& in_;
    uLong crc_ = crc32(0L, Z_NULL, 0);
    std::uint64_t consumed_ = 0;
};

// Names are dotted identifiers: letters, digits, '_' and '.', never empty or starting with a dot.
bool IsName(const std::string& s) {
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
}

// Emits the low byte first, matching Reader::Number: 258 in two bytes becomes 02 01. Bits above
// the requested width are dropped.
void Put(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Compiles (without running) a source in a scratch state; the syntax error when it does not.
std::string CompileError(const std::string& source, const std::string& chunkName) {
    // The state has no libraries opened, which is enough because the chunk is only parsed. An
    // unknown global or a runtime error is not detected here.
    lua_State* L = luaL_newstate();
    if (!L) return "out of memory";
    std::string error;
    if (script::detail::LoadText(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK) {
        // The message belongs to the Lua state, so it is copied into error before lua_close frees
        // it.
        const char* m = lua_tostring(L, -1);
        error = m ? m : "cannot be compiled";
    }
    lua_close(L);
    return error;
}

}  // namespace

std::vector<HotPatch::Method> HotPatch::Parse(std::istream& in) {
    Reader r(in);
    char magic[sizeof kMagic];
    r.Bytes(magic, sizeof magic, "the header");
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) throw PatchError("not a patch file (bad magic)");
    auto version = r.Number(2, "the header");
    if (version != kVersion) throw PatchError("patch version " + std::to_string(version) + " is not supported");
    if (r.Number(2, "the header") != 0) throw PatchError("patch flags must be zero");
    auto count = r.Number(4, "the header");
    if (count > kMaxMethods) throw PatchError("patch names " + std::to_string(count) + " methods, more than " +
                                              std::to_string(kMaxMethods));
    std::vector<Method> methods;
    std::set<std::tuple<std::string, std::string, Kind>> seen;
    for (std::uint64_t i = 0; i < count; ++i) {
        Method m;
        auto kind = r.Number(1, "a method's kind");
        if (kind > 1) throw PatchError("method " + std::to_string(i) + " has the unknown kind " + std::to_string(kind));
        m.kind = static_cast<Kind>(kind);
        auto classBytes = r.Number(2, "a class name");
        if (classBytes == 0 || classBytes > kMaxNameBytes) throw PatchError("method " + std::to_string(i) + ": bad class name length");
        m.className = r.Text(classBytes, "a class name");
        auto methodBytes = r.Number(2, "a method name");
        if (methodBytes == 0 || methodBytes > kMaxNameBytes) throw PatchError("method " + std::to_string(i) + ": bad method name length");
        m.methodName = r.Text(methodBytes, "a method name");
        // A class name may be dotted but a method name may not, so the last dot in "Class.Method"
        // is always the separator.
        if (!IsName(m.className) || !IsName(m.methodName) || m.methodName.find('.') != std::string::npos)
            throw PatchError("method " + std::to_string(i) + ": names must be identifiers");
        auto sourceBytes = r.Number(4, "a source length");
        if (sourceBytes > kMaxSourceBytes) throw PatchError("the source of " + m.className + "." + m.methodName + " is too large");
        m.source = r.Text(sourceBytes, "a method's source");
        // Kind is part of the identity: a static and an instance method of the same name may both
        // appear, but a repeat of the same kind is refused.
        if (!seen.emplace(m.className, m.methodName, m.kind).second)
            throw PatchError("patch names " + m.className + "." + m.methodName + " twice");
        methods.push_back(std::move(m));
    }
    // Must be taken before the next read, which would mix the stored checksum into the running
    // one.
    uLong expected = r.crc();
    auto stored = r.Number(4, "the checksum");
    if (stored != (expected & 0xFFFFFFFFu)) throw PatchError("patch checksum does not match (damaged file)");
    if (!r.AtEnd()) throw PatchError("bytes follow the patch's checksum");
    return methods;
}

void HotPatch::Load(std::istream& in) {
    std::vector<Method> methods = Parse(in);
    // Filled locally, so any throw below discards it and leaves the loaded table and generation
    // untouched.
    auto table = std::make_unique<Table>();
    for (const Method& m : methods) {
        std::string display = m.className + "." + m.methodName;
        const engine::TypeInfo* type = engine::TypeRegistry::Get().FindFull(m.className);
        if (!type || type->IsEnum()) throw PatchError("patch names " + display + ", but there is no class " + m.className);
        bool isStatic = m.kind == Kind::Static;
        auto found = type->FindMethods(m.methodName);
        // One callable method of the right kind is enough. Parameters are not part of the key, so
        // overloads sharing a name and kind share one entry.
        bool exists = std::any_of(found.begin(), found.end(),
                                  [&](const engine::MethodInfo* mi) { return mi->isStatic == isStatic && mi->call; });
        if (!exists)
            throw PatchError("patch names " + display + ", which is not " + (isStatic ? "a static" : "an instance") +
                             " method scripts reach");
        Entry e;
        e.id = NextId();
        e.display = display;
        // The leading '=' makes Lua show the rest as is in messages, such as "patch
        // Game.Player.Hit".
        e.chunkName = "=patch " + display;
        e.source = m.source;
        if (std::string error = CompileError(e.source, e.chunkName); !error.empty())
            throw PatchError("patch of " + display + " does not compile: " + error);
        table->entries.emplace(Key{type, m.methodName, isStatic}, std::move(e));
    }
    // Destroys the previous table, so entry pointers obtained from Find before this point dangle.
    Loaded() = std::move(table);
    ++Generation();
}

std::string HotPatch::Write(const std::vector<Method>& methods) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kVersion, 2);
    Put(out, 0, 2);
    Put(out, methods.size(), 4);
    for (const Method& m : methods) {
        Put(out, static_cast<std::uint8_t>(m.kind), 1);
        Put(out, m.className.size(), 2);
        out += m.className;
        Put(out, m.methodName.size(), 2);
        out += m.methodName;
        Put(out, m.source.size(), 4);
        out += m.source;
    }
    // Covers everything from the magic onwards, the same bytes Parse has summed when it reaches
    // the checksum.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    Put(out, crc, 4);
    return out;
}

void HotPatch::Clear() {
    // With nothing loaded the generation stays put, so repeated clears do not look like changes.
    if (!Loaded()) return;
    Loaded().reset();
    ++Generation();
}

std::size_t HotPatch::Count() { return Loaded() ? Loaded()->entries.size() : 0; }

std::uint64_t HotPatch::generation() { return Generation(); }

// Walks from cls up the base chain and stops after definer, so the nearest patched class wins.
// With C deriving from B and B from A, and definer B, a patch on C is preferred, then one on B,
// and one on A is ignored. The result is valid until the next successful Load or Clear.
const HotPatch::Entry* HotPatch::Find(const engine::TypeInfo* cls, const engine::TypeInfo* definer,
                                      const std::string& name, bool isStatic) {
    const auto& table = Loaded();
    if (!table || table->entries.empty()) return nullptr;
    for (const engine::TypeInfo* t = cls; t; t = t->base) {
        auto it = table->entries.find(Key{t, name, isStatic});
        if (it != table->entries.end()) return &it->second;
        if (t == definer) break;
    }
    return nullptr;
}

}  // namespace script
