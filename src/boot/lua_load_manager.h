// The loading API of the Lua scripts: template instances and assets through the resource manager,
// immediate loads, clones and the scene change that clears the hooks. Asynchronous results reach Lua
// through HostCallLuaLoad, as it was when the request was made. Main thread only.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/type_info.h"
#include "resources/resource_ref.h"

class LuaLoadManager {
public:
    using LoadCompleteCallBack = EngineBridge::Resource::LoadCompleteCallBack;

    static inline LoadCompleteCallBack HostCallLuaLoad;

    static void LoadSceneObject(const std::string& assetName, engine::Transform* parent);
    static void LoadAssetAsync(const std::string& assetName, const engine::TypeInfo* type);
    // The keeper of a template instance, a handle, or none.
    static engine::Variant LoadImmediate(const std::string& path, const engine::TypeInfo* type,
                                         engine::Transform* parent);
    static engine::GameObject* CloneSceneObject(engine::GameObject* go, engine::Transform* parent);
    static void UnloadUnusedAssets();
    static void ClearResources(const std::string& sceneName);
    static int GetResourceRequestCount();
};
