// One registry of the host's classes: serialised fields, properties and methods by name. Templates,
// scenes and data assets set fields through it; the Lua binding and the reflection helpers find
// members through it. Names are the system's own, letter for letter.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/json_types.h"
#include "engine/object.h"

namespace engine {

// A dynamically typed value for reflective calls: none, bool, integer, number, text, an engine
// object, or anything else boxed.
using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Ref<Object>, std::any>;

struct FieldInfo {
    std::string name;
    std::function<void(Object&, const Json&)> fromJson;  // throws on a value of the wrong shape
    std::function<Json(const Object&)> toJson;
    // Set when the field holds a handle to an engine object (resolved by the template loader).
    std::function<void(Object&, Object*)> setObject;
    std::function<Object*(const Object&)> getObject;
    const std::type_info* valueType = nullptr;
};

struct PropertyInfo {
    std::string name;
    bool isStatic = false;
    std::function<Variant(Object*)> get;
    std::function<void(Object*, const Variant&)> set;  // empty for read-only
};

struct MethodInfo {
    std::string name;
    bool isStatic = false;
    int arity = 0;
    std::function<Variant(Object*, std::vector<Variant>&)> invoke;
};

class Component;

struct TypeInfo {
    std::string name;      // without namespace
    std::string fullName;  // namespaces joined with '.'
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Object>()> factory;
    bool component = false;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;
    // Free-form per-type data for later layers (the Lua binding's class builder, say).
    std::map<std::string, std::any> extras;

    bool IsComponent() const { return component; }
    bool IsSubclassOf(const TypeInfo* other) const;
    // These search the base chain too.
    const FieldInfo* FindField(std::string_view n) const;
    const PropertyInfo* FindProperty(std::string_view n) const;
    std::vector<const MethodInfo*> FindMethods(std::string_view n) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();

    TypeInfo& Add(std::type_index type, std::string fullName);
    // The entry of a type that may register later (a base named before its own registration ran).
    TypeInfo& Reserve(std::type_index type);
    // By class name or full name.
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::map<std::string, TypeInfo*, std::less<>> byName_;
};

template <class T>
const TypeInfo* TypeOf() {
    return TypeRegistry::Get().Find(std::type_index(typeid(T)));
}

namespace detail {
template <class V>
struct IsRef : std::false_type {};
template <class V>
struct IsRef<Ref<V>> : std::true_type {
    using Target = V;
};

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
    else if constexpr (IsRef<V>::value)
        return Ref<Object>(v.get());
    else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_pointer_t<V>>)
        return Ref<Object>(v);
    else
        return std::any(v);
}

template <class V>
V FromVariant(const Variant& v) {
    if constexpr (std::is_same_v<V, bool>) {
        if (auto* b = std::get_if<bool>(&v)) return *b;
        return false;
    } else if constexpr (std::is_enum_v<V> || std::is_arithmetic_v<V>) {
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<V>(*i);
        if (auto* d = std::get_if<double>(&v)) return static_cast<V>(static_cast<std::int64_t>(*d));
        if (auto* b = std::get_if<bool>(&v)) return static_cast<V>(*b);
        return V{};
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        return {};
    } else if constexpr (IsRef<V>::value) {
        if (auto* r = std::get_if<Ref<Object>>(&v)) return V(dynamic_cast<typename IsRef<V>::Target*>(r->get()));
        return V{};
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_pointer_t<V>>) {
        if (auto* r = std::get_if<Ref<Object>>(&v)) return dynamic_cast<V>(r->get());
        return nullptr;
    } else {
        if (auto* a = std::get_if<std::any>(&v))
            if (auto* p = std::any_cast<V>(a)) return *p;
        return V{};
    }
}
}  // namespace detail

// Fluent registration: TypeBuilder<GameRoot>("GameRoot").Base<Component>().Field("log", &GameRoot::log)...
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(std::string fullName)
        : info_(TypeRegistry::Get().Add(std::type_index(typeid(T)), std::move(fullName))) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info_.factory = [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
        info_.component = std::is_base_of_v<Component, T>;
    }

    template <class B>
    TypeBuilder& Base() {
        info_.base = &TypeRegistry::Get().Reserve(std::type_index(typeid(B)));
        return *this;
    }

    template <class V>
    TypeBuilder& Field(std::string name, V T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.valueType = &typeid(V);
        if constexpr (detail::IsRef<V>::value) {
            using Target = typename detail::IsRef<V>::Target;
            f.setObject = [member](Object& o, Object* v) { static_cast<T&>(o).*member = V(dynamic_cast<Target*>(v)); };
            f.getObject = [member](const Object& o) -> Object* { return (static_cast<const T&>(o).*member).get(); };
            f.fromJson = [](Object&, const Json&) {};
            f.toJson = [](const Object&) { return Json(); };
        } else {
            f.fromJson = [member](Object& o, const Json& j) { static_cast<T&>(o).*member = j.get<V>(); };
            f.toJson = [member](const Object& o) { return Json(static_cast<const T&>(o).*member); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class G>
    TypeBuilder& Property(std::string name, G getter) {
        PropertyInfo p;
        p.name = std::move(name);
        p.get = [getter](Object* o) { return detail::ToVariant(getter(static_cast<T*>(o))); };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class G, class S>
    TypeBuilder& Property(std::string name, G getter, S setter) {
        Property(name, getter);
        using V = std::decay_t<decltype(getter(static_cast<T*>(nullptr)))>;
        info_.properties.back().set = [setter](Object* o, const Variant& v) {
            setter(static_cast<T*>(o), detail::FromVariant<V>(v));
        };
        return *this;
    }

    template <class G>
    TypeBuilder& StaticProperty(std::string name, G getter) {
        PropertyInfo p;
        p.name = std::move(name);
        p.isStatic = true;
        p.get = [getter](Object*) { return detail::ToVariant(getter()); };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*fn)(A...)) {
        return AddMethod<R, A...>(std::move(name), false, [fn](Object* o, A... a) -> R {
            return (static_cast<T*>(o)->*fn)(std::forward<A>(a)...);
        });
    }
    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*fn)(A...) const) {
        return AddMethod<R, A...>(std::move(name), false, [fn](Object* o, A... a) -> R {
            return (static_cast<const T*>(o)->*fn)(std::forward<A>(a)...);
        });
    }
    template <class R, class... A>
    TypeBuilder& StaticMethod(std::string name, R (*fn)(A...)) {
        return AddMethod<R, A...>(std::move(name), true, [fn](Object*, A... a) -> R { return fn(std::forward<A>(a)...); });
    }

    TypeInfo& info() { return info_; }

private:
    template <class R, class... A, class F>
    TypeBuilder& AddMethod(std::string name, bool isStatic, F call) {
        MethodInfo m;
        m.name = std::move(name);
        m.isStatic = isStatic;
        m.arity = sizeof...(A);
        m.invoke = [call](Object* o, std::vector<Variant>& args) -> Variant {
            return Invoke<R, A...>(call, o, args, std::index_sequence_for<A...>{});
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    template <class R, class... A, class F, size_t... I>
    static Variant Invoke(F& call, Object* o, std::vector<Variant>& args, std::index_sequence<I...>) {
        args.resize(sizeof...(A));
        if constexpr (std::is_void_v<R>) {
            call(o, detail::FromVariant<std::decay_t<A>>(args[I])...);
            return {};
        } else {
            return detail::ToVariant(call(o, detail::FromVariant<std::decay_t<A>>(args[I])...));
        }
    }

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

// The registered type of an object's dynamic class (used by GetTypeInfo overrides).
#define ENGINE_TYPE_INFO(Class) \
    const ::engine::TypeInfo* GetTypeInfo() const override { return ::engine::TypeOf<Class>(); }

}  // namespace engine
