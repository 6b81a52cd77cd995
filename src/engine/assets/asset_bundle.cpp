/*
 * Opens zip archives as asset bundles, reads their JSON index and creates assets from it on
 * demand. Opening checks the index and fills the entry list, after which the bundle is listed by
 * file identity and by its own name. LoadAsset picks an entry, LoadEntry guards and caches the
 * result, and Materialize reads the data and builds the object, calling LoadAsset again for
 * textures and sprites it depends on. File archives are closed between loads and reopened through
 * a use count; archives in memory stay open until Close, which also removes the bundle from both
 * lists.
 */
#include "engine/assets/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

#include "engine/asset_hooks.h"
#include "engine/assets/packaged_path.h"
#include "engine/assets/zip_entry.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

namespace engine {

namespace fs = std::filesystem;

ENGINE_REGISTER_TYPE(AssetBundle, "AssetBundle") {
    type.Base<Object>();
    type.Property("name", [](AssetBundle* b) { return b->bundleName(); });
    type.Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames);
    type.Method("Unload", &AssetBundle::Unload);
    type.Method("Contains", &AssetBundle::Contains);
    // Loaded assets live in the bundle until it is unloaded, so plain pointers are safe to hand out.
    type.Method("LoadAsset", [](AssetBundle* b, const std::string& name, const TypeInfo* t) { return b->LoadAsset(name, t).get(); });
    type.Method("LoadAllAssets", [](AssetBundle* b) {
        std::vector<Object*> out;
        for (auto& a : b->LoadAllAssets()) out.push_back(a.get());
        return out;
    });
}

namespace {

// Open bundles by file identity; a file is open in one bundle at a time.
std::map<std::string, AssetBundle*>& OpenBundles() {
    // Never destroyed: a bundle held by a static may close after the statics of this file are gone.
    static auto* open = new std::map<std::string, AssetBundle*>();
    return *open;
}

// Open bundles by their own name, for references (usually one a name).
std::multimap<std::string, AssetBundle*>& BundlesByName() {
    static auto* named = new std::multimap<std::string, AssetBundle*>();
    return *named;
}

// Asset references of templates and materials resolve against the open bundles.
[[maybe_unused]] const bool kResolverInstalled = [] {
    SetAssetReferenceResolver([](const Json& reference) { return AssetBundle::ResolveReference(reference); });
    return true;
}();

// The casts to unsigned char are required, as std::tolower is undefined for negative values other
// than EOF. Folding goes byte by byte, so multi-byte UTF-8 letters are not matched across case in
// the usual "C" locale.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A missing member and an explicit null both give the fallback; a value of another type throws,
// which LoadEntry reports as a damaged asset.
template <class T>
T Get(const Json& meta, const char* key, T fallback) {
    auto it = meta.find(key);
    return it == meta.end() || it->is_null() ? fallback : it->get<T>();
}

// An integer member; a value that is not an integer of that range throws like a wrong type does.
template <class T>
T GetInteger(const Json& meta, const char* key, T fallback) {
    auto it = meta.find(key);
    if (it == meta.end() || it->is_null()) return fallback;
    // Unsigned and signed values are tested apart, because a value above the int64 range would
    // turn negative if read as signed. For an int, 4294967296 fails the range test, and 1.5 is not
    // an integer, so both reach the throw.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(it->get<std::uint64_t>());
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        std::int64_t v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
    }
    throw std::runtime_error(std::string("\"") + key + "\" must be an integer in range");
}

std::string ZipError(zip_error_t* e) { return zip_error_strerror(e); }

}  // namespace

// Holds the archive open for the reads of one load (nested loads share it).
class AssetBundle::ArchiveUse {
public:
    // Acquire runs in the body, not in the initialiser list, because error_ is declared last and
    // must be constructed before it is passed.
    explicit ArchiveUse(AssetBundle& b) : bundle_(b) { ok_ = b.Acquire(error_); }
    ~ArchiveUse() {
        // Only a successful Acquire is paired with a Release; releasing after a failed one would
        // take away another holder's use.
        if (ok_) bundle_.Release();
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    AssetBundle& bundle_;
    bool ok_ = false;
    std::string error_;
};

AssetBundle::AssetBundle() = default;

AssetBundle::~AssetBundle() { Close(); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::string identity = PackagedPath::Identity(path);
    // Checked before the file is touched, so a second load of an open file fails with its own
    // message. The identity, not the path as written, is the key.
    if (OpenBundles().count(identity)) {
        Debug::LogError("The AssetBundle '" + path +
                        "' can't be loaded because another AssetBundle with the same files is already loaded.");
        return nullptr;
    }
    if (!PackagedPath::Exists(path)) {
        Debug::LogError("Unable to open archive file: " + path);
        return nullptr;
    }
    auto bundle = std::make_shared<AssetBundle>();
    std::string error;
    bool opened = false;
    // Wrong member types inside the index make the JSON library throw; catching here turns that
    // into the same logged failure and null result as a file that does not open.
    try {
        opened = bundle->Open(path, error);
    } catch (const std::exception& e) {
        error = std::string("the index is damaged: ") + e.what();
    }
    if (!opened) {
        Debug::LogError("Failed to read data for the AssetBundle '" + path + "': " + error);
        bundle->Close();
        return nullptr;
    }
    // Registration comes last, once nothing more can fail. The lists hold plain pointers, which
    // keep nothing alive, so Close has to take them out before the bundle's memory goes; a bundle
    // with an empty identity_ was not listed.
    bundle->identity_ = identity;
    OpenBundles()[identity] = bundle.get();
    BundlesByName().emplace(bundle->bundleName_, bundle.get());
    return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>(path);
    request->Begin();
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    // The lists own nothing, so shared ownership is recovered from the object itself. Bundles come
    // out in order of identity, not of loading.
    for (auto& [id, b] : OpenBundles()) out.push_back(std::static_pointer_cast<AssetBundle>(b->shared_from_this()));
    return out;
}

bool AssetBundle::Open(const std::string& path, std::string& error) {
    path_ = path;
    std::string container, entry;
    std::error_code ec;
    // When the container is a real directory the entry is an ordinary file, so the path is joined
    // and opened from disk below. A container that is not a directory takes the in-memory way and
    // leaves file_ empty, which is how Acquire and Release later tell the two apart.
    if (PackagedPath::Split(path, container, entry) && !fs::is_directory(container, ec)) {
        // A bundle inside the installed package is read whole and opened from memory.
        if (!PackagedPath::Read(path, memory_, &error)) return false;
        if (!OpenMemory(error)) return false;
    } else {
        file_ = container.empty() ? path : (fs::path(container) / entry).string();
        int code = 0;
        // The consistency check is made on this first opening; Acquire reopens without it and
        // relies on ReadEntry to compare size and checksum.
        zip_ = zip_open(file_.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!zip_) {
            zip_error_t zerr;
            zip_error_init_with_code(&zerr, code);
            error = "not a bundle archive (" + ZipError(&zerr) + ")";
            zip_error_fini(&zerr);
            return false;
        }
        archiveSize_ = fs::file_size(file_, ec);
        if (ec) {
            error = "cannot read its size";
            return false;
        }
        uses_ = 1;  // until the index is read
    }
    return ReadOpenedIndex(error);
}

bool AssetBundle::OpenMemory(std::string& error) {
    archiveSize_ = memory_.size();
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer, so the archive reads straight from memory_. That
    // string must stay unchanged for as long as zip_ is open.
    zip_source_t* src = zip_source_buffer_create(memory_.data(), memory_.size(), 0, &zerr);
    if (src) {
        zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
        // libzip takes over the source only when the open succeeds, so after a failure it must be
        // freed here, and must not be freed otherwise.
        if (!zip_) zip_source_free(src);
    }
    if (!zip_) error = "not a bundle archive (" + ZipError(&zerr) + ")";
    zip_error_fini(&zerr);
    return zip_ != nullptr;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes) {
    auto bundle = std::make_shared<AssetBundle>();
    bundle->memory_ = std::move(bytes);
    bundle->path_ = "memory";
    std::string error;
    bool opened = false;
    try {
        opened = bundle->OpenMemory(error) && bundle->ReadOpenedIndex(error);
    } catch (const std::exception& e) {
        error = std::string("the index is damaged: ") + e.what();
    }
    if (!opened) {
        Debug::LogError("Failed to read data for the AssetBundle from memory: " + error);
        bundle->Close();
        return nullptr;
    }
    // Bytes in memory have no path, so the bundle's own name serves as identity: two memory
    // bundles of the same name cannot be open together. The name is known only after the index is
    // read, hence the late check.
    std::string identity = "memory:" + bundle->bundleName_;
    if (OpenBundles().count(identity)) {
        Debug::LogError("The AssetBundle '" + bundle->bundleName_ +
                        "' can't be loaded because another AssetBundle with the same files is already loaded.");
        bundle->Close();
        return nullptr;
    }
    bundle->identity_ = identity;
    OpenBundles()[identity] = bundle.get();
    BundlesByName().emplace(bundle->bundleName_, bundle.get());
    return bundle;
}

bool AssetBundle::ReadOpenedIndex(std::string& error) {
    // Set before the result is known; when this returns false or throws, the loading functions
    // call Close, which clears it again.
    open_ = true;

    std::string indexText, why;
    bool ok = ReadEntry(kIndexEntry, indexText, why);
    if (!ok) error = std::string("no readable index ") + kIndexEntry + (why.empty() ? "" : " (" + why + ")");
    else ok = ReadIndex(indexText, error);
    if (!file_.empty()) {
        // The index is all an open bundle keeps; the file is opened again for reads.
        uses_ = 0;
        Release();
    }
    if (!ok) entries_.clear();
    return ok;
}

bool AssetBundle::ReadIndex(const std::string& text, std::string& error) {
    Json index = Json::parse(text, nullptr, false);
    if (index.is_discarded() || !index.is_object()) {
        error = "the index is not a JSON object";
        return false;
    }
    auto version = index.find("version");
    // An unsigned version is compared as unsigned, since 2^64 - 1 read as a signed number would be
    // -1 and pass as old. Older versions are accepted, newer ones refused.
    bool newer = version != index.end() && (version->is_number_unsigned()
                                                ? version->get<std::uint64_t>() > static_cast<std::uint64_t>(kVersion)
                                                : version->is_number_integer() && version->get<std::int64_t>() > kVersion);
    if (index.value("format", Json()) != kFormat || version == index.end() || !version->is_number_integer() || newer) {
        error = "unknown bundle format or version";
        return false;
    }
    if (!index.contains("assets") || !index["assets"].is_array()) {
        error = "the index has no \"assets\" array";
        return false;
    }
    if (index.contains("name") && !index["name"].is_string()) {
        error = "the index's \"name\" is not text";
        return false;
    }
    bundleName_ = index.value("name", std::string());
    const TypeInfo* assetType = TypeOf<Asset>();
    for (auto& a : index["assets"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("type") ||
            !a["type"].is_string()) {
            error = "an index entry lacks its name or type";
            return false;
        }
        Entry e;
        e.name = a["name"].get<std::string>();
        e.typeName = a["type"].get<std::string>();
        if (a.contains("entry")) {
            zip_stat_t st;
            zip_stat_init(&st);
            // The data must exist when the bundle opens, and its size and checksum are kept for
            // ReadEntry to compare on later reads. A missing file fails the whole bundle, even for
            // an entry whose type would be skipped below.
            if (!a["entry"].is_string() || zip_stat(zip_, a["entry"].get<std::string>().c_str(), 0, &st) != 0) {
                error = "the data of asset '" + e.name + "' is missing";
                return false;
            }
            e.data = a["entry"].get<std::string>();
            e.dataSize = st.size;
            e.dataCrc = st.crc;
        }
        e.type = TypeRegistry::Get().Find(e.typeName);
        // An unknown type costs only its own entry, so a bundle may list types this program does
        // not register and still open.
        if (!e.type || !e.type->IsSubclassOf(assetType)) {
            Debug::LogWarning("AssetBundle '" + path_ + "': skipping asset '" + e.name + "' of unknown type '" +
                              e.typeName + "'");
            continue;
        }
        // Moved, not copied: a copy of deeply nested members would recurse.
        e.meta = std::move(a);
        entries_.push_back(std::move(e));
    }
    return true;
}

// May be called repeatedly, and on a bundle that opened only partly: each step checks for or
// tolerates work already done. The archive is discarded before memory_ is cleared because it may
// be reading from that buffer.
void AssetBundle::Close() {
    if (zip_) {
        zip_discard(zip_);
        zip_ = nullptr;
    }
    uses_ = 0;
    open_ = false;
    memory_.clear();
    memory_.shrink_to_fit();
    if (!identity_.empty()) {
        auto it = OpenBundles().find(identity_);
        // The pointer is compared before erasing, so that the bundle removes its own listing and
        // no other. In the name list several bundles may share the key, hence the search through
        // the range.
        if (it != OpenBundles().end() && it->second == this) OpenBundles().erase(it);
        auto [from, to] = BundlesByName().equal_range(bundleName_);
        for (auto n = from; n != to; ++n)
            if (n->second == this) {
                BundlesByName().erase(n);
                break;
            }
        identity_.clear();
    }
}

bool AssetBundle::Acquire(std::string& error) {
    if (!open_) {
        error = "the bundle is not open";
        return false;
    }
    // The order of the test matters: for a memory bundle the count is not touched. For a file the
    // first use finds 0, counts to 1 and goes on to open; a nested use finds 1, counts to 2 and
    // shares the open archive.
    if (file_.empty() || uses_++ > 0) return true;  // from memory the archive stays open
    int code = 0;
    zip_ = zip_open(file_.c_str(), ZIP_RDONLY, &code);
    if (!zip_) {
        // Undoes the increment above, so the next Acquire tries to open the file again instead of
        // taking it for open.
        uses_ = 0;
        zip_error_t zerr;
        zip_error_init_with_code(&zerr, code);
        error = "cannot open " + file_ + " again (" + ZipError(&zerr) + ")";
        zip_error_fini(&zerr);
        return false;
    }
    return true;
}

void AssetBundle::Release() {
    // With a count of 2 this drops to 1 and the archive stays open; the next call finds 1 and
    // falls through to close the file. Memory archives leave here with zip_ untouched.
    if (file_.empty() || uses_ > 1) {
        if (uses_ > 0) --uses_;
        return;
    }
    uses_ = 0;
    if (zip_) {
        zip_discard(zip_);
        zip_ = nullptr;
    }
}

bool AssetBundle::ReadEntry(const std::string& entry, std::string& out, std::string& error, const Entry* expect) {
    if (!zip_) {
        error = "the archive is not open";
        return false;
    }
    if (expect) {
        // The file is opened again for reads: it must still hold what the open saw.
        zip_stat_t st;
        zip_stat_init(&st);
        // Without this test, a file replaced on disk between two loads could supply data that does
        // not match the index read at opening. The index itself is read without `expect`, as
        // nothing is known of it yet.
        if (zip_stat(zip_, entry.c_str(), 0, &st) != 0 || st.size != expect->dataSize || st.crc != expect->dataCrc) {
            error = "the file changed since the bundle was opened";
            return false;
        }
    }
    return ReadZipEntry(zip_, entry, archiveSize_, out, error);
}

// Decides whether an entry may answer a request for `type`. Null, Object and Asset accept every
// entry. GameObject is special: the entries are assets, not scene objects, so the entry's kind
// must be marked instantiable instead of deriving from the type.
bool AssetBundle::Fits(const Entry& e, const TypeInfo* type) {
    if (!type || type == TypeOf<Object>() || type == TypeOf<Asset>()) return true;
    if (type == TypeOf<GameObject>()) {
        const AssetKind* kind = FindAssetKind(e.type);
        return kind && kind->instantiable;
    }
    return e.type->IsSubclassOf(type);
}

std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& name, const TypeInfo* type) {
    if (!open_) {
        Debug::LogError("AssetBundle '" + path_ + "' is not open; cannot load '" + name + "'");
        return nullptr;
    }
    Entry* found = nullptr;
    // The first pass wants the exact name and the second ignores case, so "Icon" is preferred over
    // "icon" when both exist and "Icon" was asked for. The type takes part in the match: a texture
    // and a sprite both named "hero" are told apart by it, and without a type the earlier entry
    // wins.
    for (auto& e : entries_)
        if (e.name == name && Fits(e, type)) {
            found = &e;
            break;
        }
    if (!found)
        for (auto& e : entries_)
            if (EqualsNoCase(e.name, name) && Fits(e, type)) {
                found = &e;
                break;
            }
    if (!found) return nullptr;
    // A cached asset is shared by all callers. One that was destroyed, by UnloadAsset for
    // instance, counts as absent and is built anew.
    if (found->loaded && !found->loaded->IsDestroyed()) return found->loaded;
    if (found->loading) return nullptr;  // an index that refers to itself
    return LoadEntry(*found);
}

std::shared_ptr<Object> AssetBundle::LoadEntry(Entry& e) {
    // Marks the entry while its dependencies load, so that LoadAsset returns null on reaching it
    // again instead of recursing without end. The catch below lets the flag be cleared after a
    // failure too. A failed entry is not cached, so the next request tries again.
    e.loading = true;
    std::shared_ptr<Object> obj;
    try {
        obj = Materialize(e);
    } catch (const std::exception& ex) {
        Debug::LogError("AssetBundle '" + path_ + "': asset '" + e.name + "' is damaged: " + ex.what());
        obj = nullptr;
    }
    e.loading = false;
    if (obj) {
        obj->set_name(e.name);
        e.loaded = obj;
    }
    return obj;
}

std::shared_ptr<Object> AssetBundle::Materialize(Entry& e) {
    const Json& m = e.meta;
    std::string data;
    if (!e.data.empty()) {
        // The use covers just this read; the archive may be closed again before dependencies are
        // loaded, and LoadAllAssets keeps an outer use to avoid that.
        ArchiveUse use(*this);
        if (!use.ok()) throw std::runtime_error(use.error());
        std::string why;
        if (!ReadEntry(e.data, data, why, &e)) throw std::runtime_error("its data cannot be read: " + why);
    }
    // Registered loaders come before the classes handled below, and FindAssetKind also looks at
    // base types, so a derived type can be loaded by its base's loader. A null result is turned
    // into a throw for LoadEntry to log.
    if (const AssetKind* kind = FindAssetKind(e.type); kind && kind->load) {
        auto asset = kind->load(e.name, std::move(data), bundleName_ + "/" + e.name);
        if (!asset) throw std::runtime_error("its data is not a valid " + e.typeName);
        return asset;
    }
    // The null pointer passed in carries only a type for the lambda to deduce; it is not
    // dereferenced.
    auto isType = [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return e.type->IsSubclassOf(TypeOf<T>());
    };
    if (isType(static_cast<TextAsset*>(nullptr))) return std::make_shared<TextAsset>(e.name, std::move(data));
    if (isType(static_cast<Texture2D*>(nullptr))) {
        // Width and height come from the index and the file is stored undecoded, so loading a
        // texture does not pay for decoding its pixels.
        auto t = std::make_shared<Texture2D>(e.name, GetInteger(m, "width", 0), GetInteger(m, "height", 0));
        t->set_wrapMode(static_cast<TextureWrapMode>(GetInteger(m, "wrapMode", 0)));
        t->set_encodedData(std::move(data));
        return t;
    }
    if (isType(static_cast<Sprite*>(nullptr))) {
        auto s = std::make_shared<Sprite>();
        std::string textureName = Get<std::string>(m, "texture", "");
        auto texture = std::dynamic_pointer_cast<Texture2D>(LoadAsset(textureName, TypeOf<Texture2D>()));
        // A sprite whose named texture cannot be loaded fails as a whole, whereas an atlas below
        // warns about a missing sprite and goes on with the rest.
        if (!textureName.empty() && !texture) throw std::runtime_error("its texture '" + textureName + "' is missing");
        s->set_texture(texture);
        Rect rect = Get(m, "rect", Rect{});
        s->set_rect(rect);
        // Without its own textureRect the sprite uses `rect` for both.
        s->set_textureRect(Get(m, "textureRect", rect));
        Vector2 pivot = Get(m, "pivot", Vector2{0.5f, 0.5f});
        // The index gives the pivot as a fraction of the rect, the sprite keeps it in pixels:
        // (0.5, 0.5) in a 64 x 32 rect becomes (32, 16).
        s->set_pivot({pivot.x * rect.width, pivot.y * rect.height});
        s->set_border(Get(m, "border", Vector4{}));
        s->set_pixelsPerUnit(Get(m, "pixelsPerUnit", 100.0f));
        s->set_packed(Get(m, "packed", false));
        return s;
    }
    if (isType(static_cast<SpriteAtlas*>(nullptr))) {
        auto a = std::make_shared<SpriteAtlas>();
        for (auto& n : Get(m, "sprites", std::vector<std::string>{})) {
            auto s = std::dynamic_pointer_cast<Sprite>(LoadAsset(n, TypeOf<Sprite>()));
            if (s)
                a->AddSprite(s);
            else
                Debug::LogWarning("AssetBundle '" + path_ + "': atlas '" + e.name + "' lists a missing sprite '" + n + "'");
        }
        return a;
    }
    if (isType(static_cast<AudioClip*>(nullptr))) {
        auto c = std::make_shared<AudioClip>();
        c->Set(Get(m, "length", 0.0f), GetInteger(m, "frequency", 0), GetInteger(m, "channels", 0),
               GetInteger(m, "samples", 0));
        return c;
    }
    if (isType(static_cast<Material*>(nullptr))) return Material::Parse(data);
    // Other registered assets (data assets) carry their registered fields.
    if (!e.type->factory) throw std::runtime_error("type '" + e.typeName + "' cannot be created");
    auto obj = e.type->factory();
    Json parsed;
    if (!data.empty()) {
        parsed = Json::parse(data, nullptr, false);
        if (parsed.is_discarded()) throw std::runtime_error("its fields are not JSON");
    }
    static const Json kNoFields = Json::object();
    auto inIndex = m.find("fields");
    // The entry's data file wins over "fields" in the index record, and with neither the object
    // keeps its factory defaults. A reference is bound, so the JSON is not copied.
    const Json& fields = !data.empty() ? parsed : inIndex != m.end() ? *inIndex : kNoFields;
    std::string error;
    // No object resolver is passed, so an object field with any value but null makes the asset
    // fail.
    if (!obj || !ApplyFields(*obj, *e.type, fields, error)) throw std::runtime_error(error);
    return obj;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const TypeInfo* type) {
    std::vector<std::shared_ptr<Object>> out;
    if (!open_) return out;
    // One opening of the file serves every entry.
    ArchiveUse use(*this);
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // Loading by name would find the first match twice when two entries share a name, so the
        // entry goes straight to LoadEntry. One that fails is logged there and left out of the
        // list.
        if (!Fits(e, type)) continue;
        // Load this very entry (a name may be shared by a texture and its sprite).
        if (!(e.loaded && !e.loaded->IsDestroyed())) LoadEntry(e);
        if (e.loaded && !e.loaded->IsDestroyed()) out.push_back(e.loaded);
    }
    return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
    return out;
}

bool AssetBundle::Contains(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
}

// With true, the loaded assets are destroyed first, while entries_ still refers to them; with
// false they are left undestroyed. A second call on a destroyed bundle does nothing.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (IsDestroyed()) return;
    if (unloadAllLoadedObjects)
        for (auto& e : entries_)
            if (e.loaded && !e.loaded->IsDestroyed()) Object::DestroyImmediate(e.loaded.get());
    Object::DestroyImmediate(this);
}

void AssetBundle::DestroyNow() {
    // Lets go of the assets without destroying them, so one that has another owner outlives the
    // bundle.
    for (auto& e : entries_) e.loaded.reset();
    entries_.clear();
    Close();
    MarkDestroyed();
}

void AssetBundle::UnloadAsset(Object* asset) {
    if (IsNull(asset)) return;
    const AssetKind* kind = FindAssetKind(asset->GetTypeInfo());
    // Kinds marked instantiable are refused along with scene objects, components and bundles; the
    // exception goes to the caller. For an allowed asset the bundle's entry stays, and LoadAsset
    // builds it again when next asked.
    if ((kind && kind->instantiable) || dynamic_cast<AssetBundle*>(asset) ||
        dynamic_cast<GameObject*>(asset) || dynamic_cast<Component*>(asset))
        throw std::invalid_argument(
            "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components / "
            "AssetBundles or GameObjects");
    Object::DestroyImmediate(asset);
}

Object* AssetBundle::ResolveReference(const Json& reference) {
    if (!reference.is_object()) return nullptr;
    auto b = reference.find("bundle");
    auto a = reference.find("asset");
    if (b == reference.end() || a == reference.end() || !b->is_string() || !a->is_string()) return nullptr;
    const TypeInfo* type = nullptr;
    if (auto t = reference.find("type"); t != reference.end() && t->is_string()) {
        type = TypeRegistry::Get().Find(t->get<std::string>());
        // A type that is named but not registered fails the reference; falling back to any type
        // could return a different asset of the same name. A reference without a type takes the
        // first entry that matches by name.
        if (!type) return nullptr;
    }
    // Of several open bundles of one name, the first by file identity answers.
    auto [from, to] = BundlesByName().equal_range(b->get<std::string>());
    AssetBundle* first = nullptr;
    for (auto n = from; n != to; ++n)
        if (!first || n->second->identity_ < first->identity_) first = n->second;
    return first ? first->LoadAsset(a->get<std::string>(), type).get() : nullptr;
}

// ---- AssetBundleCreateRequest ----

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path) : path_(std::move(path)) {
    // The work captures `this`, so the request must still exist when it runs. A load that fails
    // leaves bundle_ null.
    SetWork([this] { bundle_ = AssetBundle::LoadFromFile(path_); });
}

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::assetBundle() {
    // Asking early forces the load to complete instead of returning null for a request still under
    // way; null therefore means failure.
    if (!isDone()) ForceComplete();
    return bundle_;
}

}  // namespace engine
