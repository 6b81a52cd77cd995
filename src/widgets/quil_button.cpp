/*
 * Adds a click interval, a click sound and long-press events to the engine's button, and a mask
 * that leaves a hole over a target. For QuilButton, pointer down resets the timers, Update turns a
 * held press into long-press and repeat events, pointer up ends it, and the click handler uses the
 * same timer to drop clicks that follow a long press. ButtonMask draws a frame around its target
 * and passes clicks inside the target to a button and a stored action. IrregularBtn only adjusts
 * the button image's hit test once, on Awake.
 */
#include "widgets/quil_button.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/screen_size.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "sound/audio_play_manager.h"
#include "widgets/quil_image.h"

using namespace engine;

ENGINE_REGISTER_TYPE(QuilButton, "QuilButton") {
    using B = QuilButton;
    type.Base<Button>()
        .StaticField("OnSoundPlay", &B::OnSoundPlay)
        .StaticField("lastClickTime", &B::lastClickTime)
        .Field("EnableClickSound", &B::EnableClickSound)
        .Field("IgnoreClickInterval", &B::IgnoreClickInterval)
        .Field("Click_SoundPath", &B::Click_SoundPath)
        .Field("ClickInterval", &B::ClickInterval)
        .Field("loopPressTime", &B::loopPressTime)
        .Field("LongPressTime", &B::LongPressTime)
        .Field("DownTimer", &B::DownTimer)
        .Field("loopTimer", &B::loopTimer);
    SerializedEventField(type, "onLongClick", &B::onLongClick);
    SerializedEventField(type, "onLongQuitClick", &B::onLongQuitClick);
    SerializedEventField(type, "onLongLoopClick", &B::onLongLoopClick);
    type.Property("bDown", &B::bDown)
        .Property("isLong", &B::isLong)
        .Property("IsGray", &B::IsGray)
        .Method("SetGray", &B::SetGray)
        .Method("SetClickSoundPath", &B::SetClickSoundPath)
        .Method("OnPointerDown", &B::OnPointerDown)
        .Method("OnPointerUp", &B::OnPointerUp)
        .Method("OnPointerClick", &B::OnPointerClick)
        .Method("Update", +[](B* b) { b->Update(); });
}

QuilButton::QuilButton()
    : onLongClick(std::make_shared<ButtonEvent>()),
      onLongQuitClick(std::make_shared<ButtonEvent>()),
      onLongLoopClick(std::make_shared<ButtonEvent>()) {}

bool QuilButton::IsGray() const {
    // The cast gives null both for a missing graphic and for one that cannot be greyed, and either
    // reads as not grey.
    auto* g = dynamic_cast<IGrayMember*>(targetGraphic());
    return g && g->IsGray();
}

void QuilButton::SetGray(bool isGray) {
    if (auto* g = dynamic_cast<IGrayMember*>(targetGraphic())) g->SetGray(isGray);
    if (Transform* t = transform()) GrayManager::SetGaryWithAllChildren(t, isGray);
}

void QuilButton::SetClickSoundPath(const std::string& path) {
    // An empty path keeps the current sound; EnableClickSound is what turns it off.
    if (!path.empty()) Click_SoundPath = path;
}

void QuilButton::OnPointerDown(PointerEventData& eventData) {
    loopTimer = 0;
    // DownTimer is reset here and not on release, because OnPointerClick still needs the length of
    // the press.
    DownTimer = 0;
    bDown_ = true;
    Button::OnPointerDown(eventData);
}

void QuilButton::Update() {
    // Kept through the events: a listener may destroy the button.
    auto keep = shared_from_this();
    const float dt = Time::deltaTime();
    // The timer stops growing once it passes LongPressTime, so the long click is raised once per
    // press. With a limit of 0.5 s and frames of 0.2 s it fires on the third frame, at 0.6.
    if (bDown_ && DownTimer <= LongPressTime) {
        DownTimer += dt;
        if (DownTimer > LongPressTime) {
            isLong_ = true;
            Raise(onLongClick);
            if (IsDestroyed()) return;
            Raise(onLongLoopClick);
            if (IsDestroyed()) return;
        }
    }
    // This also runs in the frame that begins the long press, so that frame's time already counts
    // towards the first repeat.
    if (isLong_) {
        loopTimer += dt;
        if (loopTimer >= loopPressTime) {
            // Any excess over loopPressTime is dropped, so there is at most one repeat from this
            // block per frame.
            loopTimer = 0;
            Raise(onLongLoopClick);
        }
    }
}

void QuilButton::OnPointerUp(PointerEventData& eventData) {
    auto keep = shared_from_this();
    bDown_ = false;
    Button::OnPointerUp(eventData);
    if (isLong_) {
        // Cleared before the event, so a listener that reads isLong already sees the press as
        // over.
        isLong_ = false;
        Raise(onLongQuitClick);
    }
}

void QuilButton::OnPointerClick(PointerEventData& eventData) {
    // Uses the same strict comparison as Update, so a press is either a long press or a click; one
    // of exactly LongPressTime is still a click.
    if (DownTimer > LongPressTime) return;
    auto keep = shared_from_this();
    // The clock is read in double precision (a float clock loses milliseconds after hours); the gap
    // between two clicks is compared at the interval's own precision, so 0.3 s apart is 0.3 s.
    const double now = Time::realtimeSinceStartup();
    // Refused clicks do not move lastClickTime. With an interval of 0.3 s and clicks at 10.0, 10.2
    // and 10.4, the second is dropped and the third passes. The time is static, so a click on one
    // button also holds back the others.
    if (!IgnoreClickInterval && static_cast<float>(now - lastClickTime) < ClickInterval) return;
    Button::OnPointerClick(eventData);
    lastClickTime = now;
    if (EnableClickSound && !Click_SoundPath.empty()) AudioPlayManager::PlaySFX2D(Click_SoundPath, 1, 0, 1, "");
}

// ----- ButtonMask

ENGINE_REGISTER_TYPE(ButtonMask, "ButtonMask") {
    using M = ButtonMask;
    type.Base<MaskableGraphic>()
        .Field("_target", &M::_target)
        .Field("_btn", &M::_btn)
        .Field("_targetMin", &M::_targetMin)
        .Field("_targetMax", &M::_targetMax)
        .Field("_canRefresh", &M::_canRefresh)
        .Method("SetTarget", &M::SetTarget)
        .Method("OnPointerClick", &M::OnPointerClick)
        .Method("OnPointerDown", &M::OnPointerDown)
        .Method("OnPointerUp", &M::OnPointerUp);
}

void ButtonMask::Awake() {
    _cacheTrans = Ref<RectTransform>(rectTransform());
}

void ButtonMask::OnEnable() {
    MaskableGraphic::OnEnable();
    // The action belongs to one showing of the mask: it must be given again after each enable.
    _onClick = nullptr;
}

void ButtonMask::SetTarget(RectTransform* target, Button* btn, const Delegate<void()>& onClick) {
    _target = Ref<RectTransform>(target);
    _btn = Ref<Button>(btn);
    _onClick = onClick;
    // Allows one measurement of the target. If the target moves or resizes later, SetTarget must
    // be called again for the hole to follow.
    _canRefresh = true;
    _RefreshView();
}

void ButtonMask::_RefreshView() {
    if (!_canRefresh) return;
    _canRefresh = false;
    RectTransform* target = _target.get();
    if (!target) {
        _SetTarget({}, {});
        // Redraws even when the stored bounds were already zero, a case in which _SetTarget
        // returns early.
        SetAllDirty();
        return;
    }
    RectTransform* own = _cacheTrans ? _cacheTrans.get() : rectTransform();
    // The bounds are taken in the mask's own space, the space its mesh vertices use. _cacheTrans
    // is still empty if SetTarget comes before Awake, hence the fallback above.
    Bounds b = RectTransformUtility::CalculateRelativeRectTransformBounds(own, target);
    _SetTarget(b.min(), b.max());
}

void ButtonMask::_SetTarget(Vector3 min, Vector3 max) {
    if (min == _targetMin && max == _targetMax) return;
    _targetMin = min;
    _targetMax = max;
    SetAllDirty();
}

void ButtonMask::OnPopulateMesh(VertexHelper& vh) {
    // Zero bounds stand for no target, and the graphic then draws its plain mesh without a hole.
    if (_targetMin == Vector3::zero() && _targetMax == Vector3::zero()) {
        MaskableGraphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    const float hw = static_cast<float>(ScreenSize::width() / 2), hh = static_cast<float>(ScreenSize::height() / 2);
    // Corners 0 to 3 are the outer frame and 4 to 7 the hole, both clockwise from the top left;
    // the triangle table below relies on this order.
    const Vector3 positions[8] = {{-hw, hh, 0},
                                  {hw, hh, 0},
                                  {hw, -hh, 0},
                                  {-hw, -hh, 0},
                                  {_targetMin.x, _targetMax.y, 0},
                                  {_targetMax.x, _targetMax.y, 0},
                                  {_targetMax.x, _targetMin.y, 0},
                                  {_targetMin.x, _targetMin.y, 0}};
    const Color32 c = Color32::From(color());
    for (const Vector3& p : positions) {
        UIVertex v = UIVertex::simpleVert();
        v.position = p;
        v.color = c;
        vh.AddVert(v);
    }
    // Each pair of triangles fills one band, in the order top, right, bottom, left. No triangle
    // spans 4, 5, 6 and 7 alone, which leaves the hole open.
    const int tris[8][3] = {{4, 0, 1}, {4, 1, 5}, {5, 1, 2}, {5, 2, 6}, {6, 2, 3}, {6, 3, 7}, {7, 3, 0}, {7, 0, 4}};
    for (const auto& t : tris) vh.AddTriangle(t[0], t[1], t[2]);
}

// Tests the target's current rect, not the bounds stored for drawing.
bool ButtonMask::InTarget(PointerEventData& eventData) const {
    RectTransform* target = _target.get();
    return target && RectTransformUtility::RectangleContainsScreenPoint(target, eventData.position, eventData.pressEventCamera());
}

void ButtonMask::OnPointerClick(PointerEventData& eventData) {
    if (!_target || !InTarget(eventData)) return;
    // The button's listeners may destroy this mask, and _onClick is still read after them. The
    // action runs whether or not the button accepted the click.
    auto keep = shared_from_this();
    if (Button* b = _btn.get()) b->OnPointerClick(eventData);
    // Copied: the action may set a new target.
    if (Delegate<void()> action = _onClick) action();
}

// Shows only the pressed colour; the button's own OnPointerDown is not called, so a press through
// the mask starts no long-press timer.
void ButtonMask::OnPointerDown(PointerEventData& eventData) {
    if (!_target || !InTarget(eventData)) return;
    Button* b = _btn.get();
    if (Graphic* g = b ? b->targetGraphic() : nullptr) g->set_color(b->colors().pressedColor);
}

// There is no hit test here, so a press that slides off the target before release still gets its
// normal colour back.
void ButtonMask::OnPointerUp(PointerEventData&) {
    Button* b = _btn.get();
    if (Graphic* g = b ? b->targetGraphic() : nullptr) g->set_color(b->colors().normalColor);
}

// ----- IrregularBtn

ENGINE_REGISTER_TYPE(IrregularBtn, "IrregularBtn") { type.Base<Component>(); }

// Needs a QuilButton on the same object whose target graphic is already a QuilImage at this point;
// otherwise nothing is changed.
void IrregularBtn::Awake() {
    auto* button = GetComponent<QuilButton>();
    if (auto* image = button ? dynamic_cast<QuilImage*>(button->targetGraphic()) : nullptr)
        image->alphaHitTestMinimumThreshold = 0.1f;
}
