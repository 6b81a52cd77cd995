/*
 * Carries an asynchronous load from request to answer. A request subscribes to a process and
 * starts it; the process first runs the processes of the bundles it depends on, then opens its own
 * bundle, either at once or in a routine. Finishing registers the unit, reports to the manager and
 * calls the waiters, where a request loads its asset and answers with a handle or, for a template,
 * the keeper of a new instance. Walks over processes share one global pointer, so a child that
 * finishes during a walk queues its parent there instead of recursing.
 */
#include "resources/resource_request.h"

#include <utility>

#include "services/yielders.h"
#include "engine/platform/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "resources/asset_info.h"
#include "resources/resource_common.h"
#include "resources/resource_ref.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_ENUM(ResourceProcessType, "EngineBridge.Resource.ResourceProcessType") {
    type.Value("normal", ResourceProcessType::Blocking).Value("sync", ResourceProcessType::OverFrames).Value("decrypt", ResourceProcessType::Decrypt);
}

ENGINE_REGISTER_TYPE(ResourceRequest, "EngineBridge.Resource.ResourceRequest") {
    type.NoConstructor()
        .Property("Path", [](ResourceRequest* r) { return r->Path(); })
        .Property("isDone", &ResourceRequest::isDone)
        .Field("assetName", &ResourceRequest::assetName)
        .Field("IsCoverPath", &ResourceRequest::IsCoverPath)
        .Field("_path", &ResourceRequest::_path)
        .Field("_isDone", &ResourceRequest::_isDone)
        .Field("assetHandle", &ResourceRequest::assetHandle)
        .Field("goHandle", &ResourceRequest::goHandle)
        .Field("process", &ResourceRequest::process)
        .Field("resType", &ResourceRequest::resType)
        .Field("processType", &ResourceRequest::processType)
        .Method("AddProcess", &ResourceRequest::AddProcess)
        .Method("OnFinish", &ResourceRequest::OnFinish)
        .Method("Call", &ResourceRequest::Call)
        .StaticMethod("CreateRef",
                      [](std::shared_ptr<ResourceUnit> unit, std::shared_ptr<engine::Object> asset,
                         engine::Transform* parent) -> engine::Variant {
                          // Only an asset the unit loaded gets a handle counted on that unit.
                          if (!unit || !asset) return {};
                          bool loaded = false;
                          // Compares object identity, not names, so an equally named asset of
                          // another unit does not pass.
                          for (const auto& entry : unit->LoadedAssets) loaded = loaded || entry.second == asset;
                          if (!loaded) return {};
                          RefResult r = ResourceRequest::CreateRef(unit, asset, parent);
                          if (r.keeper) return engine::Ref<engine::Object>(r.keeper);
                          if (r.ref) return std::any(r.ref);
                          return {};
                      });
}

// Lua reads a process's state; starting and finishing stay with the manager.
ENGINE_REGISTER_TYPE(ResourceProcess, "EngineBridge.Resource.ResourceProcess") {
    type.NoConstructor()
        .Field("Path", &ResourceProcess::Path)
        .Field("depProcess", &ResourceProcess::depProcess)
        .Field("unit", &ResourceProcess::unit)
        .Field("loadedCount", &ResourceProcess::loadedCount)
        .Field("Info", &ResourceProcess::Info)
        .Field("state", &ResourceProcess::state)
        .Field("processType", &ResourceProcess::processType)
        .Property("childCount", &ResourceProcess::childCount)
        .Method("TryLoad", &ResourceProcess::TryLoad)
        .Method("CheckProcessType", &ResourceProcess::CheckProcessType);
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

ResourceRequest::ResourceRequest(SplitPath path, const engine::TypeInfo* type, ResourceProcessType kind,
                                 AssetCallBack assetCallBack, InstanceCallBack instanceCallBack)
    : _path(std::move(path.key)),
      assetName(std::move(path.assetName)),
      assetHandle(std::move(assetCallBack)),
      goHandle(std::move(instanceCallBack)),
      IsCoverPath(path.isCoverPath),
      resType(type),
      processType(kind) {}

void ResourceRequest::AddProcess(std::shared_ptr<ResourceProcess> p) {
    process = std::move(p);
    // The request owns the process, so a strong capture here would make the two keep each other
    // alive. If the request is gone by the time the bundle opens, the callback does nothing.
    std::weak_ptr<ResourceRequest> weak = weak_from_this();
    // Keyed by the request's address, so adding the same process twice still answers once.
    process->Subscribe(this, [weak](const std::shared_ptr<ResourceUnit>& unit) {
        if (auto self = weak.lock()) self->OnFinish(unit);
    });
    // Must come after Subscribe: a blocking process can finish inside this call, and waiters added
    // after that would not be called. If the process is already loading, this does nothing and the
    // request waits for its finish.
    process->TryLoad();
}

void ResourceRequest::OnFinish(const std::shared_ptr<ResourceUnit>& unit) {
    // Set before the callbacks run, so one that reads isDone sees a finished request.
    _isDone = true;
    Call(unit);
}

void ResourceRequest::Call(const std::shared_ptr<ResourceUnit>& unit) {
    Answer(unit, _path, assetName, IsCoverPath, resType, assetHandle, goHandle);
}

// Needs a non-null unit. With bundles on, a missing bundle or asset is logged but still answered:
// the asset stays null and assetHandle receives a handle without one. With bundles off, a request
// for anything but the bundle type itself is logged and ends without a callback.
void ResourceRequest::Answer(const std::shared_ptr<ResourceUnit>& unit, const std::string& key, const std::string& assetName,
                             bool isCoverPath, const engine::TypeInfo* type, const AssetCallBack& assetHandle,
                             const InstanceCallBack& goHandle) {
    std::shared_ptr<engine::Object> asset;
    if (ResourcesManager::UsedAssetBundle) {
        if (!unit->mAssetBundle)
            engine::Debug::LogError("没找到ab包：" + unit->Path);
        else
            asset = unit->LoadAsset(assetName, type);
    } else {
        // No authoring asset database in the host: with bundles off nothing is found.
        (void)isCoverPath;
        if (type != engine::TypeOf<engine::AssetBundle>()) {
            engine::Debug::LogError(key + "   " + assetName + "  资源没找到");
            return;
        }
    }
    RefResult result = CreateRef(unit, asset, nullptr);
    // The asset that was found picks the callback, not the type that was asked for. A template
    // answers through goHandle, anything else, including no asset, through assetHandle.
    if (dynamic_cast<engine::ObjectTemplate*>(asset.get())) {
        if (goHandle && result.keeper) goHandle(result.keeper);
    } else if (assetHandle) {
        assetHandle(result.ref);
    }
}

RefResult ResourceRequest::CreateRef(const std::shared_ptr<ResourceUnit>& unit, const std::shared_ptr<engine::Object>& asset,
                                     engine::Transform* parent) {
    RefResult result;
    // The cast of a null asset gives null, so a missing asset takes the plain handle path.
    auto* tmpl = dynamic_cast<engine::ObjectTemplate*>(asset.get());
    if (!tmpl) {
        result.ref = unit->CreateRef(asset);
        return result;
    }
    engine::GameObject* instance = engine::TemplateInstantiator::Instantiate(*tmpl, parent);
    // Instantiated before any handle is made, so a failure leaves the unit's count untouched.
    if (!instance) return result;
    instance->set_name(tmpl->name());
    auto* keeper = instance->AddComponent<ResourceRefKeeper>();
    // The keeper owns the count: it goes back when the instance and its keeper are destroyed,
    // which is what keeps the bundle loaded as long as the instance needs it.
    keeper->ResRef = unit->CreateRef(asset);
    keeper->RefID = keeper->ResRef->GetHashCode();
    result.keeper = keeper;
    return result;
}

// ---- ResourceProcess ----

ResourceProcess::ResourceProcess(std::shared_ptr<ResourceUnit> u, ResourcesManager* manager, ResourceProcessType kind)
    : mgr(manager), unit(std::move(u)), processType(kind) {
    if (unit) Path = unit->Path;
}

bool ResourceProcess::Subscribe(const void* key, FinishCallBack callBack) {
    // A null key skips the duplicate test, so such waiters are added on every call.
    if (key && !waiterKeys_.insert(key).second) return false;
    _FinishCallBack.push_back({key, std::move(callBack)});
    return true;
}

namespace {

// The processes a walk still has to step; the innermost walk of the main thread takes the parents
// that finishing children hand over.
struct LoadWalk {
    std::vector<std::shared_ptr<ResourceProcess>> pending;
};
// Null outside a walk. It points at a local of the TryLoad in progress, so it must be put back
// before that call returns.
LoadWalk* g_activeWalk = nullptr;

}  // namespace

void ResourceProcess::childFinish(const std::shared_ptr<ResourceUnit>&) {
    // Counted before the parent is stepped, since Step compares this number with childCount(). A
    // child that ends in a routine, outside a walk, starts a new walk from here.
    ++loadedCount;
    if (g_activeWalk)
        g_activeWalk->pending.push_back(shared_from_this());
    else
        TryLoad();
}

void ResourceProcess::TryLoad() {
    // A load started from a finish callback runs a walk of its own and returns when it is done.
    LoadWalk walk;
    LoadWalk* outer = std::exchange(g_activeWalk, &walk);
    struct Restore {
        LoadWalk* outer;
        // Runs on an exception too; otherwise the global would be left pointing at a dead local.
        ~Restore() { g_activeWalk = outer; }
    } restore{outer};
    walk.pending.push_back(shared_from_this());
    // The list is a stack. Say A needs B and C, with childFinish as their waiter: stepping A
    // pushes C, then B. B finishes and pushes A, which sees 1 of 2 and waits; C finishes and
    // pushes A again, which now sees 2 of 2 and opens its own bundle.
    while (!walk.pending.empty()) {
        auto process = std::move(walk.pending.back());
        walk.pending.pop_back();
        process->Step();
    }
}

void ResourceProcess::Step() {
    auto keep = shared_from_this();  // a finishing child may drop the last other holder
    if (loadedCount < childCount()) {
        // Each child is started once, the first one first; later steps only count finishes.
        size_t from = startedChildren_;
        // Moved forward before the children run, so when one of them hands this process back, from
        // equals the size and none is pushed twice.
        startedChildren_ = depProcess.size();
        // Runs backwards because the stack is popped from the end: with two children it pushes
        // index 1, then 0, so 0 is stepped first.
        for (size_t i = depProcess.size(); i-- > from;)
            if (depProcess[i]->state == AsyncState::Nostart) g_activeWalk->pending.push_back(depProcess[i]);
        // A blocking parent may share a child that an earlier load is already opening over frames.
        // Forcing that open to complete shortens the wait, but loadedCount still rises only when
        // the child's routine goes on.
        if (processType == ResourceProcessType::Blocking)
            for (size_t i = from; i < depProcess.size(); ++i) {
                auto& child = depProcess[i];
                // Reading the pending open completes it now; the child still finishes in its routine.
                if (child->processType == ResourceProcessType::OverFrames && child->state == AsyncState::Loading &&
                    child->syncRequest)
                    child->syncRequest->assetBundle();
            }
        return;
    }
    // Lets the open happen once. It also covers a finished process: finish() empties depProcess
    // and sets loadedCount to 0, so the test above passes with 0 of 0 and the Done state stops it
    // here.
    if (state != AsyncState::Nostart) return;
    // Set before opening, because a blocking open runs the waiters inside this step and one of
    // them may call TryLoad again.
    state = AsyncState::Loading;
    if (processType == ResourceProcessType::Blocking) {
        _load(Path);
    } else if (auto* m = mgr.get()) {
        // The routine gets its own shared pointer, so the process lives until the open is over
        // even if all other holders let go.
        m->StartCoroutine(_syncLoad(keep, Path));
    }
}

std::string ResourceProcess::ChooseFile() const { return ResourceCommon::GetBundleFile(Info ? Info->LoadPath() : Path); }

void ResourceProcess::_load(const std::string& key) {
    if (!ResourcesManager::UsedAssetBundle) {
        // With bundles off nothing is opened; the unit counts as done without a bundle and the
        // waiters are still called.
        unit->set_State(AsyncState::Done);
        afterLoad(nullptr);
        return;
    }
    if (auto* m = mgr.get()) {
        // A unit already open under this key lends its bundle, and the file is not opened again.
        // The Loading state is skipped then, so the unit's loadTime runs from its construction.
        if (auto opened = m->FindLoadedUnit(key)) {
            afterLoad(opened->mAssetBundle);
            return;
        }
    }
    std::string file = ChooseFile();
    // Restarts the unit's clock, so loadTime measures the open and not the wait for the
    // dependencies.
    unit->set_State(AsyncState::Loading);
    auto bundle = engine::AssetBundle::LoadFromFile(file);
    unit->set_State(AsyncState::LoadEnd);
    // A null bundle is passed on as well: the process still finishes, and the waiters must test
    // the unit's mAssetBundle.
    afterLoad(std::move(bundle));
}

// Static, with both parameters by value, because they are copied into the routine's frame and stay
// valid across the suspensions; a reference to the caller's string could dangle.
engine::Routine ResourceProcess::_syncLoad(std::shared_ptr<ResourceProcess> self, std::string key) {
    if (ResourcesManager::UsedAssetBundle) {
        if (auto* m = self->mgr.get()) {
            if (auto opened = m->FindLoadedUnit(key)) {
                self->afterLoad(opened->mAssetBundle);
                co_return;
            }
        }
        std::string file = self->ChooseFile();
        self->unit->set_State(AsyncState::Loading);
        // Kept on the process rather than in a local, so that Step of a blocking parent can reach
        // the open and complete it early.
        self->syncRequest = engine::AssetBundle::LoadFromFileAsync(file);
        co_await self->syncRequest;
        auto bundle = self->syncRequest->assetBundle();
        self->unit->set_State(AsyncState::LoadEnd);
        // Ends in finish(), which drops the unit, so self->unit must not be used after this line.
        self->afterLoad(std::move(bundle));
        self->syncRequest.reset();
    } else {
        auto* m = self->mgr.get();
        // The wait applies while playing and with a positive delayTime; otherwise the load
        // finishes without giving up a frame here.
        if (engine::Application::isPlaying() && m && m->delayTime > 0)
            co_await Yielders::GetWaitForSeconds(m->delayTime);
        self->unit->set_State(AsyncState::Done);
        self->afterLoad(nullptr);
    }
}

void ResourceProcess::afterLoad(std::shared_ptr<engine::AssetBundle> bundle) {
    // Stores the bundle and marks the unit done before finish(), so every waiter gets a completed
    // unit.
    unit->InputResource(std::move(bundle));
    finish();
}

void ResourceProcess::finish() {
    // The manager or a waiter may drop the last other pointer to this process while it is still
    // running.
    auto keep = shared_from_this();
    auto* m = mgr.get();
    // Copied because the member is cleared below, and the waiters may let go of theirs.
    std::shared_ptr<ResourceUnit> done = unit;
    // Comes before the waiters: one may take a handle and drop it at once, and a unit whose count
    // returns to zero is queued for unloading only if it is registered.
    if (m) m->RegisterLoadedUnit(done);
    state = AsyncState::Done;
    if (m) m->ProcessDone(Path, this);
    // Moved out first, so a Subscribe made from inside a callback changes the member and not the
    // list being walked.
    auto waiters = std::move(_FinishCallBack);
    _FinishCallBack.clear();
    waiterKeys_.clear();
    for (auto& w : waiters) {
        // Caught one by one, so a throwing callback neither stops the remaining waiters nor skips
        // the cleanup below.
        try {
            w.call(done);
        } catch (const std::exception& e) {
            engine::Debug::LogError(engine::ExceptionText(e));
        } catch (...) {
            engine::Debug::LogError("unknown exception in a load-finish callback");
        }
    }
    // Opened for nobody: unloaded in a late step unless a handle is taken by then.
    if (m && done && !answeredByCaller && done->ReferenceCount() <= 0 && m->IsRegistered(done))
        ResourcesManager::DestoryQueueEnqueue(done);
    // Whoever still holds the finished process, such as its request, should not keep the unit or
    // the child processes alive through it.
    Info.reset();
    depProcess.clear();
    unit.reset();
    loadedCount = 0;
}

// Turns this process and all it depends on into blocking ones, as far as they have not started.
// One already loading over frames keeps its kind, since its routine is running; Step deals with
// that case.
void ResourceProcess::CheckProcessType() {
    std::vector<ResourceProcess*> pending{this};
    // A dependency shared by two parents is looked at once, and a cycle cannot make the loop run
    // forever.
    std::unordered_set<ResourceProcess*> seen{this};
    while (!pending.empty()) {
        ResourceProcess* p = pending.back();
        pending.pop_back();
        if (p->processType == ResourceProcessType::OverFrames && p->state == AsyncState::Nostart)
            p->processType = ResourceProcessType::Blocking;
        for (auto& child : p->depProcess)
            if (seen.insert(child.get()).second) pending.push_back(child.get());
    }
}

}  // namespace EngineBridge::Resource
