/*
 * Carries load requests from Lua to the resource manager and brings the results back. An
 * asynchronous request copies the current hook together with a weak link to the live VM, and the
 * completion calls that copy only if the VM is still alive. Immediate loads and clones return
 * their result directly and bypass the hook. The pool's miss loader is routed through
 * LoadSceneObject, so instances made for the pool are announced to Lua in the same way.
 * ClearResources empties the shared hooks before it changes the scene.
 */
#include "boot/lua_load_manager.h"

#include <memory>

#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "boot/lua_hooks.h"
#include "boot/lua_loader.h"
#include "resources/pool_manager.h"
#include "resources/resources_manager.h"
#include "script/env.h"

using EngineBridge::Resource::AssetCallBack;
using EngineBridge::Resource::InstanceCallBack;
using EngineBridge::Resource::PoolManager;
using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourceRefKeeper;
using EngineBridge::Resource::ResourcesManager;

namespace {

const bool kHookRegistered = boot::LuaHookRegistry::Register(boot::LuaHookRegistry::LuaLoadManager_HostCallLuaLoad,
                                                       [] { LuaLoadManager::HostCallLuaLoad = nullptr; });

// A pool miss instantiates through this API, so the new keeper reaches the Lua load hook.
const bool kPoolMissInstalled = [] {
    PoolManager::MissLoader = [](const std::string& path, engine::Transform* parent) {
        LuaLoadManager::LoadSceneObject(path, parent);
    };
    return true;
}();

// The hook as it is now, with the VM that was live when it was taken: a completion arriving after that
// VM was torn down is dropped instead of reaching a disposed VM.
struct CapturedHook {
    // A copy, so a script that replaces the hook while a load is pending affects later requests
    // only: one started under hook A still reports to A after B is installed.
    LuaLoadManager::LoadCompleteCallBack call;
    // Weak, so a slow load does not keep a dropped VM in memory.
    std::weak_ptr<script::Env> vm;
    bool hadVm = false;

    static CapturedHook Now() {
        CapturedHook h{LuaLoadManager::HostCallLuaLoad, {}, false};
        // Without a live VM hadVm stays false, which marks the hook as one that depends on no VM.
        if (auto& env = LuaLoader::activeLuaEnv; env && env->IsAlive()) {
            h.vm = env;
            h.hadVm = true;
        }
        return h;
    }
    // No hook gives false. A hook taken without a VM may always be called. One taken with a VM
    // needs that same VM to exist and be alive, so a newly started VM does not receive the old
    // one's results.
    bool Deliverable() const {
        if (!call) return false;
        if (!hadVm) return true;
        auto env = vm.lock();
        return env && env->IsAlive();
    }
};

ResourcesManager* Manager(const std::string& assetName) {
    ResourcesManager* m = ResourcesManager::Instance().get();
    if (!m) engine::Debug::LogError("LuaLoadManager: no resource manager for " + assetName);
    return m;
}

}  // namespace

ENGINE_REGISTER_TYPE(LuaLoadManager, "LuaLoadManager") {
    type.NoConstructor()
        .StaticField("HostCallLuaLoad", &LuaLoadManager::HostCallLuaLoad)
        .StaticMethod("LoadSceneObject", &LuaLoadManager::LoadSceneObject)
        .StaticMethod("LoadAssetAsync", &LuaLoadManager::LoadAssetAsync)
        .StaticMethod("LoadImmediate", &LuaLoadManager::LoadImmediate)
        .StaticMethod("CloneSceneObject", &LuaLoadManager::CloneSceneObject)
        .StaticMethod("UnloadUnusedAssets", &LuaLoadManager::UnloadUnusedAssets)
        .StaticMethod("ClearResources", &LuaLoadManager::ClearResources)
        .StaticMethod("GetResourceRequestCount", &LuaLoadManager::GetResourceRequestCount);
}

void LuaLoadManager::LoadSceneObject(const std::string& assetName, engine::Transform* parent) {
    CapturedHook hook = CapturedHook::Now();
    ResourcesManager* m = Manager(assetName);
    if (!m) return;
    // The parent can be destroyed while the load is pending. The reference is asked again on
    // completion, and when it gives null the instance is left under its current parent.
    engine::Ref<engine::Transform> parentRef(parent);
    m->LoadSceneObject(assetName, InstanceCallBack([hook, parentRef, assetName](ResourceRefKeeper* keeper) {
        if (engine::IsNull(keeper)) return;
        engine::Transform* t = keeper->transform();
        if (engine::Transform* p = parentRef.get()) t->SetParent(p);
        // Set after the parent, because position and scale are local: the instance lands at its
        // parent's origin with unit scale. The hook comes last, so Lua sees the instance already
        // placed.
        t->set_localPosition({0, 0, 0});
        t->set_localScale({1, 1, 1});
        if (hook.Deliverable()) hook.call(assetName, engine::Variant(engine::Ref<engine::Object>(keeper)));
    }));
}

void LuaLoadManager::LoadAssetAsync(const std::string& assetName, const engine::TypeInfo* type) {
    if (!type) {
        engine::Debug::LogError("类型为空:" + assetName);
        return;
    }
    CapturedHook hook = CapturedHook::Now();
    ResourcesManager* m = Manager(assetName);
    if (!m) return;
    m->LoadAsset(assetName, type, AssetCallBack([hook, assetName](std::shared_ptr<ResourceRef> ref) {
        // A failed load ends here without calling the hook, so Lua must not count on one answer
        // per request.
        if (!ref) return;
        if (hook.Deliverable()) hook.call(assetName, engine::Variant(std::any(std::move(ref))));
    }));
}

engine::Variant LuaLoadManager::LoadImmediate(const std::string& path, const engine::TypeInfo* type,
                                              engine::Transform* parent) {
    ResourcesManager* m = Manager(path);
    if (!m) return {};
    EngineBridge::Resource::RefResult r = m->LoadImmediate(path, type, parent);
    // A keeper wins over a handle. With neither, the script gets an empty variant, the same as
    // when there is no manager.
    if (r.keeper) return engine::Variant(engine::Ref<engine::Object>(r.keeper));
    if (r.ref) return engine::Variant(std::any(r.ref));
    return {};
}

engine::GameObject* LuaLoadManager::CloneSceneObject(engine::GameObject* go, engine::Transform* parent) {
    if (engine::IsNull(go)) {
        engine::Debug::LogError("CloneSceneObject: no scene object to copy");
        return nullptr;
    }
    return engine::TemplateInstantiator::Instantiate(go, parent);
}

void LuaLoadManager::UnloadUnusedAssets() { engine::EngineSettings::UnloadUnusedAssets(); }

void LuaLoadManager::ClearResources(const std::string& sceneName) {
    // Must come before the scene load: components torn down with the old scene then find empty
    // delegates and do not call into Lua. Loads still pending hold their own copy of the hook, so
    // for them it is the VM check that stops delivery.
    LuaLoader::DeleteDelegate();
    if (engine::Player* player = engine::Player::Current())
        player->LoadScene(sceneName);
    else
        engine::Debug::LogError("ClearResources: no player to load " + sceneName);
}

int LuaLoadManager::GetResourceRequestCount() {
    ResourcesManager* m = ResourcesManager::Instance().get();
    // Without a manager nothing can be pending, so the count is 0.
    return m ? m->RequestCount : 0;
}
