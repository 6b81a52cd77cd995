// Platform paths, path cutting and folder listings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

enum class SpecialPathType : std::int32_t { Resources = 0, Persistent = 1, StreamingAssets = 2 };

class PathUtils {
public:
    // The "/"-separated pieces joined by the platform; an absolute path stays absolute.
    static std::string CreatePlatformPath(const std::string& path);
    // The part of the path before (or, with `returnLatterPart`, after) `cutFolderName`; the path
    // unchanged when it does not contain that name.
    static std::string CutPath(const std::string& fullPath, const std::string& cutFolderName, bool returnLatterPart,
                               bool includeCutFolderName);
    static std::string GetSpecialPath(const std::string& assetPath, SpecialPathType type);
    static std::string RemoveExtension(const std::string& path);
    // The paths whose extension (with its ".") is not in `endsWith`, in order.
    static std::vector<std::string> RemovePathWithEnds(const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& endsWith);
    // The folder's files with "/" separators, kept when `endsWith` is empty or holds their extension;
    // with `isIncludeChildFolder` the subfolders' files come first. A missing folder logs an error.
    static std::vector<std::string> GetDirectoryFilePath(const std::string& path,
                                                         const std::vector<std::string>& endsWith = {},
                                                         bool isIncludeChildFolder = true);
    static std::vector<std::string> GetDirectoryFileNames(const std::string& path,
                                                          const std::vector<std::string>& endsWith = {},
                                                          bool isNeedExtension = true,
                                                          bool isIncludeChildFolder = true);
    // The subfolders, then with `isIncludeChildFolder` each subfolder's own result in turn.
    static std::vector<std::string> GetDirectorys(const std::string& path, bool isIncludeChildFolder = true);
    static std::string GetFileName(const std::string& path);

    // Confinement of paths that come from Lua or from downloaded data. A path holding a NUL byte is
    // refused everywhere: the file calls would stop at the NUL while the check saw the whole text.
    static bool HasNul(std::string_view path);
    // Whether `path` is `folder` or lies below it, after resolving ".", ".." and the symbolic links
    // of the parts that exist, compared by whole path components. False when either is empty or
    // holds a NUL byte.
    static bool IsWithinFolder(const std::string& folder, const std::string& path);
    // Whether `path` lies in the storage folder of one of `roots` (GetSpecialPath with no asset path).
    static bool IsWithinSpecialPath(const std::string& path, std::initializer_list<SpecialPathType> roots);
    // `name` as a relative path ("\\" read as "/", "." and empty parts dropped, ".." resolved), or the
    // empty text when it is absolute, names a drive, climbs out of its folder or holds a NUL byte.
    static std::string SafeRelativePath(const std::string& name);
    // `part` made a plain file-name part: "/", "\\", ":", NUL and control bytes become "_", a part of
    // dots only (".", "..") or an empty one becomes underscores, and it is cut to 100 bytes at a
    // character boundary. A plain part comes back unchanged.
    static std::string PlainName(const std::string& part);
    // Whether a script may touch `path` through `owner.member`: only inside the persistent and streaming
    // folders. A refusal is logged (a NUL shown as \\0) and the caller answers its empty result.
    static bool ScriptMayUse(const char* owner, const char* member, const std::string& path);
};
