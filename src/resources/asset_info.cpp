/*
 * Derives a bundle's names, type tests and output paths from two stored strings, Path and Guid,
 * and registers the class with the engine's type registry. Directories is the shared step:
 * LoadPath, SaveDirectories, SavePath and URLSavePath all build on it. It caches its result, so
 * Path has to be final before the first of them is called.
 */
#include "resources/asset_info.h"

#include <algorithm>

#include "services/file_system.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "resources/resource_common.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_TYPE(AssetInfo, "EngineBridge.Resource.AssetInfo") {
    type.Constructor<>()
        .Field("Path", &AssetInfo::Path)
        .Field("Size", &AssetInfo::Size)
        .Field("Guid", &AssetInfo::Guid)
        .Field("AllDependencies", &AssetInfo::AllDependencies)
        .Field("md5", &AssetInfo::md5)
        .Field("CrossRefCount", &AssetInfo::CrossRefCount)
        .Field("IsFolder", &AssetInfo::IsFolder)
        .Field("_directories", &AssetInfo::_directories)
        .Property("Suffix", &AssetInfo::Suffix)
        .Property("PathWithOutSuffix", &AssetInfo::PathWithOutSuffix)
        .Property("Directories", [](AssetInfo* i) { return i->Directories(); })
        .Property("LoadPath", &AssetInfo::LoadPath)
        .Property("Name", &AssetInfo::Name)
        .Property("NameWithOutSuffix", &AssetInfo::NameWithOutSuffix)
        .Property("isTemplate", &AssetInfo::isTemplate)
        .Property("isMaterial", &AssetInfo::isMaterial)
        .Property("isShader", &AssetInfo::isShader)
        .Property("longPath", &AssetInfo::longPath)
        .Property("SavePath", &AssetInfo::SavePath)
        .Property("SaveDirectories", &AssetInfo::SaveDirectories)
        .Property("URLSavePath", &AssetInfo::URLSavePath);
}

namespace {
// want has to be lower case, because only the file's own suffix is folded before the comparison. A
// path without a suffix matches nothing.
bool SuffixIs(const AssetInfo& info, const char* want) {
    auto s = info.Suffix();
    return s && ResourceCommon::ToLower(*s) == want;
}
}  // namespace

std::optional<std::string> AssetInfo::Suffix() const { return ResourceCommon::GetFileSuffix(Path); }

std::string AssetInfo::PathWithOutSuffix() const {
    size_t dot = Path.rfind('.');
    // "UI/Login.prefab" gives "UI/Login", while "UI/Login." comes back whole. Case is kept here,
    // unlike in Directories.
    if (dot == std::string::npos || dot + 1 == Path.size()) return Path;  // no suffix, or an empty one
    return Path.substr(0, dot);
}

const std::string& AssetInfo::Directories() const {
    // "-1" stands for "not computed yet". A computed folder ends in "/", so the two cannot be
    // confused.
    if (_directories != "-1") return _directories;
    const std::string p = services::files::ForwardSlashes(Path);
    size_t slash = p.rfind('/');
    // Without a folder the cache stays at "-1" and the search runs again on the next call. The
    // static string gives the returned reference something that outlives the call.
    if (slash == std::string::npos) {
        static const std::string empty;
        return empty;
    }
    // The slash is kept so that callers can append a file name directly: "UI\Login/Panel.prefab"
    // gives "ui/login/".
    _directories = ResourceCommon::ToLower(p.substr(0, slash + 1));
    return _directories;
}

std::string AssetInfo::LoadPath() const { return Directories() + Guid; }
std::string AssetInfo::Name() const { return ResourceCommon::GetFileName(Path, false); }
std::string AssetInfo::NameWithOutSuffix() const { return ResourceCommon::GetFileName(Path, true); }
bool AssetInfo::isTemplate() const { return SuffixIs(*this, "prefab"); }
bool AssetInfo::isMaterial() const { return SuffixIs(*this, "mat"); }
bool AssetInfo::isShader() const { return SuffixIs(*this, "shader"); }
std::string AssetInfo::longPath() const { return "Assets/GameContent/" + Path; }

std::string AssetInfo::SaveDirectories() const {
    return engine::Application::streamingAssetsPath() + "/StreamingResources/" + Directories();
}
std::string AssetInfo::SavePath() const { return SaveDirectories() + Guid; }
std::string AssetInfo::URLSavePath() const { return ResourceCommon::GetURLPath(LoadPath(), "", ""); }

}  // namespace EngineBridge::Resource
