// The framework's buttons. QuilButton adds to the engine button a click sound, one minimum interval
// between clicks shared by every button, long press with a quit event and an auto-repeat event, and
// grey state. ButtonMask dims the whole screen but a rectangular hole around a target and forwards
// clicks in the hole to the target's button and an action. IrregularBtn makes a button's picture take
// hits only on its visible pixels.
#pragma once

#include <memory>
#include <string>

#include "engine/delegate.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "widgets/gray_manager.h"

class QuilButton : public engine::Button, public IGrayMember, public widgets::IGrayButton {
public:
    using ButtonEvent = engine::Button::ButtonClickedEvent;

    QuilButton();

    // A hook Lua may set and read; the host never calls it.
    static inline Delegate<void(std::string)> OnSoundPlay;
    // Real time of the last click any QuilButton handled; -1 before the first.
    static inline double lastClickTime = -1;

    bool EnableClickSound = true;
    bool IgnoreClickInterval = false;
    std::string Click_SoundPath = "UI/normal_click";
    float ClickInterval = 0.3f;
    float loopPressTime = 0.2f;
    float LongPressTime = 0.5f;
    float DownTimer = 0;
    float loopTimer = 0;
    std::shared_ptr<ButtonEvent> onLongClick, onLongQuitClick, onLongLoopClick;

    bool bDown() const { return bDown_; }
    bool isLong() const { return isLong_; }
    bool IsGray() const override;
    void SetGray(bool isGray) override;
    // Keeps the previous path for null or empty.
    void SetClickSoundPath(const std::string& path);

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    // The per-frame step: long-press timing and the auto-repeat.
    void Update() override;

private:
    static void Raise(const std::shared_ptr<ButtonEvent>& e) {
        if (auto keep = e) keep->Invoke();
    }
    bool bDown_ = false;
    bool isLong_ = false;
};

class ButtonMask : public engine::MaskableGraphic,
                   public engine::IPointerClickHandler,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler {
public:
    engine::Ref<engine::RectTransform> _target;
    engine::Ref<engine::Button> _btn;
    Delegate<void()> _onClick;
    engine::Vector3 _targetMin{}, _targetMax{};
    bool _canRefresh = true;
    engine::Ref<engine::RectTransform> _cacheTrans;

    void SetTarget(engine::RectTransform* target, engine::Button* btn, const Delegate<void()>& onClick);

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void _RefreshView();
    void _SetTarget(engine::Vector3 min, engine::Vector3 max);
    bool InTarget(engine::PointerEventData& eventData) const;
};

class IrregularBtn : public engine::Component {
public:
    void Awake() override;
};
