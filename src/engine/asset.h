// Assets: engine objects that are loaded rather than placed (text assets, data assets, templates).
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/type_info.h"

namespace engine {

class Asset : public Object {
public:
};

class TextAsset : public Asset {
public:
    TextAsset() = default;
    TextAsset(std::string name, std::string bytes);

    // UTF-8 text without a leading byte-order mark.
    std::string text() const;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A data asset whose fields are set through the type registry ("GameSetting" is one).
class ScriptableObject : public Asset {
public:
};

// Sets the registered fields of `target` from a JSON object; false (with `error`) on an unknown field
// or a value of the wrong shape. Object-handle fields are left to `objectField` when given.
bool ApplyFields(Object& target, const TypeInfo& type, const Json& fields, std::string& error,
                 const std::function<bool(const FieldInfo&, const Json&)>& objectField = nullptr);

}  // namespace engine
