/*
 * Ties scene components to Lua objects: AddLuaBehaviour creates the component, stores its ids and
 * attaches the Lua table, and the engine's lifecycle calls then go out through static delegates
 * that carry the ids. The delegates are shared by all components, so the Lua side tells them apart
 * by componentID. The enable that arrives during AddComponent finds no lua_component and is only
 * remembered; OnCreate sends it later, once Lua can map the id to its table. Clearing the
 * delegates silences every component at once.
 */
#include "boot/lua_behaviour.h"

#include "engine/log.h"
#include "engine/type_registry.h"
#include "boot/lua_hooks.h"

namespace {

// Runs during static initialisation, so the clearers are in place before any Lua host can be torn
// down. Each one only empties its delegate; the components stay, and their lifecycle methods then
// find nothing to call.
const bool kHooksRegistered = [] {
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::luaComponent_luaOnEnable, [] { luaComponent::luaOnEnable = nullptr; });
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::luaComponent_luaStart, [] { luaComponent::luaStart = nullptr; });
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::luaComponent_luaDisable, [] { luaComponent::luaDisable = nullptr; });
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::luaComponent_luaOnDestory, [] { luaComponent::luaOnDestory = nullptr; });
    return true;
}();

}  // namespace

ENGINE_REGISTER_TYPE(luaComponent, "luaComponent") {
    type.Constructor([](engine::GameObject* obj, int goID, int componentID) {
            return std::make_shared<luaComponent>(obj, goID, componentID);
        })
        .Field("obj", &luaComponent::obj)
        .Field("selfTable", &luaComponent::selfTable)
        .StaticField("luaOnEnable", &luaComponent::luaOnEnable)
        .StaticField("luaStart", &luaComponent::luaStart)
        .StaticField("luaDisable", &luaComponent::luaDisable)
        .StaticField("luaOnDestory", &luaComponent::luaOnDestory)
        .Method("Dispose", &luaComponent::Dispose);
}

ENGINE_REGISTER_TYPE(LuaBehaviour, "LuaBehaviour") {
    type.Base<engine::Component>()
        .Field("lua_component", &LuaBehaviour::lua_component)
        .Field("goID", &LuaBehaviour::goID)
        .Field("componentID", &LuaBehaviour::componentID)
        .Field("className", &LuaBehaviour::className)
        .Field("hasEnable", &LuaBehaviour::hasEnable)
        .StaticMethod("AddLuaBehaviour", &LuaBehaviour::AddLuaBehaviour)
        .StaticMethod("DestroyLuaBehaviour", &LuaBehaviour::DestroyLuaBehaviour)
        .Method("OnCreate", &LuaBehaviour::OnCreate);
}

luaComponent::luaComponent(engine::GameObject* o, int, int) : obj(o) {}

LuaBehaviour* LuaBehaviour::AddLuaBehaviour(engine::GameObject* obj, const script::LuaTable& table,
                                            const std::string& className) {
    if (engine::IsNull(obj)) {
        engine::Debug::LogError("AddLuaBehaviour: no scene object for " + className);
        return nullptr;
    }
    // A linear scan over the object's own components. The same className on another scene object
    // is no duplicate.
    for (LuaBehaviour* existing : obj->GetComponents<LuaBehaviour>()) {
        if (existing->className == className) {
            engine::Debug::LogError("重复添加：" + className);
            return existing;
        }
    }
    // The engine enables the new component inside AddComponent, before the table is attached, so
    // that first enable only sets hasEnable; Lua collects it through OnCreate.
    auto* behaviour = obj->AddComponent<LuaBehaviour>();
    // The ids must be stored before OnCreate runs, because OnEnable passes componentID to Lua and
    // would otherwise send 0.
    behaviour->className = className;
    behaviour->goID = obj->GetInstanceID();
    behaviour->componentID = behaviour->GetInstanceID();
    behaviour->lua_component = std::make_shared<luaComponent>(obj, behaviour->goID, behaviour->componentID);
    behaviour->lua_component->selfTable = table;
    return behaviour;
}

LuaBehaviour* LuaBehaviour::GetLuaBehaviour(engine::GameObject* obj, int componentID) {
    if (engine::IsNull(obj)) return nullptr;
    // Compares the engine's instance id, not the stored componentID field; AddLuaBehaviour makes
    // the two equal. An id belonging to another scene object finds nothing here, and
    // DestroyLuaBehaviour then does nothing.
    for (LuaBehaviour* b : obj->GetComponents<LuaBehaviour>())
        if (b->GetInstanceID() == componentID) return b;
    return nullptr;
}

void LuaBehaviour::DestroyLuaBehaviour(engine::GameObject* obj, int componentID) {
    if (LuaBehaviour* b = GetLuaBehaviour(obj, componentID)) engine::Object::Destroy(b);
}

void LuaBehaviour::OnCreate() {
    if (hasEnable) OnEnable();
}

void LuaBehaviour::OnEnable() {
    // Both tests matter: lua_component is null during the enable inside AddComponent, and the
    // delegate is empty before Lua sets it and after the teardown.
    if (lua_component && luaComponent::luaOnEnable) luaComponent::luaOnEnable(componentID);
    hasEnable = true;
}

void LuaBehaviour::Start() {
    if (lua_component && luaComponent::luaStart) luaComponent::luaStart(componentID);
}

void LuaBehaviour::OnDisable() {
    if (lua_component && luaComponent::luaDisable) luaComponent::luaDisable(componentID);
}

void LuaBehaviour::OnDestroy() {
    // The one hook that also gets goID, so Lua receives both ids when the component goes away.
    if (lua_component && luaComponent::luaOnDestory) luaComponent::luaOnDestory(goID, componentID);
}
