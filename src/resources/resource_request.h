// The machinery under the resource manager's loads: a request is one asynchronous load waiting for
// its bundle; a process opens one bundle after the processes of the bundles it needs have finished,
// at once (immediate loads) or over frames, registers the unit and calls whoever waits for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "services/callback.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "resources/resource_unit.h"

namespace engine {
class AssetBundle;
class AssetBundleCreateRequest;
class Transform;
struct TypeInfo;
}  // namespace engine

namespace EngineBridge::Resource {

class ResourceRef;
class ResourceRefKeeper;
class ResourcesManager;
class ResourceProcess;

// How a bundle is opened: at once, blocking the caller; over frames in a routine; or (declared, never
// used) decrypted first. Scripts know them as "normal", "sync" and "decrypt".
enum class ResourceProcessType { Blocking = 0, OverFrames = 1, Decrypt = 2 };

using AssetCallBack = services::CallBack<std::shared_ptr<ResourceRef>>;
using InstanceCallBack = services::CallBack<ResourceRefKeeper*>;

// What a load hands out: a handle, or for a template the keeper of a new instance.
struct RefResult {
    std::shared_ptr<ResourceRef> ref;
    ResourceRefKeeper* keeper = nullptr;
    explicit operator bool() const { return ref || keeper; }
};

class ResourceRequest : public std::enable_shared_from_this<ResourceRequest> {
public:
    // Splits the path by the "$" rule into the bundle key and the asset name.
    ResourceRequest(std::string path, const engine::TypeInfo* type, ResourceProcessType kind, AssetCallBack assetCallBack,
                    InstanceCallBack instanceCallBack);
    // A request whose path has already been split.
    struct SplitPath {
        std::string key;
        std::string assetName;
        bool isCoverPath = false;
    };
    ResourceRequest(SplitPath path, const engine::TypeInfo* type, ResourceProcessType kind, AssetCallBack assetCallBack,
                    InstanceCallBack instanceCallBack);

    std::string _path;
    std::string assetName;
    AssetCallBack assetHandle;
    InstanceCallBack goHandle;
    std::shared_ptr<ResourceProcess> process;
    bool _isDone = false;
    bool IsCoverPath = false;
    const engine::TypeInfo* resType = nullptr;
    ResourceProcessType processType = ResourceProcessType::OverFrames;

    const std::string& Path() const { return _path; }
    bool isDone() const { return _isDone; }

    void AddProcess(std::shared_ptr<ResourceProcess> p);
    void OnFinish(const std::shared_ptr<ResourceUnit>& unit);
    // Answers the request from an opened unit.
    void Call(const std::shared_ptr<ResourceUnit>& unit);
    // The same for a request that is answered as it is made.
    static void Answer(const std::shared_ptr<ResourceUnit>& unit, const std::string& key, const std::string& assetName,
                       bool isCoverPath, const engine::TypeInfo* type, const AssetCallBack& assetHandle,
                       const InstanceCallBack& goHandle);

    // A handle on the unit for the asset, or for a template the keeper of a new instance (named like
    // the template) under `parent` or at the scene root; empty when the instance cannot be made.
    static RefResult CreateRef(const std::shared_ptr<ResourceUnit>& unit, const std::shared_ptr<engine::Object>& asset,
                               engine::Transform* parent);
};

class ResourceProcess : public std::enable_shared_from_this<ResourceProcess> {
public:
    using FinishCallBack = std::function<void(const std::shared_ptr<ResourceUnit>&)>;

    ResourceProcess(std::shared_ptr<ResourceUnit> unit, ResourcesManager* manager, ResourceProcessType kind);

    engine::Ref<ResourcesManager> mgr;
    std::string Path;
    // The processes of the dependencies still unopened when it was created, in manifest order.
    std::vector<std::shared_ptr<ResourceProcess>> depProcess;
    std::shared_ptr<ResourceUnit> unit;
    int loadedCount = 0;
    std::shared_ptr<AssetInfo> Info;
    AsyncState state = AsyncState::Nostart;
    ResourceProcessType processType;
    std::shared_ptr<engine::AssetBundleCreateRequest> syncRequest;
    // Set while an immediate load that will take its own handle runs this process.
    bool answeredByCaller = false;

    int childCount() const { return static_cast<int>(depProcess.size()); }
    // Adds a waiter; one with the same key is added once (false then).
    bool Subscribe(const void* key, FinishCallBack callBack);
    size_t waiterCount() const { return _FinishCallBack.size(); }

    void childFinish(const std::shared_ptr<ResourceUnit>& unit);
    // Starts what can start now: the children not yet started, then, once they have all finished,
    // this bundle's own open. The walk keeps its own list of processes, so a chain of dependencies of
    // any length runs in constant stack; a finishing child hands its parent to the walk in progress.
    void TryLoad();
    void _load(const std::string& key);
    static engine::Routine _syncLoad(std::shared_ptr<ResourceProcess> self, std::string key);
    void afterLoad(std::shared_ptr<engine::AssetBundle> bundle);
    void finish();
    void CheckProcessType();

private:
    struct Waiter {
        const void* key;
        FinishCallBack call;
    };
    // One step of the walk for this process.
    void Step();
    std::string ChooseFile() const;
    std::vector<Waiter> _FinishCallBack;
    std::unordered_set<const void*> waiterKeys_;
    size_t startedChildren_ = 0;  // children [0, startedChildren_) have been started
};

}  // namespace EngineBridge::Resource
