/*
 * Answers lookups about registered configuration classes and their fields. ConfigSchema keeps one
 * ConfigClass per C++ type in a process-wide registry, and a ConfigClass knows its base only as a
 * type index, so each step up an inheritance chain goes back through that registry. ArraySeparator
 * stands apart and reads the separator out of a type cell.
 */
#include "data/config_schema.h"

namespace Common {

const ConfigClass* ConfigClass::base() const {
    // The void type marks a class without a base. A base that is not registered also gives null,
    // so the walks below simply end there.
    if (baseType == std::type_index(typeid(void))) return nullptr;
    return ConfigSchema::Get().Find(baseType);
}

bool ConfigClass::IsSubclassOf(const ConfigClass* other) const {
    if (!other) return false;
    size_t guard = 0;
    // The walk starts at this class, so a class counts as a subclass of itself; 64 steps bound it
    // if base links form a loop.
    for (const ConfigClass* c = this; c && guard < 64; c = c->base(), ++guard)
        if (c == other) return true;
    return false;
}

const ConfigFieldInfo* ConfigClass::FindField(std::string_view n) const {
    size_t guard = 0;
    // The most derived class is searched first, so its field hides a base field of the same name.
    for (const ConfigClass* c = this; c && guard < 64; c = c->base(), ++guard)
        for (const ConfigFieldInfo& f : c->fields)
            if (f.name == n) return &f;
    return nullptr;
}

std::vector<const ConfigFieldInfo*> ConfigClass::AllFields() const {
    std::vector<const ConfigFieldInfo*> out;
    size_t guard = 0;
    for (const ConfigClass* c = this; c && guard < 64; c = c->base(), ++guard)
        for (const ConfigFieldInfo& f : c->fields) out.push_back(&f);
    return out;
}

std::vector<const ConfigClass*> ConfigClass::Chain() const {
    std::vector<const ConfigClass*> out;
    // Inserting at the front puts the root first and this class last, the reverse of the order in
    // AllFields.
    for (const ConfigClass* c = this; c && out.size() < 64; c = c->base()) out.insert(out.begin(), c);
    return out;
}

ConfigSchema& ConfigSchema::Get() {
    static ConfigSchema schema;
    return schema;
}

ConfigClass& ConfigSchema::Add(std::type_index type, std::string fullName) {
    auto& slot = byType_[type];
    // A type added again keeps its ConfigClass object, so pointers to it stay valid.
    if (!slot) slot = std::make_unique<ConfigClass>();
    slot->type = type;
    slot->fullName = fullName;
    auto dot = fullName.rfind('.');
    slot->name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    byName_[slot->fullName] = slot.get();
    return *slot;
}

const ConfigClass* ConfigSchema::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second.get();
}

const ConfigClass* ConfigSchema::Find(std::string_view fullName) const {
    auto it = byName_.find(fullName);
    return it == byName_.end() ? nullptr : it->second;
}

namespace config_detail {

std::string ArraySeparator(std::string_view typeCell) {
    if (typeCell.find("[]@") == std::string_view::npos) return "+";
    size_t at = typeCell.find('@');
    if (at + 1 >= typeCell.size())
        throw ConfigError("the type cell '" + std::string(typeCell) + "' names no separator after '@'");
    // Decoding a whole character keeps a multi-byte separator intact. In "int[]@;" the '@' is at
    // 5, so the result is ";".
    data_text::Utf8Char c = data_text::DecodeUtf8(typeCell, at + 1);
    return std::string(typeCell.substr(at + 1, c.bytes));
}

}  // namespace config_detail
}  // namespace Common
