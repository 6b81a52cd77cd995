// What the asset readers take from other wings: the asset kinds whose data needs more than registered
// fields (templates), by registered type name; the resolver of references to assets held elsewhere;
// the folder of the built-in resources. Each is filled in from a static initialiser of its owner.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/json_types.h"

namespace engine {

// What a bundle hands an asset kind that reads the entry's index data or its sibling assets.
struct AssetEntrySource {
    const std::string& name;
    std::string data;
    const std::string& source;      // "<bundle>/<name>", for messages
    const std::string& bundlePath;  // the bundle's file, for messages
    const Json& meta;           // the entry's index record
    // Another asset of the same bundle, or null.
    std::function<std::shared_ptr<Object>(const std::string& name, const TypeInfo* type)> sibling;
};

struct AssetKind {
    using Load = std::function<std::shared_ptr<Asset>(const std::string& name, std::string data, const std::string& source)>;
    using Build = std::function<std::shared_ptr<Asset>(AssetEntrySource& entry)>;

    AssetKind(Load load = nullptr, bool instantiable = false, std::string resourceExtension = {})
        : load(std::move(load)), instantiable(instantiable), resourceExtension(std::move(resourceExtension)) {}
    // A kind that reads the entry's index record or sibling assets.
    static AssetKind Built(Build build) {
        AssetKind k;
        k.build = std::move(build);
        return k;
    }

    // Makes the asset from its data; null or a throw when the data is not of this kind.
    Load load;
    // Loads that ask for a scene object take an asset of this kind.
    bool instantiable = false;
    // Built-in resources of this kind are files named after the asset with this extension (".graph").
    std::string resourceExtension;
    // Like `load`, with the entry's index record and siblings; used when set.
    Build build;
};

void RegisterAssetKind(const std::string& typeName, AssetKind kind);
// The kind of `type` or of its nearest registered base; null when none is registered.
const AssetKind* FindAssetKind(const TypeInfo* type);
// Every registered kind with the registered type name it was registered under.
void ForEachAssetKind(const std::function<void(const std::string& typeName, const AssetKind& kind)>& visit);

// {"bundle": name, "asset": name, "type": type name} and the like; null when unresolved.
using AssetReferenceResolver = std::function<Object*(const Json& reference)>;
void SetAssetReferenceResolver(AssetReferenceResolver resolver);
Object* ResolveAssetReference(const Json& reference);

// Asset references nested in values (lists of textures and the like) resolve as they are read; an
// unresolved one reads as none. Being handles, they are written as none.
template <class T>
void from_json(const Json& j, Ref<T>& r) {
    r = Ref<T>(j.is_null() ? nullptr : dynamic_cast<T*>(ResolveAssetReference(j)));
}
template <class T>
void to_json(Json& j, const Ref<T>&) {
    j = nullptr;
}

class GameObject;
class Transform;

// Deep copies of scene objects, as templates are instantiated; the reflection wing installs it, so
// the wings that clone item templates need not include that wing.
using SceneObjectCloner = std::function<GameObject*(GameObject* original, Transform* parent)>;
void SetSceneObjectCloner(SceneObjectCloner cloner);
// The copy; null, with a console error, when no cloner is installed.
GameObject* CloneSceneObject(GameObject* original, Transform* parent);

// The built-in resources' folder when none was set; empty until a provider is installed.
void SetResourceFolderProvider(std::function<std::string()> provider);
std::string ProvidedResourceFolder();

}  // namespace engine
