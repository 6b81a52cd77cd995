/*
 * Loads the settings asset on demand and shares that one instance, falling back to a default one.
 */
#include "services/game_setting.h"

#include "engine/log.h"
#include "engine/assets/resources.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(GameSetting, "GameSetting") {
    type.Base<engine::ScriptableObject>()
        .Field("autoImportLua", &GameSetting::autoImportLua)
        .Field("encryptLua", &GameSetting::encryptLua)
        .Field("TakeDamageColor", &GameSetting::TakeDamageColor)
        .StaticProperty("Instance", [] { return GameSetting::Instance(); });
}

std::shared_ptr<GameSetting> GameSetting::Instance() {
    // The pointer alone is not enough: the engine can destroy the object while this shared_ptr
    // still holds it, and then it is loaded anew.
    if (instance && !instance->IsDestroyed()) return instance;
    instance = engine::Resources::Load<GameSetting>("GameSetting");
    if (!instance) {
        engine::Debug::Log("创建GameSetting");
        instance = std::make_shared<GameSetting>();
        instance->set_name("GameSetting");
    }
    return instance;
}
