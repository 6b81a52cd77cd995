// Members of engine objects by name over the type registry: fields and properties read and written,
// methods called, and the serialisable members of a type listed, each lookup cached per type.
// The registry holds only the members scripts may reach and records no visibility, so the public and
// non-public variants find the same members; instance or static is the caller's choice. Main thread
// only; the caches are not locked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/type_info.h"

class QuilRefExtends {
public:
    using PropertyMap = std::map<std::string, const engine::PropertyInfo*>;
    using FieldMap = std::map<std::string, const engine::FieldInfo*>;
    // What a by-name field lookup found: an instance field, a static field, or nothing.
    struct FieldHit {
        const engine::FieldInfo* field = nullptr;
        const engine::PropertyInfo* staticField = nullptr;
        explicit operator bool() const { return field || staticField; }
    };
    // A by-name method lookup: the matching overloads of the nearest type that has any.
    using MethodHit = std::vector<const engine::MethodInfo*>;

    static inline std::map<const engine::TypeInfo*, PropertyMap> AllSerializePropertiesCache;
    static inline std::map<const engine::TypeInfo*, FieldMap> AllSerializeFieldsCache;
    static inline std::map<const engine::TypeInfo*, std::map<std::string, FieldHit>> AllSingleFieldsCache;
    static inline std::map<const engine::TypeInfo*, std::map<std::string, MethodHit>> AllSingleMethodInfoCache;

    // Writable instance properties of the type and its bases; a derived type's member wins a name.
    static const PropertyMap& GetAllSerializeProperties(const engine::TypeInfo* t);
    // Serialised instance fields of the type and its bases; a derived type's member wins a name.
    static const FieldMap& GetAllSerializeFields(const engine::TypeInfo* t);
    static const engine::PropertyInfo* GetSerializePropertie(const engine::TypeInfo* t, const std::string& name);
    static const engine::FieldInfo* GetSerializeField(const engine::TypeInfo* t, const std::string& name);

    // None when the field is not found (or `obj` is none or destroyed).
    static engine::Variant GetNonPublicField(engine::Object* obj, const std::string& fieldName);
    static engine::Variant GetPublicField(engine::Object* obj, const std::string& fieldName);
    static engine::Variant GetNonPublicStaticField(engine::Object* obj, const std::string& fieldName);
    static engine::Variant GetPublicStaticField(engine::Object* obj, const std::string& fieldName);
    // False when the field is not found; a value that does not fit throws.
    static bool SetNonPublicField(engine::Object* obj, const std::string& fieldName, const engine::Variant& value);
    static bool SetPublicField(engine::Object* obj, const std::string& fieldName, const engine::Variant& value);
    static bool SetNonPublicStaticField(engine::Object* obj, const std::string& fieldName, const engine::Variant& value);
    static bool SetPublicStaticField(engine::Object* obj, const std::string& fieldName, const engine::Variant& value);
    // The name matches in any letter case. None when not found; several overloads of the name, wrong
    // arguments and the method's own exceptions throw.
    static engine::Variant InvokeNonPublicMethod(engine::Object* obj, const std::string& MethodName, std::vector<engine::Variant> parameters);
    static engine::Variant InvokePublicMethod(engine::Object* obj, const std::string& MethodName, std::vector<engine::Variant> parameters);
    static engine::Variant InvokeNonPublicStaticMethod(engine::Object* obj, const std::string& MethodName, std::vector<engine::Variant> parameters);
    static engine::Variant InvokePublicStaticMethod(engine::Object* obj, const std::string& MethodName, std::vector<engine::Variant> parameters);

    // Empties every cache (between tests).
    static void ClearCaches();

private:
    enum class Area { Public, NonPublic };
    static engine::Variant getField(engine::Object* obj, const std::string& fieldName, bool inst, Area area);
    static bool setField(engine::Object* obj, const std::string& fieldName, const engine::Variant& value, bool inst, Area area);
    static engine::Variant invokeMethod(engine::Object* obj, const std::string& MethodName, std::vector<engine::Variant>& parameters,
                                        bool inst, Area area);
    static const FieldHit& FindField(const engine::TypeInfo* t, const std::string& name, bool inst);
    static const MethodHit& FindMethod(const engine::TypeInfo* t, const std::string& name, bool inst);
};
