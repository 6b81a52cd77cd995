// The screen transition and the loading window. ChangeUI plays the covering animation, runs the
// scripts' load callback from the animation's covering event, waits for the resource manager to go
// idle and then 0.3 s more, and lets the animation uncover the screen. ProgressLoginWindow survives
// scene loads and shows a progress value and text until it is deleted.
#pragma once

#include <string>

#include "engine/animation/animator.h"
#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/delegate_type.h"
#include "engine/routine.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_mesh_label.h"

class ChangeUI : public engine::Component, public engine::AnimationEventTarget {
public:
    struct ChangeDelegate : engine::DelegateType<void()> {
        using engine::DelegateType<void()>::DelegateType;
    };

    static constexpr const char* kStateName = "Ani_zhuanchang";
    static constexpr const char* kContinueParameter = "continue";

    engine::Ref<engine::Animator> animator;
    ChangeDelegate loadEvent, finishEvent;

    void BindEvent(const ChangeDelegate& callBack, const ChangeDelegate& finishCallback);
    void ChangeUIEvent();
    void FinishEvent();
    void Continue();
    void OnLuaDeleteDelegate();

    void Awake() override;
    void OnDestroy() override;
    bool OnAnimationEvent(const std::string& functionName, const engine::AnimationEvent& e) override;

private:
    engine::Routine WaitForIdle();
    engine::Animator* Anim(const char* step);
    Delegate<void()> disposeHandler_;
};

class ProgressLoginWindow : public engine::Component {
public:
    engine::Ref<engine::RawImage> bg;
    engine::Ref<engine::Slider> progress_slider;
    engine::Ref<engine::TextMeshProUGUI> progress_txt, text;

    void SetProgressTxt(const std::string& txt);
    // NaN is refused with a console error.
    void SetProgressValue(float progress);
    void SetBG(const std::string& png) {}
    void Del();

    void Awake() override;
};

// Data holders that templates carry; the host reads none of them.
class WindowAniSwitch : public engine::Component {
public:
    int OpenAni = 0;
    int CloseAni = 0;
};
