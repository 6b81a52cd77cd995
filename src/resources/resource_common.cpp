/*
 * Builds the paths of bundle files for the running platform and chooses between an updated and a
 * packaged copy. UpdateRoot supplies the platform's base folder, the GetURLPath overloads extend
 * it with the app version, and GetBundleFile tests that result on disk before it falls back to
 * GetStreamingAssetsPath. The remaining helpers only cut or convert text. No state is kept, so
 * calls may come in any order.
 */
#include "resources/resource_common.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "services/file_system.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"

namespace EngineBridge::Resource {

using engine::Application;
using engine::RuntimePlatform;

ENGINE_REGISTER_TYPE(ResourceCommon, "EngineBridge.Resource.ResourceCommon") {
    type.NoConstructor()
        .StaticProperty("assetbundleFileSuffix", [] { return std::string(ResourceCommon::assetbundleFileSuffix); })
        .StaticMethod("GetURLPath", [](const std::string& f, const std::string& p, const std::string& s) {
            // The lambdas pick one overload each; the bare name GetURLPath would be ambiguous.
            return ResourceCommon::GetURLPath(f, p, s);
        })
        .StaticMethod("GetURLPath", [] { return ResourceCommon::GetURLPath(); })
        .StaticMethod("GetStreamingAssetsPath", [](const std::string& f) { return ResourceCommon::GetStreamingAssetsPath(f); })
        .StaticMethod("GetFileName", [](const std::string& f, bool r) { return ResourceCommon::GetFileName(f, r); })
        .StaticMethod("GetFolder", [](const std::string& p) { return ResourceCommon::GetFolder(p); })
        .StaticMethod("GetFileSuffix", &ResourceCommon::GetFileSuffix)
        .StaticMethod("IsEditor", [] { return ResourceCommon::IsEditor(); });
}

// An attribute has no members; scripts may still make one.
ENGINE_REGISTER_TYPE(ResourcesFieldAttribute, "EngineBridge.Resource.ResourcesFieldAttribute") {
    type.Constructor<>();
}

namespace {

// The root of the update folder, or none on platforms that have no update folder.
std::optional<std::string> UpdateRoot() {
    // Windows keeps updates beside the application's data, the other listed platforms under the
    // persistent data path.
    switch (Application::platform()) {
        case RuntimePlatform::Android:
        case RuntimePlatform::IPhonePlayer:
        case RuntimePlatform::OSXEditor: return Application::persistentDataPath();
        case RuntimePlatform::WindowsEditor:
        case RuntimePlatform::WindowsPlayer: return Application::dataPath();
        default: return std::nullopt;
    }
}

}  // namespace

std::string ResourceCommon::GetURLPath(const std::string& fileName, const std::string& prefix, const std::string& suffix) {
    auto root = UpdateRoot();
    // The file name is dropped here: ("ui/main", "", ".bytes") gives just ".bytes".
    if (!root) return prefix + suffix;
    std::string path = prefix;
    path += *root;
    path += "/Updates/";
    path += Application::version();
    // The Windows player has a second "/Updates" level after the version. For version 1.2 and
    // "ui/main" it reads root/Updates/1.2/Updates/StreamingResources/ui/main.bytes, while the
    // Windows editor has no second "/Updates". The overload without arguments never adds it.
    path += Application::platform() == RuntimePlatform::WindowsPlayer ? "/Updates/StreamingResources/" : "/StreamingResources/";
    path += fileName;
    path += suffix;
    return path;
}

std::string ResourceCommon::GetURLPath() {
    auto root = UpdateRoot();
    if (!root) return {};
    return *root + "/Updates/" + Application::version() + "/";
}

std::string ResourceCommon::GetStreamingAssetsPath(const std::string& fileName) {
    std::string path = Application::platform() == RuntimePlatform::Android
                           ? Application::dataPath() + "!assets/StreamingResources/"
                           : Application::streamingAssetsPath() + "/StreamingResources/";
    path += fileName;
    // An empty name asks for the folder itself, so the path then ends in "/" without a suffix.
    if (!fileName.empty()) path += assetbundleFileSuffix;
    return path;
}

std::string ResourceCommon::GetBundleFile(const std::string& loadPath, bool lowerFileName) {
    // Only the text after the last "/" changes, because folder case matters on case-sensitive file
    // systems: "Lua/Game/Main.bytes" becomes "Lua/Game/main.bytes".
    auto lowered = [lowerFileName](std::string path) {
        if (!lowerFileName) return path;
        size_t slash = path.rfind('/');
        size_t from = slash == std::string::npos ? 0 : slash + 1;
        for (size_t i = from; i < path.size(); ++i)
            path[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
        return path;
    };
    std::string update = lowered(GetURLPath(loadPath, "", assetbundleFileSuffix));
    // With an error code the test returns false instead of throwing, so an unreadable or absent
    // update folder leads to the packaged path. That path is returned without a test of its own.
    std::error_code ec;
    if (!update.empty() && std::filesystem::is_regular_file(update, ec)) return update;
    return lowered(GetStreamingAssetsPath(loadPath));
}

std::string ResourceCommon::GetFileName(const std::string& filePath, bool removeSuffix) {
    const std::string p = services::files::ForwardSlashes(filePath);
    size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // The folder is already cut off, so a dot in a folder name cannot match.
    // "ui\icons\main.v2.bytes" gives "main.v2", and ".bytes" gives an empty name.
    if (removeSuffix) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
    }
    return name;
}

std::string ResourceCommon::GetFolder(const std::string& path) {
    const std::string p = services::files::ForwardSlashes(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        engine::Debug::LogWarning("输入路径中没有文件夹");
        return {};
    }
    return p.substr(0, slash + 1);
}

// A trailing dot gives an empty suffix, which differs from none. Folders are not cut off first, so
// "v1.2/main" gives "2/main".
std::optional<std::string> ResourceCommon::GetFileSuffix(const std::string& filePath) {
    size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return filePath.substr(dot + 1);
}

bool ResourceCommon::IsEditor() { return Application::isEditor(); }

std::string ResourceCommon::ToLower(std::string text) {
    // Comparing ranges by hand keeps the result independent of the locale and leaves the bytes of
    // UTF-8 multibyte characters unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace EngineBridge::Resource
