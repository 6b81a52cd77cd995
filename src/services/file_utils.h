// A second set of text, byte and listing helpers. Members with a result log their failures and
// answer false or none; the copy and move members let operating-system failures reach the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/callback.h"
#include "engine/routine.h"

class FileUtils {
public:
    // Every file of the tree goes to the same place under `newDirectory`; with `overwrite` false an
    // existing target file makes it throw.
    static void CopyDirectory(const std::string& oldDirectory, const std::string& newDirectory, bool overwrite);
    static void MoveFile(const std::string& oldFilePath, const std::string& newFilePath, bool overwrite);
    static bool DeleteFile(const std::string& path);
    // UTF-8 text without a byte-order mark; the empty text for a missing file.
    static std::string LoadTextFileByPath(const std::string& path);
    static std::optional<std::string> LoadByteFileByPath(const std::string& path);
    static std::optional<std::vector<std::string>> LoadTextFileLineByPath(const std::string& path);
    // Writes the UTF-8 bytes of `data` without a byte-order mark.
    static bool CreateTextFile(const std::string& path, std::string_view data);
    static bool CreateFile(const std::string& path, std::string_view data);
    // A routine that reads `path` (a local path or a file:// address), hands its text to `callback`
    // (the empty text on an error) on a later frame, then waits for the end of that frame.
    static engine::Routine LoadTxtFileRoutine(std::string path, services::CallBack<std::string> callback);
};
