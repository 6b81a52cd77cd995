#include "services/routine_root.h"
#include "engine/type_registry.h"

#include <algorithm>

ENGINE_REGISTER_TYPE(RoutineRoot, "RoutineRoot") {
    type.Base<engine::Component>().StaticProperty("Instance", [] { return RoutineRoot::Instance(); });
}
ENGINE_REGISTER_TYPE(UpdateManager, "UpdateManager") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return UpdateManager::Instance(); })
        .StaticMethod("CreateInstance", +[] { return UpdateManager::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return UpdateManager::CreateInstance(parent); })
        .Method("DestroySelf", &UpdateManager::DestroySelf)
        .Method("Startup", &UpdateManager::Startup)
        .Method("Dispose", &UpdateManager::Dispose)
        // A copy: the list holds plain pointers that only Add and Remove may change.
        .Property("updaters", [](UpdateManager* m) { return m->updaters; })
        .Method("Add", &UpdateManager::Add)
        .Method("Remove", &UpdateManager::Remove);
}
ENGINE_REGISTER_TYPE(IUpdater, "IUpdater") { type.NoConstructor().Method("DoUpdate", &IUpdater::DoUpdate); }

void RoutineRoot::Awake() {
    if (_intance && _intance.get() != this)
        engine::Object::Destroy(this);
    else
        _intance = engine::Ref<RoutineRoot>(this);
}

void UpdateManager::Add(IUpdater* item) {
    if (item && std::find(updaters.begin(), updaters.end(), item) == updaters.end()) updaters.push_back(item);
}

void UpdateManager::Remove(IUpdater* item) {
    auto it = std::find(updaters.begin(), updaters.end(), item);
    if (it != updaters.end()) updaters.erase(it);
}

void UpdateManager::Update() {
    for (IUpdater* u : updaters) u->DoUpdate();
}
