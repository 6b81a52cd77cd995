/*
 * Groups the files of a content folder into bundles, writes each one, and ends with the manifest
 * that lists them. Packer does the work in a fixed order: read the map, assign files to bundles,
 * settle keys and file names, import and write, then count references. References between assets
 * are rewritten during import, which also fills the dependency lists, so the lookup tables must be
 * complete before the first bundle is written and the manifest can only come last. Errors gather
 * in the report, and its error list decides whether the manifest is written.
 */
#include "resources/bundle_packer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/quil_io.h"
#include "engine/assets/asset_bundle.h"
#include "resources/asset_info.h"
#include "resources/crypt_utils.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Only Manifest bundles get a manifest row, a hashed file name and a place in the key table. Lua
// and ProtoBuf bundles have fixed file names, and content references cannot point into them.
enum class Kind { Manifest, Lua, ProtoBuf };

// Filled in stages: Collect sets the identity and the files, CheckKeys the guid and outFile of
// manifest bundles, WriteBundle the deps and size, and Run the crossRef count.
struct Bundle {
    Kind kind = Kind::Manifest;
    std::string path;  // manifest Path (with extension)
    std::string key;   // manifest key, or the bundle name of Lua and ProtoBuf bundles
    std::string outFile;
    std::string atlas;  // name of the sprite atlas made of the bundle's sprites, if any
    std::vector<std::string> files;
    std::vector<std::string> deps;
    int crossRef = 0;
    long long size = 0;
    std::string guid;
};

std::string Lower(std::string s) { return ResourceCommon::ToLower(std::move(s)); }

// The result is lower case and includes the dot: "Icons/Star.PNG" gives ".png". The dot is looked
// for in the file name alone, so one in a folder name does not count.
std::string Extension(const std::string& rel) {
    std::string name = ResourceCommon::GetFileName(rel, false);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

std::string Stem(const std::string& rel) { return ResourceCommon::GetFileName(rel, true); }

std::vector<std::string> Segments(const std::string& rel) {
    std::vector<std::string> out;
    size_t start = 0;
    // The "<=" lets a trailing slash yield a last empty segment: "a/b/" gives "a", "b" and "". An
    // empty string gives one empty segment, so the result is never empty.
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
    // Whole segments are compared, so "a/../b" is refused but "a..b/c" is not.
    for (auto& s : Segments(rel))
        if (s == "..") return true;
    return false;
}

bool ReadFile(const fs::path& p, std::string& out) {
    auto bytes = QuilIO::ReadAllBytes(p.string());
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

bool IsImage(const std::string& ext) { return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga"; }
bool IsAudio(const std::string& ext) { return ext == ".wav" || ext == ".ogg" || ext == ".mp3"; }

// Expects an extension as Extension returns it. The answer serves both as the default type of a
// reference and as part of the duplicate-name test in WriteBundle. An ".asset" file falls through
// to "TextAsset", since its real type is inside the file, so a reference that needs another type
// has to name it.
std::string DefaultType(const std::string& ext) {
    if (IsImage(ext)) return "Sprite";
    if (IsAudio(ext)) return "AudioClip";
    if (ext == ".prefab") return "ObjectTemplate";
    if (ext == ".mat") return "Material";
    return "TextAsset";
}

// The caller must have checked that four bytes exist at this position. The cast to uint8_t comes
// first because char may be signed, and a byte of 0x80 or more would otherwise spread its sign
// over the higher bits.
std::uint32_t BigEndian32(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint32_t Little(const std::string& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    // Runs from the last byte down so that the first ends up lowest: 44 AC 00 00 gives 0xAC44,
    // which is 44100. More than four bytes would not fit the result.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// Width and height from a PNG header.
bool PngSize(const std::string& b, int& w, int& h) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach just past the height: the signature takes 8, the chunk length 4, the chunk
    // name 4, and width and height 4 each. The check has to precede the reads below.
    if (b.size() < 24 || b.compare(0, 8, sig, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    w = static_cast<int>(BigEndian32(b, 16));
    h = static_cast<int>(BigEndian32(b, 20));
    // A value above the int range turns negative in the casts above, so this refuses it along with
    // zero.
    return w > 0 && h > 0;
}

// Length, frequency, channels and samples from a RIFF WAVE file.
bool WavInfo(const std::string& b, float& length, int& frequency, int& channels, int& samples) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    int blockAlign = 0;
    bool fmt = false;
    // Walks the chunks, each a 4-byte name and a 4-byte size followed by its body. Unknown chunks
    // are stepped over, and so is a "data" chunk that comes before "fmt ", because its samples
    // cannot be counted yet.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        std::uint32_t size = Little(b, at + 4, 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            channels = static_cast<int>(Little(b, body + 2, 2));
            frequency = static_cast<int>(Little(b, body + 4, 4));
            blockAlign = static_cast<int>(Little(b, body + 12, 2));
            fmt = true;
        } else if (id == "data" && fmt && blockAlign > 0 && frequency > 0) {
            // The stated size is cut to what the file really holds, so a truncated file reports
            // only the samples present. With 176400 bytes and a block of 4, samples is 44100,
            // which at 44100 Hz lasts 1 second.
            std::uint32_t bytes = std::min<std::uint64_t>(size, b.size() - body);
            samples = static_cast<int>(bytes / static_cast<std::uint32_t>(blockAlign));
            length = static_cast<float>(samples) / static_cast<float>(frequency);
            return true;
        }
        // Chunk bodies are padded to an even length and the padding is not part of size: a size of
        // 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return false;
}

// Serves one build: the tables only ever grow, so a second Run on the same object would mix two
// builds. Options and Report are held by reference and must outlive it.
class Packer {
public:
    Packer(const BundlePacker::Options& o, BundlePacker::Report& r) : opt_(o), report_(r) {}

    bool Run() {
        std::error_code ec;
        if (!fs::is_directory(opt_.contentDir, ec)) return Error("content folder '" + opt_.contentDir + "' does not exist");
        if (opt_.appDir.empty()) return Error("no app folder given");
        if (!opt_.mapFile.empty() && !LoadMap()) return false;
        if (!Collect()) return false;
        // Has to come before any bundle is written, as it fills byKey_, which Rewrite consults,
        // and sets the outFile that WriteBundle uses.
        if (!CheckKeys()) return false;

        streaming_ = BundlePacker::StreamingFolder(opt_.appDir);
        if (opt_.clean) fs::remove_all(streaming_, ec);
        fs::create_directories(streaming_, ec);
        if (ec) return Error("cannot create '" + streaming_ + "': " + ec.message());

        // Carries on after a failed bundle so that one run reports the errors of all of them. The
        // list is checked only afterwards.
        for (auto& b : bundles_) WriteBundle(*b);
        if (!report_.errors.empty()) return false;

        std::vector<ManifestRow> rows;
        // Possible only now, because deps are found while bundles are written. A bundle lists each
        // key once, so crossRef counts the bundles that refer to this one, not the single
        // references: two uses in one bundle and one in another make 2.
        for (auto& b : bundles_) {
            if (b->kind != Kind::Manifest) continue;
            for (auto& d : b->deps)
                if (auto it = byKey_.find(d); it != byKey_.end()) ++it->second->crossRef;
        }
        for (auto& b : bundles_)
            if (b->kind == Kind::Manifest) rows.push_back({b->path, b->guid, b->deps, b->crossRef, b->size});
        // Makes the row order depend on the paths alone, not on the order in which bundles were
        // created.
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.Path < b.Path; });
        std::string error;
        if (!BundlePacker::WriteManifest((fs::path(streaming_) / "mainfest.bytes").string(), rows, &error)) return Error(error);
        report_.manifestRows = static_cast<int>(rows.size());
        // The manifest counts as a written bundle but has no row of its own, so this total is
        // higher than manifestRows.
        ++report_.bundles;
        return true;
    }

private:
    // Returns false so that a caller can record and leave in one statement. Callers that ignore
    // the result record the error and go on.
    bool Error(const std::string& e) {
        report_.errors.push_back(e);
        return false;
    }

    struct MapEntry {
        std::string path;
        std::vector<std::string> patterns;
        std::string atlas;
    };

    bool LoadMap() {
        std::string text;
        if (!ReadFile(opt_.mapFile, text)) return Error("cannot read the map file '" + opt_.mapFile + "'");
        // With false as the third argument, bad JSON gives a discarded value instead of an
        // exception. The try block below deals with what can still throw: a missing "path" or
        // "files", or a value of the wrong type.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return Error("the map file is not a JSON object");
        try {
            for (auto& e : j.value("bundles", Json::array())) {
                MapEntry m;
                m.path = e.at("path").get<std::string>();
                m.patterns = e.at("files").get<std::vector<std::string>>();
                m.atlas = e.value("atlas", std::string());
                if (Unsafe(m.path)) return Error("map bundle path '" + m.path + "' leaves the content root");
                if (ResourcesManager::isBaseRes(m.path)) return Error("map bundle path 'mainfest' is reserved");
                map_.push_back(std::move(m));
            }
            excludes_ = j.value("exclude", std::vector<std::string>{});
        } catch (const std::exception& ex) {
            return Error(std::string("the map file is malformed: ") + ex.what());
        }
        return true;
    }

    // Finds the bundle with this id or creates it. kind, path and key take effect only at
    // creation. The prefixes callers put on the id ("map:", "lua:", "atlas:", "file:") keep equal
    // names from different rules apart.
    Bundle& Get(const std::string& id, Kind kind, const std::string& path, const std::string& key) {
        auto it = index_.find(id);
        if (it != index_.end()) return *it->second;
        auto b = std::make_unique<Bundle>();
        b->kind = kind;
        b->path = path;
        b->key = key;
        // Taken before the move below, which leaves b null. The reference stays valid as bundles_
        // grows, because the vector moves the owning pointers and not the bundles.
        Bundle& ref = *b;
        index_[id] = &ref;
        bundles_.push_back(std::move(b));
        return ref;
    }

    bool Collect() {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(opt_.contentDir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            // The generic form uses "/" on every platform, which Segments, the glob patterns and
            // the keys all rely on.
            std::string rel = fs::relative(it->path(), opt_.contentDir, ec).generic_string();
            auto segs = Segments(rel);
            // Tests each segment, so a folder whose name starts with a dot hides everything below
            // it.
            if (std::any_of(segs.begin(), segs.end(), [](auto& s) { return !s.empty() && s[0] == '.'; })) continue;
            // Import settings are not content of their own; ImportSettings reads them next to the
            // file they describe.
            if (Extension(rel) == ".meta") continue;
            if (std::any_of(excludes_.begin(), excludes_.end(), [&](auto& p) { return BundlePacker::GlobMatch(p, rel); })) continue;
            files.push_back(rel);
        }
        if (ec) return Error("cannot list the content folder: " + ec.message());
        // Directory order is unspecified. Sorting fixes the order of bundles and of the assets
        // inside them, so equal content is processed in the same order each time.
        std::sort(files.begin(), files.end());

        for (const std::string& rel : files) {
            auto segs = Segments(rel);
            Bundle* b = nullptr;
            // Map entries come before the folder rules below, and the first entry with a matching
            // pattern takes the file. Entries with the same path feed one bundle.
            for (auto& m : map_)
                if (std::any_of(m.patterns.begin(), m.patterns.end(), [&](auto& p) { return BundlePacker::GlobMatch(p, rel); })) {
                    AssetInfo info(m.path, "");
                    b = &Get("map:" + m.path, Kind::Manifest, m.path, info.PathWithOutSuffix());
                    b->atlas = m.atlas;
                    break;
                }
            if (!b) {
                // At least three segments means the file lies in a subfolder:
                // "LuaCode/Game/ui/a.lua" goes to the bundle "LuaCode/Game". A file directly in
                // "LuaCode" fails the test and gets a manifest bundle of its own.
                if (segs.size() >= 3 && segs[0] == "LuaCode") {
                    b = &Get("lua:" + segs[1], Kind::Lua, "", "LuaCode/" + segs[1]);
                    b->outFile = "LuaCode/" + Lower(segs[1]) + ResourceCommon::assetbundleFileSuffix;
                } else if (segs.size() >= 2 && segs[0] == "ProtoBuf") {
                    b = &Get("proto", Kind::ProtoBuf, "", "ProtoBuf");
                    b->outFile = std::string("protobuf") + ResourceCommon::assetbundleFileSuffix;
                } else if (segs.size() >= 3 && segs[0] == "Sprite") {
                    // No such file needs to exist; the path only names the manifest row.
                    // "Sprite/Icons/a/star.png" gives the path "Sprite/Icons.spriteatlas", the key
                    // "Sprite/Icons" and the atlas "Icons".
                    std::string path = "Sprite/" + segs[1] + ".spriteatlas";
                    b = &Get("atlas:" + segs[1], Kind::Manifest, path, "Sprite/" + segs[1]);
                    b->atlas = segs[1];
                } else {
                    AssetInfo info(rel, "");
                    b = &Get("file:" + rel, Kind::Manifest, rel, info.PathWithOutSuffix());
                }
            }
            b->files.push_back(rel);
            // Rewrite later finds the bundle of a referenced file through this entry, so excluded
            // and hidden files cannot be referred to.
            fileBundle_[rel] = b;
        }
        return true;
    }

    // Does not stop at the first clash, so that all of them are reported together. Lua and
    // ProtoBuf bundles are skipped, having received their file names in Collect.
    bool CheckKeys() {
        bool ok = true;
        for (auto& b : bundles_) {
            if (b->kind != Kind::Manifest) continue;
            if (ResourcesManager::isBaseRes(b->key)) {
                ok = Error("content path '" + b->path + "' would take the manifest's name");
                continue;
            }
            // emplace keeps the earlier bundle, which the message then names. Keys lack the
            // suffix, so "UI/Login.prefab" and "UI/Login.png" clash on "UI/Login".
            auto [it, fresh] = byKey_.emplace(b->key, b.get());
            if (!fresh)
                ok = Error("bundles '" + it->second->path + "' and '" + b->path + "' share the key '" + b->key +
                           "'; put them in one bundle with a map file");
            if (b->key.find('.') != std::string::npos)
                report_.warnings.push_back("bundle key '" + b->key + "' holds a '.'; queued loads refuse such paths");
            b->guid = BundlePacker::MakeGuid(b->key);
            // The file lands in the lower-case folder of its path under its guid, the same place
            // LoadPath gives for a matching manifest row.
            b->outFile = AssetInfo(b->path, b->guid).LoadPath() + ResourceCommon::assetbundleFileSuffix;
        }
        return ok;
    }

    // Content references {"asset": content path, "type"?} become bundle references and dependencies.
    void Rewrite(Json& v, Bundle& self, const std::string& file) {
        if (v.is_array()) {
            for (auto& e : v) Rewrite(e, self, file);
            return;
        }
        if (!v.is_object()) return;
        // An object is a content reference only if it holds no keys besides "asset" and "type".
        // With any further key it is walked as ordinary data, unless it also names a bundle.
        bool hasAsset = v.contains("asset") && v["asset"].is_string();
        if (hasAsset && !v.contains("bundle") &&
            std::all_of(v.items().begin(), v.items().end(), [](auto item) { return item.key() == "asset" || item.key() == "type"; })) {
            std::string target = v["asset"].get<std::string>();
            auto it = fileBundle_.find(target);
            if (it == fileBundle_.end()) {
                Error(file + ": refers to '" + target + "', which is not in the content folder");
                return;
            }
            Bundle& tb = *it->second;
            // Without a manifest row the target has no key that could be listed as a dependency.
            if (tb.kind != Kind::Manifest) {
                Error(file + ": refers to '" + target + "', whose bundle is not in the manifest");
                return;
            }
            // Must be read before v is overwritten below. A type given in the content wins over
            // the one derived from the extension.
            std::string type = v.value("type", DefaultType(Extension(target)));
            // {"asset": "UI/Login.prefab"} becomes bundle "UI/Login", asset "Login", type
            // "ObjectTemplate".
            v = Json{{"bundle", tb.key}, {"asset", Stem(target)}, {"type", type}};
            AddDep(self, tb.key);
            return;
        }
        // Already in bundle form, so the value stays as written; only its key is checked and noted
        // as a dependency.
        if (hasAsset && v.contains("bundle") && v["bundle"].is_string()) {
            std::string key = v["bundle"].get<std::string>();
            if (!byKey_.count(key))
                Error(file + ": refers to the bundle '" + key + "', which the content does not make");
            else
                AddDep(self, key);
            return;
        }
        for (auto& [k, e] : v.items()) Rewrite(e, self, file);
    }

    // A bundle does not depend on itself, and Lua and ProtoBuf bundles have no row to store
    // dependencies in. The others keep the order of first use, without repeats.
    void AddDep(Bundle& self, const std::string& key) {
        if (key == self.key || self.kind != Kind::Manifest) return;
        if (std::find(self.deps.begin(), self.deps.end(), key) == self.deps.end()) self.deps.push_back(key);
    }

    // Walks the template tree and rewrites only the "fields" of components. An "asset" key
    // elsewhere in a node is left untouched.
    void RewriteTemplate(Json& node, Bundle& self, const std::string& file) {
        if (!node.is_object()) return;
        if (node.contains("components") && node["components"].is_array())
            for (auto& c : node["components"])
                if (c.is_object() && c.contains("fields")) Rewrite(c["fields"], self, file);
        if (node.contains("children") && node["children"].is_array())
            for (auto& child : node["children"]) RewriteTemplate(child, self, file);
    }

    Json ImportSettings(const std::string& rel) {
        std::string text;
        if (!ReadFile(fs::path(opt_.contentDir) / (rel + ".meta"), text)) return Json::object();
        Json j = Json::parse(text, nullptr, false);
        // A failed parse gives a discarded value, which is not an object either, so broken JSON
        // also ends in this warning. A missing file is normal and gives an empty object, from
        // which callers take their defaults.
        if (!j.is_object()) {
            report_.warnings.push_back(rel + ".meta is not a JSON object; ignored");
            return Json::object();
        }
        return j;
    }

    // Turns one content file into assets of the bundle, chosen by extension. Names of sprites made
    // on the way are added to sprites for the atlas that WriteBundle builds.
    void Import(engine::AssetBundleBuilder& out, Bundle& b, const std::string& rel, std::vector<std::string>& sprites) {
        std::string bytes;
        if (!ReadFile(fs::path(opt_.contentDir) / rel, bytes)) {
            Error("cannot read '" + rel + "'");
            return;
        }
        const std::string ext = Extension(rel);
        const std::string name = Stem(rel);
        // Reading a JSON value of the wrong type throws. Catching it here ties the message to the
        // file and lets the remaining files be imported.
        try {
            if (ext == ".prefab") {
                Json tree = Json::parse(bytes, nullptr, false);
                if (tree.is_discarded() || !tree.is_object()) {
                    Error(rel + ": a template must be a JSON object");
                    return;
                }
                // Has to happen before the tree is moved into the builder; it also adds to the
                // deps of b.
                RewriteTemplate(tree, b, rel);
                out.AddTemplate(name, std::move(tree));
            } else if (ext == ".mat") {
                Json mat = Json::parse(bytes, nullptr, false);
                if (mat.is_discarded() || !mat.is_object()) {
                    Error(rel + ": a material must be a JSON object");
                    return;
                }
                if (mat.contains("properties")) Rewrite(mat["properties"], b, rel);
                out.AddMaterial(name, std::move(mat));
            } else if (IsImage(ext)) {
                Json meta = ImportSettings(rel);
                // For a PNG the header replaces these two values. Other image formats keep what
                // the settings say, or 0 when they say nothing.
                int w = meta.value("width", 0), h = meta.value("height", 0);
                if (ext == ".png" && !PngSize(bytes, w, h)) {
                    Error(rel + ": not a PNG file");
                    return;
                }
                out.AddTexture(name, w, h, std::move(bytes), static_cast<engine::TextureWrapMode>(meta.value("wrapMode", 0)));
                // An image without settings counts as a sprite. Any other textureType adds the
                // texture alone, which also keeps it out of the atlas.
                if (meta.value("textureType", std::string("Sprite")) == "Sprite") {
                    engine::Vector2 pivot = meta.contains("pivot") ? meta["pivot"].get<engine::Vector2>() : engine::Vector2{0.5f, 0.5f};
                    engine::Vector4 border = meta.contains("border") ? meta["border"].get<engine::Vector4>() : engine::Vector4{};
                    out.AddSprite(name, name, {0, 0, static_cast<float>(w), static_cast<float>(h)}, pivot, border,
                                  meta.value("pixelsPerUnit", 100.0f), !b.atlas.empty());
                    sprites.push_back(name);
                }
            } else if (IsAudio(ext)) {
                Json meta = ImportSettings(rel);
                float length = meta.value("length", 0.0f);
                int frequency = meta.value("frequency", 0), channels = meta.value("channels", 0), samples = meta.value("samples", 0);
                if (ext == ".wav" && !WavInfo(bytes, length, frequency, channels, samples)) {
                    Error(rel + ": not a RIFF WAVE file");
                    return;
                }
                out.AddAudioClip(name, length, frequency, channels, samples);
            } else if (ext == ".asset") {
                Json data = Json::parse(bytes, nullptr, false);
                if (data.is_discarded() || !data.is_object() || !data.contains("type") || !data["type"].is_string()) {
                    Error(rel + ": a data asset needs a \"type\"");
                    return;
                }
                // The type comes from the file itself, and missing "fields" are stored as an empty
                // object.
                out.AddRaw({{"name", name}, {"type", data["type"]}}, data.value("fields", Json::object()).dump());
            } else {
                out.AddText(name, std::move(bytes));
            }
        } catch (const std::exception& ex) {
            Error(rel + ": " + ex.what());
        }
    }

    void WriteBundle(Bundle& b) {
        engine::AssetBundleBuilder out(b.key);
        std::vector<std::string> sprites;
        // Holds name and type together, ignoring case: "star.png" and "Star.jpg" are both sprites
        // and collide, while "star.png" and "star.mat" do not. A collision only warns, and both
        // files are still imported.
        std::set<std::string> names;
        for (auto& rel : b.files) {
            if (!names.insert(Lower(Stem(rel)) + "|" + DefaultType(Extension(rel))).second)
                report_.warnings.push_back("bundle '" + b.key + "': more than one asset named '" + Stem(rel) + "'");
            Import(out, b, rel, sprites);
        }
        // Must follow the loop, which fills sprites.
        if (!b.atlas.empty()) out.AddSpriteAtlas(b.atlas, sprites);
        std::string file = (fs::path(streaming_) / b.outFile).string();
        std::string error;
        if (!out.Write(file, &error)) {
            Error("bundle '" + b.key + "': " + error);
            return;
        }
        std::error_code ec;
        // Can be read only once the file is written; the value ends up in the manifest row.
        b.size = static_cast<long long>(fs::file_size(file, ec));
        ++report_.bundles;
    }

    const BundlePacker::Options& opt_;
    BundlePacker::Report& report_;
    std::vector<MapEntry> map_;
    std::vector<std::string> excludes_;
    // Owns the bundles. The three maps below hold plain pointers into it, so nothing may be
    // removed from it while they are in use.
    std::vector<std::unique_ptr<Bundle>> bundles_;
    // By the prefixed id given to Get.
    std::map<std::string, Bundle*> index_;
    // By content path, for all kinds of bundle.
    std::map<std::string, Bundle*> fileBundle_;
    // By key, for manifest bundles only; complete after CheckKeys.
    std::map<std::string, Bundle*> byKey_;
    std::string streaming_;
};

// Matches the whole of s, not a part of it, by trying each length a star could cover and matching
// the rest from there.
bool Glob(const char* p, const char* s) {
    if (!*p) return !*s;
    if (p[0] == '*' && p[1] == '*') {
        const char* rest = p + 2;
        if (*rest == '/' && Glob(rest + 1, s)) return true;
        for (const char* t = s;; ++t) {
            if (Glob(rest, t)) return true;
            // The end of the string is tested after the attempt, so a closing "**" can also match
            // when nothing is left.
            if (!*t) return false;
        }
    }
    if (*p == '*') {
        for (const char* t = s;; ++t) {
            if (Glob(p + 1, t)) return true;
            if (!*t || *t == '/') return false;
        }
    }
    if (*p == '?') return *s && *s != '/' && Glob(p + 1, s + 1);
    // p is not at its end here, so an exhausted s compares unequal and the recursion never reads
    // past it.
    return *p == *s && Glob(p + 1, s + 1);
}

}  // namespace

bool BundlePacker::Pack(const Options& options, Report& report) { return Packer(options, report).Run(); }

std::string BundlePacker::StreamingFolder(const std::string& appDir) { return appDir + "/assets/StreamingResources"; }

// Depends on the key alone, so changed content keeps its file name, while a renamed or moved asset
// gets a new one.
std::string BundlePacker::MakeGuid(const std::string& key) { return CryptUtils::GetMd5Hash(CryptUtils::MD5{}, std::string_view(key)); }

bool BundlePacker::GlobMatch(const std::string& pattern, const std::string& path) { return Glob(pattern.c_str(), path.c_str()); }

// Adds one entry to each of the five lists per row, which keeps them parallel. Numbers are written
// as text because the lists of AssetDataStorage hold strings.
Json BundlePacker::ManifestTemplate(const std::vector<ManifestRow>& rows) {
    Json path = Json::array(), refCount = Json::array(), guid = Json::array(), dep = Json::array(), size = Json::array();
    for (auto& r : rows) {
        path.push_back(r.Path);
        refCount.push_back(std::to_string(r.RefCount));
        guid.push_back(r.Guid);
        std::string d;
        for (auto& k : r.Dep) d += (d.empty() ? "" : ",") + k;
        // A row without dependencies still needs an entry, or later rows would shift; NoneStr
        // fills the place. Two keys "A" and "B" are stored as "A,B".
        dep.push_back(r.Dep.empty() ? std::string(ResourcesManager::NoneStr) : d);
        size.push_back(std::to_string(r.Size));
    }
    return Json{{"name", ResourcesManager::mainfestStr},
                {"components", Json::array({Json{{"type", "EngineBridge.Resource.AssetDataStorage"},
                                                 {"fields", {{"Path", path}, {"RefCount", refCount}, {"Guid", guid},
                                                             {"Dep", dep}, {"Size", size}}}}})}};
}

// The bundle and the template inside it carry the same name, mainfestStr.
bool BundlePacker::WriteManifest(const std::string& file, const std::vector<ManifestRow>& rows, std::string* error) {
    engine::AssetBundleBuilder out(ResourcesManager::mainfestStr);
    out.AddTemplate(ResourcesManager::mainfestStr, ManifestTemplate(rows));
    return out.Write(file, error);
}

}  // namespace EngineBridge::Resource
