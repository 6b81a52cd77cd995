// Components: behaviour attached to a scene object, with the engine's lifecycle callbacks.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const override;
    void set_name(std::string n) override;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Lifecycle callbacks, called by the player; each is guarded (an exception is logged).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions mark themselves as missing, so the player stops calling them.
    virtual void Update() { callGate_ |= 1; }
    virtual void LateUpdate() { callGate_ |= 2; }
    virtual void FixedUpdate() { callGate_ |= 4; }
    virtual void OnGUI() { callGate_ |= 8; }
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Routines hosted by this component; they stop when it is destroyed or its object deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    bool awoken() const { return awoken_; }
    bool started() const { return callGate_ & kGateStarted; }
    // Between OnEnable and OnDisable.
    bool enableCalled() const { return callGate_ & kGateEnabled; }

protected:
    void DestroyNow() override;

private:
    friend class GameObject;
    friend class Player;
    friend class Transform;
    void SetStarted(bool on) { callGate_ = on ? (callGate_ | kGateStarted) : (callGate_ & ~kGateStarted); }
    void SetEnableCalled(bool on) { callGate_ = on ? (callGate_ | kGateEnabled) : (callGate_ & ~kGateEnabled); }
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    int slot_ = -1;                // position in the player's creation-ordered list
    int phaseSlot_[4] = {-1, -1, -1, -1};  // positions in the per-phase call lists
};

}  // namespace engine
