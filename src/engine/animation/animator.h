// Animators with manual stepping: a controller of states (each playing one clip) and transitions on
// parameters (triggers, bools, ints, floats) or exit times; Update(dt) advances the current state's
// normalized time, takes at most one transition and delivers the clip events crossed, in clip-time
// order, to the components of the animator's object that receive animation events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/json_types.h"

namespace engine {

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
};

class AnimationClip : public Asset {
public:
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;  // kept in time order
    void AddEvent(AnimationEvent e);
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    Mode mode = Mode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string destination;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized
    float duration = 0;  // seconds of cross-fade
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
};

class AnimatorController : public Asset {
public:
    enum class ParameterType { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Trigger;
        float defaultValue = 0;
    };
    std::vector<AnimatorState> states;  // the first is the default state
    std::vector<Parameter> parameters;

    const AnimatorState* FindState(std::string_view name) const;
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;
    // {"parameters": [...], "clips": [{"name", "length", "loop", "events": [...]}], "states": [...]};
    // throws on data of the wrong shape.
    static std::shared_ptr<AnimatorController> FromJson(const std::string& name, const Json& data);
};

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool IsName(std::string_view n) const { return name == n; }
};

// Components that take clip events by method name.
class AnimationEventTarget {
public:
    virtual ~AnimationEventTarget() = default;
    // False when the component has no method of that name.
    virtual bool OnAnimationEvent(const std::string& functionName, const AnimationEvent& e) = 0;
};

class Animator : public Component {
public:
    Ref<AnimatorController> runtimeAnimatorController;
    bool fireEvents = true;
    float speed = 1;

    void set_controller(AnimatorController* c);
    // The engine's own advance while enabled, delivering events only with `fireEvents`; a switched-off
    // animator is advanced by hand, and a manual advance always delivers the events it crosses.
    void Update() override;
    void Update(float deltaTime) { Advance(deltaTime, true); }

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool v);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int v);
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float v);
    float GetFloat(const std::string& name) const;

    // Starts a state at a normalized time (events before it are not delivered); false when unknown.
    bool Play(const std::string& state, float normalizedTime = 0);
    bool CrossFade(const std::string& state, float duration);
    bool IsInTransition() const { return transitionLeft_ > 0; }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Events delivered so far.
    int eventsDelivered() const { return eventsDelivered_; }

private:
    void Advance(float dt, bool deliverEvents);
    void EnsureState();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void Enter(const AnimatorState& s, float normalizedTime, float fade);
    void Deliver(const AnimationEvent& e);

    const AnimatorState* state_ = nullptr;
    const AnimatorController* stateOwner_ = nullptr;
    // Seconds into the current cycle of a looping clip ([0, length)), or into a clip that plays once;
    // cycles_ counts the loops completed, so the normalized time is cycles_ + time_ / length. Kept in
    // double and wrapped per cycle, so a clip that loops for days still moves.
    double time_ = 0;
    double cycles_ = 0;
    bool fresh_ = false;        // entered at its start and not advanced yet: an event at 0 is due
    bool warnedStep_ = false;   // a non-finite step was reported
    float transitionLeft_ = 0;
    std::map<std::string, float, std::less<>> values_;
    int eventsDelivered_ = 0;
};

}  // namespace engine
