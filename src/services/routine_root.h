// Scene-placed host of frame-spanning routines for objects that are not components (downloads), and
// the inert per-frame updater list.
#pragma once

#include <vector>

#include "services/component_singleton.h"

class RoutineRoot : public engine::Component {
public:
    // The registered host, or none when the scene carries none.
    static engine::Ref<RoutineRoot> Instance() { return _intance; }
    void Awake() override;

private:
    static inline engine::Ref<RoutineRoot> _intance;
};

class IUpdater {
public:
    virtual ~IUpdater() = default;
    virtual void DoUpdate() = 0;
};

class UpdateManager : public services::ComponentSingleton<UpdateManager> {
public:
    void Add(IUpdater* item);
    void Remove(IUpdater* item);
    // No guard: an updater that throws ends this frame's pass.
    void Update() override;

    std::vector<IUpdater*> updaters;
};
