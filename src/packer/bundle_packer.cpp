/*
 * Turns a content folder into asset bundles and a manifest bundle that records path, guid,
 * dependencies, reference count and size for the bundles listed in it. Packer drives one run:
 * files are grouped into bundles by map patterns or folder rules, keys and output names are
 * settled, and then the files are imported, with content references rewritten into bundle
 * references. Grouping must finish before importing starts, because rewriting looks up targets in
 * the tables that grouping fills. Dependencies come to light during importing, so the manifest is
 * built after it, and only then does the build folder replace the output.
 */
#include "packer/bundle_packer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "services/quil_io.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/graph/node_graph.h"
#include "engine/png_codec.h"
#include "engine/utf8.h"
#include "resources/asset_info.h"
#include "resources/crypt_utils.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"

namespace packer {

namespace fs = std::filesystem;
using engine::Json;
using EngineBridge::Resource::AssetInfo;
using EngineBridge::Resource::ResourceCommon;
using EngineBridge::Resource::ResourcesManager;

namespace {

// Only Manifest bundles get a key check, a guid, dependencies and a manifest row. Lua and ProtoBuf
// bundles take a fixed output name in Collect, and content may not refer to the files in them.
enum class Kind { Manifest, Lua, ProtoBuf };

// Filled in stages: Collect sets kind, path, key, atlas and files, CheckKeys the guid and output
// name of manifest bundles, importing adds deps, WriteBundle sets the size and Build counts
// crossRef. A field read before its stage is still empty or 0.
struct Bundle {
    Kind kind = Kind::Manifest;
    std::string path;  // manifest Path (with extension)
    std::string key;   // manifest key, or the bundle name of Lua and ProtoBuf bundles
    std::string outFile;
    std::string atlas;  // name of the sprite atlas made of the bundle's sprites, if any
    std::vector<std::string> files;
    std::vector<std::string> deps;
    // Number of manifest bundles that list this one in their deps; a bundle counts once however
    // many of its files refer here, since deps holds no duplicates.
    int crossRef = 0;
    long long size = 0;
    std::string guid;
};

std::string Lower(std::string s) { return ResourceCommon::ToLower(std::move(s)); }

// Returns the last extension with its dot and in lower case, so "a/Icon.PNG" gives ".png"; a name
// without a dot gives an empty string. The type checks below compare with lower-case literals and
// rely on this form.
std::string Extension(const std::string& rel) {
    std::string name = ResourceCommon::GetFileName(rel, false);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

std::string Stem(const std::string& rel) { return ResourceCommon::GetFileName(rel, true); }

std::vector<std::string> Segments(const std::string& rel) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= so that the text after the last slash is kept even when it is empty: "a/"
    // gives "a" and "", and an empty path gives one empty segment.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        out.push_back(rel.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

bool Unsafe(const std::string& rel) {
    if (rel.empty() || rel[0] == '/' || rel[0] == '\\' || rel.find('\0') != std::string::npos) return true;
    if (rel.size() >= 2 && rel[1] == ':') return true;
    // Whole segments are compared, so "a/../b" is refused while "a..b/c" is not.
    for (auto& s : Segments(rel))
        if (s == "..") return true;
    return false;
}

constexpr size_t kMaxJsonDepth = 512;

// How deeply a JSON value nests (a scalar is 1), found without recursion.
size_t JsonDepth(const Json& root) {
    size_t deepest = 0;
    // An explicit stack of pointers into the tree stands in for call recursion, so a very deep
    // document costs heap memory rather than call stack. For {"a":[1]} the object is at depth 1,
    // the array at 2 and the number at 3, which is the result.
    std::vector<std::pair<const Json*, size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (v->is_structured())
            for (const Json& e : *v) pending.push_back({&e, depth + 1});
    }
    return deepest;
}

bool ReadFile(const fs::path& p, std::string& out) {
    auto bytes = QuilIO::ReadAllBytes(p.string());
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

bool IsImage(const std::string& ext) { return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga"; }
bool IsAudio(const std::string& ext) { return ext == ".wav" || ext == ".ogg" || ext == ".mp3"; }
bool IsVideo(const std::string& ext) { return ext == ".mp4" || ext == ".mkv" || ext == ".webm" || ext == ".mov"; }

// The type assumed for a file by its extension alone. Rewrite uses it for references that name no
// type, and WriteBundle uses it to spot assets that share a name and a type.
std::string DefaultType(const std::string& ext) {
    if (IsImage(ext)) return "Sprite";
    if (IsAudio(ext)) return "AudioClip";
    if (ext == ".prefab") return "ObjectTemplate";
    if (ext == ".mat") return "Material";
    if (ext == ".graph") return "NodeGraph";
    if (IsVideo(ext)) return "VideoClip";
    return "TextAsset";
}

// Reads a little-endian number by starting at its highest byte: the bytes 44 AC 00 00 (hex) give
// 0xAC44, which is 44100. The caller must make sure that at + bytes lies inside the string. The
// cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the higher
// bits.
std::uint32_t Little(const std::string& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// Width and height from the header of a PNG file.
bool PngSize(const fs::path& file, int& w, int& h) {
    std::string b(engine::PngCodec::kHeaderBytes, '\0');
    std::ifstream in(file, std::ios::binary);
    // A file shorter than the header fails here, so ReadSize is handed a full header.
    if (!in.read(b.data(), static_cast<std::streamsize>(b.size()))) return false;
    return engine::PngCodec::ReadSize(b, w, h);
}

// Length, frequency, channels and samples from the chunk headers of a RIFF WAVE file; the sample
// data is never read.
bool WavInfo(const fs::path& file, float& length, int& frequency, int& channels, int& samples) {
    std::error_code ec;
    const std::uint64_t total = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return false;
    auto readAt = [&](std::uint64_t at, size_t n) {
        std::string b(n, '\0');
        // A short read leaves the stream in a failed state, which would make the later seek and
        // read fail as well, so the state is reset first. An empty string tells the caller that
        // fewer than n bytes were there.
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(b.data(), static_cast<std::streamsize>(n));
        if (in.gcount() != static_cast<std::streamsize>(n)) b.clear();
        return b;
    };
    std::string head = readAt(0, 12);
    if (head.empty() || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) return false;
    int blockAlign = 0;
    bool fmt = false;
    // Walks the chunks from the end of the 12-byte RIFF header. Offsets are 64-bit, so adding a
    // 32-bit chunk size cannot wrap around and send the loop back to an earlier chunk.
    for (std::uint64_t at = 12; at + 8 <= total;) {
        std::string chunk = readAt(at, 8);
        if (chunk.empty()) return false;
        const std::uint32_t size = Little(chunk, 4, 4);
        const std::uint64_t body = at + 8;
        // The offsets used below count from the chunk body: channels at 2, sample rate at 4 and
        // block align at 12. Longer format chunks are accepted, since only their first 16 bytes
        // are read.
        if (chunk.compare(0, 4, "fmt ") == 0 && body + 16 <= total) {
            std::string f = readAt(body, 16);
            if (f.empty()) return false;
            channels = static_cast<int>(Little(f, 2, 2));
            frequency = static_cast<int>(Little(f, 4, 4));
            blockAlign = static_cast<int>(Little(f, 12, 2));
            fmt = true;
        } else if (chunk.compare(0, 4, "data") == 0 && fmt && blockAlign > 0 && frequency > 0) {
            // The declared size is capped by what the file really holds. With 176400 bytes, a
            // block align of 4 and a frequency of 44100 this gives 44100 samples and a length of 1
            // second.
            const std::uint64_t bytes = std::min<std::uint64_t>(size, total - body);
            samples = static_cast<int>(std::min<std::uint64_t>(bytes / static_cast<std::uint64_t>(blockAlign), INT32_MAX));
            length = static_cast<float>(samples) / static_cast<float>(frequency);
            return true;
        }
        // RIFF chunks are padded to an even size and the pad byte is not part of the size: a
        // 5-byte body at offset 44 is followed by the next chunk at 50, not 49.
        at = body + size + (size & 1);
    }
    return false;
}

// A pattern as a chain of steps, matched by tracking every step the path can have reached so far:
// each character of the path costs at most one pass over the steps, however many stars there are.
struct GlobStep {
    // Char matches itself, One a single character other than '/', Star a run without '/', and Deep
    // a run that may cross folders.
    enum Kind : std::uint8_t { Char, One, Star, Deep } kind;
    char c = 0;
    bool optionalFolders = false;  // "**/": the step and the '/' after it may match nothing at all
};

template <class F>
void ForEachGlobStep(std::string_view pattern, F&& step) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
            // Consumes the second star, so the lookup for '/' on the next line starts after the
            // pair.
            ++i;
            step(GlobStep{GlobStep::Deep, 0, i + 1 < pattern.size() && pattern[i + 1] == '/'});
        } else if (pattern[i] == '*') {
            step(GlobStep{GlobStep::Star});
        } else if (pattern[i] == '?') {
            step(GlobStep{GlobStep::One});
        } else {
            step(GlobStep{GlobStep::Char, pattern[i]});
        }
    }
}

// State i: the path read so far can be followed by steps[i..]; state n: the whole pattern matched.
// A star that has taken characters stays at its step as "stayed", no longer "entered": "**/" may then
// not match nothing, since the '/' must close what it took. Patterns of fewer than 64 steps keep their
// states as bits of one word; longer ones as one flag per step.
class GlobMatcher {
public:
    // The steps are counted in a first pass, because the count decides the representation. The end
    // state n needs a bit too, so 63 steps are the most that fit in 64 bits.
    explicit GlobMatcher(std::string_view pattern) {
        ForEachGlobStep(pattern, [&](const GlobStep&) { ++n_; });
        if (n_ >= 64) {
            ForEachGlobStep(pattern, [&](const GlobStep& s) { steps_.push_back(s); });
            return;
        }
        size_t i = 0;
        ForEachGlobStep(pattern, [&](const GlobStep& s) {
            const std::uint64_t bit = std::uint64_t{1} << i++;
            // For a given character, chars_ holds the bits of the steps that match it literally,
            // so one table lookup tests the whole pattern at once.
            if (s.kind == GlobStep::Char) chars_[static_cast<unsigned char>(s.c)] |= bit;
            if (s.kind == GlobStep::One) one_ |= bit;
            if (s.kind == GlobStep::Star) star_ |= bit;
            if (s.kind == GlobStep::Deep) deep_ |= bit;
            if (s.optionalFolders) optional_ |= bit;
        });
    }

    bool Match(std::string_view path) const { return n_ < 64 ? MatchWord(path) : MatchFlags(path); }

private:
    void CloseWord(std::uint64_t& entered, std::uint64_t& stayed) const {
        for (;;) {
            std::uint64_t add = (((entered | stayed) & (star_ | deep_)) << 1) | ((entered & optional_) << 2);
            add &= ~entered;
            if (!add) return;
            entered |= add;
            stayed &= ~entered;
        }
    }

    // Keeps the reachable states as two bit sets and moves them all with a few operations per
    // character. For "a*b" and "axb", with bit 0 on the right: the start is 0001, 'a' gives 0110
    // once closed, 'x' leaves 0110 by way of the star, and 'b' sets bit 3, the end state, so the
    // path matches.
    bool MatchWord(std::string_view path) const {
        std::uint64_t entered = 1, stayed = 0;
        CloseWord(entered, stayed);
        for (const char c : path) {
            const std::uint64_t at = entered | stayed;
            const bool inFolder = c != '/';
            const std::uint64_t advance = chars_[static_cast<unsigned char>(c)] | (inFolder ? one_ : 0);
            const std::uint64_t stay = (inFolder ? star_ : 0) | deep_;
            entered = (at & advance) << 1;
            // A state that was just entered is not also marked as stayed, which keeps the two sets
            // disjoint.
            stayed = at & stay & ~entered;
            if (!(entered | stayed)) return false;
            CloseWord(entered, stayed);
        }
        // The end state counts only after the last character: a path that goes on past a full
        // match has no step left to advance from there.
        return ((entered | stayed) >> n_) & 1;
    }

    bool MatchFlags(std::string_view path) const {
        enum : char { None = 0, Entered = 1, Stayed = 2 };
        const size_t n = steps_.size();
        std::vector<char> at(n + 1, None), next(n + 1, None);
        // One pass in rising order is enough here, unlike the loop in CloseWord, because closing
        // only ever marks states further on. Index i + 2 stays within the n + 1 flags, since
        // optionalFolders is set only when a '/' step follows.
        auto close = [&](std::vector<char>& set) {
            for (size_t i = 0; i < n; ++i) {
                if (set[i] == None) continue;
                if (steps_[i].kind == GlobStep::Star || steps_[i].kind == GlobStep::Deep) set[i + 1] = Entered;
                if (steps_[i].optionalFolders && set[i] == Entered) set[i + 2] = Entered;
            }
        };
        at[0] = Entered;
        close(at);
        for (const char c : path) {
            std::fill(next.begin(), next.end(), None);
            bool alive = false;
            for (size_t i = 0; i < n; ++i) {
                if (at[i] == None) continue;
                const GlobStep& s = steps_[i];
                if ((s.kind == GlobStep::Char && s.c == c) || (s.kind == GlobStep::One && c != '/')) {
                    next[i + 1] = Entered;
                } else if ((s.kind == GlobStep::Star && c != '/') || s.kind == GlobStep::Deep) {
                    if (next[i] == None) next[i] = Stayed;
                } else {
                    continue;
                }
                alive = true;
            }
            if (!alive) return false;
            close(next);
            at.swap(next);
        }
        return at[n] != None;
    }

    size_t n_ = 0;
    std::vector<GlobStep> steps_;  // patterns of 64 steps or more
    std::uint64_t chars_[256] = {};
    std::uint64_t one_ = 0, star_ = 0, deep_ = 0, optional_ = 0;
};

// Holds the state of a single run. It keeps references to the caller's options and report, so both
// must outlive it.
class Packer {
public:
    Packer(const BundlePacker::Options& o, BundlePacker::Report& r) : opt_(o), report_(r) {}

    // Build may throw, for instance from filesystem calls or on failed allocation; the exception
    // becomes a report entry, so the caller sees only the result and the report. The build folder
    // is dropped on both ways out, and after a successful publish stage_ is empty and the call
    // does nothing.
    bool Run() {
        try {
            const bool ok = Build();
            Discard(stage_);
            return ok;
        } catch (const std::exception& ex) {
            Discard(stage_);
            return Error(std::string("packing stopped: ") + ex.what());
        }
    }

private:
    // Returns false so that a caller can record and fail in one statement. Many callers ignore the
    // result and go on, which lets one run report several content problems.
    bool Error(const std::string& e) {
        report_.errors.push_back(e);
        return false;
    }

    // Everything is checked and written into a build folder beside the output; the output folder is
    // replaced only once the whole build has succeeded, so a failed run leaves the previous output as
    // it was.
    bool Build() {
        std::error_code ec;
        if (!fs::is_directory(opt_.contentDir, ec)) return Error("content folder '" + opt_.contentDir + "' does not exist");
        if (opt_.appDir.empty()) return Error("no app folder given");
        if (!opt_.mapFile.empty() && !LoadMap()) return false;
        if (!Collect()) return false;
        if (!CheckKeys()) return false;

        output_ = BundlePacker::StreamingFolder(opt_.appDir);
        const fs::path parent = output_.parent_path();
        previous_ = parent / ".StreamingResources.previous";
        // This must come before publishing, which renames the output to previous_ and needs that
        // name to be free.
        if (!RecoverPrevious()) return false;
        // The build folder has the same parent as the output, so on an ordinary layout moving it
        // into place is a rename within one file system rather than a copy.
        stage_ = parent / ".StreamingResources.build";
        fs::remove_all(stage_, ec);
        if (!ec) fs::create_directories(stage_, ec);
        if (ec) {
            // With the path cleared, Run does not try to remove the same folder again and add a
            // second message about it.
            stage_.clear();
            return Error("cannot create the build folder '" + (parent / ".StreamingResources.build").string() + "': " + ec.message());
        }

        // The loop goes through the remaining bundles even after errors, so that problems in
        // different bundles show up together; the check after it keeps a partial set from being
        // published.
        for (auto& b : bundles_) WriteBundle(*b);
        if (!report_.errors.empty()) return false;

        std::vector<ManifestRow> rows;
        // The counts need the deps of the whole set, which are complete only once the last bundle
        // has been imported. If A and B both depend on C, C ends with a crossRef of 2. The rows
        // are made in a second loop because they copy the final count.
        for (auto& b : bundles_) {
            if (b->kind != Kind::Manifest) continue;
            for (auto& d : b->deps)
                if (auto it = byKey_.find(d); it != byKey_.end()) ++it->second->crossRef;
        }
        for (auto& b : bundles_)
            if (b->kind == Kind::Manifest) rows.push_back({b->path, b->guid, b->deps, b->crossRef, b->size});
        // Bundles are held in the order of their first file, which the path of a map bundle need
        // not follow, so the rows are sorted by path here.
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.Path < b.Path; });
        std::string error;
        if (!BundlePacker::WriteManifest((stage_ / "mainfest.bytes").string(), rows, &error)) return Error(error);

        // Runs after the new bundles and the manifest are written, because a name already present
        // in the build folder wins over the old file.
        if (!opt_.clean && !KeepPreviousFiles()) return false;
        if (!Publish()) return false;
        report_.manifestRows = static_cast<int>(rows.size());
        // The extra one is the manifest bundle itself. Three manifest bundles and one Lua bundle
        // give 3 rows and 5 bundles.
        report_.bundles = static_cast<int>(bundles_.size()) + 1;
        return true;
    }

    // Failing to clean up is only a warning: by then the result of the run is already decided.
    void Discard(const fs::path& folder) {
        if (folder.empty()) return;
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec) report_.warnings.push_back("cannot remove '" + folder.string() + "': " + ec.message());
    }

    // A run stopped between moving the output aside and moving the new one in leaves only the
    // moved-aside folder: it is the output again. Beside an output it is stale.
    bool RecoverPrevious() {
        std::error_code ec;
        // The status is taken without following links, so a link whose target is gone still counts
        // as present and is not overlooked.
        if (!fs::exists(fs::symlink_status(previous_, ec))) return true;
        if (!fs::exists(fs::symlink_status(output_, ec))) {
            fs::rename(previous_, output_, ec);
            if (ec) return Error("cannot restore the previous output from '" + previous_.string() + "': " + ec.message());
            return true;
        }
        fs::remove_all(previous_, ec);
        if (ec) return Error("cannot remove the stale folder '" + previous_.string() + "': " + ec.message());
        return true;
    }

    // Without --clean the output keeps the files this build does not rewrite: they are linked (or
    // copied) into the build folder before it replaces the output.
    bool KeepPreviousFiles() {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(output_, ec))) return true;
        if (!fs::is_directory(fs::symlink_status(output_, ec))) return Error("'" + output_.string() + "' is not a folder");
        for (auto it = fs::recursive_directory_iterator(output_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path target = stage_ / it->path().lexically_relative(output_);
            std::error_code op;
            const fs::file_status own = it->symlink_status(op);
            const fs::file_status there = fs::symlink_status(target, op);
            const bool taken = fs::exists(there);
            if (fs::is_directory(own)) {
                if (!taken) fs::create_directories(target, op);
                else if (!fs::is_directory(there)) it.disable_recursion_pending();
            } else if (!taken) {
                // The lookup of a target that does not exist may have left an error in op; this
                // call replaces it with its own result, so the tests below see only real failures.
                fs::create_directories(target.parent_path(), op);
                if (!op && fs::is_symlink(own)) {
                    fs::copy_symlink(it->path(), target, op);
                } else if (!op) {
                    // A hard link keeps the data reachable after the old output is removed and
                    // costs no copying. Where linking fails, the error is cleared and the file is
                    // copied instead.
                    fs::create_hard_link(it->path(), target, op);
                    if (op) {
                        op.clear();
                        fs::copy_file(it->path(), target, op);
                    }
                }
            }
            if (op) return Error("cannot keep '" + it->path().string() + "' of the previous output: " + op.message());
        }
        // The loop also ends when the iterator reports an error, so without this check a partly
        // listed output would be taken for a complete one and files would be lost.
        if (ec) return Error("cannot list the previous output '" + output_.string() + "': " + ec.message());
        return true;
    }

    // Moves the build folder into place; the previous output is moved aside first and removed last.
    bool Publish() {
        std::error_code ec;
        const bool hadOutput = fs::exists(fs::symlink_status(output_, ec));
        if (hadOutput) {
            fs::rename(output_, previous_, ec);
            if (ec) return Error("cannot move the previous output '" + output_.string() + "' aside: " + ec.message());
        }
        fs::rename(stage_, output_, ec);
        if (ec) {
            std::error_code back;
            // Puts the old output back so that a failed move does not leave the app without one.
            // Should this rename fail too, RecoverPrevious finds the moved-aside folder on the
            // next run. stage_ is still set, so Run removes the unused build.
            if (hadOutput) fs::rename(previous_, output_, back);
            return Error("cannot move the new output into '" + output_.string() + "': " + ec.message());
        }
        stage_.clear();
        if (hadOutput) Discard(previous_);
        return true;
    }

    // One bundle entry of the map file. Patterns are compiled once on loading, since they are
    // tried against the content files one after another.
    struct MapEntry {
        std::string path;
        std::vector<GlobMatcher> patterns;
        std::string atlas;
    };

    // Fills map_ and excludes_. "path" and "files" are required in a bundle entry, while "atlas",
    // "bundles" and "exclude" may be left out. Parsing reports bad syntax through a discarded
    // value, but missing members or wrong types throw, hence the try block.
    bool LoadMap() {
        std::string text;
        if (!ReadFile(opt_.mapFile, text)) return Error("cannot read the map file '" + opt_.mapFile + "'");
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return Error("the map file is not a JSON object");
        try {
            for (auto& e : j.value("bundles", Json::array())) {
                MapEntry m;
                m.path = e.at("path").get<std::string>();
                for (auto& p : e.at("files").get<std::vector<std::string>>()) m.patterns.emplace_back(p);
                m.atlas = e.value("atlas", std::string());
                if (Unsafe(m.path)) return Error("map bundle path '" + m.path + "' leaves the content root");
                if (ResourcesManager::isBaseRes(m.path)) return Error("map bundle path 'mainfest' is reserved");
                map_.push_back(std::move(m));
            }
            for (auto& p : j.value("exclude", std::vector<std::string>{})) excludes_.emplace_back(p);
        } catch (const std::exception& ex) {
            return Error(std::string("the map file is malformed: ") + ex.what());
        }
        return true;
    }

    // Finds or creates the bundle for an id. The prefixes used by Collect ("map:", "lua:",
    // "atlas:", "file:") keep bundles from different rules apart even if their names agree. Path,
    // key and kind count only on the first call for an id. The returned reference stays valid as
    // bundles_ grows, because the bundles are held by pointer.
    Bundle& Get(const std::string& id, Kind kind, const std::string& path, const std::string& key) {
        auto it = index_.find(id);
        if (it != index_.end()) return *it->second;
        auto b = std::make_unique<Bundle>();
        b->kind = kind;
        b->path = path;
        b->key = key;
        Bundle& ref = *b;
        index_[id] = &ref;
        bundles_.push_back(std::move(b));
        return ref;
    }

    // Lists the content files and assigns them to bundles, creating bundles on first use. Hidden
    // files and folders, ".meta" files and excluded paths are left out, so a reference to one of
    // them is later reported as not being in the content folder.
    bool Collect() {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(opt_.contentDir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string rel = fs::relative(it->path(), opt_.contentDir, ec).generic_string();
            auto segs = Segments(rel);
            if (std::any_of(segs.begin(), segs.end(), [](auto& s) { return !s.empty() && s[0] == '.'; })) continue;
            if (Extension(rel) == ".meta") continue;
            if (std::any_of(excludes_.begin(), excludes_.end(), [&](auto& g) { return g.Match(rel); })) continue;
            files.push_back(rel);
        }
        if (ec) return Error("cannot list the content folder: " + ec.message());
        // Directory listing order is unspecified; sorting makes the order of bundles, and of
        // assets within them, depend on the names alone.
        std::sort(files.begin(), files.end());
        // Names end up in bundle indexes and the manifest, which hold UTF-8 text only.
        bool named = true;
        for (const std::string& rel : files)
            if (!engine::utf8::IsValid(rel)) named = Error("content file '" + engine::utf8::Printable(rel) + "': its path is not valid UTF-8");
        if (!named) return false;

        for (const std::string& rel : files) {
            auto segs = Segments(rel);
            Bundle* b = nullptr;
            // Map entries are tried in file order and the first match takes the file, so a narrow
            // pattern must stand before a broad one. A file matched here skips the folder rules
            // below.
            for (auto& m : map_)
                if (std::any_of(m.patterns.begin(), m.patterns.end(), [&](auto& g) { return g.Match(rel); })) {
                    AssetInfo info(m.path, "");
                    b = &Get("map:" + m.path, Kind::Manifest, m.path, info.PathWithOutSuffix());
                    b->atlas = m.atlas;
                    break;
                }
            if (!b) {
                // "LuaCode/Battle/init.lua" goes into the bundle with key "LuaCode/Battle" and a
                // file name starting with "LuaCode/battle". A file directly under LuaCode has only
                // two segments and gets a bundle of its own through the last branch.
                if (segs.size() >= 3 && segs[0] == "LuaCode") {
                    b = &Get("lua:" + segs[1], Kind::Lua, "", "LuaCode/" + segs[1]);
                    b->outFile = "LuaCode/" + Lower(segs[1]) + ResourceCommon::assetbundleFileSuffix;
                } else if (segs.size() >= 2 && segs[0] == "ProtoBuf") {
                    b = &Get("proto", Kind::ProtoBuf, "", "ProtoBuf");
                    b->outFile = std::string("protobuf") + ResourceCommon::assetbundleFileSuffix;
                } else if (segs.size() >= 3 && segs[0] == "Sprite") {
                    std::string path = "Sprite/" + segs[1] + ".spriteatlas";
                    b = &Get("atlas:" + segs[1], Kind::Manifest, path, "Sprite/" + segs[1]);
                    b->atlas = segs[1];
                } else {
                    AssetInfo info(rel, "");
                    b = &Get("file:" + rel, Kind::Manifest, rel, info.PathWithOutSuffix());
                }
            }
            b->files.push_back(rel);
            // Rewrite uses this table to turn a content path into its bundle, so references must
            // spell the path exactly as it is listed, including case.
            fileBundle_[rel] = b;
        }
        return true;
    }

    // Registers the manifest bundles by key and settles their guid and output file. It has to run
    // before any bundle is written: Rewrite checks keys against byKey_, and WriteBundle needs
    // outFile. Problems are collected over the whole set before it returns.
    bool CheckKeys() {
        bool ok = true;
        for (auto& b : bundles_) {
            if (b->kind != Kind::Manifest) continue;
            if (ResourcesManager::isBaseRes(b->key)) {
                ok = Error("content path '" + b->path + "' would take the manifest's name");
                continue;
            }
            auto [it, fresh] = byKey_.emplace(b->key, b.get());
            if (!fresh)
                ok = Error("bundles '" + it->second->path + "' and '" + b->path + "' share the key '" + b->key +
                           "'; put them in one bundle with a map file");
            if (b->key.find('.') != std::string::npos)
                report_.warnings.push_back("bundle key '" + b->key + "' holds a '.'; queued loads refuse such paths");
            b->guid = BundlePacker::MakeGuid(b->key);
            b->outFile = AssetInfo(b->path, b->guid).LoadPath() + ResourceCommon::assetbundleFileSuffix;
        }
        // Script bundle files are named in lower case, so module folders that differ only in case
        // would overwrite each other.
        std::map<std::string, const Bundle*> byFile;
        for (auto& b : bundles_) {
            // A bundle refused in the first loop never got an output name. It has been reported
            // already and must not collide with other refused ones over the empty name.
            if (b->outFile.empty()) continue;
            auto [it, fresh] = byFile.emplace(b->outFile, b.get());
            if (fresh) continue;
            std::string message = "'";
            message += Source(*it->second);
            message += "' and '" + Source(*b) + "' would both be written to the bundle file '" + b->outFile + "'";
            ok = Error(message);
        }
        return ok;
    }

    // Names a bundle in messages; script bundles have no manifest path, so their key stands in.
    static std::string Source(const Bundle& b) { return b.kind == Kind::Manifest ? b.path : b.key; }

    // Content references {"asset": content path, "type"?} become bundle references and dependencies.
    void Rewrite(Json& v, Bundle& self, const std::string& file) {
        if (v.is_array()) {
            for (auto& e : v) Rewrite(e, self, file);
            return;
        }
        if (!v.is_object()) return;
        bool hasAsset = v.contains("asset") && v["asset"].is_string();
        // Only an object made of nothing but "asset" and "type" is taken as a reference. With any
        // other member it is treated as ordinary data that happens to have an "asset" field, and
        // its members are visited instead.
        if (hasAsset && !v.contains("bundle") &&
            std::all_of(v.items().begin(), v.items().end(), [](auto item) { return item.key() == "asset" || item.key() == "type"; })) {
            std::string target = v["asset"].get<std::string>();
            auto it = fileBundle_.find(target);
            if (it == fileBundle_.end()) {
                Error(file + ": refers to '" + target + "', which is not in the content folder");
                return;
            }
            Bundle& tb = *it->second;
            if (tb.kind != Kind::Manifest) {
                Error(file + ": refers to '" + target + "', whose bundle is not in the manifest");
                return;
            }
            // The type is read before v is overwritten on the next line; afterwards the original
            // members are gone.
            std::string type = v.value("type", DefaultType(Extension(target)));
            v = Json{{"bundle", tb.key}, {"asset", Stem(target)}, {"type", type}};
            AddDep(self, tb.key, file);
            return;
        }
        // This is already a bundle reference. It is left as it is, but its key must belong to a
        // manifest bundle of this build, and it counts as a dependency like a rewritten one.
        if (hasAsset && v.contains("bundle") && v["bundle"].is_string()) {
            std::string key = v["bundle"].get<std::string>();
            if (!byKey_.count(key))
                Error(file + ": refers to the bundle '" + key + "', which the content does not make");
            else
                AddDep(self, key, file);
            return;
        }
        for (auto& [k, e] : v.items()) Rewrite(e, self, file);
    }

    void AddDep(Bundle& self, const std::string& key, const std::string& file) {
        // A bundle does not depend on itself, and bundles outside the manifest have no row in
        // which dependencies could be recorded.
        if (key == self.key || self.kind != Kind::Manifest) return;
        // ManifestTemplate joins the keys with ',', so a comma inside a key would read back as two
        // dependencies.
        if (key.find(',') != std::string::npos) {
            Error(file + ": needs the bundle '" + key + "', whose key holds a ',' that the manifest's dependency list cannot carry");
            return;
        }
        if (std::find(self.deps.begin(), self.deps.end(), key) == self.deps.end()) self.deps.push_back(key);
    }

    // Goes through a template node and its children and rewrites only the "fields" of components.
    // Other members stay untouched, so a node member that happens to be called "asset" is not
    // taken for a reference.
    void RewriteTemplate(Json& node, Bundle& self, const std::string& file) {
        if (!node.is_object()) return;
        if (node.contains("components") && node["components"].is_array())
            for (auto& c : node["components"])
                if (c.is_object() && c.contains("fields")) Rewrite(c["fields"], self, file);
        if (node.contains("children") && node["children"].is_array())
            for (auto& child : node["children"]) RewriteTemplate(child, self, file);
    }

    // Reads the settings file beside an asset, such as "a.png.meta" for "a.png". A missing file is
    // normal and gives an empty object, so the importer's defaults apply; one that does not hold
    // an object does the same with a warning.
    Json ImportSettings(const std::string& rel) {
        std::string text;
        if (!ReadFile(fs::path(opt_.contentDir) / (rel + ".meta"), text)) return Json::object();
        Json j = Json::parse(text, nullptr, false);
        if (!j.is_object()) {
            report_.warnings.push_back(rel + ".meta is not a JSON object; ignored");
            return Json::object();
        }
        return j;
    }

    // Text and image data are streamed from their files when the bundle is written; only JSON assets
    // are read whole, since they are parsed and rewritten.
    void Import(engine::AssetBundleBuilder& out, Bundle& b, const std::string& rel, std::vector<std::string>& sprites) {
        const fs::path source = fs::path(opt_.contentDir) / rel;
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(source, ec);
        // The file is opened once as a probe, because streamed files are otherwise not read until
        // the bundle is written. This way an unreadable file is reported by its content path.
        if (ec || !std::ifstream(source, std::ios::binary)) {
            Error("cannot read '" + rel + "'");
            return;
        }
        const std::string ext = Extension(rel);
        const std::string name = Stem(rel);
        // Nesting is bounded because rewriting and writing a tree walk it on the call stack.
        bool tooDeep = false;
        // Fails for unreadable files, bad syntax, values that are not objects and excessive
        // nesting. tooDeep separates the last case from the others, so jsonError can name the
        // depth limit instead of the general message.
        auto readJson = [&](Json& j) {
            std::string bytes;
            if (!ReadFile(source, bytes)) return false;
            j = Json::parse(bytes, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return false;
            tooDeep = JsonDepth(j) > kMaxJsonDepth;
            return !tooDeep;
        };
        auto jsonError = [&](const std::string& what) {
            Error(rel + ": " + (tooDeep ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels" : what));
        };
        try {
            if (ext == ".prefab") {
                Json tree;
                if (!readJson(tree)) {
                    jsonError("a template must be a JSON object");
                    return;
                }
                RewriteTemplate(tree, b, rel);
                out.AddTemplate(name, std::move(tree));
            } else if (ext == ".mat") {
                Json mat;
                if (!readJson(mat)) {
                    jsonError("a material must be a JSON object");
                    return;
                }
                // Only the "properties" of a material may hold content references; the rest is
                // stored as read.
                if (mat.contains("properties")) Rewrite(mat["properties"], b, rel);
                out.AddMaterial(name, std::move(mat));
            } else if (IsImage(ext)) {
                Json meta = ImportSettings(rel);
                // The settings supply the size for formats whose header is not read here, with 0
                // when absent. For a PNG the values are replaced by those in the file's own
                // header.
                int w = meta.value("width", 0), h = meta.value("height", 0);
                if (ext == ".png" && !PngSize(source, w, h)) {
                    Error(rel + ": not a PNG file");
                    return;
                }
                const auto wrap = static_cast<engine::TextureWrapMode>(meta.value("wrapMode", 0));
                if (size == 0)
                    out.AddTexture(name, w, h, {}, wrap);
                else
                    out.AddTextureFile(name, w, h, source.string(), wrap);
                // Without a setting an image counts as a sprite; any other textureType adds the
                // texture alone. The sprite covers the whole image and takes the texture's name.
                // Its name also goes into sprites, from which WriteBundle makes the atlas.
                if (meta.value("textureType", std::string("Sprite")) == "Sprite") {
                    // A pivot, border or padding of the wrong shape throws in the conversion and
                    // is reported for this file by the handler at the end.
                    engine::Vector2 pivot = meta.contains("pivot") ? meta["pivot"].get<engine::Vector2>() : engine::Vector2{0.5f, 0.5f};
                    engine::Vector4 border = meta.contains("border") ? meta["border"].get<engine::Vector4>() : engine::Vector4{};
                    engine::Vector4 padding = meta.contains("padding") ? meta["padding"].get<engine::Vector4>() : engine::Vector4{};
                    out.AddSprite(name, name, {0, 0, static_cast<float>(w), static_cast<float>(h)}, pivot, border,
                                  meta.value("pixelsPerUnit", 100.0f), !b.atlas.empty(), padding);
                    sprites.push_back(name);
                }
            } else if (IsAudio(ext)) {
                Json meta = ImportSettings(rel);
                // As with image sizes, the settings are the source for compressed formats, while a
                // WAV file's own header overrides them.
                float length = meta.value("length", 0.0f);
                int frequency = meta.value("frequency", 0), channels = meta.value("channels", 0), samples = meta.value("samples", 0);
                if (ext == ".wav" && !WavInfo(source, length, frequency, channels, samples)) {
                    Error(rel + ": not a RIFF WAVE file");
                    return;
                }
                out.AddAudioClip(name, length, frequency, channels, samples);
            } else if (IsVideo(ext)) {
                out.AddVideoClipFile(name, source.string());
            } else if (ext == ".graph") {
                Json graph;
                if (!readJson(graph)) {
                    jsonError("a node graph must be a JSON object");
                    return;
                }
                std::string text = graph.dump();
                // CheckText returns a description of the problem, or an empty string when there is
                // none. The check runs on the re-serialized text, which is also what gets stored.
                if (std::string problem = engine::NodeGraph::CheckText(text); !problem.empty()) {
                    Error(rel + ": " + problem);
                    return;
                }
                out.AddRaw({{"name", name}, {"type", engine::NodeGraph::TypeNameOf(text)}}, text);
            } else if (ext == ".asset") {
                Json data;
                // The order matters: data may be looked into only after readJson has accepted it
                // as an object. A missing "type" leaves tooDeep false, so the message names the
                // type.
                if (!readJson(data) || !data.contains("type") || !data["type"].is_string()) {
                    jsonError("a data asset needs a \"type\"");
                    return;
                }
                out.AddRaw({{"name", name}, {"type", data["type"]}}, data.value("fields", Json::object()).dump());
            } else {
                out.AddTextFile(name, source.string());
            }
        } catch (const std::exception& ex) {
            // The error stays with this file, and WriteBundle goes on to the next one.
            Error(rel + ": " + ex.what());
        }
    }

    // Imports the bundle's files in sorted order, adds the atlas if there is one and writes the
    // result into the build folder. Errors from Import do not stop it; Build checks the report
    // after the last bundle.
    void WriteBundle(Bundle& b) {
        engine::AssetBundleBuilder out(b.key);
        std::vector<std::string> sprites;
        std::set<std::string> names;
        for (auto& rel : b.files) {
            // The comparison ignores case and uses the assumed type: "Icon.png" and "icon.jpg"
            // both give "icon|Sprite" and cause a warning, while "icon.wav" next to them does not.
            // Both assets are still imported.
            if (!names.insert(Lower(Stem(rel)) + "|" + DefaultType(Extension(rel))).second)
                report_.warnings.push_back("bundle '" + b.key + "': more than one asset named '" + Stem(rel) + "'");
            Import(out, b, rel, sprites);
        }
        // The atlas lists sprite names, so it can be added only after the last file has been
        // imported.
        if (!b.atlas.empty()) out.AddSpriteAtlas(b.atlas, sprites);
        std::string file = (stage_ / b.outFile).string();
        std::string error;
        if (!out.Write(file, &error)) {
            Error("bundle '" + b.key + "': " + error);
            return;
        }
        std::error_code ec;
        // This is the size of the finished file, which goes into the manifest, not the sum of the
        // source files.
        b.size = static_cast<long long>(fs::file_size(file, ec));
        if (ec) Error("bundle '" + b.key + "': cannot read the size of the written file: " + ec.message());
    }

    const BundlePacker::Options& opt_;
    BundlePacker::Report& report_;
    std::vector<MapEntry> map_;
    std::vector<GlobMatcher> excludes_;
    // Owns the bundles; the three maps below only point into it.
    std::vector<std::unique_ptr<Bundle>> bundles_;
    // By the prefixed id that Collect uses while grouping.
    std::map<std::string, Bundle*> index_;
    std::map<std::string, Bundle*> fileBundle_;
    // By key and for manifest bundles only, so a lookup that fails also means the key may not be
    // referred to.
    std::map<std::string, Bundle*> byKey_;
    fs::path output_, stage_, previous_;
};

}  // namespace

bool BundlePacker::Pack(const Options& options, Report& report) { return Packer(options, report).Run(); }

std::string BundlePacker::StreamingFolder(const std::string& appDir) { return appDir + "/assets/StreamingResources"; }

// The digest covers the key and not the content, so a bundle keeps its guid when its files change
// and gets a new one when its key does.
std::string BundlePacker::MakeGuid(const std::string& key) { return CryptUtils::GetMd5Hash(CryptUtils::MD5{}, std::string_view(key)); }

// Compiles the pattern on each call; code that matches many paths should keep a GlobMatcher, as
// Packer does.
bool BundlePacker::GlobMatch(const std::string& pattern, const std::string& path) { return GlobMatcher(pattern).Match(path); }

// Lays the rows out as five parallel arrays, where index i belongs to the same bundle in each, so
// an entry must be added to all of them together. Numbers are stored as strings. Dependencies "a"
// and "b" become "a,b", and a row without any gets NoneStr instead of an empty string.
Json BundlePacker::ManifestTemplate(const std::vector<ManifestRow>& rows) {
    Json path = Json::array(), refCount = Json::array(), guid = Json::array(), dep = Json::array(), size = Json::array();
    for (auto& r : rows) {
        path.push_back(r.Path);
        refCount.push_back(std::to_string(r.RefCount));
        guid.push_back(r.Guid);
        std::string d;
        for (auto& k : r.Dep) d += (d.empty() ? "" : ",") + k;
        dep.push_back(r.Dep.empty() ? std::string(ResourcesManager::NoneStr) : d);
        size.push_back(std::to_string(r.Size));
    }
    return Json{{"name", ResourcesManager::mainfestStr},
                {"components", Json::array({Json{{"type", "EngineBridge.Resource.AssetDataStorage"},
                                                 {"fields", {{"Path", path}, {"RefCount", refCount}, {"Guid", guid},
                                                             {"Dep", dep}, {"Size", size}}}}})}};
}

// The manifest is an ordinary bundle that holds one template, and both carry the name mainfestStr.
// On failure the result is false and the builder's message goes to error.
bool BundlePacker::WriteManifest(const std::string& file, const std::vector<ManifestRow>& rows, std::string* error) {
    engine::AssetBundleBuilder out(ResourcesManager::mainfestStr);
    out.AddTemplate(ResourcesManager::mainfestStr, ManifestTemplate(rows));
    return out.Write(file, error);
}

}  // namespace packer
