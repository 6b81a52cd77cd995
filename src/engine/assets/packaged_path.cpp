/*
 * Finds and reads files that lie either on disk or inside a package. Split is the base of every
 * public call: it cuts the path into container and entry, and a container that is a folder is then
 * handled through the file system, one that is an archive through libzip. No state is kept between
 * calls, so an archive is opened and discarded again within each one.
 */
#include "engine/assets/packaged_path.h"

#include "engine/assets/zip_entry.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool HasParentSegment(const std::string& rel) {
    size_t start = 0;
    // Both slash kinds separate segments. For "assets/../x" the second segment matches, while
    // "a..b" is an ordinary name. At the last segment `end` becomes the size, so `start` passes it
    // and the loop ends.
    while (start <= rel.size()) {
        size_t end = rel.find_first_of("/\\", start);
        if (end == std::string::npos) end = rel.size();
        if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

bool ReadPlain(const std::string& path, std::string& out, std::string* error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (error) *error = "no file " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only the input stream is checked: inserting an empty file's buffer sets the fail bit on
    // `ss`, yet an empty file is a valid result. `out` is assigned only on success.
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    out = ss.str();
    return true;
}

bool ReadArchiveEntry(const std::string& archive, const std::string& entry, std::string& out, std::string* error) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        if (error) *error = "cannot open package " + archive;
        return false;
    }
    std::error_code ec;
    const std::uint64_t archiveSize = fs::file_size(archive, ec);
    std::string why;
    // If the size cannot be determined the entry is not read at all, and the message then carries
    // no detail after the package name.
    bool ok = !ec && ReadZipEntry(za, entry, archiveSize, out, why);
    if (!ok && error) *error = "cannot read " + entry + " of package " + archive + (why.empty() ? "" : ": " + why);
    zip_discard(za);
    return ok;
}

}  // namespace

bool PackagedPath::Split(const std::string& path, std::string& container, std::string& entry, std::string* error) {
    size_t bang = path.find("!assets");
    if (bang == std::string::npos) return false;
    // Skips "!" and the six letters of "assets". In "X!assets/rel" `bang` is 1 and `after` is 8,
    // the slash; "X!assets" alone also splits, while "X!assetsfoo" does not.
    size_t after = bang + 1 + 6;
    if (after != path.size() && path[after] != '/') return false;
    container = path.substr(0, bang);
    entry = path.substr(bang + 1);
    if (HasParentSegment(entry)) {
        if (error) *error = "packaged path leaves the package: " + path;
        return false;
    }
    return true;
}

bool PackagedPath::IsPackaged(const std::string& path) {
    std::string c, e;
    return Split(path, c, e);
}

bool PackagedPath::Exists(const std::string& path) {
    std::string container, entry;
    std::error_code ec;
    if (!Split(path, container, entry)) return path.find("!assets") == std::string::npos && fs::is_regular_file(path, ec);
    if (fs::is_directory(container, ec)) return fs::is_regular_file(fs::path(container) / entry, ec);
    if (!fs::is_regular_file(container, ec)) return false;
    int code = 0;
    zip_t* za = zip_open(container.c_str(), ZIP_RDONLY, &code);
    if (!za) return false;
    // The result is an index or -1, so 0 is a valid hit.
    bool found = zip_name_locate(za, entry.c_str(), 0) >= 0;
    zip_discard(za);
    return found;
}

bool PackagedPath::Read(const std::string& path, std::string& out, std::string* error) {
    std::string container, entry, splitError;
    // False means either a plain path or a refused one; only the refusal fills `splitError`, so it
    // must not fall through to ReadPlain.
    if (!Split(path, container, entry, &splitError)) {
        if (!splitError.empty()) {
            if (error) *error = splitError;
            return false;
        }
        return ReadPlain(path, out, error);
    }
    std::error_code ec;
    if (fs::is_directory(container, ec)) return ReadPlain((fs::path(container) / entry).string(), out, error);
    return ReadArchiveEntry(container, entry, out, error);
}

std::string PackagedPath::Identity(const std::string& path) {
    // weakly_canonical also accepts paths whose last parts do not exist; on an error the path is
    // used as given.
    auto canonical = [](const fs::path& p) {
        std::error_code ec;
        std::string c = fs::weakly_canonical(p, ec).string();
        return ec || c.empty() ? p.string() : c;
    };
    std::string container, entry;
    std::error_code ec;
    if (!Split(path, container, entry)) return canonical(path);
    // A file in a folder package gets the same identity as its plain path, so both spellings count
    // as one file.
    if (fs::is_directory(container, ec)) return canonical(fs::path(container) / entry);
    return canonical(container) + "!" + entry;
}

}  // namespace engine
