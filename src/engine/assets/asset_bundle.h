// Asset bundles: files of our own container format (a ZIP archive holding the index "bundle.json"
// and the asset entries; see docs/bundle-format.md), opened synchronously or asynchronously.
// A file can be open in one bundle at a time. An open bundle keeps its index, not the file: the file
// is opened again while entries are read, so open bundles cost no file descriptors. Unloading with the
// loaded objects destroys every asset taken out of the bundle; instances made from its templates
// survive. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/json_types.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"

struct zip;

namespace engine {

class AssetBundleCreateRequest;

class AssetBundle : public Object {
public:
    static constexpr const char* kIndexEntry = "bundle.json";
    static constexpr const char* kFormat = "gamehost-bundle";
    static constexpr int kVersion = 1;

    AssetBundle();
    ~AssetBundle() override;

    // Null with a console error when the file is missing or damaged, or already open in a bundle.
    // The path may be a packaged path ("X!assets/rel").
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    // Completes no earlier than the next frame; reading its bundle first forces it to complete.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    // A bundle from the bytes of its file (a download); null with a console error when they are not
    // a bundle, or a bundle of that name is already open from memory.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    // The bundle's own name from its index (the packer writes the bundle key).
    const std::string& bundleName() const { return bundleName_; }
    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }

    // The first asset of that name whose type fits (null type: any; the scene-object type asks for
    // a template). The same object is returned until it is unloaded. Null when there is none.
    std::shared_ptr<Object> LoadAsset(const std::string& name, const TypeInfo* type = nullptr);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, TypeOf<T>()));
    }
    // Every asset (of that type), in index order.
    std::vector<std::shared_ptr<Object>> LoadAllAssets(const TypeInfo* type = nullptr);
    // Names in index order, each once.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& name) const;

    // Closes the bundle; with `unloadAllLoadedObjects` every asset taken out of it is destroyed.
    void Unload(bool unloadAllLoadedObjects);
    // Destroys one loaded asset; throws std::invalid_argument for templates, bundles and scene objects.
    static void UnloadAsset(Object* asset);

    // Resolves {"bundle": name, "asset": name, "type": type name} against the open bundles; null
    // when that bundle is not open or holds no such asset.
    static Object* ResolveReference(const Json& reference);

protected:
    void DestroyNow() override;

private:
    struct Entry {
        std::string name;
        std::string typeName;
        const TypeInfo* type = nullptr;
        Json meta;
        std::string data;  // zip entry name, or empty
        // What the archive said of the data entry when the bundle was opened.
        std::uint64_t dataSize = 0;
        std::uint32_t dataCrc = 0;
        std::shared_ptr<Object> loaded;
        bool loading = false;
    };
    class ArchiveUse;

    bool Open(const std::string& path, std::string& error);
    bool OpenMemory(std::string& error);
    bool ReadOpenedIndex(std::string& error);
    bool ReadIndex(const std::string& text, std::string& error);
    void Close();
    // Opens the archive for reads (a no-op while it is open); false with `error`.
    bool Acquire(std::string& error);
    void Release();
    std::shared_ptr<Object> Materialize(Entry& e);
    std::shared_ptr<Object> LoadEntry(Entry& e);
    // Reads a whole entry (see ReadZipEntry); with `expect`, only while the archive still records the
    // size and CRC the open saw.
    bool ReadEntry(const std::string& entry, std::string& out, std::string& error, const Entry* expect = nullptr);
    static bool Fits(const Entry& e, const TypeInfo* type);

    zip* zip_ = nullptr;
    int uses_ = 0;  // reads in progress that hold zip_ open
    bool open_ = false;
    std::string file_;    // the bundle file, reopened for reads; empty when read from memory
    std::string memory_;  // archive bytes when opened from inside a package
    std::uint64_t archiveSize_ = 0;
    std::string path_, identity_, bundleName_;
    std::vector<Entry> entries_;
};

class AssetBundleCreateRequest : public AsyncOperation {
public:
    explicit AssetBundleCreateRequest(std::string path);
    // The opened bundle (null when the open failed); forces a pending open to complete.
    std::shared_ptr<AssetBundle> assetBundle();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::shared_ptr<AssetBundle> bundle_;
};

// The engine's cache of downloaded bundles; we keep none, so clearing always succeeds.
struct Caching {
    static bool ClearCache() { return true; }
};

}  // namespace engine
