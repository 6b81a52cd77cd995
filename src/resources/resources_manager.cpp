/*
 * Keeps the table of opened bundles, turns load calls into processes and unloads bundles that
 * nobody holds. LoadAsync queues a request that LateUpdate later hands to handleRequest, while
 * LoadImmediate works inside the call; both go through CreateProcess, which also sets up the
 * dependencies. Queued requests do not move until InitLoad has read the manifest, because
 * LateUpdate does nothing in NoStart. Units without handles wait in one static queue for
 * UnloadQueued. Clear switches to Cleaning, Update then empties the table over the following
 * frames, and the state returns to NoStart, from which InitLoad may run again.
 */
#include "resources/resources_manager.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "services/path_utils.h"
#include "engine/platform/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "resources/asset_data_storage.h"

namespace EngineBridge::Resource {

using engine::Debug;

ENGINE_REGISTER_ENUM(ResourcesManager::eResManagerState, "EngineBridge.Resource.ResourcesManager.eResManagerState") {
    using S = ResourcesManager::eResManagerState;
    type.Value("NoStart", S::NoStart).Value("Prepare", S::Prepare).Value("Ready", S::Ready).Value("Cleaning", S::Cleaning);
}

ENGINE_REGISTER_TYPE(ResourcesManager, "EngineBridge.Resource.ResourcesManager") {
    auto immediate = [](ResourcesManager* m, const std::string& path, const engine::TypeInfo* type,
                        engine::Transform* parent) -> engine::Variant {
        // A RefResult carries one of several outcomes, and reflection callers get a single value:
        // the keeper if there is one, else the bare handle, else an empty Variant for a failed
        // load.
        RefResult r = m->LoadImmediate(path, type, parent);
        if (r.keeper) return engine::Ref<engine::Object>(r.keeper);
        if (r.ref) return std::any(r.ref);
        return {};
    };
    type.Base<engine::Component>()
        .Field("DebugMode", &ResourcesManager::DebugMode)
        .Field("MaxMultiThread", &ResourcesManager::MaxMultiThread)
        .Field("ResourceUnitCount", &ResourcesManager::ResourceUnitCount)
        .Field("RequestCount", &ResourcesManager::RequestCount)
        .Field("ProcessCount", &ResourcesManager::ProcessCount)
        .Field("delayTime", &ResourcesManager::delayTime)
        .Field("SpriteAtlasRefDict", &ResourcesManager::SpriteAtlasRefDict)
        .Field("mAudio_res", &ResourcesManager::mAudio_res)
        .StaticField("UsedAssetBundle", &ResourcesManager::UsedAssetBundle)
        .Property("mInit", [](ResourcesManager* m) { return m->mInit; })
        .Property("AllLoadedResources", &ResourcesManager::AllLoadedResources)
        .StaticProperty("DestoryQueueCount", [] { return ResourcesManager::DestoryQueueCount(); })
        .StaticProperty("RESROOT", [] { return ResourcesManager::RESROOT(); })
        .Method("InitLoad", &ResourcesManager::InitLoad)
        .Method("LoadAsync", &ResourcesManager::LoadAsync)
        .Method("LoadAsset", &ResourcesManager::LoadAsset)
        .Method("LoadSceneObject", &ResourcesManager::LoadSceneObject)
        .Method("LoadImmediate", immediate)
        .Method("LoadImmediate", [immediate](ResourcesManager* m, const std::string& path, const engine::TypeInfo* type) {
            return immediate(m, path, type, nullptr);
        })
        .Method("Clear", &ResourcesManager::Clear)
        .Method("ShowAllAB", &ResourcesManager::ShowAllAB)
        .Method("GetInfo", &ResourcesManager::GetInfo)
        .StaticMethod("isBaseRes", [](const std::string& p) { return ResourcesManager::isBaseRes(p); })
        .StaticMethod("DestoryQueueEnqueue", [](std::shared_ptr<ResourceUnit> u) { ResourcesManager::DestoryQueueEnqueue(u); })
        .Method("RequestAtlas", &ResourcesManager::RequestAtlas)
        .StaticProperty("GameContentPathStr", [] { return std::string(ResourcesManager::GameContentPathStr); })
        .StaticProperty("spPathStr", [] { return std::string(ResourcesManager::spPathStr); })
        .StaticProperty("mainfestStr", [] { return std::string(ResourcesManager::mainfestStr); })
        .StaticProperty("cutStr", [] { return std::string(ResourcesManager::cutStr); })
        .StaticProperty("cutChar", [] { return static_cast<int>(ResourcesManager::cutChar); })
        .StaticProperty("pathChar", [] { return static_cast<int>(ResourcesManager::pathChar); })
        .StaticProperty("NoneStr", [] { return std::string(ResourcesManager::NoneStr); })
        .Field("processRequest", &ResourcesManager::processRequest)
        .Property("mAllRequests",
                  [](ResourcesManager* m) {
                      // Copied into a vector, so a reflection caller that changes the list does
                      // not change the queue itself.
                      return std::vector<std::shared_ptr<ResourceRequest>>(m->mAllRequests.begin(), m->mAllRequests.end());
                  })
        .StaticProperty("DestoryQueue",
                        [] {
                            auto& q = ResourcesManager::DestoryQueue();
                            return std::vector<std::shared_ptr<ResourceUnit>>(q.begin(), q.end());
                        })
        .Property("_mLoadedResourceUnit", [](ResourcesManager* m) { return m->_mLoadedResourceUnit; })
        .Property("_fileInfos", [](ResourcesManager* m) { return m->_fileInfos; })
        .Property("_processPool", [](ResourcesManager* m) { return m->_processPool; })
        .Property("_arr_iconPath",
                  [](ResourcesManager* m) -> engine::Variant {
                      if (!m->_arr_iconPath) return {};
                      return std::any(*m->_arr_iconPath);
                  })
        .Field("OnClearEnd", &ResourcesManager::OnClearEnd)
        .Property("_currentRequest", [](ResourcesManager* m) { return m->_currentRequest; })
        .Method("GetAssetInfo",
                [](ResourcesManager* m, std::vector<std::vector<std::string>> lists) {
                    std::vector<std::vector<std::string>*> ptrs;
                    for (auto& l : lists) ptrs.push_back(&l);
                    m->GetAssetInfo(ptrs);
                })
        // The key and the asset name come back after the flag.
        .StaticMethod("processPath",
                      [](const std::string& path, std::string& key, std::string& assetName) {
                          // processPath rewrites its first argument in place, so the caller's path
                          // is copied into the key first and stays as it was.
                          key = path;
                          return ResourcesManager::processPath(key, assetName);
                      })
        .Method("CreateProcess",
                [](ResourcesManager* m, const std::string& key, ResourceProcessType kind) -> engine::Variant {
                    ResourcesManager::Created c = m->CreateProcess(key, kind);
                    if (c.unit) return std::any(c.unit);
                    if (c.process) return std::any(c.process);
                    return {};
                })
        .Method("handleRequest", &ResourcesManager::handleRequest);
}

namespace {

// Reads a whole int with optional blanks around it and an optional plus sign: " +12 " gives 12.
// Blank text, trailing characters and values outside int give false. Use `out` only after true:
// for "12a" it already holds 12 although the answer is false.
bool ParseDecimal(const std::string& text, int& out) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    size_t e = text.find_last_not_of(" \t\r\n") + 1;
    const char* first = text.data() + b;
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, text.data() + e, out);
    return ec == std::errc() && ptr == text.data() + e;
}

}  // namespace

std::deque<std::shared_ptr<ResourceUnit>>& ResourcesManager::DestoryQueue() {
    // Never destroyed: handles that die during shutdown may still reach it.
    static auto* queue = new std::deque<std::shared_ptr<ResourceUnit>>();
    return *queue;
}

// ---- lifecycle ----

void ResourcesManager::Init() {
    // Remembers whether this is the instance that Instance() returns; OnDestroy needs it to decide
    // whether the static unload queue may be emptied.
    primary_ = Instance().get() == this;
    engine::DontDestroyOnLoad(gameObject());
    // The hook outlives this call, so it holds a Ref and asks it for the manager each time. If
    // that gives null, the atlas request is dropped.
    engine::Ref<ResourcesManager> self(this);
    atlasHook_ = engine::SpriteAtlasManager::AddAtlasRequested(
        [self](const std::string& tag, const engine::SpriteAtlasManager::Answer& answer) {
            if (auto* m = self.get()) m->RequestAtlas(tag, services::CallBack<engine::SpriteAtlas*>([answer](engine::SpriteAtlas* a) {
                if (answer) answer(a);
            }));
        });
    Debug::Log("开启资源");
}

void ResourcesManager::OnDestroy() {
    // Done before the primary_ test, so a second manager takes its own hook back too. Zero means
    // no hook is set.
    if (atlasHook_) engine::SpriteAtlasManager::RemoveAtlasRequested(atlasHook_);
    atlasHook_ = 0;
    // The unload queue is static and shared by all managers; a manager that is not the primary one
    // must leave it alone.
    if (!primary_) return;
    // The bundles die with their manager; handles still held elsewhere read as none.
    mAllRequests.clear();
    processRequest.clear();
    // Unfinished processes hold their children; cut the links first so no chain of destructors
    // follows a long dependency chain.
    for (auto* pool : {&_processPool, &_immediatePool})
        for (auto& [key, process] : *pool) process->depProcess.clear();
    _processPool.clear();
    _immediatePool.clear();
    finishedProcesses_.clear();
    SpriteAtlasRefDict.clear();
    mAudio_res.clear();
    // The table and the queue are moved into locals and emptied before any unit is destroyed.
    // Lookups made meanwhile find nothing registered, and a unit queued during the loops below
    // cannot disturb the container being walked.
    auto units = std::move(_mLoadedResourceUnit);
    _mLoadedResourceUnit.clear();
    auto queued = std::move(DestoryQueue());
    DestoryQueue().clear();
    // These units have left the queue, so their flags must say so; otherwise DestoryQueueEnqueue
    // would ignore them.
    for (auto& unit : queued)
        if (unit) unit->inDestoryQueue = false;
    for (auto& [key, unit] : units) unit->Destory();
    // A queued unit need not be in the table any more: Update clears the table right after
    // queueing its units. Walking the table alone would miss those.
    for (auto& unit : queued)
        if (unit) unit->Destory();
}

// ---- manifest ----

void ResourcesManager::InitLoad() {
    // Has an effect in NoStart alone, so repeated calls do not read the manifest twice. A failed
    // read returns without leaving NoStart, which lets the caller try again.
    if (mInit != eResManagerState::NoStart) return;
    if (UsedAssetBundle) {
        // This works before any manifest row is known because GetInfo makes up a record for
        // mainfestStr instead of looking in _fileInfos.
        RefResult r = LoadImmediate(mainfestStr, engine::TypeOf<engine::GameObject>(), nullptr);
        AssetDataStorage* storage = r.keeper ? r.keeper->gameObject()->GetComponent<AssetDataStorage>() : nullptr;
        if (!storage) {
            Debug::LogError(std::string("ResourcesManager: the manifest \"") + mainfestStr +
                            "\" could not be read; no bundle can be loaded");
            if (r.keeper) engine::Object::DestroyImmediate(r.keeper->gameObject());
            AbandonManifest();
            return;
        }
        GetAssetInfo(storage->SendAssetInfos());
    }
    mInit = eResManagerState::Ready;
}

void ResourcesManager::AbandonManifest() {
    // While NoStart nothing unloads, so the failed manifest unit goes now and a retry opens the file again.
    auto it = _mLoadedResourceUnit.find(mainfestStr);
    if (it == _mLoadedResourceUnit.end()) return;
    // The local handle keeps the unit alive once its table entry is gone, as Destory is still to
    // be called on it.
    auto unit = it->second;
    _mLoadedResourceUnit.erase(it);
    auto& q = DestoryQueue();
    // LoadImmediate may have queued the unit already, when its asset was missing and the count was
    // zero. It has to leave the queue here, or a later UnloadQueued would come across it again.
    q.erase(std::remove(q.begin(), q.end(), unit), q.end());
    unit->inDestoryQueue = false;
    unit->Destory();
}

// Turns five parallel lists into the table of asset records; index i in each list describes the
// same bundle. The order is fixed: paths, reference counts, Guids, dependencies, sizes. Fewer than
// five lists, or a null one among them, leaves the present table untouched.
void ResourcesManager::GetAssetInfo(const std::vector<std::vector<std::string>*>& lists) {
    if (lists.size() < 5 || std::any_of(lists.begin(), lists.begin() + 5, [](auto* l) { return l == nullptr; })) {
        Debug::LogError("ResourcesManager: the manifest does not carry its five lists");
        return;
    }
    const auto& paths = *lists[0];
    const auto& refCounts = *lists[1];
    const auto& guids = *lists[2];
    const auto& deps = *lists[3];
    const auto& sizes = *lists[4];
    // Filled on the side and moved into _fileInfos at the end, so the new manifest replaces the
    // old table as a whole and no rows of the old one stay behind.
    std::unordered_map<std::string, std::shared_ptr<AssetInfo>> map;
    map.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        // A row without Guid is skipped, whereas the reference count, dependency and size lists
        // may be shorter: the record then keeps its defaults for those.
        if (i >= guids.size()) {
            Debug::LogError("ResourcesManager: manifest row " + std::to_string(i) + " (" + paths[i] + ") has no Guid");
            continue;
        }
        auto info = std::make_shared<AssetInfo>(paths[i], guids[i]);
        // The manifest comes with downloads: its rows must name files inside the bundle folders.
        // Each part on its own too: a file name that climbs out of its folder is refused even where
        // the joined path would land inside.
        if (PathUtils::HasNul(paths[i]) || PathUtils::SafeRelativePath(info->LoadPath()).empty() ||
            PathUtils::SafeRelativePath(paths[i]).empty() || PathUtils::SafeRelativePath(guids[i]).empty()) {
            Debug::LogError("ResourcesManager: manifest row " + std::to_string(i) +
                            " refused: its load path would leave the bundle folders");
            continue;
        }
        int figure = 0;
        if (i < refCounts.size() && ParseDecimal(refCounts[i], figure)) info->CrossRefCount = figure;
        if (i < sizes.size() && ParseDecimal(sizes[i], figure)) info->Size = figure;
        // An empty text or NoneStr leaves AllDependencies null, and CreateProcess then opens no
        // frame for the bundle.
        if (i < deps.size() && !deps[i].empty() && deps[i] != NoneStr) {
            auto list = std::make_shared<std::vector<std::string>>();
            size_t start = 0;
            // Splits at each comma and keeps empty pieces. For "ui,font" the first comma is at 2,
            // giving "ui" and start 3; no further comma is found, so the rest, "font", is added
            // and the loop ends.
            while (true) {
                size_t comma = deps[i].find(',', start);
                list->push_back(deps[i].substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            info->AllDependencies = std::move(list);
        }
        // Rows are keyed by the path without its suffix, so two files that differ in suffix alone
        // collide. The first row wins and later ones are logged and skipped.
        std::string key = info->PathWithOutSuffix();
        if (map.count(key)) {
            Debug::LogError("重复资源名:" + key);
            continue;
        }
        map.emplace(std::move(key), std::move(info));
    }
    _fileInfos = std::move(map);
}

// With bundles in use, a path that the manifest does not list gives null. For the manifest itself,
// or when bundles are off, each call builds a new record with the path in both places, so such
// records must not be compared by pointer.
std::shared_ptr<AssetInfo> ResourcesManager::GetInfo(const std::string& path) const {
    if (UsedAssetBundle && path != mainfestStr) {
        auto it = _fileInfos.find(path);
        return it == _fileInfos.end() ? nullptr : it->second;
    }
    return std::make_shared<AssetInfo>(path, path);
}

bool ResourcesManager::isBaseRes(const std::string& path) { return std::string_view(path) == std::string_view(mainfestStr); }

std::string ResourcesManager::RESROOT() { return engine::Application::persistentDataPath(); }

// ---- loads ----

bool ResourcesManager::processPath(std::string& path, std::string& assetName) {
    // Splits a path into bundle key and asset name. Writing cutChar as # and pathChar as /, with
    // bundles in use "ui/main#icons/ok" becomes key "ui/main" and name "ok", and the result is
    // true. With bundles off the key becomes "ui/main/icons/ok", the name is again "ok" and the
    // result is false. A path without cutChar stays as it is and its last part is the name.
    bool cover = false;
    std::string source;
    size_t first = path.find(cutChar);
    if (first != std::string::npos && UsedAssetBundle) {
        // Must be read before the path is cut short on the next line. The key ends at the first
        // cutChar but the asset part starts after the last one, so anything between two of them is
        // dropped.
        source = path.substr(path.rfind(cutChar) + 1);
        path.resize(first);
        cover = true;
    } else if (first != std::string::npos) {
        std::replace(path.begin(), path.end(), cutChar, pathChar);
        source = path;
    } else {
        source = path;
    }
    // Without a pathChar the whole source is the name; a source that ends in one gives an empty
    // name.
    size_t slash = source.rfind(pathChar);
    assetName = slash == std::string::npos ? source : source.substr(slash + 1);
    return cover;
}

void ResourcesManager::LoadAsync(const std::string& path, const engine::TypeInfo* type, const AssetCallBack& assetCallBack,
                                 const InstanceCallBack& instanceCallBack) {
    // During a full clear new requests are refused without any callback; otherwise they could keep
    // the queues from running empty, which Update waits for.
    if (mInit == eResManagerState::Cleaning) return;
    if (path.empty()) {
        engine::Debug::LogError("**ResourcesManager** 路径为空");
        return;
    }
    // A dot anywhere in the path is refused, in a folder name as well as in a suffix.
    if (path.find('.') != std::string::npos) {
        engine::Debug::LogError("**ResourcesManager** 读取路径不符合规范（不能带文件后缀）");
        return;
    }
    ResourceRequest::SplitPath split{path, {}, false};
    split.isCoverPath = processPath(split.key, split.assetName);
    // For an open bundle the callbacks may run before LoadAsync returns, so callers must have
    // their own state ready before the call.
    if (auto unit = FindLoadedUnit(split.key)) {
        // Answered in this call and not tracked.
        ResourceRequest::Answer(unit, split.key, split.assetName, split.isCoverPath, type, assetCallBack,
                                instanceCallBack);
        return;
    }
    // The request waits here until LateUpdate has room for it. In NoStart it simply stays queued
    // until InitLoad succeeds.
    mAllRequests.push_back(std::make_shared<ResourceRequest>(std::move(split), type, ResourceProcessType::OverFrames,
                                                             assetCallBack, instanceCallBack));
}

void ResourcesManager::LoadAsset(const std::string& path, const engine::TypeInfo* type, const AssetCallBack& callBack) {
    LoadAsync(path, type, callBack, nullptr);
}

void ResourcesManager::LoadSceneObject(const std::string& path, const InstanceCallBack& callBack) {
    LoadAsync(path, engine::TypeOf<engine::GameObject>(), nullptr, callBack);
}

RefResult ResourcesManager::LoadImmediate(const std::string& path, const engine::TypeInfo* type, engine::Transform* parent) {
    // Refused during a full clear but allowed in NoStart, since InitLoad reads the manifest
    // through this method.
    if (mInit == eResManagerState::Cleaning) return {};
    std::string key = path, assetName;
    processPath(key, assetName);
    if (!UsedAssetBundle) return {};
    std::shared_ptr<ResourceUnit> unit;
    std::shared_ptr<engine::Object> asset;
    if (auto opened = FindLoadedUnit(key)) {
        unit = std::move(opened);
        asset = unit->LoadAsset(assetName, type);
    } else {
        // Blocking applies to processes made by this call. If the key is already being loaded over
        // frames, that running process comes back instead.
        Created created = CreateProcess(key, ResourceProcessType::Blocking);
        if (!created.unit && !created.process) {
            Debug::LogError("**ResourceManager: " + key + "没有找到ab信息!");
            return {};
        }
        if (created.unit) {
            unit = created.unit;
            asset = unit->LoadAsset(assetName, type);
        } else {
            // Keeps the process alive through TryLoad and the state test below, even when
            // ProcessDone takes it out of its pool in between.
            auto process = created.process;
            process->answeredByCaller = true;
            process->TryLoad();
            // Lowered again because the process can outlive this call, for instance when it is
            // still loading.
            process->answeredByCaller = false;
            // Success is judged by the unit being in the table, not by the process state. If it is
            // absent, a process in Loading gets a warning and any other state an error; both
            // return an empty result.
            if (auto opened = FindLoadedUnit(key)) {
                unit = std::move(opened);
                asset = unit->LoadAsset(assetName, type);
            } else {
                if (process->state == AsyncState::Loading)
                    engine::Debug::LogWarning("资源正在异步加载：" + key + "    |    " + assetName);
                else
                    engine::Debug::LogError("没有找到资源：" + key + "    |    " + assetName);
                return {};
            }
        }
    }
    RefResult result;
    // The handle is made before the count is tested below; the other way round, a unit just opened
    // for this caller would still show zero and be queued for unloading.
    if (asset) result = ResourceRequest::CreateRef(unit, asset, parent);
    // A unit this load opened and nobody holds (its asset was missing) is not kept forever.
    if (unit && unit->ReferenceCount() <= 0 && IsRegistered(unit)) DestoryQueueEnqueue(unit);
    return result;
}

// Finds or makes the process for a key and, depth first, those for its dependencies. Nothing is
// loaded here: processes are created, linked to their parents and put in the pool for `kind`. The
// result holds an open unit, or a process to wait for, or neither when the key has no record. An
// explicit stack replaces recursion, so a long dependency chain does not deepen the call stack.
ResourcesManager::Created ResourcesManager::CreateProcess(const std::string& key, ResourceProcessType kind) {
    // A process whose dependency list is being worked through; the frames are the chain of bundles
    // whose creation led to the current one.
    struct Frame {
        std::shared_ptr<ResourceProcess> process;
        std::shared_ptr<AssetInfo> info;
        // Index of the next dependency to handle; the frame is finished when it equals the length
        // of the list.
        size_t next = 0;
        // Collected here and handed to depProcess in one go when the frame is finished.
        std::vector<std::shared_ptr<ResourceProcess>> children;
    };
    std::vector<Frame> chain;
    // The keys of the frames in `chain`, kept in step with it, so a circular dependency is found
    // without searching the stack.
    std::unordered_set<std::string> onChain;

    struct Found {
        Created created;
        bool made = false;  // a new process, not one already running
    };
    auto lookUp = [&](const std::string& k) -> Found {
        auto info = GetInfo(k);
        if (!info) {
            Debug::LogError("资源异常没有找到对应的 assetInfo:" + k);
            return {};
        }
        // The order of these tests prevents double work: an open unit is used first, then a
        // process still running in either pool, and a new one is made last. Done processes are
        // passed over, because without an open unit they have nothing more to deliver.
        if (auto opened = FindLoadedUnit(k)) return {{opened, nullptr}};
        if (auto it = _processPool.find(k); it != _processPool.end() && it->second->state != AsyncState::Done)
            return {{nullptr, it->second}};
        if (auto it = _immediatePool.find(k); it != _immediatePool.end() && it->second->state != AsyncState::Done)
            return {{nullptr, it->second}};
        auto unit = std::make_shared<ResourceUnit>(info);
        auto process = std::make_shared<ResourceProcess>(unit, this, kind);
        process->Info = info;
        (kind == ResourceProcessType::OverFrames ? _processPool : _immediatePool)[k] = process;
        // Bundles without a dependency list need no frame; their process is complete as it stands.
        if (info->AllDependencies) {
            chain.push_back({process, info, 0, {}});
            onChain.insert(k);
        }
        return {{nullptr, process}, true};
    };

    // The answer is settled here. If the key was already open or running, no frame was pushed and
    // the loop does not run.
    Created top = lookUp(key).created;
    // Take A listing B and C, and B listing C. A's frame makes B, whose frame goes on top; B makes
    // C, is finished and popped. A then asks for C and finds the process B's frame made, so C has
    // one process with two subscribers.
    while (!chain.empty()) {
        Frame& frame = chain.back();
        const auto& deps = *frame.info->AllDependencies;
        if (frame.next == deps.size()) {
            frame.process->depProcess = std::move(frame.children);
            onChain.erase(frame.process->Path);
            chain.pop_back();
            continue;
        }
        // The reference points into the asset record's list, not into the frame, so it stays valid
        // when `chain` grows. The index moves on before lookUp, so each entry is handled once.
        const std::string& dep = deps[frame.next++];
        // `frame` moves when a new child's frame is pushed; the parent is kept by position.
        size_t parentIndex = chain.size() - 1;
        std::shared_ptr<ResourceProcess> parent = frame.process;
        Found child = lookUp(dep);
        // An open dependency needs a counted handle but no subscription, as there is nothing left
        // to wait for.
        if (child.created.unit) {
            parent->unit->AddDependence(child.created.unit->resourceRef());
        } else if (auto childProcess = child.created.process) {
            // In a ring A, B, A, B's frame finds A running and on the chain. The link is left out,
            // or each would wait for the other. `made` has to be tested as well, since a child
            // created just now with a list of its own is on the chain already without being a
            // ring.
            if (!child.made && onChain.count(childProcess->Path)) {
                engine::Debug::LogError("死循环依赖引用:" + childProcess->Path);
                continue;
            }
            // The parent holds its children through depProcess; a strong pointer back from the
            // child's subscription would tie both into a cycle that keeps them alive.
            std::weak_ptr<ResourceProcess> weakParent = parent;
            if (childProcess->Subscribe(parent.get(), [weakParent](const std::shared_ptr<ResourceUnit>& u) {
                    if (auto p = weakParent.lock()) p->childFinish(u);
                }))
                chain[parentIndex].children.push_back(childProcess);
            // Taken whether or not Subscribe accepted the parent, so the dependency is counted
            // from now on, before its bundle has been opened.
            parent->unit->AddDependence(childProcess->unit->resourceRef());
        } else {
            // A dependency without a record is skipped: the parent gets no handle for it and does
            // not wait for it.
            engine::Debug::LogWarning("空的依赖项:" + dep);
        }
    }
    return top;
}

void ResourcesManager::handleRequest() {
    if (mAllRequests.empty()) return;
    _currentRequest = mAllRequests.front();
    mAllRequests.pop_front();
    // The local copy holds the request while its callbacks run; the member merely shows which one
    // is being handled and is reset at the end.
    auto request = _currentRequest;
    Created created = CreateProcess(request->Path(), request->processType);
    if (!created.unit && !created.process) {
        Debug::LogError("**ResourceManager: " + request->Path() + "没有找到!");
    } else if (created.unit) {
        // An exception from a callback is logged here. Let through, it would leave _currentRequest
        // set and break off the rest of LateUpdate.
        try {
            request->OnFinish(created.unit);
        } catch (const std::exception& e) {
            engine::Debug::LogError(engine::ExceptionText(e));
        }
    } else {
        request->AddProcess(created.process);
        processRequest.push_back(request);
    }
    _currentRequest.reset();
}

// Processes loaded over frames keep their pool entry until DropFinishedProcesses, which LateUpdate
// runs before it counts the pool. Blocking ones go at once, with a pointer test so that another
// process under the same key is not erased in their place.
void ResourcesManager::ProcessDone(const std::string& key, const ResourceProcess* process) {
    if (process->processType == ResourceProcessType::OverFrames) {
        finishedProcesses_.push_back(key);
        return;
    }
    auto it = _immediatePool.find(key);
    if (it != _immediatePool.end() && it->second.get() == process) _immediatePool.erase(it);
}

void ResourcesManager::DropFinishedProcesses() {
    for (const std::string& key : finishedProcesses_) {
        auto it = _processPool.find(key);
        // The key may belong to a newer process by now: CreateProcess replaces a Done entry when
        // the same bundle is requested again. The state test keeps that one in the pool while it
        // is loading.
        if (it != _processPool.end() && it->second->state == AsyncState::Done) _processPool.erase(it);
    }
    finishedProcesses_.clear();
}

// ---- counting and unloading ----

std::shared_ptr<ResourceUnit> ResourcesManager::FindLoadedUnit(const std::string& key) const {
    auto it = _mLoadedResourceUnit.find(key);
    return it == _mLoadedResourceUnit.end() ? nullptr : it->second;
}

void ResourcesManager::RegisterLoadedUnit(const std::shared_ptr<ResourceUnit>& unit) {
    // try_emplace leaves an existing entry alone, so the first unit registered under a path stays.
    if (unit) _mLoadedResourceUnit.try_emplace(unit->Path, unit);
}

// Matching the path is not enough: after an unload and a new load, another unit can stand under
// the same key, and the old one must not pass for it.
bool ResourcesManager::IsRegistered(const std::shared_ptr<ResourceUnit>& unit) const {
    if (!unit) return false;
    auto it = _mLoadedResourceUnit.find(unit->Path);
    return it != _mLoadedResourceUnit.end() && it->second == unit;
}

void ResourcesManager::DestoryQueueEnqueue(const std::shared_ptr<ResourceUnit>& unit) {
    // The flag takes the place of a search through the queue and keeps a unit from being queued
    // twice. Whoever takes a unit out of the queue has to reset it.
    if (!unit || unit->inDestoryQueue) return;
    unit->inDestoryQueue = true;
    DestoryQueue().push_back(unit);
}

int ResourcesManager::DestoryQueueCount() { return static_cast<int>(DestoryQueue().size()); }

void ResourcesManager::ShowAllAB() const {
    for (auto& [key, unit] : _mLoadedResourceUnit) engine::Debug::LogWarning(key + "|" + std::to_string(unit->ReferenceCount()));
}

void ResourcesManager::UnloadQueued() {
    auto& q = DestoryQueue();
    // Tests the queue anew each round, so a unit that is queued while another is being destroyed
    // is handled in the same pass.
    while (!q.empty()) {
        auto unit = std::move(q.front());
        q.pop_front();
        if (!unit) continue;
        // Reset before the tests below, so a unit that is kept now can be queued again when its
        // count next falls to zero.
        unit->inDestoryQueue = false;
        // A handle taken since the count reached zero keeps the unit; only the full clear forces.
        if (!unit->forceUnload && unit->ReferenceCount() > 0) continue;
        if (unit->isDone() || !UsedAssetBundle)
            unit->Destory();
        else
            Debug::LogError("没加载完成的资源,就触发了卸载");
        // After a full clear the key may be absent or belong to a newly loaded unit; the pointer
        // test removes just the entry of this one.
        auto it = _mLoadedResourceUnit.find(unit->Path);
        if (it != _mLoadedResourceUnit.end() && it->second == unit) _mLoadedResourceUnit.erase(it);
    }
}

void ResourcesManager::LateUpdate() {
    // Cleaning is let through on purpose of the steps below: requests and units that are still
    // pending must drain before Update can finish the clear.
    if (mInit == eResManagerState::NoStart) return;
    std::erase_if(processRequest, [](const auto& r) { return !r || r->isDone(); });
    // Frees pool places before the loop below compares the pool size with MaxMultiThread.
    // Dependencies take places too and the limit is tested once per request: with a limit of 5 and
    // 4 entries, a request with three new dependencies still starts and brings the pool to 8.
    DropFinishedProcesses();
    // Runs before new requests start, so none of them can be answered with a unit that this pass
    // is about to remove.
    UnloadQueued();
    while (!mAllRequests.empty() && static_cast<int>(_processPool.size()) < MaxMultiThread) handleRequest();
    ResourceUnitCount = static_cast<int>(_mLoadedResourceUnit.size());
    ProcessCount = static_cast<int>(_processPool.size());
    RequestCount = static_cast<int>(processRequest.size());
}

// ---- full clear ----

void ResourcesManager::Clear(services::CallBack<> callBack) {
    // In NoStart there is nothing to wait for, so the callback runs inside this call.
    if (mInit == eResManagerState::NoStart) {
        if (callBack) callBack();
        return;
    }
    // From here LoadAsync and LoadImmediate return early, while Update and LateUpdate do the
    // clearing over the next frames.
    mInit = eResManagerState::Cleaning;
    OnClearEnd = std::move(callBack);
}

void ResourcesManager::Update() {
    if (mInit != eResManagerState::Cleaning) return;
    // The clear ends when the table, the unload queue and both request lists are empty. Units
    // registered by loads that finish meanwhile are caught by the other branch in a later frame;
    // if the table is empty but something else is pending, this frame just waits.
    if (_mLoadedResourceUnit.empty() && DestoryQueue().empty() && mAllRequests.empty() && processRequest.empty()) {
        if (OnClearEnd) {
            try {
                OnClearEnd();
            } catch (const std::exception& e) {
                engine::Debug::LogError(engine::ExceptionText(e));
            }
        }
        // Set after the callback, so code inside it still sees Cleaning: InitLoad and new loads
        // called from there return without effect.
        mInit = eResManagerState::NoStart;
        engine::Caching::ClearCache();
    } else if (!_mLoadedResourceUnit.empty()) {
        for (auto& [key, unit] : _mLoadedResourceUnit) {
            // Without this, UnloadQueued would keep each unit that still has handles and the clear
            // would leave its bundle open.
            unit->forceUnload = true;
            DestoryQueueEnqueue(unit);
        }
        // The queue now holds the units, so they live on until UnloadQueued. With the table empty,
        // loads that are still running no longer find them.
        _mLoadedResourceUnit.clear();
    }
}

}  // namespace EngineBridge::Resource
