/*
 * Advances model animators by hand once per frame and forwards their clip events to a single Lua
 * callback. A receiver finds the stepper on its parent in Awake, then adds its animator on enable
 * and removes it on disable, so the stepper's list follows which receivers are active. The
 * callback is static and shared by all receivers, and clearing it silences every one of them.
 */
#include "battle/animator_ctr.h"

#include <algorithm>

#include "boot/boot_steps.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "boot/lua_hooks.h"
#include "boot/lua_manager.h"

namespace {
// Runs during static initialisation, so the registry knows how to drop the Lua callback without
// any receiver having been created.
const bool kHookRegistered = boot::LuaHookRegistry::Register(boot::LuaHookRegistry::AnimationEventReceiver_OnEventReceived,
                                                       [] { AnimationEventReceiver::OnEventReceived = nullptr; });
}

// Null and already listed animators are ignored; a second entry would advance the same animator
// twice per frame.
void AnimatorCtr::Add(engine::Animator* animator) {
    if (engine::IsNull(animator)) return;
    for (auto& a : animators)
        if (a.get() == animator) return;
    // Switched off so that Update here is what moves it; Remove does not switch it back on.
    animator->set_enabled(false);
    animators.emplace_back(animator);
}

void AnimatorCtr::Remove(engine::Animator* animator) {
    std::erase_if(animators, [&](const engine::Ref<engine::Animator>& a) { return a.get() == animator; });
}

// The target need not be in the list, since Update advances it directly. A null target ends the
// solo at the next Update.
void AnimatorCtr::BeginSolo(engine::Animator* animator) {
    solo = true;
    soloTarget = engine::Ref<engine::Animator>(animator);
}

void AnimatorCtr::StopSolo() {
    solo = false;
    soloTarget.reset();
}

void AnimatorCtr::Update() {
    const float dt = engine::Time::deltaTime();
    std::erase_if(animators, [](const engine::Ref<engine::Animator>& a) { return !a; });
    // A snapshot: an advance may reach code that changes the list; that takes effect next frame.
    auto list = animators;
    // With A solo among A, B and C and a frame of 0.02 s, A advances by 0.02 and B and C by 0.
    if (solo) {
        // If the target is gone, solo mode ends here and nothing advances this frame; the whole
        // list moves again from the next one.
        engine::Animator* target = soloTarget.get();
        if (!target) {
            solo = false;
            soloTarget.reset();
            return;
        }
        target->Update(dt);
        for (auto& a : list)
            if (engine::Animator* other = a.get(); other && other != target) other->Update(0);
        return;
    }
    // Each reference is resolved again because an earlier advance may have destroyed a later
    // animator.
    for (auto& a : list)
        if (engine::Animator* anim = a.get()) anim->Update(dt);
}

void AnimationEventReceiver::OnEvent(const std::string& msg) {
    if (!SendMsgToLua) return;
    auto hook = OnEventReceived;  // the hook may reassign itself
    if (hook && gameObject()) hook(gameObject()->GetInstanceID(), msg);
}

void AnimationEventReceiver::OnLuaDeleteDelegate() { OnEventReceived = nullptr; }

// The result tells whether the name was recognised, not whether Lua heard it: "Hit" returns true
// even while SendMsgToLua is off.
bool AnimationEventReceiver::OnAnimationEvent(const std::string& functionName, const engine::AnimationEvent& e) {
    static const std::pair<const char*, void (AnimationEventReceiver::*)()> kMethods[] = {
        {"Hit", &AnimationEventReceiver::Hit},       {"AnimationEnd", &AnimationEventReceiver::AnimationEnd},
        {"SoloEnd", &AnimationEventReceiver::SoloEnd}, {"Shake", &AnimationEventReceiver::Shake},
        {"AnimMove", &AnimationEventReceiver::AnimMove}, {"LoopEnd", &AnimationEventReceiver::LoopEnd}};
    for (auto& [name, method] : kMethods)
        if (functionName == name) {
            (this->*method)();
            return true;
        }
    // Kept out of the table because its message comes from the event's string parameter rather
    // than from the function name.
    if (functionName == "OnEvent") {
        OnEvent(e.stringParameter);
        return true;
    }
    return false;
}

// Only the direct parent is searched. Without a stepper or an animator, OnEnable and OnDisable do
// nothing.
void AnimationEventReceiver::Awake() {
    engine::Transform* parent = transform() ? transform()->parent() : nullptr;
    AnimatorCtr* found = parent ? parent->gameObject()->GetComponent<AnimatorCtr>() : nullptr;
    ctr = engine::Ref<AnimatorCtr>(found);
    if (!found) engine::Debug::LogError("没找到AnimatorCtr");
    engine::Animator* anim = GetComponent<engine::Animator>();
    animator = engine::Ref<engine::Animator>(anim);
    if (anim) anim->fireEvents = false;
    // The handler captures a reference instead of this, so a call after the receiver is destroyed
    // has no effect.
    engine::Ref<AnimationEventReceiver> self(this);
    disposeHandler_ = Delegate<void()>([self] {
        if (auto* r = self.get()) r->OnLuaDeleteDelegate();
    });
    LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void AnimationEventReceiver::OnEnable() {
    if (AnimatorCtr* c = ctr.get(); c && animator) c->Add(animator.get());
}

void AnimationEventReceiver::OnDisable() {
    if (AnimatorCtr* c = ctr.get(); c && animator) c->Remove(animator.get());
}

// Passes the same delegate that Awake registered, which is why it is kept in a member.
void AnimationEventReceiver::OnDestroy() {
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    disposeHandler_ = nullptr;
}

ENGINE_REGISTER_TYPE(AnimatorCtr, "AnimatorCtr") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return AnimatorCtr::Instance(); })
        .Field("animators", &AnimatorCtr::animators)
        .Field("solo", &AnimatorCtr::solo)
        .Field("soloTarget", &AnimatorCtr::soloTarget)
        .Method("Add", &AnimatorCtr::Add)
        .Method("Remove", &AnimatorCtr::Remove)
        .Method("BeginSolo", &AnimatorCtr::BeginSolo)
        .Method("StopSolo", &AnimatorCtr::StopSolo);
    // How the boot, below this library, makes the stepper under its own object.
    boot::BootSteps::Installed().createAnimationStepper = [](engine::Transform* parent) { AnimatorCtr::CreateInstance(parent); };
}

ENGINE_REGISTER_TYPE(AnimationEventReceiver, "AnimationEventReceiver") {
    type.Base<engine::Component>()
        .Field("SendMsgToLua", &AnimationEventReceiver::SendMsgToLua)
        .StaticField("OnEventReceived", &AnimationEventReceiver::OnEventReceived);
}
