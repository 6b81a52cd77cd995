// Packaged paths: "X!assets/rel" names the file rel inside the installed package X. X is either a
// folder (the file X/assets/rel) or an archive (its entry assets/rel). Plain paths are plain files.
#pragma once

#include <string>

namespace engine {

struct PackagedPath {
    // Splits "X!assets/rel" into X and "assets/rel"; false for a plain path. An entry with a ".."
    // segment is refused (false with `error`), so a packaged path never leaves the package.
    static bool Split(const std::string& path, std::string& container, std::string& entry, std::string* error = nullptr);
    static bool IsPackaged(const std::string& path);
    static bool Exists(const std::string& path);
    // The whole file; false (with `error`) when it is missing or unreadable.
    static bool Read(const std::string& path, std::string& out, std::string* error = nullptr);
    // A stable name of the file for "same file" checks (canonical container path + entry).
    static std::string Identity(const std::string& path);
};

}  // namespace engine
