/*
 * Reaches members of engine objects by name: it walks a type and its bases in the registry,
 * remembers the result per type, and reads, writes or calls through the functions the registry
 * entry holds. The by-name accessors go through getField, setField or invokeMethod, which take the
 * type from the object and ask FindField or FindMethod. The serialisable lists and the single
 * lookups share two more caches, and two sets mark the types whose list is complete. Plain values
 * cross as JSON, engine objects as references.
 */
#include "services/quil_ref_extends.h"
#include "engine/type_registry.h"

#include <cctype>
#include <memory>
#include <set>
#include <stdexcept>

using engine::FieldInfo;
using engine::Json;
using engine::MethodInfo;
using engine::Object;
using engine::PropertyInfo;
using engine::TypeInfo;
using engine::Variant;

namespace {

// Registry members live as long as the process: handed to scripts without an owner.
template <class T>
std::shared_ptr<const T> Unowned(const T* p) {
    // The aliasing constructor with an empty owner gives a pointer that counts and deletes
    // nothing. A null `p` stays null, so a failed lookup reaches scripts as a null pointer.
    return std::shared_ptr<const T>(std::shared_ptr<const T>(), p);
}

template <class M>
auto ForScripts(const M& map) {
    std::map<std::string, std::shared_ptr<const std::remove_pointer_t<typename M::mapped_type>>> out;
    for (auto& [name, member] : map) out.emplace(name, Unowned(member));
    return out;
}

// A cache as scripts see it: by the type's full name.
template <class Cache, class Value>
auto ByTypeName(const Cache& cache, Value value) {
    // The begin() calls stand inside decltype and are not evaluated, so an empty cache does no
    // harm here.
    std::map<std::string, std::map<std::string, decltype(value(cache.begin()->second.begin()->second))>> out;
    // Null can be a key, because the GetAll methods index their cache before they test the type.
    for (auto& [type, byName] : cache)
        if (type)
            for (auto& [name, member] : byName) out[type->fullName].emplace(name, value(member));
    return out;
}

}  // namespace

ENGINE_REGISTER_TYPE(engine::FieldInfo, "FieldInfo") {
    type.NoConstructor().Property("Name", [](engine::FieldInfo* f) { return f->name; });
}
ENGINE_REGISTER_TYPE(engine::PropertyInfo, "PropertyInfo") {
    type.NoConstructor()
        .Property("Name", [](engine::PropertyInfo* p) { return p->name; })
        .Property("CanWrite", [](engine::PropertyInfo* p) { return static_cast<bool>(p->set || p->bindSet); });
}

ENGINE_REGISTER_TYPE(QuilRefExtends, "QuilRefExtends") {
    using S = const std::string&;
    using Args = std::vector<Variant>;
    type.NoConstructor()
        .StaticProperty("AllSerializePropertiesCache", [] {
            return ByTypeName(QuilRefExtends::AllSerializePropertiesCache, [](const PropertyInfo* p) { return Unowned(p); });
        })
        .StaticProperty("AllSerializeFieldsCache", [] {
            return ByTypeName(QuilRefExtends::AllSerializeFieldsCache, [](const FieldInfo* f) { return Unowned(f); });
        })
        // Whether each looked-up name found a member.
        .StaticProperty("AllSingleFieldsCache", [] {
            return ByTypeName(QuilRefExtends::AllSingleFieldsCache, [](const QuilRefExtends::FieldHit& h) { return static_cast<bool>(h); });
        })
        .StaticProperty("AllSingleMethodInfoCache", [] {
            return ByTypeName(QuilRefExtends::AllSingleMethodInfoCache, [](const QuilRefExtends::MethodHit& h) { return !h.empty(); });
        })
        .StaticMethod("GetAllSerializeProperties", +[](const TypeInfo* t) { return ForScripts(QuilRefExtends::GetAllSerializeProperties(t)); })
        .StaticMethod("GetAllSerializeFields", +[](const TypeInfo* t) { return ForScripts(QuilRefExtends::GetAllSerializeFields(t)); })
        .StaticMethod("GetSerializePropertie", +[](const TypeInfo* t, S n) { return Unowned(QuilRefExtends::GetSerializePropertie(t, n)); })
        .StaticMethod("GetSerializeField", +[](const TypeInfo* t, S n) { return Unowned(QuilRefExtends::GetSerializeField(t, n)); })
        .StaticMethod("GetNonPublicField", &QuilRefExtends::GetNonPublicField)
        .StaticMethod("GetPublicField", &QuilRefExtends::GetPublicField)
        .StaticMethod("GetNonPublicStaticField", &QuilRefExtends::GetNonPublicStaticField)
        .StaticMethod("GetPublicStaticField", &QuilRefExtends::GetPublicStaticField)
        .StaticMethod("SetNonPublicField", &QuilRefExtends::SetNonPublicField)
        .StaticMethod("SetPublicField", &QuilRefExtends::SetPublicField)
        .StaticMethod("SetNonPublicStaticField", &QuilRefExtends::SetNonPublicStaticField)
        .StaticMethod("SetPublicStaticField", &QuilRefExtends::SetPublicStaticField)
        .StaticMethod("InvokeNonPublicMethod", +[](Object* o, S n, const Args& a) { return QuilRefExtends::InvokeNonPublicMethod(o, n, a); })
        .StaticMethod("InvokePublicMethod", +[](Object* o, S n, const Args& a) { return QuilRefExtends::InvokePublicMethod(o, n, a); })
        .StaticMethod("InvokeNonPublicStaticMethod", +[](Object* o, S n, const Args& a) { return QuilRefExtends::InvokeNonPublicStaticMethod(o, n, a); })
        .StaticMethod("InvokePublicStaticMethod", +[](Object* o, S n, const Args& a) { return QuilRefExtends::InvokePublicStaticMethod(o, n, a); });
}

namespace {

// Types whose map GetAllSerializeProperties has filled. The map itself cannot tell, since
// GetSerializePropertie adds single entries to it: one cached name must not pass for the full
// list. CompleteFields does the same for fields.
std::set<const TypeInfo*>& CompleteProperties() {
    static std::set<const TypeInfo*> s;
    return s;
}
std::set<const TypeInfo*>& CompleteFields() {
    static std::set<const TypeInfo*> s;
    return s;
}

bool Writable(const PropertyInfo& p) { return !p.isStatic && (p.set || p.bindSet); }

std::string Lower(std::string s) {
    // std::tolower is undefined for negative arguments other than EOF, and a byte of 128 or more
    // can be negative as a plain char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Arrays and objects have no Variant alternative of their own, so they travel whole as a Json
// inside std::any. ToJson unpacks that again, so a list read from a field can be written back.
Variant FromJson(const Json& j) {
    if (j.is_null()) return {};
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    return std::any(j);
}

// An engine object reference, or a std::any holding something other than Json, has no form here
// and ends in the exception.
Json ToJson(const Variant& v, const std::string& field) {
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* a = std::get_if<std::any>(&v))
        if (auto* j = std::any_cast<Json>(a)) return *j;
    throw engine::BindingError("the value does not fit the field '" + field + "'");
}

const TypeInfo* TypeOfObject(Object* obj) { return engine::IsNull(obj) ? nullptr : obj->GetTypeInfo(); }

}  // namespace

// The walk runs from derived to base and emplace keeps the first entry: with a writable `size` on
// the type and writable `size` and `color` on its base, the map gets the type's `size` and the
// base's `color`. The insert succeeds once per type, so later calls skip the walk. Null gets an
// empty map. The returned reference survives new cache entries, as std::map does not move its
// nodes, but not ClearCaches.
const QuilRefExtends::PropertyMap& QuilRefExtends::GetAllSerializeProperties(const TypeInfo* t) {
    PropertyMap& map = AllSerializePropertiesCache[t];
    if (t && CompleteProperties().insert(t).second)
        for (const TypeInfo* ty = t; ty; ty = ty->base)
            for (const PropertyInfo& p : ty->properties)
                if (Writable(p)) map.emplace(p.name, &p);
    return map;
}

const QuilRefExtends::FieldMap& QuilRefExtends::GetAllSerializeFields(const TypeInfo* t) {
    FieldMap& map = AllSerializeFieldsCache[t];
    if (t && CompleteFields().insert(t).second)
        for (const TypeInfo* ty = t; ty; ty = ty->base)
            for (const FieldInfo& f : ty->fields)
                if (f.serialized) map.emplace(f.name, &f);
    return map;
}

// Checks and fills the map of each type on the way up, so a find is stored under the type that
// declares the property, not under `t`, and lookups from other derived types meet it there. A name
// found nowhere is not remembered and costs a full walk each time.
const PropertyInfo* QuilRefExtends::GetSerializePropertie(const TypeInfo* t, const std::string& name) {
    for (const TypeInfo* ty = t; ty; ty = ty->base) {
        PropertyMap& map = AllSerializePropertiesCache[ty];
        if (auto it = map.find(name); it != map.end()) return it->second;
        for (const PropertyInfo& p : ty->properties) {
            if (p.isStatic || p.name != name) continue;
            // A property without a setter that is reached here ends the search: the bases are not
            // tried and nothing is cached.
            if (!Writable(p)) return nullptr;
            map.emplace(name, &p);
            return &p;
        }
    }
    return nullptr;
}

const FieldInfo* QuilRefExtends::GetSerializeField(const TypeInfo* t, const std::string& name) {
    for (const TypeInfo* ty = t; ty; ty = ty->base) {
        FieldMap& map = AllSerializeFieldsCache[ty];
        if (auto it = map.find(name); it != map.end()) return it->second;
        for (const FieldInfo& f : ty->fields) {
            if (f.name != name) continue;
            if (!f.serialized) return nullptr;
            map.emplace(name, &f);
            return &f;
        }
    }
    return nullptr;
}

// Instance lookups search the registered fields, static ones the static properties; instance
// properties are not considered. The result is stored under the type asked for, even when a base
// declares the member. A miss is stored too, as an empty FieldHit, so an unknown name is walked
// once per type.
const QuilRefExtends::FieldHit& QuilRefExtends::FindField(const TypeInfo* t, const std::string& name, bool inst) {
    auto& byName = AllSingleFieldsCache[t];
    // The first lookup of a name decides for every later one, whatever its flags.
    if (auto it = byName.find(name); it != byName.end()) return it->second;
    FieldHit hit;
    for (const TypeInfo* ty = t; ty && !hit; ty = ty->base) {
        if (inst) {
            for (const FieldInfo& f : ty->fields)
                if (f.name == name) {
                    hit.field = &f;
                    break;
                }
        } else {
            for (const PropertyInfo& p : ty->properties)
                if (p.isStatic && p.name == name) {
                    hit.staticField = &p;
                    break;
                }
        }
    }
    return byName.emplace(name, hit).first->second;
}

// Names are compared in lower case but cached as spelled, so `Play` and `play` become two entries
// with their own walks. A miss is cached as an empty list.
const QuilRefExtends::MethodHit& QuilRefExtends::FindMethod(const TypeInfo* t, const std::string& name, bool inst) {
    auto& byName = AllSingleMethodInfoCache[t];
    if (auto it = byName.find(name); it != byName.end()) return it->second;
    MethodHit hit;
    const std::string lower = Lower(name);
    // hit.empty() is tested between types, not between methods, so the matching overloads of one
    // type are all gathered before the walk stops. If a type has one `Play` and its base has two,
    // the hit holds one and the call is not ambiguous.
    for (const TypeInfo* ty = t; ty && hit.empty(); ty = ty->base)
        for (const MethodInfo& m : ty->methods)
            if (m.isStatic == !inst && Lower(m.name) == lower) hit.push_back(&m);
    return byName.emplace(name, std::move(hit)).first->second;
}

// A field with getObject comes back as an object reference, other fields by way of JSON. A static
// property without a getter reads as none, just like a missing one.
Variant QuilRefExtends::getField(Object* obj, const std::string& fieldName, bool inst, Area) {
    const TypeInfo* t = TypeOfObject(obj);
    if (!t) return {};
    const FieldHit& hit = FindField(t, fieldName, inst);
    if (hit.field) {
        if (hit.field->getObject) return engine::Ref<Object>(hit.field->getObject(*obj));
        return FromJson(hit.field->toJson(*obj));
    }
    if (hit.staticField && hit.staticField->get) return hit.staticField->get(nullptr);
    return {};
}

bool QuilRefExtends::setField(Object* obj, const std::string& fieldName, const Variant& value, bool inst, Area) {
    const TypeInfo* t = TypeOfObject(obj);
    if (!t) return false;
    const FieldHit& hit = FindField(t, fieldName, inst);
    if (hit.field) {
        // An object field takes a reference or none, and none sets it to null. Other values throw
        // before the field is touched.
        if (hit.field->setObject) {
            Object* target = nullptr;
            if (auto* ref = std::get_if<engine::Ref<Object>>(&value))
                target = ref->get();
            else if (!std::holds_alternative<std::monostate>(value))
                throw engine::BindingError("the field '" + fieldName + "' holds an engine object");
            hit.field->setObject(*obj, target);
        } else {
            hit.field->fromJson(*obj, ToJson(value, fieldName));
        }
        return true;
    }
    if (hit.staticField && hit.staticField->set) {
        hit.staticField->set(nullptr, value);
        return true;
    }
    return false;
}

// `obj` is needed even for a static method, because the type comes from it. A missing method gives
// none, which looks the same as a method that returned none.
Variant QuilRefExtends::invokeMethod(Object* obj, const std::string& MethodName, std::vector<Variant>& parameters, bool inst,
                                     Area) {
    const TypeInfo* t = TypeOfObject(obj);
    if (!t) return {};
    const MethodHit& hit = FindMethod(t, MethodName, inst);
    if (hit.empty()) return {};
    // Overloads are not told apart by their arguments; two matches are an error before anything is
    // called.
    if (hit.size() > 1) throw std::runtime_error("ambiguous match: '" + MethodName + "' names several methods of " + t->fullName);
    const MethodInfo& m = *hit.front();
    if (!m.invoke) throw engine::BindingError("'" + m.name + "' of " + t->fullName + " cannot be called by reflection");
    return m.invoke(m.isStatic ? nullptr : obj, parameters);
}

Variant QuilRefExtends::GetNonPublicField(Object* obj, const std::string& n) { return getField(obj, n, true, Area::NonPublic); }
Variant QuilRefExtends::GetPublicField(Object* obj, const std::string& n) { return getField(obj, n, true, Area::Public); }
Variant QuilRefExtends::GetNonPublicStaticField(Object* obj, const std::string& n) { return getField(obj, n, false, Area::NonPublic); }
Variant QuilRefExtends::GetPublicStaticField(Object* obj, const std::string& n) { return getField(obj, n, false, Area::Public); }

bool QuilRefExtends::SetNonPublicField(Object* obj, const std::string& n, const Variant& v) { return setField(obj, n, v, true, Area::NonPublic); }
bool QuilRefExtends::SetPublicField(Object* obj, const std::string& n, const Variant& v) { return setField(obj, n, v, true, Area::Public); }
bool QuilRefExtends::SetNonPublicStaticField(Object* obj, const std::string& n, const Variant& v) {
    return setField(obj, n, v, false, Area::NonPublic);
}
bool QuilRefExtends::SetPublicStaticField(Object* obj, const std::string& n, const Variant& v) { return setField(obj, n, v, false, Area::Public); }

// The arguments come by value because invokeMethod passes on a modifiable vector; replacing an
// element there changes this copy, not the caller's list.
Variant QuilRefExtends::InvokeNonPublicMethod(Object* obj, const std::string& n, std::vector<Variant> p) {
    return invokeMethod(obj, n, p, true, Area::NonPublic);
}
Variant QuilRefExtends::InvokePublicMethod(Object* obj, const std::string& n, std::vector<Variant> p) {
    return invokeMethod(obj, n, p, true, Area::Public);
}
Variant QuilRefExtends::InvokeNonPublicStaticMethod(Object* obj, const std::string& n, std::vector<Variant> p) {
    return invokeMethod(obj, n, p, false, Area::NonPublic);
}
Variant QuilRefExtends::InvokePublicStaticMethod(Object* obj, const std::string& n, std::vector<Variant> p) {
    return invokeMethod(obj, n, p, false, Area::Public);
}

// Ends the life of the maps and hits returned by reference, so none may be held across this call.
// The two sets must be emptied as well: for a type still marked complete, the GetAll methods would
// skip the walk and return an empty map.
void QuilRefExtends::ClearCaches() {
    AllSerializePropertiesCache.clear();
    AllSerializeFieldsCache.clear();
    AllSingleFieldsCache.clear();
    AllSingleMethodInfoCache.clear();
    CompleteProperties().clear();
    CompleteFields().clear();
}
