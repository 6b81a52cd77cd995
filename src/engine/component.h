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

    bool enabled() const { return componentEnabled_; }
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
    // Hierarchy changes, sent to the awake components of the objects concerned: before and after the
    // object or one of its ancestors gets a new parent; after a child is added, removed, moved to
    // another sibling index, or activated or deactivated (SetActive on the child).
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

    // Routines hosted by this component; they stop when it is destroyed or its object deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();
    // Calls the method of that name after `delay` seconds of scaled time, as a routine of this
    // component (so it is dropped when the component is destroyed or its object deactivated).
    RoutineHandle Invoke(std::string methodName, float delay);
    // Runs a scheduled call; false when this component has no such method. The base runs a registered
    // method of that name without parameters; components override it for their private methods.
    virtual bool InvokeMethod(const std::string& methodName);

    bool awoken() const { return componentAwoken_; }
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
    RoutineState* routines_ = nullptr;  // the routines this component hosts, linked through their states
};

}  // namespace engine
