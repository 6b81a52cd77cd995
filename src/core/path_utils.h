// Platform paths, path cutting and folder listings.
#pragma once

#include <cstdint>
#include <string>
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
};
