#include "resources/resource_request.h"

#include <filesystem>

#include "core/game_log.h"
#include "core/yielders.h"
#include "engine/platform/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "resources/asset_info.h"
#include "resources/resource_common.h"
#include "resources/resource_ref.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_ENUM(ResourceProcessType, "EngineBridge.Resource.ResourceProcessType") {
    type.Value("normal", ResourceProcessType::normal).Value("sync", ResourceProcessType::sync).Value("decrypt", ResourceProcessType::decrypt);
}

ENGINE_REGISTER_TYPE(ResourceRequest, "EngineBridge.Resource.ResourceRequest") {
    type.NoConstructor()
        .Property("Path", [](ResourceRequest* r) { return r->Path(); })
        .Property("isDone", &ResourceRequest::isDone)
        .Field("assetName", &ResourceRequest::assetName)
        .Field("IsCoverPath", &ResourceRequest::IsCoverPath);
}

// ---- ResourceRequest ----

ResourceRequest::ResourceRequest(std::string path, const engine::TypeInfo* type, ResourceProcessType kind,
                                 AssetCallBack assetCallBack, InstanceCallBack instanceCallBack)
    : _path(std::move(path)),
      assetHandle(std::move(assetCallBack)),
      goHandle(std::move(instanceCallBack)),
      resType(type),
      processType(kind) {
    IsCoverPath = ResourcesManager::processPath(_path, assetName);
}

void ResourceRequest::AddProcess(std::shared_ptr<ResourceProcess> p) {
    process = std::move(p);
    std::weak_ptr<ResourceRequest> weak = weak_from_this();
    process->Subscribe(this, [weak](const std::shared_ptr<ResourceUnit>& unit) {
        if (auto self = weak.lock()) self->OnFinish(unit);
    });
    process->TryLoad();
}

void ResourceRequest::OnFinish(const std::shared_ptr<ResourceUnit>& unit) {
    _isDone = true;
    Call(unit);
}

void ResourceRequest::Call(const std::shared_ptr<ResourceUnit>& unit) {
    Answer(unit, _path, assetName, IsCoverPath, resType, assetHandle, goHandle);
}

void ResourceRequest::Answer(const std::shared_ptr<ResourceUnit>& unit, const std::string& key, const std::string& assetName,
                             bool isCoverPath, const engine::TypeInfo* type, const AssetCallBack& assetHandle,
                             const InstanceCallBack& goHandle) {
    std::shared_ptr<engine::Object> asset;
    if (ResourcesManager::UsedAssetBundle) {
        if (!unit->mAssetBundle)
            GameLog::LogError("没找到ab包：" + unit->Path);
        else
            asset = unit->LoadAsset(assetName, type);
    } else {
        // No authoring asset database in the host: with bundles off nothing is found.
        (void)isCoverPath;
        if (type != engine::TypeOf<engine::AssetBundle>()) {
            GameLog::LogError(key + "   " + assetName + "  资源没找到");
            return;
        }
    }
    RefResult result = CreateRef(unit, asset, nullptr);
    if (dynamic_cast<engine::ObjectTemplate*>(asset.get())) {
        if (goHandle && result.keeper) goHandle(result.keeper);
    } else if (assetHandle) {
        assetHandle(result.ref);
    }
}

RefResult ResourceRequest::CreateRef(const std::shared_ptr<ResourceUnit>& unit, const std::shared_ptr<engine::Object>& asset,
                                     engine::Transform* parent) {
    RefResult result;
    auto* tmpl = dynamic_cast<engine::ObjectTemplate*>(asset.get());
    if (!tmpl) {
        result.ref = unit->CreateRef(asset.get());
        return result;
    }
    engine::GameObject* instance = engine::TemplateInstantiator::Instantiate(*tmpl, parent);
    if (!instance) return result;
    instance->set_name(tmpl->name());
    auto* keeper = instance->AddComponent<ResourceRefKeeper>();
    keeper->ResRef = unit->CreateRef(tmpl);
    keeper->RefID = keeper->ResRef->GetHashCode();
    result.keeper = keeper;
    return result;
}

// ---- ResourceProcess ----

ResourceProcess::ResourceProcess(std::shared_ptr<ResourceUnit> u, ResourcesManager* manager, ResourceProcessType kind)
    : mgr(manager), unit(std::move(u)), processType(kind) {
    if (unit) Path = unit->Path;
}

void ResourceProcess::Subscribe(const void* key, FinishCallBack callBack) {
    for (auto& w : _FinishCallBack)
        if (key && w.key == key) return;
    _FinishCallBack.push_back({key, std::move(callBack)});
}

void ResourceProcess::childFinish(const std::shared_ptr<ResourceUnit>&) {
    ++loadedCount;
    TryLoad();
}

void ResourceProcess::TryLoad() {
    auto keep = shared_from_this();  // a finishing child may drop the last other holder
    if (loadedCount < childCount()) {
        auto children = depProcess;
        for (auto& child : children) {
            if (child->state == AsyncState::Nostart) {
                child->TryLoad();
            } else if (processType == ResourceProcessType::normal && child->processType == ResourceProcessType::sync &&
                       child->state == AsyncState::Loading && child->syncRequest) {
                // Reading the pending open completes it now; the child still finishes in its routine.
                child->syncRequest->assetBundle();
            }
        }
        return;
    }
    if (state != AsyncState::Nostart) return;
    state = AsyncState::Loading;
    if (processType == ResourceProcessType::normal) {
        _load(Path);
    } else if (auto* m = mgr.get()) {
        m->StartCoroutine(_syncLoad(keep, Path));
    }
}

std::string ResourceProcess::ChooseFile() const {
    std::string loadPath = Info ? Info->LoadPath() : Path;
    std::string update = ResourceCommon::GetURLPath(loadPath, "", ResourceCommon::assetbundleFileSuffix);
    std::error_code ec;
    if (!update.empty() && std::filesystem::is_regular_file(update, ec)) return update;
    return ResourceCommon::GetStreamingAssetsPath(loadPath);
}

void ResourceProcess::_load(const std::string& key) {
    if (!ResourcesManager::UsedAssetBundle) {
        unit->set_State(AsyncState::Done);
        afterLoad(nullptr);
        return;
    }
    if (auto* m = mgr.get()) {
        auto it = m->_mLoadedResourceUnit.find(key);
        if (it != m->_mLoadedResourceUnit.end()) {
            afterLoad(it->second->mAssetBundle);
            return;
        }
    }
    std::string file = ChooseFile();
    unit->set_State(AsyncState::Loading);
    auto bundle = engine::AssetBundle::LoadFromFile(file);
    unit->set_State(AsyncState::LoadEnd);
    afterLoad(std::move(bundle));
}

engine::Routine ResourceProcess::_syncLoad(std::shared_ptr<ResourceProcess> self, std::string key) {
    if (ResourcesManager::UsedAssetBundle) {
        if (auto* m = self->mgr.get()) {
            auto it = m->_mLoadedResourceUnit.find(key);
            if (it != m->_mLoadedResourceUnit.end()) {
                self->afterLoad(it->second->mAssetBundle);
                co_return;
            }
        }
        std::string file = self->ChooseFile();
        self->unit->set_State(AsyncState::Loading);
        self->syncRequest = engine::AssetBundle::LoadFromFileAsync(file);
        co_await self->syncRequest;
        auto bundle = self->syncRequest->assetBundle();
        self->unit->set_State(AsyncState::LoadEnd);
        self->afterLoad(std::move(bundle));
        self->syncRequest.reset();
    } else {
        auto* m = self->mgr.get();
        if (engine::Application::isPlaying() && m && m->delayTime > 0)
            co_await Yielders::GetWaitForSeconds(m->delayTime);
        self->unit->set_State(AsyncState::Done);
        self->afterLoad(nullptr);
    }
}

void ResourceProcess::afterLoad(std::shared_ptr<engine::AssetBundle> bundle) {
    unit->InputResource(std::move(bundle));
    finish();
}

void ResourceProcess::finish() {
    auto keep = shared_from_this();
    auto* m = mgr.get();
    std::shared_ptr<ResourceUnit> done = unit;
    if (m && !m->_mLoadedResourceUnit.count(Path)) m->_mLoadedResourceUnit[Path] = done;
    state = AsyncState::Done;
    if (m && processType == ResourceProcessType::normal) m->ImmediateProcessDone(Path, this);
    auto waiters = std::move(_FinishCallBack);
    _FinishCallBack.clear();
    for (auto& w : waiters) {
        try {
            w.call(done);
        } catch (const std::exception& e) {
            GameLog::LogError(engine::ExceptionText(e));
        } catch (...) {
            GameLog::LogError("unknown exception in a load-finish callback");
        }
    }
    // Opened for nobody: unloaded in a late step unless a handle is taken by then.
    if (m && done && !answeredByCaller && done->ReferenceCount() <= 0 && m->IsRegistered(done))
        ResourcesManager::DestoryQueueEnqueue(done);
    Info.reset();
    depProcess.clear();
    unit.reset();
    loadedCount = 0;
}

void ResourceProcess::CheckProcessType() {
    if (processType == ResourceProcessType::sync && state == AsyncState::Nostart) processType = ResourceProcessType::normal;
    for (auto& child : depProcess) child->CheckProcessType();
}

}  // namespace EngineBridge::Resource
