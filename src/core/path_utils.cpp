#include "core/path_utils.h"

#include <algorithm>
#include <filesystem>

#include "core/file_tool.h"
#include "engine/platform/application.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Gives at least one piece, even for an empty text, so callers may read the first without a check.
// Separators at the ends or side by side give empty pieces: "/a//b" split at "/" is "", "a", "",
// "b". `sep` must not be empty, or the search would never advance.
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
    // This iterator throws when the folder cannot be opened, so callers test the path with
    // IsDirectory first.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() == folders) names.push_back(e.path().filename().string());
    // The file system lists entries in no fixed order; sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    // Adds a separator only where one is needed: both "a" and "a/" with the name "x" give "a/x".
    for (auto& n : names) n = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + n;
    return names;
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    // With the error code a path that cannot be examined counts as no directory instead of
    // throwing.
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

std::string PathUtils::CreatePlatformPath(const std::string& path) {
    auto pieces = Split(path, "/");
    fs::path out = pieces.front();
    // The piece before a leading "/" is empty and would lose the root. "/a//b" starts here as "/"
    // and grows to "/a", then "/a/b".
    if (!path.empty() && path[0] == '/') out = "/";  // keep an absolute path absolute
    // Joining an empty piece would only add a trailing separator, so doubled and final slashes
    // vanish.
    for (size_t i = 1; i < pieces.size(); ++i)
        if (!pieces[i].empty()) out /= pieces[i];
    return out.string();
}

std::string PathUtils::CutPath(const std::string& fullPath, const std::string& cutFolderName, bool returnLatterPart,
                               bool includeCutFolderName) {
    const std::string p = Slashes(fullPath);
    // Past this line the name occurs at least once, so the split below yields two pieces or more
    // and pieces[1] exists. It also keeps an empty separator away from Split.
    if (cutFolderName.empty() || p.find(cutFolderName) == std::string::npos) return p;
    std::string sep = cutFolderName;
    // The slash after the name goes with the name when that is left out. Cutting "x/Res/a.txt" at
    // "Res" gives "x/" or "a.txt" without the name, and "x/Res" or "Res/a.txt" with it.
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
    // A value outside the enum leaves the asset path as it came, with no log entry.
    return assetPath;
}

std::string PathUtils::RemoveExtension(const std::string& path) { return FileTool::RemoveExpandName(path); }

std::vector<std::string> PathUtils::RemovePathWithEnds(const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& endsWith) {
    std::vector<std::string> out;
    // The whole extension must equal a list entry, so entries need their dot: ".txt" matches,
    // "txt" does not.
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
    // Each level adds its subfolders' results before its own files. A folder with "a.txt" and
    // "sub/b.txt" gives "sub/b.txt" first, although "a.txt" sorts before it.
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
        // Dropping the folder can make entries equal: "x/a.txt" and "y/a.txt" both become "a.txt",
        // and both are kept.
        std::string name = GetFileName(f);
        out.push_back(isNeedExtension ? name : FileTool::RemoveExpandName(name));
    }
    return out;
}

std::vector<std::string> PathUtils::GetDirectorys(const std::string& path, bool isIncludeChildFolder) {
    // Unlike the file listing, a missing folder is passed over without an error.
    if (!IsDirectory(path)) return {};
    auto dirs = Entries(path, true);
    // All direct subfolders come before any deeper one: "a", "b", then "a/x".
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
