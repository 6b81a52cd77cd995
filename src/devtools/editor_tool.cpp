#include "devtools/editor_tool.h"
#include "engine/type_registry.h"

#include <algorithm>

ENGINE_REGISTER_TYPE(EditorTool, "EditorTool") {
    type.NoConstructor()
        .StaticMethod("GetType", &EditorTool::GetType)
        .StaticMethod("GetTypes", &EditorTool::GetTypes)
        .StaticMethod("GetAllEnumType", &EditorTool::GetAllEnumType)
        .StaticMethod("GetAllEnumTypeIndex", &EditorTool::GetAllEnumTypeIndex);
}

const engine::TypeInfo* EditorTool::GetType(const std::string& typeName) { return engine::TypeRegistry::Get().Find(typeName); }

std::vector<const engine::TypeInfo*> EditorTool::GetTypes() { return engine::TypeRegistry::Get().All(); }

std::vector<std::string> EditorTool::GetAllEnumType() {
    std::vector<std::string> names;
    // Looking the name up must lead back to the same type, so enumerations sharing one full name
    // cannot fill two places.
    for (const engine::TypeInfo* t : GetTypes())
        if (t->IsEnum() && GetType(t->fullName) == t) names.push_back(t->fullName);
    return names;
}

int EditorTool::GetAllEnumTypeIndex(const std::string& typeName) {
    std::vector<std::string> names = GetAllEnumType();
    auto it = std::find(names.begin(), names.end(), typeName);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}
