// The animation stepper: the scene's model animators are switched off in the engine and advanced here
// once per frame, so that one model can play alone ("solo") while the others hold their pose. And the
// receiver on a model that registers its animator with the stepper and relays the model's clip events
// to one Lua hook, tagged with the model object's instance id.
#pragma once

#include <string>
#include <vector>

#include "services/component_singleton.h"
#include "engine/animation/animator.h"
#include "engine/delegate.h"

class AnimatorCtr : public services::ComponentSingleton<AnimatorCtr> {
public:
    std::vector<engine::Ref<engine::Animator>> animators;
    bool solo = false;
    engine::Ref<engine::Animator> soloTarget;

    void Add(engine::Animator* animator);
    void Remove(engine::Animator* animator);
    void BeginSolo(engine::Animator* animator);
    void StopSolo();

    void Update() override;
};

namespace battle {
using OnAnimationEventReceived = Delegate<void(int targetIndex, std::string msg)>;
}  // namespace battle

class AnimationEventReceiver : public engine::Component, public engine::AnimationEventTarget {
public:
    bool SendMsgToLua = false;
    engine::Ref<AnimatorCtr> ctr;
    engine::Ref<engine::Animator> animator;
    static inline battle::OnAnimationEventReceived OnEventReceived;

    void Hit() { OnEvent("Hit"); }
    void AnimationEnd() { OnEvent("AnimationEnd"); }
    void SoloEnd() { OnEvent("SoloEnd"); }
    void Shake() { OnEvent("Shake"); }
    void AnimMove() { OnEvent("AnimMove"); }
    void LoopEnd() { OnEvent("LoopEnd"); }
    void OnEvent(const std::string& msg);
    void OnLuaDeleteDelegate();

    bool OnAnimationEvent(const std::string& functionName, const engine::AnimationEvent& e) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Delegate<void()> disposeHandler_;
};
