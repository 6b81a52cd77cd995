// One opened bundle: its manifest record, the assets taken out of it, its counted handles on the
// bundles it needs, and its reference count. When the count falls to zero it gives its dependency
// handles back and queues itself for unloading. Walks along dependency chains (giving back, taking
// again, debug text) keep their own work lists, so a chain of any length runs in constant stack.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class AssetBundle;
struct TypeInfo;
}  // namespace engine

namespace EngineBridge::Resource {

class AssetInfo;
class ResourceRef;

// The load state of a unit and of a load process.
enum class AsyncState { Nostart = 0, Loading = 1, LoadEnd = 2, Reading = 3, Done = 4 };

class ResourceUnit : public std::enable_shared_from_this<ResourceUnit> {
public:
    explicit ResourceUnit(std::shared_ptr<AssetInfo> info);
    ~ResourceUnit();
    ResourceUnit(const ResourceUnit&) = delete;
    ResourceUnit& operator=(const ResourceUnit&) = delete;

    std::string Path;  // the bundle's key
    int DependencesIndex = 0;
    // One slot per listed dependency; none when the bundle lists none, and once released.
    std::optional<std::vector<std::shared_ptr<ResourceRef>>> mDependencesAsset;
    int mReferenceCount = 0;
    AsyncState _state = AsyncState::Nostart;
    std::shared_ptr<AssetInfo> Info;
    float loadTime = 0;
    double _startTime = 0;
    std::string LastAssetName;
    std::map<std::string, std::shared_ptr<engine::Object>> LoadedAssets;
    std::shared_ptr<engine::AssetBundle> mAssetBundle;

    AsyncState State() const { return _state; }
    void set_State(AsyncState state);
    void InputResource(std::shared_ptr<engine::AssetBundle> bundle);
    bool isDone() const { return _state == AsyncState::Done; }
    bool isCanDestory() const { return mReferenceCount <= 0 && isDone(); }

    void addReferenceCount();
    void reduceReferenceCount();

    // A cached asset, or one taken out of the bundle (the bundle itself for the bundle type).
    std::shared_ptr<engine::Object> LoadAsset(const std::string& assetName, const engine::TypeInfo* type);
    std::shared_ptr<ResourceRef> CreateRef(std::shared_ptr<engine::Object> asset);
    // A new handle without asset; every call adds one to the count.
    std::shared_ptr<ResourceRef> resourceRef();
    void AddDependence(std::shared_ptr<ResourceRef> handle);
    // Unloads the cached assets and the bundle.
    void Destory();

    int ReferenceCount() const { return mReferenceCount; }
    int Size() const;
    int CrossRefCount() const;
    engine::Object* LastAsset() const;
    std::vector<std::shared_ptr<engine::Object>> LoadAll();
    bool isBundleComplete() const;
    std::string Debug() const;
    int GetHashCode() const { return hashCode_; }

    // Set when the full clear queues the unit: it is unloaded whatever its count then.
    bool forceUnload = false;
    // In the manager's unload queue (the queue holds a unit once).
    bool inDestoryQueue = false;

private:
    void ReacquireDependencies();
    // Queues the unit for unloading when the manager has it registered.
    void QueueWhenRegistered();

    int hashCode_;
    size_t dependencySlots_ = 0;
    // The units whose handles were given back at count zero, kept to take them again if a handle on
    // this unit is taken before it is unloaded.
    std::vector<std::weak_ptr<ResourceUnit>> releasedDependencies_;
};

}  // namespace EngineBridge::Resource
