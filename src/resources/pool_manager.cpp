/*
 * Keeps inactive instances for reuse in named pools, each a scene object below this component.
 * Pools maps a name to that root object and Nodes maps the same name to its waiting keepers by
 * resource path; both maps gain and lose a name together. PutInPool parks a keeper, and
 * LoadObjectFromPool hands out the longest-waiting one or turns to MissLoader. Both first call
 * hasPool, which drops a pool whose root is gone and makes the default one on demand.
 */
#include "resources/pool_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "resources/resource_unit.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_TYPE(PoolManager, "EngineBridge.Resource.PoolManager") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return PoolManager::Instance().get(); })
        .StaticProperty("DEFAULTPOOL", [] { return std::string(PoolManager::DEFAULTPOOL); })
        .Field("Pools", &PoolManager::Pools)
        .Property("Nodes",
                  [](PoolManager* p) {
                      std::map<std::string, std::map<std::string, std::vector<ResourceRefKeeper*>>> nodes;
                      for (auto& [pool, byKey] : p->Nodes)
                          for (auto& [key, keepers] : byKey)
                              for (auto& k : keepers) nodes[pool][key].push_back(k.get());
                      return nodes;
                  })
        .Method("CreatePool", &PoolManager::CreatePool)
        .Method("hasPool", &PoolManager::hasPool)
        .Method("PutInPool", &PoolManager::PutInPool)
        .Method("LoadObjectFromPool", &PoolManager::LoadObjectFromPool)
        .Method("DestoryObjectFromPool", &PoolManager::DestoryObjectFromPool)
        .Method("CleanPool", &PoolManager::CleanPool)
        .Method("DestroyPool", &PoolManager::DestroyPool);
}

// The resource path is the text LoadObjectFromPool later looks up. Keepers without a resource
// share the empty key. The keeper must not be null, which PutInPool has checked.
std::string PoolManager::KeyOf(const ResourceRefKeeper* keeper) {
    if (!keeper->ResRef || !keeper->ResRef->resUnit) return {};
    return keeper->ResRef->resUnit->Path;
}

void PoolManager::CreatePool(const std::string& name) {
    if (Pools.count(name)) {
        engine::Debug::LogError("缓冲池重复创建：" + name);
        return;
    }
    engine::GameObject* root = engine::GameObject::Create(name);
    root->transform()->SetParent(transform(), false);
    // Far out of view, so pooled objects never show.
    root->transform()->set_localPosition({0, 99999, 0});
    root->transform()->set_localRotation(engine::Quaternion::identity());
    root->transform()->set_localScale({1, 1, 1});
    Pools[name] = root;
    Nodes[name] = {};
}

bool PoolManager::hasPool(const std::string& name) {
    // A dead root's entry has to go before CreatePool runs, since CreatePool refuses a name still
    // in the map. The default pool then starts again empty; other names end in the error.
    auto it = Pools.find(name);
    if (it != Pools.end()) {
        if (it->second) return true;
        // The root went with its scene object: the pool is gone too.
        Pools.erase(it);
        Nodes.erase(name);
    }
    if (name == DEFAULTPOOL) {
        CreatePool(name);
        return true;
    }
    engine::Debug::LogError("没有对应的缓冲池");
    return false;
}

void PoolManager::PutInPool(ResourceRefKeeper* keeper, const std::string& poolName) {
    // hasPool runs first because it may create the default pool, so the root used below is sure to
    // exist.
    if (!hasPool(poolName) || engine::IsNull(keeper) || keeper->isDirty) return;
    // Listed twice it would be handed out twice.
    for (auto& [pool, keys] : Nodes)
        for (auto& [key, list] : keys)
            for (auto& k : list)
                if (k.get() == keeper) return;
    engine::Transform* t = keeper->transform();
    t->SetParent(Pools[poolName]->transform(), false);
    t->set_localPosition({0, 0, 0});
    keeper->gameObject()->SetActive(false);
    Nodes[poolName][KeyOf(keeper)].push_back(engine::Ref<ResourceRefKeeper>(keeper));
}

void PoolManager::LoadObjectFromPool(const std::string& path, const LoadCompleteCallBack& callBack,
                                     engine::Transform* parent, const std::string& poolName) {
    if (!hasPool(poolName)) return;
    ResourceRefKeeper* taken = nullptr;
    auto& keys = Nodes[poolName];
    if (auto it = keys.find(path); it != keys.end()) {
        // front() needs a non-empty list, so whoever removes the last keeper of a key also erases
        // the key. With two keepers under one path, two calls use them up and a third is a miss.
        taken = it->second.front().get();
        it->second.pop_front();
        if (it->second.empty()) keys.erase(it);
    }
    if (!taken) {
        if (MissLoader) MissLoader(path, parent);
        return;
    }
    // The keeper is already off its list, so the callback may put it back at once. The parent is
    // not applied on a hit.
    if (callBack) callBack(path, engine::Variant(engine::Ref<engine::Object>(taken->gameObject())));
}

// Only unlists the keeper; its object is neither destroyed nor moved. Pointers are compared under
// every key, so the keeper's current resource does not matter.
void PoolManager::DestoryObjectFromPool(ResourceRefKeeper* keeper, const std::string& poolName) {
    if (!hasPool(poolName) || !keeper) return;
    auto& keys = Nodes[poolName];
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        auto& list = it->second;
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& k) { return k.get() == keeper; });
        if (found == list.end()) continue;
        list.erase(found);
        if (list.empty()) keys.erase(it);
        return;
    }
}

void PoolManager::CleanPool(const std::string& poolName) {
    auto it = Pools.find(poolName);
    if (it == Pools.end()) {
        engine::Debug::LogError("没有对应的缓冲池");
        return;
    }
    if (engine::GameObject* root = it->second.get()) {
        // The loop ends because DestroyImmediate lowers childCount on each pass; a deferred
        // destroy would keep it running forever.
        engine::Transform* t = root->transform();
        while (t->childCount() > 0) engine::Object::DestroyImmediate(t->GetChild(t->childCount() - 1)->gameObject());
    }
    Nodes[poolName] = {};
}

void PoolManager::DestroyPool(const std::string& poolName) {
    auto it = Pools.find(poolName);
    if (it == Pools.end()) {
        engine::Debug::LogError("没有对应的缓冲池");
        return;
    }
    if (engine::GameObject* root = it->second.get()) engine::Object::Destroy(root);
    Pools.erase(it);
    Nodes.erase(poolName);
}

}  // namespace EngineBridge::Resource
