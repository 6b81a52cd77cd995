// Roots of the app's storage places and path composition by load location.
#pragma once

#include <cstdint>
#include <string>

enum class ResLoadLocation : std::int32_t { Resource = 0, Streaming = 1, Persistent = 2, Catch = 3 };

const char* EnumName(ResLoadLocation e);

class PathTool {
public:
    // The folder of a load location, ending in "/" ("!assets/" for the packaged places); an unknown
    // value logs an error and gives the empty text.
    static std::string GetPath(ResLoadLocation loadType);
    static std::string GetAbsolutePath(ResLoadLocation loadType, const std::string& relativePath);
    static std::string GetRelativelyPath(const std::string& path, const std::string& fileName,
                                         const std::string& expandName);
    // `FullPath` with every occurrence of `DirectoryPath` taken out, both with "/" separators.
    static std::string GetDirectoryRelativePath(const std::string& DirectoryPath, const std::string& FullPath);
    static std::string GetAssetsBundlePersistentPath();
};
