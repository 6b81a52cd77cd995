// Editor utility: host types by name, and the enumerations among them.
#pragma once

#include <string>
#include <vector>

#include "engine/type_info.h"

class EditorTool {
public:
    static const engine::TypeInfo* GetType(const std::string& typeName);
    static std::vector<const engine::TypeInfo*> GetTypes();
    static std::vector<std::string> GetAllEnumType();
    static int GetAllEnumTypeIndex(const std::string& typeName);
};
