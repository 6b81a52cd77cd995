/*
 * Keeps the table of host types, finds them by C++ type, full name or short name, and converts
 * Variants to and from script values. Reserve creates an entry and Add names it; TypeInfo's own
 * lookups then follow the base links from a class towards its root. An entry that is only reserved
 * has an empty full name, and the lookup by type and All pass over it. A second table maps the
 * type held in a std::any to the function that writes it, and the builtin entries are added during
 * static initialisation.
 */
#include "engine/marshal.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/log.h"

namespace engine {

bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// The nearest class wins, so a field redeclared in a derived class hides the base's one. The
// result points into the fields vector and holds only until another field is added there.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& p : t->properties)
            if (p.name == n) return &p;
    return nullptr;
}

// Gathers overloads from the whole chain, derived class first. Base methods of the same name are
// not hidden, so the caller has to choose among them.
std::vector<const MethodInfo*> TypeInfo::FindMethods(std::string_view n) const {
    std::vector<const MethodInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) out.push_back(&m);
    return out;
}

// A hop to a base may move the address, so p is converted level by level. With C deriving from B
// and B from A, reaching A runs C's toBase, then B's. Null means target is not in the chain.
void* TypeInfo::UpcastTo(void* p, const TypeInfo* target) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == target) return p;
        if (t->toBase) p = t->toBase(p);
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
    // Built on the first call, because static initialisers in other source files register types in
    // no fixed order.
    static TypeRegistry registry;
    return registry;
}

// Lets a derived class link to a base that is not registered yet. The entry lives behind a
// unique_ptr, so its address stays the same when Add fills it in later.
TypeInfo& TypeRegistry::Reserve(std::type_index type) {
    auto& slot = byType_[type];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->type = type;
    }
    return *slot;
}

TypeInfo& TypeRegistry::Add(std::type_index type, std::string fullName) {
    TypeInfo& info = Reserve(type);
    info.type = type;
    info.fullName = fullName;
    auto dot = fullName.rfind('.');
    // "TcpConnect.eConnectState" gets the short name "eConnectState"; a name without a dot is its
    // own short name.
    info.name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    auto [it, added] = byFullName_.emplace(info.fullName, &info);
    if (!added && it->second != &info) fullNameClashes_.push_back({info.fullName, it->second->fullName, info.fullName});
    // emplace keeps the first type that claimed a short name, and later ones stay reachable by
    // full name.
    if (info.name != info.fullName) byShortName_.emplace(info.name, &info);
    return info;
}

std::vector<TypeRegistry::NameClash> TypeRegistry::Clashes() const {
    std::vector<NameClash> out = fullNameClashes_;
    // A class name shared by types of different namespaces finds one of them by chance, unless a type
    // of that very full name (which a lookup prefers) exists.
    std::map<std::string, const TypeInfo*, std::less<>> owner;
    for (auto& [t, info] : byType_) {
        // Skips unnamed entries, names without a namespace, and short names that Find would
        // resolve as a full name anyway.
        if (info->fullName.empty() || info->name == info->fullName || byFullName_.count(info->name)) continue;
        auto [it, added] = owner.emplace(info->name, info.get());
        if (!added && it->second->fullName != info->fullName) {
            const auto& [a, b] = std::minmax(it->second->fullName, info->fullName);
            out.push_back({info->name, a, b});
        }
    }
    return out;
}

bool TypeRegistry::CheckNames() const {
    auto clashes = Clashes();
    for (auto& c : clashes)
        Debug::LogError("Type registry: the name '" + c.name + "' belongs to both '" + c.first + "' and '" + c.second + "'");
    return clashes.empty();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    if (auto it = byFullName_.find(name); it != byFullName_.end()) return it->second;
    auto it = byShortName_.find(name);
    return it == byShortName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindFull(std::string_view fullName) const {
    auto it = byFullName_.find(fullName);
    return it == byFullName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() || it->second->fullName.empty() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [t, info] : byType_)
        if (!info->fullName.empty()) out.push_back(info.get());
    return out;
}

void TypeRegistry::AddAnyWriter(std::type_index type, AnyWriter writer) { anyWriters_[type] = writer; }

TypeRegistry::AnyWriter TypeRegistry::FindAnyWriter(std::type_index type) const {
    auto it = anyWriters_.find(type);
    return it == anyWriters_.end() ? nullptr : it->second;
}

namespace detail {
void ThrowBinding(const std::string& message) { throw BindingError(message); }

std::string TypeDisplayName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The text is copied before the buffer from __cxa_demangle is freed. If demangling fails, the
    // mangled name is returned.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}
}  // namespace detail

Variant Marshal<Variant>::Read(ValueReader& r, int s) {
    switch (r.TypeAt(s)) {
        case ScriptType::None: return {};
        case ScriptType::Bool: return r.ToBool(s);
        case ScriptType::Number:
            // Only a match result of 2 yields an int64; other numbers become doubles.
            if (r.IntegerMatch(s) == 2) return r.ToInteger(s);
            return r.ToNumber(s);
        case ScriptType::String: return std::string(r.ToString(s));
        default: break;
    }
    // Objects are tried first, since ToAny is the last resort for whatever is left.
    if (r.MatchObject(s, nullptr, true)) return Ref<Object>(static_cast<Object*>(r.ToObject(s, nullptr, true, nullptr)));
    return r.ToAny(s);
}

void Marshal<Variant>::Write(ValueWriter& w, const Variant& v) {
    std::visit(
        [&w](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                w.Nil();
            else if constexpr (std::is_same_v<X, bool>)
                w.Bool(x);
            else if constexpr (std::is_same_v<X, std::int64_t>)
                w.Integer(x);
            else if constexpr (std::is_same_v<X, double>)
                w.Number(x);
            else if constexpr (std::is_same_v<X, std::string>)
                w.String(x);
            else if constexpr (std::is_same_v<X, Ref<Object>>)
                Marshal<Ref<Object>>::Write(w, x);
            else
                w.Any(x);
        },
        v);
}

namespace {
template <class V>
void AddBuiltin() {
    // The key and the cast use the same V, so a lookup by the any's own type cannot make any_cast
    // throw.
    TypeRegistry::Get().AddAnyWriter(typeid(V), [](const std::any& a, ValueWriter& w) { Marshal<V>::Write(w, std::any_cast<const V&>(a)); });
}

// Values a std::any commonly carries: numbers, text, byte arrays, lists of values and object arrays.
const bool builtinsRegistered = [] {
    // The lookup is by exact type with no conversions, so long and long long, or the three char
    // types, each need their own entry even where their sizes agree.
    AddBuiltin<bool>();
    AddBuiltin<char>();
    AddBuiltin<signed char>();
    AddBuiltin<unsigned char>();
    AddBuiltin<short>();
    AddBuiltin<unsigned short>();
    AddBuiltin<int>();
    AddBuiltin<unsigned int>();
    AddBuiltin<long>();
    AddBuiltin<unsigned long>();
    AddBuiltin<long long>();
    AddBuiltin<unsigned long long>();
    AddBuiltin<float>();
    AddBuiltin<double>();
    AddBuiltin<std::string>();
    AddBuiltin<std::string_view>();
    AddBuiltin<const char*>();
    AddBuiltin<std::vector<std::uint8_t>>();
    AddBuiltin<std::vector<std::string>>();
    AddBuiltin<std::vector<std::int64_t>>();
    AddBuiltin<std::vector<int>>();
    AddBuiltin<std::vector<double>>();
    AddBuiltin<std::vector<std::vector<std::uint8_t>>>();
    AddBuiltin<std::vector<std::any>>();
    AddBuiltin<std::shared_ptr<std::vector<std::any>>>();
    AddBuiltin<std::shared_ptr<std::vector<std::vector<std::uint8_t>>>>();
    AddBuiltin<const TypeInfo*>();
    AddBuiltin<Variant>();
    return true;
}();
}  // namespace

}  // namespace engine
