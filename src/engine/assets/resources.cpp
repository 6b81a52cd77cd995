/*
 * Finds a resource by adding extensions to its name under one folder and building the asset from
 * the first file that fits the wanted type. Kinds are tried in a fixed order: material, the
 * registered asset kinds, data asset, then text. A file that is read but turns out broken ends the
 * search with null instead of falling through to the next kind. The asynchronous form runs the
 * same lookup as the work of a request object.
 */
#include "engine/assets/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/asset_hooks.h"
#include "engine/asset_types.h"
#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string& FolderOverride() {
    static std::string f;
    return f;
}

// Binary mode keeps the bytes as they are on disk. Only a file that cannot be opened gives false;
// an empty one gives true and an empty string.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The name a resource file answers to: its path under the folder less the extension(s) we know.
bool Exists(const fs::path& p) {
    // With an error code the query does not throw on a file system error; such a path just counts
    // as not there.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string Resources::Folder() {
    // An empty override means none is set, so SetFolder("") goes back to the provided folder.
    if (!FolderOverride().empty()) return FolderOverride();
    return ProvidedResourceFolder();
}

void Resources::SetFolder(std::string folder) { FolderOverride() = std::move(folder); }

std::shared_ptr<Asset> Resources::Load(const std::string& name, const TypeInfo* type) {
    // A name stays inside the folder: no parent steps, no absolute path, no NUL.
    if (name.empty() || name.find("..") != std::string::npos || name.find('\0') != std::string::npos ||
        name[0] == '/' || name[0] == '\\')
        return nullptr;
    fs::path base = fs::path(Folder()) / name;
    const TypeInfo* textType = TypeOf<TextAsset>();
    const TypeInfo* dataType = TypeOf<ScriptableObject>();
    bool wantText = !type || type == TypeOf<Asset>() || type == TypeOf<Object>() || type->IsSubclassOf(textType);
    bool wantData = !type || type == TypeOf<Asset>() || type->IsSubclassOf(dataType);
    bool wantMaterial = !type || type == TypeOf<Asset>() || type == TypeOf<Object>() || type == TypeOf<Material>();

    if (wantMaterial) {
        fs::path p = base;
        // Appends to the path's text and replaces nothing: "ui/icon.v2" becomes "ui/icon.v2.mat",
        // where replace_extension would lose the ".v2".
        p += ".mat";
        std::string bytes;
        if (Exists(p) && ReadFile(p, bytes)) {
            try {
                auto mat = Material::Parse(bytes);
                // The asset is named by the last path part only: "ui/gold" becomes "gold".
                mat->set_name(fs::path(name).filename().string());
                return mat;
            } catch (const std::exception& e) {
                Debug::LogError("Resources: '" + p.string() + "': " + e.what());
                return nullptr;
            }
        }
    }

    // Kinds of other wings that have a file extension of their own.
    std::shared_ptr<Asset> fromKind;
    bool kindFound = false;
    // The callback runs for each kind even after a hit, so kindFound makes the later visits return
    // at once and the first file read wins.
    ForEachAssetKind([&](const std::string& typeName, const AssetKind& kind) {
        const TypeInfo* kindType = TypeRegistry::Get().FindFull(typeName);
        if (kindFound || kind.resourceExtension.empty() || !kind.load || !kindType) return;
        // Ancestry counts in both directions: a request for a base of the kind's type fits, and so
        // does one for a class derived from it. In the second case the loaded object may still be
        // of the wrong class, which the check after loading settles.
        bool wanted = !type || type == TypeOf<Asset>() || type == TypeOf<Object>() || kindType->IsSubclassOf(type) ||
                      type->IsSubclassOf(kindType);
        if (!wanted) return;
        fs::path p = base;
        p += kind.resourceExtension;
        std::string bytes;
        if (!Exists(p) || !ReadFile(p, bytes)) return;
        // Set before loading, so that a loader that throws also ends the search, with null.
        kindFound = true;
        try {
            fromKind = kind.load(fs::path(name).filename().string(), std::move(bytes), p.string());
        } catch (const std::exception& e) {
            Debug::LogError("Resources: '" + p.string() + "': " + e.what());
            fromKind = nullptr;
        }
        if (fromKind && type && type != TypeOf<Asset>() && type != TypeOf<Object>() &&
            !(fromKind->GetTypeInfo() && fromKind->GetTypeInfo()->IsSubclassOf(type)))
            fromKind = nullptr;
    });
    if (kindFound) return fromKind;

    if (wantData) {
        fs::path p = base;
        p += ".asset.json";
        std::string bytes;
        if (Exists(p) && ReadFile(p, bytes)) {
            // Parsing without exceptions: malformed text gives a discarded value, which is not an
            // object, so it ends in the same error as an unknown type.
            Json j = Json::parse(bytes, nullptr, false);
            const TypeInfo* assetType =
                j.is_object() && j.contains("type") && j["type"].is_string() ? TypeRegistry::Get().Find(j["type"].get<std::string>()) : nullptr;
            if (!assetType || !assetType->factory || !assetType->IsSubclassOf(dataType)) {
                Debug::LogError("Resources: '" + p.string() + "' is not a data asset of a known type");
                return nullptr;
            }
            if (type && type != TypeOf<Asset>() && !assetType->IsSubclassOf(type)) return nullptr;
            auto obj = std::dynamic_pointer_cast<Asset>(assetType->factory());
            std::string error;
            // A file without "fields" is treated as having an empty set of them.
            if (!obj || !ApplyFields(*obj, *assetType, j.value("fields", Json::object()), error)) {
                Debug::LogError("Resources: '" + p.string() + "': " + error);
                return nullptr;
            }
            obj->set_name(fs::path(name).filename().string());
            return obj;
        }
    }
    if (wantText) {
        // The order decides between files of one name: "list.txt" hides "list.json". The empty
        // extension comes last and lets a caller give the full file name, such as "list.csv"; the
        // asset's name then keeps the extension.
        for (const char* ext : {".txt", ".bytes", ".json", ".lua", ".csv", ".xml", ""}) {
            fs::path p = base;
            p += ext;
            std::string bytes;
            if (Exists(p) && ReadFile(p, bytes))
                return std::make_shared<TextAsset>(fs::path(name).filename().string(), std::move(bytes));
        }
    }
    return nullptr;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(const std::string& name, const TypeInfo* type) {
    auto req = std::make_shared<ResourceRequest>();
    std::weak_ptr<ResourceRequest> weak = req;
    // The work holds the request weakly, so it does not keep it alive, and loads nothing if the
    // request is gone by then. The name is captured by copy, so the caller's string need not
    // outlive this call.
    req->SetWork([weak, name, type] {
        if (auto r = weak.lock()) r->asset = Load(name, type);
    });
    req->Begin();
    return req;
}

}  // namespace engine
