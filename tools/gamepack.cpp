// gamepack CONTENT_DIR APP_DIR [--map MAP_FILE] [--clean]
// Packs a content folder laid out like the game content root into the bundle files and the manifest
// of an app folder (APP_DIR/assets/StreamingResources); a failed run leaves that folder as it was.
// See docs/bundle-format.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "packer/bundle_packer.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: gamepack CONTENT_DIR APP_DIR [--map MAP_FILE] [--clean]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    packer::BundlePacker::Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--map") {
            if (++i >= argc) return Usage();
            options.mapFile = argv[i];
        } else if (a == "--clean") {
            options.clean = true;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return Usage();
    options.contentDir = positional[0];
    options.appDir = positional[1];

    packer::BundlePacker::Report report;
    bool ok = packer::BundlePacker::Pack(options, report);
    for (auto& w : report.warnings) std::fprintf(stderr, "gamepack: warning: %s\n", w.c_str());
    for (auto& e : report.errors) std::fprintf(stderr, "gamepack: error: %s\n", e.c_str());
    if (!ok) return 1;
    std::printf("gamepack: %d bundle files (%d manifest rows) in %s\n", report.bundles, report.manifestRows,
                packer::BundlePacker::StreamingFolder(options.appDir).c_str());
    return 0;
}
