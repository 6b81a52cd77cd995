/*
 * Hosts a Lua VM of its own: Start builds it, loads the hotfix script and binds the updater,
 * Update ticks it, and OnDestroy takes it down.
 */
#include "boot/hot_fix_root.h"

#include "engine/platform/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/platform_standins.h"
#include "engine/type_registry.h"
#include "boot/lua_updater.h"
#include "resources/resources_manager.h"
#include "script/env.h"

ENGINE_REGISTER_TYPE(HotFixRoot, "HotFixRoot") {
    type.Base<engine::Component>()
        .Property("loader", [](HotFixRoot* r) { return r->loader; })
        .Field("luaUpdater", &HotFixRoot::luaUpdater)
        .Field("UsedAssetBundle", &HotFixRoot::UsedAssetBundle)
        .Property("env", &HotFixRoot::env);
}

void HotFixRoot::Awake() {
    if (engine::Application::isDebugBuild() && !engine::Application::isEditor())
        engine::GameObject::Create("debugger")->AddComponent<engine::DebuggerWindow>();
}

void HotFixRoot::Start() {
    if (!engine::Application::isEditor()) UsedAssetBundle = true;
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = UsedAssetBundle;
    engine::Debug::LogWarning("构建lua环境");
    loader = std::make_shared<LuaLoader>();
    loader->LoadLua().LuaReadString("HotfixLoader");
    loader->env->Call("_clientEnv.LoadHotfix");
    engine::Debug::LogWarning("LoadHotfix");
    // An updater already on the object is reused, so a scene may place one without a second being
    // added.
    LuaUpdater* updater = gameObject()->GetComponent<LuaUpdater>();
    if (!updater) updater = gameObject()->AddComponent<LuaUpdater>();
    luaUpdater = updater;
    updater->OnInit(env());
}

void HotFixRoot::Update() {
    LuaLoader::ReleaseRetired();
    // env() is null until Start has made the loader. The local shared_ptr keeps the VM alive for
    // the whole tick, even if the loader lets go of it meanwhile.
    if (auto vm = env(); vm && vm->IsAlive()) vm->Tick();
}

void HotFixRoot::OnDestroy() {
    // The updater was bound to this VM, so it is disposed of before the loader is cleared. Both
    // are tested because Start may have failed partway.
    if (LuaUpdater* updater = luaUpdater.get()) updater->OnDispose();
    LuaLoader::DeleteDelegate();
    if (loader) loader->Clear();
}
