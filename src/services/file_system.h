// The file-system core under the script-facing file classes (FileTool, FileUtils, QuilIO, PathTool,
// PathUtils): whole-file reads, crash-safe replacement, slash forms, sorted listings and the
// copy-into-itself guard, written once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::files {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Replaces the file's content through a sibling temporary file, so a failed write (a full disk)
// leaves the old content in place. Creates the folder part when missing. Throws on failure.
void ReplaceFileContent(const std::string& path, std::string_view bytes);
// The text after a leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view text);
// The whole file, or none when it is not a readable regular file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// "\\" written as "/".
std::string ForwardSlashes(std::string path);
bool IsRegularFile(const std::string& path);
// Creates the folder that will hold `path` when it is missing.
void CreateFolderOf(const std::string& path);
// The folder's entries by name, so walks do not depend on the file system's order. Throws when the
// folder cannot be listed.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::string& folder);
// A destination inside the source would be listed and copied into itself again, level after level.
bool CopiesIntoItself(const std::string& source, const std::string& destination);

}  // namespace services::files
