#include "data/config_record.h"

namespace Common {

const ConfigClass* ConfigClassOf(const engine::TypeInfo* type) {
    if (!type) return nullptr;
    auto it = type->extras.find(kConfigExtra);
    if (it == type->extras.end()) return nullptr;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. It needs the
    // exact stored type, so the const inside the shared_ptr must match what the builder stores.
    auto* cls = std::any_cast<std::shared_ptr<const ConfigClass>>(&it->second);
    return cls ? cls->get() : nullptr;
}

const ConfigClass* ConfigClassOf(const BaseConfig& record) {
    return ConfigClassOf(engine::TypeRegistry::Get().Find(std::type_index(typeid(record))));
}

const ConfigClass* FindConfigClass(std::string_view fullName) {
    return ConfigClassOf(engine::TypeRegistry::Get().FindFull(fullName));
}

const ConfigFieldInfo* ConfigFieldOf(const engine::FieldInfo& field) {
    auto it = field.extras.find(kConfigExtra);
    if (it == field.extras.end()) return nullptr;
    auto* f = std::any_cast<std::shared_ptr<const ConfigFieldInfo>>(&it->second);
    return f ? f->get() : nullptr;
}

// Base chains are short; the bound only keeps a malformed chain from looping.
constexpr size_t kMaxChain = 64;

const ConfigClass* ConfigClass::base() const { return info ? ConfigClassOf(info->base) : nullptr; }

// A class counts as a subclass of itself, since the walk starts at this.
bool ConfigClass::IsSubclassOf(const ConfigClass* other) const {
    if (!other) return false;
    size_t guard = 0;
    for (const ConfigClass* c = this; c && guard < kMaxChain; c = c->base(), ++guard)
        if (c == other) return true;
    return false;
}

std::vector<const ConfigFieldInfo*> ConfigClass::OwnFields() const {
    std::vector<const ConfigFieldInfo*> out;
    for (const engine::FieldInfo& f : info->fields)
        if (const ConfigFieldInfo* c = ConfigFieldOf(f)) out.push_back(c);
    return out;
}

const ConfigFieldInfo* ConfigClass::FindField(std::string_view n) const {
    size_t guard = 0;
    // Nearest class first, so a redeclared name hides the base's field. A match without table
    // metadata is passed over and the search goes on.
    for (const ConfigClass* c = this; c && guard < kMaxChain; c = c->base(), ++guard)
        for (const engine::FieldInfo& f : c->info->fields)
            if (f.name == n)
                if (const ConfigFieldInfo* cf = ConfigFieldOf(f)) return cf;
    return nullptr;
}

std::vector<const ConfigFieldInfo*> ConfigClass::AllFields() const {
    std::vector<const ConfigFieldInfo*> out;
    size_t guard = 0;
    for (const ConfigClass* c = this; c && guard < kMaxChain; c = c->base(), ++guard)
        for (const ConfigFieldInfo* f : c->OwnFields()) out.push_back(f);
    return out;
}

std::vector<const ConfigClass*> ConfigClass::Chain() const {
    std::vector<const ConfigClass*> out;
    // Inserting at the front turns the derived-to-base walk into base-first order.
    for (const ConfigClass* c = this; c && out.size() < kMaxChain; c = c->base()) out.insert(out.begin(), c);
    return out;
}

}  // namespace Common

namespace data::detail {

std::string ArraySeparator(std::string_view typeCell) {
    if (typeCell.find("[]@") == std::string_view::npos) return "+";
    size_t at = typeCell.find('@');
    if (at + 1 >= typeCell.size())
        throw Common::ConfigError("the type cell '" + std::string(typeCell) + "' names no separator after '@'");
    engine::utf8::Char c = engine::utf8::Decode(typeCell, at + 1);
    return std::string(typeCell.substr(at + 1, c.bytes));
}

}  // namespace data::detail
