// Named pools of deactivated template instances, each known by its keeper and filed under its
// template's bundle key, so battle and effect code can reuse instances instead of instantiating again.
// Main thread only.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>

#include "services/component_singleton.h"
#include "engine/game_object.h"
#include "resources/resource_ref.h"

namespace EngineBridge::Resource {

class PoolManager : public services::ComponentSingleton<PoolManager> {
public:
    static constexpr const char* DEFAULTPOOL = "defaultPool";

    std::map<std::string, engine::Ref<engine::GameObject>> Pools;
    std::map<std::string, std::map<std::string, std::list<engine::Ref<ResourceRefKeeper>>>> Nodes;

    // What a miss starts: the Lua loading API installs itself here (it lives in a higher layer).
    static inline std::function<void(const std::string& path, engine::Transform* parent)> MissLoader;

    void CreatePool(const std::string& name);
    // True for an existing pool; "defaultPool" is made on demand; any other name is logged.
    bool hasPool(const std::string& name);
    // Dirty, destroyed or already pooled keepers are not put.
    void PutInPool(ResourceRefKeeper* keeper, const std::string& poolName);
    // A hit hands the object, still inactive under the pool's root, to the callback; a miss starts an
    // asynchronous instance that reports to the Lua load hook instead.
    void LoadObjectFromPool(const std::string& path, const LoadCompleteCallBack& callBack, engine::Transform* parent,
                            const std::string& poolName);
    void DestoryObjectFromPool(ResourceRefKeeper* keeper, const std::string& poolName);
    void CleanPool(const std::string& poolName);
    void DestroyPool(const std::string& poolName);

private:
    static std::string KeyOf(const ResourceRefKeeper* keeper);
};

}  // namespace EngineBridge::Resource
