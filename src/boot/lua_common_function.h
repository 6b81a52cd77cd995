// Small services the Lua scripts call by name: the clipboard, the development-build flag, the
// sensitive-word filter, text files, a screen capture, the unzip and download jobs, and the code
// patch. Main thread only.
//
// File paths from Lua are confined to the persistent and the streaming folders; a path elsewhere is
// refused with a console error. Exists, ReadStringFormFile and SaveStringToFile read "$" as "/";
// DeletFile takes its path as it is.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "resources/http_download.h"
#include "resources/zip_utility.h"

namespace engine {
class Texture2D;
}

class LuaCommonFunction {
public:
    LuaCommonFunction() = delete;

    static std::string systemCopyBuffer();
    static void set_systemCopyBuffer(const std::string& text);
    static bool isDebugBuild();

    // The text with its sensitive words masked.
    static std::string CheckBannedWord(const std::string& txt);

    static bool Exists(const std::string& path);
    // None when the file is missing (with a warning) or the path is refused.
    static std::optional<std::string> ReadStringFormFile(const std::string& path);
    static void SaveStringToFile(const std::string& path, const std::string& fileStr);
    static void DeletFile(const std::string& path);

    // A new screen-sized texture that the caller owns (it lives until destroyed), holding what the
    // main camera draws (the whole screen when there is no main camera).
    static engine::Texture2D* CaptureCamera();

    static std::shared_ptr<ZipRequest> UnzipFileAsync(const std::string& filePathName, const std::string& outputPath,
                                                      const std::string& password);
    static std::shared_ptr<HttpDownLoad> SuperDownLoad(const std::string& url, const std::string& path,
                                                       const std::string& crc, std::function<void(bool)> callback);

    // The patch file's place: in the editor the streaming folder's copy, on a device the update folder.
    static std::string PatchPath();
    // Hands the patch file to the hot-patch runtime; a damaged patch, or one naming a method the
    // host does not have, throws once the file is closed, and nothing of it is applied.
    static void LoadPatch();

    // Whether a path lies in the persistent or the streaming folder.
    static bool IsAllowedPath(const std::string& path);
};
