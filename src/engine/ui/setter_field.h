// Serialised fields kept behind a getter and a setter, so that object data and scripts both go
// through the setter (which keeps caches and dirty flags right).
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

#include "engine/json_types.h"
#include "engine/type_registry.h"

namespace engine {

template <class V, class T, class G, class S>
void SetterField(TypeBuilder<T>& type, std::string name, G getter, S setter) {
    FieldInfo f;
    f.name = std::move(name);
    f.valueType = &typeid(V);
    f.fromJson = [setter](Object& o, const Json& j) { std::invoke(setter, static_cast<T*>(&o), detail::FieldFromJson<V>(j)); };
    f.toJson = [getter](const Object& o) { return Json(std::invoke(getter, static_cast<const T*>(&o))); };
    f.bindGet = [getter](void* self, const std::shared_ptr<void>&, ValueWriter& w) {
        Marshal<V>::Write(w, std::invoke(getter, static_cast<const T*>(self)));
    };
    f.bindSet = [setter](void* self, ValueReader& r, int s) { std::invoke(setter, static_cast<T*>(self), Marshal<V>::Read(r, s)); };
    type.info().fields.push_back(std::move(f));
}

}  // namespace engine

namespace engine {

// A serialised handle to an engine object of class O behind a getter and a setter.
template <class O, class T, class G, class S>
void SetterObjectField(TypeBuilder<T>& type, std::string name, G getter, S setter) {
    FieldInfo f;
    f.name = std::move(name);
    f.valueType = &typeid(Ref<O>);
    f.setObject = [setter](Object& o, Object* v) { std::invoke(setter, static_cast<T*>(&o), dynamic_cast<O*>(v)); };
    f.getObject = [getter](const Object& o) -> Object* { return std::invoke(getter, static_cast<const T*>(&o)); };
    f.fromJson = [](Object&, const Json&) {};
    f.toJson = [](const Object&) { return Json(); };
    f.bindGet = [getter](void* self, const std::shared_ptr<void>&, ValueWriter& w) {
        Marshal<O*>::Write(w, std::invoke(getter, static_cast<const T*>(self)));
    };
    f.bindSet = [setter](void* self, ValueReader& r, int s) { std::invoke(setter, static_cast<T*>(self), Marshal<O*>::Read(r, s)); };
    type.info().fields.push_back(std::move(f));
}

}  // namespace engine
