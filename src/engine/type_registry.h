// One registry of the host's classes and enumerations: serialised fields, properties, methods,
// constructors and static members by name. Templates, scenes and data assets set fields through it;
// the Lua binding and the reflection helpers find members through it. Names are the system's own,
// letter for letter.
//
// Registration, one line per member, from a static initialiser in the class's own source file:
//
//   ENGINE_REGISTER_TYPE(TcpConnect, "TcpConnect") {
//       type.Constructor<>()
//           .Method("ConnectServer", &TcpConnect::ConnectServer)     // overloads: register each one
//           .Method("DequeueMsg", &TcpConnect::DequeueMsg)           // a `T&` parameter is an out parameter
//           .Property("state", &TcpConnect::state, &TcpConnect::set_state)
//           .Field("isError", &TcpConnect::isError)
//           .StaticField("endshake", &TcpConnect::endshake)          // static hooks too (Delegate fields)
//           .StaticMethod("Create", &TcpConnect::Create);
//   }
//   ENGINE_REGISTER_ENUM(TcpConnect::eConnectState, "TcpConnect.eConnectState") {
//       type.Value("NoStart", TcpConnect::eConnectState::NoStart).Value("HandShake", ...);
//   }
//
// Values cross to the scripts through Marshal<V> (below): numbers, text, byte arrays (as strings),
// enumerations, engine objects (T*, Ref<T>), plain host objects (std::shared_ptr<T>, by value for
// value types), Delegate<...> and std::function callbacks, std::vector / std::map / std::unordered_map
// (copied; a std::shared_ptr to one, or a field, is shared), const TypeInfo* (a type), std::any and
// Variant.
#pragma once

#include <any>
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/delegate.h"
#include "engine/json_types.h"
#include "engine/object.h"

namespace engine {

struct TypeInfo;
class Component;
class ValueReader;
class ValueWriter;

// A dynamically typed value for reflective calls: none, bool, integer, number, text, an engine
// object, or anything else boxed.
using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Ref<Object>, std::any>;

// A script value that does not fit the host type it is converted to, or a call the binding cannot make.
class BindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a script value is, as far as conversions care.
enum class ScriptType { None, Bool, Number, String, Table, Function, Object, Other };

// A host value boxed for the scripts that is not an object of a registered class: lists, maps,
// callbacks and opaque values. The scripting side calls these to work on the box.
struct BoxOps {
    enum class Kind { List, Map, Callable, Opaque };
    Kind kind = Kind::Opaque;
    const std::type_info* type = nullptr;  // the boxed C++ type
    const char* name = "";                 // for messages
    std::any (*toAny)(const std::shared_ptr<void>& box) = nullptr;
    // Lists (indices from 0).
    std::int64_t (*count)(const void*) = nullptr;
    void (*get)(const void*, std::int64_t index, ValueWriter&) = nullptr;
    void (*set)(void*, std::int64_t index, ValueReader&, int slot) = nullptr;
    void (*add)(void*, ValueReader&, int slot) = nullptr;
    void (*insert)(void*, std::int64_t index, ValueReader&, int slot) = nullptr;
    void (*removeAt)(void*, std::int64_t index) = nullptr;
    std::int64_t (*indexOf)(const void*, ValueReader&, int slot) = nullptr;  // -1 when absent
    void (*clear)(void*) = nullptr;
    // Maps.
    bool (*find)(const void*, ValueReader&, int keySlot, ValueWriter&) = nullptr;  // writes the value
    void (*put)(void*, ValueReader&, int keySlot, int valueSlot) = nullptr;
    bool (*erase)(void*, ValueReader&, int keySlot) = nullptr;
    // Writes the key and value of the entry after the key at `keySlot` (none: the first); false at the end.
    bool (*next)(const void*, ValueReader&, int keySlot, ValueWriter&) = nullptr;
    // Callables: reads `count` arguments from `base`, writes the results, returns their number.
    int (*invoke)(const void*, ValueReader&, int base, int count, ValueWriter&) = nullptr;
};

// Incoming script values (the binding's view of a Lua stack), addressed by slot.
class ValueReader {
public:
    virtual ScriptType TypeAt(int slot) const = 0;
    // 2 for an integer, 1 for a float with an integral value, 0 otherwise.
    virtual int IntegerMatch(int slot) const = 0;
    // The converters below throw BindingError on a value that does not fit.
    virtual bool ToBool(int slot) = 0;  // none reads false
    virtual std::int64_t ToInteger(int slot) = 0;
    virtual double ToNumber(int slot) = 0;
    virtual std::string_view ToString(int slot) = 0;  // valid for the rest of the call
    // An object of `type` or a subclass, as a `type` pointer; null for none and for a destroyed engine
    // object. `engine` says the host wants an engine object (then a null `type` takes any, as Object*).
    // A table converts to a fresh object of a value type; `owner` then receives what keeps it alive.
    virtual void* ToObject(int slot, const TypeInfo* type, bool engine, std::shared_ptr<void>* owner) = 0;
    // 2 exact, 1 convertible (none, a subclass), 0 no.
    virtual int MatchObject(int slot, const TypeInfo* type, bool engine) const = 0;
    // The value of a box of exactly this C++ type, or null.
    virtual void* ToBoxed(int slot, const std::type_info& type, std::shared_ptr<void>* owner) = 0;
    virtual bool IsBoxed(int slot, const std::type_info& type) const = 0;
    virtual std::shared_ptr<class ScriptFunction> ToFunction(int slot) = 0;
    virtual const TypeInfo* ToType(int slot) = 0;  // a type value, class table or type name; none reads null
    virtual std::any ToAny(int slot) = 0;
    // Tables: the sequence length, element access and iteration (keys and values pushed above Top()).
    virtual std::int64_t Length(int slot) = 0;
    virtual int PushIndex(int slot, std::int64_t index) = 0;  // returns the pushed value's slot
    virtual void PushNil() = 0;
    // Like lua_next: with the previous key on top, pushes the next key and value; false at the end.
    virtual bool Next(int slot) = 0;
    virtual int Top() const = 0;
    virtual void SetTop(int top) = 0;
    // Throws the binding's error for a value that is not `expected`.
    [[noreturn]] void Mismatch(int slot, std::string_view expected) {
        ThrowMismatch(slot, expected);
        std::terminate();
    }
    // Throws the binding's error for a value of the right kind that does not fit, `why` saying how.
    [[noreturn]] void Reject(int slot, const std::string& why) {
        ThrowRejected(slot, why);
        std::terminate();
    }

protected:
    ~ValueReader() = default;
    virtual void ThrowMismatch(int slot, std::string_view expected) = 0;
    virtual void ThrowRejected(int slot, const std::string& why) = 0;
};

// Outgoing script values, each pushed after the previous one.
class ValueWriter {
public:
    virtual void Nil() = 0;
    virtual void Bool(bool v) = 0;
    virtual void Integer(std::int64_t v) = 0;
    virtual void Number(double v) = 0;
    virtual void String(std::string_view v) = 0;
    // Null writes none; a destroyed object writes its existing script value, or none.
    virtual void EngineObject(Object* obj, const TypeInfo* staticType) = 0;
    // A plain host object kept alive by `owner`; `ptr` is the object as `type`.
    virtual void PlainObject(std::shared_ptr<void> owner, void* ptr, const TypeInfo* type) = 0;
    virtual void Boxed(std::shared_ptr<void> value, const BoxOps& ops) = 0;
    // The script function behind a callback target key; false (nothing written) when `key` is not one.
    virtual bool ScriptFunctionOf(const void* key) = 0;
    virtual void Type(const TypeInfo* type) = 0;
    virtual void Any(const std::any& value) = 0;

protected:
    ~ValueWriter() = default;
};

// A script function held by a host callback. The binding implements it over its checked references.
class ScriptFunction {
public:
    virtual ~ScriptFunction() = default;
    // Prepares a call of `nargs` arguments and returns where they go; null when the call must not happen
    // (the VM is gone, or this is not the VM's thread, which is logged).
    virtual ValueWriter* BeginCall(int nargs) = 0;
    // Calls with the `nargs` values written since BeginCall; throws the script error as an exception.
    // `first` receives the slot of the first result.
    virtual ValueReader& RunCall(int nargs, int nresults, int& first) = 0;
    // Drops what the call left behind; always follows BeginCall.
    virtual void EndCall() = 0;
};

struct FieldInfo {
    std::string name;
    std::function<void(Object&, const Json&)> fromJson;  // throws on a value of the wrong shape
    std::function<Json(const Object&)> toJson;
    // Set when the field holds a handle to an engine object (resolved by the template loader).
    std::function<void(Object&, Object*)> setObject;
    std::function<Object*(const Object&)> getObject;
    const std::type_info* valueType = nullptr;
    bool serialized = true;  // false: templates neither read nor write it (callbacks, script values)
    // The binding's access: `self` is the object as the registering type; `owner` keeps it alive (so a
    // list field can be handed out shared).
    std::function<void(void* self, const std::shared_ptr<void>& owner, ValueWriter&)> bindGet;
    std::function<void(void* self, ValueReader&, int slot)> bindSet;  // empty for read-only
    // Free-form per-field data for later layers.
    std::map<std::string, std::any> extras;
};

struct PropertyInfo {
    std::string name;
    bool isStatic = false;
    std::function<Variant(Object*)> get;               // reflective access (engine objects and statics)
    std::function<void(Object*, const Variant&)> set;  // empty for read-only
    std::function<void(void* self, const std::shared_ptr<void>& owner, ValueWriter&)> bindGet;
    std::function<void(void* self, ValueReader&, int slot)> bindSet;  // empty for read-only
};

struct MethodInfo {
    std::string name;
    bool isStatic = false;
    int arity = 0;  // script-visible parameters (out parameters excluded)
    // Reflective call with every parameter in `args` (out parameters are written back there).
    std::function<Variant(Object*, std::vector<Variant>&)> invoke;
    // The binding's call: reads `arity` arguments from `base`, writes the result then the out
    // parameters, returns how many values it wrote.
    std::function<int(void* self, ValueReader&, int base, ValueWriter&)> call;
    // Sum of the arguments' match scores for overload choice; -1 when one does not fit.
    int (*match)(ValueReader&, int base) = nullptr;
};

enum class TypeKind { Class, Enum };

struct TypeInfo {
    std::string name;      // without namespace
    std::string fullName;  // namespaces joined with '.'
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Object>()> factory;
    bool component = false;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;  // static fields and static properties included
    std::vector<MethodInfo> methods;
    // Free-form per-type data that the layers above the registry attach.
    std::map<std::string, std::any> extras;

    TypeKind kind = TypeKind::Class;
    bool engineObject = false;  // derives from Object: scripts hold it by handle
    std::vector<MethodInfo> constructors;
    bool noConstructor = false;                                  // scripts cannot construct it
    std::vector<std::pair<std::string, std::int64_t>> enumValues;  // in declaration order
    // Pointer plumbing, filled by the builders.
    void* (*toBase)(void*) = nullptr;                  // this type's pointer to its base's
    void* (*fromObject)(Object*) = nullptr;            // engine types: the checked down-cast
    const void* (*mostDerived)(const void*) = nullptr;  // polymorphic types: the complete object
    const std::type_info* (*dynamicType)(const void*) = nullptr;
    std::function<std::shared_ptr<void>()> create;  // plain types: a default instance
    // The object as a std::any of its own pointer type (Ref<T> for engine objects, shared_ptr<T> else).
    std::any (*toAny)(void* self, const std::shared_ptr<void>& owner) = nullptr;
    // Plain types with operator==: value equality for the scripts' ==.
    bool (*equals)(const void*, const void*) = nullptr;

    bool IsComponent() const { return component; }
    bool IsEnum() const { return kind == TypeKind::Enum; }
    bool IsSubclassOf(const TypeInfo* other) const;
    // These search the base chain too.
    const FieldInfo* FindField(std::string_view n) const;
    const PropertyInfo* FindProperty(std::string_view n) const;
    std::vector<const MethodInfo*> FindMethods(std::string_view n) const;
    // `p` (this type) as a pointer to `target`, an ancestor; null when `target` is not one.
    void* UpcastTo(void* p, const TypeInfo* target) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();

    TypeInfo& Add(std::type_index type, std::string fullName);
    // The entry of a type that may register later (a base named before its own registration ran).
    TypeInfo& Reserve(std::type_index type);
    // By class name or full name.
    const TypeInfo* Find(std::string_view name) const;
    // By full name only.
    const TypeInfo* FindFull(std::string_view fullName) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<const TypeInfo*> All() const;

    // Two types under one full name, or under one class name that no type has as its full name: the
    // name then finds one of them by chance, so the player refuses to start (CheckNames) on a clash.
    struct NameClash {
        std::string name, first, second;  // the name, then the full names of the two owners
    };
    std::vector<NameClash> Clashes() const;
    // Logs each clash as an error; false when there is one.
    bool CheckNames() const;

    // How a std::any holding a value of `type` reaches the scripts.
    using AnyWriter = void (*)(const std::any&, ValueWriter&);
    void AddAnyWriter(std::type_index type, AnyWriter writer);
    AnyWriter FindAnyWriter(std::type_index type) const;

private:
    std::map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::map<std::string, TypeInfo*, std::less<>> byFullName_;
    std::map<std::string, TypeInfo*, std::less<>> byShortName_;  // the first owner of each class name
    std::unordered_map<std::type_index, AnyWriter> anyWriters_;
    std::vector<NameClash> fullNameClashes_;
};

template <class T>
const TypeInfo* TypeOf() {
    static std::atomic<const TypeInfo*> cached{nullptr};
    const TypeInfo* t = cached.load(std::memory_order_acquire);
    if (!t) {
        t = TypeRegistry::Get().Find(std::type_index(typeid(T)));
        if (t) cached.store(t, std::memory_order_release);
    }
    return t;
}

template <class V, class Enable = void>
struct Marshal;

namespace detail {
template <class V>
struct IsRef : std::false_type {};
template <class V>
struct IsRef<Ref<V>> : std::true_type {
    using Target = V;
};

[[noreturn]] void ThrowBinding(const std::string& message);

// "int32", "uint16", ... for range messages.
template <class I>
constexpr const char* IntegerName() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1: return s ? "int8" : "uint8";
        case 2: return s ? "int16" : "uint16";
        case 4: return s ? "int32" : "uint32";
        default: return s ? "int64" : "uint64";
    }
}

template <class I>
constexpr bool InRange(std::int64_t v) {
    if constexpr (std::is_signed_v<I>)
        return v >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
               v <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
    else if constexpr (sizeof(I) < sizeof(std::int64_t))
        return v >= 0 && v <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
    else
        return true;  // a 64-bit unsigned value crosses as the integer of the same bits, both ways
}

template <class V>
Variant ToVariant(const V& v) {
    if constexpr (std::is_same_v<V, bool>)
        return v;
    else if constexpr (std::is_enum_v<V>)
        return static_cast<std::int64_t>(v);
    else if constexpr (std::is_integral_v<V>)
        return static_cast<std::int64_t>(v);
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<double>(v);
    else if constexpr (std::is_convertible_v<V, std::string>)
        return std::string(v);
    else if constexpr (std::is_same_v<V, std::string_view>)
        return std::string(v);
    else if constexpr (IsRef<V>::value)
        return Ref<Object>(v.get());
    else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>)
        return Ref<Object>(const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(v));
    else if constexpr (std::is_same_v<V, Variant>)
        return v;
    else if constexpr (std::is_copy_constructible_v<V>)
        return std::any(v);
    else
        return {};
}

template <class V>
V FromVariant(const Variant& v) {
    if constexpr (std::is_same_v<V, bool>) {
        if (auto* b = std::get_if<bool>(&v)) return *b;
        return false;
    } else if constexpr (std::is_floating_point_v<V>) {
        if (auto* d = std::get_if<double>(&v)) return static_cast<V>(*d);
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<V>(*i);
        if (auto* b = std::get_if<bool>(&v)) return static_cast<V>(*b);
        return V{};
    } else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>) {
        using I = typename std::conditional_t<std::is_enum_v<V>, std::underlying_type<V>, std::type_identity<V>>::type;
        std::int64_t n = 0;
        if (auto* i = std::get_if<std::int64_t>(&v)) {
            n = *i;
        } else if (auto* d = std::get_if<double>(&v)) {
            // Integral and inside the int64 range (2^63 itself is not), else no integer at all.
            if (!(*d >= -9223372036854775808.0 && *d < 9223372036854775808.0) || *d != static_cast<double>(static_cast<std::int64_t>(*d)))
                ThrowBinding("number " + std::to_string(*d) + " has no integer representation");
            n = static_cast<std::int64_t>(*d);
        } else if (auto* b = std::get_if<bool>(&v)) {
            n = *b;
        } else {
            return V{};
        }
        if (!InRange<I>(n)) ThrowBinding(std::to_string(n) + " is out of range for " + IntegerName<I>());
        return static_cast<V>(n);
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        return {};
    } else if constexpr (std::is_same_v<V, Variant>) {
        return v;
    } else if constexpr (IsRef<V>::value) {
        if (auto* r = std::get_if<Ref<Object>>(&v)) return V(dynamic_cast<typename IsRef<V>::Target*>(r->get()));
        return V{};
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>) {
        if (auto* r = std::get_if<Ref<Object>>(&v)) return dynamic_cast<V>(r->get());
        return nullptr;
    } else {
        if (auto* a = std::get_if<std::any>(&v))
            if (auto* p = std::any_cast<V>(a)) return *p;
        return V{};
    }
}

template <class V>
struct IsSharedPtr : std::false_type {};
template <class V>
struct IsSharedPtr<std::shared_ptr<V>> : std::true_type {};

template <class V>
concept JsonConvertible = requires(const Json& j, const V& v) {
    j.template get<V>();
    Json(v);
};

// A field's value from JSON. A number outside an integer field's range (or a list element outside
// its element's) is refused like a value of the wrong shape: a plain conversion would be undefined.
template <class V>
struct IsIntegerList : std::false_type {};
template <class E>
struct IsIntegerList<std::vector<E>> : std::bool_constant<std::is_integral_v<E>> {};

template <class V>
V FieldFromJson(const Json& j) {
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
        using Limits = std::numeric_limits<V>;
        bool fits = j.is_number_unsigned()  ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max())
                    : j.is_number_integer() ? (Limits::is_signed || j.get<std::int64_t>() >= 0) &&
                                                  (!Limits::is_signed || (j.get<std::int64_t>() >= static_cast<std::int64_t>(Limits::min()) &&
                                                                          j.get<std::int64_t>() <= static_cast<std::int64_t>(Limits::max())))
                    : j.is_number_float()   ? j.get<double>() >= static_cast<double>(Limits::min()) &&
                                                j.get<double>() < static_cast<double>(Limits::max()) + 1.0
                                            : true;  // not a number: get() throws its type error
        if (!fits) throw std::out_of_range("number " + j.dump() + " is out of range");
        return j.get<V>();
    } else if constexpr (IsIntegerList<V>::value) {
        if (!j.is_array()) return j.get<V>();
        V out;
        out.reserve(j.size());
        for (const Json& e : j) out.push_back(FieldFromJson<typename V::value_type>(e));
        return out;
    } else {
        return j.get<V>();
    }
}

template <class T>
constexpr bool kEngineType = std::is_base_of_v<Object, std::remove_cv_t<T>>;

template <class T>
concept SharedFromThis = requires(T* p) {
    { p->weak_from_this() };
};

std::string TypeDisplayName(const std::type_info& type);

// The object of a box pointer for a registered class T: null when T is not registered.
template <class T>
const TypeInfo* ClassOf() {
    return TypeOf<std::remove_cv_t<T>>();
}

// Reads a pointer to an engine object of class T (null for none and destroyed objects).
template <class T>
T* ReadEngine(ValueReader& r, int slot) {
    const TypeInfo* t = ClassOf<T>();
    void* p = r.ToObject(slot, t, true, nullptr);
    if (!p) return nullptr;
    if (t) return static_cast<T*>(p);
    auto* cast = dynamic_cast<T*>(static_cast<Object*>(p));
    if (!cast) r.Mismatch(slot, TypeDisplayName(typeid(T)));
    return cast;
}

template <class T>
void* ReadPlain(ValueReader& r, int slot, std::shared_ptr<void>* owner) {
    const TypeInfo* t = ClassOf<T>();
    if (!t) ThrowBinding("type " + TypeDisplayName(typeid(T)) + " is not registered with the binding");
    return r.ToObject(slot, t, false, owner);
}

// Writes a plain object held by a shared pointer.
template <class T>
void WritePlain(ValueWriter& w, std::shared_ptr<T> sp) {
    if (!sp) return w.Nil();
    const TypeInfo* t = ClassOf<T>();
    if (!t) return w.Any(std::any(std::move(sp)));  // unregistered: an opaque value that comes back unchanged
    void* p = const_cast<std::remove_cv_t<T>*>(sp.get());
    w.PlainObject(std::const_pointer_cast<std::remove_cv_t<T>>(std::move(sp)), p, t);
}

template <class T>
void WritePointer(ValueWriter& w, T* p) {
    using U = std::remove_cv_t<T>;
    if constexpr (kEngineType<U>) {
        w.EngineObject(const_cast<U*>(p), ClassOf<U>());
    } else {
        if (!p) return w.Nil();
        if constexpr (SharedFromThis<U>) {
            if (auto owner = const_cast<U*>(p)->weak_from_this().lock())
                return WritePlain<U>(w, std::shared_ptr<U>(owner, const_cast<U*>(p)));
        }
        ThrowBinding("cannot hand a " + TypeDisplayName(typeid(U)) +
                     " to the scripts by pointer: it is not owned by a shared_ptr");
    }
}

// A class-type parameter taken by reference: the object itself, kept alive for the call.
template <class T>
struct ObjectArg {
    T* ptr = nullptr;
    std::shared_ptr<void> owner;
};
}  // namespace detail

// ----- Marshal<V>: how one host type crosses to the scripts. Read, Write and Match (2 exact, 1
// convertible, 0 no) are all a conversion needs. Layers above specialise it for their own types.

template <>
struct Marshal<bool> {
    static bool Read(ValueReader& r, int s) { return r.ToBool(s); }
    static void Write(ValueWriter& w, bool v) { w.Bool(v); }
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        return t == ScriptType::Bool ? 2 : t == ScriptType::None ? 1 : 0;
    }
};

namespace detail {
template <class I>
[[noreturn, gnu::cold, gnu::noinline]] void RejectInteger(ValueReader& r, int s, std::int64_t v) {
    r.Reject(s, std::to_string(v) + " is out of range for " + IntegerName<I>());
}

// A script integer as I: a value I cannot hold is an error, never a wrap.
template <class I>
I ReadInteger(ValueReader& r, int s) {
    const std::int64_t v = r.ToInteger(s);
    if (!InRange<I>(v)) [[unlikely]]
        RejectInteger<I>(r, s, v);
    return static_cast<I>(v);
}

template <class I>
int MatchInteger(ValueReader& r, int s) {
    int m = r.IntegerMatch(s);
    if constexpr (!std::is_same_v<I, std::int64_t>)
        if (m && !InRange<I>(r.ToInteger(s))) return 0;
    return m;
}
}  // namespace detail

template <class V>
struct Marshal<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static V Read(ValueReader& r, int s) { return detail::ReadInteger<V>(r, s); }
    static void Write(ValueWriter& w, V v) { w.Integer(static_cast<std::int64_t>(v)); }
    static int Match(ValueReader& r, int s) { return detail::MatchInteger<V>(r, s); }
};

template <class V>
struct Marshal<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static V Read(ValueReader& r, int s) { return static_cast<V>(r.ToNumber(s)); }
    static void Write(ValueWriter& w, V v) { w.Number(static_cast<double>(v)); }
    static int Match(ValueReader& r, int s) {
        return r.TypeAt(s) != ScriptType::Number ? 0 : r.IntegerMatch(s) == 2 ? 1 : 2;
    }
};

template <class V>
struct Marshal<V, std::enable_if_t<std::is_enum_v<V>>> {
    using U = std::underlying_type_t<V>;
    static V Read(ValueReader& r, int s) { return static_cast<V>(detail::ReadInteger<U>(r, s)); }
    static void Write(ValueWriter& w, V v) { w.Integer(static_cast<std::int64_t>(v)); }
    static int Match(ValueReader& r, int s) { return detail::MatchInteger<U>(r, s); }
};

namespace detail {
inline int MatchText(ValueReader& r, int s) {
    auto t = r.TypeAt(s);
    return t == ScriptType::String ? 2 : (t == ScriptType::Number || t == ScriptType::None) ? 1 : 0;
}
}  // namespace detail

template <>
struct Marshal<std::string> {
    static std::string Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return {};
        return std::string(r.ToString(s));
    }
    static void Write(ValueWriter& w, const std::string& v) { w.String(v); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

template <>
struct Marshal<std::string_view> {
    static std::string_view Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return {};
        return r.ToString(s);
    }
    static void Write(ValueWriter& w, std::string_view v) { w.String(v); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

template <>
struct Marshal<const char*> {
    static void Write(ValueWriter& w, const char* v) { v ? w.String(v) : w.Nil(); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

// Byte arrays are strings on the script side (binary-safe).
template <>
struct Marshal<std::vector<std::uint8_t>> {
    static std::vector<std::uint8_t> Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return {};
        if (r.TypeAt(s) != ScriptType::String) r.Mismatch(s, "string");
        std::string_view v = r.ToString(s);
        return std::vector<std::uint8_t>(v.begin(), v.end());
    }
    static void Write(ValueWriter& w, const std::vector<std::uint8_t>& v) {
        w.String(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        return t == ScriptType::String ? 2 : t == ScriptType::None ? 1 : 0;
    }
};

template <>
struct Marshal<const TypeInfo*> {
    static const TypeInfo* Read(ValueReader& r, int s) { return r.ToType(s); }
    static void Write(ValueWriter& w, const TypeInfo* t) { t ? w.Type(t) : w.Nil(); }
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        return t == ScriptType::Object || t == ScriptType::Table ? 2 : (t == ScriptType::None || t == ScriptType::String) ? 1 : 0;
    }
};

template <>
struct Marshal<std::any> {
    static std::any Read(ValueReader& r, int s) { return r.ToAny(s); }
    static void Write(ValueWriter& w, const std::any& v) { w.Any(v); }
    static int Match(ValueReader&, int) { return 1; }
};

template <>
struct Marshal<Variant> {
    static Variant Read(ValueReader& r, int s);
    static void Write(ValueWriter& w, const Variant& v);
    static int Match(ValueReader&, int) { return 1; }
};

// None reads as nullopt.
template <class T>
struct Marshal<std::optional<T>> {
    static std::optional<T> Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return std::nullopt;
        return Marshal<T>::Read(r, s);
    }
    static void Write(ValueWriter& w, const std::optional<T>& v) { v ? Marshal<T>::Write(w, *v) : w.Nil(); }
    static int Match(ValueReader& r, int s) { return r.TypeAt(s) == ScriptType::None ? 1 : Marshal<T>::Match(r, s); }
};

// Pointers to engine objects and to plain registered objects.
template <class T>
struct Marshal<T*, std::enable_if_t<std::is_class_v<T>>> {
    static T* Read(ValueReader& r, int s) {
        if constexpr (detail::kEngineType<T>)
            return detail::ReadEngine<std::remove_cv_t<T>>(r, s);
        else
            return static_cast<T*>(detail::ReadPlain<std::remove_cv_t<T>>(r, s, nullptr));
    }
    static void Write(ValueWriter& w, T* p) { detail::WritePointer(w, p); }
    static int Match(ValueReader& r, int s) {
        return r.MatchObject(s, detail::ClassOf<T>(), detail::kEngineType<T>);
    }
};

template <class T>
struct Marshal<Ref<T>> {
    static Ref<T> Read(ValueReader& r, int s) { return Ref<T>(detail::ReadEngine<T>(r, s)); }
    static void Write(ValueWriter& w, const Ref<T>& ref) {
        // A destroyed object that is not freed yet keeps its script value.
        auto alive = ref.weak().lock();
        w.EngineObject(alive ? static_cast<Object*>(ref.raw()) : nullptr, detail::ClassOf<T>());
    }
    static int Match(ValueReader& r, int s) { return r.MatchObject(s, detail::ClassOf<T>(), true); }
};

template <class T>
struct Marshal<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
    static std::shared_ptr<T> Read(ValueReader& r, int s) {
        using U = std::remove_cv_t<T>;
        if constexpr (detail::kEngineType<U>) {
            U* p = detail::ReadEngine<U>(r, s);
            if (!p) return nullptr;
            return std::shared_ptr<T>(static_cast<Object*>(p)->shared_from_this(), p);
        } else if constexpr (requires { Marshal<U>::kShared; }) {
            return Marshal<U>::ReadShared(r, s);
        } else {
            if (!detail::ClassOf<U>()) {
                if (r.TypeAt(s) == ScriptType::None) return nullptr;
                std::any a = r.ToAny(s);
                if (auto* v = std::any_cast<std::shared_ptr<U>>(&a)) return *v;
                r.Mismatch(s, detail::TypeDisplayName(typeid(U)));
            }
            std::shared_ptr<void> owner;
            void* p = detail::ReadPlain<U>(r, s, &owner);
            if (!p) return nullptr;
            return std::shared_ptr<T>(owner, static_cast<U*>(p));
        }
    }
    static void Write(ValueWriter& w, const std::shared_ptr<T>& sp) {
        using U = std::remove_cv_t<T>;
        if constexpr (detail::kEngineType<U>) {
            // The scripts hold it by handle: an object handed over with its ownership (made for
            // them, or owned by nothing else) must not vanish when the host's last pointer goes.
            if (sp) KeepUntilDestroyed(std::const_pointer_cast<U>(sp));
            w.EngineObject(const_cast<U*>(sp.get()), detail::ClassOf<U>());
        } else if constexpr (requires { Marshal<U>::kShared; })
            sp ? w.Boxed(std::const_pointer_cast<U>(sp), Marshal<U>::Ops()) : w.Nil();
        else
            detail::WritePlain<T>(w, sp);
    }
    static int Match(ValueReader& r, int s) {
        using U = std::remove_cv_t<T>;
        if constexpr (detail::kEngineType<U>) {
            return r.MatchObject(s, detail::ClassOf<U>(), true);
        } else if constexpr (requires { Marshal<U>::kShared; }) {
            return Marshal<U>::Match(r, s);
        } else {
            if (!detail::ClassOf<U>()) {
                auto t = r.TypeAt(s);
                return t == ScriptType::None ? 1 : t == ScriptType::Object ? 1 : 0;
            }
            return r.MatchObject(s, detail::ClassOf<U>(), false);
        }
    }
};

// Other class types: registered value types by value (a table of fields also converts), anything
// else as an opaque value that comes back unchanged.
template <class V, class Enable>
struct Marshal {
    static_assert(std::is_class_v<V>, "no script conversion for this type");
    static constexpr bool kByReference = true;

    static V Read(ValueReader& r, int s)
        requires std::is_copy_constructible_v<V>
    {
        static_assert(!detail::kEngineType<V>, "engine objects cross by pointer or Ref, never by value");
        if (detail::ClassOf<V>()) {
            std::shared_ptr<void> owner;
            void* p = r.ToObject(s, detail::ClassOf<V>(), false, &owner);
            if (!p) r.Mismatch(s, detail::ClassOf<V>()->fullName);
            return *static_cast<V*>(p);
        }
        std::any a = r.ToAny(s);
        if (auto* v = std::any_cast<V>(&a)) return *v;
        r.Mismatch(s, detail::TypeDisplayName(typeid(V)));
    }
    static void Write(ValueWriter& w, const V& v) {
        static_assert(!detail::kEngineType<V>, "engine objects cross by pointer or Ref, never by value");
        if constexpr (std::is_copy_constructible_v<V>) {
            if (detail::ClassOf<V>()) {
                auto copy = std::make_shared<V>(v);
                void* p = copy.get();
                return w.PlainObject(std::move(copy), p, detail::ClassOf<V>());
            }
            w.Any(std::any(v));
        } else {
            detail::ThrowBinding("cannot copy a " + detail::TypeDisplayName(typeid(V)) + " to the scripts");
        }
    }
    static int Match(ValueReader& r, int s) {
        if constexpr (detail::kEngineType<V>) return r.MatchObject(s, detail::ClassOf<V>(), true);
        if (detail::ClassOf<V>()) {
            int m = r.MatchObject(s, detail::ClassOf<V>(), false);
            if (m && r.TypeAt(s) == ScriptType::None) return 0;  // a value is never none
            return m;
        }
        return r.TypeAt(s) == ScriptType::Object ? 1 : 0;
    }
};

// ----- Lists and maps.

namespace detail {
template <class C>
std::any BoxToAny(const std::shared_ptr<void>& box) {
    return std::any(std::static_pointer_cast<C>(box));
}

template <class L>
const BoxOps& ListOps() {
    using T = typename L::value_type;
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::List;
        o.type = &typeid(L);
        o.name = "List";
        o.toAny = &BoxToAny<L>;
        o.count = [](const void* p) { return static_cast<std::int64_t>(static_cast<const L*>(p)->size()); };
        o.get = [](const void* p, std::int64_t i, ValueWriter& w) {
            auto& l = *static_cast<const L*>(p);
            if (i < 0 || i >= static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            Marshal<T>::Write(w, l[static_cast<size_t>(i)]);
        };
        o.set = [](void* p, std::int64_t i, ValueReader& r, int s) {
            auto& l = *static_cast<L*>(p);
            if (i < 0 || i >= static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            l[static_cast<size_t>(i)] = Marshal<T>::Read(r, s);
        };
        o.add = [](void* p, ValueReader& r, int s) { static_cast<L*>(p)->push_back(Marshal<T>::Read(r, s)); };
        o.insert = [](void* p, std::int64_t i, ValueReader& r, int s) {
            auto& l = *static_cast<L*>(p);
            if (i < 0 || i > static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            l.insert(l.begin() + i, Marshal<T>::Read(r, s));
        };
        o.removeAt = [](void* p, std::int64_t i) {
            auto& l = *static_cast<L*>(p);
            if (i < 0 || i >= static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            l.erase(l.begin() + i);
        };
        if constexpr (requires(const T& a) { a == a; }) {
            o.indexOf = [](const void* p, ValueReader& r, int s) -> std::int64_t {
                auto& l = *static_cast<const L*>(p);
                if (!Marshal<T>::Match(r, s)) return -1;
                T v = Marshal<T>::Read(r, s);
                for (size_t i = 0; i < l.size(); ++i)
                    if (l[i] == v) return static_cast<std::int64_t>(i);
                return -1;
            };
        }
        o.clear = [](void* p) { static_cast<L*>(p)->clear(); };
        return o;
    }();
    return ops;
}

template <class M>
const BoxOps& MapOps() {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::Map;
        o.type = &typeid(M);
        o.name = "Dictionary";
        o.toAny = &BoxToAny<M>;
        o.count = [](const void* p) { return static_cast<std::int64_t>(static_cast<const M*>(p)->size()); };
        o.find = [](const void* p, ValueReader& r, int s, ValueWriter& w) {
            auto& m = *static_cast<const M*>(p);
            if (!Marshal<K>::Match(r, s)) return false;
            auto it = m.find(Marshal<K>::Read(r, s));
            if (it == m.end()) return false;
            Marshal<V>::Write(w, it->second);
            return true;
        };
        o.put = [](void* p, ValueReader& r, int k, int v) {
            auto& m = *static_cast<M*>(p);
            K key = Marshal<K>::Read(r, k);
            m.insert_or_assign(std::move(key), Marshal<V>::Read(r, v));
        };
        o.erase = [](void* p, ValueReader& r, int s) {
            if (!Marshal<K>::Match(r, s)) return false;
            return static_cast<M*>(p)->erase(Marshal<K>::Read(r, s)) > 0;
        };
        o.next = [](const void* p, ValueReader& r, int s, ValueWriter& w) {
            auto& m = *static_cast<const M*>(p);
            auto it = m.begin();
            if (r.TypeAt(s) != ScriptType::None) {
                it = m.find(Marshal<K>::Read(r, s));
                if (it == m.end()) ThrowBinding("invalid key to 'next'");
                ++it;
            }
            if (it == m.end()) return false;
            Marshal<K>::Write(w, it->first);
            Marshal<V>::Write(w, it->second);
            return true;
        };
        o.clear = [](void* p) { static_cast<M*>(p)->clear(); };
        return o;
    }();
    return ops;
}

// A list from a script table (a sequence from 1) or from a boxed list of the same type.
template <class L>
std::shared_ptr<L> ReadListShared(ValueReader& r, int s, bool copy) {
    using T = typename L::value_type;
    auto t = r.TypeAt(s);
    if (t == ScriptType::None) return nullptr;
    if (t == ScriptType::Object) {
        std::shared_ptr<void> owner;
        if (auto* p = static_cast<L*>(r.ToBoxed(s, typeid(L), &owner)))
            return copy ? std::make_shared<L>(*p) : std::shared_ptr<L>(owner, p);
    }
    if (t != ScriptType::Table) r.Mismatch(s, "List or table");
    auto out = std::make_shared<L>();
    std::int64_t n = r.Length(s);
    out->reserve(static_cast<size_t>(n));
    int top = r.Top();
    for (std::int64_t i = 1; i <= n; ++i) {
        int e = r.PushIndex(s, i);
        out->push_back(Marshal<T>::Read(r, e));
        r.SetTop(top);
    }
    return out;
}

template <class M>
std::shared_ptr<M> ReadMapShared(ValueReader& r, int s, bool copy) {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    auto t = r.TypeAt(s);
    if (t == ScriptType::None) return nullptr;
    if (t == ScriptType::Object) {
        std::shared_ptr<void> owner;
        if (auto* p = static_cast<M*>(r.ToBoxed(s, typeid(M), &owner)))
            return copy ? std::make_shared<M>(*p) : std::shared_ptr<M>(owner, p);
    }
    if (t != ScriptType::Table) r.Mismatch(s, "Dictionary or table");
    auto out = std::make_shared<M>();
    int top = r.Top();
    r.PushNil();
    while (r.Next(s)) {
        K key = Marshal<K>::Read(r, top + 1);
        V value = Marshal<V>::Read(r, top + 2);
        out->insert_or_assign(std::move(key), std::move(value));
        r.SetTop(top + 1);
    }
    r.SetTop(top);
    return out;
}

inline int MatchContainer(ValueReader& r, int s, const std::type_info& type) {
    auto t = r.TypeAt(s);
    if (t == ScriptType::Object) return r.IsBoxed(s, type) ? 2 : 0;
    return t == ScriptType::Table ? 1 : t == ScriptType::None ? 1 : 0;
}
}  // namespace detail

template <class T>
struct Marshal<std::vector<T>> {
    static constexpr bool kShared = true;
    static const BoxOps& Ops() { return detail::ListOps<std::vector<T>>(); }
    static std::vector<T> Read(ValueReader& r, int s) {
        auto p = detail::ReadListShared<std::vector<T>>(r, s, false);
        return p ? *p : std::vector<T>{};
    }
    static std::shared_ptr<std::vector<T>> ReadShared(ValueReader& r, int s) {
        return detail::ReadListShared<std::vector<T>>(r, s, false);
    }
    static void Write(ValueWriter& w, const std::vector<T>& v) { w.Boxed(std::make_shared<std::vector<T>>(v), Ops()); }
    static void WriteShared(ValueWriter& w, std::vector<T>& v, const std::shared_ptr<void>& owner) {
        w.Boxed(std::shared_ptr<std::vector<T>>(owner, &v), Ops());
    }
    static int Match(ValueReader& r, int s) { return detail::MatchContainer(r, s, typeid(std::vector<T>)); }
};

template <class M>
struct MapMarshal {
    static constexpr bool kShared = true;
    static const BoxOps& Ops() { return detail::MapOps<M>(); }
    static M Read(ValueReader& r, int s) {
        auto p = detail::ReadMapShared<M>(r, s, false);
        return p ? *p : M{};
    }
    static std::shared_ptr<M> ReadShared(ValueReader& r, int s) { return detail::ReadMapShared<M>(r, s, false); }
    static void Write(ValueWriter& w, const M& v) { w.Boxed(std::make_shared<M>(v), Ops()); }
    static void WriteShared(ValueWriter& w, M& v, const std::shared_ptr<void>& owner) {
        w.Boxed(std::shared_ptr<M>(owner, &v), Ops());
    }
    static int Match(ValueReader& r, int s) { return detail::MatchContainer(r, s, typeid(M)); }
};
template <class K, class V>
struct Marshal<std::map<K, V>> : MapMarshal<std::map<K, V>> {};
template <class K, class V>
struct Marshal<std::unordered_map<K, V>> : MapMarshal<std::unordered_map<K, V>> {};

// ----- Calls from the scripts into registered members.

namespace detail {
template <class... T>
struct TypeList {};

template <class F>
struct FnTraits : FnTraits<decltype(&std::decay_t<F>::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
    using Class = C;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class V>
concept ByReferenceObject = requires { Marshal<std::remove_cvref_t<V>>::kByReference; };

// How one parameter is read, stored for the call and passed.
template <class A>
struct Param {
    using D = std::remove_cvref_t<A>;
    static constexpr bool objectRef = std::is_reference_v<A> && ByReferenceObject<D>;
    // A non-const lvalue reference to anything but an object is an out parameter.
    static constexpr bool out = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> && !objectRef;
    using Stored = std::conditional_t<objectRef, ObjectArg<D>, std::conditional_t<std::is_same_v<D, const char*>, std::string, D>>;

    static Stored Read(ValueReader& r, int slot) {
        if constexpr (out) {
            return Stored{};
        } else if constexpr (objectRef) {
            Stored s;
            if constexpr (kEngineType<D>)
                s.ptr = ReadEngine<D>(r, slot);
            else
                s.ptr = static_cast<D*>(ReadPlain<D>(r, slot, &s.owner));
            if (!s.ptr) r.Mismatch(slot, ClassOf<D>() ? ClassOf<D>()->fullName : TypeDisplayName(typeid(D)));
            return s;
        } else if constexpr (std::is_same_v<D, const char*>) {
            return Marshal<std::string>::Read(r, slot);
        } else {
            return Marshal<D>::Read(r, slot);
        }
    }
    static decltype(auto) Pass(Stored& s) {
        if constexpr (objectRef)
            return static_cast<A>(*s.ptr);
        else if constexpr (std::is_same_v<D, const char*>)
            return s.c_str();
        else if constexpr (std::is_reference_v<A>)
            return static_cast<A>(s);
        else
            return static_cast<D&&>(s);
    }
    static int Match(ValueReader& r, int slot) {
        if constexpr (objectRef) {
            int m = r.MatchObject(slot, ClassOf<D>(), kEngineType<D>);
            return r.TypeAt(slot) == ScriptType::None ? 0 : m;
        } else if constexpr (std::is_same_v<D, const char*>) {
            return Marshal<std::string>::Match(r, slot);
        } else {
            return Marshal<D>::Match(r, slot);
        }
    }
};

template <class... A>
struct Params {
    static constexpr bool outs[sizeof...(A) + 1] = {Param<A>::out..., false};
    static constexpr int SlotOf(size_t i) {
        int s = 0;
        for (size_t k = 0; k < i; ++k)
            if (!outs[k]) ++s;
        return s;
    }
    static constexpr int inCount = SlotOf(sizeof...(A));
};

// Writes a returned value; references to objects keep the object's identity.
template <class R, class V>
void WriteReturn(ValueWriter& w, V&& v) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && ByReferenceObject<D>) {
        if constexpr (kEngineType<D>) {
            WritePointer(w, &v);
        } else if constexpr (SharedFromThis<D>) {
            WritePointer(w, &v);
        } else {
            Marshal<D>::Write(w, v);
        }
    } else if constexpr (std::is_same_v<D, const char*>) {
        Marshal<const char*>::Write(w, v);
    } else {
        Marshal<D>::Write(w, v);
    }
}

}  // namespace detail

// ----- Callbacks.

namespace detail {
template <class R>
R DefaultResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

// Calls a script function with host arguments and converts its result.
template <class R, class... A>
R CallScript(ScriptFunction& fn, A... args) {
    ValueWriter* w = fn.BeginCall(static_cast<int>(sizeof...(A)));
    if (!w) return DefaultResult<R>();
    struct End {
        ScriptFunction& f;
        ~End() { f.EndCall(); }
    } end{fn};
    (Marshal<std::remove_cvref_t<A>>::Write(*w, args), ...);
    int first = 0;
    ValueReader& r = fn.RunCall(static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, first);
    if constexpr (!std::is_void_v<R>) return Marshal<std::remove_cvref_t<R>>::Read(r, first);
}

template <class Sig>
struct CallableTraits;
template <class R, class... A>
struct CallableTraits<R(A...)> {
    // Calls a boxed host callable C (Delegate or std::function) from the scripts.
    template <class C, size_t... I>
    static int Invoke(const C& c, ValueReader& r, int base, ValueWriter& w, std::index_sequence<I...>) {
        (void)r;
        (void)base;
        std::tuple<typename Param<A>::Stored...> args{Param<A>::Read(r, base + static_cast<int>(I))...};
        if constexpr (std::is_void_v<R>) {
            c(Param<A>::Pass(std::get<I>(args))...);
            return 0;
        } else {
            WriteReturn<R>(w, c(Param<A>::Pass(std::get<I>(args))...));
            return 1;
        }
    }
    template <class C>
    static const BoxOps& Ops() {
        static const BoxOps ops = [] {
            BoxOps o;
            o.kind = BoxOps::Kind::Callable;
            o.type = &typeid(C);
            o.name = "Delegate";
            o.toAny = &BoxToAny<C>;
            o.invoke = [](const void* p, ValueReader& r, int base, int count, ValueWriter& w) {
                const C& c = *static_cast<const C*>(p);
                if (!c) ThrowBinding("call of an empty callback");
                return Invoke(c, r, base, w, std::index_sequence_for<A...>{});
            };
            return o;
        }();
        return ops;
    }
};
}  // namespace detail

// A script function as a host callback: keyed by the function's handle, so the same function
// converts to equal delegates (and `-=` finds it).
template <class R, class... A>
Delegate<R(A...)> MakeScriptDelegate(std::shared_ptr<ScriptFunction> fn) {
    if (!fn) return {};
    const void* key = fn.get();
    return Delegate<R(A...)>::Keyed(key, [fn = std::move(fn)](A... args) -> R {
        return detail::CallScript<R, A...>(*fn, std::forward<A>(args)...);
    });
}

template <class R, class... A>
struct Marshal<Delegate<R(A...)>> {
    using D = Delegate<R(A...)>;
    static D Read(ValueReader& r, int s) {
        switch (r.TypeAt(s)) {
            case ScriptType::None: return {};
            case ScriptType::Function: return MakeScriptDelegate<R, A...>(r.ToFunction(s));
            case ScriptType::Object:
                if (auto* d = static_cast<D*>(r.ToBoxed(s, typeid(D), nullptr))) return *d;
                [[fallthrough]];
            default: r.Mismatch(s, "function");
        }
    }
    static void Write(ValueWriter& w, const D& d) {
        if (!d) return w.Nil();
        if (d.targetCount() == 1 && d.TargetKey(0) && w.ScriptFunctionOf(d.TargetKey(0))) return;
        w.Boxed(std::make_shared<D>(d), detail::CallableTraits<R(A...)>::template Ops<D>());
    }
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        if (t == ScriptType::Function) return 2;
        if (t == ScriptType::None) return 1;
        return t == ScriptType::Object && r.IsBoxed(s, typeid(D)) ? 2 : 0;
    }
};

template <class R, class... A>
struct Marshal<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static F Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::Object)
            if (auto* f = static_cast<F*>(r.ToBoxed(s, typeid(F), nullptr))) return *f;
        auto d = Marshal<Delegate<R(A...)>>::Read(r, s);
        if (!d) return {};
        return F(std::move(d));
    }
    static void Write(ValueWriter& w, const F& f) {
        if (!f) return w.Nil();
        w.Boxed(std::make_shared<F>(f), detail::CallableTraits<R(A...)>::template Ops<F>());
    }
    static int Match(ValueReader& r, int s) { return Marshal<Delegate<R(A...)>>::Match(r, s); }
};

namespace detail {
template <class A, class S>
void WriteOut(ValueWriter& w, S& stored, int& n) {
    if constexpr (Param<A>::out) {
        Marshal<typename Param<A>::D>::Write(w, stored);
        ++n;
    }
}

template <class R, class... A, class Call, size_t... I>
int InvokeBound(const Call& call, void* self, ValueReader& r, int base, ValueWriter& w, std::index_sequence<I...>) {
    using P = Params<A...>;
    (void)base;
    std::tuple<typename Param<A>::Stored...> vals{Param<A>::Read(r, base + P::SlotOf(I))...};
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        call(self, Param<A>::Pass(std::get<I>(vals))...);
    } else {
        decltype(auto) result = call(self, Param<A>::Pass(std::get<I>(vals))...);
        WriteReturn<R>(w, result);
        n = 1;
    }
    (WriteOut<A>(w, std::get<I>(vals), n), ...);
    return n;
}

template <class... A, size_t... I>
int MatchBound(ValueReader& r, int base, std::index_sequence<I...>) {
    using P = Params<A...>;
    (void)r;
    (void)base;
    int total = 0;
    bool ok = true;
    (void)std::initializer_list<int>{(Param<A>::out ? 0 : [&] {
        int m = Param<A>::Match(r, base + P::SlotOf(I));
        if (!m) ok = false;
        total += m;
        return 0;
    }())...};
    return ok ? total : -1;
}

template <class V>
constexpr bool kVariantFriendly = std::is_default_constructible_v<V> && std::is_copy_constructible_v<V>;

template <class A>
using VariantStored = std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, std::string_view> ||
                                             std::is_same_v<std::remove_cvref_t<A>, const char*>,
                                         std::string, std::remove_cvref_t<A>>;
template <class A>
decltype(auto) VariantPass(VariantStored<A>& s) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, const char*>)
        return s.c_str();
    else if constexpr (std::is_same_v<std::remove_cvref_t<A>, std::string_view>)
        return std::string_view(s);
    else
        return (s);
}

// The reflective call: every parameter comes from `args` (missing ones default), out parameters are
// written back.
template <class R, class... A, class Call, size_t... I>
Variant InvokeVariant(const Call& call, void* self, std::vector<Variant>& args, std::index_sequence<I...>) {
    if constexpr (!(kVariantFriendly<VariantStored<A>> && ...)) {
        ThrowBinding("method is not callable by reflection");
    } else {
        if (args.size() < sizeof...(A)) args.resize(sizeof...(A));
        std::tuple<VariantStored<A>...> vals{FromVariant<VariantStored<A>>(args[I])...};
        Variant result;
        if constexpr (std::is_void_v<R>) {
            call(self, VariantPass<A>(std::get<I>(vals))...);
        } else {
            decltype(auto) r = call(self, VariantPass<A>(std::get<I>(vals))...);
            if constexpr (std::is_copy_constructible_v<std::remove_cvref_t<R>>) result = ToVariant<std::remove_cvref_t<R>>(r);
        }
        ((Param<A>::out ? (void)(args[I] = ToVariant(std::get<I>(vals))) : (void)0), ...);
        return result;
    }
}

// A member written by a field or static field: lists and maps are handed out shared, the rest copied.
template <class V>
void WriteMember(ValueWriter& w, V& v, const std::shared_ptr<void>& owner) {
    if constexpr (requires { Marshal<V>::WriteShared(w, v, owner); }) {
        Marshal<V>::WriteShared(w, v, owner ? owner : std::shared_ptr<void>(std::shared_ptr<void>(), &v));
    } else {
        Marshal<V>::Write(w, v);
    }
}

template <class G, class T>
void WriteGetter(ValueWriter& w, const G& getter, T* self, const std::shared_ptr<void>& owner) {
    using R = decltype(std::invoke(getter, self));
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>>) {
        WriteMember(w, std::invoke(getter, self), owner);
    } else {
        WriteReturn<R>(w, std::invoke(getter, self));
    }
}

}  // namespace detail

// Fluent registration: TypeBuilder<GameRoot>("GameRoot").Base<Component>().Field("log", &GameRoot::log)...
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(std::string fullName)
        : info_(TypeRegistry::Get().Add(std::type_index(typeid(T)), std::move(fullName))) {
        if constexpr (detail::kEngineType<T>) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.factory = [] { return std::static_pointer_cast<Object>(New<T>()); };
            info_.engineObject = true;
            info_.fromObject = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
            info_.toAny = [](void* p, const std::shared_ptr<void>&) { return std::any(Ref<T>(static_cast<T*>(p))); };
            TypeRegistry::Get().AddAnyWriter(typeid(T*), [](const std::any& a, ValueWriter& w) {
                Marshal<T*>::Write(w, std::any_cast<T*>(a));
            });
            TypeRegistry::Get().AddAnyWriter(typeid(Ref<T>), [](const std::any& a, ValueWriter& w) {
                Marshal<Ref<T>>::Write(w, std::any_cast<const Ref<T>&>(a));
            });
        } else {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
            info_.toAny = [](void* p, const std::shared_ptr<void>& owner) {
                return std::any(std::shared_ptr<T>(owner, static_cast<T*>(p)));
            };
            if constexpr (std::is_copy_constructible_v<T>)
                TypeRegistry::Get().AddAnyWriter(typeid(T), [](const std::any& a, ValueWriter& w) {
                    Marshal<T>::Write(w, std::any_cast<const T&>(a));
                });
        }
        TypeRegistry::Get().AddAnyWriter(typeid(std::shared_ptr<T>), [](const std::any& a, ValueWriter& w) {
            Marshal<std::shared_ptr<T>>::Write(w, std::any_cast<const std::shared_ptr<T>&>(a));
        });
        if constexpr (!detail::kEngineType<T> && requires(const T& a) { { a == a } -> std::convertible_to<bool>; })
            info_.equals = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
        if constexpr (std::is_polymorphic_v<T>) {
            info_.mostDerived = [](const void* p) -> const void* { return dynamic_cast<const void*>(static_cast<const T*>(p)); };
            info_.dynamicType = [](const void* p) -> const std::type_info* { return &typeid(*static_cast<const T*>(p)); };
        }
        info_.component = std::is_base_of_v<Component, T>;
    }

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs a base class of the registered type");
        info_.base = &TypeRegistry::Get().Reserve(std::type_index(typeid(B)));
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // Scripts cannot construct this class (static classes, abstract bases).
    TypeBuilder& NoConstructor() {
        info_.noConstructor = true;
        return *this;
    }
    // A constructor for the scripts: Constructor<int, std::string>() makes std::make_shared<T>(a, b);
    // with a factory, Constructor([](std::string name) { return ...; }) returns a shared_ptr<T> or a T*.
    template <class... A>
    TypeBuilder& Constructor() {
        AddCallable<true, std::shared_ptr<T>, A...>(info_.constructors, "ctor",
                                                   [](void*, A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
        return *this;
    }
    template <class F>
    TypeBuilder& Constructor(F factory) {
        AddFree(info_.constructors, "ctor", std::move(factory), typename detail::FnTraits<F>::Args{});
        return *this;
    }

    template <class V>
    TypeBuilder& Field(std::string name, V T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.valueType = &typeid(V);
        if constexpr (detail::kEngineType<T> && detail::IsRef<V>::value) {
            using Target = typename detail::IsRef<V>::Target;
            f.setObject = [member](Object& o, Object* v) { static_cast<T&>(o).*member = V(dynamic_cast<Target*>(v)); };
            f.getObject = [member](const Object& o) -> Object* { return (static_cast<const T&>(o).*member).get(); };
            f.fromJson = [](Object&, const Json&) {};
            f.toJson = [](const Object&) { return Json(); };
        } else if constexpr (detail::kEngineType<T> && detail::JsonConvertible<V>) {
            f.fromJson = [member](Object& o, const Json& j) { static_cast<T&>(o).*member = detail::FieldFromJson<V>(j); };
            f.toJson = [member](const Object& o) { return Json(static_cast<const T&>(o).*member); };
        } else {
            f.serialized = false;
            std::string n = f.name;
            f.fromJson = [n](Object&, const Json& j) {
                if (!j.is_null()) throw std::runtime_error("field '" + n + "' cannot be set from data");
            };
            f.toJson = [](const Object&) { return Json(); };
        }
        f.bindGet = [member](void* self, const std::shared_ptr<void>& owner, ValueWriter& w) {
            detail::WriteMember(w, static_cast<T*>(self)->*member, owner);
        };
        if constexpr (std::is_copy_assignable_v<V>)
            f.bindSet = [member](void* self, ValueReader& r, int s) { static_cast<T*>(self)->*member = Marshal<V>::Read(r, s); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A static data member (static hooks included): read and assigned on the class.
    template <class V>
    TypeBuilder& StaticField(std::string name, V* member) {
        PropertyInfo p;
        p.name = std::move(name);
        p.isStatic = true;
        p.get = [member](Object*) { return detail::ToVariant(*member); };
        p.bindGet = [member](void*, const std::shared_ptr<void>&, ValueWriter& w) { detail::WriteMember(w, *member, nullptr); };
        if constexpr (std::is_copy_assignable_v<V>) {
            p.set = [member](Object*, const Variant& v) { *member = detail::FromVariant<V>(v); };
            p.bindSet = [member](void*, ValueReader& r, int s) { *member = Marshal<V>::Read(r, s); };
        }
        info_.properties.push_back(std::move(p));
        return *this;
    }

    // Getters and setters are lambdas taking T* (and the value) or member functions.
    template <class G>
    TypeBuilder& Property(std::string name, G getter) {
        PropertyInfo p;
        p.name = std::move(name);
        if constexpr (detail::kEngineType<T>)
            p.get = [getter](Object* o) { return detail::ToVariant(std::invoke(getter, static_cast<T*>(o))); };
        p.bindGet = [getter](void* self, const std::shared_ptr<void>& owner, ValueWriter& w) {
            detail::WriteGetter(w, getter, static_cast<T*>(self), owner);
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class G, class S>
    TypeBuilder& Property(std::string name, G getter, S setter) {
        Property(name, getter);
        using V = std::remove_cvref_t<decltype(std::invoke(getter, static_cast<T*>(nullptr)))>;
        if constexpr (detail::kEngineType<T>)
            info_.properties.back().set = [setter](Object* o, const Variant& v) {
                std::invoke(setter, static_cast<T*>(o), detail::FromVariant<V>(v));
            };
        info_.properties.back().bindSet = [setter](void* self, ValueReader& r, int s) {
            std::invoke(setter, static_cast<T*>(self), Marshal<V>::Read(r, s));
        };
        return *this;
    }

    template <class G>
    TypeBuilder& StaticProperty(std::string name, G getter) {
        PropertyInfo p;
        p.name = std::move(name);
        p.isStatic = true;
        p.get = [getter](Object*) { return detail::ToVariant(getter()); };
        p.bindGet = [getter](void*, const std::shared_ptr<void>&, ValueWriter& w) {
            detail::WriteReturn<decltype(getter())>(w, getter());
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class G, class S>
    TypeBuilder& StaticProperty(std::string name, G getter, S setter) {
        StaticProperty(name, getter);
        using V = std::remove_cvref_t<decltype(getter())>;
        info_.properties.back().set = [setter](Object*, const Variant& v) { setter(detail::FromVariant<V>(v)); };
        info_.properties.back().bindSet = [setter](void*, ValueReader& r, int s) { setter(Marshal<V>::Read(r, s)); };
        return *this;
    }

    // A member function of T (or of a base), or a callable whose first parameter is T* or T&. Register
    // each overload separately; scripts pick by argument count, then by argument types.
    template <class F>
    TypeBuilder& Method(std::string name, F fn) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            using C = typename detail::FnTraits<F>::Class;
            static_assert(std::is_base_of_v<C, T>, "a member function of the registered type or a base");
            AddMember(std::move(name), fn, typename detail::FnTraits<F>::Args{});
        } else {
            AddWithSelf(std::move(name), std::move(fn), typename detail::FnTraits<F>::Args{});
        }
        return *this;
    }

    template <class F>
    TypeBuilder& StaticMethod(std::string name, F fn) {
        AddFree(info_.methods, std::move(name), std::move(fn), typename detail::FnTraits<F>::Args{});
        info_.methods.back().isStatic = true;
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    template <bool isStatic, class R, class... A, class Call>
    void AddCallable(std::vector<MethodInfo>& into, std::string name, Call call) {
        MethodInfo m;
        m.name = std::move(name);
        m.isStatic = isStatic;
        m.arity = detail::Params<A...>::inCount;
        m.call = [call](void* self, ValueReader& r, int base, ValueWriter& w) {
            return detail::InvokeBound<R, A...>(call, self, r, base, w, std::index_sequence_for<A...>{});
        };
        m.match = [](ValueReader& r, int base) { return detail::MatchBound<A...>(r, base, std::index_sequence_for<A...>{}); };
        if constexpr (isStatic) {
            m.invoke = [call](Object*, std::vector<Variant>& args) -> Variant {
                return detail::InvokeVariant<R, A...>(call, nullptr, args, std::index_sequence_for<A...>{});
            };
        } else if constexpr (detail::kEngineType<T>) {
            m.invoke = [call](Object* o, std::vector<Variant>& args) -> Variant {
                if (!o) detail::ThrowBinding("reflective call of an instance method without an instance");
                return detail::InvokeVariant<R, A...>(call, static_cast<T*>(o), args, std::index_sequence_for<A...>{});
            };
        }
        into.push_back(std::move(m));
    }

    template <class F, class... A>
    void AddMember(std::string name, F fn, detail::TypeList<A...>) {
        using R = typename detail::FnTraits<F>::Ret;
        using C = typename detail::FnTraits<F>::Class;
        AddCallable<false, R, A...>(info_.methods, std::move(name), [fn](void* self, A... a) -> R {
            return (static_cast<C*>(static_cast<T*>(self))->*fn)(std::forward<A>(a)...);
        });
    }

    template <class F, class Self, class... A>
    void AddWithSelf(std::string name, F fn, detail::TypeList<Self, A...>) {
        using R = typename detail::FnTraits<F>::Ret;
        AddCallable<false, R, A...>(info_.methods, std::move(name), [fn](void* self, A... a) -> R {
            if constexpr (std::is_pointer_v<Self>)
                return fn(static_cast<T*>(self), std::forward<A>(a)...);
            else
                return fn(*static_cast<T*>(self), std::forward<A>(a)...);
        });
    }

    template <class F, class... A>
    void AddFree(std::vector<MethodInfo>& into, std::string name, F fn, detail::TypeList<A...>) {
        using R = typename detail::FnTraits<F>::Ret;
        AddCallable<true, R, A...>(into, std::move(name), [fn](void*, A... a) -> R { return fn(std::forward<A>(a)...); });
    }

    TypeInfo& info_;
};

// Enumerations: integers on the script side, with a table of names.
template <class E>
class EnumBuilder {
public:
    explicit EnumBuilder(std::string fullName)
        : info_(TypeRegistry::Get().Add(std::type_index(typeid(E)), std::move(fullName))) {
        static_assert(std::is_enum_v<E>);
        info_.kind = TypeKind::Enum;
        info_.noConstructor = true;
        TypeRegistry::Get().AddAnyWriter(typeid(E), [](const std::any& a, ValueWriter& w) {
            w.Integer(static_cast<std::int64_t>(std::any_cast<E>(a)));
        });
    }
    EnumBuilder& Value(std::string name, E value) {
        info_.enumValues.emplace_back(std::move(name), static_cast<std::int64_t>(value));
        return *this;
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

// Registers a type from a static initialiser in the type's own source file.
#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
#define ENGINE_REGISTER_TYPE(Class, FullName)                                                     \
    static void ENGINE_CONCAT(RegisterType_, __LINE__)(::engine::TypeBuilder<Class> & type);    \
    static const bool ENGINE_CONCAT(registered_, __LINE__) = [] {                                \
        ::engine::TypeBuilder<Class> builder(FullName);                                           \
        ENGINE_CONCAT(RegisterType_, __LINE__)(builder);                                          \
        return true;                                                                              \
    }();                                                                                          \
    static void ENGINE_CONCAT(RegisterType_, __LINE__)(::engine::TypeBuilder<Class> & type)

#define ENGINE_REGISTER_ENUM(Enum, FullName)                                                      \
    static void ENGINE_CONCAT(RegisterEnum_, __LINE__)(::engine::EnumBuilder<Enum> & type);     \
    static const bool ENGINE_CONCAT(registeredEnum_, __LINE__) = [] {                            \
        ::engine::EnumBuilder<Enum> builder(FullName);                                            \
        ENGINE_CONCAT(RegisterEnum_, __LINE__)(builder);                                          \
        return true;                                                                              \
    }();                                                                                          \
    static void ENGINE_CONCAT(RegisterEnum_, __LINE__)(::engine::EnumBuilder<Enum> & type)

// The registered type of an object's dynamic class (used by GetTypeInfo overrides).
#define ENGINE_TYPE_INFO(Class) \
    const ::engine::TypeInfo* GetTypeInfo() const override { return ::engine::TypeOf<Class>(); }

}  // namespace engine
