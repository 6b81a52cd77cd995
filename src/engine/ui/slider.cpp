/*
 * Registers the slider and scrollbar for reflection and implements their behaviour. Value changes
 * from code, presses and drags meet in a Set method, which refuses NaN, clamps, stores, redraws
 * and only then notifies; UpdateVisuals turns the stored value into anchors on the fill and
 * handle. A slider keeps the grab offset from its press for the drags that follow. A scrollbar
 * takes that offset when the drag begins, and until then its press runs a coroutine that watches a
 * flag cleared by drag, release and disable. Direction is reduced to an axis index and a reverse
 * flag, so one set of formulas serves all four directions.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/setter_field.h"

namespace engine {

namespace {
// NaN needs its own test because std::clamp would hand it back unchanged.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// The tolerance grows with the larger magnitude but never drops below 1e-6: around 1000 it is
// about 0.001.
bool Approximately(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max({1.0f, std::fabs(a), std::fabs(b)}); }
// Gives null for a null argument, for a transform without a parent and for a parent that is not a
// RectTransform, so callers need a single null test.
RectTransform* ParentRect(RectTransform* r) {
    Transform* p = r ? r->parent() : nullptr;
    return dynamic_cast<RectTransform*>(p);
}
// Shared by the slider's and the scrollbar's event types, so both expose the same listener
// methods.
template <class E>
void RegisterFloatEvent(TypeBuilder<E>& type) {
    type.template Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}
}  // namespace

ENGINE_REGISTER_ENUM(Slider::Direction, "Slider.Direction") {
    type.Value("LeftToRight", Slider::Direction::LeftToRight)
        .Value("RightToLeft", Slider::Direction::RightToLeft)
        .Value("BottomToTop", Slider::Direction::BottomToTop)
        .Value("TopToBottom", Slider::Direction::TopToBottom);
}
ENGINE_REGISTER_TYPE(Slider::SliderEvent, "Slider.SliderEvent") { RegisterFloatEvent(type); }

// The m_ fields and the plain properties use the same setters, except for the value: m_Value is
// written without raising the event, while "value" notifies listeners.
struct SliderFields {
    static void Register(TypeBuilder<Slider>& type) {
        using S = Slider;
        type.Base<Selectable>();
        SetterObjectField<RectTransform>(type, "m_FillRect", &S::fillRect, &S::set_fillRect);
        SetterObjectField<RectTransform>(type, "m_HandleRect", &S::handleRect, &S::set_handleRect);
        SetterField<S::Direction>(type, "m_Direction", &S::direction, &S::set_direction);
        SetterField<float>(type, "m_MinValue", &S::minValue, &S::set_minValue);
        SetterField<float>(type, "m_MaxValue", &S::maxValue, &S::set_maxValue);
        SetterField<bool>(type, "m_WholeNumbers", &S::wholeNumbers, &S::set_wholeNumbers);
        SetterField<float>(type, "m_Value", &S::value, &S::SetValueWithoutNotify);
        SerializedEventField(type, "m_OnValueChanged", &S::onValueChanged);
        // onValueChanged is registered with a getter alone: listeners are added to the existing
        // event object.
        type.Property("fillRect", &S::fillRect, &S::set_fillRect)
            .Property("handleRect", &S::handleRect, &S::set_handleRect)
            .Property("direction", &S::direction, &S::set_direction)
            .Property("minValue", &S::minValue, &S::set_minValue)
            .Property("maxValue", &S::maxValue, &S::set_maxValue)
            .Property("wholeNumbers", &S::wholeNumbers, &S::set_wholeNumbers)
            .Property("value", &S::value, &S::set_value)
            .Property("normalizedValue", &S::normalizedValue, &S::set_normalizedValue)
            .Property("onValueChanged", +[](const S* s) { return s->onValueChanged; })
            .Method("SetValueWithoutNotify", &S::SetValueWithoutNotify)
            .Method("OnDrag", &S::OnDrag);
    }
};
ENGINE_REGISTER_TYPE(Slider, "Slider") { SliderFields::Register(type); }

ENGINE_REGISTER_TYPE(Scrollbar::ScrollEvent, "Scrollbar.ScrollEvent") { RegisterFloatEvent(type); }

struct ScrollbarFields {
    static void Register(TypeBuilder<Scrollbar>& type) {
        using S = Scrollbar;
        type.Base<Selectable>();
        SetterObjectField<RectTransform>(type, "m_HandleRect", &S::handleRect, &S::set_handleRect);
        SetterField<S::Direction>(type, "m_Direction", &S::direction, &S::set_direction);
        SetterField<float>(type, "m_Value", &S::value, &S::SetValueWithoutNotify);
        SetterField<float>(type, "m_Size", &S::size, &S::set_size);
        SetterField<int>(type, "m_NumberOfSteps", &S::numberOfSteps, &S::set_numberOfSteps);
        SerializedEventField(type, "m_OnValueChanged", &S::onValueChanged);
        type.Property("handleRect", &S::handleRect, &S::set_handleRect)
            .Property("direction", &S::direction, &S::set_direction)
            .Property("value", &S::value, &S::set_value)
            .Property("size", &S::size, &S::set_size)
            .Property("numberOfSteps", &S::numberOfSteps, &S::set_numberOfSteps)
            .Property("onValueChanged", +[](const S* s) { return s->onValueChanged; })
            .Method("SetValueWithoutNotify", &S::SetValueWithoutNotify)
            .StaticProperty("Direction", [] { return TypeOf<Slider::Direction>(); });
    }
};
ENGINE_REGISTER_TYPE(Scrollbar, "Scrollbar") { ScrollbarFields::Register(type); }

// ----- Slider

Slider::Slider() : onValueChanged(std::make_shared<SliderEvent>()) {}

void Slider::set_fillRect(RectTransform* r) {
    fillRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Slider::set_handleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Slider::set_direction(Direction d) {
    direction_ = d;
    UpdateVisuals();
}
// The bound is stored first so that Set clamps the current value against the new range, notifying
// if that moves it. The extra UpdateVisuals covers the case where the value stays put but its
// place in the range shifts: value 5 in 0..10 sits at 0.5, and with a minimum of 2 it sits at 3/8
// = 0.375.
void Slider::set_minValue(float v) {
    if (std::isnan(v)) return Debug::LogError("Slider '" + name() + "': minValue NaN refused");
    minValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::set_maxValue(float v) {
    if (std::isnan(v)) return Debug::LogError("Slider '" + name() + "': maxValue NaN refused");
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
// Switching this on rounds the stored value through Set, so 2.4 becomes 2 and listeners hear of
// it. Switching it off does not bring the fraction back.
void Slider::set_wholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::value() const { return wholeNumbers_ ? std::round(value_) : value_; }

// The bounds are sorted first because std::clamp requires low <= high, and minValue may be larger
// than maxValue on an inverted slider.
float Slider::ClampValue(float input) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    float v = std::clamp(input, lo, hi);
    return wholeNumbers_ ? std::round(v) : v;
}

// The new value is stored and drawn before the event goes out, so a listener reading the slider
// sees the new state, and one that sets the same value again stops at the equality test instead of
// recursing.
void Slider::Set(float input, bool sendCallback) {
    if (std::isnan(input)) return Debug::LogError("Slider '" + name() + "': value NaN refused");
    float v = ClampValue(input);
    if (value_ == v) return;
    value_ = v;
    UpdateVisuals();
    // The local shared_ptr keeps the event alive through Invoke even if a listener replaces
    // onValueChanged.
    if (sendCallback)
        if (auto ev = onValueChanged) ev->Invoke(v);
}

// An almost empty range returns 0 rather than dividing by nearly zero. Inverted ranges work
// because both differences change sign: minimum 10, maximum 0 and value 2.5 give -7.5 / -10 =
// 0.75.
float Slider::normalizedValue() const {
    if (Approximately(minValue_, maxValue_)) return 0;
    return Clamp01((value() - minValue_) / (maxValue_ - minValue_));
}

// Interpolates from minValue, so 0.25 on a range of -10..10 asks for -5. Set may still round the
// result for whole numbers, in which case normalizedValue reads back differently.
void Slider::set_normalizedValue(float v) {
    if (std::isnan(v)) return Debug::LogError("Slider '" + name() + "': normalizedValue NaN refused");
    v = Clamp01(v);
    set_value(minValue_ + (maxValue_ - minValue_) * v);
}

// Brings the stored value into range without notifying. UpdateVisuals is called separately because
// Set returns early when the value is already valid.
void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
    UpdateVisuals();
}

// The fill grows from the start edge, or from the far edge when reversed. At a normalized 0.25 its
// anchors run 0..0.25, or 0.75..1 reversed. An image of the Filled type shows the amount itself,
// so its anchors keep the full 0..1 span.
void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect_.get()) {
        Image* img = fill->gameObject() ? fill->gameObject()->GetComponent<Image>() : nullptr;
        Vector2 lo = Vector2::zero(), hi = Vector2::one();
        if (img && img->type() == Image::Type::Filled)
            img->set_fillAmount(n);
        else if (reverseValue())
            lo[a] = 1 - n;
        else
            hi[a] = n;
        fill->set_anchorMin(lo);
        fill->set_anchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.get()) {
        Vector2 lo = Vector2::zero(), hi = Vector2::one();
        // Both anchors meet at one point along the axis, so the handle moves without stretching;
        // across the axis they still span the parent.
        lo[a] = hi[a] = reverseValue() ? 1 - n : n;
        handle->set_anchorMin(lo);
        handle->set_anchorMax(hi);
    }
}

// The handle's parent is the track when there is one; a slider with only a fill falls back to the
// fill's parent. Null means there is nothing to measure a drag against.
RectTransform* Slider::ClickRect() const {
    if (RectTransform* r = ParentRect(handleRect_.get())) return r;
    return ParentRect(fillRect_.get());
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
    return IsActive() && IsInteractable() && eventData.button == InputButton::Left;
}

void Slider::UpdateDrag(PointerEventData& eventData, Camera* cam) {
    RectTransform* clickRect = ClickRect();
    const int a = axis();
    // Written as !(size > 0) so that a NaN extent is refused along with zero and negative ones,
    // ahead of the division below.
    if (!clickRect || !((a == 0 ? clickRect->rect().width : clickRect->rect().height) > 0)) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData.position, cam, local)) return;
    Rect r = clickRect->rect();
    // Subtracting the rectangle's x and y measures the pointer from its minimum corner. For a 200
    // wide track with x = -100, a local 50 becomes 150, or 0.75, and 0.25 when reversed.
    // Subtracting the offset keeps the grabbed spot of the handle under the pointer.
    local = local - Vector2{r.x, r.y} - offset_;
    float v = Clamp01(local[a] / (a == 0 ? r.width : r.height));
    set_normalizedValue(reverseValue() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    Selectable::OnPointerDown(eventData);
    // Cleared on each accepted press, or the offset of an earlier grab would shift this one.
    offset_ = Vector2::zero();
    RectTransform* handle = handleRect_.get();
    // A press on the handle leaves the value alone and only records where it was grabbed, so the
    // handle does not jump when the drag starts. A press elsewhere moves the value to the pointer
    // at once, with a zero offset.
    if (handle && ParentRect(handle) &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.position, eventData.enterEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData.position,
                                                                     eventData.pressEventCamera(), local))
            offset_ = local;
    } else {
        UpdateDrag(eventData, eventData.pressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    UpdateDrag(eventData, eventData.pressEventCamera());
}

// ----- Scrollbar

Scrollbar::Scrollbar() : onValueChanged(std::make_shared<ScrollEvent>()) {}

void Scrollbar::set_handleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Scrollbar::set_direction(Direction d) {
    direction_ = d;
    UpdateVisuals();
}
// Only the handle's extent changes; the value stays as it is and no event is raised.
void Scrollbar::set_size(float s) {
    if (std::isnan(s)) return Debug::LogError("Scrollbar '" + name() + "': size NaN refused");
    size_ = Clamp01(s);
    UpdateVisuals();
}
void Scrollbar::set_numberOfSteps(int n) {
    // Both 0 and 1 leave the value continuous, as value() rounds only from two steps up.
    numberOfSteps_ = std::clamp(n, 0, 11);
    Set(value_, true);
    UpdateVisuals();
}

// Rounding happens on reading, and value_ keeps the raw position. With 5 steps there are 4 gaps,
// so 0.3 gives 1.2, rounds to 1 and reads as 0.25.
float Scrollbar::value() const {
    float v = value_;
    if (numberOfSteps_ > 1) v = std::round(v * (numberOfSteps_ - 1)) / (numberOfSteps_ - 1);
    return v;
}

void Scrollbar::Set(float input, bool sendCallback) {
    if (std::isnan(input)) return Debug::LogError("Scrollbar '" + name() + "': value NaN refused");
    // The comparison uses the stepped value before and after, so movement inside one step is
    // stored silently. With 5 steps, going from 0.3 to 0.35 reads 0.25 both times and raises
    // nothing, while 0.4 reads 0.5 and notifies.
    float old = value();
    value_ = Clamp01(input);
    if (old == value()) return;
    UpdateVisuals();
    if (sendCallback)
        if (auto ev = onValueChanged) ev->Invoke(value());
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect_.get();
    if (!handle) return;
    const int a = axis();
    Vector2 lo = Vector2::zero(), hi = Vector2::one();
    // The handle can travel only through the part it does not cover. Value 0.25 with size 0.2
    // moves it by 0.2, giving anchors 0.2..0.4, or 0.6..0.8 when reversed.
    float movement = Clamp01(value()) * (1 - size_);
    if (reverseValue()) {
        lo[a] = 1 - movement - size_;
        hi[a] = 1 - movement;
    } else {
        lo[a] = movement;
        hi[a] = movement + size_;
    }
    handle->set_anchorMin(lo);
    handle->set_anchorMax(hi);
}

RectTransform* Scrollbar::ContainerRect() const { return ParentRect(handleRect_.get()); }

bool Scrollbar::MayDrag(const PointerEventData& eventData) const {
    return IsActive() && IsInteractable() && eventData.button == InputButton::Left;
}

void Scrollbar::UpdateDrag(PointerEventData& eventData) {
    RectTransform* container = ContainerRect();
    RectTransform* handle = handleRect_.get();
    if (eventData.button != InputButton::Left || !container || !handle) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(container, eventData.position,
                                                                 eventData.pressEventCamera(), local))
        return;
    Rect cr = container->rect();
    // The point where the handle's centre should lie, measured from the container's minimum
    // corner; OnBeginDrag records the offset from the centre to match.
    Vector2 centre = local - offset_ - Vector2{cr.x, cr.y};
    Rect hr = handle->rect();
    // Size minus sizeDelta is the part of the handle spanned by its anchors, so half of it leads
    // from the centre to the anchored edge that UpdateVisuals positions.
    Vector2 corner = centre - (Vector2{hr.width, hr.height} - handle->sizeDelta()) * 0.5f;
    const int a = axis();
    // In a container 200 wide with size 0.2 the travel is 160. A centre at 100 with a 40 wide
    // handle and no sizeDelta puts the edge at 80, so the value is 0.5. A handle filling the
    // container has no travel, and the drag is ignored.
    float remaining = (a == 0 ? cr.width : cr.height) * (1 - size_);
    if (!(remaining > 0)) return;
    float v = corner[a] / remaining;
    set_value(reverseValue() ? 1 - v : v);
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
    // Cleared before any early return, so a beginning drag ends the press repeat in every case.
    isPointerDownAndNotDragging_ = false;
    if (!MayDrag(eventData) || !ContainerRect()) return;
    offset_ = Vector2::zero();
    RectTransform* handle = handleRect_.get();
    // Tests the press position rather than the current one, since the pointer may already have
    // moved off the spot that was grabbed.
    if (handle && RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.pressPosition,
                                                                     eventData.enterEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData.pressPosition,
                                                                     eventData.pressEventCamera(), local)) {
            Rect hr = handle->rect();
            offset_ = local - Vector2{hr.x + hr.width * 0.5f, hr.y + hr.height * 0.5f};
        }
    }
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
    if (MayDrag(eventData) && ContainerRect()) UpdateDrag(eventData);
}

void Scrollbar::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    Selectable::OnPointerDown(eventData);
    // The flag and press point must be set before the coroutine starts, because its loop tests the
    // flag first. Stopping the previous routine keeps two loops from stepping the value together.
    isPointerDownAndNotDragging_ = true;
    pressPoint_ = eventData.position;
    StopCoroutine(repeat_);
    repeat_ = StartCoroutine(ClickRepeat(Ref<Camera>(eventData.enterEventCamera())));
}

// Not filtered through MayDrag, so a release ends the repeat even if the scrollbar stopped being
// interactable during the press.
void Scrollbar::OnPointerUp(PointerEventData& eventData) {
    Selectable::OnPointerUp(eventData);
    isPointerDownAndNotDragging_ = false;
}

// Each frame of a press outside the handle moves the value by one handle size towards the press.
Routine Scrollbar::ClickRepeat(Ref<Camera> cam) {
    // One wait object is shared by all scrollbars and reused for each pass.
    static const auto endOfFrame = std::make_shared<WaitForEndOfFrame>();
    while (isPointerDownAndNotDragging_) {
        // Looked up again on each pass, because the handle can be replaced or go away between
        // frames.
        RectTransform* handle = handleRect_.get();
        if (!handle) break;
        // Once the handle covers the press point the value stops moving, but the loop keeps
        // polling until release, drag or disable.
        if (!RectTransformUtility::RectangleContainsScreenPoint(handle, pressPoint_, cam.get())) {
            Vector2 local;
            if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, pressPoint_, cam.get(), local)) {
                // The sign tells which side of the handle's origin was pressed, and is flipped
                // when reversed because the value then grows the other way. From 0.1 with size
                // 0.2, a press ahead gives 0.3; Set clamps steps past either end.
                float along = axis() == 0 ? local.x : local.y;
                if (reverseValue()) along = -along;
                set_value(along < 0 ? value() - size_ : value() + size_);
            }
        }
        co_await endOfFrame;
    }
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
    UpdateVisuals();
}

void Scrollbar::OnDisable() {
    // Lets a running ClickRepeat loop finish instead of stepping a disabled scrollbar.
    isPointerDownAndNotDragging_ = false;
    Selectable::OnDisable();
}

}  // namespace engine
