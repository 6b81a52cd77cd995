/*
 * Reads and replaces whole files, creates parent folders and lists folders in a fixed order. A
 * replacement goes to a temporary file beside the target, which is renamed over the target only
 * after it closed without error. The one piece of state kept between calls is the counter that
 * numbers these temporary files.
 */
#include "services/file_system.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "services/path_utils.h"

namespace fs = std::filesystem;

namespace services::files {

std::string_view StripUtf8Bom(std::string_view text) {
    // substr clamps to the text's length, so text shorter than the mark is left as it is.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    return text;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // A missing path or a folder gives none, while a regular file that cannot be opened throws.
    if (!IsRegularFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open file for reading: " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read file: " + path);
    return std::move(ss).str();
}

void ReplaceFileContent(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw std::runtime_error("empty file path");
    CreateFolderOf(path);
    static std::atomic<unsigned> serial{0};
    // Process id and counter keep parallel writers of one path apart, as in "a.txt.~412_0".
    const std::string temp = path + ".~" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only here.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw std::runtime_error("cannot write file: " + path);
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw fs::filesystem_error("cannot replace file", path, ec);
    }
}

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

void CreateFolderOf(const std::string& path) {
    auto folder = fs::path(path).parent_path();
    // A bare name such as "a.txt" has no folder part, so nothing is created.
    if (!folder.empty() && !fs::exists(folder)) fs::create_directories(folder);
}

std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
    std::vector<fs::directory_entry> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

bool CopiesIntoItself(const std::string& source, const std::string& destination) {
    return PathUtils::IsWithinFolder(source, destination);
}

}  // namespace services::files
