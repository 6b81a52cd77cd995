/*
 * Registers the basic asset types, hands out text without its byte-order mark, and fills an
 * object's registered fields from JSON.
 */
#include "engine/asset.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Asset, "Asset") { type.Base<Object>(); }
ENGINE_REGISTER_TYPE(TextAsset, "TextAsset") { type.Base<Asset>(); }
ENGINE_REGISTER_TYPE(ScriptableObject, "ScriptableObject") { type.Base<Asset>(); }

TextAsset::TextAsset(std::string name, std::string bytes) : bytes_(std::move(bytes)) { set_name(std::move(name)); }

std::string TextAsset::text() const {
    // Bytes shorter than the three-byte mark are returned as they are; the casts matter because a
    // signed char holding 0xEF would compare as negative.
    if (bytes_.size() >= 3 && static_cast<unsigned char>(bytes_[0]) == 0xEF &&
        static_cast<unsigned char>(bytes_[1]) == 0xBB && static_cast<unsigned char>(bytes_[2]) == 0xBF)
        return bytes_.substr(3);
    return bytes_;
}

bool ApplyFields(Object& target, const TypeInfo& type, const Json& fields, std::string& error,
                 const std::function<bool(const FieldInfo&, const Json&)>& objectField) {
    if (fields.is_null()) return true;
    if (!fields.is_object()) {
        error = "fields of '" + type.fullName + "' must be an object";
        return false;
    }
    // Members are applied one by one and the first failure ends the call, so fields set before it
    // keep their new values.
    for (auto& [key, value] : fields.items()) {
        const FieldInfo* f = type.FindField(key);
        if (!f) {
            error = "unknown field '" + key + "' of '" + type.fullName + "'";
            return false;
        }
        try {
            if (f->setObject) {
                // JSON null clears an object field without asking the resolver; another value
                // fails when no resolver was given or it returns false.
                if (value.is_null()) {
                    f->setObject(target, nullptr);
                } else if (!objectField || !objectField(*f, value)) {
                    error = "field '" + key + "' of '" + type.fullName + "' refers to an object that cannot be resolved";
                    return false;
                }
            } else {
                f->fromJson(target, value);
            }
        } catch (const std::exception& e) {
            error = "bad value for field '" + key + "' of '" + type.fullName + "': " + e.what();
            return false;
        }
    }
    return true;
}

}  // namespace engine
