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

struct AssetKind {
    // Makes the asset from its data; null or a throw when the data is not of this kind.
    std::function<std::shared_ptr<Asset>(const std::string& name, std::string data, const std::string& source)> load;
    // Loads that ask for a scene object take an asset of this kind.
    bool instantiable = false;
    // Built-in resources of this kind are files named after the asset with this extension (".graph").
    std::string resourceExtension;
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

// The built-in resources' folder when none was set; empty until a provider is installed.
void SetResourceFolderProvider(std::function<std::string()> provider);
std::string ProvidedResourceFolder();

}  // namespace engine
