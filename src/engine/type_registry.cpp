#include "engine/type_registry.h"

namespace engine {

bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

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

std::vector<const MethodInfo*> TypeInfo::FindMethods(std::string_view n) const {
    std::vector<const MethodInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) out.push_back(&m);
    return out;
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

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
    info.name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    byName_[info.fullName] = &info;
    byName_.emplace(info.name, &info);  // a short name keeps its first owner
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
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

}  // namespace engine
