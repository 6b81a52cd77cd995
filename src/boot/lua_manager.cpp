#include "boot/lua_manager.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/main_thread_queue.h"
#include "boot/lua_updater.h"
#include "script/env.h"
#include "script/lua_exception.h"

ENGINE_REGISTER_TYPE(LuaManager, "LuaManager") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return LuaManager::Instance(); })
        // No DestroySelf for scripts: it would tear down the VM that runs the call.
        .StaticMethod("CreateInstance", +[] { return LuaManager::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return LuaManager::CreateInstance(parent); })
        .Method("Startup", &LuaManager::Startup)
        .Property("loader", [](LuaManager* m) { return m->loader; })
        .Field("luaUpdater", &LuaManager::luaUpdater)
        .Property("Env", &LuaManager::Env)
        .StaticProperty("OnLuaEvnDispose", [] { return LuaManager::OnLuaEvnDispose(); })
        .StaticMethod("PostToMainThread", &LuaManager::PostToMainThread)
        .Method("InitLua", &LuaManager::InitLua)
        .Method("AddLog", &LuaManager::AddLog)
        .Method("SdkEngineToLua", &LuaManager::SdkEngineToLua);
}
// The VM handle as scripts see it: whether it still runs and what it holds.
ENGINE_REGISTER_TYPE(script::Env, "LuaEnv") {
    type.NoConstructor()
        .Method("IsAlive", &script::Env::IsAlive)
        .Method("MemoryInUse", +[](script::Env* env) { return static_cast<double>(env->MemoryInUse()); });
}

namespace {

struct DisposeEvent {
    std::mutex lock;
    Delegate<void()> handlers;
    std::uint64_t generation = 0;
};

DisposeEvent& DisposeHandlers() {
    static DisposeEvent e;
    return e;
}

}  // namespace

void LuaManager::InitLua() {
    // A second start would dispose the VM that may be running this very call.
    if (loader) {
        engine::Debug::LogError("LuaManager.InitLua: the Lua host has already started");
        return;
    }
    loader = std::make_shared<LuaLoader>();
    loader->LoadLua().LuaReadString("Main").LoadProtoData();
    LuaUpdater* updater = gameObject()->GetComponent<LuaUpdater>();
    if (!updater) updater = gameObject()->AddComponent<LuaUpdater>();
    luaUpdater = updater;
    updater->OnInit(Env());
}

std::shared_ptr<script::Env> LuaManager::Env() const { return loader ? loader->env : nullptr; }

void LuaManager::AddLog(const std::string& msg, bool isError) {
    std::lock_guard lock(logLock_);
    (isError ? netErrorMsg_ : netMsg_).push_back(msg);
}

void LuaManager::PostToMainThread(std::function<void()> action) { engine::MainThreadQueue::Post(std::move(action)); }

void LuaManager::ClearMainThreadActions() { engine::MainThreadQueue::Clear(); }

void LuaManager::SdkEngineToLua(int game, const std::string& code) {
    auto env = Env();
    if (!env || !env->IsAlive()) throw std::runtime_error("GameMain.Sdk: the Lua VM does not exist");
    env->Call("GameMain.Sdk", game, code);
}

void LuaManager::AddLuaEvnDispose(const Delegate<void()>& handler) {
    auto& e = DisposeHandlers();
    std::lock_guard lock(e.lock);
    e.handlers += handler;
}

void LuaManager::RemoveLuaEvnDispose(const Delegate<void()>& handler) {
    auto& e = DisposeHandlers();
    std::lock_guard lock(e.lock);
    e.handlers -= handler;
}

std::uint64_t LuaManager::LuaEvnDisposeGeneration() {
    auto& e = DisposeHandlers();
    std::lock_guard lock(e.lock);
    return e.generation;
}

Delegate<void()> LuaManager::OnLuaEvnDispose() {
    auto& e = DisposeHandlers();
    std::lock_guard lock(e.lock);
    return e.handlers;
}

void LuaManager::Update() {
    LuaLoader::ReleaseRetired();
    if (auto env = Env(); env && env->IsAlive()) env->Tick();
    RunQueuedWork();
}

void LuaManager::RunQueuedWork() {
    // The connections' callbacks and timed runs come right after the VM's tick, as the frame promises.
    engine::MainThreadQueue::Drain();
    std::vector<std::string> lines, errors;
    {
        std::lock_guard lock(logLock_);
        lines.swap(netMsg_);
        errors.swap(netErrorMsg_);
    }
    for (auto& line : errors) engine::Debug::LogError(line);
}

void LuaManager::OnDestroy() {
    if (LuaUpdater* updater = luaUpdater.get()) updater->OnDispose();
    LuaLoader::DeleteDelegate();
    if (auto handlers = OnLuaEvnDispose()) {
        try {
            handlers();
        } catch (const std::exception& e) {
            engine::Debug::LogError(engine::ExceptionText(e));
        }
    }
    if (loader) {
        // A failing GameMain.Dispose is logged; the VM is still disposed and the queues emptied.
        try {
            loader->CallGlobalFunc("GameMain.Dispose");
        } catch (const script::LuaException& e) {
            engine::Debug::LogError(e.traceback().empty() ? e.message() : e.message() + "\n" + e.traceback());
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        }
        loader->Clear();
    }
    {
        auto& e = DisposeHandlers();
        std::lock_guard lock(e.lock);
        e.handlers = nullptr;
        ++e.generation;
    }
    ClearMainThreadActions();
}
