/*
 * Collects assets as index entries with optional data, then turns the whole list into one ZIP
 * archive. The typed adders shape the JSON and hand it to Add, which appends it to assets_ in call
 * order, so that order becomes the index order. Nothing touches the disk until Write, which
 * changes no members and can run again on the same list. Source files are therefore read at that
 * time, not when they are added.
 */
#include "engine/assets/asset_bundle_builder.h"

#include <zip.h>

#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

AssetBundleBuilder::AssetBundleBuilder(std::string bundleName) : name_(std::move(bundleName)) {}

void AssetBundleBuilder::Add(Json entry, std::optional<std::string> data, bool fromFile) {
    // The number is the asset's position in the list, not a count of data entries: after one asset
    // without data, the next one with data gets "assets/1". A name already given through AddRaw is
    // kept.
    if (data && !entry.contains("entry")) entry["entry"] = "assets/" + std::to_string(assets_.size());
    assets_.push_back({std::move(entry), std::move(data), fromFile});
}

void AssetBundleBuilder::AddText(const std::string& name, std::string bytes) {
    Add({{"name", name}, {"type", "TextAsset"}}, std::move(bytes));
}

void AssetBundleBuilder::AddTextFile(const std::string& name, std::string sourceFile) {
    Add({{"name", name}, {"type", "TextAsset"}}, std::move(sourceFile), true);
}

void AssetBundleBuilder::AddTextureFile(const std::string& name, int width, int height, std::string sourceFile,
                                        TextureWrapMode wrap) {
    // The wrap mode is stored as its enum number, so renumbering TextureWrapMode would change the
    // meaning of bundles already written.
    Add({{"name", name}, {"type", "Texture2D"}, {"width", width}, {"height", height}, {"wrapMode", static_cast<int>(wrap)}},
        std::move(sourceFile), true);
}

void AssetBundleBuilder::AddTexture(const std::string& name, int width, int height, std::string encoded,
                                    TextureWrapMode wrap) {
    Json e{{"name", name}, {"type", "Texture2D"}, {"width", width}, {"height", height}, {"wrapMode", static_cast<int>(wrap)}};
    // An empty image leaves the asset with no data entry at all, where AddText with empty bytes
    // still gets a zero-length one.
    if (encoded.empty())
        Add(std::move(e), std::nullopt);
    else
        Add(std::move(e), std::move(encoded));
}

void AssetBundleBuilder::AddSprite(const std::string& name, const std::string& texture, Rect rect, Vector2 pivot,
                                   Vector4 border, float pixelsPerUnit, bool packed) {
    Add({{"name", name}, {"type", "Sprite"}, {"texture", texture}, {"rect", rect}, {"pivot", pivot},
         {"border", Json::array({border.x, border.y, border.z, border.w})}, {"pixelsPerUnit", pixelsPerUnit},
         {"packed", packed}},
        std::nullopt);
}

void AssetBundleBuilder::AddSpriteAtlas(const std::string& name, const std::vector<std::string>& sprites) {
    Add({{"name", name}, {"type", "SpriteAtlas"}, {"sprites", sprites}}, std::nullopt);
}

void AssetBundleBuilder::AddAudioClip(const std::string& name, float length, int frequency, int channels, int samples) {
    Add({{"name", name}, {"type", "AudioClip"}, {"length", length}, {"frequency", frequency}, {"channels", channels},
         {"samples", samples}},
        std::nullopt);
}

void AssetBundleBuilder::AddVideoClipFile(const std::string& name, std::string sourceFile) {
    Add({{"name", name}, {"type", "VideoClip"}}, std::move(sourceFile), true);
}

void AssetBundleBuilder::AddMaterial(const std::string& name, Json material) {
    Add({{"name", name}, {"type", "Material"}}, material.dump());
}

void AssetBundleBuilder::AddTemplate(const std::string& name, Json tree) {
    Add({{"name", name}, {"type", "ObjectTemplate"}}, tree.dump());
}

void AssetBundleBuilder::AddRaw(Json indexEntry, std::optional<std::string> data) { Add(std::move(indexEntry), std::move(data)); }

bool AssetBundleBuilder::Write(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmp = path + ".tmp";
    fs::remove(tmp, ec);

    Json index{{"format", AssetBundle::kFormat}, {"version", AssetBundle::kVersion}, {"name", name_}, {"assets", Json::array()}};
    for (auto& a : assets_) index["assets"].push_back(a.entry);
    // libzip does not copy buffer sources and reads them in zip_close, so this string must live
    // until then, as must the data in assets_.
    const std::string indexText = index.dump(1);

    int code = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) return fail("cannot create " + tmp);
    auto add = [&](const std::string& name, const std::string& bytes, bool fromFile = false) {
        zip_source_t* src = fromFile ? zip_source_file(za, bytes.c_str(), 0, -1) : zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src) return false;
        if (zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns the source only once the add succeeds; after a failure it is still
            // ours to free.
            zip_source_free(src);
            return false;
        }
        return true;
    };
    bool ok = add(AssetBundle::kIndexEntry, indexText);
    // Add has ensured that an asset with data has an "entry" key. If two assets share an entry
    // name, the later bytes replace the earlier ones.
    for (auto& a : assets_)
        if (ok && a.data) ok = add(a.entry.at("entry").get<std::string>(), *a.data, a.fromFile);
    if (!ok) {
        zip_discard(za);
        fs::remove(tmp, ec);
        return fail("cannot add entries to " + tmp);
    }
    if (zip_close(za) != 0) {
        // A failed zip_close leaves the archive open, so the message is copied first and the
        // handle then discarded.
        std::string why = zip_strerror(za);
        zip_discard(za);
        fs::remove(tmp, ec);
        return fail("cannot write " + tmp + ": " + why);
    }
    // Until this rename, a bundle already at the path stays untouched, whichever earlier step
    // fails.
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail("cannot move the bundle into place at " + path);
    }
    return true;
}

}  // namespace engine
