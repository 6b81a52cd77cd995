#include "boot/lua_updater.h"

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "script/env.h"
#include "script/lua_exception.h"

ENGINE_REGISTER_TYPE(LuaUpdater, "LuaUpdater") {
    type.Base<engine::Component>()
        .Field("luaUpdate", &LuaUpdater::luaUpdate)
        .Field("luaLateUpdate", &LuaUpdater::luaLateUpdate)
        .Field("luaFixedUpdate", &LuaUpdater::luaFixedUpdate)
        .Method("OnInit", &LuaUpdater::OnInit)
        .Method("Restart", &LuaUpdater::Restart)
        .Method("OnDispose", &LuaUpdater::OnDispose);
}

namespace {

template <class F>
void Guard(const char* label, F&& call) {
    try {
        call();
    } catch (const script::LuaException& e) {
        engine::Debug::LogError(std::string(label) + e.message() + "\n" + e.traceback());
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string(label) + e.what() + "\n");
    }
}

}  // namespace

void LuaUpdater::Restart(const std::shared_ptr<script::Env>& env) {
    OnDispose();
    if (!env || !env->IsAlive()) return;
    luaUpdate = env->Get<Delegate<void(float, float)>>("Update");
    luaLateUpdate = env->Get<Delegate<void()>>("LateUpdate");
    luaFixedUpdate = env->Get<Delegate<void(float)>>("FixedUpdate");
}

void LuaUpdater::OnDispose() {
    luaUpdate = nullptr;
    luaLateUpdate = nullptr;
    luaFixedUpdate = nullptr;
}

void LuaUpdater::Update() {
    if (luaUpdate)
        Guard("luaUpdate err : ", [&] { luaUpdate(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); });
}

void LuaUpdater::LateUpdate() {
    if (luaLateUpdate) Guard("luaLateUpdate err : ", [&] { luaLateUpdate(); });
}

void LuaUpdater::FixedUpdate() {
    if (luaFixedUpdate) Guard("luaFixedUpdate err : ", [&] { luaFixedUpdate(engine::Time::fixedDeltaTime()); });
}
