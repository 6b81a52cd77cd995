#include "resources/resource_unit.h"

#include <atomic>

#include "core/game_log.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "resources/asset_info.h"
#include "resources/resource_ref.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_TYPE(ResourceUnit, "EngineBridge.Resource.ResourceUnit") {
    type.NoConstructor()
        .Field("Path", &ResourceUnit::Path)
        .Field("LastAssetName", &ResourceUnit::LastAssetName)
        .Field("loadTime", &ResourceUnit::loadTime)
        .Property("ReferenceCount", &ResourceUnit::ReferenceCount)
        .Property("Size", &ResourceUnit::Size)
        .Property("CrossRefCount", &ResourceUnit::CrossRefCount)
        .Property("isDone", &ResourceUnit::isDone)
        .Property("isCanDestory", &ResourceUnit::isCanDestory)
        .Property("Info", [](ResourceUnit* u) { return u->Info; })
        .Property("LastAsset", &ResourceUnit::LastAsset)
        .Method("Debug", &ResourceUnit::Debug)
        .Method("isBundleComplete", &ResourceUnit::isBundleComplete);
}

ENGINE_REGISTER_ENUM(AsyncState, "EngineBridge.Resource.AsyncState") {
    type.Value("Nostart", AsyncState::Nostart)
        .Value("Loading", AsyncState::Loading)
        .Value("LoadEnd", AsyncState::LoadEnd)
        .Value("Reading", AsyncState::Reading)
        .Value("Done", AsyncState::Done);
}

namespace {
std::atomic<int> g_nextUnitHash{1};
}

ResourceUnit::ResourceUnit(std::shared_ptr<AssetInfo> info) : Info(std::move(info)), hashCode_(g_nextUnitHash++) {
    if (Info) {
        Path = Info->PathWithOutSuffix();
        if (Info->AllDependencies) {
            dependencySlots_ = Info->AllDependencies->size();
            mDependencesAsset.emplace(dependencySlots_);
        }
    }
    _startTime = engine::Time::realtimeSinceStartup();
}

ResourceUnit::~ResourceUnit() = default;

void ResourceUnit::set_State(AsyncState state) {
    _state = state;
    if (state == AsyncState::Loading) _startTime = engine::Time::realtimeSinceStartup();
    if (state == AsyncState::Done) loadTime = static_cast<float>(engine::Time::realtimeSinceStartup() - _startTime);
}

void ResourceUnit::InputResource(std::shared_ptr<engine::AssetBundle> bundle) {
    mAssetBundle = std::move(bundle);
    set_State(AsyncState::Done);
}

void ResourceUnit::addReferenceCount() {
    if (++mReferenceCount == 1 && !releasedDependencies_.empty()) ReacquireDependencies();
}

void ResourceUnit::ReacquireDependencies() {
    // A handle was taken after the count reached zero and before the unload step: the unit stays,
    // so it needs its dependencies again.
    auto released = std::move(releasedDependencies_);
    releasedDependencies_.clear();
    if (mDependencesAsset) return;
    auto mgr = ResourcesManager::Instance();
    mDependencesAsset.emplace(dependencySlots_);
    DependencesIndex = 0;
    for (auto& weak : released)
        if (auto dep = weak.lock(); dep && mgr && mgr->IsRegistered(dep)) AddDependence(dep->resourceRef());
}

void ResourceUnit::reduceReferenceCount() {
    if (--mReferenceCount > 0) return;
    if (mDependencesAsset) {
        auto deps = std::move(*mDependencesAsset);
        mDependencesAsset.reset();
        for (auto& d : deps)
            if (d) {
                if (d->resUnit) releasedDependencies_.push_back(d->resUnit);
                d->ReleaseImmediate();
            }
    }
    auto mgr = ResourcesManager::Instance();
    auto self = weak_from_this().lock();
    if (self && mgr && mgr->IsRegistered(self)) ResourcesManager::DestoryQueueEnqueue(self);
}

std::shared_ptr<engine::Object> ResourceUnit::LoadAsset(const std::string& assetName, const engine::TypeInfo* type) {
    auto cached = LoadedAssets.find(assetName);
    if (cached != LoadedAssets.end() && cached->second && !cached->second->IsDestroyed()) return cached->second;
    if (!mAssetBundle || mAssetBundle->IsDestroyed()) return nullptr;
    if (type && type == engine::TypeOf<engine::AssetBundle>()) return mAssetBundle;
    auto asset = mAssetBundle->LoadAsset(assetName, type);
    if (!asset) {
        GameLog::LogError("没有对应的资源：" + assetName);
        return nullptr;
    }
    LoadedAssets[assetName] = asset;
    LastAssetName = assetName;
    return asset;
}

std::shared_ptr<ResourceRef> ResourceUnit::CreateRef(engine::Object* asset) {
    return std::make_shared<ResourceRef>(shared_from_this(), asset);
}

std::shared_ptr<ResourceRef> ResourceUnit::resourceRef() { return std::make_shared<ResourceRef>(shared_from_this(), nullptr); }

void ResourceUnit::AddDependence(std::shared_ptr<ResourceRef> handle) {
    if (!handle || !mDependencesAsset) return;  // dropped: its destruction gives the count back
    for (auto& d : *mDependencesAsset)
        if (d && d->resUnit == handle->resUnit) return;
    if (DependencesIndex < 0 || static_cast<size_t>(DependencesIndex) >= mDependencesAsset->size()) return;
    (*mDependencesAsset)[DependencesIndex++] = std::move(handle);
}

void ResourceUnit::Destory() {
    DependencesIndex = 0;
    for (auto& [name, asset] : LoadedAssets) {
        if (!asset || asset->IsDestroyed() || dynamic_cast<engine::ObjectTemplate*>(asset.get())) continue;
        try {
            engine::AssetBundle::UnloadAsset(asset.get());
        } catch (const std::exception& e) {
            const engine::TypeInfo* t = asset->GetTypeInfo();
            GameLog::LogError(name + "   |" + (t ? t->fullName : std::string("Object")) + "  |" + engine::ExceptionText(e));
        }
    }
    if (mAssetBundle && !mAssetBundle->IsDestroyed()) mAssetBundle->Unload(true);
    // An unloaded unit must not keep the bundles it needed open.
    if (mDependencesAsset) {
        auto deps = std::move(*mDependencesAsset);
        mDependencesAsset.reset();
        for (auto& d : deps)
            if (d) d->ReleaseImmediate();
    }
    releasedDependencies_.clear();
    Info.reset();
    LoadedAssets.clear();
    mAssetBundle.reset();
}

int ResourceUnit::Size() const { return ResourcesManager::UsedAssetBundle && Info ? Info->Size : 1; }

int ResourceUnit::CrossRefCount() const { return Info ? Info->CrossRefCount : 0; }

engine::Object* ResourceUnit::LastAsset() const {
    auto it = LoadedAssets.find(LastAssetName);
    return it == LoadedAssets.end() || !it->second || it->second->IsDestroyed() ? nullptr : it->second.get();
}

std::vector<std::shared_ptr<engine::Object>> ResourceUnit::LoadAll() {
    if (mAssetBundle && !mAssetBundle->IsDestroyed())
        for (auto& name : mAssetBundle->GetAllAssetNames()) {
            auto it = LoadedAssets.find(name);
            if (it != LoadedAssets.end() && it->second && !it->second->IsDestroyed()) continue;
            if (auto a = mAssetBundle->LoadAsset(name, nullptr)) LoadedAssets[name] = a;
        }
    std::vector<std::shared_ptr<engine::Object>> out;
    for (auto& [name, a] : LoadedAssets)
        if (a && !a->IsDestroyed()) out.push_back(a);
    return out;
}

bool ResourceUnit::isBundleComplete() const {
    if (!ResourcesManager::UsedAssetBundle) return true;
    if (!mAssetBundle || mAssetBundle->IsDestroyed()) return false;
    if (mDependencesAsset)
        for (auto& d : *mDependencesAsset)
            if (d && d->resUnit && !d->resUnit->isBundleComplete()) return false;
    return true;
}

std::string ResourceUnit::Debug() const {
    std::string text = std::to_string(hashCode_) + "," + Path + ",引用计数:" + std::to_string(mReferenceCount) + "|";
    if (mDependencesAsset)
        for (auto& d : *mDependencesAsset)
            if (d) text += d->Debug();
    return text;
}

}  // namespace EngineBridge::Resource
