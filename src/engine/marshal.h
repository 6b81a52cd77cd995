// How host values cross to the scripts and how scripts call registered members: Marshal<V> for
// numbers, text, byte arrays (as strings), enumerations, engine objects (T*, Ref<T>), plain host
// objects (std::shared_ptr<T>, by value for value types), Delegate<...> and std::function callbacks,
// std::vector / std::map / std::unordered_map (copied; a std::shared_ptr to one, or a field, is
// shared), const TypeInfo* (a type), std::any and Variant; then the call adapters the builders use.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/delegate.h"
#include "engine/type_info.h"

namespace engine {

// Enable exists so that the partial specialisations below can select types by trait, such as
// integers or enums. The general definition for other class types follows further down and is used
// when no specialisation fits.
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

// Tells whether an int64 can be held by I. The comparison is made in int64, so no sign conversion
// can hide a bad value: for uint8, 255 passes while 256 and -1 fail.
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

// The order of the branches matters. bool is an integral type and must be tested before the
// integers, or true would be stored as the integer 1; Variant must be caught before the general
// copyable case, or it would be wrapped in a std::any. A type that cannot be copied gives an empty
// Variant.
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

// A Variant holding an unsuitable alternative gives a default value instead of an error: the
// integer 1 read as bool is false, and a number read as text is empty. Only a number that the
// integer or enum type cannot represent throws.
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
        // Numbers go through int64 first and are then checked against the target's range. For
        // uint8, 3.0 gives 3, 3.5 throws because it is not integral, and 300 throws as out of
        // range. NaN fails the range comparison below, so it throws before a cast to integer is
        // tried.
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
        // The dynamic_cast turns a reference to an object of an unrelated class into an empty one,
        // so callers must expect null even when the Variant held an object.
        if (auto* r = std::get_if<Ref<Object>>(&v)) return V(dynamic_cast<typename IsRef<V>::Target*>(r->get()));
        return V{};
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>) {
        if (auto* r = std::get_if<Ref<Object>>(&v)) return dynamic_cast<V>(r->get());
        return nullptr;
    } else {
        // any_cast matches the exact stored type. A value stored as a derived class is not found
        // under its base and gives V{}.
        if (auto* a = std::get_if<std::any>(&v))
            if (auto* p = std::any_cast<V>(a)) return *p;
        return V{};
    }
}

template <class V>
struct IsSharedPtr : std::false_type {};
template <class V>
struct IsSharedPtr<std::shared_ptr<V>> : std::true_type {};

// Compile-time test that a type converts both ways, from Json through get and to Json through the
// constructor.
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
    // bool is left out because it is an integral type but is stored as a JSON boolean, so the
    // numeric range test does not concern it.
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
        using Limits = std::numeric_limits<V>;
        // The unsigned test must come first, since is_number_integer is also true for unsigned
        // numbers. A float is accepted when cutting its fraction still fits: for uint8, 255.9
        // becomes 255 while 256.0 is refused. NaN fails the comparisons and is refused too.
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
        // A value that is not an array is handed to get, which throws its type error.
        if (!j.is_array()) return j.get<V>();
        V out;
        out.reserve(j.size());
        // Elements pass through the integer check one by one, so [1, 300] read into a list of
        // uint8 throws at 300 instead of wrapping it.
        for (const Json& e : j) out.push_back(FieldFromJson<typename V::value_type>(e));
        return out;
    } else {
        return j.get<V>();
    }
}

template <class T>
constexpr bool kEngineType = std::is_base_of_v<Object, std::remove_cv_t<T>>;

// Holds for classes that derive publicly from std::enable_shared_from_this; WritePointer uses it
// to recover the owner of a bare pointer.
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
    // What p points to depends on t. With a registered class it is used as a T directly; with a
    // null t it is used as an Object, and the dynamic_cast below decides whether it really is a T.
    // Casting it straight to T in the second case would skip that check.
    void* p = r.ToObject(slot, t, true, nullptr);
    if (!p) return nullptr;
    if (t) return static_cast<T*>(p);
    auto* cast = dynamic_cast<T*>(static_cast<Object*>(p));
    if (!cast) r.Mismatch(slot, TypeDisplayName(typeid(T)));
    return cast;
}

// With a non-null owner the caller receives a shared pointer that can keep the object alive. With
// null it gets a bare address, valid just as long as something else holds the object.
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
    // The address is taken before the call below because sp is moved from there, and the order in
    // which arguments are evaluated is not fixed.
    void* p = const_cast<std::remove_cv_t<T>*>(sp.get());
    w.PlainObject(std::const_pointer_cast<std::remove_cv_t<T>>(std::move(sp)), p, t);
}

// Engine objects are passed on with their class, null included. A plain object must have a shared
// owner, since a bare address says nothing about how long the object lives: null becomes nil, a
// type with weak_from_this gets its owner back, and the rest throws.
template <class T>
void WritePointer(ValueWriter& w, T* p) {
    using U = std::remove_cv_t<T>;
    if constexpr (kEngineType<U>) {
        w.EngineObject(const_cast<U*>(p), ClassOf<U>());
    } else {
        if (!p) return w.Nil();
        if constexpr (SharedFromThis<U>) {
            // lock() gives null when no shared_ptr owns the object, for instance one on the stack,
            // and control falls through to the throw. The aliasing constructor shares the owner's
            // count while pointing at U, as weak_from_this may belong to a base class.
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
    // Filled for plain objects; for engine objects Param::Read sets ptr and leaves this empty.
    std::shared_ptr<void> owner;
};
}  // namespace detail

// ----- Marshal<V>: how one host type crosses to the scripts. Read, Write and Match (2 exact, 1
// convertible, 0 no) are all a conversion needs. Layers above specialise it for their own types.

template <>
struct Marshal<bool> {
    static bool Read(ValueReader& r, int s) { return r.ToBool(s); }
    static void Write(ValueWriter& w, bool v) { w.Bool(v); }
    // None is accepted as convertible, but a number is no match, so an overload that takes a
    // number wins over one that takes bool.
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        return t == ScriptType::Bool ? 2 : t == ScriptType::None ? 1 : 0;
    }
};

namespace detail {
// Cold and out of line, which keeps the building of the message away from ReadInteger's usual
// path. Reject must not return, as this function promises not to.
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

// A number outside I's range is no match at all, so overload choice can move on to a wider type:
// 300 is refused for uint8 but still rated for int32. The test of m comes first so that ToInteger
// is not asked of a value that is no integer.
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
    // A number that rates 2 as an integer rates just 1 here, so with overloads for int and float
    // the integer one wins for such a value. A number such as 3.5 rates 2 here.
    static int Match(ValueReader& r, int s) {
        return r.TypeAt(s) != ScriptType::Number ? 0 : r.IntegerMatch(s) == 2 ? 1 : 2;
    }
};

template <class V>
struct Marshal<V, std::enable_if_t<std::is_enum_v<V>>> {
    using U = std::underlying_type_t<V>;
    // Converted through the underlying type, with its range check. A value that fits that type but
    // has no enumerator is still accepted, so code that switches on the result needs a default.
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
    // None reads as an empty string, so the host cannot tell a missing text from an empty one;
    // std::optional keeps the two apart.
    static std::string Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return {};
        return std::string(r.ToString(s));
    }
    static void Write(ValueWriter& w, const std::string& v) { w.String(v); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

template <>
struct Marshal<std::string_view> {
    // No copy is made here. The view is good only as long as the text behind ToString, so it must
    // be copied to be kept after the call.
    static std::string_view Read(ValueReader& r, int s) {
        if (r.TypeAt(s) == ScriptType::None) return {};
        return r.ToString(s);
    }
    static void Write(ValueWriter& w, std::string_view v) { w.String(v); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

// There is no Read because a bare pointer would have no owner for its text. Param stores such an
// argument as a std::string and passes its c_str().
template <>
struct Marshal<const char*> {
    static void Write(ValueWriter& w, const char* v) { v ? w.String(v) : w.Nil(); }
    static int Match(ValueReader& r, int s) { return detail::MatchText(r, s); }
};

// Byte arrays are strings on the script side (binary-safe).
template <>
struct Marshal<std::vector<std::uint8_t>> {
    // This full specialisation takes precedence over the one for std::vector<T>, so bytes cross as
    // text and not as a boxed list. It is stricter than the string types: a number is refused
    // instead of being turned into text.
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
    // Rated 1 for whatever is passed, so an overload with an exactly matching parameter type is
    // preferred to this one.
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
    // None is answered here before T is asked, because T alone may refuse it: a float gives 0 for
    // none, while an optional float gives 1.
    static int Match(ValueReader& r, int s) { return r.TypeAt(s) == ScriptType::None ? 1 : Marshal<T>::Match(r, s); }
};

// Pointers to engine objects and to plain registered objects.
template <class T>
struct Marshal<T*, std::enable_if_t<std::is_class_v<T>>> {
    // A plain object is read without taking its owner, so the pointer does not keep it alive. A
    // std::shared_ptr parameter does take the owner.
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
        // alive is held until EngineObject returns, so the object's memory cannot be released
        // between the check and the use of raw(). When the lock fails the scripts receive a null
        // object.
        w.EngineObject(alive ? static_cast<Object*>(ref.raw()) : nullptr, detail::ClassOf<T>());
    }
    static int Match(ValueReader& r, int s) { return r.MatchObject(s, detail::ClassOf<T>(), true); }
};

template <class T>
struct Marshal<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
    // Takes one of four routes: engine objects through their own shared count, lists and maps
    // through ReadShared, registered classes through the box's owner, and unregistered classes
    // from the opaque std::any that WritePlain stored. None gives a null pointer on each of them.
    static std::shared_ptr<T> Read(ValueReader& r, int s) {
        using U = std::remove_cv_t<T>;
        if constexpr (detail::kEngineType<U>) {
            U* p = detail::ReadEngine<U>(r, s);
            if (!p) return nullptr;
            // The aliasing constructor shares the count held by Object while pointing at the
            // derived class, so the result keeps the engine object's memory alive.
            return std::shared_ptr<T>(static_cast<Object*>(p)->shared_from_this(), p);
        } else if constexpr (requires { Marshal<U>::kShared; }) {
            return Marshal<U>::ReadShared(r, s);
        } else {
            if (!detail::ClassOf<U>()) {
                if (r.TypeAt(s) == ScriptType::None) return nullptr;
                std::any a = r.ToAny(s);
                // The stored type must be exactly std::shared_ptr<U>; a pointer to a derived class
                // is not converted and ends in the mismatch below.
                if (auto* v = std::any_cast<std::shared_ptr<U>>(&a)) return *v;
                r.Mismatch(s, detail::TypeDisplayName(typeid(U)));
            }
            std::shared_ptr<void> owner;
            void* p = detail::ReadPlain<U>(r, s, &owner);
            if (!p) return nullptr;
            // Built on the box's owner, so host and scripts share one object and its lifetime
            // instead of each having a copy.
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
            // For an unregistered class the stored type is not looked at here. An opaque object
            // rates 1, and a wrong one is reported later by Read.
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
    // Fails the build for a non-class type without its own specialisation, instead of letting it
    // reach code that assumes a class.
    static_assert(std::is_class_v<V>, "no script conversion for this type");
    // Marker found by ByReferenceObject. The specialisations in this header do not define it, so a
    // reference parameter to a string or a list is handled as a stored value, while one to a class
    // handled here binds to the script's own object.
    static constexpr bool kByReference = true;

    static V Read(ValueReader& r, int s)
        requires std::is_copy_constructible_v<V>
    {
        static_assert(!detail::kEngineType<V>, "engine objects cross by pointer or Ref, never by value");
        if (detail::ClassOf<V>()) {
            std::shared_ptr<void> owner;
            void* p = r.ToObject(s, detail::ClassOf<V>(), false, &owner);
            if (!p) r.Mismatch(s, detail::ClassOf<V>()->fullName);
            // The copy is made while owner still holds the object, so it cannot go away in the
            // middle of it.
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
                // The scripts receive their own copy: what they change in it does not reach v, and
                // v may be destroyed afterwards. The bare address is read on the next line, before
                // copy is moved into the call.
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
// The cast is not checked, so C must be the type the box was created with. Each operations table
// keeps that pairing by storing the BoxToAny of its own container or callable type.
template <class C>
std::any BoxToAny(const std::shared_ptr<void>& box) {
    return std::any(std::static_pointer_cast<C>(box));
}

template <class L>
const BoxOps& ListOps() {
    using T = typename L::value_type;
    // Built once per list type, on first use, and kept until the program ends, so a box may refer
    // to the table for as long as it likes. The functions receive the list as a void pointer and
    // cast it back to L, which makes it essential that a list is boxed with its own table.
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::List;
        o.type = &typeid(L);
        o.name = "List";
        o.toAny = &BoxToAny<L>;
        o.count = [](const void* p) { return static_cast<std::int64_t>(static_cast<const L*>(p)->size()); };
        o.get = [](const void* p, std::int64_t i, ValueWriter& w) {
            auto& l = *static_cast<const L*>(p);
            // Positions count from 0 here, unlike the script tables read by ReadListShared. The
            // negative test runs on the signed value, before the conversion to size_t.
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
            // The size itself is a valid position and appends: a list of 3 accepts 0 to 3 here,
            // while get, set and removeAt accept 0 to 2.
            if (i < 0 || i > static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            l.insert(l.begin() + i, Marshal<T>::Read(r, s));
        };
        o.removeAt = [](void* p, std::int64_t i) {
            auto& l = *static_cast<L*>(p);
            if (i < 0 || i >= static_cast<std::int64_t>(l.size())) ThrowBinding("index " + std::to_string(i) + " out of range");
            l.erase(l.begin() + i);
        };
        // Element types without == leave indexOf unset, so whoever uses the table must check for
        // it before calling.
        if constexpr (requires(const T& a) { a == a; }) {
            o.indexOf = [](const void* p, ValueReader& r, int s) -> std::int64_t {
                auto& l = *static_cast<const L*>(p);
                // A value that cannot be converted to T cannot be in the list, so the answer is -1
                // and not a conversion error.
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
    // One table per map type, with the same lifetime and cast rules as the list table.
    static const BoxOps ops = [] {
        BoxOps o;
        o.kind = BoxOps::Kind::Map;
        o.type = &typeid(M);
        o.name = "Dictionary";
        o.toAny = &BoxToAny<M>;
        o.count = [](const void* p) { return static_cast<std::int64_t>(static_cast<const M*>(p)->size()); };
        o.find = [](const void* p, ValueReader& r, int s, ValueWriter& w) {
            auto& m = *static_cast<const M*>(p);
            // A key of the wrong kind counts as absent. In both false cases nothing has been
            // written, so the caller must supply its own result.
            if (!Marshal<K>::Match(r, s)) return false;
            auto it = m.find(Marshal<K>::Read(r, s));
            if (it == m.end()) return false;
            Marshal<V>::Write(w, it->second);
            return true;
        };
        o.put = [](void* p, ValueReader& r, int k, int v) {
            auto& m = *static_cast<M*>(p);
            K key = Marshal<K>::Read(r, k);
            // The key is fully read before the value, and an existing entry is replaced instead of
            // kept.
            m.insert_or_assign(std::move(key), Marshal<V>::Read(r, v));
        };
        o.erase = [](void* p, ValueReader& r, int s) {
            if (!Marshal<K>::Match(r, s)) return false;
            return static_cast<M*>(p)->erase(Marshal<K>::Read(r, s)) > 0;
        };
        // Steps through the map without keeping an iterator: the last key is looked up again and
        // the entry after it is written. For a map with keys 1 and 2, none yields 1, 1 yields 2,
        // and 2 yields false. A key erased in the meantime can no longer be found and throws, so a
        // loop must not erase the key it has to continue from.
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
        // With copy false the result points into the box itself, so host and scripts see each
        // other's changes; owner keeps that list alive. A box of another type is not read, and
        // since it is not a table either, it ends in the mismatch below.
        if (auto* p = static_cast<L*>(r.ToBoxed(s, typeid(L), &owner)))
            return copy ? std::make_shared<L>(*p) : std::shared_ptr<L>(owner, p);
    }
    if (t != ScriptType::Table) r.Mismatch(s, "List or table");
    auto out = std::make_shared<L>();
    std::int64_t n = r.Length(s);
    out->reserve(static_cast<size_t>(n));
    // Each PushIndex leaves a value on the script stack. Going back to this height after each
    // element keeps the stack from growing with the length of the table.
    int top = r.Top();
    // Script positions start at 1 and the vector's at 0, so {10, 20, 30} is read at 1, 2, 3 and
    // stored at 0, 1, 2.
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
    // The nil is the starting key for Next. Each step then leaves the key at top + 1 and the value
    // at top + 2.
    r.PushNil();
    while (r.Next(s)) {
        K key = Marshal<K>::Read(r, top + 1);
        V value = Marshal<V>::Read(r, top + 2);
        // Two script keys that convert to the same K leave one entry, holding the value that was
        // read last.
        out->insert_or_assign(std::move(key), std::move(value));
        // Drops the value but leaves the key, which Next needs to find the following entry.
        // Cutting back to top here would break the traversal.
        r.SetTop(top + 1);
    }
    r.SetTop(top);
    return out;
}

// A box must hold exactly the requested container type. A table rates 1 without a look at its
// elements, so an element of the wrong type is not noticed until Read converts it.
inline int MatchContainer(ValueReader& r, int s, const std::type_info& type) {
    auto t = r.TypeAt(s);
    if (t == ScriptType::Object) return r.IsBoxed(s, type) ? 2 : 0;
    return t == ScriptType::Table ? 1 : t == ScriptType::None ? 1 : 0;
}
}  // namespace detail

template <class T>
struct Marshal<std::vector<T>> {
    // Seen by the std::shared_ptr conversion, which then uses ReadShared and Ops instead of
    // treating the list as a plain object.
    static constexpr bool kShared = true;
    static const BoxOps& Ops() { return detail::ListOps<std::vector<T>>(); }
    static std::vector<T> Read(ValueReader& r, int s) {
        auto p = detail::ReadListShared<std::vector<T>>(r, s, false);
        // The shared list is copied here, once, which is why the read above asks for no copy of
        // its own. None gives an empty list.
        return p ? *p : std::vector<T>{};
    }
    static std::shared_ptr<std::vector<T>> ReadShared(ValueReader& r, int s) {
        return detail::ReadListShared<std::vector<T>>(r, s, false);
    }
    static void Write(ValueWriter& w, const std::vector<T>& v) { w.Boxed(std::make_shared<std::vector<T>>(v), Ops()); }
    // Hands out v itself and not a copy, so a script that adds to the list changes the host's
    // field. The aliasing pointer keeps owner, the object that contains v, alive for as long as
    // the box exists.
    static void WriteShared(ValueWriter& w, std::vector<T>& v, const std::shared_ptr<void>& owner) {
        w.Boxed(std::shared_ptr<std::vector<T>>(owner, &v), Ops());
    }
    static int Match(ValueReader& r, int s) { return detail::MatchContainer(r, s, typeid(std::vector<T>)); }
};

// Common base for the ordered and the unordered map. It works as the list conversion does: Read
// and Write copy, ReadShared and WriteShared keep working on the same map.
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

// A callable object such as a lambda is described through its operator(). That operator must be a
// single, non-template function, since its address is taken here. The const and noexcept forms
// below reduce to the plain one, so just the return and argument types remain.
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
    // Sorts the parameter into one of three kinds. A reference to a class handled by the general
    // Marshal binds to the script's object; int& is an out parameter that takes no script
    // argument; const std::string& is neither, so it is read into a stored string and bound to
    // that.
    static constexpr bool objectRef = std::is_reference_v<A> && ByReferenceObject<D>;
    // A non-const lvalue reference to anything but an object is an out parameter.
    static constexpr bool out = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> && !objectRef;
    using Stored = std::conditional_t<objectRef, ObjectArg<D>, std::conditional_t<std::is_same_v<D, const char*>, std::string, D>>;

    static Stored Read(ValueReader& r, int slot) {
        // An out parameter starts from a default value and must not touch slot, which belongs to
        // the next parameter that is read.
        if constexpr (out) {
            return Stored{};
        } else if constexpr (objectRef) {
            Stored s;
            if constexpr (kEngineType<D>)
                s.ptr = ReadEngine<D>(r, slot);
            else
                s.ptr = static_cast<D*>(ReadPlain<D>(r, slot, &s.owner));
            // A reference cannot be null, so none is refused here, where a pointer parameter would
            // receive null.
            if (!s.ptr) r.Mismatch(slot, ClassOf<D>() ? ClassOf<D>()->fullName : TypeDisplayName(typeid(D)));
            return s;
        } else if constexpr (std::is_same_v<D, const char*>) {
            return Marshal<std::string>::Read(r, slot);
        } else {
            return Marshal<D>::Read(r, slot);
        }
    }
    // References bind to the stored value, so the storage must live until the call has returned. A
    // parameter taken by value is moved out of it, which means Pass can be used once per stored
    // argument.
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
            // None is turned away even when MatchObject accepts it, in agreement with Read, which
            // cannot bind a reference to it.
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
    // The extra false at the end keeps the array from having zero length for a function without
    // parameters.
    static constexpr bool outs[sizeof...(A) + 1] = {Param<A>::out..., false};
    // Counts the script arguments that come before parameter i, skipping out parameters. For (int,
    // float&, std::string) the slots are 0, 1 and 1: the float takes none, so the string reads the
    // second argument, and inCount is 2.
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
    // An object returned by reference keeps its identity just for engine objects and for types
    // with weak_from_this. The latter must be owned by a shared_ptr at that moment, or
    // WritePointer throws. Other classes are copied, so script changes to such a result do not
    // reach the host's object.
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
// What a host caller receives when a script call fails; it requires R to be default constructible.
template <class R>
R DefaultResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

// The type-erased partner of SetScriptArg, which stores the address of a V together with this
// function for the same V. Pairing it with another type would read the wrong memory.
template <class V>
void WriteScriptArg(ValueWriter& w, const void* v) {
    Marshal<V>::Write(w, *static_cast<const V*>(v));
}

// An argument of a call into the scripts: the scalars and text that Marshal writes as such go inline.
template <class V>
void SetScriptArg(ScriptArg& a, const V& v) {
    using K = ScriptArg::Kind;
    if constexpr (std::is_same_v<V, bool>) {
        a.kind = K::Bool;
        a.b = v;
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        a.kind = K::Integer;
        a.i = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_floating_point_v<V>) {
        a.kind = K::Number;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        a.kind = K::String;
        a.ptr = v.data();
        a.size = v.size();
    } else if constexpr (std::is_same_v<V, const char*>) {
        if (v) {
            a.kind = K::String;
            a.ptr = v;
            a.size = std::char_traits<char>::length(v);
        }
    } else {
        a.kind = K::Other;
        a.ptr = &v;
        a.write = &WriteScriptArg<V>;
    }
}

// out must point to the std::optional<V> of a ScriptResultOf. Filling it with emplace means V
// needs no default constructor.
template <class V>
void ReadScriptResult(ValueReader& r, int slot, void* out) {
    static_cast<std::optional<V>*>(out)->emplace(Marshal<V>::Read(r, slot));
}

// The result of a call into the scripts: integers, numbers and booleans are read in place when they fit,
// the rest (and what does not fit, for its error) through Marshal.
template <class V>
struct ScriptResultOf {
    ScriptResult result;
    std::optional<V> value;

    ScriptResultOf() {
        using K = ScriptResult::Kind;
        result.read = &ReadScriptResult<V>;
        // The result points into this very object, so a copy would still write to the original's
        // value. That is why copying is deleted below.
        result.out = &value;
        if constexpr (std::is_same_v<V, bool>) {
            result.kind = K::Bool;
        } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            using I = typename std::conditional_t<std::is_enum_v<V>, std::underlying_type<V>, std::type_identity<V>>::type;
            result.kind = K::Integer;
            // Sets the bounds within which an integer may be stored in place: 0 to 255 for uint8,
            // -32768 to 32767 for int16, and the full int64 range for uint64, where 2^64 - 1
            // crosses as -1.
            if constexpr (std::is_signed_v<I> || sizeof(I) == sizeof(std::int64_t)) {
                // A 64-bit unsigned value crosses as the integer of the same bits.
                result.min = std::is_signed_v<I> ? static_cast<std::int64_t>(std::numeric_limits<I>::min())
                                                 : std::numeric_limits<std::int64_t>::min();
                result.max = std::is_signed_v<I> ? static_cast<std::int64_t>(std::numeric_limits<I>::max())
                                                 : std::numeric_limits<std::int64_t>::max();
            } else {
                result.min = 0;
                result.max = static_cast<std::int64_t>(std::numeric_limits<I>::max());
            }
        } else if constexpr (std::is_floating_point_v<V>) {
            result.kind = K::Number;
        }
    }
    ScriptResultOf(const ScriptResultOf&) = delete;
    ScriptResultOf& operator=(const ScriptResultOf&) = delete;

    // Call this once, and after a successful call: without inPlace it relies on value having been
    // filled by the read function, and it moves that value out.
    V Take() {
        if constexpr (std::is_same_v<V, bool>) {
            if (result.inPlace) return result.b;
        } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            if (result.inPlace) return static_cast<V>(result.i);
        } else if constexpr (std::is_floating_point_v<V>) {
            if (result.inPlace) return static_cast<V>(result.d);
        }
        return std::move(*value);
    }
};

// Calls a script function with host arguments and converts its result.
template <class R, class... A>
R CallScript(ScriptFunction& fn, A... args) {
    constexpr int n = static_cast<int>(sizeof...(A));
    // An array cannot have zero elements, so a call without arguments still gets one entry, and n
    // tells the callee to ignore it. The entries may point into args, which stay alive until this
    // function returns.
    ScriptArg argv[n > 0 ? n : 1];
    [[maybe_unused]] ScriptArg* next = argv;
    (SetScriptArg<std::remove_cvref_t<A>>(*next++, args), ...);
    if constexpr (std::is_void_v<R>) {
        fn.Call(argv, n, nullptr);
    } else {
        ScriptResultOf<std::remove_cvref_t<R>> result;
        // A failed call is not reported to this caller; it receives a default result, such as 0 or
        // an empty string.
        if (!fn.Call(argv, n, &result.result)) return DefaultResult<R>();
        return result.Take();
    }
}

// A script delegate's lone call, keyed by its function.
template <class R, class... A>
R CallScriptKey(const void* key, A&... args) {
    return CallScript<R, A&...>(*static_cast<ScriptFunction*>(const_cast<void*>(key)), args...);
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
        // Braces make the arguments be read from left to right. The tuple keeps the stored values
        // alive while the callable runs, and the function returns how many results it wrote.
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
                // Checked before the arguments are read, so an empty callable gives a binding
                // error and not whatever the callable type does when it is empty.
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
    // Taken before fn is moved into the closure below, which would leave it null. The closure then
    // keeps the function alive, so the key stays valid for as long as the delegate does.
    const void* key = fn.get();
    return Delegate<R(A...)>::Keyed(
        key,
        [fn = std::move(fn)](A... args) -> R { return detail::CallScript<R, A...>(*fn, std::forward<A>(args)...); },
        &detail::CallScriptKey<R, A...>);
}

template <class R, class... A>
struct Marshal<Delegate<R(A...)>> {
    using D = Delegate<R(A...)>;
    static D Read(ValueReader& r, int s) {
        switch (r.TypeAt(s)) {
            case ScriptType::None: return {};
            case ScriptType::Function: return MakeScriptDelegate<R, A...>(r.ToFunction(s));
            case ScriptType::Object:
                // A boxed delegate is copied only when its signature is the same; otherwise
                // control falls through to the mismatch.
                if (auto* d = static_cast<D*>(r.ToBoxed(s, typeid(D), nullptr))) return *d;
                [[fallthrough]];
            default: r.Mismatch(s, "function");
        }
    }
    static void Write(ValueWriter& w, const D& d) {
        if (!d) return w.Nil();
        // A delegate with one target that came from a script function goes back as that function,
        // without a box around it, so a round trip does not add layers. Several targets, or a host
        // target, need the box.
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
        // A boxed std::function is unwrapped first. Functions, none and boxed delegates are left
        // to the Delegate conversion.
        if (r.TypeAt(s) == ScriptType::Object)
            if (auto* f = static_cast<F*>(r.ToBoxed(s, typeid(F), nullptr))) return *f;
        auto d = Marshal<Delegate<R(A...)>>::Read(r, s);
        // An empty delegate must become an empty function. Wrapping it would give a std::function
        // that tests as true but has nothing to call.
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
// Adds an out parameter to the results and counts it; for other parameters it does nothing.
template <class A, class S>
void WriteOut(ValueWriter& w, S& stored, int& n) {
    if constexpr (Param<A>::out) {
        Marshal<typename Param<A>::D>::Write(w, stored);
        ++n;
    }
}

// Calls a registered member: reads the arguments, makes the call, then writes the return value
// followed by the out parameters in declaration order. For int f(int, float&) the script passes
// one argument and gets two results, the int and then the float. The count of written results is
// returned.
template <class R, class... A, class Call, size_t... I>
int InvokeBound(const Call& call, void* self, ValueReader& r, int base, ValueWriter& w, std::index_sequence<I...>) {
    using P = Params<A...>;
    (void)base;
    // Braces fix the reading order from left to right. A failed conversion throws here, before the
    // member is called.
    std::tuple<typename Param<A>::Stored...> vals{Param<A>::Read(r, base + P::SlotOf(I))...};
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        call(self, Param<A>::Pass(std::get<I>(vals))...);
    } else {
        // decltype(auto) keeps a returned reference a reference, so WriteReturn can hand out the
        // object itself. R is named explicitly there because result, as a named variable, no
        // longer shows whether it was returned by value.
        decltype(auto) result = call(self, Param<A>::Pass(std::get<I>(vals))...);
        WriteReturn<R>(w, result);
        n = 1;
    }
    (WriteOut<A>(w, std::get<I>(vals), n), ...);
    return n;
}

// Rates how well the script arguments fit, for choosing among overloads. Ratings of 2 and 1 add up
// to 3, while a single 0 makes the result -1. A function without parameters gives 0, which is a
// match, so callers must test for a negative result and not for zero. Out parameters are left out
// of the sum.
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

// The reflective call needs both: a default for arguments that are missing and a copy to move
// values in and out of a Variant.
template <class V>
constexpr bool kVariantFriendly = std::is_default_constructible_v<V> && std::is_copy_constructible_v<V>;

// Text parameters are stored as std::string, because a view or a bare pointer would be left
// without an owner once the Variant has been converted.
template <class A>
using VariantStored = std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, std::string_view> ||
                                             std::is_same_v<std::remove_cvref_t<A>, const char*>,
                                         std::string, std::remove_cvref_t<A>>;
// Under decltype(auto) the parentheses in the last branch matter: they return a reference to the
// stored value, so an out parameter writes into the storage. Without them the caller would get a
// copy.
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
    // An unsuitable parameter type is reported when the method is called, not when it is
    // registered, so the method can still be used from the scripts.
    if constexpr (!(kVariantFriendly<VariantStored<A>> && ...)) {
        ThrowBinding("method is not callable by reflection");
    } else {
        // Grows the caller's own vector, which also gives the out parameters a place to be written
        // back to. An added entry is a default Variant, and FromVariant turns what it cannot use
        // into a default value.
        if (args.size() < sizeof...(A)) args.resize(sizeof...(A));
        std::tuple<VariantStored<A>...> vals{FromVariant<VariantStored<A>>(args[I])...};
        Variant result;
        if constexpr (std::is_void_v<R>) {
            call(self, VariantPass<A>(std::get<I>(vals))...);
        } else {
            decltype(auto) r = call(self, VariantPass<A>(std::get<I>(vals))...);
            // A return type that cannot be copied leaves result as a default Variant; the call
            // itself has still been made.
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
        // Without an owner, as for a static field, the aliasing pointer holds the address of v but
        // keeps nothing alive, so v must outlive the boxes that scripts may keep.
        Marshal<V>::WriteShared(w, v, owner ? owner : std::shared_ptr<void>(std::shared_ptr<void>(), &v));
    } else {
        Marshal<V>::Write(w, v);
    }
}

template <class G, class T>
void WriteGetter(ValueWriter& w, const G& getter, T* self, const std::shared_ptr<void>& owner) {
    using R = decltype(std::invoke(getter, self));
    // A getter that returns a non-const reference is treated like a field, so scripts edit its
    // list or map in place. A value or a const reference goes through WriteReturn instead, which
    // copies a list or map.
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>>) {
        WriteMember(w, std::invoke(getter, self), owner);
    } else {
        WriteReturn<R>(w, std::invoke(getter, self));
    }
}

}  // namespace detail
}  // namespace engine
