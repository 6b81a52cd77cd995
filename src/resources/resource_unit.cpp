/*
 * Keeps the state of one bundle: its reference count, the assets loaded from it and the handles it
 * holds on the units it depends on. When the count falls to zero the dependency handles are given
 * back and the unit is queued for unloading; a handle taken before the unload fetches them again.
 * Both chains run as loops over lists shared through two globals, so long dependency chains do not
 * deepen the stack. InputResource has to deliver the bundle before assets can be loaded, and
 * Destory empties the unit for good.
 */
#include "resources/resource_unit.h"

#include <atomic>
#include <unordered_set>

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
        .Method("isBundleComplete", &ResourceUnit::isBundleComplete)
        .Field("DependencesIndex", &ResourceUnit::DependencesIndex)
        .Property("mReferenceCount", &ResourceUnit::ReferenceCount)
        .Property("_state", &ResourceUnit::State)
        .Property("State", &ResourceUnit::State, &ResourceUnit::set_State)
        .Field("_startTime", &ResourceUnit::_startTime)
        .Property("LoadedAssets",
                  [](ResourceUnit* u) {
                      std::map<std::string, engine::Object*> assets;
                      // Destroyed assets may still sit in the cache, so they are left out of what
                      // scripts see.
                      for (auto& [name, a] : u->LoadedAssets)
                          if (a && !a->IsDestroyed()) assets[name] = a.get();
                      return assets;
                  })
        .Property("mAssetBundle", [](ResourceUnit* u) { return u->mAssetBundle.get(); })
        .Property("mDependencesAsset", [](ResourceUnit* u) -> engine::Variant {
            if (!u->mDependencesAsset) return {};
            // Copies the vector, but the handles in it are shared, so a script holding the copy
            // keeps those dependencies counted.
            return std::any(*u->mDependencesAsset);
        })
        .Property("DependencesAsset", [](ResourceUnit* u) -> engine::Variant {
            if (!u->mDependencesAsset) return {};
            return std::any(*u->mDependencesAsset);
        })
        .Method("addReferenceCount", &ResourceUnit::addReferenceCount)
        .Method("reduceReferenceCount", &ResourceUnit::reduceReferenceCount)
        .Method("LoadAsset", [](ResourceUnit* u, const std::string& name, const engine::TypeInfo* type) {
            return u->LoadAsset(name, type).get();
        })
        .Method("CreateRef", &ResourceUnit::CreateRef)
        .Property("resourceRef", &ResourceUnit::resourceRef)
        .Method("AddDependence", &ResourceUnit::AddDependence)
        .Method("Destory", &ResourceUnit::Destory)
        .Method("LoadAll", [](ResourceUnit* u) {
            std::vector<engine::Object*> out;
            for (auto& a : u->LoadAll()) out.push_back(a.get());
            return out;
        });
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

// A unit whose count reached zero, giving back its dependency handles one by one; it is queued
// after them, so a dependency is queued before the unit that needed it.
struct ReleaseFrame {
    std::shared_ptr<ResourceUnit> unit;
    std::vector<std::shared_ptr<ResourceRef>> deps;
    // Index of the next handle to give back; the frame is finished when it reaches deps.size().
    size_t next = 0;
};

// The walks in progress on the main thread; a count change met during a walk joins it.
std::vector<ReleaseFrame>* g_releaseWalk = nullptr;
std::vector<std::shared_ptr<ResourceUnit>>* g_reacquireWalk = nullptr;

// Publishes a local walk for the time of a scope and clears the pointer on exit, also after an
// exception. It resets to null and not to an earlier value, so it may be created only while the
// slot is null; both users test that first.
template <typename T>
struct WalkScope {
    T*& slot;
    explicit WalkScope(T*& s, T* walk) : slot(s) { slot = walk; }
    ~WalkScope() { slot = nullptr; }
};

}  // namespace

ResourceUnit::ResourceUnit(std::shared_ptr<AssetInfo> info) : Info(std::move(info)), hashCode_(g_nextUnitHash++) {
    if (Info) {
        Path = Info->PathWithOutSuffix();
        if (Info->AllDependencies) {
            // Remembered apart from the vector, which is dropped on release and must be rebuilt at
            // the same size.
            dependencySlots_ = Info->AllDependencies->size();
            // Makes one empty slot per listed dependency, for AddDependence to fill. Without a
            // list there are no slots, and AddDependence then drops what it is given.
            mDependencesAsset.emplace(dependencySlots_);
        }
    }
    _startTime = engine::Time::realtimeSinceStartup();
}

ResourceUnit::~ResourceUnit() = default;

void ResourceUnit::set_State(AsyncState state) {
    _state = state;
    // Restarts the clock the constructor set. Loading at 10.0 s and Done at 10.5 s give a loadTime
    // of 0.5; without a Loading step the time counts from construction.
    if (state == AsyncState::Loading) _startTime = engine::Time::realtimeSinceStartup();
    if (state == AsyncState::Done) loadTime = static_cast<float>(engine::Time::realtimeSinceStartup() - _startTime);
}

void ResourceUnit::InputResource(std::shared_ptr<engine::AssetBundle> bundle) {
    mAssetBundle = std::move(bundle);
    set_State(AsyncState::Done);
}

void ResourceUnit::addReferenceCount() {
    // Only the step from 0 to 1 after an earlier release has work to do. The very first handle
    // finds releasedDependencies_ empty and returns here.
    if (++mReferenceCount != 1 || releasedDependencies_.empty()) return;
    auto self = weak_from_this().lock();
    if (!self) return;
    // Reached when fetching a dependency lifts that unit from zero too; it joins the outer loop
    // instead of recursing.
    if (g_reacquireWalk) {
        g_reacquireWalk->push_back(std::move(self));
        return;
    }
    std::vector<std::shared_ptr<ResourceUnit>> walk{std::move(self)};
    WalkScope scope(g_reacquireWalk, &walk);
    while (!walk.empty()) {
        auto unit = std::move(walk.back());
        walk.pop_back();
        unit->ReacquireDependencies();
    }
}

void ResourceUnit::ReacquireDependencies() {
    // A handle was taken after the count reached zero and before the unload step: the unit stays,
    // so it needs its dependencies again.
    auto released = std::move(releasedDependencies_);
    releasedDependencies_.clear();
    // The slots still exist, so nothing was given up and there is nothing to fetch.
    if (mDependencesAsset) return;
    auto mgr = ResourcesManager::Instance();
    mDependencesAsset.emplace(dependencySlots_);
    // Filling starts again at slot 0. Dependencies that are gone or no longer registered are
    // skipped, so the filled slots stay contiguous and the spare ones remain empty at the end.
    DependencesIndex = 0;
    for (auto& weak : released)
        if (auto dep = weak.lock(); dep && mgr && mgr->IsRegistered(dep)) AddDependence(dep->resourceRef());
}

void ResourceUnit::reduceReferenceCount() {
    // At zero or below the release goes on. A repeated call finds the slots already gone and leads
    // only to another attempt to queue the unit.
    if (--mReferenceCount > 0) return;
    ReleaseFrame frame{weak_from_this().lock(), {}, 0};
    if (mDependencesAsset) {
        // Taken out of the unit before any handle is given back, so the unit already reads as
        // released while the walk runs.
        frame.deps = std::move(*mDependencesAsset);
        mDependencesAsset.reset();
        // Remembers the dependencies without counting them, so ReacquireDependencies can find
        // those that are still alive.
        for (auto& d : frame.deps)
            if (d && d->resUnit) releasedDependencies_.push_back(d->resUnit);
    }
    // A dependency that reached zero during a walk is put on top and handled before the unit that
    // needed it. If A holds the last handle on B, the list goes [A], [A, B]; B is queued, then A.
    if (g_releaseWalk) {
        g_releaseWalk->push_back(std::move(frame));
        return;
    }
    std::vector<ReleaseFrame> walk;
    walk.push_back(std::move(frame));
    WalkScope scope(g_releaseWalk, &walk);
    while (!walk.empty()) {
        ReleaseFrame& top = walk.back();
        if (top.next < top.deps.size()) {
            // Giving a handle back may push a frame, so `top` is not used after it.
            std::shared_ptr<ResourceRef> handle = top.deps[top.next++];
            // Marks the handle released, so its destructor does not lower the count a second time.
            if (handle) handle->ReleaseImmediate();
            continue;
        }
        // Moved out before pop_back, because top refers to the element being removed.
        ReleaseFrame done = std::move(top);
        walk.pop_back();
        if (done.unit) done.unit->QueueWhenRegistered();
    }
}

// Does nothing for a unit no longer owned by a shared pointer, without a manager, or not
// registered.
void ResourceUnit::QueueWhenRegistered() {
    auto mgr = ResourcesManager::Instance();
    auto self = weak_from_this().lock();
    if (self && mgr && mgr->IsRegistered(self)) ResourcesManager::DestoryQueueEnqueue(self);
}

std::shared_ptr<engine::Object> ResourceUnit::LoadAsset(const std::string& assetName, const engine::TypeInfo* type) {
    auto cached = LoadedAssets.find(assetName);
    // A hit goes by name alone and ignores type. An entry that has been destroyed falls through
    // and is replaced by a fresh load below.
    if (cached != LoadedAssets.end() && cached->second && !cached->second->IsDestroyed()) return cached->second;
    if (!mAssetBundle || mAssetBundle->IsDestroyed()) return nullptr;
    // Asking for the bundle type returns the bundle itself, whatever the name, and leaves the
    // cache alone.
    if (type && type == engine::TypeOf<engine::AssetBundle>()) return mAssetBundle;
    auto asset = mAssetBundle->LoadAsset(assetName, type);
    if (!asset) {
        engine::Debug::LogError("没有对应的资源：" + assetName);
        return nullptr;
    }
    LoadedAssets[assetName] = asset;
    // Changes on a real load, not on a cache hit, so LastAsset() is the newest asset loaded here
    // and not the last one asked for.
    LastAssetName = assetName;
    return asset;
}

std::shared_ptr<ResourceRef> ResourceUnit::CreateRef(std::shared_ptr<engine::Object> asset) {
    // The unit must already be owned by a shared pointer, or shared_from_this throws. The handle's
    // constructor raises the count.
    return std::make_shared<ResourceRef>(shared_from_this(), std::move(asset));
}

// Counts on the unit without naming an asset, which is what a dependency slot needs.
std::shared_ptr<ResourceRef> ResourceUnit::resourceRef() { return std::make_shared<ResourceRef>(shared_from_this(), nullptr); }

void ResourceUnit::AddDependence(std::shared_ptr<ResourceRef> handle) {
    if (!handle || !mDependencesAsset) return;  // dropped: its destruction gives the count back
    // One handle per unit is enough. The duplicate is dropped on return, and its destructor gives
    // its count back.
    for (auto& d : *mDependencesAsset)
        if (d && d->resUnit == handle->resUnit) return;
    // With every slot filled, a further handle is dropped in the same way.
    if (DependencesIndex < 0 || static_cast<size_t>(DependencesIndex) >= mDependencesAsset->size()) return;
    (*mDependencesAsset)[DependencesIndex++] = std::move(handle);
}

void ResourceUnit::Destory() {
    DependencesIndex = 0;
    for (auto& [name, asset] : LoadedAssets) {
        // Templates are passed over here, as are assets that are already destroyed.
        if (!asset || asset->IsDestroyed() || dynamic_cast<engine::ObjectTemplate*>(asset.get())) continue;
        // A failing unload is logged with the asset's name and type, and the remaining assets and
        // the bundle are still dealt with.
        try {
            engine::AssetBundle::UnloadAsset(asset.get());
        } catch (const std::exception& e) {
            const engine::TypeInfo* t = asset->GetTypeInfo();
            engine::Debug::LogError(name + "   |" + (t ? t->fullName : std::string("Object")) + "  |" + engine::ExceptionText(e));
        }
    }
    if (mAssetBundle && !mAssetBundle->IsDestroyed()) mAssetBundle->Unload(true);
    // An unloaded unit must not keep the bundles it needed open.
    if (mDependencesAsset) {
        // Emptied before the handles go back, since each release may start a walk that queues
        // dependencies for their own unload.
        auto deps = std::move(*mDependencesAsset);
        mDependencesAsset.reset();
        for (auto& d : deps)
            if (d) d->ReleaseImmediate();
    }
    // A handle taken on this unit later must not fetch dependencies for a bundle that is gone.
    releasedDependencies_.clear();
    Info.reset();
    LoadedAssets.clear();
    mAssetBundle.reset();
}

// Falls back to 1 with bundles off, and also after Destory, which drops Info.
int ResourceUnit::Size() const { return ResourcesManager::UsedAssetBundle && Info ? Info->Size : 1; }

int ResourceUnit::CrossRefCount() const { return Info ? Info->CrossRefCount : 0; }

engine::Object* ResourceUnit::LastAsset() const {
    auto it = LoadedAssets.find(LastAssetName);
    return it == LoadedAssets.end() || !it->second || it->second->IsDestroyed() ? nullptr : it->second.get();
}

// Loads what the bundle lists and the cache lacks, then returns all live cached assets, including
// any cached under a name the bundle does not list. Without a usable bundle it returns just the
// live cache. LastAssetName is left as it was.
std::vector<std::shared_ptr<engine::Object>> ResourceUnit::LoadAll() {
    if (mAssetBundle && !mAssetBundle->IsDestroyed())
        for (auto& name : mAssetBundle->GetAllAssetNames()) {
            auto it = LoadedAssets.find(name);
            // Keeps the object already handed out, so existing handles and this list agree on it.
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
    // Every unit reachable through dependency handles must have its bundle; each is looked at once.
    std::vector<const ResourceUnit*> pending{this};
    std::unordered_set<const ResourceUnit*> seen{this};
    while (!pending.empty()) {
        const ResourceUnit* u = pending.back();
        pending.pop_back();
        if (!u->mAssetBundle || u->mAssetBundle->IsDestroyed()) return false;
        // A unit that has given its dependencies back has no slots, so the check does not go
        // further down from it.
        if (!u->mDependencesAsset) continue;
        for (auto& d : *u->mDependencesAsset)
            if (d && d->resUnit && seen.insert(d->resUnit.get()).second) pending.push_back(d->resUnit.get());
    }
    return true;
}

// Writes "hash,Path,count|" per visit and does not filter repeats. If 1 needs 2 and 3, and both
// need 4, the order is 1, 2, 4, 3, 4; the keeper's Debug removes the second 4. Dependency handles
// must not form a cycle, or the walk would not end.
std::string ResourceUnit::Debug() const {
    auto piece = [](const ResourceUnit& u) {
        return std::to_string(u.hashCode_) + "," + u.Path + ",引用计数:" + std::to_string(u.mReferenceCount) + "|";
    };
    // Each unit's text, then its dependencies' texts in slot order, depth first.
    std::string text = piece(*this);
    std::vector<std::pair<const ResourceUnit*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // Copies the entry, because emplace_back below may move the stack's storage.
        auto [unit, next] = stack.back();
        if (!unit->mDependencesAsset || next >= unit->mDependencesAsset->size()) {
            stack.pop_back();
            continue;
        }
        // The position is saved before going deeper, so the unit resumes at its next slot once the
        // dependency's subtree is written.
        stack.back().second = next + 1;
        const auto& d = (*unit->mDependencesAsset)[next];
        if (!d || !d->resUnit) continue;
        text += piece(*d->resUnit);
        stack.emplace_back(d->resUnit.get(), 0);
    }
    return text;
}

}  // namespace EngineBridge::Resource
