// Writes bundle files in the container format the bundle reader opens (see docs/bundle-format.md):
// the index entry and the assets' data entries, written beside the target and renamed into place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/asset_types.h"
#include "engine/json_types.h"
#include "engine/math.h"

namespace engine {

class AssetBundleBuilder {
public:
    explicit AssetBundleBuilder(std::string bundleName);

    void AddText(const std::string& name, std::string bytes);
    // The bytes of `sourceFile` become the asset's data entry, read in pieces while the bundle is
    // written, so an entry never has to fit in memory.
    void AddTextFile(const std::string& name, std::string sourceFile);
    void AddTexture(const std::string& name, int width, int height, std::string encoded = {},
                    TextureWrapMode wrap = TextureWrapMode::Repeat);
    // The encoded image is read from `sourceFile` while the bundle is written.
    void AddTextureFile(const std::string& name, int width, int height, std::string sourceFile,
                        TextureWrapMode wrap = TextureWrapMode::Repeat);
    // `pivot` is normalised (0..1 of the rect); `border` is left, bottom, right, top in pixels.
    void AddSprite(const std::string& name, const std::string& texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                   Vector4 border = {}, float pixelsPerUnit = 100, bool packed = false);
    void AddSpriteAtlas(const std::string& name, const std::vector<std::string>& sprites);
    // The video file's bytes become the clip's data entry, read from `sourceFile` while writing.
    void AddVideoClipFile(const std::string& name, std::string sourceFile);
    void AddAudioClip(const std::string& name, float length, int frequency, int channels, int samples);
    // {"shader": name, "properties": [{"name", "type": "Float"|"Color"|"Vector"|"Texture", "value"}],
    //  "mainTextureOffset": [x,y], "mainTextureScale": [x,y]}; texture values are asset references.
    void AddMaterial(const std::string& name, Json material);
    void AddTemplate(const std::string& name, Json tree);
    // An index entry as given, with an optional data entry (tests build damaged bundles with it).
    void AddRaw(Json indexEntry, std::optional<std::string> data = std::nullopt);

    size_t assetCount() const { return assets_.size(); }
    // Written beside the target and renamed into place; false with `error` on failure.
    bool Write(const std::string& path, std::string* error = nullptr) const;

private:
    void Add(Json entry, std::optional<std::string> data, bool fromFile = false);
    struct Asset {
        Json entry;
        std::optional<std::string> data;  // the bytes, or the file they are read from
        bool fromFile = false;
    };
    std::string name_;
    std::vector<Asset> assets_;
};

}  // namespace engine
