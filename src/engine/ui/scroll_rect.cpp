/*
 * Moves a content rectangle inside a view in answer to drags, wheel input, scrollbars and scripts,
 * and reports where it stands as a normalized position. The input handlers place the content at
 * once; LateUpdate then does the work of the frame: springing back, inertia, measuring drag speed,
 * updating the scrollbars and raising the change event. The calculations rest on two cached boxes
 * in the view's local space, which UpdateBounds must refresh before they are used. Scrollbars
 * drive the content through listeners, while LateUpdate writes their values back without
 * notifying, so the two do not chase each other.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/ui/slider.h"

namespace engine {

ENGINE_REGISTER_ENUM(ScrollRect::MovementType, "ScrollRect.MovementType") {
    type.Value("Unrestricted", ScrollRect::MovementType::Unrestricted)
        .Value("Elastic", ScrollRect::MovementType::Elastic)
        .Value("Clamped", ScrollRect::MovementType::Clamped);
}
ENGINE_REGISTER_ENUM(ScrollRect::ScrollbarVisibility, "ScrollRect.ScrollbarVisibility") {
    type.Value("Permanent", ScrollRect::ScrollbarVisibility::Permanent)
        .Value("AutoHide", ScrollRect::ScrollbarVisibility::AutoHide)
        .Value("AutoHideAndExpandViewport", ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
}
ENGINE_REGISTER_TYPE(ScrollRect::ScrollRectEvent, "ScrollRect.ScrollRectEvent") {
    using E = ScrollRect::ScrollRectEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}

struct ScrollRectFields {
    static void Register(TypeBuilder<ScrollRect>& type) {
        using S = ScrollRect;
        type.Base<UIBehaviour>();
        // The references are registered with their setters because assigning a scrollbar must also
        // move the value listener from the old bar to the new one.
        SetterObjectField<RectTransform>(type, "m_Content", &S::content, &S::set_content);
        SetterObjectField<RectTransform>(type, "m_Viewport", &S::viewport, &S::set_viewport);
        SetterObjectField<Scrollbar>(type, "m_HorizontalScrollbar", &S::horizontalScrollbar, &S::set_horizontalScrollbar);
        SetterObjectField<Scrollbar>(type, "m_VerticalScrollbar", &S::verticalScrollbar, &S::set_verticalScrollbar);
        type.Field("m_Horizontal", &S::horizontal)
            .Field("m_Vertical", &S::vertical)
            .Field("m_MovementType", &S::movementType)
            .Field("m_Elasticity", &S::elasticity)
            .Field("m_Inertia", &S::inertia)
            .Field("m_DecelerationRate", &S::decelerationRate)
            .Field("m_ScrollSensitivity", &S::scrollSensitivity)
            .Field("m_HorizontalScrollbarVisibility", &S::horizontalScrollbarVisibility)
            .Field("m_VerticalScrollbarVisibility", &S::verticalScrollbarVisibility)
            .Field("m_HorizontalScrollbarSpacing", &S::horizontalScrollbarSpacing)
            .Field("m_VerticalScrollbarSpacing", &S::verticalScrollbarSpacing);
        SerializedEventField(type, "m_OnValueChanged", &S::onValueChanged);
        // The unary plus in the entries below turns a captureless lambda into a plain function
        // pointer.
        type.Property("content", &S::content, &S::set_content)
            .Property("viewport", &S::viewport, &S::set_viewport)
            .Property("horizontalScrollbar", &S::horizontalScrollbar, &S::set_horizontalScrollbar)
            .Property("verticalScrollbar", &S::verticalScrollbar, &S::set_verticalScrollbar)
            .Property("horizontal", +[](const S* s) { return s->horizontal; }, +[](S* s, bool v) { s->horizontal = v; })
            .Property("vertical", +[](const S* s) { return s->vertical; }, +[](S* s, bool v) { s->vertical = v; })
            .Property("movementType", +[](const S* s) { return s->movementType; },
                      +[](S* s, S::MovementType v) { s->movementType = v; })
            .Property("elasticity", +[](const S* s) { return s->elasticity; }, +[](S* s, float v) { s->elasticity = v; })
            .Property("inertia", +[](const S* s) { return s->inertia; }, +[](S* s, bool v) { s->inertia = v; })
            .Property("decelerationRate", +[](const S* s) { return s->decelerationRate; },
                      +[](S* s, float v) { s->decelerationRate = v; })
            .Property("scrollSensitivity", +[](const S* s) { return s->scrollSensitivity; },
                      +[](S* s, float v) { s->scrollSensitivity = v; })
            .Property("horizontalScrollbarVisibility", +[](const S* s) { return s->horizontalScrollbarVisibility; },
                      +[](S* s, S::ScrollbarVisibility v) { s->horizontalScrollbarVisibility = v; })
            .Property("verticalScrollbarVisibility", +[](const S* s) { return s->verticalScrollbarVisibility; },
                      +[](S* s, S::ScrollbarVisibility v) { s->verticalScrollbarVisibility = v; })
            .Property("onValueChanged", +[](const S* s) { return s->onValueChanged; },
                      +[](S* s, std::shared_ptr<S::ScrollRectEvent> e) { s->onValueChanged = std::move(e); })
            .Property("velocity", &S::velocity, &S::set_velocity)
            .Property("normalizedPosition", &S::normalizedPosition, &S::set_normalizedPosition)
            .Property("horizontalNormalizedPosition", &S::horizontalNormalizedPosition,
                      &S::set_horizontalNormalizedPosition)
            .Property("verticalNormalizedPosition", &S::verticalNormalizedPosition, &S::set_verticalNormalizedPosition)
            .Property("viewRect", &S::viewRect)
            .Method("StopMovement", &S::StopMovement)
            .Method("OnInitializePotentialDrag", &S::OnInitializePotentialDrag)
            .Method("OnBeginDrag", &S::OnBeginDrag)
            .Method("OnDrag", &S::OnDrag)
            .Method("OnEndDrag", &S::OnEndDrag)
            .Method("OnScroll", &S::OnScroll);
    }
};
ENGINE_REGISTER_TYPE(ScrollRect, "ScrollRect") { ScrollRectFields::Register(type); }

namespace {
// The tolerance is absolute up to 1 and grows with the values beyond that: 2000 and 2000.001 count
// as equal, as 0.002 is allowed there.
bool Approximately(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max({1.0f, std::fabs(a), std::fabs(b)}); }
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
float Axis(Vector3 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

ScrollRect::ScrollRect() : onValueChanged(std::make_shared<ScrollRectEvent>()) {}

// Gives how far the content may show past its edge for a given pull, growing ever more slowly
// towards the view size. In a view of 100, a pull of 100 gives about 35.5. The sign follows the
// pull, and a view without size gives 0 instead of a division by zero.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (!(viewSize > 0)) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// Moves towards the target like a damped spring and updates the caller's velocity for the next
// step. From 0 to 10 with no velocity, a smooth time of 0.1 and a step of 0.02, it returns about
// 0.62 and leaves a velocity of about 53.6.
float ScrollRect::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime) {
    // The lower bound keeps the division below finite when the smooth time is 0 or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of e to the power of -x, which stays between 0 and 1 for x of 0 or
    // more, so long steps remain stable.
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // No overshoot past the target.
    if ((target - current > 0) == (output > target)) {
        // The output is set to the target first, so the velocity becomes 0 and the spring comes to
        // rest.
        output = target;
        currentVelocity = deltaTime > 0 ? (output - target) / deltaTime : 0;
    }
    return output;
}

// Without a viewport the scroll rect's own rectangle is the view. The result is null when its
// transform is not a RectTransform, and callers have to check for that.
RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

// Moves the axis listener from one scrollbar to another; either may be null. The delegate is
// created once per axis and kept, because removal needs the same delegate that was added. Nothing
// is added while the component is inactive, as OnEnable does that later.
void ScrollRect::HookScrollbar(Scrollbar* old, Scrollbar* now, int axis) {
    Delegate<void(float)>& listener = axis == 0 ? hListener_ : vListener_;
    if (!listener) {
        // The listener holds a reference that it checks on each call, not a raw this pointer,
        // because the scrollbar's event may outlast the scroll rect.
        Ref<ScrollRect> self(this);
        listener = Delegate<void(float)>([self, axis](float v) {
            if (ScrollRect* s = self.get()) s->SetNormalizedPosition(v, axis);
        });
    }
    if (old && old->onValueChanged) old->onValueChanged->RemoveListener(listener);
    if (now && now->onValueChanged && isActiveAndEnabled()) now->onValueChanged->AddListener(listener);
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* s) {
    // Must run before the assignment, while the old scrollbar is still known.
    HookScrollbar(horizontalScrollbar_.get(), s, 0);
    horizontalScrollbar_ = Ref<Scrollbar>(s);
}

void ScrollRect::set_verticalScrollbar(Scrollbar* s) {
    HookScrollbar(verticalScrollbar_.get(), s, 1);
    verticalScrollbar_ = Ref<Scrollbar>(s);
}

void ScrollRect::OnEnable() {
    HookScrollbar(nullptr, horizontalScrollbar_.get(), 0);
    HookScrollbar(nullptr, verticalScrollbar_.get(), 1);
}

// The scrollbar references stay set so OnEnable can hook them again. Clearing the drag and the
// velocity keeps old movement from resuming then.
void ScrollRect::OnDisable() {
    HookScrollbar(horizontalScrollbar_.get(), nullptr, 0);
    HookScrollbar(verticalScrollbar_.get(), nullptr, 1);
    dragging_ = scrolling_ = false;
    velocity_ = Vector2::zero();
}

void ScrollRect::set_velocity(Vector2 v) {
    // A refused value leaves the former velocity in place; a NaN would otherwise spread into the
    // content's position.
    if (!Finite(v)) return Debug::LogError("ScrollRect '" + name() + "': a non-finite velocity is refused");
    velocity_ = v;
}

void ScrollRect::set_normalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

// Measures the content as the view sees it, by taking its world corners into the view's local
// space and boxing them. Scaled or rotated content is therefore covered by an axis-aligned box.
Bounds ScrollRect::GetBounds() const {
    RectTransform* c = content_.get();
    RectTransform* view = viewRect();
    if (!c || !view) return {};
    Matrix4x4 toView = view->worldToLocalMatrix();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting from an inverted box lets the first corner set both ends.
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const Vector3& corner : c->GetWorldCorners()) {
        Vector3 v = toView.MultiplyPoint(corner);
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

// Refreshes both cached boxes. It is const because the position getters call it too, so reading a
// normalized position also changes the cache.
void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    if (!view) {
        viewBounds_ = contentBounds_ = {};
        return;
    }
    Rect r = view->rect();
    viewBounds_ = Bounds::FromCenterSize({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0}, {r.width, r.height, 0});
    contentBounds_ = GetBounds();
    RectTransform* c = content_.get();
    if (!c) return;
    // Content smaller than the view is treated as view-sized, placed by its pivot.
    Vector3 size = contentBounds_.size(), pos = contentBounds_.center;
    Vector2 pivot = c->pivot();
    Vector3 excess = viewBounds_.size() - size;
    // With a view 200 wide and content from 0 to 100 with pivot x 0, the excess is 100 and the
    // centre moves from 50 to 100. The box becomes 0 to 200, so the left edge stays in place.
    if (excess.x > 0) {
        pos.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    // With pivot y 1 the centre moves down by half the excess, which keeps the top edge in place.
    if (excess.y > 0) {
        pos.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = Bounds::FromCenterSize(pos, size);
}

// Returns the correction that makes the content cover the view again after a move by delta. It is
// zero on a disabled axis and for unrestricted movement. The cached boxes must describe the
// content before the move.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector3 lo = contentBounds_.min(), hi = contentBounds_.max();
    Vector3 vlo = viewBounds_.min(), vhi = viewBounds_.max();
    if (horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        // With a view from 0 to 100 and content from 0 to 300, a move of 20 opens a gap on the
        // left and gives -20. A move of -220 puts the right edge at 80 and gives 20. Gaps up to
        // 0.001 are ignored as rounding.
        float maxOffset = vhi.x - hi.x, minOffset = vlo.x - lo.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        float maxOffset = vhi.y - hi.y, minOffset = vlo.y - lo.y;
        // UpdateBounds makes the content at least as large as the view, so a gap opens at only one
        // edge at a time.
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

// The way drags, the wheel and LateUpdate move the content. A disabled axis keeps its present
// value, a non-finite position is ignored, and the boxes are refreshed only when something moved.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content_.get();
    if (!c || !Finite(position)) return;
    Vector2 current = c->anchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current) {
        c->set_anchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    // Pressing the button stops a glide at once, even if no drag follows.
    velocity_ = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left || !IsActive() || !content_) return;
    UpdateBounds();
    pointerStartLocalCursor_ = Vector2::zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position, eventData.pressEventCamera(),
                                                             pointerStartLocalCursor_);
    // OnDrag works from this start position and the start cursor, not from the last step, so
    // rounding does not add up over a long drag.
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    // The velocity gathered during the drag is kept, which lets LateUpdate carry on the movement
    // with inertia.
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.button != InputButton::Left || !IsActive() || !content_) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position,
                                                                 eventData.pressEventCamera(), local))
        return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // The boxes describe the content where it is now, so the offset is asked for the step from
    // there, not from the start of the drag.
    Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        // The offset has already put the content on the edge, and this lets part of the pull back
        // in. Pulled 100 past the edge of a view 200 wide, the offset is -100 and the content ends
        // up about 43 past the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!IsActive() || !content_) return;
    UpdateBounds();
    Vector2 delta = eventData.scrollDelta;
    if (!Finite(delta)) return;
    // Screen y grows upwards, scroll deltas grow downwards.
    delta.y *= -1;
    // With a single axis enabled, the larger of the two deltas drives it, so an ordinary vertical
    // wheel can also scroll a horizontal list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Tells LateUpdate to spring back more gently this frame.
    if (delta != Vector2::zero()) scrolling_ = true;
    Vector2 position = content_->anchoredPosition() + delta * scrollSensitivity;
    // Only clamped movement is held at the edge here; elastic content may go past it and is
    // brought back by LateUpdate.
    if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.get();
    if (!c) return;
    // Kept through the value-changed event: a listener may destroy the scroll rect or its content.
    auto keep = shared_from_this();
    Ref<RectTransform> keepContent(c);
    UpdateBounds();
    // Unscaled time keeps the content moving when the game's time scale is 0.
    const float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2::zero());
    // Without elapsed time nothing moves, and the division by dt further down is avoided.
    if (dt > 0) {
        if (!dragging_ && (offset != Vector2::zero() || velocity_ != Vector2::zero())) {
            Vector2 position = c->anchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                // An axis that is past its edge springs back, and this takes precedence over
                // inertia. Each axis is handled alone, so one may spring while the other glides.
                if (movementType == MovementType::Elastic && offset[axis] != 0) {
                    float speed = velocity_[axis];
                    float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
                    // The position plus the offset is the edge itself, so the spring ends exactly
                    // where the content covers the view.
                    position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, smoothTime, dt);
                    if (std::fabs(speed) < 1) speed = 0;
                    velocity_[axis] = speed;
                } else if (inertia) {
                    // The rate is the share of velocity left after one second, whatever the frame
                    // rate. With 0.135 and a step of 0.5, a velocity of 1000 falls to about 367;
                    // below 1 it is cut to 0 so the glide ends.
                    velocity_[axis] *= std::pow(decelerationRate, dt);
                    if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                    position[axis] += velocity_[axis] * dt;
                } else {
                    velocity_[axis] = 0;
                }
            }
            // Inertia may have carried the content past an edge in this step, so clamped movement
            // is corrected before it is applied.
            if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - c->anchoredPosition());
            SetContentAnchoredPosition(position);
        }
        if (dragging_ && inertia) {
            Vector2 now = (c->anchoredPosition() - prevPosition_) / dt;
            // The velocity follows the measured speed gradually: a step of 0.02 takes over 20
            // percent of the difference, and steps of 0.1 or more all of it. One uneven frame at
            // release thus has less effect on the glide.
            float t = std::clamp(dt * 10, 0.0f, 1.0f);
            velocity_ = velocity_ + (now - velocity_) * t;
        }
        if (!Finite(velocity_)) velocity_ = Vector2::zero();
    }
    if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
        c->anchoredPosition() != prevPosition_) {
        UpdateScrollbars(offset);
        // The local copy of the pointer keeps the event alive even if a listener replaces
        // onValueChanged.
        if (auto ev = onValueChanged) ev->Invoke(normalizedPosition());
        // A listener may have destroyed either object, so nothing more is touched in that case.
        if (IsDestroyed() || !keepContent) return;
        // These values are what the next frame compares against, and the position is also what the
        // drag speed is measured from.
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
    RectTransform* c = content_.get();
    prevPosition_ = c ? c->anchoredPosition() : Vector2::zero();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    // Without notifying: the scrollbars' own events would move the content back into range.
    if (Scrollbar* h = horizontalScrollbar_.get()) {
        // The handle shows the visible share of the content and shrinks while it is pulled past an
        // edge: a view of 200 over content of 800 gives 0.25, and 0.2 with an offset of 40.
        // Content without size gives a full handle.
        float cs = contentBounds_.size().x;
        h->set_size(cs > 0 ? std::clamp((viewBounds_.size().x - std::fabs(offset.x)) / cs, 0.0f, 1.0f) : 1.0f);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = verticalScrollbar_.get()) {
        float cs = contentBounds_.size().y;
        v->set_size(cs > 0 ? std::clamp((viewBounds_.size().y - std::fabs(offset.y)) / cs, 0.0f, 1.0f) : 1.0f);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

// The margin keeps rounding from switching a bar on and off. Smaller content was enlarged to the
// view size, so it never counts as needing one.
bool ScrollRect::hScrollingNeeded() const { return contentBounds_.size().x > viewBounds_.size().x + 0.01f; }
bool ScrollRect::vScrollingNeeded() const { return contentBounds_.size().y > viewBounds_.size().y + 0.01f; }

void ScrollRect::UpdateScrollbarVisibility() {
    auto one = [](Scrollbar* bar, bool needed, bool axisOn, ScrollbarVisibility vis) {
        if (!bar || !bar->gameObject()) return;
        // A permanent bar follows only the axis switch; otherwise the bar shows while the content
        // is larger than the view.
        bool show = vis == ScrollbarVisibility::Permanent ? axisOn : needed;
        if (bar->gameObject()->activeSelf() != show) bar->gameObject()->SetActive(show);
    };
    one(horizontalScrollbar_.get(), hScrollingNeeded(), horizontal, horizontalScrollbarVisibility);
    one(verticalScrollbar_.get(), vScrollingNeeded(), vertical, verticalScrollbarVisibility);
}

// 0 means the left edges meet and 1 the right edges. A view from 0 to 200 over content from -150
// to 450 gives 150 / 400, or 0.375. Past an edge the result leaves the range from 0 to 1.
float ScrollRect::horizontalNormalizedPosition() const {
    UpdateBounds();
    float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
    // With nothing hidden the division would be by zero or a tiny number, so the result is just
    // one end or the other.
    if (cs <= vs || Approximately(cs, vs)) return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
    return (viewBounds_.min().x - contentBounds_.min().x) / (cs - vs);
}

// Here 0 is the bottom and 1 the top of the content.
float ScrollRect::verticalNormalizedPosition() const {
    UpdateBounds();
    float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
    if (cs <= vs || Approximately(cs, vs)) return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
    return (viewBounds_.min().y - contentBounds_.min().y) / (cs - vs);
}

// The reverse of the normalized position getters, also called by the scrollbar listeners. For
// 0.375 with 400 hidden and the view starting at 0, the content's lower edge has to lie at -150,
// and the content is shifted by the difference. Values outside 0 to 1 are not clamped.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content_.get();
    if (!c) return;
    if (!std::isfinite(value)) return Debug::LogError("ScrollRect '" + name() + "': a non-finite normalized position is refused");
    UpdateBounds();
    float hidden = Axis(contentBounds_.size(), axis) - Axis(viewBounds_.size(), axis);
    float minPosition = Axis(viewBounds_.min(), axis) - value * hidden;
    Vector3 local = c->localPosition();
    float target = (axis == 0 ? local.x : local.y) + minPosition - Axis(contentBounds_.min(), axis);
    // A reference into local, so writing it changes the vector that is handed back to the content.
    float& current = axis == 0 ? local.x : local.y;
    // Differences up to 0.01 are left alone, so a value that matches the present position does not
    // stop a running glide. A real jump clears the velocity of its own axis only.
    if (std::fabs(current - target) > 0.01f) {
        current = target;
        c->set_localPosition(local);
        velocity_[axis] = 0;
        UpdateBounds();
    }
}

}  // namespace engine
