// Registering the host's classes and enumerations with the type registry (engine/type_info.h).
// Only files that register include this. Names are the system's own, letter for letter.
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
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/marshal.h"
#include "engine/type_info.h"

namespace engine {

// Fluent registration: TypeBuilder<GameRoot>("GameRoot").Base<Component>().Field("log", &GameRoot::log)...
template <class T>
class TypeBuilder {
public:
    // Creates or completes the registry entry for T and fills in what can be derived from T alone.
    // Hooks that T cannot support stay unset, so code using them must test for that. Members are
    // added afterwards by the chained calls.
    explicit TypeBuilder(std::string fullName)
        : info_(TypeRegistry::Get().Add(std::type_index(typeid(T)), std::move(fullName))) {
        if constexpr (detail::kEngineType<T>) {
            // An abstract class, or one without a default constructor, gets no factory; it can
            // still be registered and serve as a base.
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.factory = [] { return std::static_pointer_cast<Object>(New<T>()); };
            info_.engineObject = true;
            // Gives null when the object is not a T, so this doubles as a type check.
            info_.fromObject = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
            info_.toAny = [](void* p, const std::shared_ptr<void>&) { return std::any(Ref<T>(static_cast<T*>(p))); };
            // A std::any matches on the exact type it holds, so T* and Ref<T> need separate
            // writers.
            TypeRegistry::Get().AddAnyWriter(typeid(T*), [](const std::any& a, ValueWriter& w) {
                Marshal<T*>::Write(w, std::any_cast<T*>(a));
            });
            TypeRegistry::Get().AddAnyWriter(typeid(Ref<T>), [](const std::any& a, ValueWriter& w) {
                Marshal<Ref<T>>::Write(w, std::any_cast<const Ref<T>&>(a));
            });
        } else {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
            // Uses shared_ptr's aliasing constructor: the result points at p but shares ownership
            // with owner. A member object handed out this way keeps the object containing it
            // alive. With an empty owner the result owns nothing, and p must outlive it by other
            // means.
            info_.toAny = [](void* p, const std::shared_ptr<void>& owner) {
                return std::any(std::shared_ptr<T>(owner, static_cast<T*>(p)));
            };
            // A std::any can hold only copy-constructible types, so the writer would be useless
            // for other types, and its any_cast would not compile.
            if constexpr (std::is_copy_constructible_v<T>)
                TypeRegistry::Get().AddAnyWriter(typeid(T), [](const std::any& a, ValueWriter& w) {
                    Marshal<T>::Write(w, std::any_cast<const T&>(a));
                });
        }
        TypeRegistry::Get().AddAnyWriter(typeid(std::shared_ptr<T>), [](const std::any& a, ValueWriter& w) {
            Marshal<std::shared_ptr<T>>::Write(w, std::any_cast<const std::shared_ptr<T>&>(a));
        });
        // Value comparison is offered only for plain types whose == compiles. Both pointers must
        // really point at a T, as the casts from void check nothing.
        if constexpr (!detail::kEngineType<T> && requires(const T& a) { { a == a } -> std::convertible_to<bool>; })
            info_.equals = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
        // Both casts need a virtual table. If p is the T part of a larger object, mostDerived
        // returns the start of the whole object and dynamicType its real class, so one object
        // reached through different bases can be recognised as the same. dynamicType throws
        // std::bad_typeid on null.
        if constexpr (std::is_polymorphic_v<T>) {
            info_.mostDerived = [](const void* p) -> const void* { return dynamic_cast<const void*>(static_cast<const T*>(p)); };
            info_.dynamicType = [](const void* p) -> const std::type_info* { return &typeid(*static_cast<const T*>(p)); };
        }
        info_.component = std::is_base_of_v<Component, T>;
    }

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs a base class of the registered type");
        // Reserve instead of Add, because B's own initialiser may not have run yet. There is a
        // single base slot, so a second Base call replaces the first.
        info_.base = &TypeRegistry::Get().Reserve(std::type_index(typeid(B)));
        // The void pointer must be turned back into T* before the step to B*. If B sits 16 bytes
        // into T, this adds those 16 bytes, which a direct cast from void* to B* would miss.
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // Scripts cannot construct this class (static classes, abstract bases).
    TypeBuilder& NoConstructor() {
        // Sets just the flag; a factory or create hook installed by the builder's constructor
        // stays in place.
        info_.noConstructor = true;
        return *this;
    }
    // A constructor for the scripts: Constructor<int, std::string>() makes std::make_shared<T>(a, b);
    // with a factory, Constructor([](std::string name) { return ...; }) returns a shared_ptr<T> or a T*.
    template <class... A>
    TypeBuilder& Constructor() {
        // A constructor is stored as a static callable, since there is no instance yet, but in its
        // own list, so FindMethods does not return it.
        AddCallable<true, std::shared_ptr<T>, A...>(info_.constructors, "ctor",
                                                   [](void*, A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
        return *this;
    }
    template <class F>
    TypeBuilder& Constructor(F factory) {
        AddFree(info_.constructors, "ctor", std::move(factory), typename detail::FnTraits<F>::Args{});
        return *this;
    }

    // Describes one data member for three users: object references, JSON data and scripts. The
    // type of the member and the kind of T decide which of the first two work; the script getter
    // is always set.
    template <class V>
    TypeBuilder& Field(std::string name, V T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.valueType = &typeid(V);
        if constexpr (detail::kEngineType<T> && detail::IsRef<V>::value) {
            using Target = typename detail::IsRef<V>::Target;
            // An object of the wrong class fails the dynamic_cast and is stored as a null
            // reference instead of raising an error. The JSON hooks of such a field do nothing,
            // because references are set through setObject.
            f.setObject = [member](Object& o, Object* v) { static_cast<T&>(o).*member = V(dynamic_cast<Target*>(v)); };
            f.getObject = [member](const Object& o) -> Object* { return (static_cast<const T&>(o).*member).get(); };
            f.fromJson = [](Object&, const Json&) {};
            f.toJson = [](const Object&) { return Json(); };
        } else if constexpr (detail::kEngineType<T> && detail::JsonConvertible<V>) {
            f.fromJson = [member](Object& o, const Json& j) { static_cast<T&>(o).*member = detail::FieldFromJson<V>(j); };
            f.toJson = [member](const Object& o) { return Json(static_cast<const T&>(o).*member); };
        } else {
            // Reached by member types without a JSON form and by every field of a plain type. Null
            // data is accepted and leaves the member alone; other data throws with the field's
            // name.
            f.serialized = false;
            // The lambda needs its own copy of the name, since f is moved into the list below.
            std::string n = f.name;
            f.fromJson = [n](Object&, const Json& j) {
                if (!j.is_null()) throw std::runtime_error("field '" + n + "' cannot be set from data");
            };
            f.toJson = [](const Object&) { return Json(); };
        }
        f.bindGet = [member](void* self, const std::shared_ptr<void>& owner, ValueWriter& w) {
            detail::WriteMember(w, static_cast<T*>(self)->*member, owner);
        };
        // A member that cannot be copy-assigned gets no bindSet and is therefore read-only for
        // scripts.
        if constexpr (std::is_copy_assignable_v<V>)
            f.bindSet = [member](void* self, ValueReader& r, int s) { static_cast<T*>(self)->*member = Marshal<V>::Read(r, s); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A data member declared in a base class of T.
    template <class V, class C>
        requires(std::is_base_of_v<C, T> && !std::is_same_v<C, T>)
    TypeBuilder& Field(std::string name, V C::*member) {
        // For an inherited member, &T::x has the type V C::*, which does not match the overload
        // above. The cast makes it a V T::* and so selects that overload; the requires clause
        // keeps C == T out of here.
        return Field(std::move(name), static_cast<V T::*>(member));
    }

    // A static data member (static hooks included): read and assigned on the class.
    template <class V>
    TypeBuilder& StaticField(std::string name, V* member) {
        // Stored among the properties, not the fields, because it belongs to no instance. The
        // lambdas keep the raw pointer, so the variable must live as long as the registry is used.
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
        // The Variant getter receives an Object*, which can be cast to T only for engine types.
        // Plain types are read through bindGet alone.
        if constexpr (detail::kEngineType<T>)
            p.get = [getter](Object* o) { return detail::ToVariant(std::invoke(getter, static_cast<T*>(o))); };
        p.bindGet = [getter](void* self, const std::shared_ptr<void>& owner, ValueWriter& w) {
            detail::WriteGetter(w, getter, static_cast<T*>(self), owner);
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    // The value type comes from the getter with const and reference removed: a getter returning
    // const std::string& makes the setter receive a std::string. The null T* is never used, as
    // decltype does not evaluate its operand.
    template <class G, class S>
    TypeBuilder& Property(std::string name, G getter, S setter) {
        // The getter overload appends the entry, and back() below refers to it, so nothing may be
        // appended in between. The name is copied, not moved, into that call.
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
            // The getter's declared return type is passed explicitly, so a returned reference is
            // still known as one.
            detail::WriteReturn<decltype(getter())>(w, getter());
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class G, class S>
    TypeBuilder& StaticProperty(std::string name, G getter, S setter) {
        // As with Property, the getter overload must run first to create the entry that back()
        // completes.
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
        // Member functions carry their class in the pointer type, while other callables take the
        // instance as their first parameter. Both end up in AddCallable with the instance removed
        // from the argument list.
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
    // Every constructor and method passes through here. The C++ signature is erased into call for
    // scripts, match for testing whether the script arguments fit, and invoke for Variants. R and
    // A are given explicitly and Call is deduced.
    template <bool isStatic, class R, class... A, class Call>
    void AddCallable(std::vector<MethodInfo>& into, std::string name, Call call) {
        MethodInfo m;
        m.name = std::move(name);
        m.isStatic = isStatic;
        m.arity = detail::Params<A...>::inCount;
        m.call = [call](void* self, ValueReader& r, int base, ValueWriter& w) {
            // The index sequence pairs each parameter with its position: for A = int, std::string
            // it is 0, 1.
            return detail::InvokeBound<R, A...>(call, self, r, base, w, std::index_sequence_for<A...>{});
        };
        m.match = [](ValueReader& r, int base) { return detail::MatchBound<A...>(r, base, std::index_sequence_for<A...>{}); };
        // Static callables ignore the object. An instance method of a plain type gets no invoke,
        // since there is no Object* to start from, and can be reached through call only.
        if constexpr (isStatic) {
            m.invoke = [call](Object*, std::vector<Variant>& args) -> Variant {
                return detail::InvokeVariant<R, A...>(call, nullptr, args, std::index_sequence_for<A...>{});
            };
        } else if constexpr (detail::kEngineType<T>) {
            m.invoke = [call](Object* o, std::vector<Variant>& args) -> Variant {
                if (!o) detail::ThrowBinding("reflective call of an instance method without an instance");
                // The cast to T* has to come first, because the callable receives a void* and
                // reads it back as a T*. Passing the Object* itself would give a wrong address
                // wherever Object is not at the start of T.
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
            // Goes from void* to T* and only then to C*, so that a function inherited from a
            // second base gets the adjusted address. std::forward<A> moves by-value arguments and
            // passes T& parameters through as references.
            return (static_cast<C*>(static_cast<T*>(self))->*fn)(std::forward<A>(a)...);
        });
    }

    // Matching TypeList<Self, A...> splits off the first parameter, so it is not counted or read
    // as a script argument.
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

    // Shared by static methods and factory constructors; into decides which list receives the
    // entry.
    template <class F, class... A>
    void AddFree(std::vector<MethodInfo>& into, std::string name, F fn, detail::TypeList<A...>) {
        using R = typename detail::FnTraits<F>::Ret;
        AddCallable<true, R, A...>(into, std::move(name), [fn](void*, A... a) -> R { return fn(std::forward<A>(a)...); });
    }

    // Refers straight to the registry's entry, so each chained call takes effect at once and there
    // is no final step. Entries do not move when others are added.
    TypeInfo& info_;
};

// Enumerations: integers on the script side, with a table of names.
template <class E>
class EnumBuilder {
public:
    // Enumerations have no constructor for scripts, and a value inside a std::any is written as
    // its integer, not its name.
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
        // Names keep the order of the calls, and duplicates are not filtered. An unsigned 64-bit
        // value above the int64 range comes out negative.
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
// Declares a function, calls it from the initialiser of a static bool, and ends with the
// function's header, so the braces after the macro become its body, with the builder available as
// type. Two uses on one line would clash, and a Class containing a comma needs an alias, as the
// preprocessor would split it.
#define ENGINE_REGISTER_TYPE(Class, FullName)                                                     \
    static void ENGINE_CONCAT(RegisterType_, __LINE__)(::engine::TypeBuilder<Class> & type);    \
    static const bool ENGINE_CONCAT(registered_, __LINE__) = [] {                                \
        ::engine::TypeBuilder<Class> builder(FullName);                                           \
        ENGINE_CONCAT(RegisterType_, __LINE__)(builder);                                          \
        return true;                                                                              \
    }();                                                                                          \
    static void ENGINE_CONCAT(RegisterType_, __LINE__)(::engine::TypeBuilder<Class> & type)

// Works the same way with an EnumBuilder; the body lists the names through type.Value.
#define ENGINE_REGISTER_ENUM(Enum, FullName)                                                      \
    static void ENGINE_CONCAT(RegisterEnum_, __LINE__)(::engine::EnumBuilder<Enum> & type);     \
    static const bool ENGINE_CONCAT(registeredEnum_, __LINE__) = [] {                            \
        ::engine::EnumBuilder<Enum> builder(FullName);                                            \
        ENGINE_CONCAT(RegisterEnum_, __LINE__)(builder);                                          \
        return true;                                                                              \
    }();                                                                                          \
    static void ENGINE_CONCAT(RegisterEnum_, __LINE__)(::engine::EnumBuilder<Enum> & type)
}  // namespace engine
