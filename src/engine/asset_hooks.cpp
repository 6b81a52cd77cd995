/*
 * Keeps the hooks through which other parts of the engine plug into asset loading: asset kinds by
 * type name, and three replaceable functions. Each lives in a function-local static behind an
 * accessor, so a static initialiser can register whatever order the source files initialise in.
 * Later calls go to whatever was installed last.
 */
#include "engine/asset_hooks.h"

#include <map>

#include "engine/log.h"

namespace engine {

namespace {

std::map<std::string, AssetKind, std::less<>>& Kinds() {
    static std::map<std::string, AssetKind, std::less<>> kinds;
    return kinds;
}

AssetReferenceResolver& Resolver() {
    static AssetReferenceResolver resolver;
    return resolver;
}

SceneObjectCloner& Cloner() {
    static SceneObjectCloner cloner;
    return cloner;
}

std::function<std::string()>& FolderProvider() {
    static std::function<std::string()> provider;
    return provider;
}

}  // namespace

void RegisterAssetKind(const std::string& typeName, AssetKind kind) { Kinds()[typeName] = std::move(kind); }

// Walks from the type towards its root, so the most derived registration wins and a null type
// gives null. The result points into the map and stays valid while further kinds are added.
const AssetKind* FindAssetKind(const TypeInfo* type) {
    for (; type; type = type->base)
        if (auto it = Kinds().find(type->fullName); it != Kinds().end()) return &it->second;
    return nullptr;
}

void ForEachAssetKind(const std::function<void(const std::string&, const AssetKind&)>& visit) {
    for (const auto& [name, kind] : Kinds()) visit(name, kind);
}

void SetAssetReferenceResolver(AssetReferenceResolver resolver) { Resolver() = std::move(resolver); }

Object* ResolveAssetReference(const Json& reference) { return Resolver() ? Resolver()(reference) : nullptr; }

void SetResourceFolderProvider(std::function<std::string()> provider) { FolderProvider() = std::move(provider); }

std::string ProvidedResourceFolder() { return FolderProvider() ? FolderProvider()() : std::string(); }

void SetSceneObjectCloner(SceneObjectCloner cloner) { Cloner() = std::move(cloner); }

GameObject* CloneSceneObject(GameObject* original, Transform* parent) {
    if (!Cloner()) {
        Debug::LogError("CloneSceneObject: no scene-object cloner is installed");
        return nullptr;
    }
    return Cloner()(original, parent);
}

}  // namespace engine
