// Builds the bundle files and the manifest bundle "mainfest" of an app from a content folder laid
// out like the game content root (see docs/bundle-format.md for the rules and the map file).
#pragma once

#include <string>
#include <vector>

#include "engine/json_types.h"

namespace packer {

struct ManifestRow {
    std::string Path;  // with extension
    std::string Guid;
    std::vector<std::string> Dep;  // bundle keys
    int RefCount = 0;
    long long Size = 0;
};

class BundlePacker {
public:
    struct Options {
        std::string contentDir;
        std::string appDir;
        std::string mapFile;  // optional
        bool clean = false;   // the new output holds only this build's files
    };
    struct Report {
        int bundles = 0;        // files written, the manifest included
        int manifestRows = 0;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    // False when anything could not be packed (see report.errors); the output folder is then left
    // exactly as it was. The build is written beside it and moved into place only when it is whole.
    static bool Pack(const Options& options, Report& report);

    // APP_DIR + "/assets/StreamingResources", where the packaged bundles live.
    static std::string StreamingFolder(const std::string& appDir);
    // The file name of a bundle: 32 hex digits derived from its key, stable across builds.
    static std::string MakeGuid(const std::string& key);
    // The manifest template and bundle for these rows, in the given order.
    static engine::Json ManifestTemplate(const std::vector<ManifestRow>& rows);
    static bool WriteManifest(const std::string& file, const std::vector<ManifestRow>& rows, std::string* error = nullptr);
    // "*" matches within one folder level, "**" across levels ("**/" also matches no folder), "?"
    // one character other than '/'. Time grows with pattern length times path length, never with
    // the number of ways the stars could split the path.
    static bool GlobMatch(const std::string& pattern, const std::string& path);
};

}  // namespace packer
