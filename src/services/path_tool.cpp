#include "services/path_tool.h"

#include <algorithm>

#include "services/file_system.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_ENUM(ResLoadLocation, "ResLoadLocation") {
    type.Value("Resource", ResLoadLocation::Resource)
        .Value("Streaming", ResLoadLocation::Streaming)
        .Value("Persistent", ResLoadLocation::Persistent)
        .Value("Catch", ResLoadLocation::Catch);
}

ENGINE_REGISTER_TYPE(PathTool, "PathTool") {
    type.NoConstructor()
        .StaticMethod("GetPath", &PathTool::GetPath)
        .StaticMethod("GetAbsolutePath", &PathTool::GetAbsolutePath)
        .StaticMethod("GetRelativelyPath", &PathTool::GetRelativelyPath)
        .StaticMethod("GetDirectoryRelativePath", &PathTool::GetDirectoryRelativePath)
        .StaticMethod("GetAssetsBundlePersistentPath", &PathTool::GetAssetsBundlePersistentPath);
}

const char* EnumName(ResLoadLocation e) {
    switch (e) {
        case ResLoadLocation::Resource: return "Resource";
        case ResLoadLocation::Streaming: return "Streaming";
        case ResLoadLocation::Persistent: return "Persistent";
        case ResLoadLocation::Catch: return "Catch";
    }
    return nullptr;
}

std::string PathTool::GetPath(ResLoadLocation loadType) {
    using engine::Application;
    switch (loadType) {
        case ResLoadLocation::Resource:
        case ResLoadLocation::Streaming: return Application::dataPath() + "!assets/";
        case ResLoadLocation::Persistent: return Application::persistentDataPath() + "/";
        case ResLoadLocation::Catch: return Application::temporaryCachePath() + "/";
    }
    const char* name = EnumName(loadType);
    engine::Debug::LogError("Type Error !" +
                            (name ? std::string(name) : std::to_string(static_cast<std::int32_t>(loadType))));
    return {};
}

std::string PathTool::GetAbsolutePath(ResLoadLocation loadType, const std::string& relativePath) {
    return GetPath(loadType) + relativePath;
}

std::string PathTool::GetRelativelyPath(const std::string& path, const std::string& fileName,
                                        const std::string& expandName) {
    return path + "/" + fileName + "." + expandName;
}

std::string PathTool::GetDirectoryRelativePath(const std::string& DirectoryPath, const std::string& FullPath) {
    const std::string dir = services::files::ForwardSlashes(DirectoryPath), full = services::files::ForwardSlashes(FullPath);
    if (dir.empty()) return full;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = full.find(dir, from)) != std::string::npos; from = at + dir.size()) out += full.substr(from, at - from);
    out += full.substr(from);
    return out;
}

std::string PathTool::GetAssetsBundlePersistentPath() {
    return engine::Application::persistentDataPath() + "/Resources/";
}
