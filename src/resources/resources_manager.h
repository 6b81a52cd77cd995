// The one component through which the host and Lua load assets from bundles: it reads the manifest,
// answers immediate loads at once, queues asynchronous loads and starts a bounded number of bundle
// opens at a time, keeps the opened bundles and unloads those no longer referenced, late in each
// frame. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/callback.h"
#include "services/component_singleton.h"
#include "resources/asset_info.h"
#include "resources/resource_ref.h"
#include "resources/resource_request.h"
#include "resources/resource_unit.h"

namespace engine {
class AudioClip;
class Sprite;
class SpriteAtlas;
}

namespace EngineBridge::Resource {

class ResourcesManager : public services::ComponentSingleton<ResourcesManager> {
public:
    enum class eResManagerState { NoStart = 0, Prepare = 1, Ready = 2, Cleaning = 3 };

    static constexpr const char* GameContentPathStr = "/GameContent/";
    static constexpr const char* spPathStr = "Sprite/";
    static constexpr const char* mainfestStr = "mainfest";
    static constexpr const char* cutStr = "$";
    static constexpr char cutChar = '$';
    static constexpr char pathChar = '/';
    static constexpr const char* NoneStr = "-1";

    // Bundles on; the boot sets it outside the editor.
    static inline bool UsedAssetBundle = false;

    bool DebugMode = false;
    int MaxMultiThread = 8;
    int ResourceUnitCount = 0;
    int RequestCount = 0;
    int ProcessCount = 0;
    eResManagerState mInit = eResManagerState::NoStart;
    std::vector<std::shared_ptr<ResourceRequest>> processRequest;
    std::deque<std::shared_ptr<ResourceRequest>> mAllRequests;
    // Opened bundles and running processes by key; hash maps, so lookups stay flat however many
    // bundles are open. Read them through FindLoadedUnit and IsRegistered.
    std::unordered_map<std::string, std::shared_ptr<ResourceUnit>> _mLoadedResourceUnit;
    std::unordered_map<std::string, std::shared_ptr<AssetInfo>> _fileInfos;
    std::unordered_map<std::string, std::shared_ptr<ResourceProcess>> _processPool;
    // Icon map, atlas and audio-clip handles (sprites and audio).
    std::shared_ptr<std::map<std::string, std::string>> _arr_iconPath;
    std::map<std::string, std::shared_ptr<ResourceRef>> SpriteAtlasRefDict;
    std::map<std::string, std::shared_ptr<ResourceRef>> mAudio_res;
    float delayTime = 0;
    services::CallBack<> OnClearEnd;
    std::shared_ptr<ResourceRequest> _currentRequest;

    // Units waiting to be unloaded (no duplicates), shared by every instance.
    static std::deque<std::shared_ptr<ResourceUnit>>& DestoryQueue();

    // Reads the manifest (once); the state becomes Ready, or stays NoStart when it cannot be read.
    void InitLoad();
    void LoadAsync(const std::string& path, const engine::TypeInfo* type, const AssetCallBack& assetCallBack,
                   const InstanceCallBack& instanceCallBack);
    void LoadAsset(const std::string& path, const engine::TypeInfo* type, const AssetCallBack& callBack);
    // The callback receives the keeper of a new instance at the scene root.
    void LoadSceneObject(const std::string& path, const InstanceCallBack& callBack);
    // A handle, or for a template the keeper of a new instance under `parent`; empty on failure.
    RefResult LoadImmediate(const std::string& path, const engine::TypeInfo* type, engine::Transform* parent = nullptr);
    void Clear(services::CallBack<> callBack);

    static void DestoryQueueEnqueue(const std::shared_ptr<ResourceUnit>& unit);
    static int DestoryQueueCount();
    std::unordered_map<std::string, std::shared_ptr<ResourceUnit>> AllLoadedResources() const {
        return _mLoadedResourceUnit;
    }
    void ShowAllAB() const;

    // The "$" rule: `path` becomes the bundle key and `assetName` the asset inside it; true when the
    // path named an asset with "$" (bundles on).
    static bool processPath(std::string& path, std::string& assetName);

    // The manifest record of a key (a fresh record for the manifest itself, or with bundles off).
    std::shared_ptr<AssetInfo> GetInfo(const std::string& path) const;
    static bool isBaseRes(const std::string& path);
    // Builds and installs the bundle map from the manifest's five lists.
    void GetAssetInfo(const std::vector<std::vector<std::string>*>& lists);
    static std::string RESROOT();

    struct Created {
        std::shared_ptr<ResourceUnit> unit;
        std::shared_ptr<ResourceProcess> process;
    };
    // The opened unit of a key, a process that will open it (with its dependencies), or nothing. The
    // dependency tree is walked with a list of its own and each key is created once, so the work is
    // linear in the rows reached and the stack stays flat however long the chains are.
    Created CreateProcess(const std::string& key, ResourceProcessType kind);
    void handleRequest();

    // Answers with the atlas "Sprite/" + name (loaded at once and kept for the manager's life), or null.
    void RequestAtlas(const std::string& atlasName, const services::CallBack<engine::SpriteAtlas*>& callBack);

    // Sprites by path, by atlas and name, and by icon name through the icon map "res"; audio clips
    // (resources_manager_sprites.cpp). A sprite out of an atlas comes without a handle.
    using SpriteCallBack = services::CallBack<std::shared_ptr<ResourceRef>, std::shared_ptr<engine::Sprite>>;
    using AudioCallBack = services::CallBack<std::shared_ptr<ResourceRef>, std::shared_ptr<engine::AudioClip>>;
    // An icon missing from the map is logged and never answered.
    void GetSpritePath(const std::string& iconName, const SpriteCallBack& callBack);
    void LoadSprite(const std::string& path, const std::string& spriteName, const SpriteCallBack& callBack);
    // Both empty when nothing loaded; an atlas sprite's handle is new on every call (the caller's).
    std::pair<std::shared_ptr<ResourceRef>, std::shared_ptr<engine::Sprite>> LoadSpriteImmediate(
        const std::string& path, const std::string& spriteName);
    void LoadAudio(const std::string& path, const AudioCallBack& callBack);

    // The opened unit of a key, or null.
    std::shared_ptr<ResourceUnit> FindLoadedUnit(const std::string& key) const;
    // The unit registered under its key is this very unit.
    bool IsRegistered(const std::shared_ptr<ResourceUnit>& unit) const;
    // Registers an opened unit under its key unless the key is taken.
    void RegisterLoadedUnit(const std::shared_ptr<ResourceUnit>& unit);
    // A process has finished: an immediate one is forgotten now, an asynchronous one in the next
    // late step.
    void ProcessDone(const std::string& key, const ResourceProcess* process);

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

protected:
    void Init() override;

private:
    void UnloadQueued();
    void DropFinishedProcesses();
    void AbandonManifest();

    // Immediate processes still waiting for asynchronous children, so a bundle gets one unit only.
    std::unordered_map<std::string, std::shared_ptr<ResourceProcess>> _immediatePool;
    // Keys of asynchronous processes that finished since the last late step.
    std::vector<std::string> finishedProcesses_;
    int atlasHook_ = 0;
    bool primary_ = false;  // the registered instance, which owns the shared state
};

}  // namespace EngineBridge::Resource
