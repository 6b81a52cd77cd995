#include "services/path_utils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "services/file_tool.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;

namespace {

bool ScriptMayList(const char* member, const std::string& path) { return PathUtils::ScriptMayUse("PathUtils", member, path); }

using Texts = std::vector<std::string>;

// None reads as no filter, the same as an empty list.
Texts FilePaths(const std::string& p, const std::optional<Texts>& endsWith, bool children) {
    if (!ScriptMayList("GetDirectoryFilePath", p)) return {};
    return PathUtils::GetDirectoryFilePath(p, endsWith.value_or(Texts{}), children);
}

Texts FileNames(const std::string& p, const std::optional<Texts>& endsWith, bool extension, bool children) {
    if (!ScriptMayList("GetDirectoryFileNames", p)) return {};
    return PathUtils::GetDirectoryFileNames(p, endsWith.value_or(Texts{}), extension, children);
}

Texts Folders(const std::string& p, bool children) {
    if (!ScriptMayList("GetDirectorys", p)) return {};
    return PathUtils::GetDirectorys(p, children);
}

}  // namespace

ENGINE_REGISTER_ENUM(SpecialPathType, "SpecialPathType") {
    type.Value("Resources", SpecialPathType::Resources)
        .Value("Persistent", SpecialPathType::Persistent)
        .Value("StreamingAssets", SpecialPathType::StreamingAssets);
}

ENGINE_REGISTER_TYPE(PathUtils, "PathUtils") {
    using S = const std::string&;
    using E = const std::optional<Texts>&;
    type.NoConstructor()
        .StaticMethod("CreatePlatformPath", &PathUtils::CreatePlatformPath)
        .StaticMethod("CutPath", &PathUtils::CutPath)
        .StaticMethod("GetSpecialPath", &PathUtils::GetSpecialPath)
        .StaticMethod("RemoveExtension", &PathUtils::RemoveExtension)
        .StaticMethod("RemovePathWithEnds", &PathUtils::RemovePathWithEnds)
        .StaticMethod("GetDirectoryFilePath", +[](S p) { return FilePaths(p, std::nullopt, true); })
        .StaticMethod("GetDirectoryFilePath", +[](S p, E ends) { return FilePaths(p, ends, true); })
        .StaticMethod("GetDirectoryFilePath", +[](S p, E ends, bool children) { return FilePaths(p, ends, children); })
        .StaticMethod("GetDirectoryFileNames", +[](S p) { return FileNames(p, std::nullopt, true, true); })
        .StaticMethod("GetDirectoryFileNames", +[](S p, E ends) { return FileNames(p, ends, true, true); })
        .StaticMethod("GetDirectoryFileNames", +[](S p, E ends, bool ext) { return FileNames(p, ends, ext, true); })
        .StaticMethod("GetDirectoryFileNames",
                      +[](S p, E ends, bool ext, bool children) { return FileNames(p, ends, ext, children); })
        .StaticMethod("GetDirectorys", +[](S p) { return Folders(p, true); })
        .StaticMethod("GetDirectorys", +[](S p, bool children) { return Folders(p, children); })
        .StaticMethod("GetFileName", &PathUtils::GetFileName);
}

namespace {

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size()) out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}

// Sorted entries of one kind, joined to the folder.
std::vector<std::string> Entries(const std::string& dir, bool folders) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() == folders) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (auto& n : names) n = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + n;
    return names;
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

std::string PathUtils::CreatePlatformPath(const std::string& path) {
    auto pieces = Split(path, "/");
    fs::path out = pieces.front();
    if (!path.empty() && path[0] == '/') out = "/";  // keep an absolute path absolute
    for (size_t i = 1; i < pieces.size(); ++i)
        if (!pieces[i].empty()) out /= pieces[i];
    return out.string();
}

std::string PathUtils::CutPath(const std::string& fullPath, const std::string& cutFolderName, bool returnLatterPart,
                               bool includeCutFolderName) {
    const std::string p = Slashes(fullPath);
    if (cutFolderName.empty() || p.find(cutFolderName) == std::string::npos) return p;
    std::string sep = cutFolderName;
    if (!includeCutFolderName && p.find(cutFolderName + "/") != std::string::npos) sep += "/";
    auto pieces = Split(p, sep);
    if (returnLatterPart) return (includeCutFolderName ? cutFolderName : std::string()) + pieces[1];
    return pieces[0] + (includeCutFolderName ? cutFolderName : std::string());
}

std::string PathUtils::GetSpecialPath(const std::string& assetPath, SpecialPathType type) {
    using engine::Application;
    switch (type) {
        case SpecialPathType::Resources: return Application::dataPath() + "/Resources/" + assetPath;
        case SpecialPathType::Persistent: return Application::persistentDataPath() + "/" + assetPath;
        case SpecialPathType::StreamingAssets: return Application::streamingAssetsPath() + "/" + assetPath;
    }
    return assetPath;
}

std::string PathUtils::RemoveExtension(const std::string& path) { return FileTool::RemoveExpandName(path); }

std::vector<std::string> PathUtils::RemovePathWithEnds(const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& endsWith) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        if (std::find(endsWith.begin(), endsWith.end(), FileTool::GetExpandName(p)) == endsWith.end()) out.push_back(p);
    return out;
}

std::vector<std::string> PathUtils::GetDirectoryFilePath(const std::string& path, const std::vector<std::string>& endsWith,
                                                         bool isIncludeChildFolder) {
    if (!IsDirectory(path)) {
        engine::Debug::LogError("不存在目录：" + path);
        return {};
    }
    std::vector<std::string> out;
    if (isIncludeChildFolder)
        for (const auto& d : Entries(path, true)) {
            auto sub = GetDirectoryFilePath(d, endsWith, true);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    for (const auto& f : Entries(path, false))
        if (endsWith.empty() ||
            std::find(endsWith.begin(), endsWith.end(), FileTool::GetExpandName(f)) != endsWith.end())
            out.push_back(Slashes(f));
    return out;
}

std::vector<std::string> PathUtils::GetDirectoryFileNames(const std::string& path, const std::vector<std::string>& endsWith,
                                                          bool isNeedExtension, bool isIncludeChildFolder) {
    std::vector<std::string> out;
    for (const auto& f : GetDirectoryFilePath(path, endsWith, isIncludeChildFolder)) {
        std::string name = GetFileName(f);
        out.push_back(isNeedExtension ? name : FileTool::RemoveExpandName(name));
    }
    return out;
}

std::vector<std::string> PathUtils::GetDirectorys(const std::string& path, bool isIncludeChildFolder) {
    if (!IsDirectory(path)) return {};
    auto dirs = Entries(path, true);
    std::vector<std::string> out = dirs;
    if (isIncludeChildFolder)
        for (const auto& d : dirs) {
            auto sub = GetDirectorys(d, true);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    return out;
}

std::string PathUtils::GetFileName(const std::string& path) {
    // The platform rejects only an embedded NUL; fall back to the text after the last "/".
    if (path.find('\0') == std::string::npos) return fs::path(path).filename().string();
    std::string p = Slashes(path);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// ---- confinement ----

namespace {

// The absolute, normalised form with the symbolic links of the existing parts resolved; empty when
// it cannot be formed.
fs::path Resolved(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec) return {};
    fs::path canon = fs::weakly_canonical(abs, ec);
    return (ec ? abs : canon).lexically_normal();
}

std::string RootOf(SpecialPathType type) {
    using engine::Application;
    switch (type) {
        case SpecialPathType::Resources:
            return Application::dataPath().empty() ? std::string() : Application::dataPath() + "/Resources";
        case SpecialPathType::Persistent: return Application::persistentDataPath();
        case SpecialPathType::StreamingAssets: return Application::streamingAssetsPath();
    }
    return {};
}

}  // namespace

bool PathUtils::HasNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

bool PathUtils::IsWithinFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty() || HasNul(folder) || HasNul(path)) return false;
    fs::path root = Resolved(folder);
    fs::path target = Resolved(path);
    if (root.empty() || target.empty()) return false;
    auto r = root.begin(), t = target.begin();
    for (; r != root.end(); ++r, ++t) {
        if (r->empty()) continue;  // the empty last part of a path with a trailing separator
        if (t == target.end() || *r != *t) return false;
    }
    return true;
}

bool PathUtils::IsWithinSpecialPath(const std::string& path, std::initializer_list<SpecialPathType> roots) {
    for (SpecialPathType type : roots) {
        std::string root = RootOf(type);
        // An unset storage folder confines nothing (it would read as the current folder).
        if (!root.empty() && IsWithinFolder(root, path)) return true;
    }
    return false;
}

std::string PathUtils::SafeRelativePath(const std::string& name) {
    if (HasNul(name)) return {};
    std::string slashed = Slashes(name);
    if (slashed.empty() || slashed.front() == '/') return {};
    if (slashed.size() >= 2 && slashed[1] == ':' && std::isalpha(static_cast<unsigned char>(slashed[0]))) return {};
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        std::string part = slashed.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

std::string PathUtils::PlainName(const std::string& part) {
    constexpr size_t kMax = 100;
    std::string out;
    out.reserve(std::min(part.size(), kMax));
    for (char c : part) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    if (out.size() > kMax) {
        size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        out.resize(cut);
    }
    if (out.find_first_not_of('.') == std::string::npos) out.assign(std::max<size_t>(out.size(), 1), '_');
    return out;
}

bool PathUtils::ScriptMayUse(const char* owner, const char* member, const std::string& path) {
    if (IsWithinSpecialPath(path, {SpecialPathType::Persistent, SpecialPathType::StreamingAssets})) return true;
    std::string shown;
    for (char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    engine::Debug::LogError(std::string(owner) + "." + member + ": " + shown +
                            " is outside the persistent and streaming folders; refused");
    return false;
}
