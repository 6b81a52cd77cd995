// Bundle path rules: where a bundle's file is looked for, first in the update folder of this app
// version under the persistent folder, then in the app's packaged streaming folder; and the name
// helpers the manifest records use.
#pragma once

#include <optional>
#include <string>

namespace EngineBridge::Resource {

class ResourceCommon {
public:
    ResourceCommon() = delete;

    static constexpr const char* assetbundleFileSuffix = ".bytes";

    // prefix + root + "/Updates/" + version + "/StreamingResources/" + fileName + suffix; on a
    // platform without an update folder only prefix + suffix.
    static std::string GetURLPath(const std::string& fileName, const std::string& prefix, const std::string& suffix);
    // The update folder of this app version, with a trailing "/".
    static std::string GetURLPath();
    // The file inside the installed package, with ".bytes" unless fileName is empty.
    static std::string GetStreamingAssetsPath(const std::string& fileName);
    // The file a bundle is opened from: its update-folder file when that exists, else its packaged
    // file. With `lowerFileName` the file-name part (after the last "/") of both is lower-cased, as
    // the Lua module bundles are written.
    static std::string GetBundleFile(const std::string& loadPath, bool lowerFileName = false);

    // The part after the last "/" ("\\" counts as "/"), cut before its last "." when removeSuffix.
    static std::string GetFileName(const std::string& filePath, bool removeSuffix);
    // Everything up to and including the last "/"; "" with a warning when there is none.
    static std::string GetFolder(const std::string& path);
    // The text after the last "." of the whole text; none when there is no ".".
    static std::optional<std::string> GetFileSuffix(const std::string& filePath);
    static bool IsEditor();

    // ASCII lower case, as bundle folders are written on disk.
    static std::string ToLower(std::string text);
};

// Marks fields that the authoring tools fill; nothing at run time reads it.
class ResourcesFieldAttribute {};

}  // namespace EngineBridge::Resource
